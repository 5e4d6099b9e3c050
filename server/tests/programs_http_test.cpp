// Programmes through the real service: open-or-create under concurrency, the two-level
// editor and its duration rules, progress and pacing from sessions inserted here, the
// leaves a session covers, and access across schools and roles, on both databases.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "test_service.hpp"
#include "util/crypto.hpp"

namespace programs_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kTeacherEmail = "enseignant@demo.norvane.test";

// The first school without programmes, a host slot of the demo teacher (its class and
// course), another course of that class, and a teacher who does not teach there.
struct Fixture {
  // The service that every helper sends requests through; the helpers also read and write its
  // database directly through s.app().db.
  TestService s;
  // school holds the first school's id; the other five hold bearer tokens from token_for, which
  // the helpers below take as their token argument.
  std::string school, dean, director, cashier, teacher, other_teacher;
  // Filled by the constructor's slot queries: the demo teacher's membership and first host slot
  // with its class and course, plus a second course of that class and one of its slots.
  std::string teacher_member, slot, classroom, course, other_course, other_course_slot;

  Fixture() {
    auto& db = *s.app().db;
    // Every subject programme is removed first, so each test opens its own programmes and the
    // concurrency test can expect exactly one row afterwards.
    db.execute("DELETE FROM subject_programs");
    school = s.school_id(kLaureats);
    dean = s.token_for("censeur@demo.norvane.test");
    director = s.token_for("directeur@demo.norvane.test");
    cashier = s.token_for("caissier@demo.norvane.test");
    teacher = s.token_for(kTeacherEmail);
    // Picks the demo teacher's first live host slot in the school, ordered by day and then start
    // minute so the pick is stable. The row is used without a check, so the seed data must hold
    // such a slot.
    auto row = db.query_one(
        "SELECT t.id AS id, t.membership_id AS membership_id, t.classroom_id AS classroom_id, t.course_id AS course_id "
        "FROM timetable_slots t JOIN memberships m ON m.id = t.membership_id JOIN users u ON u.id = m.user_id "
        "WHERE u.email = ? AND t.school_id = ? AND t.host_slot_id IS NULL AND t.deleted_at IS NULL "
        "ORDER BY t.day_of_week, t.start_minute LIMIT 1",
        {kTeacherEmail, school});
    teacher_member = row->text("membership_id");
    slot = row->text("id");
    classroom = row->text("classroom_id");
    course = row->text("course_id");
    // A live host slot of the same class with a different course and a different membership. It
    // supplies the second programme's course and the slot for the "another teacher's session"
    // case.
    auto other = db.query_one(
        "SELECT id, course_id FROM timetable_slots WHERE classroom_id = ? AND course_id <> ? AND membership_id <> ? "
        "AND host_slot_id IS NULL AND deleted_at IS NULL ORDER BY id LIMIT 1",
        {classroom, course, teacher_member});
    other_course = other->text("course_id");
    other_course_slot = other->text("id");
    // A teacher of this school whose only role is ROLE_TEACHER and who has no live slot in the
    // fixture class. Both demo accounts are excluded, and ordering by email keeps the choice
    // fixed; the pick backs the 403 read of the class's programme.
    auto outsider = db.query_one(
        "SELECT u.email AS email FROM memberships m JOIN users u ON u.id = m.user_id "
        "JOIN membership_roles r ON r.membership_id = m.id AND r.role = 'ROLE_TEACHER' "
        "WHERE m.school_id = ? AND u.email NOT IN (?, 'prof-directeur@demo.norvane.test') "
        "AND (SELECT COUNT(*) FROM membership_roles x WHERE x.membership_id = m.id) = 1 "
        "AND NOT EXISTS (SELECT 1 FROM timetable_slots t WHERE t.membership_id = m.id AND t.classroom_id = ? "
        "AND t.deleted_at IS NULL) ORDER BY u.email LIMIT 1",
        {school, kTeacherEmail, classroom});
    other_teacher = s.token_for(outsider->text("email"));
  }

