// Registrations and their fee ledger through the real service: the figures on a small
// fixture, pupils matched across years, matricules, access of each role set, and the
// refused deletion of a class that has pupils.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "enrolment/storage.hpp"
#include "fee_grid/storage.hpp"
#include "test_service.hpp"

namespace enrolment_http_test {

using namespace norvane::testing;
using nlohmann::json;
namespace enrolment = norvane::enrolment;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";
const std::string kSecretary = "secretaire@demo.norvane.test";
const std::string nnbsp = "\u202f";

// Id of the academic year that starts in the given calendar year; the fixture must contain that
// year, since the row is read without a check.
std::string year_id(TestService& s, int start_year) {
  return s.app().db->query_one("SELECT id FROM academic_years WHERE start_year = ?", {start_year})->text("id");
}
// Start year of the year flagged in_progress; the tests derive the previous year, the matricule
// prefix and the receipt prefix from it.
int current_start(TestService& s) {
  return static_cast<int>(
      s.app().db->query_one("SELECT start_year FROM academic_years WHERE in_progress = 1")->integer("start_year"));
}

// Finds a class by its display name through the HTTP listing, always with the director's token. On
// a miss it records a non-fatal failure and returns an empty id, so the test keeps running and
// fails on the later request instead.
std::string class_id(TestService& s, const std::string& school, const std::string& full_name) {
  auto items = s.get("/api/schools/" + s.school_id(school) + "/classrooms", s.token_for(kDirector)).body["items"];
  for (const auto& c : items)
    if (c["fullName"] == full_name) return c["id"];
  ADD_FAILURE() << "no class " << full_name;
  return "";
}

// Collection path of a school's registrations, used both to list them (GET) and to create one
// (POST).
std::string registrations(TestService& s, const std::string& school) {
  return "/api/schools/" + s.school_id(school) + "/registrations";
}

// Minimal valid registration body; callers add or remove fields on the returned object. The fixed
// default birth date lets two calls with the same names describe the same pupil.
json pupil(const std::string& classroom, const std::string& lastname, const std::string& firstname,
           const std::string& birth = "2014-03-02") {
  return {{"classroomId", classroom},
          {"lastname", lastname},
          {"firstname", firstname},
          {"birthAt", birth},
          {"birthIn", "Cotonou, Bénin"}};
}

// Sends PUT with the token as bearer, for the schedule and matricule routes.
Answer put(TestService& s, const std::string& path, const json& body, const std::string& token) {
  return s.request("PUT", path, body, bearer(token));
}

// Adds a payment straight into the ledger (the payment routes are tested on their own).
void pay(TestService& s, const std::string& registration_id, std::int64_t amount, const std::string& status) {
  // The registration must exist: the lookup result is dereferenced without a check. The lookup and
  // the insert run inside one db.write call.
  auto& db = *s.app().db;
  db.write([&] {
    auto r = enrolment::find_registration(db, registration_id);
    // Method is always "cash" and the timestamp is fixed; only the amount and the status vary. The
    // status decides whether the ledger counts the amount, as the first test shows.
    enrolment::NewPayment p{
        amount, "cash", status, std::nullopt, std::nullopt, std::string("2026-10-02T09:00:00Z"), std::nullopt};
    enrolment::insert_payment(db, *r, p);
  });
}
}  // namespace

