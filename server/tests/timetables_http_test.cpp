// Weekly timetable slots through the real service: assignments and their overlap rules,
// soft deletion of host and guest slots, the teacher's and the class's weeks, the teacher
// dashboard and the pupils of a class, on both databases.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_service.hpp"
#include "timetables/demo_week.hpp"
#include "timetables/rules.hpp"
#include "util/crypto.hpp"

namespace timetables_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
// Demo school names as seeded: Week works in the first school and uses the second for cross-school
// cases.
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";

// The demo school with an empty week and three teachers: the demo teacher, the teacher
// who also directs, and the director, who is given a teaching role here.
struct Week {
  // Each Week starts its own service, so clearing the slots below only affects this test's copy of
  // the data.
  TestService s;
  std::string school, dean, director, teacher, teacher_director, cashier;
  std::string t1, t2, t3;  // memberships: enseignant, prof-directeur, directeur
  std::map<std::string, std::string> classes;  // short name → id, first school
  std::string foreign_class;                  // a class of the second school

  Week() {
    auto& db = *s.app().db;
    // The seeded week is removed so every case starts from an empty timetable.
    db.execute("DELETE FROM timetable_slots");
    school = s.school_id(kLaureats);
    t1 = membership("enseignant@demo.norvane.test", school);
    t2 = membership("prof-directeur@demo.norvane.test", school);
    t3 = membership("directeur@demo.norvane.test", school);
    // Giving the director a teaching role lets t3 take slots, so three different teachers can be
    // placed at the same hours.
    db.execute("INSERT INTO membership_roles (membership_id, role) VALUES (?, 'ROLE_TEACHER')", {t3});
    dean = s.token_for("censeur@demo.norvane.test");
    director = s.token_for("directeur@demo.norvane.test");
    teacher = s.token_for("enseignant@demo.norvane.test");
    teacher_director = s.token_for("prof-directeur@demo.norvane.test");
    cashier = s.token_for("caissier@demo.norvane.test");
    // Classes are keyed by the short name the list returns, such as 6e A; fullName in other
    // answers reads 6ème A.
    auto listed = s.get("/api/schools/" + school + "/classrooms", dean);
    for (const auto& c : listed.body["items"]) classes[c["name"].get<std::string>()] = c["id"].get<std::string>();
    // The first class listed for the second school is taken, read with the director's token.
    foreign_class = s.get("/api/schools/" + s.school_id(kSaintMichel) + "/classrooms", director).body["items"][0]["id"].get<std::string>();
  }

  // Returns an empty string when the user has no membership in that school.
  std::string membership(const std::string& email, const std::string& school_id) {
    auto row = s.app().db->query_one(
        "SELECT m.id AS id FROM memberships m JOIN users u ON u.id = m.user_id WHERE u.email = ? AND m.school_id = ?",
        {email, school_id});
    return row ? row->text("id") : "";
  }
  // A missing group fails the test without stopping it and yields an empty id.
  std::string group(const std::string& cls, const std::string& name) {
    const json groups = s.get("/api/classrooms/" + classes[cls] + "/groups", dean).body["items"];
    for (const auto& g : groups)
      if (g["name"] == name) return g["id"];
    ADD_FAILURE() << "no group " << name;
    return "";
  }
  // Builds an assignment body for course MATH in a class of the first school; day 1 is shown as
  // Lundi.
  json slot(const std::string& member, const std::string& cls, int day, const char* start, const char* end) {
    return {{"membershipId", member}, {"classroomId", classes[cls]}, {"courseId", "MATH"},
            {"dayOfWeek", day},       {"startTime", start},         {"endTime", end}};
  }
  // An empty token means the dean, who makes most of the calls.
  Answer assign(const json& body, const std::string& token = "") {
    return s.post("/api/schools/" + school + "/teacher-assignments", body, token.empty() ? dean : token);
  }
  Answer remove(const std::string& id, const std::string& token = "") {
    // DELETE has no helper in TestService, so it goes through request with an explicit bearer
    // header.
    return s.request("DELETE", "/api/timetables/" + id, std::nullopt, bearer(token.empty() ? dean : token));
  }
  json teacher_items(const std::string& member) {
    return s.get("/api/memberships/" + member + "/timetables", dean).body["items"];
  }
  json dashboard(const std::string& token, const std::string& query = "") {
    return s.get("/api/dashboard/teacher" + query, token).body;
  }
};

// Collects the fullName of each entry into a set, so comparisons ignore order.
std::set<std::string> names(const json& with) {
  std::set<std::string> out;
  for (const auto& w : with) out.insert(w["fullName"].get<std::string>());
  return out;
}
}  // namespace

