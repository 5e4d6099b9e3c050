// Exercises, completions and punishments through the real service: the roster counts,
// completion saves checked whole before any write, punishment changes and status toggles,
// and who may change what, on both databases.
#include <gtest/gtest.h>

#include "test_service.hpp"
#include "util/crypto.hpp"

namespace homework_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kTeacherEmail = "enseignant@demo.norvane.test";

// The demo teacher's first host slot (class and course) in the first school without any
// exercise or punishment, a period of the year, the class's roster, and a teacher of the
// school who does not teach that class.
struct Fixture {
  TestService s;
  // The tokens (teacher, dean, other_teacher) and the ids (school, member, other_member,
  // classroom, course, period) are all filled once by the constructor.
  std::string school, teacher, dean, other_teacher, member, other_member, classroom, course, period;
  // Student ids of the class's active registrations, sorted by last name, first name, then
  // registration id.
  std::vector<std::string> roster;

  Fixture() {
    auto& db = *s.app().db;
    // Clearing every exercise and punishment makes counts and lists start from zero, whatever the
    // demo data held.
    db.execute("DELETE FROM exercises");
    db.execute("DELETE FROM punishments");
    school = s.school_id(kLaureats);
    teacher = s.token_for(kTeacherEmail);
    dean = s.token_for("censeur@demo.norvane.test");
    // Takes the teacher's earliest live slot of the week in this school that is not hosted by
    // another slot. Its membership, class and course are the ones the tests act for.
    auto slot = db.query_one(
        "SELECT t.membership_id AS membership_id, t.classroom_id AS classroom_id, t.course_id AS course_id, "
        "t.academic_year_id AS year_id FROM timetable_slots t JOIN memberships m ON m.id = t.membership_id "
        "JOIN users u ON u.id = m.user_id WHERE u.email = ? AND t.school_id = ? AND t.host_slot_id IS NULL "
        "AND t.deleted_at IS NULL ORDER BY t.day_of_week, t.start_minute LIMIT 1",
        {kTeacherEmail, school});
    member = slot->text("membership_id");
    classroom = slot->text("classroom_id");
    course = slot->text("course_id");
    // The first period of that slot's year, by start date.
    period = db.query_one("SELECT id FROM academic_periods WHERE school_id = ? AND academic_year_id = ? "
                          "ORDER BY start_date LIMIT 1",
                          {school, slot->text("year_id")})
                 ->text("id");
    for (const auto& row : db.query("SELECT r.student_id AS id FROM registrations r JOIN students s ON s.id = "
                                    "r.student_id WHERE r.classroom_id = ? AND r.academic_year_id = ? AND "
                                    "r.status = 'active' ORDER BY s.lastname, s.firstname, r.id",
                                    {classroom, slot->text("year_id")}))
      roster.push_back(row.text("id"));
    // Picks a member of the school who holds only the teacher role, is neither the demo teacher
    // nor the other named address, and has no live slot in the class; the first by email is taken.
    // The line below dereferences the result, so such a member must exist.
    auto outsider = db.query_one(
        "SELECT u.email AS email, m.id AS id FROM memberships m JOIN users u ON u.id = m.user_id "
        "JOIN membership_roles r ON r.membership_id = m.id AND r.role = 'ROLE_TEACHER' "
        "WHERE m.school_id = ? AND u.email NOT IN (?, 'prof-directeur@demo.norvane.test') "
        "AND (SELECT COUNT(*) FROM membership_roles x WHERE x.membership_id = m.id) = 1 "
        "AND NOT EXISTS (SELECT 1 FROM timetable_slots t WHERE t.membership_id = m.id AND t.classroom_id = ? "
        "AND t.deleted_at IS NULL) ORDER BY u.email LIMIT 1",
        {school, kTeacherEmail, classroom});
    other_teacher = s.token_for(outsider->text("email"));
    other_member = outsider->text("id");
  }

