// Management and teacher contexts, academic years, notifications, and the access helper.
#include <gtest/gtest.h>

#include <set>

#include "auth/roles.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "test_service.hpp"
#include "util/crypto.hpp"

namespace contexts_http_test {

using namespace norvane;
using namespace norvane::testing;
using nlohmann::json;

namespace {
// School names from the seeded demo. Tests use them to look up school ids and to compare the names
// in replies.
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
}  // namespace

TEST(DirectorDashboard, AnswersTheRequestedSchoolOfAManager) {
  TestService s;
  std::string token = s.token_for("directeur@demo.norvane.test");
  auto first = s.get("/api/dashboard/director", token);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body["hasAccess"], true);
  EXPECT_EQ(first.body["school"]["name"], kLaureats);  // the first school when none is asked
  EXPECT_EQ(first.body["school"]["city"], "Cotonou");
  // This manager holds roles in two schools, so both are offered for switching, each with its role
  // codes and their display labels.
  ASSERT_EQ(first.body["availableSchools"].size(), 2u);
  EXPECT_EQ(first.body["availableSchools"][0],
            (json{{"id", s.school_id(kLaureats)},
                   {"name", kLaureats},
                   {"roles", {"ROLE_DIRECTOR"}},
                   {"roleLabels", {"Directeur"}}}));

  // Passing schoolId switches the context to that school, provided the caller has a role there.
  auto second = s.get("/api/dashboard/director?schoolId=" + s.school_id(kSaintMichel), token);
  EXPECT_EQ(second.body["hasAccess"], true);
  EXPECT_EQ(second.body["school"]["id"], s.school_id(kSaintMichel));

  // The public links follow each school's settings for the year in progress: the demo's
  // first school has opened both, the second has set nothing.
  EXPECT_EQ(first.body["onlineServices"], (json{{"registrationEnabled", true}, {"recruitmentEnabled", true}}));
  EXPECT_EQ(second.body["onlineServices"], (json{{"registrationEnabled", false}, {"recruitmentEnabled", false}}));
  // The id of the year in progress, needed to change that year's registration settings.
  const std::string year = first.body["academicYear"]["id"];
  // Closing online registration for the first school through its settings route is reflected at
  // once in the dashboard's onlineServices.
  auto closed = s.request("POST", "/api/schools/" + s.school_id(kLaureats) + "/registration-settings",
                          json{{"yearId", year}, {"onlineRegistrationEnabled", false}}, bearer(token));
  ASSERT_LT(closed.status, 300) << closed.raw;
  EXPECT_EQ(s.get("/api/dashboard/director", token).body["onlineServices"]["registrationEnabled"], false);
}

TEST(DirectorDashboard, ASchoolThatIsNotTheCallersFallsBackToTheCallersOwn) {
  TestService s;
  std::string token = s.token_for("censeur@demo.norvane.test");
  // A school where the caller has no role, a malformed id and a random well-formed UUID all give
  // the same answer: the caller's own school, not an error.
  for (std::string requested : {s.school_id(kSaintMichel), std::string("unknown"), crypto::uuid_v4()}) {
    auto a = s.get("/api/dashboard/director?schoolId=" + requested, token);
    EXPECT_EQ(a.body["hasAccess"], true);
    EXPECT_EQ(a.body["school"]["id"], s.school_id(kLaureats));
    EXPECT_EQ(a.body["availableSchools"].size(), 1u);
    EXPECT_EQ(a.body["availableSchools"][0]["roleLabels"], json::array({"Censeur"}));
    EXPECT_EQ(a.raw.find(kSaintMichel), std::string::npos);  // nothing of the other school
  }
}