TEST(Enrolment, LedgerFiguresOnASmallFixture) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string sixth = class_id(s, kSaintMichel, "6ème A");
  const std::string year = year_id(s, current_start(s));
  {
    auto& db = *s.app().db;
    db.write([&] {
      // The grid is a 10 000 registration fee plus 90 000 of tuition in three installments of 30
      // 000, so the pupil's fees are 10 000 + 90 000 = 100 000.
      norvane::fee_grid::save_class_fees(db, s.school_id(kSaintMichel), sixth, year,
                                         {10000,
                                          90000,
                                          {{1, 30000, "Tranche 1", "2026-10-01"},
                                           {2, 30000, "Tranche 2", "2026-12-01"},
                                           {3, 30000, "Tranche 3", "2027-02-01"}},
                                          false,
                                          "all"});
    });
  }
  // A new registration with nothing paid: remaining equals the 100 000 of fees and progress is 0.
  auto created = s.post(registrations(s, kSaintMichel), pupil(sixth, "Kiki", "Romaric"), director);
  ASSERT_EQ(created.status, 201) << created.raw;
  const std::string id = created.body["id"];
  EXPECT_EQ(created.body["fees"], 100000);
  EXPECT_EQ(created.body["remaining"], 100000);
  EXPECT_EQ(created.body["progress"], 0);
  // Registered on the first day of the year, before every installment falls due.
  s.app().db->execute("UPDATE registrations SET registered_on = '2026-09-20' WHERE id = ?", {id});
  // Only completed payments count: totalPaid is 40 000, not 40 000 + 5 000 + 3 000 = 48 000.
  // Remaining is therefore 60 000 and progress 40 percent, yet all three payments are listed.
  pay(s, id, 40000, "completed");
  pay(s, id, 5000, "pending");
  pay(s, id, 3000, "failed");

  auto summary = s.get("/api/registrations/" + id + "/payment-summary", director);
  ASSERT_EQ(summary.status, 200) << summary.raw;
  EXPECT_EQ(summary.body["summary"]["totalFee"], 100000);
  EXPECT_EQ(summary.body["summary"]["totalPaid"], 40000);
  EXPECT_EQ(summary.body["summary"]["remaining"], 60000);
  EXPECT_EQ(summary.body["summary"]["progress"], 40);
  EXPECT_EQ(summary.body["summary"]["isFullyPaid"], false);
  EXPECT_EQ(summary.body["summary"]["payments"].size(), 3u);
  EXPECT_EQ(summary.body["registration"]["student"]["fullname"], "Kiki Romaric");
  EXPECT_EQ(summary.body["registration"]["classroom"]["fullName"], "6ème A");

  // The class schedule has four lines: the registration fee, due on the registration date set
  // above, then the three installments.
  auto schedule = s.get("/api/registrations/" + id + "/schedule", director);
  ASSERT_EQ(schedule.status, 200) << schedule.raw;
  const json lines = schedule.body["classInstallments"];
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["label"], "Frais d'inscription");
  EXPECT_EQ(lines[0]["dueDate"], "2026-09-20");
  EXPECT_EQ(lines[3]["label"], "Tranche 3");
  EXPECT_EQ(schedule.body["hasCustomSchedule"], false);
  // The 40 000 paid fills the lines in order: 10 000 clears the registration fee and 30 000 clears
  // Tranche 1. Tranches 2 and 3 keep 30 000 unpaid each.
  std::vector<std::int64_t> unpaid;
  for (const auto& l : schedule.body["lines"]) unpaid.push_back(l["unpaid"]);
  EXPECT_EQ(unpaid, (std::vector<std::int64_t>{0, 0, 30000, 30000}));

  // The moratorium: the class schedule as it is is accepted ("reset from the class"),
  // a sum short of the fees is refused, and null removes it.
  const std::string path = "/api/registrations/" + id + "/schedule";
  // 60 000 + 30 000 = 90 000 against fees of 100 000, so this custom schedule is refused with 422.
  // The message states both sums with grouped digits.
  auto short_sum = put(s, path,
                       {{"installments",
                         {{{"amount", 60000}, {"label", "A"}, {"dueDate", nullptr}},
                          {{"amount", 30000}, {"label", ""}, {"dueDate", "2027-01-15"}}}},
                        {"reason", "Demande"}},
                       director);
  EXPECT_EQ(short_sum.status, 422);
  EXPECT_EQ(short_sum.body["message"], "La somme des tranches (90" + nnbsp +
                                           "000 FCFA) doit être égale aux frais de l'élève (100" + nnbsp +
                                           "000 FCFA).");
  // The class lines sent back unchanged sum to exactly 100 000 and are accepted. The reason is
  // sent with surrounding spaces to show it is stored trimmed.
  auto reset = put(s, path, {{"installments", lines}, {"reason", "  Étalement demandé  "}}, director);
  ASSERT_EQ(reset.status, 200) << reset.raw;
  schedule = s.get(path, director);
  // After reloading, the schedule is custom and its installments equal the class lines. setBy
  // holds the name of the director whose token made the change.
  EXPECT_EQ(schedule.body["hasCustomSchedule"], true);
  EXPECT_EQ(schedule.body["customInstallments"], lines);
  EXPECT_EQ(schedule.body["reason"], "Étalement demandé");
  EXPECT_EQ(schedule.body["setBy"], "Étienne Dossou");
  // The list also flags the custom schedule, and its totalPaid counts only the completed 40 000.
  auto listed = s.get(registrations(s, kSaintMichel), director).body["items"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["hasCustomSchedule"], true);
  EXPECT_EQ(listed[0]["totalPaid"], 40000);
  // installments null removes the custom schedule, and the class schedule applies again.
  ASSERT_EQ(put(s, path, {{"installments", nullptr}}, director).status, 200);
  EXPECT_EQ(s.get(path, director).body["hasCustomSchedule"], false);

  // 40 000 + 60 000 completed reach the 100 000 of fees: remaining 0, progress 100, fully paid.
  pay(s, id, 60000, "completed");
  summary = s.get("/api/registrations/" + id + "/payment-summary", director);
  EXPECT_EQ(summary.body["summary"]["remaining"], 0);
  EXPECT_EQ(summary.body["summary"]["progress"], 100);
  EXPECT_EQ(summary.body["summary"]["isFullyPaid"], true);
}