  std::string list_path() const {
    return "/api/courses/" + course + "/classrooms/" + classroom + "/exercises?periodId=" + period;
  }
  // A valid exercise whose top-level fields the changes replace one by one, so each case alters a
  // single rule. The due date, 19 January, is one week after the date.
  json exercise_body(const json& changes = json::object()) const {
    json body = {{"courseId", course},        {"classroomId", classroom}, {"periodId", period},
                 {"membershipId", member},    {"title", "Exercice page 42"}, {"date", "2026-01-12"},
                 {"dueDate", "2026-01-19"}};
    body.update(changes);
    return body;
  }
  // A valid detention worth 3 points for the first roster pupil. Cases override one field at a
  // time to test one rule each.
  json punishment_body(const json& changes = json::object()) const {
    json body = {{"classroomId", classroom}, {"courseId", course}, {"studentId", roster.at(0)},
                 {"membershipId", member},   {"type", "detention"}, {"reason", "Bavardage en classe"},
                 {"date", "2026-01-12"},     {"pointsToDeduct", 3}};
    body.update(changes);
    return body;
  }
  // A null body sends no body, and an empty token sends no authorization header, which lets the
  // no-token cases be built.
  Answer send(const std::string& method, const std::string& path, const json& body, const std::string& token) {
    httplib::Headers headers = token.empty() ? httplib::Headers{} : bearer(token);
    return s.request(method, path, body.is_null() ? std::nullopt : std::optional<json>(body), headers);
  }
  // Runs a counting query whose single result column must be named n.
  std::int64_t count(const std::string& sql, const norvane::store::Params& params = {}) {
    return s.app().db->query_one(sql, params)->integer("n");
  }
};

// Returns the listing row for one student, or JSON null when the listing has none.
json row_of(const json& items, const std::string& student) {
  for (const auto& row : items)
    if (row["studentId"] == student) return row;
  return nullptr;
}
}  // namespace

