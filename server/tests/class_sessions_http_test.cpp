// Class sessions through the real service, on both databases: starting a session (once,
// even under concurrent starts), offline sessions merged by their natural key, the closing
// checks, locked arrivals, the true roster of group and joint slots, the staff start, the
// monitoring list and a teacher's history, and who may see what.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "class_sessions/rules.hpp"
#include "setup/schools.hpp"
#include "test_service.hpp"
#include "util/dates.hpp"

namespace class_sessions_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";

// The demo school with an empty week: the tests place their own slots on today's weekday.
struct Fixture {
  // Each test builds its own Fixture and therefore its own TestService, so what one test writes
  // never reaches another.
  TestService s;
  std::string school, today, teacher, other_teacher, dean, supervisor, cashier, director;
  std::string t1, t2;  // memberships: enseignant, prof-directeur
  // Weekday of the school's today; slots default to it so that starting a session today matches
  // the slot's day.
  int today_day = 0;
  std::map<std::string, std::string> classes;  // short name → id

  // The order matters: the school id has to be known before today is computed and before the
  // memberships are looked up, since both filter by it.
  Fixture() {
    auto& db = *s.app().db;
    // Every demo slot is deleted, so the only slots that exist are the ones the tests place
    // themselves.
    db.execute("DELETE FROM timetable_slots");
    school = s.school_id(kLaureats);
    today = norvane::setup::school_today(db, school);
    today_day = norvane::class_sessions::weekday(today);
    t1 = membership("enseignant@demo.norvane.test");
    t2 = membership("prof-directeur@demo.norvane.test");
    teacher = s.token_for("enseignant@demo.norvane.test");
    other_teacher = s.token_for("prof-directeur@demo.norvane.test");
    dean = s.token_for("censeur@demo.norvane.test");
    supervisor = s.token_for("surveillant@demo.norvane.test");
    cashier = s.token_for("caissier@demo.norvane.test");
    director = s.token_for("directeur@demo.norvane.test");
    // The map of classes is filled through the API with the dean's token. EXPECT is used instead
    // of ASSERT because gtest's fatal assertions cannot be used inside a constructor.
    auto listed = s.get("/api/schools/" + school + "/classrooms", dean);
    EXPECT_EQ(listed.status, 200) << listed.raw;
    // The map is keyed by classroom name, so classes.at throws std::out_of_range when a test asks
    // for a name the listing did not return.
    for (const auto& c : listed.body["items"]) classes[c["name"].get<std::string>()] = c["id"].get<std::string>();
  }

  std::string membership(const std::string& email) {
    auto row = s.app().db->query_one(
        "SELECT m.id AS id FROM memberships m JOIN users u ON u.id = m.user_id WHERE u.email = ? AND m.school_id = ?",
        {email, school});
    // An empty string comes back when the account has no membership in this school, so the failure
    // shows up later as a refused request.
    return row ? row->text("id") : "";
  }
  std::string date(int days_from_today) {
    // Turns today into a day number, adds the offset and formats it back; the optional is
    // dereferenced without a check, so today has to parse.
    return norvane::dates::iso_date(*norvane::dates::day_number(today) + days_from_today);
  }
  // A slot of the teacher on today's weekday (or another day), through the dean.
  std::string slot(const std::string& member, const std::string& cls, const char* start, const char* end,
                   json extra = json::object(), int day = 0) {
    // The defaults are written first and extra is merged over them, so extra can add fields such
    // as groupId or jointClassroomIds or override a default. When day is 0 the slot goes on
    // today's weekday.
    json body = {{"membershipId", member}, {"classroomId", classes.at(cls)}, {"courseId", "MATH"},
                 {"dayOfWeek", day ? day : today_day}, {"startTime", start}, {"endTime", end}};
    body.update(extra);
    auto answer = s.post("/api/schools/" + school + "/teacher-assignments", body, dean);
    // The slot is created by the dean, and a 201 is expected; on failure the returned id is empty.
    EXPECT_EQ(answer.status, 201) << answer.raw;
    return answer.body.value("id", "");
  }
  std::set<std::string> pupils(const std::string& cls, const std::optional<std::string>& group = std::nullopt) {
    std::set<std::string> out;
    // Finds the active registrations of the class in the year in progress. Because of the LEFT
    // JOIN on group members, a pupil in several groups gives several rows, which the set folds
    // into one.
    for (const auto& r : s.app().db->query(
             "SELECT r.student_id AS id, gm.group_id AS group_id FROM registrations r JOIN academic_years y ON "
             "y.id = r.academic_year_id AND y.in_progress = 1 LEFT JOIN classroom_group_members gm ON "
             "gm.registration_id = r.id WHERE r.classroom_id = ? AND r.status = 'active'",
             {classes.at(cls)}))
      if (!group || r.optional_text("group_id") == *group) out.insert(r.text("id"));
    return out;
  }
  // An empty token falls back to the teacher, who owns the slots placed through t1.
  Answer start(const std::string& slot_id, const std::string& on, const std::string& token = "") {
    return s.post("/api/sessions/start", {{"timetableId", slot_id}, {"sessionDate", on}},
                  token.empty() ? teacher : token);
  }
  Answer sync(const json& payload, const std::string& key, const std::string& token = "") {
    // Sends one session per batch with an X-Idempotency-Key header; the tests give each call its
    // own key, so a repeated payload is handled as a new replay and not answered from a key they
    // have already used.
    return s.post("/api/sessions/sync", {{"sessions", json::array({payload})}}, token.empty() ? teacher : token,
                  {{"X-Idempotency-Key", key}});
  }
  Answer patch(const std::string& path, const json& body, const std::string& token = "") {
    return s.patch(path, body, token.empty() ? teacher : token);
  }
  json session(const std::string& id, const std::string& token = "") {
    return s.get("/api/sessions/" + id, token.empty() ? teacher : token).body;
  }
  std::int64_t rows(const std::string& slot_id) {
    // Counts the rows of the table directly, so "exactly one session" is checked without relying
    // on what the API reports.
    return s.app().db->query_one("SELECT COUNT(*) AS n FROM class_sessions WHERE timetable_slot_id = ?", {slot_id})
        ->integer("n");
  }
  // Marks every pupil of the session present.
  void mark_all(const std::string& id) {
    json marks = json::array();
    const json current = session(id);
    for (const auto& a : current["attendances"]) marks.push_back({{"studentId", a["studentId"]}, {"status", "present"}});
    auto answer = patch("/api/sessions/" + id + "/attendances", {{"attendances", marks}});
    ASSERT_EQ(answer.status, 200) << answer.raw;
  }
};

