// Registration settings and the documents pupils provide, through the real service.
#include <gtest/gtest.h>

#include <thread>

#include "registration_settings/rules.hpp"
#include "test_service.hpp"

namespace registration_settings_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";  // heads both schools
// Heads the first school only: the second school's records are invisible to them.
const std::string kFirstSchoolHead = "prof-directeur@demo.norvane.test";

std::string year_in_progress(TestService& s) {
  const json years = s.get("/api/academic-years", s.token_for(kDirector)).body;
  for (const auto& y : years["items"])
    if (y["inProgress"] == true) return y["id"];
  return "";
}

std::string settings_path(TestService& s, const std::string& school) {
  return "/api/schools/" + s.school_id(school) + "/registration-settings";
}

std::int64_t count(TestService& s, const std::string& sql, const std::string& school_id) {
  return s.app().db->query_one(sql, {school_id})->integer("n");
}
}  // namespace

// Posting settings works as an upsert keyed on school and year. Before anything exists, the read
// answers 200 with exists false and null settings. The first post answers 201, and a second post
// for the same year answers 200 with the same id, never a second row.
TEST(RegistrationSettings, ACreateSentTwiceUpdatesTheOneRow) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string year = year_in_progress(s);
  const std::string path = settings_path(s, kSaintMichel);
  auto none = s.get(path + "?yearId=" + year, director);
  ASSERT_EQ(none.status, 200) << none.raw;
  EXPECT_EQ(none.body, (json{{"exists", false}, {"settings", nullptr}}));

  // The start carries seconds and the end does not. The answer keeps both only to the minute, so
  // "2026-09-01T08:00:00" comes back as "2026-09-01T08:00".
  json body = {{"yearId", year},
               {"onlineRegistrationEnabled", true},
               {"preRegistrationRequired", true},
               {"accountingEnabled", false},
               {"registrationStartAt", "2026-09-01T08:00:00"},
               {"registrationEndAt", "2026-09-30T18:30"}};
  auto first = s.post(path, body, director);
  ASSERT_EQ(first.status, 201) << first.raw;
  EXPECT_EQ(first.body["registrationStartAt"], "2026-09-01T08:00");  // kept to the minute
  // The replay changes one flag and sends an explicit null end. The read below shows that the
  // stored row takes both, so null clears a date rather than being ignored.
  body["accountingEnabled"] = true;
  body["registrationEndAt"] = nullptr;
  auto again = s.post(path, body, director);  // a replay from a stale screen
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.body["id"], first.body["id"]);
  // The count query must alias its result as n and take the school id as its single placeholder,
  // because count() binds and reads exactly that.
  EXPECT_EQ(count(s, "SELECT COUNT(*) AS n FROM registration_settings WHERE school_id = ?", s.school_id(kSaintMichel)),
            1);

  auto read = s.get(path + "?yearId=" + year, s.token_for(kDirector));
  EXPECT_EQ(read.body["exists"], true);
  // Whole-object equality, so the settings carry exactly these six keys and nothing else.
  EXPECT_EQ(read.body["settings"], (json{{"id", first.body["id"]},
                                         {"onlineRegistrationEnabled", true},
                                         {"preRegistrationRequired", true},
                                         {"accountingEnabled", true},
                                         {"registrationStartAt", "2026-09-01T08:00"},
                                         {"registrationEndAt", nullptr}}));

  // A change by id keeps what it does not name.
  const std::string id = first.body["id"];
  // A patch names only onlineRegistrationEnabled. The accounting flag and the start date set by
  // the earlier posts must come back unchanged.
  auto patched = s.patch("/api/registration-settings/" + id, json{{"onlineRegistrationEnabled", false}}, director);
  ASSERT_EQ(patched.status, 200) << patched.raw;
  EXPECT_EQ(patched.body["onlineRegistrationEnabled"], false);
  EXPECT_EQ(patched.body["accountingEnabled"], true);
  EXPECT_EQ(patched.body["registrationStartAt"], "2026-09-01T08:00");
}