TEST(HomeworkHttp, ExerciseCountsFollowTheRosterAndCompletionsAreSavedWhole) {
  Fixture f;
  ASSERT_GE(f.roster.size(), 3u);
  auto created = f.s.post("/api/exercises", f.exercise_body({{"description", "  "}}), f.teacher);
  ASSERT_EQ(created.status, 201) << created.raw;
  const std::string id = created.body["id"];
  // A description made only of blanks is stored as null.
  EXPECT_TRUE(created.body["description"].is_null());
  EXPECT_EQ(created.body["completionCount"], 0);
  EXPECT_EQ(created.body["totalStudents"], f.roster.size());

  const std::string completions = "/api/exercises/" + id + "/completions";
  // Saves one ticked pupil with a comment and one unticked pupil with a null comment.
  auto saved = f.s.post(completions,
                        json{{"completions",
                              {{{"studentId", f.roster[0]}, {"isCompleted", true}, {"comment", "Bien"}},
                               {{"studentId", f.roster[1]}, {"isCompleted", false}, {"comment", nullptr}}}}},
                        f.teacher);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.body["savedCount"], 2);
  auto rows = f.s.get(completions, f.teacher).body["items"];
  // The listing has one row per roster pupil, whether ticked, unticked or never saved.
  ASSERT_EQ(rows.size(), f.roster.size());
  const json done = row_of(rows, f.roster[0]);
  EXPECT_EQ(done["isCompleted"], true);
  EXPECT_TRUE(done["completedAt"].is_string());
  EXPECT_NE(done["completionId"], "");
  EXPECT_EQ(done["comment"], "Bien");
  EXPECT_EQ(row_of(rows, f.roster[1])["isCompleted"], false);
  EXPECT_TRUE(row_of(rows, f.roster[1])["completedAt"].is_null());
  // A pupil never saved still has a row, with an empty completionId.
  EXPECT_EQ(row_of(rows, f.roster[2])["completionId"], "");
  auto list = f.s.get(f.list_path(), f.teacher).body["items"];
  ASSERT_EQ(list.size(), 1u);
  // Only ticked completions count, so roster[1]'s saved false adds nothing to the count.
  EXPECT_EQ(list[0]["completionCount"], 1);
  EXPECT_EQ(list[0]["totalStudents"], f.roster.size());

  // One pupil not on the roster: nothing of the list is written, the earlier tick stays.
  auto refused = f.s.post(completions,
                          json{{"completions",
                                {{{"studentId", f.roster[2]}, {"isCompleted", true}},
                                 {{"studentId", norvane::crypto::uuid_v4()}, {"isCompleted", true}}}}},
                          f.teacher);
  // The first line is valid, but the unknown pupil makes the whole list be refused, so roster[2]
  // stays unticked.
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(row_of(f.s.get(completions, f.teacher).body["items"], f.roster[2])["isCompleted"], false);

  // Ticked again: the first moment stays; unticked: it goes, and the count follows.
  f.s.post(completions, json{{"completions", {{{"studentId", f.roster[0]}, {"isCompleted", true}}}}}, f.teacher);
  // Ticking an already ticked pupil again keeps the first completedAt.
  EXPECT_EQ(row_of(f.s.get(completions, f.teacher).body["items"], f.roster[0])["completedAt"], done["completedAt"]);
  f.s.post(completions, json{{"completions", {{{"studentId", f.roster[0]}, {"isCompleted", false}}}}}, f.teacher);
  EXPECT_TRUE(row_of(f.s.get(completions, f.teacher).body["items"], f.roster[0])["completedAt"].is_null());
  // Unticking clears completedAt and drops the exercise's count back to 0.
  EXPECT_EQ(f.s.get(f.list_path(), f.teacher).body["items"][0]["completionCount"], 0);

  // A pupil who leaves the class no longer counts.
  f.s.post(completions, json{{"completions", {{{"studentId", f.roster[1]}, {"isCompleted", true}}}}}, f.teacher);
  // After roster[1] is ticked, cancelling that registration removes both the tick and the pupil
  // from the counts.
  f.s.app().db->execute("UPDATE registrations SET status = 'cancelled' WHERE student_id = ? AND classroom_id = ?",
                        {f.roster[1], f.classroom});
  auto after = f.s.get(f.list_path(), f.teacher).body["items"][0];
  EXPECT_EQ(after["completionCount"], 0);
  EXPECT_EQ(after["totalStudents"], f.roster.size() - 1);

  // Changed, the due date cleared; then deleted with its completions.
  auto patched = f.s.patch("/api/exercises/" + id, json{{"title", "Exercice page 43"}, {"dueDate", nullptr}}, f.teacher);
  ASSERT_EQ(patched.status, 200) << patched.raw;
  EXPECT_EQ(patched.body["title"], "Exercice page 43");
  // A null dueDate clears the due date, and the date, which was not sent, keeps its value.
  EXPECT_TRUE(patched.body["dueDate"].is_null());
  EXPECT_EQ(patched.body["date"], "2026-01-12");
  EXPECT_EQ(f.send("DELETE", "/api/exercises/" + id, nullptr, f.teacher).status, 200);
  // Deleting the exercise removes its completion rows as well.
  EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM exercise_completions WHERE exercise_id = ?", {id}), 0);
  EXPECT_EQ(f.s.get(f.list_path(), f.teacher).body["items"].size(), 0u);
}

TEST(HomeworkHttp, ExerciseFieldsAreChecked) {
  Fixture f;
  const std::string id = f.s.post("/api/exercises", f.exercise_body(), f.teacher).body["id"];
  struct Case {
    const char* what;
    std::string method, path;
    json body;
    int status;
  };
  // Each case is one request with its expected status. A due date equal to the date is allowed, an
  // empty dueDate counts as none, and unknown ids answer 404.
  const std::vector<Case> cases = {
      {"due date before the date", "POST", "/api/exercises", f.exercise_body({{"dueDate", "2026-01-11"}}), 422},
      {"due date on the date", "POST", "/api/exercises", f.exercise_body({{"dueDate", "2026-01-12"}}), 201},
      {"no due date", "POST", "/api/exercises", f.exercise_body({{"dueDate", ""}}), 201},
      {"blank title", "POST", "/api/exercises", f.exercise_body({{"title", "  "}}), 422},
      {"not a date", "POST", "/api/exercises", f.exercise_body({{"date", "12/01/2026"}}), 422},
      {"unknown course", "POST", "/api/exercises", f.exercise_body({{"courseId", "NOPE"}}), 404},
      {"unknown period", "POST", "/api/exercises", f.exercise_body({{"periodId", norvane::crypto::uuid_v4()}}), 404},
      {"a change moving the date past the due date", "PATCH", "/api/exercises/" + id, {{"date", "2026-01-20"}}, 422},
      {"a change with a blank title", "PATCH", "/api/exercises/" + id, {{"title", ""}}, 422},
      {"completions not a list", "POST", "/api/exercises/" + id + "/completions", {{"completions", "x"}}, 422},
      {"a completion without isCompleted", "POST", "/api/exercises/" + id + "/completions",
       {{"completions", {{{"studentId", f.roster.at(0)}}}}}, 422},
  };
  // Every case runs whatever the earlier ones returned. The two accepted creations add new
  // exercises and leave the first exercise untouched.
  for (const auto& c : cases) EXPECT_EQ(f.send(c.method, c.path, c.body, f.teacher).status, c.status) << c.what;
  // The refused PATCH that moved the date past 19 January wrote nothing, so the date is still 12
  // January.
  EXPECT_EQ(f.s.get("/api/exercises/" + id + "/completions", f.teacher).body["exercise"]["date"], "2026-01-12");
  // Listing exercises without a periodId is refused.
  EXPECT_EQ(f.s.get("/api/courses/" + f.course + "/classrooms/" + f.classroom + "/exercises", f.teacher).status, 422);
}