TEST(DirectorDashboard, ATeacherOnlyHasNoManagementAccess) {
  TestService s;
  auto a = s.get("/api/dashboard/director?schoolId=" + s.school_id(kLaureats),
                 s.token_for("enseignant@demo.norvane.test"));
  ASSERT_EQ(a.status, 200);
  // A signed-in user without a management role still gets 200, with hasAccess false, a message, a
  // null school and an empty list of schools. Only a missing token gives 401.
  EXPECT_EQ(a.body["hasAccess"], false);
  EXPECT_FALSE(a.body["message"].get<std::string>().empty());
  EXPECT_TRUE(a.body["school"].is_null());
  EXPECT_EQ(a.body["availableSchools"], json::array());
  EXPECT_EQ(s.get("/api/dashboard/director").status, 401);
}

TEST(DirectorDashboard, RoleLabelsOfADualRole) {
  TestService s;
  auto a = s.get("/api/dashboard/director", s.token_for("prof-directeur@demo.norvane.test"));
  // The labels follow the roles held in that school, in this order.
  EXPECT_EQ(a.body["availableSchools"][0]["roleLabels"], json::array({"Directeur", "Enseignant"}));
}

TEST(TeacherDashboard, DescribesTheTeachersMembership) {
  TestService s;
  auto a = s.get("/api/dashboard/teacher", s.token_for("enseignant@demo.norvane.test"));
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body["hasAccess"], true);
  EXPECT_TRUE(a.body["message"].is_null());
  EXPECT_EQ(a.body["user"]["firstname"], "Hervé");
  EXPECT_EQ(a.body["user"]["lastname"], "Kpadonou");
  EXPECT_EQ(a.body["school"]["name"], kLaureats);
  EXPECT_EQ(a.body["academicYear"]["label"], "2026-2027");
  EXPECT_EQ(a.body["membership"]["roleLabels"], json::array({"Enseignant"}));
  // The teacher's membership id is read straight from the database so it can be compared with the
  // reply.
  auto membership = s.app().db->query_one("SELECT id FROM memberships WHERE user_id = ?",
                                          {s.user_id("enseignant@demo.norvane.test")});
  EXPECT_EQ(a.body["membership"]["id"], membership->text("id"));
  // The figures are those of the week shown (the demo gives the teacher one).
  double hours = 0;
  std::set<std::string> classes;
  // Adds up the hours and collects the distinct classrooms over the returned timetable. The
  // statistics are then checked against the slots themselves instead of against fixed numbers.
  for (const auto& slot : a.body["timetable"]) {
    hours += slot["hoursNumber"].get<double>();
    classes.insert(slot["classroom"]["id"].get<std::string>());
  }
  EXPECT_DOUBLE_EQ(a.body["statistics"]["totalWeeklyHours"].get<double>(), hours);
  EXPECT_EQ(a.body["statistics"]["classroomCount"], classes.size());
  EXPECT_EQ(a.body["extraSessions"], json::array());

  // The membership id selects the same context.
  auto by_membership = s.get("/api/dashboard/teacher?membershipId=" + membership->text("id"),
                             s.token_for("enseignant@demo.norvane.test"));
  EXPECT_EQ(by_membership.body["hasAccess"], true);
}

TEST(TeacherDashboard, RefusesSchoolsAndMembershipsThatAreNotTheTeachers) {
  TestService s;
  std::string teacher = s.token_for("enseignant@demo.norvane.test");
  auto director_membership = s.app().db->query_one("SELECT id FROM memberships WHERE user_id = ?",
                                                   {s.user_id("prof-directeur@demo.norvane.test")});
  // A school the teacher does not belong to gives hasAccess false, with a null school and a null
  // membership, not an error status.
  auto a = s.get("/api/dashboard/teacher?schoolId=" + s.school_id(kSaintMichel), teacher);
  EXPECT_EQ(a.body["hasAccess"], false);
  EXPECT_TRUE(a.body["school"].is_null());
  EXPECT_TRUE(a.body["membership"].is_null());
  EXPECT_EQ(a.body["availableSchools"].size(), 1u);  // to switch to the teacher's own school
  // Another teacher's membership is refused outright: a teacher never sees another's week.
  EXPECT_EQ(s.get("/api/dashboard/teacher?membershipId=" + director_membership->text("id"), teacher).status, 403);
  // A manager who teaches nowhere is told so. The dual-role user below does teach and gets access.
  auto director = s.get("/api/dashboard/teacher", s.token_for("directeur@demo.norvane.test"));
  EXPECT_EQ(director.body["hasAccess"], false);
  EXPECT_EQ(director.body["message"], "Vous n'êtes enseignant dans aucun établissement.");
  EXPECT_EQ(s.get("/api/dashboard/teacher", s.token_for("prof-directeur@demo.norvane.test")).body["hasAccess"], true);
}