TEST(TimetablesHttp, OverlapRulesForTheTeacherTheClassTheGroupsAndJointCourses) {
  Week w;
  // The two groups split 6e A: they may share hours with each other but not with a lesson for the
  // whole class.
  const std::string g1 = w.group("6e A", "Groupe 1"), g2 = w.group("6e A", "Groupe 2");
  auto with_group = [](json body, const std::string& g) { body["groupId"] = g; return body; };
  auto joint = [](json body, std::vector<std::string> ids) { body["jointClassroomIds"] = ids; return body; };
  struct Case {
    const char* what;
    json body;
    int status;
    std::string message_part;  // for a refusal
  };
  // Applied in order on a Monday: each case sees the slots the previous ones created.
  const std::vector<Case> cases = {
      {"first lesson", w.slot(w.t1, "6e A", 1, "08:00", "10:00"), 201, ""},
      {"teacher already teaching", w.slot(w.t1, "6e B", 1, "09:00", "11:00"), 409,
       "L'enseignant a déjà un cours le Lundi de 08:00 à 10:00 (classe 6ème A)"},
      {"teacher: touching edges", w.slot(w.t1, "6e B", 1, "10:00", "11:00"), 201, ""},
      {"class already taught", w.slot(w.t2, "6e A", 1, "09:00", "10:00"), 409, "La classe 6ème A a déjà un cours"},
      {"group after the whole class", with_group(w.slot(w.t2, "6e A", 1, "10:00", "12:00"), g1), 201, ""},
      {"another group at the same hours", with_group(w.slot(w.t3, "6e A", 1, "10:00", "12:00"), g2), 201, ""},
      {"the same group twice", with_group(w.slot(w.t1, "6e A", 1, "11:00", "12:00"), g1), 409,
       "Le groupe Groupe 1 de la classe 6ème A"},
      {"the whole class over its groups", w.slot(w.t1, "6e A", 1, "11:00", "12:00"), 409, "pour le groupe"},
      {"a joint course", joint(w.slot(w.t1, "5e A", 1, "14:00", "16:00"), {w.classes["4e A"], w.classes["3e A"]}), 201,
       ""},
      {"a guest class is busy", w.slot(w.t2, "4e A", 1, "15:00", "16:00"), 409, "La classe 4ème A a déjà un cours"},
      {"the joint lesson keeps its teacher busy", w.slot(w.t1, "CM2 A", 1, "15:00", "17:00"), 409,
       "L'enseignant a déjà un cours le Lundi de 14:00 à 16:00 (classe 5ème A)"},
      {"each guest class is checked", joint(w.slot(w.t2, "CM1 A", 1, "09:00", "10:00"), {w.classes["6e A"]}), 409,
       "La classe 6ème A"},
      {"another day is free", w.slot(w.t1, "6e B", 2, "09:00", "11:00"), 201, ""},
  };
  // The successful cases leave these slots for later checks. On Monday, t1 teaches 6e A from 08:00
  // to 10:00 and 6e B from 10:00 to 11:00. t2 teaches group 1 and t3 teaches group 2 from 10:00 to
  // 12:00. t1 also teaches 5e A jointly with 4e A and 3e A from 14:00 to 16:00. On Tuesday, t1
  // teaches 6e B from 09:00 to 11:00.
  for (const auto& c : cases) {
    auto answer = w.assign(c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
    if (c.status != 201) {
      // Refusals are matched on part of the French message, so surrounding wording may change.
      EXPECT_NE(answer.body["message"].get<std::string>().find(c.message_part), std::string::npos)
          << c.what << ": " << answer.raw;
    } else {
      EXPECT_EQ(answer.body["message"], "Affectation créée avec succès") << c.what;
    }
  }

  // The teacher's list: host and guests, by day and hour, each guest naming the others.
  auto items = w.teacher_items(w.t1);
  // t1 holds six rows: 6e A and 6e B on Monday, the joint host in 5e A, its guests in 4e A and 3e
  // A, and 6e B on Tuesday.
  ASSERT_EQ(items.size(), 6u) << items.dump();
  // The list runs by day, then hour, so the Monday 08:00 lesson in 6e A comes first.
  EXPECT_EQ(items[0]["dayOfWeekLabel"], "Lundi");
  EXPECT_EQ(items[0]["startTime"], "08:00");
  EXPECT_EQ(items[0]["classroom"]["fullName"], "6ème A");
  EXPECT_EQ(items[0]["course"]["name"].is_string(), true);
  EXPECT_TRUE(items[0]["joint"].is_null());
  EXPECT_TRUE(items[0]["group"].is_null());
  int hosts = 0, guests = 0;
  for (const auto& item : items) {
    if (item["joint"].is_null()) continue;
    // The host lists its two guests; each guest lists the host and the other guest, so two names
    // either way.
    if (item["joint"]["isGuest"] == false) {
      ++hosts;
      EXPECT_EQ(item["classroom"]["fullName"], "5ème A");
      EXPECT_EQ(names(item["joint"]["with"]), (std::set<std::string>{"4ème A", "3ème A"}));
    } else {
      ++guests;
      EXPECT_EQ(item["joint"]["with"].size(), 2u);
      EXPECT_TRUE(names(item["joint"]["with"]).count("5ème A")) << item.dump();
    }
  }
  EXPECT_EQ(hosts, 1);
  EXPECT_EQ(guests, 2);
  // t2's only slot is the group 1 lesson in 6e A.
  EXPECT_EQ(w.teacher_items(w.t2)[0]["group"]["name"], "Groupe 1");

  // The dashboard shows the joint lesson once and counts its hours once: 2 + 1 + 2 + 2.
  auto board = w.dashboard(w.teacher);
  // The guests fold into their host row, leaving four entries: 6e A, 6e B, 5e A and Tuesday's 6e
  // B. Only the host classes count, so there are three classes.
  ASSERT_EQ(board["timetable"].size(), 4u) << board.dump();
  EXPECT_EQ(board["statistics"]["totalWeeklyHours"], 7);
  EXPECT_EQ(board["statistics"]["classroomCount"], 3);
  for (const auto& t : board["timetable"]) {
    EXPECT_TRUE(t["course"]["code"].is_string());
    EXPECT_TRUE(t["dayOfWeekLabel"].is_string());
    if (!t["joint"].is_null()) {
      EXPECT_EQ(t["joint"]["isGuest"], false);
      EXPECT_EQ(t["hoursNumber"], 2);
    }
  }
  // Entry 1 is Monday's 10:00 lesson in 6e B, the only one-hour entry.
  EXPECT_EQ(board["timetable"][1]["hoursNumber"], 1);
}

// Six requests for the same teacher hour in six different classes run at once; the teacher rule
// must let exactly one through.
TEST(TimetablesHttp, ConcurrentAssignmentsCannotBothTakeTheTeachersHours) {
  Week w;
  std::vector<std::string> targets = {"6e A", "6e B", "5e A", "4e A", "3e A", "CM2 A"};
  std::atomic<int> created{0}, refused{0};
  std::vector<std::thread> threads;
  for (const auto& cls : targets)
    threads.emplace_back([&, cls] {
      // Day 3 has no slots, so only the racing requests can collide with each other.
      auto answer = w.assign(w.slot(w.t1, cls, 3, "08:00", "09:00"));
      (answer.status == 201 ? created : refused) += answer.status == 201 || answer.status == 409 ? 1 : 0;
    });
  // A status other than 201 or 409 adds nothing to either counter, so a server error shows up as a
  // shortfall in the totals.
  for (auto& t : threads) t.join();
  EXPECT_EQ(created.load(), 1);
  EXPECT_EQ(refused.load(), static_cast<int>(targets.size()) - 1);
  // The store must hold a single slot too, not just a single success reply.
  EXPECT_EQ(w.teacher_items(w.t1).size(), 1u);
}

TEST(TimetablesHttp, AssignmentsAreValidatedAndReservedToHeadsAndDean) {
  Week w;
  // The director also belongs to the second school; that membership must not be accepted here.
  const std::string other_member = w.membership("directeur@demo.norvane.test", w.s.school_id(kSaintMichel));
  const std::string cashier_member = w.membership("caissier@demo.norvane.test", w.school);
  const std::string foreign_group_class = "Tle D 1";
  // base is a valid lesson; each case alters it so that the alteration alone explains the refusal.
  auto base = [&] { return w.slot(w.t1, "6e A", 1, "08:00", "10:00"); };
  auto with = [&](const char* field, json value) { json b = base(); b[field] = value; return b; };
  auto without = [&](const char* field) { json b = base(); b.erase(field); return b; };
  struct Case {
    const char* what;
    json body;
    int status;
    std::string message;  // exact, when given
  };
  const std::vector<Case> cases = {
      {"end before start", with("endTime", "07:00"), 422, "L'heure de fin doit être après l'heure de début"},
      {"end at the start", with("endTime", "08:00"), 422, "L'heure de fin doit être après l'heure de début"},
      {"day 0", with("dayOfWeek", 0), 422, ""},
      {"day 8", with("dayOfWeek", 8), 422, ""},
      {"time not HH:MM", with("startTime", "8h"), 422, ""},
      {"fractional rate", with("hourlyRate", 2500.5), 422, ""},
      {"negative rate", with("hourlyRate", -100), 422, ""},
      {"rate as words", with("hourlyRate", "trois mille"), 422, ""},
      {"no class", without("classroomId"), 422, ""},
      {"no day", without("dayOfWeek"), 422, ""},
      {"unknown course", with("courseId", "NOPE"), 422, ""},
      {"another class's group", with("groupId", w.group(foreign_group_class, "Groupe Espagnol")), 422,
       "Ce groupe n'appartient pas à la classe choisie."},
      {"joint course with a group",
       [&] { json b = with("groupId", w.group("6e A", "Groupe 1")); b["jointClassroomIds"] = {w.classes["6e B"]}; return b; }(),
       422, ""},
      {"host among the guests", with("jointClassroomIds", json::array({w.classes["6e A"]})), 422, ""},
      {"a class of another school", with("classroomId", w.foreign_class), 404, ""},
      {"a guest class of another school", with("jointClassroomIds", json::array({w.foreign_class})), 404, ""},
      {"a membership of another school", with("membershipId", other_member), 404, ""},
      {"a member who does not teach", with("membershipId", cashier_member), 422, ""},
  };
  for (const auto& c : cases) {
    auto answer = w.assign(c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
    EXPECT_TRUE(answer.body["message"].is_string()) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(answer.body["message"], c.message) << c.what;
    }
  }
  // None of the refused cases may have stored a slot.
  EXPECT_TRUE(w.teacher_items(w.t1).empty());

  struct Caller {
    const char* who;
    std::string token;
    int status;
  };
  // The director's call runs last and is the only success, on a week the refused cases left empty.
  for (const auto& c : std::vector<Caller>{{"cashier", w.cashier, 403}, {"teacher", w.teacher, 403},
                                           {"nobody", "", 401}, {"director", w.director, 201}}) {
    // A caller with an empty token goes straight to post, because assign would fall back to the
    // dean's token.
    auto answer = c.token.empty() ? w.s.post("/api/schools/" + w.school + "/teacher-assignments", base())
                                  : w.assign(base(), c.token);
    EXPECT_EQ(answer.status, c.status) << c.who << ": " << answer.raw;
  }
  // Another school's path: the dean is not a member there.
  EXPECT_EQ(w.s.post("/api/schools/" + w.s.school_id(kSaintMichel) + "/teacher-assignments", base(), w.dean).status,
            404);
}

TEST(TimetablesHttp, HourlyRateIsKeptOnlyForVacataires) {
  Week w;
  auto& db = *w.s.app().db;
  auto year = db.query_one("SELECT id FROM academic_years WHERE in_progress = 1");
  ASSERT_TRUE(year);
  // t1 gets a vacataire contract that is still a draft, and t2 an active permanent one; t3 has no
  // contract.
  db.execute(
      "INSERT INTO teacher_contracts (id, school_id, membership_id, academic_year_id, reference, type, status, "
      "start_date, created_at, updated_at) VALUES ('c-vac', ?, ?, ?, 'CTR-T1', 'vacataire', 'draft', '2026-09-01', "
      "'2026-09-01T00:00:00Z', '2026-09-01T00:00:00Z')",
      {w.school, w.t1, year->text("id")});
  db.execute(
      "INSERT INTO teacher_contracts (id, school_id, membership_id, academic_year_id, reference, type, status, "
      "start_date, created_at, updated_at) VALUES ('c-perm', ?, ?, ?, 'CTR-T2', 'permanent', 'active', '2026-09-01', "
      "'2026-09-01T00:00:00Z', '2026-09-01T00:00:00Z')",
      {w.school, w.t2, year->text("id")});
  struct Case {
    const char* what;
    std::string member;
    std::string cls;
    json rate;
    json kept;
  };
  const std::vector<Case> cases = {
      {"vacataire, integer", w.t1, "6e A", 3000, "3000"},
      {"vacataire, digits", w.t1, "6e B", "3500", "3500"},
      {"vacataire, none", w.t1, "5e A", nullptr, nullptr},
      {"permanent", w.t2, "4e A", 3000, nullptr},
      {"no contract", w.t3, "3e A", 3000, nullptr},
  };
  // Each case gets its own day, so its slot never clashes with the others.
  int day = 1;
  for (const auto& c : cases) {
    json body = w.slot(c.member, c.cls, day++, "08:00", "09:00");
    body["hourlyRate"] = c.rate;
    auto answer = w.assign(body);
    ASSERT_EQ(answer.status, 201) << c.what << ": " << answer.raw;
    // A vacataire's rate comes back as a string of digits, whether it was sent as a number or a
    // string, and even though the contract is only a draft. Permanent teachers and teachers
    // without a contract get null even when a rate is sent.
    EXPECT_EQ(answer.body["hourlyRate"], c.kept) << c.what;
    bool listed = false;
    // The kept value is checked again through the teacher's list, not just in the create reply.
    for (const auto& item : w.teacher_items(c.member))
      if (item["id"] == answer.body["id"]) {
        listed = true;
        EXPECT_EQ(item["hourlyRate"], c.kept) << c.what;
      }
    EXPECT_TRUE(listed) << c.what;
  }
}

TEST(TimetablesHttp, DeletionIsSoftHostTakesItsGuestsAndGroupsFollowTheirSlots) {
  Week w;
  const std::string g1 = w.group("6e A", "Groupe 1");
  // A Tuesday lesson for group 1 keeps that group in use, which blocks deleting the group.
  json grouped = w.slot(w.t2, "6e A", 2, "08:00", "09:00");
  grouped["groupId"] = g1;
  const std::string group_slot = w.assign(grouped).body["id"];
  json shared = w.slot(w.t1, "5e A", 1, "14:00", "16:00");
  shared["jointClassroomIds"] = {w.classes["4e A"], w.classes["3e A"]};
  // One request makes the host row in 5e A and guest rows in 4e A and 3e A; the guest ids are read
  // back from the teacher's list by class name.
  const std::string host = w.assign(shared).body["id"];
  std::string guest_4e, guest_3e;
  for (const auto& item : w.teacher_items(w.t1))
    if (item["classroom"]["fullName"] == "4ème A") guest_4e = item["id"].get<std::string>();
    else if (item["classroom"]["fullName"] == "3ème A") guest_3e = item["id"].get<std::string>();
  ASSERT_FALSE(guest_4e.empty());
  ASSERT_FALSE(guest_3e.empty());

  // Returns -1 when the group is not listed, so a missing group fails the count checks.
  auto group_count = [&] {
    const json groups = w.s.get("/api/classrooms/" + w.classes["6e A"] + "/groups", w.dean).body["items"];
    for (const auto& g : groups)
      if (g["id"] == g1) return g["timetablesCount"].get<int>();
    return -1;
  };
  auto class_ids = [&](const std::string& cls) {
    std::set<std::string> out;
    const json items = w.s.get("/api/classrooms/" + w.classes[cls] + "/timetables", w.dean).body["items"];
    for (const auto& item : items)
      out.insert(item["id"].get<std::string>());
    return out;
  };
  EXPECT_EQ(group_count(), 1);
  // Refused with 409 while a live slot uses the group.
  EXPECT_EQ(w.s.request("DELETE", "/api/classroom-groups/" + g1, std::nullopt, bearer(w.dean)).status, 409);
  // A plain teacher may not delete slots, even a colleague's group lesson.
  EXPECT_EQ(w.remove(group_slot, w.teacher).status, 403);
  struct Step {
    const char* what;
    std::string slot;
    std::size_t teacher_slots;  // the teacher's list after the step
    std::set<std::string> in_4e, in_5e;
  };
  const std::vector<Step> steps = {
      {"a guest leaves the joint course alone", guest_4e, 2, {}, {host}},
      {"deleting it again answers the same", guest_4e, 2, {}, {host}},
      {"the host takes its remaining guests", host, 0, {}, {}},
  };
  // Step one removes only the 4e A guest, leaving t1 the host and the 3e A guest. Step two repeats
  // that delete and still gets 200. Step three deletes the host, which takes the 3e A guest with
  // it.
  for (const auto& step : steps) {
    auto answer = w.remove(step.slot);
    EXPECT_EQ(answer.status, 200) << step.what << ": " << answer.raw;
    EXPECT_EQ(answer.body["message"], "Affectation supprimée") << step.what;
    EXPECT_EQ(w.teacher_items(w.t1).size(), step.teacher_slots) << step.what;
    EXPECT_EQ(class_ids("4e A"), step.in_4e) << step.what;
    EXPECT_EQ(class_ids("5e A"), step.in_5e) << step.what;
  }
  // 3e A loses its guest row only because the host was deleted.
  EXPECT_TRUE(class_ids("3e A").empty());
  // The rows stay for the sessions and payroll that used them.
  EXPECT_TRUE(w.s.app().db->query_one("SELECT id FROM timetable_slots WHERE id = ? AND deleted_at IS NOT NULL", {host}));

  // Once its only slot is soft-deleted, the group's count drops to zero and the group itself can
  // be deleted.
  EXPECT_EQ(w.remove(group_slot).status, 200);
  EXPECT_EQ(group_count(), 0);
  EXPECT_EQ(w.s.request("DELETE", "/api/classroom-groups/" + g1, std::nullopt, bearer(w.dean)).status, 200);
  // An id that names no slot gives 404.
  EXPECT_EQ(w.remove("00000000-0000-4000-8000-000000000000").status, 404);

  // A class with live slots stays until they are deleted.
  auto fresh = w.s.post("/api/schools/" + w.school + "/classrooms", {{"level", "CM2"}, {"section", "Z"}}, w.dean);
  ASSERT_EQ(fresh.status, 201) << fresh.raw;
  w.classes["CM2 Z"] = fresh.body["id"].get<std::string>();
  // t3's Thursday lesson in the new class keeps the class from being deleted until the lesson is
  // removed.
  const std::string lone = w.assign(w.slot(w.t3, "CM2 Z", 4, "08:00", "09:00")).body["id"];
  EXPECT_EQ(w.s.request("DELETE", "/api/classrooms/" + w.classes["CM2 Z"], std::nullopt, bearer(w.dean)).status, 409);
  EXPECT_EQ(w.remove(lone).status, 200);
  EXPECT_EQ(w.s.request("DELETE", "/api/classrooms/" + w.classes["CM2 Z"], std::nullopt, bearer(w.dean)).status, 200);
}

TEST(TimetablesHttp, WeeksAndPupilsAreSeenByTheClassTeachersAndTheManagement) {
  Week w;
  // t1 teaches 6e A with 6e B as a guest, and t2 teaches 5e A at the same hours.
  json shared = w.slot(w.t1, "6e A", 1, "08:00", "10:00");
  shared["jointClassroomIds"] = {w.classes["6e B"]};
  ASSERT_EQ(w.assign(shared).status, 201);
  ASSERT_EQ(w.assign(w.slot(w.t2, "5e A", 1, "08:00", "10:00")).status, 201);
  const std::string other_school_member = w.membership("directeur@demo.norvane.test", w.s.school_id(kSaintMichel));

  struct Case {
    const char* what;
    std::string path;
    std::string token;
    int status;
  };
  const std::string six_a = "/api/classrooms/" + w.classes["6e A"], six_b = "/api/classrooms/" + w.classes["6e B"];
  const std::vector<Case> cases = {
      {"class week, its teacher", six_a + "/timetables", w.teacher, 200},
      {"class week, the teacher of its guest slot", six_b + "/timetables", w.teacher, 200},
      {"class week, another teacher", six_a + "/timetables", w.s.token_for("prof-directeur@demo.norvane.test"), 200},
      {"class week, a teacher of none of its slots", "/api/classrooms/" + w.classes["5e A"] + "/timetables", w.teacher,
       403},
      {"class week, the cashier (management)", six_a + "/timetables", w.cashier, 200},
      {"class week, another school", "/api/classrooms/" + w.foreign_class + "/timetables", w.dean, 404},
      {"pupils, its teacher", six_a + "/students", w.teacher, 200},
      {"pupils, the teacher of its guest slot", six_b + "/students", w.teacher, 200},
      {"pupils, a teacher of none of its slots", "/api/classrooms/" + w.classes["5e A"] + "/students", w.teacher, 403},
      {"pupils, the dean", "/api/classrooms/" + w.classes["5e A"] + "/students", w.dean, 200},
      {"pupils, another school", "/api/classrooms/" + w.foreign_class + "/students", w.teacher, 404},
      {"pupils, an unknown year", six_a + "/students?yearId=00000000-0000-4000-8000-000000000000", w.dean, 404},
      {"pupils, nobody", six_a + "/students", "", 401},
      {"teacher week, their own", "/api/memberships/" + w.t1 + "/timetables", w.teacher, 200},
      {"teacher week, another teacher's", "/api/memberships/" + w.t2 + "/timetables", w.teacher, 403},
      {"teacher week, the management", "/api/memberships/" + w.t1 + "/timetables", w.cashier, 200},
      {"teacher week, another school", "/api/memberships/" + other_school_member + "/timetables", w.dean, 404},
  };
  for (const auto& c : cases) {
    auto answer = w.s.get(c.path, c.token);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
  }
  // "another teacher": the teacher who also directs is management of the school.

  auto week = w.s.get(six_b + "/timetables", w.teacher).body;
  EXPECT_EQ(week["classroom"]["fullName"], "6ème B");
  // The guest class's week shows the host's teacher and names the host class in jointWith.
  ASSERT_EQ(week["items"].size(), 1u);
  EXPECT_EQ(week["items"][0]["teacher"]["fullname"], "Hervé Kpadonou");
  EXPECT_EQ(names(week["items"][0]["jointWith"]), std::set<std::string>{"6ème A"});
  // A lesson without guests gives an empty array, not null.
  EXPECT_EQ(w.s.get("/api/classrooms/" + w.classes["5e A"] + "/timetables", w.dean).body["items"][0]["jointWith"],
            json::array());

  auto pupils = w.s.get(six_a + "/students", w.teacher).body["items"];
  ASSERT_GE(pupils.size(), 2u);
  // Pupils come sorted by last name, then first name. The newline in the key makes a short last
  // name sort before a longer one it begins, for example "Dos\nA" before "Dossou\nB".
  for (std::size_t i = 0; i < pupils.size(); ++i) {
    for (const char* field : {"id", "firstname", "lastname", "registrationId", "idNumber"})
      EXPECT_TRUE(pupils[i][field].is_string()) << field;
    if (i) {
      auto key = [](const json& p) { return p["lastname"].get<std::string>() + "\n" + p["firstname"].get<std::string>(); };
      EXPECT_LE(key(pupils[i - 1]), key(pupils[i]));
    }
  }
  // 6e A's pupils are split between its groups (the demo's distribution).
  bool grouped = false;
  for (const auto& p : pupils) grouped = grouped || p["groupId"].is_string();
  EXPECT_TRUE(grouped);
}

TEST(TimetablesHttp, TheDashboardShowsAnotherTeachersWeekOnlyToTheManagement) {
  Week w;
  // One 90-minute Tuesday lesson, so each allowed view shows one slot of 1.5 hours.
  ASSERT_EQ(w.assign(w.slot(w.t1, "6e A", 2, "08:00", "09:30")).status, 201);
  struct Case {
    const char* what;
    std::string token;
    std::string membership;
    int status;
    std::size_t slots;
  };
  // An unknown membership answers 403, the same as another teacher's.
  const std::vector<Case> cases = {
      {"the teacher, own membership", w.teacher, w.t1, 200, 1},
      {"the teacher, no membership given", w.teacher, "", 200, 1},
      {"another teacher", w.teacher, w.t2, 403, 0},
      {"an unknown membership", w.teacher, "00000000-0000-4000-8000-000000000000", 403, 0},
      {"the dean of the school", w.dean, w.t1, 200, 1},
      {"the teacher who also directs", w.teacher_director, w.t1, 200, 1},
  };
  for (const auto& c : cases) {
    // Without membershipId the dashboard shows the caller's own teaching membership.
    auto answer = w.s.get("/api/dashboard/teacher" + (c.membership.empty() ? "" : "?membershipId=" + c.membership),
                          c.token);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
    if (answer.status != 200) continue;
    EXPECT_EQ(answer.body["hasAccess"], true) << c.what;
    EXPECT_EQ(answer.body["membership"]["id"], w.t1) << c.what;
    EXPECT_EQ(answer.body["user"]["lastname"], "Kpadonou") << c.what;
    ASSERT_EQ(answer.body["timetable"].size(), c.slots) << c.what;
    EXPECT_EQ(answer.body["timetable"][0]["hoursNumber"], 1.5) << c.what;
    EXPECT_EQ(answer.body["statistics"]["totalWeeklyHours"], 1.5) << c.what;
    EXPECT_EQ(answer.body["extraSessions"], json::array()) << c.what;
  }
  // The week an instance keeps in memory follows every change of the school.
  const std::string id = w.dashboard(w.teacher)["timetable"][0]["id"];
  // Renaming the class to 6e C must show in the next dashboard reply.
  ASSERT_EQ(w.s.patch("/api/classrooms/" + w.classes["6e A"], json{{"level", "6e"}, {"section", "C"}}, w.dean).status,
            200);
  EXPECT_EQ(w.dashboard(w.teacher)["timetable"][0]["classroom"]["fullName"], "6ème C");
  ASSERT_EQ(w.assign(w.slot(w.t1, "6e B", 3, "08:00", "09:00")).status, 201);
  EXPECT_EQ(w.dashboard(w.teacher)["timetable"].size(), 2u);
  // Deleting the 90-minute slot leaves only the one-hour Wednesday lesson, so the weekly total
  // drops to 1.
  ASSERT_EQ(w.remove(id).status, 200);
  EXPECT_EQ(w.dashboard(w.teacher)["timetable"].size(), 1u);
  EXPECT_EQ(w.dashboard(w.teacher)["statistics"]["totalWeeklyHours"], 1);
}

namespace {
// Every pair of live slots of the school that share hours must be allowed by the rules:
// one lesson per teacher (a joint course being one lesson), and in a class either
// different classes or two different groups.
void expect_no_forbidden_overlap(norvane::store::Database& db, const std::string& school) {
  struct Row {
    std::string id, teacher, cls, lesson;
    std::optional<std::string> group;
    int day, start, end;
  };
  // lesson is the host slot id for a guest row and the row's own id otherwise, so all rows of one
  // joint course share one lesson value.
  std::vector<Row> rows;
  for (const auto& r : db.query(
           "SELECT id, membership_id, classroom_id, group_id, host_slot_id, day_of_week, start_minute, end_minute "
           "FROM timetable_slots WHERE school_id = ? AND deleted_at IS NULL",
           {school}))
    rows.push_back({r.text("id"), r.text("membership_id"), r.text("classroom_id"),
                    r.optional_text("host_slot_id").value_or(r.text("id")), r.optional_text("group_id"),
                    static_cast<int>(r.integer("day_of_week")), static_cast<int>(r.integer("start_minute")),
                    static_cast<int>(r.integer("end_minute"))});
  int overlapping = 0;
  // Each unordered pair is compared once, with j starting after i.
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      const auto &a = rows[i], &b = rows[j];
      if (!norvane::timetables::overlaps(a.day, a.start, a.end, b.day, b.start, b.end)) continue;
      ++overlapping;
      if (a.teacher == b.teacher) {
        EXPECT_EQ(a.lesson, b.lesson) << a.id << " " << b.id;
      }
      if (a.cls == b.cls) {
        // Two rows of one class may overlap only when both carry a group and the groups differ; a
        // whole-class row clashes with anything in its class.
        EXPECT_TRUE(a.group && b.group && *a.group != *b.group) << a.id << " " << b.id;
      }
    }
  EXPECT_GT(overlapping, 0);  // the week does hold parallel lessons (classes, groups)
}
}  // namespace