TEST(Enrolment, PupilsAreMatchedAcrossYearsAndRegisteredOncePerYear) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary), director = s.token_for(kDirector);
  const int start = current_start(s);
  const std::string cm1 = class_id(s, kLaureats, "CM1 A"), cm2 = class_id(s, kLaureats, "CM2 A");

  // Registered in the year before the current one through an explicit yearId.
  json last_year = pupil(cm1, "Houngbédji", "Élodie Marie");
  last_year["yearId"] = year_id(s, start - 1);
  auto first = s.post(registrations(s, kLaureats), last_year, secretary);
  ASSERT_EQ(first.status, 201) << first.raw;
  const json student = first.body["student"];
  // The matricule begins with the last two digits of the registration year's start, here start -
  // 1. For a year starting in 2025 that is "25".
  EXPECT_EQ(student["idNumber"].get<std::string>().substr(0, 2), std::to_string(start - 1).substr(2));

  // This year, written without accents and in capitals: the same pupil, same matricule.
  auto again = s.post(registrations(s, kLaureats), pupil(cm2, "HOUNGBEDJI", " elodie  marie"), secretary);
  ASSERT_EQ(again.status, 201) << again.raw;
  // Case, accents and extra spaces are ignored when matching, so the existing student is reused.
  // It keeps last year's matricule rather than getting one with this year's prefix.
  EXPECT_EQ(again.body["student"]["id"], student["id"]);
  EXPECT_EQ(again.body["student"]["idNumber"], student["idNumber"]);

  // A second active registration for the same year is refused, in any class.
  auto twice = s.post(registrations(s, kLaureats), pupil(cm1, "Houngbedji", "Elodie Marie"), secretary);
  // The message names the year as start-start+1 and the class of the existing registration, CM2 A,
  // although this request asked for CM1 A.
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(twice.body["message"], "Cet élève est déjà inscrit pour l'année " + std::to_string(start) + "-" +
                                       std::to_string(start + 1) + " (CM2 A).");

  // Another school does not know this pupil by name: a new record there.
  const std::string michel6 = class_id(s, kSaintMichel, "6ème A");
  // Name matching stays within a school: the same spelling at Saint-Michel yields a different
  // student id.
  auto elsewhere = s.post(registrations(s, kSaintMichel), pupil(michel6, "Houngbédji", "Élodie Marie"), director);
  ASSERT_EQ(elsewhere.status, 201) << elsewhere.raw;
  EXPECT_NE(elsewhere.body["student"]["id"], student["id"]);

  // The register number is service-wide: another school finds the pupil by it, and the
  // pupil already has this year's active registration.
  json with_number = pupil(cm1, "Sagbo", "Fréjus", "2015-05-05");
  // The register number links records across schools, unlike the name.
  with_number["educmasterNumber"] = "EM-TEST-77";
  auto numbered = s.post(registrations(s, kLaureats), with_number, secretary);
  ASSERT_EQ(numbered.status, 201) << numbered.raw;
  json moved = pupil(michel6, "Sagbo-Dossa", "Fréjus", "2015-05-05");
  moved["educmasterNumber"] = "EM-TEST-77";
  auto by_number = s.post(registrations(s, kSaintMichel), moved, director);
  // Refused because this pupil already holds an active registration this year at Les Lauréats,
  // even under a changed last name. The message names no class.
  EXPECT_EQ(by_number.status, 409);
  EXPECT_EQ(by_number.body["message"], "Cet élève a déjà une inscription active pour l'année " + std::to_string(start) +
                                           "-" + std::to_string(start + 1) + " dans un autre établissement.");
  // Same name and birth date but another register number: another pupil.
  json namesake = pupil(cm2, "Sagbo", "Fréjus", "2015-05-05");
  namesake["educmasterNumber"] = "EM-TEST-78";
  // A different register number outweighs the identical name and birth date, so a separate student
  // is created.
  auto other = s.post(registrations(s, kLaureats), namesake, secretary);
  ASSERT_EQ(other.status, 201) << other.raw;
  EXPECT_NE(other.body["student"]["id"], numbered.body["student"]["id"]);

  // A parent is matched by NPI and linked to each child.
  json child1 = pupil(cm1, "Zinsou", "Afi", "2015-01-01"), child2 = pupil(cm2, "Zinsou", "Koffi", "2014-01-01");
  // Both children carry the same NPI. The second gives another parent first name, to show that the
  // existing parent row is reused rather than rewritten. The loop edits both bodies in place
  // through pointers.
  for (json* c : {&child1, &child2}) {
    (*c)["npiNumber"] = "4455667788";
    (*c)["parentLastname"] = "Zinsou";
    (*c)["parentFirstname"] = c == &child1 ? "Hospice" : "Autre prénom";
    (*c)["parentPhone"] = "22997000000";
    (*c)["parentHasSmartphone"] = true;
    ASSERT_EQ(s.post(registrations(s, kLaureats), *c, secretary).status, 201);
  }
  auto& db = *s.app().db;
  auto parent = db.query_one("SELECT id, firstname FROM parents WHERE npi = '4455667788'");
  EXPECT_EQ(parent->text("firstname"), "Hospice");  // never overwritten
  // One parent row, linked through student_parents to both children.
  EXPECT_EQ(
      db.query_one("SELECT COUNT(*) AS n FROM student_parents WHERE parent_id = ?", {parent->text("id")})->integer("n"),
      2);
}