TEST(AcademicYears, ListsTheYearsWithTheOneInProgress) {
  TestService s;
  auto a = s.get("/api/academic-years", s.token_for("caissier@demo.norvane.test"));
  ASSERT_EQ(a.status, 200);
  // Two years are listed: the one in progress first, then the previous one.
  ASSERT_EQ(a.body["items"].size(), 2u);
  const auto& current = a.body["items"][0];
  EXPECT_EQ(current["label"], "2026-2027");
  EXPECT_EQ(current["startYear"], 2026);
  EXPECT_EQ(current["endYear"], 2027);
  EXPECT_EQ(current["inProgress"], true);
  EXPECT_EQ(current["startDate"], "2026-09-14");
  EXPECT_EQ(a.body["items"][1]["label"], "2025-2026");
  EXPECT_EQ(a.body["items"][1]["inProgress"], false);
  // Year ids are UUIDs.
  EXPECT_TRUE(crypto::is_uuid(current["id"].get<std::string>()));
  EXPECT_EQ(s.get("/api/academic-years").status, 401);
}

TEST(Notifications, ListsTheCallersOwnNewestFirst) {
  TestService s;
  std::string token = s.token_for("directeur@demo.norvane.test");
  auto a = s.get("/api/notifications?limit=100&offset=0", token);
  ASSERT_EQ(a.status, 200);
  const auto& items = a.body["items"];
  // The director has four notifications, three of them unread.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(a.body["unreadCount"], 3);
  // createdAt values are compared as strings, so the order checked here is a text order.
  for (std::size_t i = 1; i < items.size(); ++i)
    EXPECT_GE(items[i - 1]["createdAt"].get<std::string>(), items[i]["createdAt"].get<std::string>());
  std::set<std::string> types;
  for (const auto& n : items) {
    types.insert(n["type"].get<std::string>());
    // Every item carries all seven fields, even when a value is null.
    for (auto field : {"id", "type", "title", "message", "link", "read", "createdAt"}) EXPECT_TRUE(n.contains(field));
    // A link, when there is one, is a site-relative path starting with '/'.
    if (!n["link"].is_null()) { EXPECT_EQ(n["link"].get<std::string>()[0], '/'); }
  }
  EXPECT_GE(types.size(), 3u);
  // limit=2&offset=1 returns the second and third items of the full list. unreadCount stays the
  // total for the user, not the count on the page.
  auto page = s.get("/api/notifications?limit=2&offset=1", token);
  ASSERT_EQ(page.body["items"].size(), 2u);
  EXPECT_EQ(page.body["items"][0]["id"], items[1]["id"]);
  EXPECT_EQ(page.body["unreadCount"], 3);
  // An offset past the end gives an empty page and the usual unread total, not an error.
  auto past_end = s.get("/api/notifications?limit=10&offset=50", token);
  EXPECT_EQ(past_end.body["items"], json::array());
  EXPECT_EQ(past_end.body["unreadCount"], 3);
  // A limit that is not a number is rejected with 400.
  EXPECT_EQ(s.get("/api/notifications?limit=abc", token).status, 400);
  EXPECT_EQ(s.get("/api/notifications").status, 401);
}

