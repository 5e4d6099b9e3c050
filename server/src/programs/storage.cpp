/*
 * Reads and writes programmes, their items and the ticks sessions put on them, through
 * store::Database queries with positional parameters. Programme and item rows become records
 * through the helpers below, and those helpers must follow the structs' field order. Writes that
 * touch several tables run as separate statements, ordered so that ticks go before the items they
 * name and sub-items before chapters. coverage_of gathers items, sessions and ticks in one query,
 * and progress_of hands them to compute_progress, which does all the figuring.
 */
#include "programs/storage.hpp"

#include <algorithm>
#include <set>

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::programs {

namespace {
// The shared column list ends with a space so that each caller can append its WHERE clause
// straight after it.
const char* const kProgramSelect =
    "SELECT id, school_id, classroom_id, course_id, academic_year_id, description, created_at, updated_at "
    "FROM subject_programs ";

// The aggregate follows Program's field order: id, school, class, course, year, description, then
// the two timestamps. If the struct is reordered, the values land in the wrong fields without any
// error.
Program program_from(const store::Row& row) {
  return {row.text("id"),        row.text("school_id"),          row.text("classroom_id"),
          row.text("course_id"), row.text("academic_year_id"),   row.optional_text("description"),
          row.text("created_at"), row.text("updated_at")};
}

// Fields follow ItemRecord's order. parent_id and expected_duration_hours may be NULL, and they
// are read as empty optionals.
ItemRecord item_from(const store::Row& row) {
  return {row.text("id"), row.optional_text("parent_id"), row.text("title"), row.integer("position"),
          row.optional_integer("expected_duration_hours")};
}

// No row means the id is unknown, and the resolvers report that as no school.
std::optional<std::string> school_from(std::optional<store::Row> row) {
  if (!row) return std::nullopt;
  return row->text("school_id");
}
}  // namespace

std::optional<std::string> school_of_program(store::Database& db, const std::string& program_id) {
  return school_from(db.query_one("SELECT school_id FROM subject_programs WHERE id = ?", {program_id}));
}

// An item has no school column of its own, so the school is reached through the item's programme.
std::optional<std::string> school_of_item(store::Database& db, const std::string& item_id) {
  return school_from(db.query_one(
      "SELECT p.school_id AS school_id FROM program_items i JOIN subject_programs p ON p.id = i.program_id "
      "WHERE i.id = ?",
      {item_id}));
}

std::optional<std::string> school_of_session(store::Database& db, const std::string& session_id) {
  return school_from(db.query_one("SELECT school_id FROM class_sessions WHERE id = ?", {session_id}));
}

std::optional<Program> find_program(store::Database& db, const std::string& id) {
  auto row = db.query_one(std::string(kProgramSelect) + "WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return program_from(*row);
}

// At most one row can match, because (classroom, course, year) is the unique key that
// open_program's conflict clause relies on.
std::optional<Program> find_program_for(store::Database& db, const std::string& classroom_id,
                                        const std::string& course_id, const std::string& year_id) {
  auto row = db.query_one(
      std::string(kProgramSelect) + "WHERE classroom_id = ? AND course_id = ? AND academic_year_id = ?",
      {classroom_id, course_id, year_id});
  if (!row) return std::nullopt;
  return program_from(*row);
}

// Results are keyed by course id. The unique key on (classroom, course, year) leaves one programme
// per course for a given class and year.
std::map<std::string, Program> programs_of_classroom(store::Database& db, const std::string& classroom_id,
                                                     const std::string& year_id) {
  std::map<std::string, Program> out;
  for (const auto& row :
       db.query(std::string(kProgramSelect) + "WHERE classroom_id = ? AND academic_year_id = ?", {classroom_id, year_id})) {
    Program p = program_from(row);
    out.emplace(p.course_id, std::move(p));
  }
  return out;
}

Opened open_program(store::Database& db, const std::string& school_id, const std::string& classroom_id,
                    const std::string& course_id, const std::string& year_id,
                    const std::optional<std::string>& description) {
  const std::string id = crypto::uuid_v4();
  const std::string now = clock::now_iso();
  // The unique key settles two openings at the same time: the second inserts nothing
  // (waiting for the first to commit on PostgreSQL) and reads the row the first made.
  const auto inserted = db.execute(
      "INSERT INTO subject_programs (id, school_id, classroom_id, course_id, academic_year_id, description, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (classroom_id, course_id, academic_year_id) DO NOTHING",
      {id, school_id, classroom_id, course_id, year_id, description, now, now});
  // The row is read back in both cases. After a fresh insert this returns the new row. After a
  // conflict it returns the row the other opening made, and the id generated above goes unused.
  auto found = find_program_for(db, classroom_id, course_id, year_id);
  if (!found) throw std::runtime_error("subject programme neither inserted nor found");
  // created is true only when this call's own insert added the row.
  return {*found, inserted > 0};
}

void set_description(store::Database& db, const std::string& program_id,
                     const std::optional<std::string>& description) {
  db.execute("UPDATE subject_programs SET description = ?, updated_at = ? WHERE id = ?",
             {description, clock::now_iso(), program_id});
}

// Ticks are removed first, then sub-items, then chapters, then the programme itself, so that no
// row is removed while another row still names it.
void delete_program(store::Database& db, const std::string& program_id) {
  db.execute(
      "DELETE FROM session_program_items WHERE item_id IN (SELECT id FROM program_items WHERE program_id = ?)",
      {program_id});
  db.execute("DELETE FROM program_items WHERE program_id = ? AND parent_id IS NOT NULL", {program_id});
  db.execute("DELETE FROM program_items WHERE program_id = ?", {program_id});
  db.execute("DELETE FROM subject_programs WHERE id = ?", {program_id});
}

void lock_program(store::Database& db, const std::string& program_id) { db.lock_key("program:" + program_id); }

// Only updated_at changes; program_json returns it as updatedAt.
void touch_program(store::Database& db, const std::string& program_id) {
  db.execute("UPDATE subject_programs SET updated_at = ? WHERE id = ?", {clock::now_iso(), program_id});
}

std::optional<Item> find_item(store::Database& db, const std::string& item_id) {
  auto row = db.query_one(
      "SELECT id, program_id, parent_id, title, position, expected_duration_hours FROM program_items WHERE id = ?",
      {item_id});
  if (!row) return std::nullopt;
  return Item{item_from(*row), row->text("program_id")};
}

// Rows are ordered by position then id, the same sibling order compute_progress uses. Chapters and
// sub-items come mixed in one flat list.
std::vector<ItemRecord> items_of(store::Database& db, const std::string& program_id) {
  std::vector<ItemRecord> out;
  for (const auto& row : db.query(
           "SELECT id, parent_id, title, position, expected_duration_hours FROM program_items WHERE program_id = ? "
           "ORDER BY position, id",
           {program_id}))
    out.push_back(item_from(row));
  return out;
}

std::int64_t item_count(store::Database& db, const std::string& program_id) {
  // Chapters and sub-items are counted alike.
  return db.query_one("SELECT COUNT(*) AS n FROM program_items WHERE program_id = ?", {program_id})->integer("n");
}

bool has_children(store::Database& db, const std::string& item_id) {
  // LIMIT 1 stops at the first child found, since only presence matters.
  return db.query_one("SELECT id FROM program_items WHERE parent_id = ? LIMIT 1", {item_id}).has_value();
}

std::string add_item(store::Database& db, const std::string& program_id, const std::optional<std::string>& parent_id,
                     const std::string& title) {
  // Siblings are the parent's children, or the programme's chapters when there is no parent. With
  // no siblings, MAX still returns one row whose value is NULL.
  auto last = parent_id ? db.query_one("SELECT MAX(position) AS p FROM program_items WHERE parent_id = ?", {*parent_id})
                        : db.query_one(
                              "SELECT MAX(position) AS p FROM program_items WHERE program_id = ? AND parent_id IS NULL",
                              {program_id});
  // An empty MAX reads as no value, so the new item takes position 0; otherwise it takes one past
  // the largest. For example, siblings at 0, 1 and 4 give the new item position 5.
  const std::optional<std::int64_t> max = last ? last->optional_integer("p") : std::nullopt;
  // A parent with no child yet was a leaf, and only in that case do its ticks need to move.
  const bool first_child = parent_id && !max;
  const std::string id = crypto::uuid_v4();
  db.execute(
      "INSERT INTO program_items (id, program_id, parent_id, title, position, expected_duration_hours, created_at) "
      "VALUES (?, ?, ?, ?, ?, NULL, ?)",
      {id, program_id, parent_id, title, max ? *max + 1 : 0, clock::now_iso()});
  // Each session's tick on the chapter is copied to the new sub-item, then the chapter's ticks are
  // dropped, since ticks on a non-leaf are ignored. A chapter ticked by sessions A and B ends with
  // A and B ticking its sub-item.
  if (first_child) {
    db.execute("INSERT INTO session_program_items (session_id, item_id) SELECT session_id, ? FROM session_program_items "
               "WHERE item_id = ?",
               {id, *parent_id});
    db.execute("DELETE FROM session_program_items WHERE item_id = ?", {*parent_id});
  }
  return id;
}

void rename_item(store::Database& db, const std::string& item_id, const std::string& title) {
  db.execute("UPDATE program_items SET title = ? WHERE id = ?", {title, item_id});
}

void set_expected_hours(store::Database& db, const std::string& item_id, std::optional<std::int64_t> hours) {
  db.execute("UPDATE program_items SET expected_duration_hours = ? WHERE id = ?", {hours, item_id});
}

void delete_item(store::Database& db, const std::string& item_id) {
  // Ticks on the item and on its direct sub-items go first, then those sub-items, then the item.
  // Only one level below the item is reached.
  db.execute(
      "DELETE FROM session_program_items WHERE item_id = ? OR item_id IN (SELECT id FROM program_items WHERE "
      "parent_id = ?)",
      {item_id, item_id});
  db.execute("DELETE FROM program_items WHERE parent_id = ?", {item_id});
  db.execute("DELETE FROM program_items WHERE id = ?", {item_id});
}

Coverage coverage_of(store::Database& db, const std::string& program_id) {
  Coverage out;
  out.items = items_of(db, program_id);
  std::set<std::string> seen;
  // The query returns one row per tick, ordered by session date then session id. Every row adds a
  // tick, but the seen set keeps one SessionRecord per session, built from that session's first
  // row. Sessions with no tick on this programme never appear.
  for (const auto& row : db.query(
           "SELECT spi.item_id AS item_id, s.id AS session_id, s.status AS status, "
           "s.teacher_arrival_time AS arrival, s.teacher_departure_time AS departure, "
           "t.start_minute AS start_minute, t.end_minute AS end_minute "
           "FROM session_program_items spi JOIN program_items i ON i.id = spi.item_id "
           "JOIN class_sessions s ON s.id = spi.session_id JOIN timetable_slots t ON t.id = s.timetable_slot_id "
           "WHERE i.program_id = ? ORDER BY s.session_date, s.id",
           {program_id})) {
    const std::string session_id = row.text("session_id");
    out.ticks.push_back({session_id, row.text("item_id")});
    if (!seen.insert(session_id).second) continue;
    const std::string status = row.text("status");
    // A status other than completed or cancelled, such as in_progress, leaves both flags false, so
    // the session covers leaves but adds no hours.
    out.sessions.push_back({session_id, status == "completed", status == "cancelled",
                            session_minutes(row.optional_text("arrival"), row.optional_text("departure"),
                                            static_cast<int>(row.integer("start_minute")),
                                            static_cast<int>(row.integer("end_minute")))});
  }
  return out;
}

ProgramProgress progress_of(store::Database& db, const std::string& program_id) {
  auto c = coverage_of(db, program_id);
  // The figures are derived from the coverage without any further query.
  return compute_progress(c.items, c.sessions, c.ticks);
}

std::vector<std::string> courses_of_classroom(store::Database& db, const std::string& classroom_id,
                                              const std::string& year_id) {
  std::vector<std::string> out;
  // Slots with deleted_at set are skipped. DISTINCT with the ordering yields each course once,
  // sorted by id.
  for (const auto& row : db.query(
           "SELECT DISTINCT course_id FROM timetable_slots WHERE classroom_id = ? AND academic_year_id = ? "
           "AND deleted_at IS NULL ORDER BY course_id",
           {classroom_id, year_id}))
    out.push_back(row.text("course_id"));
  return out;
}

std::optional<Session> find_session(store::Database& db, const std::string& session_id) {
  // The academic year comes from the session's slot. Because of the inner join, a session whose
  // slot row is missing is not found.
  auto row = db.query_one(
      "SELECT s.id AS id, s.school_id AS school_id, s.membership_id AS membership_id, s.classroom_id AS classroom_id, "
      "s.course_id AS course_id, t.academic_year_id AS year_id, s.status AS status "
      "FROM class_sessions s JOIN timetable_slots t ON t.id = s.timetable_slot_id WHERE s.id = ?",
      {session_id});
  if (!row) return std::nullopt;
  return Session{row->text("id"),        row->text("school_id"), row->text("membership_id"), row->text("classroom_id"),
                 row->text("course_id"), row->text("year_id"),   row->text("status")};
}

void replace_session_ticks(store::Database& db, const std::string& session_id,
                           const std::vector<std::string>& item_ids) {
  // Clearing first makes the ticks exactly item_ids. The conflict clause makes an id repeated in
  // item_ids insert once instead of failing.
  db.execute("DELETE FROM session_program_items WHERE session_id = ?", {session_id});
  for (const auto& id : item_ids)
    db.execute(
        "INSERT INTO session_program_items (session_id, item_id) VALUES (?, ?) ON CONFLICT (session_id, item_id) "
        "DO NOTHING",
        {session_id, id});
}

}  // namespace norvane::programs
