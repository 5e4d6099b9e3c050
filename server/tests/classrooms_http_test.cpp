// Classes, groups and class syllabi through the real service.
#include <gtest/gtest.h>

#include "test_service.hpp"

namespace classrooms_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
// Two demo schools: the dean belongs only to the first, the director to both.
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";

// Builds the classroom list path of a school by name, defaulting to the first school.
std::string base(TestService& s, const std::string& school = kLaureats) {
  return "/api/schools/" + s.school_id(school) + "/classrooms";
}

// Returns the first item whose name matches, or a JSON null when no item matches.
json find_class(const json& items, const std::string& name) {
  for (const auto& c : items)
    if (c["name"] == name) return c;
  return nullptr;
}
}  // namespace

// A class name is built from level, series and section, leaving out any part that is null or
// empty, as "CM2" shows; the full name puts the level label in place of the level code. Series
// must be given at the levels that require one, must be absent at the others, and must be known.
TEST(Classrooms, CreateNamesTheClassAndAppliesTheSeriesRuleAndUniqueness) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  struct Case {
    json body;
    int status;
    std::string name, full_name;
  };
  // The 409 cases show that uniqueness ignores case ("B" against "b") and also covers the classes
  // seeded by the demo.
  std::vector<Case> cases = {
      {{{"level", "Tle"}, {"series", "C"}, {"section", "2"}}, 201, "Tle C 2", "Terminale C 2"},
      {{{"level", "3e"}, {"series", nullptr}, {"section", "B"}}, 201, "3e B", "3ème B"},
      {{{"level", "CM2"}, {"series", ""}, {"section", ""}}, 201, "CM2", "CM2"},
      {{{"level", "3e"}, {"series", nullptr}, {"section", "b"}}, 409, "", ""},    // same class, other case
      {{{"level", "Tle"}, {"series", "D"}, {"section", "1"}}, 409, "", ""},       // a demo class
      {{{"level", "Tle"}, {"series", nullptr}, {"section", "3"}}, 422, "", ""},   // series required
      {{{"level", "4e"}, {"series", "D"}, {"section", "C"}}, 422, "", ""},        // no series at this level
      {{{"level", "Tle"}, {"series", "Z9"}, {"section", "4"}}, 422, "", ""},      // unknown series
      {{{"level", "9e"}, {"section", "A"}}, 422, "", ""},                         // unknown level
      {{{"section", "A"}}, 422, "", ""},                                          // no level
  };
  // The body and the raw reply are streamed so a failing case shows what was sent and returned.
  for (const auto& c : cases) {
    auto a = s.post(base(s), c.body, director);
    EXPECT_EQ(a.status, c.status) << c.body.dump() << " " << a.raw;
    if (c.status == 201) {
      EXPECT_EQ(a.body["name"], c.name);
      EXPECT_EQ(a.body["fullName"], c.full_name);
    }
    if (c.status == 409) { EXPECT_EQ(a.body["message"], "Cette classe existe déjà"); }
    if (c.status == 422) { EXPECT_FALSE(a.body["message"].get<std::string>().empty()); }
  }
  auto all = s.get(base(s), director);
  ASSERT_EQ(all.status, 200);
  EXPECT_EQ(all.body["view"]["totalItems"], 19);  // 16 of the demo and 3 created
  auto created = find_class(all.body["items"], "Tle C 2");
  EXPECT_EQ(created["cycle"], "LYCEE");
  EXPECT_EQ(created["levelLabel"], "Terminale");
  // Listed by cycle and level, not by code: the primary classes come first.
  EXPECT_EQ(all.body["items"][0]["level"], "CI");
}

// Page 2 with limit 5 over 16 classes returns 5 items, and the page count is 16 divided by 5
// rounded up, which is 4.
TEST(Classrooms, ListPagesSearchesAndStaysInItsSchool) {
  TestService s;
  const std::string dean = s.token_for("censeur@demo.norvane.test");
  auto page = s.get(base(s) + "?page=2&limit=5", dean);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body["items"].size(), 5u);
  EXPECT_EQ(page.body["view"], (json{{"totalItems", 16}, {"totalPages", 4}, {"currentPage", 2}}));
  auto found = s.get(base(s) + "?search=terminale", dean);
  EXPECT_EQ(found.body["items"].size(), 2u);
  // A limit of 0 is a malformed request (400), not an empty page.
  EXPECT_EQ(s.get(base(s) + "?limit=0", dean).status, 400);
  // The dean is no member of the second school: its classes do not exist for her.
  EXPECT_EQ(s.get(base(s, kSaintMichel), dean).status, 404);
  // The director belongs to both schools and sees the 3 classes of the second one.
  EXPECT_EQ(s.get(base(s, kSaintMichel), s.token_for("directeur@demo.norvane.test")).body["items"].size(), 3u);
}