TEST(HomeworkHttp, PunishmentsChangeWhollyOrByStatus) {
  Fixture f;
  auto created = f.s.post("/api/punishments", f.punishment_body({{"dueDate", "2026-01-14"}}), f.teacher);
  ASSERT_EQ(created.status, 201) << created.raw;
  const std::string id = created.body["id"];
  // detention is labelled Retenue, and a new punishment starts as pending.
  EXPECT_EQ(created.body["typeLabel"], "Retenue");
  EXPECT_EQ(created.body["status"], "pending");
  EXPECT_EQ(created.body["statusLabel"], "En attente");
  EXPECT_EQ(created.body["pointsToDeduct"], 3);
  EXPECT_EQ(created.body["student"]["id"], f.roster.at(0));
  EXPECT_EQ(created.body["course"]["id"], f.course);

  // Only the status: the rest stays.
  auto toggled = f.s.patch("/api/punishments/" + id, json{{"status", "completed"}}, f.teacher);
  ASSERT_EQ(toggled.status, 200) << toggled.raw;
  EXPECT_EQ(toggled.body["statusLabel"], "Effectuée");
  EXPECT_EQ(toggled.body["reason"], "Bavardage en classe");
  EXPECT_EQ(toggled.body["pointsToDeduct"], 3);
  // The full change: a warning without points, blank description and due date cleared.
  auto changed = f.s.patch("/api/punishments/" + id,
                           json{{"type", "warning"}, {"reason", "Retard répété"}, {"description", ""},
                                {"date", "2026-01-13"}, {"dueDate", nullptr}, {"pointsToDeduct", nullptr}},
                           f.teacher);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_EQ(changed.body["typeLabel"], "Avertissement");
  EXPECT_TRUE(changed.body["pointsToDeduct"].is_null());
  EXPECT_TRUE(changed.body["dueDate"].is_null());
  // The full change keeps the status set by the earlier toggle.
  EXPECT_EQ(changed.body["status"], "completed");
  // Filtered by the teacher's membership, the class list holds this one punishment with its new
  // reason.
  auto list = f.s.get("/api/classrooms/" + f.classroom + "/punishments?membershipId=" + f.member, f.teacher);
  ASSERT_EQ(list.body["items"].size(), 1u);
  EXPECT_EQ(list.body["items"][0]["reason"], "Retard répété");

  struct Case {
    const char* what;
    std::string method, path;
    json body;
    int status;
  };
  // The warning case keeps the body's 3 points and is refused for it. A punishment with no course
  // is accepted. A full change must carry its reason even when only the type changes.
  const std::vector<Case> cases = {
      {"negative points", "POST", "/api/punishments", f.punishment_body({{"pointsToDeduct", -5}}), 422},
      {"points on a warning", "POST", "/api/punishments", f.punishment_body({{"type", "warning"}}), 422},
      {"an unknown type", "POST", "/api/punishments", f.punishment_body({{"type", "fessée"}}), 422},
      {"a blank reason", "POST", "/api/punishments", f.punishment_body({{"reason", " "}}), 422},
      {"a due date before the date", "POST", "/api/punishments", f.punishment_body({{"dueDate", "2026-01-01"}}), 422},
      {"a pupil outside the class", "POST", "/api/punishments",
       f.punishment_body({{"studentId", norvane::crypto::uuid_v4()}}), 422},
      {"no course named", "POST", "/api/punishments", f.punishment_body({{"courseId", nullptr}}), 201},
      {"negative points in a change", "PATCH", "/api/punishments/" + id,
       {{"type", "detention"}, {"reason", "X"}, {"date", "2026-01-13"}, {"pointsToDeduct", -1}}, 422},
      {"an unknown status", "PATCH", "/api/punishments/" + id, {{"status", "done"}}, 422},
      {"a change without its reason", "PATCH", "/api/punishments/" + id, {{"type", "warning"}}, 422},
  };
  for (const auto& c : cases) EXPECT_EQ(f.send(c.method, c.path, c.body, f.teacher).status, c.status) << c.what;
  // No request in the table, accepted or refused, stored a negative number of points.
  EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM punishments WHERE points_to_deduct < 0"), 0);

  EXPECT_EQ(f.send("DELETE", "/api/punishments/" + id, nullptr, f.teacher).status, 200);
  EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM punishments WHERE id = ?", {id}), 0);

  // A creation replayed from the offline queue carries the status set while it waited.
  auto done_offline = f.s.post("/api/punishments", f.punishment_body({{"status", "completed"}}), f.teacher);
  ASSERT_EQ(done_offline.status, 201) << done_offline.raw;
  EXPECT_EQ(done_offline.body["statusLabel"], "Effectuée");
  // An unknown status is refused on creation, as it is in a change.
  EXPECT_EQ(f.s.post("/api/punishments", f.punishment_body({{"status", "done"}}), f.teacher).status, 422);
}

