// The fee grid through the real service: what each class owes for a year.
#include <gtest/gtest.h>

#include "test_service.hpp"

namespace fee_grid_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
// Display names, turned into ids through s.school_id.
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string nnbsp = "\u202f";

// The school defaults to Lauréats. The second school is passed explicitly where needed.
std::string fees_path(TestService& s, const std::string& school = kLaureats) {
  return "/api/schools/" + s.school_id(school) + "/classroom-fees";
}

// Reads the year in progress straight from the database. The row is dereferenced without a check.
std::string current_year(TestService& s) {
  auto row = s.app().db->query_one("SELECT id FROM academic_years WHERE in_progress = 1");
  return row->text("id");
}

// Linear search by full name. It returns JSON null when no class matches, which the deletion test
// compares against.
json item_of(const json& items, const std::string& full_name) {
  for (const auto& item : items)
    if (item["classroomFullName"] == full_name) return item;
  return nullptr;
}

// Maps a class name to its id by reading the grid with the director's token.
std::string class_id(TestService& s, const std::string& full_name, const std::string& school = kLaureats) {
  auto items = s.get(fees_path(s, school), s.token_for("directeur@demo.norvane.test")).body["items"];
  return item_of(items, full_name)["classroomId"].get<std::string>();
}

// One entry of a save body. The first installment is not mandatory, it applies to "all", and
// registration defaults to 10000.
json fees_entry(const std::string& classroom_id, std::int64_t tuition, json installments,
                std::int64_t registration = 10000) {
  return {{"classroomId", classroom_id},
          {"registrationFee", registration},
          {"tuitionFee", tuition},
          {"installments", installments},
          {"firstInstallmentMandatory", false},
          {"firstInstallmentFor", "all"}};
}

// Numbers the lines from 1, with blank labels and no due date.
json lines(std::initializer_list<std::int64_t> amounts) {
  json out = json::array();
  int n = 0;
  for (auto a : amounts) out.push_back({{"number", ++n}, {"amount", a}, {"label", ""}, {"dueDate", nullptr}});
  return out;
}
}  // namespace

// The grid must list the school's classes in the same order as the classroom list. Each tuition is
// positive and not lower than the previous one. Where installments exist, they must sum to the
// tuition.
TEST(FeeGrid, ListsEveryClassOfTheSchoolWithItsFeesOrTheDefaults) {
  TestService s;
  const std::string teacher = s.token_for("enseignant@demo.norvane.test");
  auto grid = s.get(fees_path(s) + "?yearId=" + current_year(s), teacher);
  ASSERT_EQ(grid.status, 200) << grid.raw;
  // The class list's order and content.
  auto classes = s.get("/api/schools/" + s.school_id(kLaureats) + "/classrooms", teacher).body["items"];
  ASSERT_EQ(grid.body["items"].size(), classes.size());
  for (std::size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(grid.body["items"][i]["classroomId"], classes[i]["id"]);
    EXPECT_EQ(grid.body["items"][i]["classroomFullName"], classes[i]["fullName"]);
    EXPECT_EQ(grid.body["items"][i]["level"], classes[i]["level"]);
  }
  // The demo grid: installments add up to the tuition, which grows with the level.
  std::int64_t previous = 0;
  for (const auto& item : grid.body["items"]) {
    EXPECT_GT(item["tuitionFee"].get<std::int64_t>(), 0) << item.dump();
    EXPECT_GE(item["tuitionFee"].get<std::int64_t>(), previous) << item.dump();
    previous = item["tuitionFee"].get<std::int64_t>();
    // Null installments mean the tuition is not split, so there is no sum to check.
    if (item["installments"].is_null()) continue;
    std::int64_t sum = 0;
    for (const auto& line : item["installments"]) sum += line["amount"].get<std::int64_t>();
    EXPECT_EQ(sum, item["tuitionFee"]) << item.dump();
  }
  // Without a year: the year in progress. A year that does not exist: 404.
  EXPECT_EQ(s.get(fees_path(s), teacher).body, grid.body);
  EXPECT_EQ(s.get(fees_path(s) + "?yearId=nope", teacher).status, 404);
  // The second school has saved nothing: every class answers the defaults.
  auto michel = s.get(fees_path(s, kSaintMichel), s.token_for("directeur@demo.norvane.test"));
  ASSERT_EQ(michel.body["items"].size(), 3u);
  for (const auto& item : michel.body["items"]) {
    EXPECT_EQ(item["registrationFee"], 0);
    EXPECT_EQ(item["tuitionFee"], 0);
    EXPECT_TRUE(item["installments"].is_null());
    EXPECT_EQ(item["firstInstallmentMandatory"], false);
    EXPECT_EQ(item["firstInstallmentFor"], "all");
  }
}