TEST(Notifications, MarkOneReadOnlyForItsOwner) {
  TestService s;
  std::string director = s.token_for("directeur@demo.norvane.test");
  std::string teacher = s.token_for("enseignant@demo.norvane.test");
  auto list = s.get("/api/notifications", director);
  // Keeps the last unread notification found in the list.
  std::string unread_id;
  for (const auto& n : list.body["items"])
    if (!n["read"].get<bool>()) unread_id = n["id"];
  ASSERT_FALSE(unread_id.empty());

  // Another user gets 404 with a message in all three cases: the director's real notification, a
  // malformed id and an unknown UUID. The three cases cannot be told apart from the reply.
  for (std::string id : {unread_id, std::string("not-an-id"), crypto::uuid_v4()}) {
    auto other = s.patch("/api/notifications/" + id, std::nullopt, teacher);
    EXPECT_EQ(other.status, 404) << id;
    EXPECT_TRUE(other.body.contains("message"));
  }
  // The owner can mark it read, and the reply is the updated notification.
  auto mine = s.patch("/api/notifications/" + unread_id, std::nullopt, director);
  ASSERT_EQ(mine.status, 200) << mine.raw;
  EXPECT_EQ(mine.body["id"], unread_id);
  EXPECT_EQ(mine.body["read"], true);
  EXPECT_EQ(s.get("/api/notifications", director).body["unreadCount"], 2);
  // Marking it again changes nothing and still answers it.
  EXPECT_EQ(s.patch("/api/notifications/" + unread_id, std::nullopt, director).body["read"], true);
  EXPECT_EQ(s.get("/api/notifications", director).body["unreadCount"], 2);
}

TEST(Notifications, ReadAllMarksOnlyTheCallersOwn) {
  TestService s;
  std::string director = s.token_for("directeur@demo.norvane.test");
  auto a = s.post("/api/notifications/read-all", json::object(), director);
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body["message"], "Toutes les notifications ont été marquées comme lues");
  // updated counts the rows changed by this call: the three unread notifications.
  EXPECT_EQ(a.body["updated"], 3);
  EXPECT_EQ(s.get("/api/notifications", director).body["unreadCount"], 0);
  // The other manager's three unread notifications are untouched.
  EXPECT_EQ(s.get("/api/notifications", s.token_for("censeur@demo.norvane.test")).body["unreadCount"], 3);
  // No body at all is accepted too.
  EXPECT_EQ(s.request("POST", "/api/notifications/read-all", std::nullopt, bearer(director)).body["updated"], 0);
}