  // The class is a parameter so the refusal cases can swap in an unknown class while keeping the
  // known course.
  std::string open_path(const std::string& cls, const std::string& c) {
    return "/api/schools/" + school + "/classrooms/" + cls + "/courses/" + c + "/program";
  }
  // Opens or creates a programme as the dean with a null description and keeps only the body,
  // whatever the status. Callers read its "id".
  json open(const std::string& c) { return s.post(open_path(classroom, c), json{{"description", nullptr}}, dean).body; }
  // A null parent adds a chapter and an item id adds a sub-item. As the tests use it, the answer's
  // body is the whole programme tree after the change, which is why id_of is applied to it.
  Answer add(const std::string& program, const std::string& title, const json& parent = nullptr) {
    return s.post("/api/subject-programs/" + program + "/items", json{{"title", title}, {"parentId", parent}}, dean);
  }
  // An empty token falls back to the dean, here and in del; put_items and teacher_read fall back
  // to the demo teacher instead.
  Answer patch_item(const std::string& id, const json& body, const std::string& token = "") {
    return s.patch("/api/program-items/" + id, body, token.empty() ? dean : token);
  }
  Answer del(const std::string& path, const std::string& token = "") {
    return s.request("DELETE", path, std::nullopt, bearer(token.empty() ? dean : token));
  }
  // PUT sends the session's complete list of ticked items. The pacing test shows that the list
  // replaces the earlier ticks instead of adding to them.
  Answer put_items(const std::string& session, const json& ids, const std::string& token = "") {
    return s.request("PUT", "/api/sessions/" + session + "/program-items", json{{"itemIds", ids}},
                     bearer(token.empty() ? teacher : token));
  }
  // The teacher's route has no school in its path and is keyed by class and course. Its body
  // carries the programme under "program", which is null when the course has none.
  json teacher_read(const std::string& c, const std::string& token = "") {
    return s.get("/api/classrooms/" + classroom + "/courses/" + c + "/program", token.empty() ? teacher : token).body;
  }
  // A session of the slot on `date`, inserted as the sessions family stores it.
  std::string session(const std::string& date, const std::string& status, const json& arrival = nullptr,
                      const json& departure = nullptr, const std::string& on_slot = "") {
    const std::string id = norvane::crypto::uuid_v4();
    const std::string slot_id = on_slot.empty() ? slot : on_slot;
    // Membership and course are copied from the chosen slot, so a session on other_course_slot
    // belongs to that slot's teacher and course. The class and school stay the fixture's, which
    // the other slot shares by construction of its query.
    auto row = s.app().db->query_one("SELECT membership_id, course_id FROM timetable_slots WHERE id = ?", {slot_id});
    norvane::store::Value a, d;
    // A time is bound only when a string is given. Otherwise a default Value is bound, and the
    // pacing test relies on that to mean "no recorded time": the session then lasts the slot's
    // length.
    if (arrival.is_string()) a = arrival.get<std::string>();
    if (departure.is_string()) d = departure.get<std::string>();
    s.app().db->execute(
        "INSERT INTO class_sessions (id, school_id, timetable_slot_id, membership_id, classroom_id, course_id, "
        "session_date, status, teacher_arrival_time, teacher_departure_time, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
        {id, school, slot_id, row->text("membership_id"), classroom, row->text("course_id"), date, status, a, d});
    return id;
  }
  // Writes the tick row directly, without the PUT route's checks, so completed and cancelled
  // sessions can carry ticks.
  void tick(const std::string& session_id, const std::string& item_id) {
    s.app().db->execute("INSERT INTO session_program_items (session_id, item_id) VALUES (?, ?)", {session_id, item_id});
  }
  // The slot's length in hours from its minute bounds; a slot from 480 to 600 gives 2.0.
  double slot_hours() {
    auto row = s.app().db->query_one("SELECT start_minute, end_minute FROM timetable_slots WHERE id = ?", {slot});
    return (row->integer("end_minute") - row->integer("start_minute")) / 60.0;
  }
};