// Maps each studentId to its status; if a student appeared twice, the last mark would win.
std::map<std::string, std::string> statuses(const json& session) {
  std::map<std::string, std::string> out;
  for (const auto& a : session["attendances"]) out[a["studentId"].get<std::string>()] = a["status"].get<std::string>();
  return out;
}

// Returns the first n ids in the set's sorted order, or all of them when the set is smaller than
// n.
std::vector<std::string> first(const std::set<std::string>& ids, std::size_t n) {
  std::vector<std::string> out(ids.begin(), ids.end());
  out.resize(std::min(n, out.size()));
  return out;
}
}  // namespace

TEST(ClassSessionsHttp, StartIsOneSessionEvenUnderConcurrentStarts) {
  Fixture f;
  const std::string slot = f.slot(f.t1, "6e A", "08:00", "10:00");
  // The vector is sized before the threads start and each thread writes only its own index, so the
  // threads never resize it or share an element.
  std::vector<Answer> answers(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] { answers[i] = f.start(slot, f.today); });
  for (auto& t : threads) t.join();
  int created = 0;
  for (const auto& a : answers) {
    ASSERT_TRUE(a.status == 200 || a.status == 201) << a.raw;
    // The comparison gives a bool, which adds 1 only for the one answer that created the session.
    created += a.status == 201;
    EXPECT_EQ(a.body["id"], answers[0].body["id"]);
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(f.rows(slot), 1);

  // The answer: the slot's times and the whole class, unmarked.
  const json& s = answers[0].body;
  EXPECT_EQ(s["status"], "in_progress");
  EXPECT_EQ(s["scheduledStartTime"], "08:00");
  EXPECT_EQ(s["classroom"]["fullName"], "6ème A");
  // Unlocked because the teacher started the session; a start by staff locks the arrival, as a
  // later test shows.
  EXPECT_EQ(s["startTimeLocked"], false);
  const auto marks = statuses(s);
  // The slot has no group, so the roster is the whole class and every pupil starts unmarked.
  EXPECT_EQ(marks.size(), f.pupils("6e A").size());
  for (const auto& [id, status] : marks) EXPECT_EQ(status, "unmarked");

  // Closed, it is still the answer of a start.
  f.mark_all(s["id"]);
  ASSERT_EQ(f.patch("/api/sessions/" + s["id"].get<std::string>(),
                    {{"teacherArrivalTime", f.today + "T08:02:00"}, {"teacherDepartureTime", "09:58"},
                     {"lessonContent", "Les fractions"}, {"status", "completed"}})
                .status,
            200);
  // Starting a closed session creates nothing new: it answers 200 with the stored session and its
  // times.
  auto again = f.start(slot, f.today);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body["status"], "completed");
  EXPECT_EQ(again.body["teacherArrivalTime"], f.today + "T08:02:00");
}