// A user outside the class's school gets 404, as if the class did not exist, while a member
// without the needed role gets 403.
TEST(Classrooms, UpdateAndDeleteByIdFollowTheClassSchoolAndRoles) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  // The ids are looked up through the list, since the routes by id carry no school.
  auto michel_class = s.get(base(s, kSaintMichel), director).body["items"][0]["id"].get<std::string>();
  auto laureats = s.get(base(s), director).body["items"];
  const std::string tle_d = find_class(laureats, "Tle D 1")["id"];
  // Another school's class is absent for its non-members; a teacher may not change one.
  EXPECT_EQ(s.patch("/api/classrooms/" + michel_class, json{{"level", "4e"}}, s.token_for("censeur@demo.norvane.test"))
                .status,
            404);
  // The teacher's 403 comes before any name check, so section "9" is never tried.
  EXPECT_EQ(s.patch("/api/classrooms/" + tle_d, json{{"level", "Tle"}, {"series", "D"}, {"section", "9"}},
                    s.token_for("enseignant@demo.norvane.test"))
                .status,
            403);
  auto renamed = s.patch("/api/classrooms/" + tle_d, json{{"level", "Tle"}, {"series", "D"}, {"section", "2"}}, director);
  ASSERT_EQ(renamed.status, 200) << renamed.raw;
  EXPECT_EQ(renamed.body["fullName"], "Terminale D 2");
  // Keeping its own identity is no duplicate.
  EXPECT_EQ(s.patch("/api/classrooms/" + tle_d, json{{"level", "Tle"}, {"series", "D"}, {"section", "2"}}, director)
                .status,
            200);
  // Moving the class onto a name held by another class ("Tle A2 1") is refused as a duplicate.
  EXPECT_EQ(s.patch("/api/classrooms/" + tle_d, json{{"level", "Tle"}, {"series", "A2"}, {"section", "1"}}, director)
                .status,
            409);
  // The demo's week of the class goes first: a class with live slots stays.
  s.app().db->execute("DELETE FROM timetable_slots WHERE classroom_id = ?", {tle_d});
  // Once its slots are gone the class can be deleted, and its groups go with it, as the two checks
  // below confirm.
  auto deleted = s.request("DELETE", "/api/classrooms/" + tle_d, std::nullopt, bearer(director));
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(s.get("/api/classrooms/" + tle_d + "/groups", director).status, 404);
  EXPECT_EQ(s.app().db->query_one("SELECT COUNT(*) AS n FROM classroom_groups g WHERE g.classroom_id = ?", {tle_d})
                ->integer("n"),
            0);
}

// Group names are trimmed before storing and compared without case, within one class.
TEST(ClassroomGroups, NamesAreUniquePerClassWithoutCase) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  auto sixth = find_class(s.get(base(s), director).body["items"], "6e A")["id"].get<std::string>();
  const std::string groups = "/api/classrooms/" + sixth + "/groups";
  // The demo seeds two groups in "6e A", one of which is taken to be named "Groupe 1" by the 409
  // on the rename below.
  EXPECT_EQ(s.get(groups, director).body["items"].size(), 2u);
  auto created = s.post(groups, json{{"name", "  Groupe Cuisine "}}, director);
  ASSERT_EQ(created.status, 201);
  EXPECT_EQ(created.body["name"], "Groupe Cuisine");
  EXPECT_EQ(s.post(groups, json{{"name", "groupe cuisine"}}, director).status, 409);
  EXPECT_EQ(s.post(groups, json{{"name", "   "}}, director).status, 422);
  const std::string group = "/api/classroom-groups/" + created.body["id"].get<std::string>();
  EXPECT_EQ(s.patch(group, json{{"name", "GROUPE 1"}}, director).status, 409);
  EXPECT_EQ(s.patch(group, json{{"name", "Groupe Service"}}, director).body["name"], "Groupe Service");
  // The accountant may not rename a group.
  EXPECT_EQ(s.patch(group, json{{"name", "x"}}, s.token_for("comptable@demo.norvane.test")).status, 403);
  EXPECT_EQ(s.request("DELETE", group, std::nullopt, bearer(director)).status, 200);
  // A second delete finds nothing, so deletion is not silently repeated.
  EXPECT_EQ(s.request("DELETE", group, std::nullopt, bearer(director)).status, 404);
}