// The item titled `title` anywhere in the programme's tree.
json find(const json& program, const std::string& title) {
  // Only two levels are searched, chapters and then their children, matching the two-level tree
  // the service builds.
  for (const auto& chapter : program["items"]) {
    if (chapter["title"] == title) return chapter;
    for (const auto& child : chapter["children"])
      if (child["title"] == title) return child;
  }
  // A null json means no item has that title; id_of expects a match.
  return nullptr;
}
std::string id_of(const json& program, const std::string& title) { return find(program, title)["id"]; }
}  // namespace

TEST(ProgramsHttp, OpenOrCreateAnswersOneProgrammeUnderConcurrency) {
  Fixture f;
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::set<std::string> ids;
  // Tallies answers by status: 201 means created, 200 means an existing programme was answered,
  // and anything else is counted as other.
  std::atomic<int> created{0}, found{0}, other{0};
  // Each thread sends its own X-Idempotency-Key, so the six posts are six distinct requests. A
  // single programme can then come only from open-or-create itself.
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      auto a = f.s.post(f.open_path(f.classroom, f.course), json{{"description", nullptr}}, f.dean,
                        {{"X-Idempotency-Key", "open-" + std::to_string(i)}});
      (a.status == 201 ? created : a.status == 200 ? found : other)++;
      // Only the shared set needs the lock; the three counters are atomic.
      std::lock_guard lock(mutex);
      if (a.body.is_object() && a.body.contains("id")) ids.insert(a.body["id"].get<std::string>());
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(created.load(), 1);
  EXPECT_EQ(found.load(), 5);
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(f.s.app().db->query_one("SELECT COUNT(*) AS n FROM subject_programs")->integer("n"), 1);

  // Opened again: the same programme, its description kept; a new one takes the description.
  auto again = f.s.post(f.open_path(f.classroom, f.course), json{{"description", "Autre"}}, f.dean);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body["id"], *ids.begin());
  // The first open sent a null description. Opening again with "Autre" leaves it null, because an
  // existing programme keeps its description.
  EXPECT_TRUE(again.body["description"].is_null());
  // A new programme on the second course stores the description trimmed. It starts with no items,
  // 0 % progress and no pacing.
  auto other_course = f.s.post(f.open_path(f.classroom, f.other_course), json{{"description", "  Objectifs  "}}, f.dean);
  EXPECT_EQ(other_course.status, 201);
  EXPECT_EQ(other_course.body["description"], "Objectifs");
  EXPECT_EQ(other_course.body["items"], json::array());
  EXPECT_EQ(other_course.body["progressPercent"], 0);
  EXPECT_TRUE(other_course.body["pacing"].is_null());

  struct Case {
    const char* what;
    std::string path;
    int status;
  };
  const std::vector<Case> refusals = {
      {"unknown course", f.open_path(f.classroom, "NOPE"), 404},
      {"unknown class", f.open_path("no-such-class", f.course), 404},
  };
  for (const auto& c : refusals)
    EXPECT_EQ(f.s.post(c.path, json{{"description", nullptr}}, f.dean).status, c.status) << c.what;
}