// Every body holds the valid CM2 A entry followed by a faulty one. Each must be refused with 422,
// and the grid must be left unchanged. The last case repeats the valid entry, so the same class
// appears twice.
TEST(FeeGrid, SaveRefusesAnyWrongClassAndThenSavesNothing) {
  TestService s;
  const std::string accountant = s.token_for("comptable@demo.norvane.test");
  const std::string year = current_year(s);
  const std::string sixth = class_id(s, "6ème A"), cm2 = class_id(s, "CM2 A");
  const std::string other_school = class_id(s, "6ème A", kSaintMichel);
  const json before = s.get(fees_path(s), accountant).body;
  // Each body starts with a valid change of CM2 A: a refusal must undo it too.
  const json valid = fees_entry(cm2, 100000, lines({50000, 50000}));
  struct Case {
    const char* what;
    json entry;
    std::string message;  // empty: only the status is checked
  };
  std::vector<Case> cases = {
      {"installments short of the tuition", fees_entry(sixth, 300000, lines({100000, 100000, 90000})),
       "La somme des tranches (290" + nnbsp + "000 FCFA) ne correspond pas aux frais de scolarite (300" + nnbsp +
           "000 FCFA) pour 6ème A"},
      {"a negative tuition", fees_entry(sixth, -5000, nullptr), "Les frais ne peuvent pas être négatifs pour 6ème A."},
      {"a negative registration fee", fees_entry(sixth, 5000, nullptr, -1), ""},
      {"five installments", fees_entry(sixth, 500, lines({100, 100, 100, 100, 100})),
       "Au plus 4 tranches sont possibles pour 6ème A."},
      {"a class of another school", fees_entry(other_school, 1000, nullptr),
       "La classe « " + other_school + " » n'appartient pas à cette école."},
      {"a class that does not exist", fees_entry("5b0c4a57-0000-4000-8000-000000000000", 1000, nullptr), ""},
      {"an amount that is not whole", json{{"classroomId", sixth}, {"tuitionFee", 1500.5}}, ""},
      {"an amount as text", json{{"classroomId", sixth}, {"tuitionFee", "150000"}}, ""},
      {"a class listed twice", valid, ""},
  };
  for (const auto& c : cases) {
    // The valid entry comes first, so a refusal of the second must also roll back the first.
    auto a = s.post(fees_path(s), json{{"yearId", year}, {"fees", json::array({valid, c.entry})}}, accountant);
    EXPECT_EQ(a.status, 422) << c.what << " " << a.raw;
    if (!c.message.empty()) {
      EXPECT_EQ(a.body["message"], c.message) << c.what;
    }
    EXPECT_EQ(s.get(fees_path(s), accountant).body, before) << c.what;
  }
  // A missing year and a missing list are both refused with 422.
  EXPECT_EQ(s.post(fees_path(s), json{{"fees", json::array({valid})}}, accountant).status, 422);  // no year
  EXPECT_EQ(s.post(fees_path(s), json{{"yearId", year}}, accountant).status, 422);                // no list
}

