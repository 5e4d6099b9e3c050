// Teacher recruitment settings and the documents candidates provide, through the real
// service.
#include <gtest/gtest.h>

#include "test_service.hpp"

namespace recruitment_settings_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";  // heads both schools
// Heads only the first school, so the second school's records must look absent to this account.
const std::string kFirstSchoolHead = "prof-directeur@demo.norvane.test";

// Returns only the first year whose inProgress equals the flag, or "" when none does.
std::string years_in(TestService& s, bool in_progress) {
  const json years = s.get("/api/academic-years", s.token_for(kDirector)).body;
  for (const auto& y : years["items"])
    if (y["inProgress"] == in_progress) return y["id"];
  return "";
}

std::string settings_path(TestService& s, const std::string& school) {
  return "/api/schools/" + s.school_id(school) + "/teacher-recruitment-settings";
}
std::string documents_path(TestService& s, const std::string& school) {
  return "/api/schools/" + s.school_id(school) + "/teacher-required-documents";
}
}  // namespace

// Settings are one row per school and year. A POST for a pair that already has one updates it and
// answers 200 with the same id, not 201.
TEST(TeacherRecruitmentSettings, BelongToTheYearInProgressAndACreateSentTwiceUpdates) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string current = years_in(s, true);
  // A teacher may read the settings even though writing is refused further down.
  auto demo = s.get(settings_path(s, kLaureats), s.token_for("enseignant@demo.norvane.test"));
  ASSERT_EQ(demo.status, 200) << demo.raw;
  EXPECT_EQ(demo.body["year"], (json{{"id", current}}));
  EXPECT_EQ(demo.body["settings"]["recruitmentEnabled"], true);
  EXPECT_EQ(demo.body["settings"]["maxApplications"], 50);
  EXPECT_TRUE(demo.body["settings"]["welcomeMessage"].is_string());

  const std::string path = settings_path(s, kSaintMichel);
  auto none = s.get(path, director);
  ASSERT_EQ(none.status, 200) << none.raw;
  // A school without settings still gets the year in progress, with null settings.
  EXPECT_TRUE(none.body["settings"].is_null());
  json body = {{"yearId", none.body["year"]["id"]},
               {"recruitmentEnabled", true},
               {"recruitmentStartAt", "2026-06-01T08:00"},
               {"recruitmentEndAt", "2026-07-15T17:00:00"},
               {"maxApplications", 0},
               {"welcomeMessage", "Bienvenue\nau collège"}};
  auto first = s.post(path, body, director);
  ASSERT_EQ(first.status, 201) << first.raw;
  // The second POST replaces the fields: a null limit stays null and a blank message is stored as
  // null.
  body["maxApplications"] = nullptr;
  body["welcomeMessage"] = "  ";
  auto again = s.post(path, body, director);
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.body["id"], first.body["id"]);
  EXPECT_EQ(s.app()
                .db
                ->query_one("SELECT COUNT(*) AS n FROM teacher_recruitment_settings WHERE school_id = ?",
                            {s.school_id(kSaintMichel)})
                ->integer("n"),
            1);
  // Times come back at minute precision: "17:00:00" reads back as "17:00".
  EXPECT_EQ(s.get(path, director).body["settings"], (json{{"id", first.body["id"]},
                                                          {"recruitmentEnabled", true},
                                                          {"recruitmentStartAt", "2026-06-01T08:00"},
                                                          {"recruitmentEndAt", "2026-07-15T17:00"},
                                                          {"maxApplications", nullptr},
                                                          {"welcomeMessage", nullptr}}));

  // Settings of another year are their own row; the read still shows the year in progress.
  auto previous = s.post(path, json{{"yearId", years_in(s, false)}, {"recruitmentEnabled", false}}, director);
  ASSERT_EQ(previous.status, 201) << previous.raw;
  EXPECT_NE(previous.body["id"], first.body["id"]);
  EXPECT_EQ(s.get(path, director).body["settings"]["id"], first.body["id"]);
}

TEST(TeacherRecruitmentSettings, RefusesBadWindowsAndLimits) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string path = settings_path(s, kLaureats);
  auto demo = s.get(path, director);
  const std::string id = demo.body["settings"]["id"];
  struct Case {
    json body;
    int status;
  };
  // Reversed window, unreadable date, negative or fractional limit and a non-boolean flag give
  // 422; an unknown year gives 404.
  const std::vector<Case> refused = {
      {{{"recruitmentStartAt", "2026-07-02T08:00"}, {"recruitmentEndAt", "2026-07-01T08:00"}}, 422},
      {{{"recruitmentStartAt", "demain"}}, 422},
      {{{"maxApplications", -1}}, 422},
      {{{"maxApplications", 2.5}}, 422},
      {{{"recruitmentEnabled", 1}}, 422},
      {{{"yearId", "not-a-year"}, {"recruitmentEnabled", true}}, 404},
  };
  for (const auto& c : refused) {
    auto answer = s.post(path, c.body, director);
    EXPECT_EQ(answer.status, c.status) << c.body.dump() << " " << answer.raw;
    EXPECT_TRUE(answer.body["message"].is_string()) << answer.raw;
  }
  const std::string one = "/api/teacher-recruitment-settings/" + id;
  // The refused patch changes nothing: the next read equals the one taken before.
  EXPECT_EQ(s.patch(one, json{{"recruitmentStartAt", "2099-01-01T00:00"}}, director).status, 422);
  EXPECT_EQ(s.get(path, director).body, demo.body);
  // PATCH touches only the fields sent; the welcome message keeps its demo value.
  auto patched = s.patch(one, json{{"maxApplications", 80}}, director);
  ASSERT_EQ(patched.status, 200) << patched.raw;
  EXPECT_EQ(patched.body["maxApplications"], 80);
  EXPECT_EQ(patched.body["welcomeMessage"], demo.body["settings"]["welcomeMessage"]);
}