TEST(ProgramsHttp, ItemsHaveTwoLevelsAndChaptersWholeHours) {
  Fixture f;
  const std::string program = f.open(f.course)["id"];
  const std::string other = f.open(f.other_course)["id"];
  // The rest of the test relies on the programme accepting a first chapter.
  ASSERT_EQ(f.add(program, "Chapitre 1").status, 201);
  // The title is given with spaces; the lookup by "Chapitre 2" then shows that the title is stored
  // trimmed.
  auto p = f.add(program, "  Chapitre 2 ").body;
  const std::string ch1 = id_of(p, "Chapitre 1"), ch2 = id_of(p, "Chapitre 2");
  p = f.add(program, "Partie 1.1", ch1).body;
  const std::string sub = id_of(p, "Partie 1.1");
  // A chapter of the second programme, used as a parent that does not belong to this programme.
  const std::string foreign_chapter = id_of(f.add(other, "Ailleurs").body, "Ailleurs");

  struct AddCase {
    const char* what;
    std::string title;
    json parent;
    int status;
  };
  // Only two levels exist: a sub-item under a sub-item is refused, as are a parent from another
  // programme, an unknown parent and a blank title.
  const std::vector<AddCase> adds = {
      {"a second sub-item", "Partie 1.2", ch1, 201},
      {"a sub-item of a sub-item", "Trop profond", sub, 422},
      {"a chapter of another programme", "Intrus", foreign_chapter, 422},
      {"an unknown parent", "Orphelin", "no-such-item", 422},
      {"a blank title", "   ", nullptr, 422},
  };
  for (const auto& c : adds) EXPECT_EQ(f.add(program, c.title, c.parent).status, c.status) << c.what;

  struct PatchCase {
    const char* what;
    std::string item;
    json body;
    int status;
    json duration;  // the chapter's duration afterwards, when accepted
  };
  // The patches run in order, and each one sees what the previous ones left. The duration column
  // is Chapitre 1's duration after the case, checked only on 200. The trace is 6, then three
  // refusals, then 0 clears it, then 4, then null clears it again.
  const std::vector<PatchCase> patches = {
      {"whole hours", ch1, {{"expectedDuration", 6}}, 200, 6},
      {"a fraction is refused", ch1, {{"expectedDuration", 2.5}}, 422, 6},
      {"text is refused", ch1, {{"expectedDuration", "3"}}, 422, 6},
      {"negative is refused", ch1, {{"expectedDuration", -1}}, 422, 6},
      {"zero clears", ch1, {{"expectedDuration", 0}}, 200, nullptr},
      {"set again", ch1, {{"expectedDuration", 4}}, 200, 4},
      {"null clears", ch1, {{"expectedDuration", nullptr}}, 200, nullptr},
      {"not on a sub-item", sub, {{"expectedDuration", 2}}, 422, nullptr},
      {"a blank title", ch2, {{"title", "  "}}, 422, nullptr},
      {"nothing to change", ch2, json::object(), 422, nullptr},
  };
  for (const auto& c : patches) {
    auto a = f.patch_item(c.item, c.body);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
    if (a.status == 200) {
      // The answer is the tree, so Chapitre 1 is looked up in it even when the patch targeted
      // another item.
      EXPECT_EQ(find(a.body, "Chapitre 1")["expectedDuration"], c.duration) << c.what;
    } else if (a.status == 422) {
      // Every 422 refusal must carry a readable message.
      EXPECT_TRUE(a.body["message"].is_string()) << c.what;
    }
  }
  // The title and the duration are changed in one patch, and the title is trimmed.
  auto renamed = f.patch_item(ch2, {{"title", "  Chapitre deux  "}, {"expectedDuration", 3}});
  ASSERT_EQ(renamed.status, 200);
  EXPECT_EQ(find(renamed.body, "Chapitre deux")["expectedDuration"], 3);

  // The tree: chapters in order, sub-items under theirs.
  auto read = f.s.get("/api/subject-programs/" + program, f.dean).body;
  ASSERT_EQ(read["items"].size(), 2u);
  EXPECT_EQ(read["items"][0]["title"], "Chapitre 1");
  // A chapter with sub-items is not a leaf. Chapitre deux has none, so it is a leaf with its own
  // status.
  EXPECT_EQ(read["items"][0]["isLeaf"], false);
  EXPECT_EQ(read["items"][0]["children"].size(), 2u);
  EXPECT_EQ(read["items"][0]["children"][1]["title"], "Partie 1.2");
  EXPECT_EQ(read["items"][1]["isLeaf"], true);
  EXPECT_EQ(read["items"][1]["status"], "pending");
  EXPECT_EQ(read["items"][1]["statusLabel"], "À traiter");
  // Three leaves (Partie 1.1, Partie 1.2 and Chapitre deux) out of four items (two chapters and
  // two sub-items).
  EXPECT_EQ(read["leafCount"], 3);
  EXPECT_EQ(read["itemCount"], 4);

  // Deleting a chapter takes its sub-items and their ticks.
  const std::string s1 = f.session("2026-01-05", "completed");
  f.tick(s1, sub);
  auto after = f.del("/api/program-items/" + ch1);
  ASSERT_EQ(after.status, 200) << after.raw;
  EXPECT_EQ(after.body["items"].size(), 1u);
  auto& db = *f.s.app().db;
  // Only Chapitre deux is left, and the single tick went with Partie 1.1.
  EXPECT_EQ(db.query_one("SELECT COUNT(*) AS n FROM program_items WHERE program_id = ?", {program})->integer("n"), 1);
  EXPECT_EQ(db.query_one("SELECT COUNT(*) AS n FROM session_program_items")->integer("n"), 0);

  // The description: trimmed, blank clears; the programme's deletion takes everything.
  EXPECT_EQ(f.s.patch("/api/subject-programs/" + program, json{{"description", " Buts "}}, f.dean).body["description"],
            "Buts");
  // An empty description clears it to null instead of storing an empty string.
  EXPECT_TRUE(f.s.patch("/api/subject-programs/" + program, json{{"description", ""}}, f.dean).body["description"].is_null());
  EXPECT_EQ(f.del("/api/subject-programs/" + program).status, 200);
  EXPECT_EQ(f.s.get("/api/subject-programs/" + program, f.dean).status, 404);
  EXPECT_EQ(db.query_one("SELECT COUNT(*) AS n FROM program_items WHERE program_id = ?", {program})->integer("n"), 0);
}

