/*
 * Runs the SQL of class sessions through store::Database: reading a slot with its year and class,
 * building its roster, finding, locking and inserting sessions, writing a merge, and building the
 * monitoring and history lists. Rows are read into the header's structs by column alias, so each
 * SELECT's aliases must match the names read after it. stored_state turns a session and the rows
 * of marks_of into the Stored that merge reads, and apply writes merge's result back, touching the
 * session row only while its status is in_progress. Every value is passed as a bound parameter;
 * only fixed SQL fragments are concatenated.
 */
#include "class_sessions/storage.hpp"

#include <map>
#include <set>

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::class_sessions {

namespace {
// Ends with a space so a WHERE clause can be appended directly; the column list must match what
// session_from reads.
const char* const kSessionSelect =
    "SELECT id, school_id, timetable_slot_id, membership_id, classroom_id, course_id, session_date, status, "
    "lesson_content, teacher_arrival_time, teacher_departure_time, start_time_locked, start_check_status, "
    "started_by_membership_id, client_id FROM class_sessions ";

// Nullable columns are read with optional_text; the rest are read as plain text.
Session session_from(const store::Row& r) {
  Session s;
  s.id = r.text("id");
  s.school_id = r.text("school_id");
  s.slot_id = r.text("timetable_slot_id");
  s.membership_id = r.text("membership_id");
  s.classroom_id = r.text("classroom_id");
  s.course_id = r.text("course_id");
  s.session_date = r.text("session_date");
  s.status = r.text("status");
  s.lesson_content = r.text("lesson_content");
  s.arrival = r.optional_text("teacher_arrival_time");
  s.departure = r.optional_text("teacher_departure_time");
  s.arrival_locked = r.boolean("start_time_locked");
  s.start_check_status = r.text("start_check_status");
  s.started_by = r.optional_text("started_by_membership_id");
  s.client_id = r.optional_text("client_id");
  return s;
}

// The WHERE fragment is fixed SQL supplied by the callers below, with values in `params`;
// query_one yields a single row.
std::optional<Session> one_session(store::Database& db, const std::string& where, const store::Params& params) {
  auto row = db.query_one(std::string(kSessionSelect) + where, params);
  if (!row) return std::nullopt;
  return session_from(*row);
}
}  // namespace

// Inner joins to the academic year and the classroom mean a slot missing either row is not found;
// the group is a left join, so a slot without a group gets an empty group_name. Deleted slots are
// still returned, flagged by `deleted`, for the caller to judge.
std::optional<Slot> find_slot(store::Database& db, const std::string& id) {
  auto r = db.query_one(
      "SELECT t.id AS id, t.school_id AS school_id, t.academic_year_id AS year_id, y.start_date AS year_start, "
      "y.end_date AS year_end, t.membership_id AS membership_id, t.classroom_id AS classroom_id, "
      "t.course_id AS course_id, c.level AS level, c.series AS series, c.section AS section, t.group_id AS group_id, "
      "g.name AS group_name, t.host_slot_id AS host_slot_id, t.day_of_week AS day_of_week, "
      "t.start_minute AS start_minute, t.end_minute AS end_minute, t.deleted_at AS deleted_at "
      "FROM timetable_slots t JOIN academic_years y ON y.id = t.academic_year_id "
      "JOIN classrooms c ON c.id = t.classroom_id LEFT JOIN classroom_groups g ON g.id = t.group_id WHERE t.id = ?",
      {id});
  if (!r) return std::nullopt;
  Slot s;
  s.id = r->text("id");
  s.school_id = r->text("school_id");
  s.year_id = r->text("year_id");
  s.year_start = r->text("year_start");
  s.year_end = r->text("year_end");
  s.membership_id = r->text("membership_id");
  s.classroom_id = r->text("classroom_id");
  s.course_id = r->text("course_id");
  // series and section may be null; level is read as text.
  s.classroom = {r->text("level"), r->optional_text("series"), r->optional_text("section")};
  s.group_id = r->optional_text("group_id");
  s.group_name = r->optional_text("group_name").value_or("");
  s.host_slot_id = r->optional_text("host_slot_id");
  s.day = static_cast<int>(r->integer("day_of_week"));
  s.start = static_cast<int>(r->integer("start_minute"));
  s.end = static_cast<int>(r->integer("end_minute"));
  s.deleted = !r->is_null("deleted_at");
  return s;
}

// A group slot takes active registrations of the slot's class and year that belong to that group.
// Any other slot takes active registrations of the year in the slot's class or in the class of any
// non-deleted guest slot hosted by this slot.
std::vector<Pupil> roster(store::Database& db, const Slot& slot) {
  std::string sql =
      "SELECT s.id AS student_id, s.firstname AS firstname, s.lastname AS lastname, r.id AS registration_id "
      "FROM registrations r JOIN students s ON s.id = r.student_id ";
  store::Params params;
  if (slot.group_id) {
    sql += "JOIN classroom_group_members gm ON gm.registration_id = r.id AND gm.group_id = ? "
           "WHERE r.classroom_id = ? AND r.academic_year_id = ? AND r.status = 'active' ";
    // Parameters follow the placeholder order: group, class, year.
    params = {*slot.group_id, slot.classroom_id, slot.year_id};
  } else {
    sql += "WHERE r.academic_year_id = ? AND r.status = 'active' AND (r.classroom_id = ? OR r.classroom_id IN "
           "(SELECT g.classroom_id FROM timetable_slots g WHERE g.host_slot_id = ? AND g.deleted_at IS NULL)) ";
    // Here the order is year, class, then the host slot id of the subquery.
    params = {slot.year_id, slot.classroom_id, slot.id};
  }
  // r.id breaks ties between pupils with the same names, keeping the order stable.
  sql += "ORDER BY s.lastname, s.firstname, r.id";
  std::vector<Pupil> out;
  // A pupil with several matching registrations, such as one in the host class and one in a guest
  // class, appears once, with the registration that comes first in the sort.
  std::set<std::string> seen;
  for (const auto& row : db.query(sql, params)) {
    Pupil p{row.text("student_id"), row.text("firstname"), row.text("lastname"), row.text("registration_id")};
    if (seen.insert(p.student_id).second) out.push_back(std::move(p));
  }
  return out;
}

std::optional<std::string> school_of_session(store::Database& db, const std::string& id) {
  auto row = db.query_one("SELECT school_id FROM class_sessions WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

std::optional<Session> find_session(store::Database& db, const std::string& id) {
  return one_session(db, "WHERE id = ?", {id});
}
std::optional<Session> session_of_slot(store::Database& db, const std::string& slot_id, const std::string& date) {
  return one_session(db, "WHERE timetable_slot_id = ? AND session_date = ?", {slot_id, date});
}
std::optional<Session> session_of_client(store::Database& db, const std::string& client_id) {
  return one_session(db, "WHERE client_id = ?", {client_id});
}

// The key joins slot id and date, so every caller asking for the same occurrence contends for the
// same lock; what the lock holds and for how long is up to db.lock_key.
void lock_occurrence(store::Database& db, const std::string& slot_id, const std::string& date) {
  db.lock_key("class-session:" + slot_id + ":" + date);
}

// The new row is always in_progress with empty content and no departure, with created_at equal to
// updated_at. The returned Session is filled from the same values instead of being read back, so
// its defaults must match the INSERT.
Session insert_session(store::Database& db, const Slot& slot, const std::string& date, const NewSession& f) {
  const std::string id = crypto::uuid_v4();
  const std::string now = clock::now_iso();
  db.execute(
      "INSERT INTO class_sessions (id, school_id, timetable_slot_id, membership_id, classroom_id, course_id, "
      "session_date, status, lesson_content, teacher_arrival_time, start_time_locked, start_check_status, "
      "started_by_membership_id, client_id, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, 'in_progress', '', ?, ?, ?, ?, ?, ?, ?)",
      {id, slot.school_id, slot.id, slot.membership_id, slot.classroom_id, slot.course_id, date, f.arrival,
       f.arrival_locked ? 1 : 0, f.start_check_status, f.started_by, f.client_id, now, now});
  Session s;
  s.id = id;
  s.school_id = slot.school_id;
  s.slot_id = slot.id;
  s.membership_id = slot.membership_id;
  s.classroom_id = slot.classroom_id;
  s.course_id = slot.course_id;
  s.session_date = date;
  s.status = kInProgress;
  s.arrival = f.arrival;
  s.arrival_locked = f.arrival_locked;
  s.start_check_status = f.start_check_status;
  s.started_by = f.started_by;
  s.client_id = f.client_id;
  return s;
}

std::vector<StoredMark> marks_of(store::Database& db, const std::string& session_id) {
  std::vector<StoredMark> out;
  // The inner join to students drops any mark whose student row is missing; marks come sorted by
  // last name, first name, then student id.
  for (const auto& r : db.query(
           "SELECT a.id AS id, a.student_id AS student_id, a.status AS status, a.late_arrival_time AS late_time, "
           "a.comment AS comment, a.registration_id AS registration_id, s.firstname AS firstname, "
           "s.lastname AS lastname FROM session_attendances a JOIN students s ON s.id = a.student_id "
           "WHERE a.session_id = ? ORDER BY s.lastname, s.firstname, a.student_id",
           {session_id}))
    out.push_back({r.text("id"),
                   {r.text("student_id"), r.text("status"), r.optional_text("late_time"), r.optional_text("comment")},
                   r.text("firstname"),
                   r.text("lastname"),
                   r.optional_text("registration_id")});
  return out;
}

// Copies just the fields merge reads; the marks lose their row ids, names and registrations.
Stored stored_state(const Session& s, const std::vector<StoredMark>& marks) {
  Stored out;
  out.status = s.status;
  out.lesson_content = s.lesson_content;
  out.arrival = s.arrival;
  out.departure = s.departure;
  out.arrival_locked = s.arrival_locked;
  for (const auto& m : marks) out.marks.push_back(m.mark);
  return out;
}

void apply(store::Database& db, const Session& session, const Merge& merge, const std::vector<Pupil>& roster) {
  const std::string now = clock::now_iso();
  // All upserts go in one multi-row INSERT with eight placeholders per mark, in the same order as
  // the column list.
  if (!merge.upserts.empty()) {
    // One statement for the whole roll call.
    std::string sql =
        "INSERT INTO session_attendances (id, session_id, student_id, registration_id, status, late_arrival_time, "
        "comment, updated_at) VALUES ";
    store::Params params;
    for (std::size_t i = 0; i < merge.upserts.size(); ++i) {
      const Mark& m = merge.upserts[i];
      std::optional<std::string> registration;
      // A pupil not found in `roster` gets a null registration; if a student id appeared twice,
      // the last match would win.
      for (const auto& p : roster)
        if (p.student_id == m.student_id) registration = p.registration_id;
      sql += i ? ", (?, ?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?, ?)";
      for (store::Value v : {store::Value(crypto::uuid_v4()), store::Value(session.id), store::Value(m.student_id),
                             store::Value(registration), store::Value(m.status), store::Value(m.late_time),
                             store::Value(m.comment), store::Value(now)})
        params.push_back(std::move(v));
    }
    // A pupil already marked in this session keeps the row's existing id and gets its status, late
    // time, comment, registration and timestamp replaced; the fresh uuid is used only for new
    // rows. ON CONFLICT on these columns needs a unique key over (session_id, student_id).
    sql +=
        " ON CONFLICT (session_id, student_id) DO UPDATE SET status = excluded.status, "
        "late_arrival_time = excluded.late_arrival_time, comment = excluded.comment, "
        "registration_id = excluded.registration_id, updated_at = excluded.updated_at";
    db.execute(sql, params);
  }
  // updated_at is always written, so the UPDATE runs even when the merge changes no session field.
  std::string sets = "updated_at = ?";
  store::Params params = {now};
  if (merge.lesson_content) {
    sets += ", lesson_content = ?";
    params.push_back(*merge.lesson_content);
  }
  if (merge.arrival) {
    sets += ", teacher_arrival_time = ?";
    // *merge.arrival is itself optional; an inner nullopt clears the stored time.
    params.push_back(*merge.arrival);
  }
  if (merge.departure) {
    sets += ", teacher_departure_time = ?";
    params.push_back(*merge.departure);
  }
  if (merge.complete) {
    // completed_at takes the same timestamp as updated_at.
    sets += ", status = 'completed', completed_at = ?";
    params.push_back(now);
  }
  // The session id goes last, matching the WHERE placeholder after every SET placeholder.
  params.push_back(session.id);
  // Only a session still in progress changes: a closed one stays as it was closed.
  db.execute("UPDATE class_sessions SET " + sets + " WHERE id = ? AND status = 'in_progress'", params);
}

void set_client_id(store::Database& db, const std::string& session_id, const std::string& client_id) {
  // Fills client_id only when none is set; an existing one is never overwritten.
  db.execute("UPDATE class_sessions SET client_id = ? WHERE id = ? AND client_id IS NULL", {client_id, session_id});
}

// Inner joins to slot, classroom, membership and user drop sessions missing any of them; the
// starter is a left join, so started_by stays unset when it has no membership or user. Dates are
// compared as strings, both bounds inclusive.
std::vector<Monitored> monitored_sessions(store::Database& db, const MonitorFilter& f) {
  std::string sql =
      "SELECT s.id AS id, s.timetable_slot_id AS slot_id, s.session_date AS session_date, s.status AS status, "
      "u.firstname AS firstname, u.lastname AS lastname, s.course_id AS course_id, c.level AS level, "
      "c.series AS series, c.section AS section, s.start_check_status AS start_check_status, "
      "t.start_minute AS start_minute, t.end_minute AS end_minute, s.teacher_arrival_time AS arrival, "
      "s.teacher_departure_time AS departure, su.firstname AS by_firstname, su.lastname AS by_lastname "
      "FROM class_sessions s JOIN timetable_slots t ON t.id = s.timetable_slot_id "
      "JOIN classrooms c ON c.id = s.classroom_id JOIN memberships m ON m.id = s.membership_id "
      "JOIN users u ON u.id = m.user_id LEFT JOIN memberships sm ON sm.id = s.started_by_membership_id "
      "LEFT JOIN users su ON su.id = sm.user_id "
      "WHERE s.school_id = ? AND s.session_date >= ? AND s.session_date <= ? ";
  store::Params params = {f.school_id, f.from, f.to};
  if (f.classroom_id) {
    // Matches a session held in the class or hosting a non-deleted guest slot of the class, hence
    // the class id is bound twice.
    sql += "AND (s.classroom_id = ? OR EXISTS (SELECT 1 FROM timetable_slots g WHERE g.host_slot_id = "
           "s.timetable_slot_id AND g.classroom_id = ? AND g.deleted_at IS NULL)) ";
    params.push_back(*f.classroom_id);
    params.push_back(*f.classroom_id);
  }
  if (f.membership_id) {
    sql += "AND s.membership_id = ? ";
    params.push_back(*f.membership_id);
  }
  sql += "ORDER BY s.session_date, t.start_minute, c.level, c.series, c.section, s.id";
  std::vector<Monitored> out;
  std::vector<std::string> slot_ids;
  for (const auto& r : db.query(sql, params)) {
    Monitored m;
    m.id = r.text("id");
    m.slot_id = r.text("slot_id");
    m.session_date = r.text("session_date");
    m.status = r.text("status");
    m.teacher = r.text("firstname") + " " + r.text("lastname");
    m.course_id = r.text("course_id");
    m.classroom = classrooms::full_name({r.text("level"), r.optional_text("series"), r.optional_text("section")});
    m.start_check_status = r.text("start_check_status");
    m.start = static_cast<int>(r.integer("start_minute"));
    m.end = static_cast<int>(r.integer("end_minute"));
    m.arrival = r.optional_text("arrival");
    m.departure = r.optional_text("departure");
    if (!r.is_null("by_firstname")) m.started_by = r.text("by_firstname") + " " + r.text("by_lastname");
    out.push_back(std::move(m));
  }
  // A joint course names every class it gathers: "Terminale D 1 + Terminale D 2".
  if (!out.empty()) {
    std::set<std::string> hosts;
    for (const auto& m : out) hosts.insert(m.slot_id);
    std::string in;
    store::Params ids;
    for (const auto& h : hosts) {
      in += in.empty() ? "?" : ", ?";
      ids.push_back(h);
    }
    std::multimap<std::string, std::string> guests;
    for (const auto& r : db.query("SELECT g.host_slot_id AS host, c.level AS level, c.series AS series, "
                                  "c.section AS section FROM timetable_slots g JOIN classrooms c ON c.id = "
                                  "g.classroom_id WHERE g.deleted_at IS NULL AND g.host_slot_id IN (" +
                                      in + ") ORDER BY c.level, c.series, c.section",
                                  ids))
      guests.emplace(r.text("host"),
                     classrooms::full_name({r.text("level"), r.optional_text("series"), r.optional_text("section")}));
    if (!guests.empty())
      for (auto& m : out) {
        // Slots hosting no guest slot keep their own class name only.
        auto [a, b] = guests.equal_range(m.slot_id);
        for (auto it = a; it != b; ++it) m.classroom += " + " + it->second;
      }
  }
  return out;
}

std::vector<Completed> completed_sessions(store::Database& db, const std::string& membership_id,
                                          const std::string& from, const std::string& to) {
  std::vector<Completed> out;
  // Three correlated counts, one per status, are taken for each completed session in the inclusive
  // date range.
  for (const auto& r : db.query(
           "SELECT s.id AS id, s.session_date AS session_date, s.course_id AS course_id, c.level AS level, "
           "c.series AS series, c.section AS section, s.lesson_content AS lesson_content, "
           "s.teacher_arrival_time AS arrival, s.teacher_departure_time AS departure, t.start_minute AS start_minute, "
           "t.end_minute AS end_minute, "
           "(SELECT COUNT(*) FROM session_attendances a WHERE a.session_id = s.id AND a.status = 'present') AS present, "
           "(SELECT COUNT(*) FROM session_attendances a WHERE a.session_id = s.id AND a.status = 'late') AS late, "
           "(SELECT COUNT(*) FROM session_attendances a WHERE a.session_id = s.id AND a.status = 'absent') AS absent "
           "FROM class_sessions s JOIN timetable_slots t ON t.id = s.timetable_slot_id "
           "JOIN classrooms c ON c.id = s.classroom_id "
           "WHERE s.membership_id = ? AND s.status = 'completed' AND s.session_date >= ? AND s.session_date <= ? "
           "ORDER BY s.session_date DESC, t.start_minute, s.id",
           {membership_id, from, to})) {
    Completed c;
    c.id = r.text("id");
    c.session_date = r.text("session_date");
    c.course_id = r.text("course_id");
    c.classroom = classrooms::full_name({r.text("level"), r.optional_text("series"), r.optional_text("section")});
    auto content = r.text("lesson_content");
    // Empty content is left unset rather than sent as an empty string.
    if (!content.empty()) c.lesson_content = content;
    c.arrival = r.optional_text("arrival");
    c.departure = r.optional_text("departure");
    c.start = static_cast<int>(r.integer("start_minute"));
    c.end = static_cast<int>(r.integer("end_minute"));
    c.present = r.integer("present");
    c.late = r.integer("late");
    c.absent = r.integer("absent");
    // total is the sum of the three statuses, so a mark with any other status is not counted.
    c.total = c.present + c.late + c.absent;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<SchoolRef> followed_schools(store::Database& db, const std::string& user_id, const auth::RoleTest& test) {
  // Keyed by (name, id): schools come out sorted by name, and two schools with the same name stay
  // apart. The roles of every membership the user holds in a school are pooled.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> held;  // (name, id) → roles
  // The inner join to membership_roles means a membership without any role gives no row at all.
  for (const auto& r : db.query(
           "SELECT sc.id AS id, sc.name AS name, mr.role AS role FROM memberships m JOIN schools sc ON sc.id = "
           "m.school_id JOIN membership_roles mr ON mr.membership_id = m.id WHERE m.user_id = ?",
           {user_id}))
    held[{r.text("name"), r.text("id")}].push_back(r.text("role"));
  std::vector<SchoolRef> out;
  for (const auto& [school, roles] : held)
    if (test.passes(roles)) out.push_back({school.second, school.first});
  return out;
}

}  // namespace norvane::class_sessions