TEST(Enrolment, CreationRefusesWrongFields) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary);
  const std::string cm1 = class_id(s, kLaureats, "CM1 A");
  // Merges a patch into a fresh default body. In JSON merge patch a null value deletes the key, so
  // the null cases send the field absent rather than null.
  auto with = [&](json patch) {
    json body = pupil(cm1, "Adjovi", "Prisca");
    body.merge_patch(patch);
    return body;
  };
  // Copy of base with the patch merged, used to vary the parent block without changing it.
  auto patched = [](json base, const json& patch) {
    base.merge_patch(patch);
    return base;
  };
  // This parent block's NPI has 9 digits, hence the first NPI case. The later cases replace it
  // with a valid 10-digit NPI so that the next rule is reached.
  json parent = {{"npiNumber", "123456789"},
                 {"parentLastname", "Adjovi"},
                 {"parentFirstname", "Noël"},
                 {"parentPhone", "22961000000"},
                 {"parentHasSmartphone", false}};
  struct Case {
    const char* what;
    json body;
    int status;
    std::string message;
  };
  // An empty message means that only the status is checked for that case.
  std::vector<Case> cases = {
      {"no class", with({{"classroomId", nullptr}}), 422, "Veuillez sélectionner une classe"},
      {"a one-letter name", with({{"lastname", "A"}}), 422, "Le nom doit contenir au moins 2 caractères"},
      {"no birth date", with({{"birthAt", nullptr}}), 422, ""},
      {"a birth date that does not exist", with({{"birthAt", "2014-02-30"}}), 422, ""},
      {"an NPI of 9 digits", with(parent), 422, "Le NPI doit contenir exactement 10 chiffres"},
      {"an NPI with a letter", with(patched(parent, {{"npiNumber", "12345678a9"}})), 422,
       "Le NPI doit contenir exactement 10 chiffres"},
      {"smartphone not answered",
       with(patched(parent, {{"npiNumber", "1234567890"}, {"parentHasSmartphone", nullptr}})), 422,
       "Veuillez indiquer si le parent possède un smartphone"},
      {"a class of another school", with({{"classroomId", class_id(s, kSaintMichel, "6ème A")}}), 404, ""},
      {"a year that does not exist", with({{"yearId", "5b0c4a57-0000-4000-8000-000000000000"}}), 404, ""},
  };
  // The total is taken before and compared after, so none of the refused bodies, the 404 cases
  // included, may have created a registration.
  const auto before = s.get(registrations(s, kLaureats), secretary).body["view"]["totalItems"];
  for (const auto& c : cases) {
    auto a = s.post(registrations(s, kLaureats), c.body, secretary);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
    if (!c.message.empty()) {
      EXPECT_EQ(a.body["message"], c.message) << c.what;
    }
  }
  EXPECT_EQ(s.get(registrations(s, kLaureats), secretary).body["view"]["totalItems"], before);
}

TEST(Enrolment, MatriculesFollowOneServiceWideSequence) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary), director = s.token_for(kDirector);
  // a is created before b, in a different school and by a different account.
  auto a = s.post(registrations(s, kLaureats), pupil(class_id(s, kLaureats, "CE1 A"), "Tossa", "Inès"), secretary);
  auto b =
      s.post(registrations(s, kSaintMichel), pupil(class_id(s, kSaintMichel, "5ème A"), "Tossa", "Orphée"), director);
  ASSERT_EQ(a.status, 201) << a.raw;
  ASSERT_EQ(b.status, 201) << b.raw;
  const std::string ma = a.body["student"]["idNumber"], mb = b.body["student"]["idNumber"];
  const std::string prefix = std::to_string(current_start(s)).substr(2);
  EXPECT_EQ(ma.substr(0, 2), prefix);
  EXPECT_EQ(mb.substr(0, 2), prefix);
  // The serial after the two-digit prefix runs across both schools: if a's serial ends in 41, b's
  // must end in 42.
  EXPECT_EQ(std::stoll(mb.substr(2)), std::stoll(ma.substr(2)) + 1);
  // Every matricule of the demo is distinct and of ten digits.
  auto& db = *s.app().db;
  // Covers the whole students table, demo rows and new ones alike: more than 250 rows, every
  // id_number distinct, every one ten characters long.
  auto row = db.query_one(
      "SELECT COUNT(*) AS n, COUNT(DISTINCT id_number) AS d, "
      "SUM(CASE WHEN LENGTH(id_number) = 10 THEN 1 ELSE 0 END) AS ten FROM students");
  EXPECT_GT(row->integer("n"), 250);
  EXPECT_EQ(row->integer("d"), row->integer("n"));
  EXPECT_EQ(row->integer("ten"), row->integer("n"));
}