TEST(ProgramsHttp, StatusHoursAndPacingFromTheSessionsThatCoveredLeaves) {
  Fixture f;
  const std::string program = f.open(f.course)["id"];
  // A (4 h): a1, a2; B (2 h), a leaf chapter; C (no duration): c1.
  auto p = f.add(program, "A").body;
  const std::string a = id_of(p, "A");
  f.add(program, "a1", a);
  f.add(program, "a2", a);
  f.add(program, "B");
  p = f.add(program, "C").body;
  p = f.add(program, "c1", id_of(p, "C")).body;
  // The chapter durations are set after the tree is built. The tree returned by the last patch
  // holds every id used below.
  f.patch_item(a, {{"expectedDuration", 4}});
  p = f.patch_item(id_of(p, "B"), {{"expectedDuration", 2}}).body;
  // s1 (completed, 08:00-09:30) covered a1; s2 (completed, no times: the slot's length)
  // covered a2 and B; s3 (cancelled) covered c1, which stays to do.
  const std::string s1 = f.session("2026-01-05", "completed", "08:00", "09:30");
  const std::string s2 = f.session("2026-01-12", "completed");
  const std::string s3 = f.session("2026-01-19", "cancelled");
  f.tick(s1, id_of(p, "a1"));
  f.tick(s2, id_of(p, "a2"));
  f.tick(s2, id_of(p, "B"));
  f.tick(s3, id_of(p, "c1"));

  p = f.s.get("/api/subject-programs/" + program, f.dean).body;
  // s2 has no recorded times, so its length is the slot's length, read here from the database.
  const double h2 = f.slot_hours();
  struct Case {
    const char* title;
    const char* status;
    double real_hours;
    int sessions;
  };
  // a1 and a2 are done because a later leaf in programme order was covered. B is in progress as
  // the last covered leaf. c1 stays pending because a cancelled session covers nothing. s2's
  // length is split equally between a2 and B, and the tolerance absorbs hours rounded to one
  // decimal.
  const std::vector<Case> cases = {
      {"a1", "done", 1.5, 1},
      {"a2", "done", h2 / 2, 1},
      {"B", "in_progress", h2 / 2, 1},
      {"c1", "pending", 0, 0},
  };
  for (const auto& c : cases) {
    json item = find(p, c.title);
    EXPECT_EQ(item["status"], c.status) << c.title;
    EXPECT_NEAR(item["realHours"].get<double>(), c.real_hours, 0.051) << c.title;
    EXPECT_EQ(item["sessionCount"], c.sessions) << c.title;
  }
  EXPECT_EQ(find(p, "a1")["statusLabel"], "Traité");
  EXPECT_EQ(find(p, "B")["statusLabel"], "En cours");
  // Both of A's leaves are done, so its content is 100 % done.
  json chapter_a = find(p, "A");
  EXPECT_EQ(chapter_a["doneLeafCount"], 2);
  EXPECT_EQ(chapter_a["leafCount"], 2);
  EXPECT_EQ(chapter_a["pacing"]["contentDonePercent"], 100);
  // C has no duration, so it has no pacing.
  EXPECT_TRUE(find(p, "C")["pacing"].is_null());
  // Two of the four leaves (a1, a2, B, c1) are done, which gives 50 %.
  EXPECT_EQ(p["doneLeafCount"], 2);
  EXPECT_EQ(p["leafCount"], 4);
  EXPECT_EQ(p["progressPercent"], 50);
  // Planned 6 h; content 4 h of 6 done (67 %); the budget is 1.5 h + the slot's length.
  const double real = 1.5 + h2;
  EXPECT_EQ(p["pacing"]["plannedHours"], 6);
  EXPECT_EQ(p["pacing"]["sessionCount"], 2);
  EXPECT_NEAR(p["pacing"]["realHours"].get<double>(), real, 0.051);
  EXPECT_EQ(p["pacing"]["contentDonePercent"], 67);
  // The budget is the rounded percentage of the hours spent over the 6 planned hours. If the slot
  // lasted 2 h, real would be 3.5 and 350/6 = 58.3 would give 58.
  const int budget = static_cast<int>(real * 100 / 6 + 0.5);
  EXPECT_EQ(p["pacing"]["budgetConsumedPercent"], budget);
  // This mirrors the 10-point tolerance. With the 58 above, 67 lies within 10 points, which gives
  // on_track.
  EXPECT_EQ(p["pacing"]["status"], 67 < budget - 10 ? "behind" : 67 > budget + 10 ? "ahead" : "on_track");

  // The class's subjects: every course of its live slots, this one with its figures.
  auto list = f.s.get("/api/schools/" + f.school + "/classrooms/" + f.classroom + "/subject-programs", f.dean);
  ASSERT_EQ(list.status, 200) << list.raw;
  EXPECT_EQ(list.body["classroom"]["id"], f.classroom);
  bool seen = false;
  std::set<std::string> courses;
  for (const auto& subject : list.body["subjects"]) {
    courses.insert(subject["course"]["id"].get<std::string>());
    if (subject["course"]["id"] != f.course) {
      // A course of the class without a programme is still listed, with a null program.
      EXPECT_TRUE(subject["program"].is_null());
      continue;
    }
    seen = true;
    EXPECT_EQ(subject["program"]["id"], program);
    EXPECT_EQ(subject["program"]["progressPercent"], 50);
    EXPECT_EQ(subject["program"]["totalExpectedDuration"], 6);
    EXPECT_EQ(subject["program"]["sessionCount"], 2);
    // Six items: A, a1, a2, B, C and c1. Two sessions, because the cancelled s3 is not counted.
    EXPECT_EQ(subject["program"]["itemCount"], 6);
    EXPECT_EQ(subject["program"]["pacingStatus"], p["pacing"]["status"]);
  }
  EXPECT_TRUE(seen);
  // The second course is listed although no programme was opened for it in this test.
  EXPECT_TRUE(courses.count(f.other_course));

  // The teacher's session under way ticks c1: B is closed, c1 is in progress, and the
  // answer names the sessions that covered each leaf.
  const std::string today = f.session("2026-01-26", "in_progress");
  auto put = f.put_items(today, json::array({id_of(p, "c1")}));
  ASSERT_EQ(put.status, 200) << put.raw;
  json program_now = put.body["program"];
  // c1 is now the last covered leaf, so B, which comes before it, becomes done.
  EXPECT_EQ(find(program_now, "B")["status"], "done");
  EXPECT_EQ(find(program_now, "c1")["status"], "in_progress");
  EXPECT_EQ(find(program_now, "c1")["coveringSessionIds"], json::array({today}));
  EXPECT_EQ(find(program_now, "a2")["coveringSessionIds"], json::array({s2}));
  // The teacher's view gives the same tree as the PUT answer.
  EXPECT_EQ(f.teacher_read(f.course)["program"], program_now);
  // Replaced, not added: unticking leaves c1 to do again.
  EXPECT_EQ(find(f.put_items(today, json::array()).body["program"], "c1")["status"], "pending");
  // The teacher's view answers a null program for a course that has none.
  EXPECT_TRUE(f.teacher_read(f.other_course)["program"].is_null());
}