TEST(ClassSessionsHttp, StartRefusals) {
  Fixture f;
  const std::string slot = f.slot(f.t1, "6e A", "08:00", "10:00");
  // today_day % 7 + 1 never equals today_day: for example 3 gives 4 and 7 gives 1, so this slot is
  // never on today's weekday.
  const std::string elsewhere = f.slot(f.t1, "6e B", "08:00", "10:00", json::object(), f.today_day % 7 + 1);
  struct Case {
    const char* what;
    std::string slot, date, token;
    int status;
  };
  // Wrong roles give 403, a date that does not fit the slot gives 422, an unknown slot gives 404
  // and a missing token gives 401.
  const std::vector<Case> cases = {
      {"another teacher", slot, f.today, f.other_teacher, 403},
      {"the dean is no teacher of the slot", slot, f.today, f.dean, 403},
      {"a week later", slot, f.date(7), f.teacher, 422},
      {"not the slot's weekday", elsewhere, f.today, f.teacher, 422},
      {"unknown slot", "00000000-0000-4000-8000-000000000000", f.today, f.teacher, 404},
      {"no token", slot, f.today, "none", 401},
  };
  for (const auto& c : cases) {
    // The word "none" means the request is sent with no token at all, which the start helper
    // cannot do because it falls back to the teacher.
    auto answer = c.token == "none" ? f.s.post("/api/sessions/start", {{"timetableId", c.slot}, {"sessionDate", c.date}})
                                    : f.start(c.slot, c.date, c.token);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
    EXPECT_TRUE(answer.body["message"].is_string()) << c.what;
  }
  // None of the refusals left a session row behind, not even the ones that passed the role checks.
  EXPECT_EQ(f.rows(slot), 0);
}

TEST(ClassSessionsHttp, OfflineReplaysMergeIntoOneSession) {
  Fixture f;
  const std::string slot = f.slot(f.t1, "6e A", "08:00", "10:00");
  // The three lowest ids of the class; the ASSERT requires the class to have at least three active
  // pupils.
  const auto ids = first(f.pupils("6e A"), 3);
  ASSERT_EQ(ids.size(), 3u);
  // A week back is on the same weekday as the slot and well inside the 30-day window that sync
  // accepts.
  const std::string on = f.date(-7);
  json payload = {{"clientId", "c0ffee00-0000-4000-8000-000000000001"},
                  {"timetableId", slot},
                  {"sessionDate", on},
                  {"status", "in_progress"},
                  {"attendances", {{{"studentId", ids[0]}, {"status", "present"}},
                                   {{"studentId", ids[1]}, {"status", "late"}, {"lateArrivalTime", "08:20"}}}}};
  auto first_answer = f.sync(payload, "key-1");
  ASSERT_EQ(first_answer.status, 200) << first_answer.raw;
  EXPECT_EQ(first_answer.body["results"][0]["outcome"], "created");
  const std::string id = first_answer.body["results"][0]["sessionId"];

  // The same session rewritten with a fresh key: another mark, one changed, the content.
  payload["attendances"] = {{{"studentId", ids[1]}, {"status", "absent"}}, {{"studentId", ids[2]}, {"status", "present"}}};
  payload["lessonContent"] = "Les nombres décimaux";
  payload["teacherArrivalTime"] = on + "T08:05:00";
  // A new key, so the call is not treated as a repeat; it joins the existing session by slot and
  // date.
  auto second = f.sync(payload, "key-2");
  ASSERT_EQ(second.status, 200) << second.raw;
  EXPECT_EQ(second.body["results"][0]["outcome"], "merged");
  EXPECT_EQ(second.body["results"][0]["sessionId"], id);

  // Another device's session of the same slot and date joins it too.
  json other = {{"clientId", "c0ffee00-0000-4000-8000-000000000002"}, {"timetableId", slot}, {"sessionDate", on},
                {"status", "in_progress"}, {"attendances", {{{"studentId", "not-a-pupil"}, {"status", "present"}}}}};
  auto third = f.sync(other, "key-3");
  ASSERT_EQ(third.status, 200) << third.raw;
  EXPECT_EQ(third.body["results"][0]["sessionId"], id);
  EXPECT_EQ(third.body["results"][0]["ignoredStudentIds"], json::array({"not-a-pupil"}));

  EXPECT_EQ(f.rows(slot), 1);
  json s = f.session(id);
  auto marks = statuses(s);
  EXPECT_EQ(marks[ids[0]], "present");  // kept from the first replay
  EXPECT_EQ(marks[ids[1]], "absent");
  EXPECT_EQ(marks[ids[2]], "present");
  EXPECT_EQ(s["lessonContent"], "Les nombres décimaux");
  EXPECT_EQ(s["teacherArrivalTime"], on + "T08:05:00");
  // The session keeps the clientId of the first replay; the later device's clientId does not
  // replace it.
  EXPECT_EQ(s["clientId"], "c0ffee00-0000-4000-8000-000000000001");

  // Closed by a last replay; a stale replay after that leaves it untouched.
  json all = json::array();
  // The closing replay marks the whole roster present, because a close is refused while any pupil
  // is unmarked.
  for (const auto& a : s["attendances"]) all.push_back({{"studentId", a["studentId"]}, {"status", "present"}});
  payload["attendances"] = all;
  payload["teacherDepartureTime"] = on + "T09:55:00";
  payload["status"] = "completed";
  auto closing = f.sync(payload, "key-4");
  ASSERT_EQ(closing.status, 200) << closing.raw;
  EXPECT_EQ(f.session(id)["status"], "completed");
  // A replay that arrives after completion is answered with already_completed and changes no field
  // and no mark.
  json stale = payload;
  stale["status"] = "in_progress";
  stale["lessonContent"] = "Brouillon ancien";
  stale["attendances"] = {{{"studentId", ids[0]}, {"status", "absent"}}};
  auto after = f.sync(stale, "key-5");
  ASSERT_EQ(after.status, 200) << after.raw;
  EXPECT_EQ(after.body["results"][0]["outcome"], "already_completed");
  json kept = f.session(id);
  EXPECT_EQ(kept["lessonContent"], "Les nombres décimaux");
  EXPECT_EQ(statuses(kept)[ids[0]], "present");
  EXPECT_EQ(kept["teacherDepartureTime"], on + "T09:55:00");
  // A queued autosave reaching the closed session is refused and changes nothing.
  auto late_patch = f.patch("/api/sessions/" + id, {{"lessonContent", "autre"}});
  EXPECT_EQ(late_patch.status, 409);
  EXPECT_EQ(late_patch.body["message"], "Séance déjà terminée");
  // The attendances route refuses a completed session with 409 just as the session PATCH does.
  EXPECT_EQ(f.patch("/api/sessions/" + id + "/attendances", {{"attendances", stale["attendances"]}}).status, 409);
  EXPECT_EQ(f.session(id)["lessonContent"], "Les nombres décimaux");
}