TEST(Enrolment, ListFiltersPagesAndCounters) {
  TestService s;
  const std::string accountant = s.token_for("comptable@demo.norvane.test");
  const std::string base = registrations(s, kLaureats);
  auto all = s.get(base, accountant);
  ASSERT_EQ(all.status, 200) << all.raw;
  const json counts = all.body["statusCounts"];
  EXPECT_GT(counts["total"].get<int>(), 250);
  EXPECT_GT(counts["cancelled"].get<int>(), 0);
  EXPECT_GT(counts["transferred"].get<int>(), 0);
  // The three status counters add up to the total, and the unfiltered list's totalItems equals
  // that total.
  EXPECT_EQ(counts["total"],
            counts["active"].get<int>() + counts["cancelled"].get<int>() + counts["transferred"].get<int>());
  EXPECT_EQ(all.body["view"]["totalItems"], counts["total"]);
  // Without a limit a page holds 20 items.
  EXPECT_EQ(all.body["items"].size(), 20u);
  // Remaining is fees minus totalPaid, floored at zero, so an overpaid registration shows 0 rather
  // than a negative amount.
  for (const auto& item : all.body["items"])
    EXPECT_EQ(item["remaining"],
              std::max<std::int64_t>(item["fees"].get<std::int64_t>() - item["totalPaid"].get<std::int64_t>(), 0));

  // The status filter narrows the items, not the counters.
  auto cancelled = s.get(base + "?status=cancelled&limit=50", accountant);
  EXPECT_EQ(cancelled.body["view"]["totalItems"], counts["cancelled"]);
  // statusCounts stay those of the whole list while a filter applies.
  EXPECT_EQ(cancelled.body["statusCounts"], counts);
  for (const auto& item : cancelled.body["items"]) EXPECT_EQ(item["status"], "cancelled");
  // An unknown status value is rejected with 400 instead of giving an empty list.
  EXPECT_EQ(s.get(base + "?status=paid", accountant).status, 400);

  // By class and by level; then by search on the matricule and on the name without accents.
  const std::string cm2 = class_id(s, kLaureats, "CM2 A");
  auto in_class = s.get(base + "?classroomId=" + cm2 + "&limit=100", accountant);
  ASSERT_GT(in_class.body["items"].size(), 5u);
  for (const auto& item : in_class.body["items"]) EXPECT_EQ(item["classroom"]["fullName"], "CM2 A");
  // level=6e covers exactly the two sixth-grade classes and no other.
  auto by_level = s.get(base + "?level=6e&limit=100", accountant);
  std::set<std::string> sixth_classes;
  for (const auto& item : by_level.body["items"]) sixth_classes.insert(item["classroom"]["fullName"]);
  EXPECT_EQ(sixth_classes, (std::set<std::string>{"6ème A", "6ème B"}));
  // The fourth pupil of CM2 A is the search target; searching by their matricule must return only
  // their registration.
  const json target = in_class.body["items"][3];
  auto by_number = s.get(base + "?search=" + target["student"]["idNumber"].get<std::string>(), accountant);
  ASSERT_EQ(by_number.body["items"].size(), 1u);
  EXPECT_EQ(by_number.body["items"][0]["id"], target["id"]);
  // A lowercase search without accents still finds the accented name, and every hit has exactly
  // that last name.
  auto by_name = s.get(base + "?search=houngbedji&limit=200", accountant);
  ASSERT_GT(by_name.body["items"].size(), 0u);
  for (const auto& item : by_name.body["items"]) EXPECT_EQ(item["student"]["lastname"], "Houngbédji");

  // The year before holds only the returning pupils.
  auto previous = s.get(base + "?yearId=" + year_id(s, current_start(s) - 1), accountant);
  // The previous year holds more than 50 registrations but fewer than the current total.
  EXPECT_GT(previous.body["view"]["totalItems"].get<int>(), 50);
  EXPECT_LT(previous.body["view"]["totalItems"].get<int>(), counts["total"].get<int>());
}