TEST(ProgramsHttp, ASessionTicksOnlyLeavesOfItsOwnProgrammeWhileOpen) {
  Fixture f;
  const std::string program = f.open(f.course)["id"];
  const std::string other = f.open(f.other_course)["id"];
  auto p = f.add(program, "Chapitre").body;
  const std::string chapter = id_of(p, "Chapitre");
  p = f.add(program, "Partie", chapter).body;
  const std::string leaf = id_of(p, "Partie");
  p = f.add(program, "Seul").body;
  const std::string lone_chapter = id_of(p, "Seul");
  const std::string foreign_leaf = id_of(f.add(other, "Ailleurs").body, "Ailleurs");
  // The two sessions on the fixture slot differ only in status. The third is on the other
  // teacher's slot of the same class.
  const std::string open_session = f.session("2026-02-02", "in_progress");
  const std::string completed = f.session("2026-02-09", "completed");
  const std::string other_teachers = f.session("2026-02-03", "in_progress", nullptr, nullptr, f.other_course_slot);
  // A session of the demo teacher's account held in the second school, on a slot there.
  const std::string foreign_session = [&] {
    auto& db = *f.s.app().db;
    const std::string other_school = f.s.school_id(kSaintMichel);
    auto member = db.query_one(
        "SELECT m.id AS id FROM memberships m JOIN users u ON u.id = m.user_id WHERE u.email = ? AND m.school_id = ?",
        {"directeur@demo.norvane.test", other_school});
    auto cls = db.query_one("SELECT id FROM classrooms WHERE school_id = ? LIMIT 1", {other_school});
    auto year = db.query_one("SELECT academic_year_id FROM timetable_slots WHERE id = ?", {f.slot});
    const std::string slot_id = norvane::crypto::uuid_v4(), id = norvane::crypto::uuid_v4();
    // Day 1, from minute 480 to minute 600: 08:00 to 10:00.
    db.execute("INSERT INTO timetable_slots (id, school_id, academic_year_id, membership_id, classroom_id, course_id, "
               "day_of_week, start_minute, end_minute, created_at) VALUES (?, ?, ?, ?, ?, ?, 1, 480, 600, ?)",
               {slot_id, other_school, year->text("academic_year_id"), member->text("id"), cls->text("id"), f.course,
                "2026-01-01T00:00:00Z"});
    db.execute("INSERT INTO class_sessions (id, school_id, timetable_slot_id, membership_id, classroom_id, course_id, "
               "session_date, status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, '2026-02-02', 'in_progress', "
               "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
               {id, other_school, slot_id, member->text("id"), cls->text("id"), f.course});
    return id;
  }();

  struct Case {
    const char* what;
    std::string session;
    json ids;
    std::string token;
    int status;
  };
  // An empty token means the demo teacher. A leaf chapter like Seul can be ticked, but a chapter
  // with sub-items cannot. One foreign leaf makes the whole list fail. The dean is refused with
  // 403 even as management, and a session of another school answers 404.
  const std::vector<Case> cases = {
      {"a leaf and a leaf chapter", open_session, json::array({leaf, lone_chapter}), "", 200},
      {"another programme's leaf", open_session, json::array({leaf, foreign_leaf}), "", 422},
      {"a chapter with sub-items", open_session, json::array({chapter}), "", 422},
      {"an unknown item", open_session, json::array({"no-such-item"}), "", 422},
      {"not a list", open_session, json("x"), "", 422},
      {"a completed session", completed, json::array({leaf}), "", 409},
      {"another teacher's session", other_teachers, json::array({leaf}), "", 403},
      {"the dean is not the session's teacher", open_session, json::array({leaf}), f.dean, 403},
      {"a session of another school", foreign_session, json::array({leaf}), f.teacher, 404},
      {"no such session", "no-such-session", json::array({leaf}), "", 404},
  };
  for (const auto& c : cases) {
    auto a = f.put_items(c.session, c.ids, c.token);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
    // Every refusal, whatever its status, carries a message.
    if (c.status != 200) {
      EXPECT_TRUE(a.body["message"].is_string()) << c.what;
    }
  }
  // The refusals changed nothing: the first case's two ticks remain.
  EXPECT_EQ(f.s.app().db->query_one("SELECT COUNT(*) AS n FROM session_program_items WHERE session_id = ?",
                                     {open_session})->integer("n"),
            2);
}