// A PUT replaces the whole list of courses of a class for a year; any invalid entry refuses the
// lot and leaves the stored list as it was.
TEST(ClassroomCourses, TheSyllabusIsReplacedWholeOrNotAtAll) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  const std::string school = s.school_id(kLaureats);
  auto tle = find_class(s.get(base(s), director).body["items"], "Tle D 1")["id"].get<std::string>();
  auto year = s.app().db->query_one("SELECT id FROM academic_years WHERE in_progress = 1")->text("id");
  const std::string read = "/api/schools/" + school + "/classroom-courses?classroomId=" + tle + "&yearId=" + year;
  auto before = s.get(read, director);
  ASSERT_EQ(before.status, 200) << before.raw;
  EXPECT_FALSE(before.body["items"].empty());
  // levelTemplate is served next to the items, and the demo class uses it unchanged.
  EXPECT_EQ(before.body["items"], before.body["levelTemplate"]);  // the demo takes the template

  const std::string save = "/api/schools/" + school + "/classroom-courses";
  auto body = [&](json courses) { return json{{"classroomId", tle}, {"yearId", year}, {"courses", courses}}; };
  struct Case {
    json courses;
    int status;
  };
  // Refused entries: coefficients 0 and 99.5 are out of range, a string coefficient is refused
  // even when it holds a number, a course may appear only once, and "NOPE" is not in the
  // catalogue.
  std::vector<Case> refused = {
      {json::array({{{"courseId", "MATH"}, {"coefficient", 0}}}), 422},
      {json::array({{{"courseId", "MATH"}, {"coefficient", 99.5}}}), 422},
      {json::array({{{"courseId", "MATH"}, {"coefficient", "4"}}}), 422},
      {json::array({{{"courseId", "MATH"}, {"coefficient", 4}}, {{"courseId", "MATH"}, {"coefficient", 2}}}), 422},
      {json::array({{{"courseId", "NOPE"}, {"coefficient", 1}}}), 422},
  };
  for (const auto& c : refused) EXPECT_EQ(s.request("PUT", save, body(c.courses), bearer(director)).status, c.status);
  EXPECT_EQ(s.get(read, director).body["items"], before.body["items"]);  // untouched by the refusals

  // 0.5 and 99 are accepted, so the range is closed at both ends between those values; MATH is
  // sent second with sortOrder 0.
  auto saved = s.request("PUT", save,
                         body(json::array({{{"courseId", "PHILO"}, {"coefficient", 0.5}, {"sortOrder", 1}},
                                           {{"courseId", "MATH"}, {"coefficient", 99}, {"optional", true}, {"sortOrder", 0}}})),
                         bearer(director));
  ASSERT_EQ(saved.status, 200) << saved.raw;
  auto after = s.get(read, director).body["items"];
  ASSERT_EQ(after.size(), 2u);
  // The list is read back by sortOrder, not by sending order, and the whole coefficient returns as
  // the number 99.0.
  EXPECT_EQ(after[0], (json{{"courseId", "MATH"}, {"coefficient", 99.0}, {"optional", true}, {"sortOrder", 0}}));
  EXPECT_EQ(after[1]["coefficient"], 0.5);
  // A teacher reads but may not change; another school's class is not found.
  EXPECT_EQ(s.get(read, s.token_for("enseignant@demo.norvane.test")).status, 200);
  EXPECT_EQ(s.request("PUT", save, body(json::array()), bearer(s.token_for("enseignant@demo.norvane.test"))).status, 403);
  auto michel_class =
      s.get(base(s, kSaintMichel), director).body["items"][0]["id"].get<std::string>();
  // The yearId is valid, but the class belongs to the other school, so the lookup answers 404.
  EXPECT_EQ(s.get("/api/schools/" + school + "/classroom-courses?classroomId=" + michel_class + "&yearId=" + year,
                  director)
                .status,
            404);
}