// Four threads post the identical body at once. Exactly one may answer 201, the others 200, all
// with the first answer's id, and the table ends with one row for the school.
TEST(RegistrationSettings, SimultaneousCreatesMeetOnOneRow) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const json body = {{"yearId", year_in_progress(s)}, {"onlineRegistrationEnabled", true}};
  // Sized before any thread starts, so each thread writes its own element and no reallocation
  // moves an answer while threads run.
  std::vector<Answer> answers(4);
  std::vector<std::thread> threads;
  for (auto& answer : answers)
    threads.emplace_back([&] { answer = s.post(settings_path(s, kSaintMichel), body, director); });
  for (auto& t : threads) t.join();
  int created = 0;
  for (const auto& a : answers) {
    EXPECT_TRUE(a.status == 201 || a.status == 200) << a.raw;
    created += a.status == 201;
    EXPECT_EQ(a.body["id"], answers[0].body["id"]);
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(count(s, "SELECT COUNT(*) AS n FROM registration_settings WHERE school_id = ?", s.school_id(kSaintMichel)),
            1);
}

// The demo school already has settings, and even a teacher token may read them. Every refused post
// must carry a string message and leave those settings untouched.
TEST(RegistrationSettings, RefusesWindowsEndingBeforeTheyStartAndUnknownYears) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string year = year_in_progress(s);
  const std::string path = settings_path(s, kLaureats);
  auto demo = s.get(path + "?yearId=" + year, s.token_for("enseignant@demo.norvane.test"));
  ASSERT_EQ(demo.status, 200) << demo.raw;
  ASSERT_EQ(demo.body["exists"], true);  // the demo school registers online
  EXPECT_EQ(demo.body["settings"]["onlineRegistrationEnabled"], true);
  EXPECT_EQ(demo.body["settings"]["preRegistrationRequired"], false);
  const std::string id = demo.body["settings"]["id"];

  struct Case {
    json body;
    int status;
  };
  // In order the cases are: end a day before start, end one minute before start, an impossible
  // date, a space instead of T, hour 24, a non-boolean flag, no yearId (422), and an unknown year,
  // which is 404 rather than 422.
  std::vector<Case> refused = {
      {{{"yearId", year}, {"registrationStartAt", "2026-10-01T08:00"}, {"registrationEndAt", "2026-09-30T08:00"}}, 422},
      {{{"yearId", year}, {"registrationStartAt", "2026-10-01T08:01"}, {"registrationEndAt", "2026-10-01T08:00"}}, 422},
      {{{"yearId", year}, {"registrationStartAt", "2026-02-30T08:00"}}, 422},
      {{{"yearId", year}, {"registrationStartAt", "2026-09-01 08:00"}}, 422},
      {{{"yearId", year}, {"registrationEndAt", "2026-09-01T24:00"}}, 422},
      {{{"yearId", year}, {"accountingEnabled", "oui"}}, 422},
      {{{"onlineRegistrationEnabled", true}}, 422},
      {{{"yearId", "not-a-year"}, {"onlineRegistrationEnabled", true}}, 404},
  };
  for (const auto& c : refused) {
    auto answer = s.post(path, c.body, director);
    EXPECT_EQ(answer.status, c.status) << c.body.dump() << " " << answer.raw;
    EXPECT_TRUE(answer.body["message"].is_string()) << answer.raw;
  }
  // The first case is posted again only to pin the exact French wording of the window error.
  auto backwards = s.post(path, refused[0].body, director);
  EXPECT_EQ(backwards.body["message"], "La date de fin doit être postérieure ou égale à la date de début.");
  // Through a change too: the new end against the stored start.
  EXPECT_EQ(
      s.patch("/api/registration-settings/" + id, json{{"registrationEndAt", "2000-01-01T00:00"}}, director).status,
      422);
  // The whole read body must equal the one taken before the refusals, proving no refused post or
  // patch wrote anything.
  EXPECT_EQ(s.get(path + "?yearId=" + year, director).body, demo.body);  // nothing changed
  EXPECT_EQ(s.get(path + "?yearId=not-a-year", director).status, 404);
  // A read without yearId is a validation error (422), while an unknown yearId is not found (404).
  EXPECT_EQ(s.get(path, director).status, 422);
}