TEST(ClassSessionsHttp, SyncRefusalsAreClientErrors) {
  Fixture f;
  const std::string slot = f.slot(f.t1, "6e A", "08:00", "10:00");
  const std::string other_slot = f.slot(f.t2, "6e B", "08:00", "10:00");
  // Builds a valid replay a week back; each case overrides one field, so only that field can
  // explain the refusal.
  auto payload = [&](json changes) {
    json p = {{"clientId", "c0ffee00-0000-4000-8000-0000000000aa"}, {"timetableId", slot},
              {"sessionDate", f.date(-7)}, {"status", "in_progress"}};
    p.update(changes);
    return p;
  };
  struct Case {
    const char* what;
    json payload;
    int status;
  };
  const std::vector<Case> cases = {
      {"more than 30 days back", payload({{"sessionDate", f.date(-35)}}), 422},
      {"in the future", payload({{"sessionDate", f.date(7)}}), 422},
      {"an unknown status", payload({{"status", "done"}}), 422},
      {"a time out of range", payload({{"teacherArrivalTime", f.date(-7) + "T25:00:00"}}), 422},
      {"a mark without status", payload({{"attendances", {{{"studentId", "x"}}}}}), 422},
      {"closing with pupils unmarked", payload({{"status", "completed"}, {"lessonContent", "x"},
                                               {"teacherArrivalTime", "08:00"}, {"teacherDepartureTime", "10:00"}}),
       422},
      {"another teacher's slot", payload({{"timetableId", other_slot}}), 403},
      {"an unknown slot", payload({{"timetableId", "00000000-0000-4000-8000-000000000000"}}), 404},
  };
  for (const auto& c : cases) {
    // The case text goes into the key, so every case sends its own idempotency key.
    auto answer = f.sync(c.payload, std::string("refusal-") + c.what);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
    EXPECT_TRUE(answer.body["message"].is_string()) << c.what;
  }
  // No case created a row, the 403 and 404 cases included.
  EXPECT_EQ(f.rows(slot), 0);
  // A batch with no sessions is refused with 422.
  EXPECT_EQ(f.s.post("/api/sessions/sync", {{"sessions", json::array()}}, f.teacher).status, 422);
}