TEST(ProgramsHttp, AccessAcrossSchoolsAndRoles) {
  Fixture f;
  const std::string program = f.open(f.course)["id"];
  const std::string item = id_of(f.add(program, "Chapitre").body, "Chapitre");
  const std::string foreign_school = f.s.school_id(kSaintMichel);
  // The director's token reaches the second school, so it lists that school's classes and opens a
  // programme there.
  const std::string foreign_class =
      f.s.get("/api/schools/" + foreign_school + "/classrooms", f.director).body["items"][0]["id"];
  // A programme of the second school, which the dean (first school only) cannot reach.
  const std::string foreign_program =
      f.s.post("/api/schools/" + foreign_school + "/classrooms/" + foreign_class + "/courses/" + f.course + "/program",
               json{{"description", nullptr}}, f.director)
          .body["id"];
  const std::string foreign_item = id_of(
      f.s.post("/api/subject-programs/" + foreign_program + "/items", json{{"title", "Ailleurs"}}, f.director).body,
      "Ailleurs");
  // The class list route, which only the management may read.
  const std::string list = "/api/schools/" + f.school + "/classrooms/" + f.classroom + "/subject-programs";

  struct Case {
    const char* what;
    std::string method, path;
    json body;
    std::string token;
    int status;
  };
  // Another school's resources answer 404 rather than 403. The cases run in order, so the
  // director's deletion comes last, after the teacher's refused patch on the same item.
  const std::vector<Case> cases = {
      {"no token", "GET", list, nullptr, "", 401},
      {"another school's class list", "GET",
       "/api/schools/" + foreign_school + "/classrooms/" + foreign_class + "/subject-programs", nullptr, f.dean, 404},
      {"another school's programme", "GET", "/api/subject-programs/" + foreign_program, nullptr, f.dean, 404},
      {"another school's item", "PATCH", "/api/program-items/" + foreign_item, {{"title", "X"}}, f.dean, 404},
      {"another school's item, deleted", "DELETE", "/api/program-items/" + foreign_item, nullptr, f.dean, 404},
      {"a class of another school in this school's path", "GET",
       "/api/schools/" + f.school + "/classrooms/" + foreign_class + "/subject-programs", nullptr, f.dean, 404},
      {"the teacher cannot list", "GET", list, nullptr, f.teacher, 403},
      {"the cashier reads", "GET", "/api/subject-programs/" + program, nullptr, f.cashier, 200},
      {"the cashier cannot edit", "POST", "/api/subject-programs/" + program + "/items", {{"title", "X"}}, f.cashier,
       403},
      {"the teacher cannot edit", "PATCH", "/api/program-items/" + item, {{"title", "X"}}, f.teacher, 403},
      {"the teacher cannot open", "POST", f.open_path(f.classroom, f.course), {{"description", nullptr}}, f.teacher,
       403},
      {"the class's teacher reads", "GET", "/api/classrooms/" + f.classroom + "/courses/" + f.course + "/program",
       nullptr, f.teacher, 200},
      {"a teacher outside the class", "GET", "/api/classrooms/" + f.classroom + "/courses/" + f.course + "/program",
       nullptr, f.other_teacher, 403},
      {"the management reads the teacher's view", "GET",
       "/api/classrooms/" + f.classroom + "/courses/" + f.course + "/program", nullptr, f.dean, 200},
      {"the director deletes", "DELETE", "/api/program-items/" + item, nullptr, f.director, 200},
  };
  for (const auto& c : cases) {
    // An empty token here sends no Authorization header at all, unlike the fixture helpers, which
    // fall back to a default token.
    httplib::Headers headers = c.token.empty() ? httplib::Headers{} : bearer(c.token);
    // A null body is sent as no body.
    auto a = f.s.request(c.method, c.path, c.body.is_null() ? std::nullopt : std::optional<json>(c.body), headers);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
  }
}

}  // namespace programs_http_test