TEST(Enrolment, AccessOfEachRoleSet) {
  TestService s;
  const std::string cm1 = class_id(s, kLaureats, "CM1 A");
  // The first listed registration and its student are the targets that every role tries below.
  const std::string some = s.get(registrations(s, kLaureats), s.token_for(kDirector)).body["items"][0]["id"];
  const std::string student =
      s.get(registrations(s, kLaureats), s.token_for(kDirector)).body["items"][0]["student"]["id"];
  const std::string michel6 = class_id(s, kSaintMichel, "6ème A");
  // A Saint-Michel registration made by the director, used at the end to check that the first
  // school's secretary cannot reach it.
  auto theirs = s.post(registrations(s, kSaintMichel), pupil(michel6, "Bio", "Zoé"), s.token_for(kDirector));
  ASSERT_EQ(theirs.status, 201);
  struct Case {
    std::string email;
    // Expected statuses for listing, creating, reading the payment summary, changing the schedule
    // and updating the matricule.
    int list, create, summary, schedule_put, number;
  };
  std::vector<Case> cases = {
      {kDirector, 200, 201, 200, 200, 200},
      {"censeur@demo.norvane.test", 200, 201, 200, 200, 200},
      {kSecretary, 200, 201, 200, 200, 200},
      {"comptable@demo.norvane.test", 200, 201, 200, 200, 200},
      {"caissier@demo.norvane.test", 200, 201, 200, 403, 403},
      {"enseignant@demo.norvane.test", 403, 403, 403, 403, 403},
      {"surveillant@demo.norvane.test", 403, 403, 403, 403, 403},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string token = s.token_for(c.email);
    EXPECT_EQ(s.get(registrations(s, kLaureats), token).status, c.list) << c.email;
    // ++n gives each attempt a distinct first name, so a role allowed to create never meets the
    // once-per-year 409 left by an earlier role.
    EXPECT_EQ(s.post(registrations(s, kLaureats), pupil(cm1, "Accès", "Élève " + std::to_string(++n)), token).status,
              c.create)
        << c.email;
    EXPECT_EQ(s.get("/api/registrations/" + some + "/payment-summary", token).status, c.summary) << c.email;
    // installments null only clears a custom schedule, so an allowed role succeeds without
    // changing the registration's fees.
    EXPECT_EQ(put(s, "/api/registrations/" + some + "/schedule", {{"installments", nullptr}}, token).status,
              c.schedule_put)
        << c.email;
    // Every allowed role sets the same number on the same student. Each 200 after the first shows
    // that resending a pupil's own number is no conflict.
    EXPECT_EQ(put(s, "/api/students/" + student + "/update-number", {{"educmasterNumber", "EM-ACCES-1"}}, token).status,
              c.number)
        << c.email;
  }
  // Another school's records are invisible (404) to the first school's staff, and
  // nothing answers without a token.
  const std::string secretary = s.token_for(kSecretary);
  const std::string other = theirs.body["id"];
  // Another school's list and records answer 404, the same answer as an id that does not exist.
  EXPECT_EQ(s.get(registrations(s, kSaintMichel), secretary).status, 404);
  EXPECT_EQ(s.get("/api/registrations/" + other + "/payment-summary", secretary).status, 404);
  EXPECT_EQ(s.get("/api/registrations/" + other + "/schedule", secretary).status, 404);
  EXPECT_EQ(put(s, "/api/students/" + theirs.body["student"]["id"].get<std::string>() + "/update-number",
                {{"educmasterNumber", "EM-X"}}, secretary)
                .status,
            404);
  // An id that matches no registration also gives 404.
  EXPECT_EQ(s.get("/api/registrations/nope/payment-summary", secretary).status, 404);
  // With no token at all the list answers 401.
  EXPECT_EQ(s.get(registrations(s, kLaureats)).status, 401);
}

TEST(Enrolment, EducmasterNumberUpdate) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary);
  // From the first 50 registrations it keeps one existing number and one student id without a
  // number. When several qualify, the last of each kind wins, and both must be found.
  auto items = s.get(registrations(s, kLaureats) + "?limit=50", secretary).body["items"];
  std::string with_number, without_number;
  for (const auto& item : items) {
    if (item["student"]["educmasterNumber"].is_string()) with_number = item["student"]["educmasterNumber"];
    else
      without_number = item["student"]["id"];
  }
  ASSERT_FALSE(with_number.empty());
  ASSERT_FALSE(without_number.empty());
  const std::string path = "/api/students/" + without_number + "/update-number";
  struct Case {
    json number;
    int status;
    // Value of the column after the request, null when the column is NULL.
    json stored;
  };
  // The cases run in order on the same pupil: another pupil's number conflicts (409), an inner
  // space is refused (422), surrounding spaces are trimmed, the pupil's own number passes, and an
  // empty string clears the column.
  std::vector<Case> cases = {
      {with_number, 409, nullptr},
      {"EM 12", 422, nullptr},
      {" EM-NOUVEAU-1 ", 200, "EM-NOUVEAU-1"},
      {"EM-NOUVEAU-1", 200, "EM-NOUVEAU-1"},  // the pupil's own number again
      {"", 200, nullptr},
  };
  for (const auto& c : cases) {
    auto a = put(s, path, {{"educmasterNumber", c.number}}, secretary);
    EXPECT_EQ(a.status, c.status) << c.number << ": " << a.raw;
    auto row = s.app().db->query_one("SELECT educmaster_number FROM students WHERE id = ?", {without_number});
    // A NULL column maps to json null so it compares with the expected value.
    EXPECT_EQ(row->is_null("educmaster_number") ? json() : json(row->text("educmaster_number")), c.stored) << c.number;
  }
}

TEST(Enrolment, AClassWithPupilsCannotBeDeleted) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string cm1 = class_id(s, kLaureats, "CM1 A");
  // CM1 A holds demo registrations, so its deletion is refused with 409.
  auto refused = s.request("DELETE", "/api/classrooms/" + cm1, std::nullopt, bearer(director));
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["message"], "Cette classe a des élèves inscrits : elle ne peut pas être supprimée.");
  // An empty class still goes.
  auto created =
      s.post("/api/schools/" + s.school_id(kLaureats) + "/classrooms", {{"level", "CM1"}, {"section", "Z"}}, director);
  ASSERT_EQ(created.status, 201) << created.raw;
  EXPECT_EQ(
      s.request("DELETE", "/api/classrooms/" + created.body["id"].get<std::string>(), std::nullopt, bearer(director))
          .status,
      200);
}