// Access declared in the route table and enforced by the dispatcher before the handler:
// by the path's school or by a record resolved to its school, on reads and changes.
TEST(RouteAccess, DeclaredScopeDecidesBeforeTheHandler) {
  // Counts handler calls, to show that refused requests never reach the handler.
  int handler_runs = 0;
  auto add_routes = [&](App& app) {
    // Memberships are school records: a membership id leads to its school.
    app.router.resolver("membership", [](store::Database& db, const std::string& id) -> std::optional<std::string> {
      auto row = db.query_one("SELECT school_id FROM memberships WHERE id = ?", {id});
      if (!row) return std::nullopt;
      return row->text("school_id");
    });
    // Answers with the school the dispatcher placed in the request context, so a 200 shows which
    // school was resolved.
    auto answer = [&](http::RequestContext& ctx) {
      ++handler_runs;
      return http::Reply(json{{"school", ctx.school().school_name}});
    };
    // Access::school takes the school from the path's {schoolId}. Access::record takes it from the
    // path's {id} through the named resolver. Both require the finance-manager role test.
    app.router.get("/api/test/schools/{schoolId}/secret", http::Access::school(auth::role_tests::finance_manager),
                   answer);
    app.router.get("/api/test/memberships/{id}", http::Access::record(auth::role_tests::finance_manager, "membership"),
                   answer);
    app.router.patch("/api/test/memberships/{id}",
                     http::Access::record(auth::role_tests::finance_manager, "membership"), answer);
  };
  // The callback adds these test routes while the service is built.
  TestService s({}, add_routes);
  std::string laureats = s.school_id(kLaureats), michel = s.school_id(kSaintMichel);
  // Finds a user's membership id at one school. It expects that membership to exist, since the
  // optional row is dereferenced directly.
  auto membership_of = [&](const std::string& email, const std::string& school) {
    return s.app().db->query_one("SELECT id FROM memberships WHERE user_id = ? AND school_id = ?",
                                 {s.user_id(email), school})->text("id");
  };
  const std::string director_at_michel = membership_of("directeur@demo.norvane.test", michel);
  const std::string teacher_at_laureats = membership_of("enseignant@demo.norvane.test", laureats);
  struct Case {
    std::string email, school, membership;  // the school route's school, the record route's id
    int status;
  };
  // The expected status for each caller. Every case is applied to all three test routes.
  std::vector<Case> cases = {
      {"comptable@demo.norvane.test", laureats, teacher_at_laureats, 200},   // own school
      {"directeur@demo.norvane.test", michel, director_at_michel, 200},      // admin of both
      {"comptable@demo.norvane.test", michel, director_at_michel, 404},      // another school's record
      {"enseignant@demo.norvane.test", laureats, teacher_at_laureats, 403},  // member without the role
      {"comptable@demo.norvane.test", "nope", crypto::uuid_v4(), 404},       // unknown id
  };
  for (const auto& c : cases) {
    const std::string token = s.token_for(c.email);
    // The school route uses c.school and both record routes use c.membership, so reads and changes
    // are checked alike.
    std::vector<Answer> answers = {s.get("/api/test/schools/" + c.school + "/secret", token),
                                   s.get("/api/test/memberships/" + c.membership, token),
                                   s.patch("/api/test/memberships/" + c.membership, json::object(), token)};
    for (const auto& a : answers) {
      EXPECT_EQ(a.status, c.status) << c.email << " " << c.school;
      // A 404 carries the same generic message for an unknown id and for a record of another
      // school.
      if (c.status == 404) { EXPECT_EQ(a.body["message"], "Ressource introuvable."); }
      if (c.status == 200) { EXPECT_EQ(a.body["school"], c.school == laureats ? kLaureats : kSaintMichel); }
    }
  }
  EXPECT_EQ(handler_runs, 6);  // only the two allowed callers' three requests
  // Without a token, the scoped route answers 401.
  EXPECT_EQ(s.get("/api/test/memberships/" + teacher_at_laureats).status, 401);
}

// A school route must say where its school comes from, or the table refuses it at start-up.
TEST(RouteAccess, TheTableRefusesAnUndeclaredOrBrokenScope) {
  // A bare Router, so registrations can be checked without starting a service.
  http::Router r;
  auto h = [](http::RequestContext&) { return http::Reply(json::object()); };
  r.resolver("membership", [](store::Database&, const std::string&) { return std::optional<std::string>(); });
  // A school-scoped access built by hand with its last field left empty.
  const http::Access undeclared{http::Access::Kind::School, &auth::role_tests::any_member, {}};
  // Each refused registration throws logic_error at the moment of registration, not at request
  // time.
  EXPECT_THROW(r.get("/api/test/forgetful", undeclared, h), std::logic_error);
  // A school-scoped route whose path has no {schoolId}.
  EXPECT_THROW(r.get("/api/test/classes", http::Access::school(auth::role_tests::director), h), std::logic_error);
  // A record scope naming a resolver that was never registered.
  EXPECT_THROW(r.get("/api/test/memberships/{id}", http::Access::record(auth::role_tests::director, "classroom"), h),
               std::logic_error);
  // A record scope whose path uses {other} instead of {id}.
  EXPECT_THROW(r.get("/api/test/memberships/{other}", http::Access::record(auth::role_tests::director, "membership"),
                     h),
               std::logic_error);
  // A second resolver under a name that is already registered.
  EXPECT_THROW(r.resolver("membership", [](store::Database&, const std::string&) { return std::optional<std::string>(); }),
               std::logic_error);
  EXPECT_NO_THROW(r.get("/api/test/schools/{schoolId}/classes", http::Access::school(auth::role_tests::director), h));
  EXPECT_NO_THROW(r.get("/api/test/memberships/{id}", http::Access::record(auth::role_tests::director, "membership"), h));
  // Only the two accepted routes count; the refused ones leave nothing in the table.
  EXPECT_EQ(r.size(), 2u);
}

}  // namespace contexts_http_test
