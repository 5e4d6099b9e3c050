// The distribution of a class's pupils into its groups, through the real service.
#include <gtest/gtest.h>

#include "test_service.hpp"

namespace group_members_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";

// Finds a classroom id by its name among the school's classrooms, as seen by the token's holder.
// An unknown name records a test failure and returns an empty id.
std::string class_id(TestService& s, const std::string& token, const std::string& school, const std::string& name) {
  auto list = s.get("/api/schools/" + s.school_id(school) + "/classrooms", token);
  for (const auto& c : list.body["items"])
    if (c["name"] == name) return c["id"];
  ADD_FAILURE() << "no class " << name;
  return "";
}

// Maps each registration to its group id, kept as JSON so that a pupil in no group maps to null
// and two distributions compare as whole maps.
std::map<std::string, json> groups_by_pupil(const json& items) {
  std::map<std::string, json> out;
  for (const auto& row : items) out[row["registrationId"]] = row["groupId"];
  return out;
}
}  // namespace

TEST(GroupStudents, TheDistributionStaysInsideTheClassAndIsAppliedWhole) {
  TestService s;
  const std::string dean = s.token_for("censeur@demo.norvane.test");
  const std::string sixth = class_id(s, dean, kLaureats, "6e A");
  const std::string path = "/api/classrooms/" + sixth + "/group-students";
  // The teacher's token only reads here; every change in this test goes through the dean's token.
  auto start = s.get(path, s.token_for("enseignant@demo.norvane.test"));  // any member reads
  ASSERT_EQ(start.status, 200) << start.raw;
  ASSERT_GE(start.body["items"].size(), 3u);
  // The demo splits the class between its two groups and leaves its last pupil in none.
  EXPECT_TRUE(start.body["items"][0]["groupId"].is_string());
  EXPECT_TRUE(start.body["items"].back()["groupId"].is_null());
  EXPECT_TRUE(start.body["items"][0]["student"]["fullname"].is_string());
  // a and b are the first two pupils in the listing and are reused for every change below.
  const std::string a = start.body["items"][0]["registrationId"], b = start.body["items"][1]["registrationId"];
  auto groups = s.get("/api/classrooms/" + sixth + "/groups", dean).body["items"];
  ASSERT_EQ(groups.size(), 2u);
  const std::string g1 = groups[0]["id"], g2 = groups[1]["id"];

  // Another class's pupil or group refuses the whole distribution.
  const std::string other = class_id(s, dean, kLaureats, "Tle D 1");
  const std::string foreign_group = s.get("/api/classrooms/" + other + "/groups", dean).body["items"][0]["id"];
  std::string foreign_pupil;
  const json classes = s.get("/api/schools/" + s.school_id(kLaureats) + "/classrooms", dean).body["items"];
  // Searches the same school's other classes for the first one that has a pupil, to get a
  // registration that is not in 6e A.
  for (const auto& c : classes) {
    if (c["id"] == sixth) continue;
    auto rows = s.get("/api/classrooms/" + std::string(c["id"]) + "/group-students", dean).body["items"];
    if (!rows.empty()) {
      foreign_pupil = rows[0]["registrationId"];
      break;
    }
  }
  ASSERT_FALSE(foreign_pupil.empty());
  auto put = [&](json assignments, const std::string& token) {
    return s.request("PUT", path, json{{"assignments", assignments}}, bearer(token));
  };
  // Three lists that must be refused whole: a valid line next to a foreign pupil, a group of
  // another class, and the same pupil given two groups.
  for (const auto& refused : {json::array({{{"registrationId", a}, {"groupId", g1}}, {{"registrationId", foreign_pupil}, {"groupId", g1}}}),
                              json::array({{{"registrationId", a}, {"groupId", foreign_group}}}),
                              json::array({{{"registrationId", a}, {"groupId", g1}}, {{"registrationId", a}, {"groupId", g2}}})}) {
    auto answer = put(refused, dean);
    EXPECT_EQ(answer.status, 422) << refused.dump();
    EXPECT_TRUE(answer.body["message"].is_string());
  }
  // After the refusals the distribution equals the starting one, so no line of a refused list was
  // written.
  EXPECT_EQ(groups_by_pupil(s.get(path, dean).body["items"]), groups_by_pupil(start.body["items"]));

  auto saved = put(json::array({{{"registrationId", a}, {"groupId", g1}}, {{"registrationId", b}, {"groupId", g2}}}), dean);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.body["message"], "Répartition enregistrée");
  // The PUT answer carries the new distribution, so it is checked without another GET.
  auto now = groups_by_pupil(saved.body["items"]);
  EXPECT_EQ(now[a], g1);
  EXPECT_EQ(now[b], g2);
  // A null groupId takes b out of any group.
  EXPECT_EQ(groups_by_pupil(put(json::array({{{"registrationId", b}, {"groupId", nullptr}}}), dean).body["items"])[b],
            nullptr);

  // Deleting a group sends its pupils back to the whole class.
  ASSERT_EQ(s.request("DELETE", "/api/classroom-groups/" + g1, json(), bearer(dean)).status, 200);
  // a was put in g1 above, so once g1 is deleted a maps to null.
  EXPECT_EQ(groups_by_pupil(s.get(path, dean).body["items"])[a], nullptr);
}

TEST(GroupStudents, AccessFollowsTheClassSchoolAndRole) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  const std::string sixth = class_id(s, director, kLaureats, "6e A");
  const std::string path = "/api/classrooms/" + sixth + "/group-students";
  const json body = {{"assignments", json::array()}};
  // The teacher and cashier roles are refused with 403. An empty assignment list is enough for the
  // director's request to be accepted.
  EXPECT_EQ(s.request("PUT", path, body, bearer(s.token_for("enseignant@demo.norvane.test"))).status, 403);
  EXPECT_EQ(s.request("PUT", path, body, bearer(s.token_for("caissier@demo.norvane.test"))).status, 403);
  EXPECT_EQ(s.request("PUT", path, body, bearer(director)).status, 200);
  // A request without a token gets 401 rather than 403.
  EXPECT_EQ(s.get(path, "").status, 401);
  // A class of a school the caller does not belong to does not exist for them.
  const std::string theirs = class_id(s, director, kSaintMichel, "6e A");
  EXPECT_EQ(s.get("/api/classrooms/" + theirs + "/group-students", s.token_for("censeur@demo.norvane.test")).status,
            404);
  EXPECT_EQ(s.request("PUT", "/api/classrooms/" + theirs + "/group-students", body,
                      bearer(s.token_for("censeur@demo.norvane.test")))
                .status,
            404);
}

}  // namespace group_members_http_test