namespace {
// An active demo registration of the first school (accounting enabled this year) with at
// least `at_least` left to pay.
json unpaid_registration(TestService& s, std::int64_t at_least) {
  // Scans up to 100 active registrations of Les Lauréats and returns the first with at least
  // at_least left. Otherwise it records a failure and returns json null, so the caller's later
  // reads fail.
  auto items = s.get(registrations(s, kLaureats) + "?status=active&limit=100", s.token_for(kDirector)).body["items"];
  for (const auto& item : items)
    if (item["remaining"].get<std::int64_t>() >= at_least) return item;
  ADD_FAILURE() << "no registration with " << at_least << " left";
  return nullptr;
}
}  // namespace

TEST(Enrolment, PaymentsNeverExceedWhatRemains) {
  TestService s;
  const std::string cashier = s.token_for("caissier@demo.norvane.test");
  // At least 40 000 left, so that the payment of remaining - 30 000 below is at least 10 000 and
  // 30 000 stays open for the concurrent part.
  const json reg = unpaid_registration(s, 40000);
  const std::string id = reg["id"], path = "/api/registrations/" + id + "/payments";
  const std::int64_t remaining = reg["remaining"];
  const int start = current_start(s);

  struct Case {
    const char* what;
    json body;
    int status;
    std::string message;
  };
  // The over-limit message formats remaining with group_digits, the same digit grouping the
  // service uses in its messages.
  std::vector<Case> cases = {
      {"above what remains",
       {{"amount", remaining + 1}, {"method", "cash"}},
       422,
       "Le montant dépasse le reste à payer (" + norvane::fee_grid::group_digits(remaining) + " FCFA)."},
      {"zero", {{"amount", 0}, {"method", "cash"}}, 422, "Le montant doit être supérieur à 0."},
      {"not whole", {{"amount", 1500.5}, {"method", "cash"}}, 422, ""},
      {"no method", {{"amount", 1000}}, 422, "Methode de paiement requise"},
      {"an unknown method",
       {{"amount", 1000}, {"method", "bitcoin"}},
       422,
       "Cette méthode de paiement n'est pas proposée par l'école."},
  };
  for (const auto& c : cases) {
    auto a = s.post(path, c.body, cashier);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
    if (!c.message.empty()) {
      EXPECT_EQ(a.body["message"], c.message) << c.what;
    }
  }

  // A payment, then the same request replayed with its idempotency key: one payment.
  const json body = {
      {"amount", remaining - 30000}, {"method", "momo"}, {"payer", "Mme Adjovi"}, {"reference", "MTN-778899"}};
  auto first = s.post(path, body, cashier, {{"X-Idempotency-Key", "pay-once-1"}});
  ASSERT_EQ(first.status, 201) << first.raw;
  auto replay = s.post(path, body, cashier, {{"X-Idempotency-Key", "pay-once-1"}});
  EXPECT_EQ(replay.status, 201);
  // The replay with the same key returns the first payment's id, and the row count below confirms
  // a single payment.
  EXPECT_EQ(replay.body["payment"]["id"], first.body["payment"]["id"]);
  EXPECT_EQ(first.body["summary"]["remaining"], 30000);
  const std::string reference = first.body["payment"]["reference"];
  // The reference is "PAY-", the four-digit start year and "-", 9 characters, followed by 6 more
  // for 15 in all. The caller's reference is kept apart as externalReference.
  EXPECT_EQ(reference.substr(0, 9), "PAY-" + std::to_string(start) + "-");
  EXPECT_EQ(reference.size(), 15u);
  EXPECT_EQ(first.body["payment"]["externalReference"], "MTN-778899");
  EXPECT_EQ(first.body["payment"]["status"], "completed");
  auto count = s.app().db->query_one("SELECT COUNT(*) AS n FROM payments WHERE registration_id = ? AND amount = ?",
                                     {id, remaining - 30000});
  EXPECT_EQ(count->integer("n"), 1);

  // Six payments of 10 000 sent together, through two instances of the service, against
  // the last 30 000: three are taken, three refused.
  TestService second(TestService::SameDatabaseAs{s});
  std::vector<Answer> answers(6);
  std::vector<std::thread> threads;
  // Even i post through s and odd i through second. Each thread writes only its own slot of the
  // presized answers vector.
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      answers[i] = (i % 2 ? second : s).post(path, {{"amount", 10000}, {"method", "cash"}}, cashier);
    });
  for (auto& t : threads) t.join();
  std::multiset<int> statuses;
  for (const auto& a : answers) statuses.insert(a.status);
  // Three payments of 10 000 fill the 30 000 left; the other three get 422.
  EXPECT_EQ(statuses, (std::multiset<int>{201, 201, 201, 422, 422, 422}));
  auto summary = s.get("/api/registrations/" + id + "/payment-summary", cashier).body["summary"];
  EXPECT_EQ(summary["remaining"], 0);
  EXPECT_EQ(summary["isFullyPaid"], true);
  EXPECT_EQ(summary["totalPaid"], summary["totalFee"]);

  // Receipt numbers of the school and year: distinct and without gaps.
  auto& db = *s.app().db;
  // substr(9) drops the prefix. Over the school's payments sorted by reference the serials must be
  // 1, 2, …, N, so the concurrent payments neither skipped nor reused a receipt number.
  std::vector<int> numbers;
  for (const auto& row :
       db.query("SELECT reference FROM payments WHERE school_id = ? ORDER BY reference", {s.school_id(kLaureats)}))
    numbers.push_back(std::stoi(row.text("reference").substr(9)));
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
}