// The save response and a later read must match. Installments come back sorted by number, and a
// blank label becomes "Tranche N". A tuition of 0 drops the installments sent and resets
// firstInstallmentMandatory to false and firstInstallmentFor to "all". The registration fee of
// 7500 is still kept.
TEST(FeeGrid, SavedFeesAreNormalisedAndReadBackWhileOtherClassesKeepTheirs) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  const std::string year = current_year(s);
  const std::string sixth = class_id(s, "6ème A"), cm1 = class_id(s, "CM1 A");
  const json before = s.get(fees_path(s), director).body;
  // Sent in the order 2 then 1, with a blank label on number 2. The expected read-back below has
  // number 1 first and number 2 labelled "Tranche 2".
  json sixth_fees = {{"classroomId", sixth},
                     {"registrationFee", 15000},
                     {"tuitionFee", 150000},
                     {"installments",
                      {{{"number", 2}, {"amount", 50000}, {"label", ""}, {"dueDate", "2027-01-15"}},
                       {{"number", 1}, {"amount", 100000}, {"label", "Rentrée"}, {"dueDate", nullptr}}}},
                     {"firstInstallmentMandatory", true},
                     {"firstInstallmentFor", "new_only"}};
  // Tuition 0: the installments sent are dropped, and with them the mandatory first one.
  json cm1_fees = fees_entry(cm1, 0, lines({100000, 100000, 90000}), 7500);
  cm1_fees["firstInstallmentMandatory"] = true;
  cm1_fees["firstInstallmentFor"] = "new_only";
  auto saved = s.post(fees_path(s), json{{"yearId", year}, {"fees", json::array({sixth_fees, cm1_fees})}}, director);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.body["message"], "Frais enregistres avec succes");
  auto read = s.get(fees_path(s) + "?yearId=" + year, director).body;
  EXPECT_EQ(saved.body["items"], read["items"]);
  EXPECT_EQ(item_of(read["items"], "6ème A"),
            (json{{"classroomId", sixth},
                  {"classroomFullName", "6ème A"},
                  {"level", "6e"},
                  {"registrationFee", 15000},
                  {"tuitionFee", 150000},
                  {"installments",
                   {{{"number", 1}, {"amount", 100000}, {"label", "Rentrée"}, {"dueDate", nullptr}},
                    {{"number", 2}, {"amount", 50000}, {"label", "Tranche 2"}, {"dueDate", "2027-01-15"}}}},
                  {"firstInstallmentMandatory", true},
                  {"firstInstallmentFor", "new_only"}}));
  auto cm1_read = item_of(read["items"], "CM1 A");
  EXPECT_EQ(cm1_read["registrationFee"], 7500);
  EXPECT_EQ(cm1_read["tuitionFee"], 0);
  EXPECT_TRUE(cm1_read["installments"].is_null());
  EXPECT_EQ(cm1_read["firstInstallmentMandatory"], false);
  EXPECT_EQ(cm1_read["firstInstallmentFor"], "all");
  // Classes not sent keep what they had.
  for (const auto& item : read["items"])
    if (item["classroomId"] != sixth && item["classroomId"] != cm1) {
      // Every class other than the two saved must equal its entry from before the save.
      EXPECT_EQ(item, item_of(before["items"], item["classroomFullName"]));
    }
  // Another year is another grid.
  auto previous_year = s.app().db->query_one("SELECT id FROM academic_years WHERE in_progress = 0")->text("id");
  EXPECT_EQ(item_of(s.get(fees_path(s) + "?yearId=" + previous_year, director).body["items"], "6ème A")["tuitionFee"],
            0);
}

TEST(FeeGrid, ADeletedClassTakesItsFeesAlong) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  const std::string tle = class_id(s, "Terminale D 1");
  // Counts this class's rows in the given table. Only literal table names are passed in.
  auto count = [&](const char* table) {
    return s.app()
        .db->query_one(std::string("SELECT COUNT(*) AS n FROM ") + table + " WHERE classroom_id = ?", {tle})
        ->integer("n");
  };
  ASSERT_EQ(count("classroom_fees"), 1);
  ASSERT_GT(count("classroom_fee_installments"), 0);
  // Clears the class's timetable slots before the class itself is deleted through the API.
  s.app().db->execute("DELETE FROM timetable_slots WHERE classroom_id = ?", {tle});  // the demo's week of the class
  ASSERT_EQ(s.request("DELETE", "/api/classrooms/" + tle, std::nullopt, bearer(director)).status, 200);
  EXPECT_EQ(count("classroom_fees"), 0);
  EXPECT_EQ(count("classroom_fee_installments"), 0);
  // The deleted class no longer appears in the grid.
  EXPECT_EQ(item_of(s.get(fees_path(s), director).body["items"], "Terminale D 1"), nullptr);
}

// Every member account listed may read the grid. Only the accountant and the teaching director may
// save; the cashier, teacher and secretary get 403. A school the accountant does not belong to
// answers 404 to both read and save. With no token at all, the answer is 401.
TEST(FeeGrid, AnyMemberReadsHeadsAndTheAccountantSave) {
  TestService s;
  const std::string year = current_year(s);
  const std::string sixth = class_id(s, "6ème A");
  const json body = {{"yearId", year}, {"fees", json::array({fees_entry(sixth, 120000, lines({60000, 60000}))})}};
  struct Case {
    const char* account;
    int read, write;
  };
  for (const auto& c : std::vector<Case>{{"comptable@demo.norvane.test", 200, 200},
                                         {"prof-directeur@demo.norvane.test", 200, 200},
                                         {"caissier@demo.norvane.test", 200, 403},
                                         {"enseignant@demo.norvane.test", 200, 403},
                                         {"secretaire@demo.norvane.test", 200, 403}}) {
    const std::string token = s.token_for(c.account);
    EXPECT_EQ(s.get(fees_path(s), token).status, c.read) << c.account;
    EXPECT_EQ(s.post(fees_path(s), body, token).status, c.write) << c.account;
  }
  // The accountant is no member of the second school: its grid does not exist for him.
  const std::string accountant = s.token_for("comptable@demo.norvane.test");
  EXPECT_EQ(s.get(fees_path(s, kSaintMichel), accountant).status, 404);
  // The fee list is empty, yet the answer is still 404.
  EXPECT_EQ(s.post(fees_path(s, kSaintMichel), json{{"yearId", year}, {"fees", json::array()}}, accountant).status, 404);
  EXPECT_EQ(s.get(fees_path(s)).status, 401);
}

}  // namespace fee_grid_http_test