TEST(TeacherRecruitmentSettings, WritesAreForTheHeadsOfTheOwningSchool) {
  TestService s;
  auto michel = s.post(settings_path(s, kSaintMichel), json{{"recruitmentEnabled", true}}, s.token_for(kDirector));
  ASSERT_EQ(michel.status, 201) << michel.raw;  // no year: the year in progress
  const std::string michel_one = "/api/teacher-recruitment-settings/" + michel.body["id"].get<std::string>();
  const std::string laureats_one =
      "/api/teacher-recruitment-settings/" +
      s.get(settings_path(s, kLaureats), s.token_for(kDirector)).body["settings"]["id"].get<std::string>();
  // Another school's settings look absent to this head (404), while the first school's own row can
  // be changed.
  EXPECT_EQ(s.patch(michel_one, json{{"recruitmentEnabled", false}}, s.token_for(kFirstSchoolHead)).status, 404);
  EXPECT_EQ(s.patch(laureats_one, json{{"recruitmentEnabled", false}}, s.token_for(kFirstSchoolHead)).status, 200);
  // Cashier and teacher are refused both the POST and the PATCH with 403.
  for (const char* member : {"caissier@demo.norvane.test", "enseignant@demo.norvane.test"}) {
    EXPECT_EQ(s.patch(laureats_one, json{{"recruitmentEnabled", true}}, s.token_for(member)).status, 403) << member;
    EXPECT_EQ(s.post(settings_path(s, kLaureats), json{{"recruitmentEnabled", true}}, s.token_for(member)).status, 403)
        << member;
  }
  // Without a token, reads and writes both give 401.
  EXPECT_EQ(s.get(settings_path(s, kLaureats)).status, 401);
  EXPECT_EQ(s.patch(laureats_one, json{{"recruitmentEnabled", true}}).status, 401);
}

TEST(TeacherRequiredDocuments, RemovedDocumentsLeaveTheListAndAnswer404) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string path = documents_path(s, kLaureats);
  auto demo = s.get(path, s.token_for("enseignant@demo.norvane.test"));
  ASSERT_EQ(demo.status, 200) << demo.raw;
  EXPECT_EQ(demo.body["year"]["id"], years_in(s, true));
  // The demo list holds three documents in a fixed order: CV first, criminal record last.
  ASSERT_EQ(demo.body["items"].size(), 3u);
  EXPECT_EQ(demo.body["items"][0]["name"], "CV");
  EXPECT_EQ(demo.body["items"][2]["name"], "Casier judiciaire");

  // The name is trimmed before the check, so " " counts as missing.
  auto blank = s.post(path, json{{"yearId", ""}, {"name", " "}}, director);
  EXPECT_EQ(blank.status, 422);
  EXPECT_EQ(blank.body["message"], "Le nom du document est requis");
  auto added = s.post(
      path, json{{"yearId", ""}, {"name", "Lettre de motivation"}, {"description", nullptr}, {"isRequired", false}},
      director);
  ASSERT_EQ(added.status, 201) << added.raw;
  EXPECT_EQ(added.body["isRequired"], false);
  EXPECT_EQ(s.get(path, director).body["items"].size(), 4u);  // an empty year is the year in progress
  const std::string one = "/api/teacher-required-documents/" + added.body["id"].get<std::string>();
  auto changed = s.patch(one, json{{"name", "Lettre"}, {"description", "Une page"}, {"isRequired", true}}, director);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  // The PATCH answer has exactly these four fields and no year or school.
  EXPECT_EQ(changed.body,
            (json{{"id", added.body["id"]}, {"name", "Lettre"}, {"description", "Une page"}, {"isRequired", true}}));

  for (const char* member : {"caissier@demo.norvane.test", "enseignant@demo.norvane.test"})
    EXPECT_EQ(s.request("DELETE", one, std::nullopt, bearer(s.token_for(member))).status, 403) << member;
  // The first school's head may delete; the list then equals the demo list again, and later
  // changes or deletes of that id give 404.
  EXPECT_EQ(s.request("DELETE", one, std::nullopt, bearer(s.token_for(kFirstSchoolHead))).status, 200);
  EXPECT_EQ(s.get(path, director).body["items"], demo.body["items"]);
  EXPECT_EQ(s.patch(one, json{{"name", "Encore"}}, director).status, 404);
  EXPECT_EQ(s.request("DELETE", one, std::nullopt, bearer(director)).status, 404);
  // The pupils' list is another list: a teacher document id is not one of its ids.
  EXPECT_EQ(s.patch("/api/required-documents/" + demo.body["items"][0]["id"].get<std::string>(), json{{"name", "x"}},
                    director)
                .status,
            404);

  // A POST with no yearId at all is accepted too.
  auto michel = s.post(documents_path(s, kSaintMichel), json{{"name", "CV"}}, director);
  ASSERT_EQ(michel.status, 201) << michel.raw;
  // The first school's head cannot see the second school's document: 404, not 403.
  EXPECT_EQ(s.patch("/api/teacher-required-documents/" + michel.body["id"].get<std::string>(), json{{"name", "x"}},
                    s.token_for(kFirstSchoolHead))
                .status,
            404);
  // Reading the list without a token gives 401.
  EXPECT_EQ(s.get(path).status, 401);
}

}  // namespace recruitment_settings_http_test
