// The director's dashboard counters and the decision on join requests.
#include <gtest/gtest.h>

#include "test_service.hpp"

namespace join_requests_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
}  // namespace

TEST(JoinRequests, HeadsDecideOnceAndApprovalGrantsTheRoles) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  const std::string school = s.school_id(kLaureats);
  // The same request is made before and after the decisions, so the two counter sets are directly
  // comparable.
  auto dashboard = [&] { return s.get("/api/dashboard/director?schoolId=" + school, director).body; };
  auto before = dashboard();
  // The seeded school starts with two pending requests; approving the teacher must raise both
  // staff and teacher counts by one, and the rejection must add nothing.
  EXPECT_EQ(before["statistics"], (json{{"totalStaff", 32}, {"teacherCount", 26}, {"pendingRequestsCount", 2}}));
  ASSERT_EQ(before["pendingRequests"].size(), 2u);
  EXPECT_EQ(before["school"]["phone1"], "+229 21 30 45 67");
  EXPECT_EQ(before["user"]["firstname"], "Étienne");
  EXPECT_EQ(before["membership"]["roleLabels"], json::array({"Directeur"}));

  json teacher_request, secretary_request;
  // The two requests are told apart by their roles: the one asking only for ROLE_TEACHER is the
  // teacher's, and any other is taken as the secretary's.
  for (const auto& r : before["pendingRequests"])
    (r["roles"] == json::array({"ROLE_TEACHER"}) ? teacher_request : secretary_request) = r;
  // Fails if both requests had the same roles, because one of the two variables would then stay
  // null.
  ASSERT_TRUE(teacher_request.is_object() && secretary_request.is_object());
  EXPECT_EQ(teacher_request["roleLabels"], json::array({"Enseignant"}));
  const std::string approve = "/api/schools/" + school + "/join-requests/" + teacher_request["id"].get<std::string>();
  const std::string reject = "/api/schools/" + school + "/join-requests/" + secretary_request["id"].get<std::string>();

  // Only heads decide; another school's path does not reach the request.
  EXPECT_EQ(s.post(approve + "/approve", json::object(), s.token_for("censeur@demo.norvane.test")).status, 403);
  // The teacher request's id put under the other school's path is answered 404, so a request
  // cannot be decided through a school it does not belong to.
  const std::string michel = "/api/schools/" + s.school_id(kSaintMichel) + "/join-requests/" +
                             teacher_request["id"].get<std::string>() + "/approve";
  EXPECT_EQ(s.post(michel, json::object(), director).status, 404);

  // Once a request is decided, either decision on it is refused with 409, whether it matches the
  // first one or not.
  EXPECT_EQ(s.post(approve + "/approve", json::object(), director).status, 200);
  EXPECT_EQ(s.post(approve + "/approve", json::object(), director).status, 409);
  EXPECT_EQ(s.post(approve + "/reject", json::object(), director).status, 409);
  EXPECT_EQ(s.post(reject + "/reject", json::object(), director).status, 200);
  EXPECT_EQ(s.post(reject + "/approve", json::object(), director).status, 409);

  auto after = dashboard();
  // Staff and teachers are each one higher than before and nothing is pending, so the rejection
  // created no member and both requests left the pending list.
  EXPECT_EQ(after["statistics"], (json{{"totalStaff", 33}, {"teacherCount", 27}, {"pendingRequestsCount", 0}}));
  EXPECT_EQ(after["pendingRequests"], json::array());
  // The approved teacher is now a member with the requested role; the rejected person is not.
  auto member = s.app().db->query_one(
      "SELECT r.role FROM users u JOIN memberships m ON m.user_id = u.id JOIN membership_roles r ON r.membership_id = m.id "
      "WHERE u.email = ? AND m.school_id = ?",
      {teacher_request["user"]["email"].get<std::string>(), school});
  // The three-table join finds a row only if the approved user has a membership in this school
  // carrying a role.
  ASSERT_TRUE(member);
  EXPECT_EQ(member->text("role"), "ROLE_TEACHER");
  // The rejected person has no membership in any school, not just this one.
  EXPECT_FALSE(s.app().db->query_one("SELECT m.id FROM users u JOIN memberships m ON m.user_id = u.id WHERE u.email = ?",
                                     {secretary_request["user"]["email"].get<std::string>()}));
}

}  // namespace join_requests_http_test