// A head of another school gets 404, as if the row did not exist. Members of the owning school
// without the head role get 403, and requests without a token get 401.
TEST(RegistrationSettings, WritesAreForTheHeadsOfTheOwningSchool) {
  TestService s;
  const std::string year = year_in_progress(s);
  const json body = {{"yearId", year}, {"onlineRegistrationEnabled", true}};
  auto michel = s.post(settings_path(s, kSaintMichel), body, s.token_for(kDirector));
  ASSERT_EQ(michel.status, 201) << michel.raw;
  const std::string michel_id = michel.body["id"];
  const std::string laureats_id =
      s.get(settings_path(s, kLaureats) + "?yearId=" + year, s.token_for(kDirector)).body["settings"]["id"];

  // The first-school head patches the second school's row and gets 404, not 403: rows outside
  // one's schools are hidden rather than forbidden.
  EXPECT_EQ(s.patch("/api/registration-settings/" + michel_id, json{{"accountingEnabled", true}},
                    s.token_for(kFirstSchoolHead))
                .status,
            404);
  for (const char* member :
       {"caissier@demo.norvane.test", "enseignant@demo.norvane.test", "comptable@demo.norvane.test"}) {
    // Both creation and change are refused to these roles with 403, even though they belong to the
    // school.
    EXPECT_EQ(s.post(settings_path(s, kLaureats), body, s.token_for(member)).status, 403) << member;
    EXPECT_EQ(
        s.patch("/api/registration-settings/" + laureats_id, json{{"accountingEnabled", false}}, s.token_for(member))
            .status,
        403)
        << member;
  }
  EXPECT_EQ(s.post(settings_path(s, kLaureats), body).status, 401);
  EXPECT_EQ(s.get(settings_path(s, kLaureats) + "?yearId=" + year).status, 401);
  EXPECT_EQ(s.patch("/api/registration-settings/" + laureats_id, json{{"accountingEnabled", false}}).status, 401);
  EXPECT_EQ(s.get(settings_path(s, kSaintMichel) + "?yearId=" + year, s.token_for(kFirstSchoolHead)).status, 404);
}

// Required documents of a year: creation trims the name and turns an empty description into null.
// The compulsory flag defaults to true, a patch keeps the fields it does not name, and removal
// only hides the document.
TEST(RequiredDocuments, RemovedDocumentsLeaveTheListAndAnswer404) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string year = year_in_progress(s);
  const std::string path = "/api/schools/" + s.school_id(kLaureats) + "/required-documents";
  auto demo = s.get(path + "?yearId=" + year, s.token_for("secretaire@demo.norvane.test"));
  ASSERT_EQ(demo.status, 200) << demo.raw;
  // The demo school is seeded with four documents in a fixed order. The checks below rely on that
  // order: the first is the birth certificate and the third is optional.
  ASSERT_EQ(demo.body["items"].size(), 4u);
  EXPECT_EQ(demo.body["items"][0]["name"], "Acte de naissance");
  EXPECT_EQ(demo.body["items"][2]["isRequired"], false);  // the photos are optional
  EXPECT_TRUE(demo.body["items"][3]["description"].is_null());

  // A name of spaces counts as empty after trimming, and a post without yearId is refused the same
  // way.
  auto blank = s.post(path, json{{"yearId", year}, {"name", "   "}}, director);
  EXPECT_EQ(blank.status, 422);
  EXPECT_EQ(blank.body["message"], "Le nom est requis");
  EXPECT_EQ(s.post(path, json{{"name", "Fiche"}}, director).status, 422);
  auto added = s.post(path, json{{"yearId", year}, {"name", "  Certificat médical "}, {"description", ""}}, director);
  ASSERT_EQ(added.status, 201) << added.raw;
  EXPECT_EQ(added.body["name"], "Certificat médical");
  EXPECT_TRUE(added.body["description"].is_null());
  EXPECT_EQ(added.body["isRequired"], true);  // compulsory unless said otherwise
  const std::string id = added.body["id"];

  const std::string one = "/api/required-documents/" + id;
  // An empty name is refused on change as well as on creation.
  EXPECT_EQ(s.patch(one, json{{"name", ""}}, director).status, 422);
  auto changed = s.patch(one, json{{"description", "Daté de moins d'un mois"}, {"isRequired", false}}, director);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_EQ(changed.body["name"], "Certificat médical");
  EXPECT_EQ(changed.body["isRequired"], false);
  auto listed = s.get(path + "?yearId=" + year, director).body["items"];
  ASSERT_EQ(listed.size(), 5u);
  // A new document is listed last, and its list entry equals the patch answer field for field.
  EXPECT_EQ(listed[4], changed.body);  // added at the end

  // Deletion is refused to the dean's role with 403 while the director may delete.
  EXPECT_EQ(s.request("DELETE", one, std::nullopt, bearer(s.token_for("censeur@demo.norvane.test"))).status, 403);
  auto removed = s.request("DELETE", one, std::nullopt, bearer(director));
  ASSERT_EQ(removed.status, 200) << removed.raw;
  // After removal the list equals the seeded one again, and both patch and delete on the removed
  // id answer 404.
  EXPECT_EQ(s.get(path + "?yearId=" + year, director).body["items"], demo.body["items"]);
  EXPECT_EQ(s.patch(one, json{{"name", "Retour"}}, director).status, 404);
  EXPECT_EQ(s.request("DELETE", one, std::nullopt, bearer(director)).status, 404);
  // The row stays for the applications that point at it.
  EXPECT_EQ(
      s.app()
          .db->query_one("SELECT COUNT(*) AS n FROM required_documents WHERE id = ? AND deleted_at IS NOT NULL", {id})
          ->integer("n"),
      1);
}