TEST(Enrolment, PaymentsNeedAnActiveRegistrationAndAccounting) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  // The second school has not switched accounting on: no method offered, no payment.
  const std::string michel6 = class_id(s, kSaintMichel, "6ème A");
  const std::string year = year_id(s, current_start(s));
  {
    auto& db = *s.app().db;
    db.write([&] {
      // Fees for Saint-Michel's 6ème A, 5 000 plus 50 000 with no installments, so the
      // registration has something to pay.
      norvane::fee_grid::save_class_fees(db, s.school_id(kSaintMichel), michel6, year, {5000, 50000, {}, false, "all"});
    });
  }
  auto reg = s.post(registrations(s, kSaintMichel), pupil(michel6, "Quenum", "Gloria"), director);
  ASSERT_EQ(reg.status, 201);
  // Without accounting the school offers no payment method: an empty array.
  EXPECT_EQ(s.get("/api/schools/" + s.school_id(kSaintMichel) + "/payment-methods", director).body["methods"],
            json::array());
  auto refused = s.post("/api/registrations/" + reg.body["id"].get<std::string>() + "/payments",
                        {{"amount", 5000}, {"method", "cash"}}, director);
  EXPECT_EQ(refused.status, 422);
  // Only a substring of the refusal message is checked.
  EXPECT_NE(refused.body["message"].get<std::string>().find("Suivi comptable"), std::string::npos);
  // Les Lauréats offers four methods, cash first with its label.
  auto methods = s.get("/api/schools/" + s.school_id(kLaureats) + "/payment-methods", director).body["methods"];
  ASSERT_EQ(methods.size(), 4u);
  EXPECT_EQ(methods[0], (json{{"method", "cash"}, {"label", "Espèces"}}));

  // A cancelled registration takes no payment; a teacher records none; another school's
  // staff do not see the registration.
  auto cancelled = s.get(registrations(s, kLaureats) + "?status=cancelled", director).body["items"][0];
  // A cancelled registration refuses any payment with 422.
  EXPECT_EQ(s.post("/api/registrations/" + cancelled["id"].get<std::string>() + "/payments",
                   {{"amount", 1000}, {"method", "cash"}}, director)
                .status,
            422);
  const json open = unpaid_registration(s, 1000);
  const std::string path = "/api/registrations/" + open["id"].get<std::string>() + "/payments";
  // A teacher is refused with 403 on an open registration that still has at least 1 000 to pay.
  EXPECT_EQ(s.post(path, {{"amount", 1000}, {"method", "cash"}}, s.token_for("enseignant@demo.norvane.test")).status,
            403);
  // The first school's cashier gets 404 on the Saint-Michel registration, not the 422 that its
  // lack of accounting would give, so the school check answers first.
  EXPECT_EQ(s.post("/api/registrations/" + reg.body["id"].get<std::string>() + "/payments",
                   {{"amount", 1000}, {"method", "cash"}}, s.token_for("caissier@demo.norvane.test"))
                .status,
            404);
}

TEST(Enrolment, TheSamePupilSentTwiceTogetherIsRegisteredOnce) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary), cashier = s.token_for("caissier@demo.norvane.test");
  const json body = pupil(class_id(s, kLaureats, "CE2 A"), "Medjigbodo", "Hermann", "2016-08-08");
  // A second instance on the same database, so two processes race to create the same pupil.
  TestService second(TestService::SameDatabaseAs{s});
  std::vector<Answer> answers(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      // Alternates instance and account: even i use s with the secretary, odd i use second with
      // the cashier.
      answers[i] = (i % 2 ? second : s).post(registrations(s, kLaureats), body, i % 2 ? cashier : secretary);
    });
  for (auto& t : threads) t.join();
  std::multiset<int> statuses;
  for (const auto& a : answers) statuses.insert(a.status);
  // Exactly one request creates the pupil; the other three are refused as duplicates for the year.
  EXPECT_EQ(statuses, (std::multiset<int>{201, 409, 409, 409}));
  // match_name holds the lowercase last name and first name joined by "|". Exactly one student row
  // with that birth date exists.
  EXPECT_EQ(s.app()
                .db
                ->query_one("SELECT COUNT(*) AS n FROM students WHERE match_name = 'medjigbodo|hermann' "
                            "AND birth_at = '2016-08-08'")
                ->integer("n"),
            1);
}

}  // namespace enrolment_http_test