TEST(ClassroomConfig, KeepsTheCatalogueOrderAndTheSeriesInUse) {
  TestService s;
  // The secretary may read the school's classroom configuration.
  auto a = s.get(base(s) + "/config", s.token_for("secretaire@demo.norvane.test"));
  ASSERT_EQ(a.status, 200);
  // The cycles come in teaching order, as written by the service.
  EXPECT_LT(a.raw.find("\"MATERNELLE\""), a.raw.find("\"PRIMAIRE\""));
  // The raw text is searched because nlohmann::json keeps object keys in sorted order, which would
  // hide the order written by the service.
  EXPECT_LT(a.raw.find("\"PRIMAIRE\""), a.raw.find("\"COLLEGE\""));
  EXPECT_EQ(a.body["levelsRequiringSeries"], json::array({"2nde", "1ere", "Tle"}));
  std::vector<std::string> in_use;
  for (const auto& s : a.body["seriesInUse"]) in_use.push_back(s["code"]);
  EXPECT_EQ(in_use, (std::vector<std::string>{"A2", "C", "D"}));
  // The same config path without a school answers the teacher with no series in use.
  EXPECT_EQ(s.get("/api/classrooms/config", s.token_for("enseignant@demo.norvane.test")).body["seriesInUse"],
            json::array());
  auto courses = s.get("/api/courses?search=math", s.token_for("enseignant@demo.norvane.test"));
  ASSERT_EQ(courses.body["items"].size(), 1u);
  EXPECT_EQ(courses.body["items"][0]["id"], "MATH");
}

// The series selection limits which series new classes may carry; a series still used by a class
// cannot be removed.
TEST(SchoolSeries, TheSelectionDecidesWhatNewClassesMayCarry) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  const std::string series = "/api/schools/" + s.school_id(kLaureats) + "/series";
  auto before = s.get(series, s.token_for("enseignant@demo.norvane.test"));
  ASSERT_EQ(before.status, 200);
  // With no selection stored, allEnabled is true and every catalogue series is open.
  EXPECT_EQ(before.body["allEnabled"], true);
  for (const auto& item : before.body["items"])
    if (item["code"] == "D") { EXPECT_EQ(item["usageCount"], 3); }  // 2nde, 1ere and Tle

  auto put = [&](json codes, const std::string& token) {
    return s.request("PUT", series, json{{"codes", codes}}, bearer(token));
  };
  auto dropped = put(json::array({"D", "C"}), director);
  EXPECT_EQ(dropped.status, 422);
  // Dropping A2 is refused because one class still uses it, and the message gives that count.
  EXPECT_EQ(dropped.body["message"], "1 classe(s) utilisent A2 : impossible de la retirer.");
  // An unknown code "ZZ" refuses the whole selection.
  EXPECT_EQ(put(json::array({"D", "C", "A2", "ZZ"}), director).status, 422);
  // The dean may read the selection but not change it.
  EXPECT_EQ(put(json::array({"D", "C", "A2"}), s.token_for("censeur@demo.norvane.test")).status, 403);
  ASSERT_EQ(put(json::array({"D", "C", "A2"}), director).status, 200);

  auto after = s.get(series, director).body;
  EXPECT_EQ(after["allEnabled"], false);
  // The enabled codes come back sorted, whatever the order sent.
  EXPECT_EQ(after["enabledCodes"], json::array({"A2", "C", "D"}));
  EXPECT_EQ(s.get(base(s) + "/config", director).body["seriesOptions"].size(), 3u);
  // B is in the catalogue but outside the selection, so a new class with it is refused, while C is
  // allowed.
  EXPECT_EQ(s.post(base(s), json{{"level", "Tle"}, {"series", "B"}, {"section", "1"}}, director).status, 422);
  EXPECT_EQ(s.post(base(s), json{{"level", "Tle"}, {"series", "C"}, {"section", "1"}}, director).status, 201);
  // An empty list follows the whole catalogue again.
  ASSERT_EQ(put(json::array(), director).status, 200);
  EXPECT_EQ(s.get(series, director).body["allEnabled"], true);
  // After the empty selection, B is open again for new classes.
  EXPECT_EQ(s.post(base(s), json{{"level", "Tle"}, {"series", "B"}, {"section", "1"}}, director).status, 201);
}

}  // namespace classrooms_http_test