// The second school's document is unreachable for a head of the first school, with 404 for both
// patch and delete. On their own school's document, the cashier and teacher roles get 403, and an
// anonymous delete gets 401.
TEST(RequiredDocuments, AnotherSchoolsDocumentsAreInvisible) {
  TestService s;
  const std::string year = year_in_progress(s);
  auto michel = s.post("/api/schools/" + s.school_id(kSaintMichel) + "/required-documents",
                       json{{"yearId", year}, {"name", "Extrait de naissance"}}, s.token_for(kDirector));
  ASSERT_EQ(michel.status, 201) << michel.raw;
  const std::string one = "/api/required-documents/" + michel.body["id"].get<std::string>();
  const std::string head = s.token_for(kFirstSchoolHead);
  EXPECT_EQ(s.patch(one, json{{"name", "x"}}, head).status, 404);
  EXPECT_EQ(s.request("DELETE", one, std::nullopt, bearer(head)).status, 404);
  const std::string laureats_doc =
      s.get("/api/schools/" + s.school_id(kLaureats) + "/required-documents?yearId=" + year, head)
          .body["items"][0]["id"];
  for (const char* member : {"caissier@demo.norvane.test", "enseignant@demo.norvane.test"})
    EXPECT_EQ(s.patch("/api/required-documents/" + laureats_doc, json{{"name", "x"}}, s.token_for(member)).status, 403)
        << member;
  EXPECT_EQ(s.request("DELETE", "/api/required-documents/" + laureats_doc, std::nullopt).status, 401);
}

// minute_date_time accepts only YYYY-MM-DDTHH:MM with optional seconds, which it drops. It checks
// the calendar, so 2028-02-29 passes and 2027-02-29 fails. Hour 24, minute or second 60, a space,
// a trailing Z, a one-digit hour, a bare date and empty text all give nullopt.
TEST(RegistrationSettingsRules, DateTimesAreKeptToTheMinute) {
  using norvane::registration_settings::minute_date_time;
  struct Case {
    std::string text;
    std::optional<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"2026-09-01T08:00", "2026-09-01T08:00"},
      {"2026-09-01T08:00:59", "2026-09-01T08:00"},
      {"2028-02-29T23:59", "2028-02-29T23:59"},
      {"2027-02-29T10:00", std::nullopt},
      {"2026-09-01T24:00", std::nullopt},
      {"2026-09-01T08:60", std::nullopt},
      {"2026-09-01T08:00:60", std::nullopt},
      {"2026-09-01 08:00", std::nullopt},
      {"2026-09-01T08:00Z", std::nullopt},
      {"2026-09-01T8:00", std::nullopt},
      {"2026-09-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(minute_date_time(c.text), c.kept) << c.text;
  using norvane::registration_settings::window_problem;
  // window_problem is true only when the end is strictly before the start. Equal instants pass,
  // and a missing side never counts as a problem.
  EXPECT_FALSE(window_problem("2026-09-01T08:00", "2026-09-01T08:00"));
  EXPECT_TRUE(window_problem("2026-09-01T08:01", "2026-09-01T08:00"));
  EXPECT_FALSE(window_problem(std::nullopt, "2026-09-01T08:00"));
  EXPECT_FALSE(window_problem("2026-09-01T08:00", std::nullopt));
}

}  // namespace registration_settings_http_test