TEST(HomeworkHttp, OnlyTheTeacherOfTheCourseChangesAndOtherSchoolsStayInvisible) {
  Fixture f;
  auto& db = *f.s.app().db;
  const std::string exercise = f.s.post("/api/exercises", f.exercise_body(), f.teacher).body["id"];
  const std::string punishment = f.s.post("/api/punishments", f.punishment_body(), f.teacher).body["id"];
  // An exercise and a punishment of the second school, given by its director.
  const std::string foreign_school = f.s.school_id(kSaintMichel);
  const std::string foreign_member =
      db.query_one("SELECT m.id AS id FROM memberships m JOIN users u ON u.id = m.user_id "
                   "WHERE u.email = 'directeur@demo.norvane.test' AND m.school_id = ?",
                   {foreign_school})
          ->text("id");
  const std::string foreign_class =
      db.query_one("SELECT id FROM classrooms WHERE school_id = ? ORDER BY id LIMIT 1", {foreign_school})->text("id");
  const std::string foreign_period =
      db.query_one("SELECT id FROM academic_periods WHERE school_id = ? ORDER BY start_date LIMIT 1", {foreign_school})
          ->text("id");
  const std::string foreign_exercise = norvane::crypto::uuid_v4(), foreign_punishment = norvane::crypto::uuid_v4();
  // These rows are inserted straight into the database, so the second school has an exercise and a
  // punishment that no call of the demo teacher made.
  db.execute("INSERT INTO exercises (id, school_id, classroom_id, course_id, academic_period_id, membership_id, title, "
             "exercise_date, created_at, updated_at) VALUES (?, ?, ?, 'MATH', ?, ?, 'Ailleurs', '2026-01-12', "
             "'2026-01-12T08:00:00Z', '2026-01-12T08:00:00Z')",
             {foreign_exercise, foreign_school, foreign_class, foreign_period, foreign_member});
  db.execute("INSERT INTO punishments (id, school_id, classroom_id, student_id, membership_id, type, reason, "
             "punishment_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'warning', 'Ailleurs', '2026-01-12', "
             "'2026-01-12T08:00:00Z', '2026-01-12T08:00:00Z')",
             {foreign_punishment, foreign_school, foreign_class, f.roster.at(0), foreign_member});
  // A course with a live slot in the class that the demo teacher never teaches there; it feeds the
  // refused-course case.
  auto other_course = db.query_one("SELECT course_id FROM timetable_slots WHERE classroom_id = ? AND course_id <> ? "
                                   "AND deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM timetable_slots x WHERE "
                                   "x.classroom_id = ? AND x.course_id = timetable_slots.course_id AND "
                                   "x.membership_id = ? AND x.deleted_at IS NULL) LIMIT 1",
                                   {f.classroom, f.course, f.classroom, f.member});
  ASSERT_TRUE(other_course);

  struct Case {
    const char* what;
    std::string method, path;
    json body;
    std::string token;
    int status;
  };
  // Inside the school, missing rights answer 403. Anything of the second school answers 404 as if
  // it did not exist. The dean may read but may not change.
  const std::vector<Case> cases = {
      {"no token", "GET", f.list_path(), nullptr, "", 401},
      {"another teacher's membershipId on an exercise", "POST", "/api/exercises",
       f.exercise_body({{"membershipId", f.other_member}}), f.teacher, 403},
      {"another teacher's membershipId on a punishment", "POST", "/api/punishments",
       f.punishment_body({{"membershipId", f.other_member}}), f.teacher, 403},
      {"a course the teacher does not teach in the class", "POST", "/api/exercises",
       f.exercise_body({{"courseId", other_course->text("course_id")}}), f.teacher, 403},
      {"a teacher outside the class, in their own name", "POST", "/api/punishments",
       f.punishment_body({{"membershipId", f.other_member}}), f.other_teacher, 403},
      {"a teacher outside the class lists its exercises", "GET", f.list_path(), nullptr, f.other_teacher, 403},
      {"another teacher changes the exercise", "PATCH", "/api/exercises/" + exercise, {{"title", "X"}},
       f.other_teacher, 403},
      {"another teacher ticks the exercise", "POST", "/api/exercises/" + exercise + "/completions",
       {{"completions", json::array()}}, f.other_teacher, 403},
      {"another teacher deletes the punishment", "DELETE", "/api/punishments/" + punishment, nullptr,
       f.other_teacher, 403},
      {"another teacher's punishments", "GET",
       "/api/classrooms/" + f.classroom + "/punishments?membershipId=" + f.member, nullptr, f.other_teacher, 403},
      {"another school's exercise", "PATCH", "/api/exercises/" + foreign_exercise, {{"title", "X"}}, f.teacher, 404},
      {"another school's exercise, its completions", "GET", "/api/exercises/" + foreign_exercise + "/completions",
       nullptr, f.teacher, 404},
      {"another school's punishment", "PATCH", "/api/punishments/" + foreign_punishment, {{"status", "completed"}},
       f.teacher, 404},
      {"another school's class", "POST", "/api/exercises",
       f.exercise_body({{"classroomId", foreign_class}, {"periodId", foreign_period}}), f.teacher, 404},
      {"another school's class, its punishments", "GET", "/api/classrooms/" + foreign_class + "/punishments", nullptr,
       f.teacher, 404},
      {"the dean reads the class's punishments", "GET", "/api/classrooms/" + f.classroom + "/punishments", nullptr,
       f.dean, 200},
      {"the dean reads the completions", "GET", "/api/exercises/" + exercise + "/completions", nullptr, f.dean, 200},
      {"the dean does not change the teacher's exercise", "PATCH", "/api/exercises/" + exercise, {{"title", "X"}},
       f.dean, 403},
  };
  for (const auto& c : cases) {
    auto a = f.send(c.method, c.path, c.body, c.token);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
  }
  // None of the refused changes that set the title X reached the database.
  EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM exercises WHERE title = 'X'"), 0);
  // The other teacher's list is their own: the demo teacher's punishment is not in it.
  EXPECT_EQ(f.s.get("/api/classrooms/" + f.classroom + "/punishments", f.other_teacher).body["items"].size(), 0u);
  // The dean sees the class's single punishment. The one inserted for the second school belongs to
  // another class and does not show here.
  EXPECT_EQ(f.s.get("/api/classrooms/" + f.classroom + "/punishments", f.dean).body["items"].size(), 1u);
}

}  // namespace homework_http_test