TEST(ClassSessionsHttp, ClosingChecksAreRefusedOneByOne) {
  Fixture f;
  const std::string slot = f.slot(f.t1, "6e A", "08:00", "10:00");
  auto started = f.start(slot, f.today);
  ASSERT_EQ(started.status, 201) << started.raw;
  const std::string id = started.body["id"];
  const std::string path = "/api/sessions/" + id;
  const json close = {{"status", "completed"}};
  // Merges the requested fields over status completed, so every case below is an attempt to close.
  auto with = [&](json fields) { json b = close; b.update(fields); return b; };
  struct Case {
    const char* what;
    std::function<void()> before;
    json body;
    int status;
    std::string message;
  };
  // The cases run in order on one shared session and each before hook runs just before its PATCH.
  // After the second case marks every pupil, the later refusals can only come from times or
  // content.
  const std::vector<Case> cases = {
      {"pupils unmarked", [] {}, with({{"teacherArrivalTime", "08:00"}, {"teacherDepartureTime", "10:00"},
                                       {"lessonContent", "x"}}),
       422, ""},
      {"an invalid time", [&] { f.mark_all(id); }, with({{"teacherDepartureTime", "10:75"}}), 422,
       "L'heure de départ doit être une heure valide (HH:MM)."},
      {"no arrival yet", [] {}, with({{"teacherDepartureTime", "10:00"}, {"lessonContent", "x"}}), 422,
       "L'heure d'arrivée doit être renseignée au format HH:MM."},
      {"departure before arrival", [] {},
       with({{"teacherArrivalTime", "10:05"}, {"teacherDepartureTime", "10:00"}, {"lessonContent", "x"}}), 422,
       "L'heure de départ ne peut pas précéder l'heure d'arrivée."},
      {"blank content", [] {}, with({{"teacherArrivalTime", "08:05"}, {"teacherDepartureTime", "10:00"},
                                     {"lessonContent", "   "}}),
       422, "Les notions abordées doivent être renseignées."},
      {"everything right", [] {}, with({{"teacherArrivalTime", "08:05"}, {"teacherDepartureTime", "10:00"},
                                        {"lessonContent", "Proportionnalité"}}),
       200, ""},
  };
  for (const auto& c : cases) {
    c.before();
    auto answer = f.patch(path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
    if (!c.message.empty()) {
      EXPECT_EQ(answer.body["message"], c.message) << c.what;
    }
    // A refusal changes nothing, not even the fields that were right.
    if (c.status != 200) {
      // Every refused close leaves the session in progress, whatever fields in it were valid.
      EXPECT_EQ(f.session(id)["status"], "in_progress") << c.what;
    }
  }
  json s = f.session(id);
  EXPECT_EQ(s["status"], "completed");
  // An arrival sent as bare HH:MM is stored and returned as today plus the time, here 08:05.
  EXPECT_EQ(s["teacherArrivalTime"], f.today + "T08:05:00");
  EXPECT_EQ(s["lessonContent"], "Proportionnalité");
  // A pupil outside the roster is refused on a session in progress.
  const std::string slot2 = f.slot(f.t1, "6e B", "10:00", "12:00");
  const std::string id2 = f.start(slot2, f.today).body["id"];
  // A pupil of another class is refused with 422 on a session in progress; no ignoredStudentIds
  // list is returned, as it is for sync.
  auto stranger = f.patch("/api/sessions/" + id2 + "/attendances",
                          {{"attendances", {{{"studentId", *f.pupils("6e A").begin()}, {"status", "present"}}}}});
  EXPECT_EQ(stranger.status, 422) << stranger.raw;
}

TEST(ClassSessionsHttp, AStaffStartLocksTheArrival) {
  Fixture f;
  const std::string slot = f.slot(f.t1, "6e A", "08:00", "10:00");
  const std::string busy = f.slot(f.t1, "6e B", "10:00", "12:00");
  auto body = [&](const std::string& s, const std::string& on, const std::string& at) {
    return json{{"timetableId", s}, {"sessionDate", on}, {"teacherArrivalTime", at}};
  };
  // The busy slot is started first by the teacher, so a staff start over it meets an existing
  // session.
  ASSERT_EQ(f.start(busy, f.today).status, 201);
  struct Case {
    const char* what;
    json body;
    std::string token;
    int status;
    std::string message;
  };
  // Neither the teacher nor the cashier may start a session for someone else. The hour must have
  // two digits and the session must be on the same day. An existing session gives 409, including
  // when a second staff account tries to start it again.
  const std::vector<Case> cases = {
      {"the teacher is no follower", body(slot, f.today, f.today + "T07:55:00"), f.teacher, 403, ""},
      {"the cashier is no follower", body(slot, f.today, f.today + "T07:55:00"), f.cashier, 403, ""},
      {"an hour written 8:15", body(slot, f.today, "8:15"), f.supervisor, 422, "Heure d'arrivée invalide (format HH:MM)"},
      {"another day", body(slot, f.date(7), f.date(7) + "T07:55:00"), f.supervisor, 422,
       "Une séance ne peut être démarrée pour un enseignant que le jour même."},
      {"over an existing session", body(busy, f.today, "09:58"), f.supervisor, 409, "Une séance existe déjà pour ce créneau."},
      {"the supervisor starts it", body(slot, f.today, f.today + "T07:55:00"), f.supervisor, 201, ""},
      {"not twice", body(slot, f.today, "08:00"), f.dean, 409, "Une séance existe déjà pour ce créneau."},
  };
  for (const auto& c : cases) {
    auto answer = f.s.post("/api/sessions/start-on-behalf", c.body, c.token);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
    if (!c.message.empty()) {
      EXPECT_EQ(answer.body["message"], c.message) << c.what;
    }
  }
  // The teacher finds it started, with the arrival locked: a PATCH and a replay keep it.
  auto mine = f.start(slot, f.today);
  ASSERT_EQ(mine.status, 200) << mine.raw;
  const std::string id = mine.body["id"];
  EXPECT_EQ(mine.body["startTimeLocked"], true);
  EXPECT_EQ(mine.body["startCheckStatus"], "started_by_staff");
  // The PATCH is accepted, but only the departure is saved: the locked arrival stays at 07:55, as
  // the checks below show.
  EXPECT_EQ(f.patch("/api/sessions/" + id, {{"teacherArrivalTime", "08:30"}, {"teacherDepartureTime", "09:50"}}).status,
            200);
  json replay = {{"clientId", "c0ffee00-0000-4000-8000-0000000000bb"}, {"timetableId", slot}, {"sessionDate", f.today},
                 {"status", "in_progress"}, {"teacherArrivalTime", f.today + "T09:00:00"}};
  // A replay that carries another arrival time is accepted too, and it does not move the locked
  // arrival either.
  ASSERT_EQ(f.sync(replay, "locked-1").status, 200);
  json s = f.session(id);
  EXPECT_EQ(s["teacherArrivalTime"], f.today + "T07:55:00");
  EXPECT_EQ(s["teacherDepartureTime"], f.today + "T09:50:00");

  // The monitoring names who started it.
  auto listed = f.s.get("/api/schools/" + f.school + "/sessions?from=" + f.today + "&to=" + f.today, f.supervisor);
  ASSERT_EQ(listed.status, 200) << listed.raw;
  bool found = false;
  for (const auto& item : listed.body["items"])
    if (item["id"] == id) {
      found = true;
      EXPECT_EQ(item["startedBy"], "Fabrice Zinsou");
      EXPECT_EQ(item["startCheckLabel"], "Démarrée par le personnel");
      EXPECT_EQ(item["teacher"], "Hervé Kpadonou");
      EXPECT_EQ(item["classroom"], "6ème A");
    }
  EXPECT_TRUE(found) << listed.raw;
}

TEST(ClassSessionsHttp, GroupAndJointSlotsCallTheirTrueRoster) {
  Fixture f;
  const json groups = f.s.get("/api/classrooms/" + f.classes.at("6e A") + "/groups", f.dean).body["items"];
  ASSERT_FALSE(groups.empty());
  // The test takes the first group of the class; the later EXPECT_LT assumes this group does not
  // hold every pupil.
  const std::string group = groups[0]["id"];
  const std::string group_slot = f.slot(f.t1, "6e A", "08:00", "10:00", {{"groupId", group}});
  // A joint slot hosted by one class with a second class as a guest; placing it also creates a
  // guest slot that points to the host through host_slot_id.
  const std::string joint = f.slot(f.t1, "5e A", "10:00", "12:00", {{"jointClassroomIds", {f.classes.at("4e A")}}});

  auto in_group = f.start(group_slot, f.today);
  ASSERT_EQ(in_group.status, 201) << in_group.raw;
  std::set<std::string> called;
  for (const auto& [id, _] : statuses(in_group.body)) called.insert(id);
  // The group session calls exactly the active pupils of that group, not the whole class.
  EXPECT_EQ(called, f.pupils("6e A", group));
  EXPECT_LT(called.size(), f.pupils("6e A").size());

  auto together = f.start(joint, f.today);
  ASSERT_EQ(together.status, 201) << together.raw;
  called.clear();
  for (const auto& [id, _] : statuses(together.body)) called.insert(id);
  std::set<std::string> both = f.pupils("5e A");
  for (const auto& id : f.pupils("4e A")) both.insert(id);
  // The joint roster is the union of the active pupils of both classes.
  EXPECT_EQ(called, both);
  // The answer names the joint course's classes, so that the client keeps the roster as it is;
  // a group slot names its group and no joint course.
  ASSERT_TRUE(together.body["joint"].is_object()) << together.raw;
  EXPECT_EQ(together.body["joint"]["classrooms"].size(), 2u);
  EXPECT_TRUE(together.body["group"].is_null());
  EXPECT_EQ(in_group.body["group"]["id"], group);
  EXPECT_TRUE(in_group.body["joint"].is_null());
  // The guest slot leads to the host's session: one lesson, one session.
  auto guest = f.s.app().db->query_one("SELECT id FROM timetable_slots WHERE host_slot_id = ?", {joint});
  ASSERT_TRUE(guest);
  // Starting through the guest slot answers 200 with the host's session rather than creating a
  // second one.
  auto via_guest = f.start(guest->text("id"), f.today);
  EXPECT_EQ(via_guest.status, 200);
  EXPECT_EQ(via_guest.body["id"], together.body["id"]);

  // Closing the joint session needs every pupil of both classes.
  const std::string id = together.body["id"];
  json marks = json::array();
  // Only the host class is marked, so the close below is refused unless the guest class has no
  // active pupils.
  for (const auto& pupil : f.pupils("5e A")) marks.push_back({{"studentId", pupil}, {"status", "present"}});
  ASSERT_EQ(f.patch("/api/sessions/" + id + "/attendances", {{"attendances", marks}}).status, 200);
  json close = {{"teacherArrivalTime", "10:00"}, {"teacherDepartureTime", "12:00"}, {"lessonContent", "Statistiques"},
                {"status", "completed"}};
  EXPECT_EQ(f.patch("/api/sessions/" + id, close).status, f.pupils("4e A").empty() ? 200 : 422);
  f.mark_all(id);
  EXPECT_EQ(f.patch("/api/sessions/" + id, close).status, 200);

  // Monitoring: the joint course names both classes, and a guest class's filter finds it.
  auto listed = f.s.get("/api/schools/" + f.school + "/sessions?from=" + f.today + "&to=" + f.today +
                            "&classroomId=" + f.classes.at("4e A"),
                        f.dean);
  ASSERT_EQ(listed.status, 200) << listed.raw;
  ASSERT_EQ(listed.body["items"].size(), 1u) << listed.raw;
  EXPECT_EQ(listed.body["items"][0]["classroom"], "5ème A + 4ème A");

  // The history counts the joint lesson once, with its hours from arrival to departure.
  auto history = f.s.get("/api/sessions/completed?membershipId=" + f.t1 + "&from=" + f.today + "&to=" + f.today,
                         f.teacher);
  ASSERT_EQ(history.status, 200) << history.raw;
  EXPECT_EQ(history.body["statistics"]["sessionCount"], 1);
  EXPECT_EQ(history.body["statistics"]["totalHours"], 2.0);
  EXPECT_EQ(history.body["statistics"]["totalPresent"], static_cast<std::int64_t>(both.size()));
  EXPECT_EQ(history.body["items"][0]["attendance"]["total"], static_cast<std::int64_t>(both.size()));
}

TEST(ClassSessionsHttp, WhoSeesWhat) {
  Fixture f;
  const std::string slot = f.slot(f.t1, "6e A", "08:00", "10:00");
  const std::string id = f.start(slot, f.today).body["id"];
  // A session of the second school, whose only member of the demo accounts is the director.
  auto& db = *f.s.app().db;
  const std::string second = f.s.school_id(kSaintMichel);
  auto director_there = db.query_one(
      "SELECT m.id AS id FROM memberships m JOIN users u ON u.id = m.user_id WHERE u.email = ? AND m.school_id = ?",
      {"directeur@demo.norvane.test", second});
  ASSERT_TRUE(director_there);
  // The first in-progress year found is reused for the second school's slot.
  auto year = db.query_one("SELECT id FROM academic_years WHERE in_progress = 1");
  ASSERT_TRUE(year);
  auto foreign_class = db.query_one("SELECT id FROM classrooms WHERE school_id = ? LIMIT 1", {second});
  ASSERT_TRUE(foreign_class);
  db.execute(
      "INSERT INTO timetable_slots (id, school_id, academic_year_id, membership_id, classroom_id, course_id, "
      "day_of_week, start_minute, end_minute, created_at) VALUES ('foreign-slot', ?, ?, ?, ?, 'MATH', ?, 480, 600, "
      "'2026-01-01T00:00:00Z')",
      {second, year->text("id"), director_there->text("id"), foreign_class->text("id"), f.today_day});
  db.execute(
      "INSERT INTO class_sessions (id, school_id, timetable_slot_id, membership_id, classroom_id, course_id, "
      "session_date, created_at, updated_at) VALUES ('foreign-session', ?, 'foreign-slot', ?, ?, 'MATH', ?, "
      "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
      {second, director_there->text("id"), foreign_class->text("id"), f.today});

  // A 30-day window, inside the 62-day limit that the monitoring case below goes past.
  const std::string month = "?from=" + f.date(-30) + "&to=" + f.today;
  struct Case {
    const char* what;
    std::string method, path, token;
    int status;
  };
  // Reading is open to the slot's teacher and to management, but changing is not: the dean may
  // read the session and still gets 403 on a PATCH. Another school's session, slot and monitoring
  // give 404 rather than 403.
  const std::vector<Case> cases = {
      {"the teacher reads their session", "GET", "/api/sessions/" + id, f.teacher, 200},
      {"the dean reads it", "GET", "/api/sessions/" + id, f.dean, 200},
      {"the cashier, of the management, reads it", "GET", "/api/sessions/" + id, f.cashier, 200},
      // The other teacher also directs the school: management reads every session.
      {"a teacher who directs reads it", "GET", "/api/sessions/" + id, f.other_teacher, 200},
      {"another teacher may not change it", "PATCH", "/api/sessions/" + id, f.other_teacher, 403},
      {"nor may the dean", "PATCH", "/api/sessions/" + id, f.dean, 403},
      {"another school's session", "GET", "/api/sessions/foreign-session", f.teacher, 404},
      {"another school's slot", "POST", "/api/sessions/start", f.teacher, 404},
      {"no token", "GET", "/api/sessions/" + id, "", 401},
      {"monitoring for the supervisor", "GET", "/api/schools/" + f.school + "/sessions" + month, f.supervisor, 200},
      {"62 days at most", "GET", "/api/schools/" + f.school + "/sessions?from=" + f.date(-62) + "&to=" + f.today,
       f.dean, 422},
      {"monitoring is not for the cashier", "GET", "/api/schools/" + f.school + "/sessions" + month, f.cashier, 403},
      {"nor for teachers", "GET", "/api/schools/" + f.school + "/sessions" + month, f.teacher, 403},
      {"another school's monitoring", "GET", "/api/schools/" + second + "/sessions" + month, f.dean, 404},
      {"own history", "GET", "/api/sessions/completed" + month + "&membershipId=" + f.t1, f.teacher, 200},
      {"a teacher who directs reads another's history", "GET",
       "/api/sessions/completed" + month + "&membershipId=" + f.t1, f.other_teacher, 200},
      {"a teacher's history for the dean", "GET", "/api/sessions/completed" + month + "&membershipId=" + f.t1, f.dean,
       200},
      {"the summer variant is not served", "GET",
       "/api/sessions/completed" + month + "&membershipId=" + f.t1 + "&summerCourse=1", f.teacher, 422},
  };
  for (const auto& c : cases) {
    Answer answer;
    // A GET takes only a path, a PATCH tries to change lessonContent, and every POST tries to
    // start the other school's slot.
    if (c.method == "GET") answer = f.s.get(c.path, c.token);
    else if (c.method == "PATCH") answer = f.s.patch(c.path, json{{"lessonContent", "x"}}, c.token);
    else answer = f.s.post(c.path, {{"timetableId", "foreign-slot"}, {"sessionDate", f.today}}, c.token);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.raw;
  }
  // None of the refused PATCHes changed the content, which stays empty.
  EXPECT_EQ(f.session(id)["lessonContent"], "");

  // The monitoring context lists the followed schools only.
  auto ctx = f.s.get("/api/session-monitoring/context", f.supervisor).body;
  // The supervisor follows only the demo school, the director gets both schools, and a teacher
  // gets no school and may not start sessions for others.
  EXPECT_EQ(ctx["canStartOnBehalf"], true);
  ASSERT_EQ(ctx["schools"].size(), 1u);
  EXPECT_EQ(ctx["schools"][0]["id"], f.school);
  EXPECT_EQ(f.s.get("/api/session-monitoring/context", f.director).body["schools"].size(), 2u);
  auto none = f.s.get("/api/session-monitoring/context", f.teacher).body;
  EXPECT_EQ(none["canStartOnBehalf"], false);
  EXPECT_TRUE(none["schools"].empty());
}

}  // namespace class_sessions_http_test