TEST(TimetablesDemo, TheDemoTeacherHasAboutEighteenHoursEndingLateEveryWorkingDay) {
  // The demo data is used as seeded: this checks the demo's own week, not one built by the test.
  TestService s;
  auto board = s.get("/api/dashboard/teacher", s.token_for("enseignant@demo.norvane.test")).body;
  const double hours = board["statistics"]["totalWeeklyHours"].get<double>();
  EXPECT_GE(hours, 16);
  EXPECT_LE(hours, 20);
  std::map<int, std::string> last_end;
  int joint = 0;
  for (const auto& slot : board["timetable"]) {
    auto& end = last_end[slot["dayOfWeek"].get<int>()];
    // HH:MM strings compare in time order, so the largest string is the latest end. A day with no
    // slot keeps the map's empty string and fails the check against 18:00.
    end = std::max(end, slot["endTime"].get<std::string>());
    if (!slot["joint"].is_null()) ++joint;
  }
  for (int day = 1; day <= 6; ++day) EXPECT_GE(last_end[day], "18:00") << "day " << day;
  // Guests fold into their host, so the demo's joint course appears as one row.
  EXPECT_EQ(joint, 1);
  expect_no_forbidden_overlap(*s.app().db, s.school_id(kLaureats));
}

TEST(TimetablesDemo, AStaffedSchoolGetsAFullWeekForEveryClass) {
  TestService s;
  auto& db = *s.app().db;
  const std::string school = s.school_id(kLaureats);
  const std::string year = db.query_one("SELECT id FROM academic_years WHERE in_progress = 1")->text("id");
  // All slots are cleared so that seed_school_week builds the whole week itself.
  db.execute("DELETE FROM timetable_slots");
  // The fixture's staff: three teachers for each course of the school's syllabi, the
  // first of each a vacataire.
  int n = 0;
  for (const auto& row : db.query(
           "SELECT DISTINCT cc.course_id AS course_id FROM classroom_courses cc JOIN classrooms c ON c.id = cc.classroom_id "
           "WHERE c.school_id = ? AND cc.academic_year_id = ? ORDER BY cc.course_id",
           {school, year}))
    for (int k = 0; k < 3; ++k, ++n) {
      // n numbers the fixture teachers across all courses, so the third teacher of the second
      // course gets n = 5.
      const std::string user = norvane::crypto::uuid_v4(), member = norvane::crypto::uuid_v4();
      db.execute(
          "INSERT INTO users (id, email, password_hash, firstname, lastname, created_at, updated_at) "
          "VALUES (?, ?, '-', 'Prof', ?, '2026-09-01T00:00:00Z', '2026-09-01T00:00:00Z')",
          {user, "prof" + std::to_string(n) + "@fixture.test", "N" + std::to_string(n)});
      db.execute("INSERT INTO memberships (id, user_id, school_id, created_at) VALUES (?, ?, ?, '2026-09-01T00:00:00Z')",
                 {member, user, school});
      db.execute("INSERT INTO membership_roles (membership_id, role) VALUES (?, 'ROLE_TEACHER')", {member});
      db.execute("INSERT INTO teacher_courses (membership_id, course_id) VALUES (?, ?)", {member, row.text("course_id")});
      // Only the first teacher of each course gets an active vacataire contract; the other two
      // have none.
      if (k == 0)
        db.execute(
            "INSERT INTO teacher_contracts (id, school_id, membership_id, academic_year_id, reference, type, status, "
            "start_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'vacataire', 'active', '2026-09-01', "
            "'2026-09-01T00:00:00Z', '2026-09-01T00:00:00Z')",
            {norvane::crypto::uuid_v4(), school, member, year, "FIX-" + std::to_string(n)});
    }
  // seed_school_week runs inside db.write and returns the number of slots it made.
  const int made = db.write([&] { return norvane::timetables::seed_school_week(db, school, year); });
  EXPECT_GT(made, 100);
  expect_no_forbidden_overlap(db, school);

  // Every class has lessons from Monday to Saturday within 07:00-19:00.
  for (const auto& c : db.query("SELECT id FROM classrooms WHERE school_id = ?", {school})) {
    std::set<std::int64_t> days;
    for (const auto& r : db.query(
             "SELECT day_of_week, start_minute, end_minute FROM timetable_slots WHERE classroom_id = ? AND deleted_at IS NULL",
             {c.text("id")})) {
      days.insert(r.integer("day_of_week"));
      // Minutes since midnight: 7 * 60 = 420 is 07:00 and 19 * 60 = 1140 is 19:00.
      EXPECT_GE(r.integer("start_minute"), 7 * 60);
      EXPECT_LE(r.integer("end_minute"), 19 * 60);
    }
    EXPECT_EQ(days, (std::set<std::int64_t>{1, 2, 3, 4, 5, 6})) << c.text("id");
  }
  // One group split and one joint course.
  EXPECT_EQ(db.query_one("SELECT COUNT(*) AS n FROM timetable_slots a JOIN timetable_slots b ON a.classroom_id = "
                         "b.classroom_id AND a.day_of_week = b.day_of_week AND a.start_minute = b.start_minute "
                         "AND a.group_id < b.group_id WHERE a.school_id = ?",
                         {school})
                ->integer("n"),
            1);
  // In the previous query, a.group_id < b.group_id counts each pair of parallel groups once and
  // skips rows without a group. Here, counting distinct host ids makes all guests of one joint
  // course count as one.
  EXPECT_EQ(db.query_one("SELECT COUNT(DISTINCT host_slot_id) AS n FROM timetable_slots WHERE school_id = ? "
                         "AND host_slot_id IS NOT NULL",
                         {school})
                ->integer("n"),
            1);
  // Vacataires' lessons carry the default rate of the class's level; guests and others none.
  for (const auto& r : db.query(
           "SELECT t.hourly_rate AS rate, t.host_slot_id AS host, c.level AS level, k.type AS type "
           "FROM timetable_slots t JOIN classrooms c ON c.id = t.classroom_id "
           "JOIN memberships m ON m.id = t.membership_id JOIN users u ON u.id = m.user_id "
           "LEFT JOIN teacher_contracts k ON k.membership_id = t.membership_id "
           "WHERE t.school_id = ? AND u.email LIKE '%@fixture.test'",
           {school})) {
    // Only a vacataire's host or plain slots must carry a rate; the LEFT JOIN gives a null type
    // for teachers without a contract.
    if (r.optional_text("type") == std::string("vacataire") && r.is_null("host")) {
      // The expected rate is the school's configured hourly rate for the class's level in the
      // current year.
      auto rate = db.query_one(
          "SELECT r.rate AS rate FROM payroll_settings p JOIN payroll_hourly_rates r ON r.payroll_settings_id = p.id "
          "WHERE p.school_id = ? AND p.academic_year_id = ? AND r.level = ?",
          {school, year, r.text("level")});
      ASSERT_TRUE(rate);
      EXPECT_EQ(r.optional_integer("rate"), rate->integer("rate"));
    } else {
      EXPECT_TRUE(r.is_null("rate"));
    }
  }
}

}  // namespace timetables_http_test
