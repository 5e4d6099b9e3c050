/*
 * Reads and writes exercises, their per-pupil completions and punishments through store::Database
 * with parameterised SQL, and answers the lookups that callers check requests against. Exercise
 * and punishment reads share one SELECT prefix each, to which a WHERE clause is appended, and a
 * mapper per prefix reads the columns by their aliases. Inserts create a UUID and stamp created_at
 * and updated_at with the same instant. Completions are written by reading the pupil's row under a
 * row lock and then updating or inserting it. Nothing here opens or commits a transaction.
 */
#include "homework/storage.hpp"

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::homework {

namespace {

// No row means no such record, so nullopt. Otherwise the row's school_id column is returned.
std::optional<std::string> school_from(std::optional<store::Row> row) {
  if (!row) return std::nullopt;
  return row->text("school_id");
}

// Completed ticks and roster size, per exercise, counted over the roster only: a pupil who
// left the class no longer counts.
const char* const kExerciseSelect =
    "SELECT e.id AS id, e.school_id AS school_id, e.classroom_id AS classroom_id, e.course_id AS course_id, "
    "e.academic_period_id AS period_id, p.academic_year_id AS year_id, e.membership_id AS membership_id, "
    "e.title AS title, e.description AS description, e.exercise_date AS exercise_date, e.due_date AS due_date, "
    "(SELECT COUNT(*) FROM exercise_completions c JOIN registrations r ON r.student_id = c.student_id "
    " AND r.classroom_id = e.classroom_id AND r.academic_year_id = p.academic_year_id AND r.status = 'active' "
    " WHERE c.exercise_id = e.id AND c.is_completed = 1) AS completion_count, "
    "(SELECT COUNT(*) FROM registrations r WHERE r.classroom_id = e.classroom_id "
    " AND r.academic_year_id = p.academic_year_id AND r.status = 'active') AS total_students "
    "FROM exercises e JOIN academic_periods p ON p.id = e.academic_period_id ";

// Reads by the aliases of kExerciseSelect, so renaming an alias there breaks this mapper. year_id
// comes from the joined period, not from the exercise row.
Exercise exercise_from(const store::Row& row) {
  Exercise e;
  e.id = row.text("id");
  e.school_id = row.text("school_id");
  e.classroom_id = row.text("classroom_id");
  e.course_id = row.text("course_id");
  e.period_id = row.text("period_id");
  e.year_id = row.text("year_id");
  e.membership_id = row.text("membership_id");
  e.fields = {row.text("title"), row.optional_text("description"), row.text("exercise_date"),
              row.optional_text("due_date")};
  e.completion_count = row.integer("completion_count");
  e.total_students = row.integer("total_students");
  return e;
}

// The inner join on students drops any punishment whose student row is absent, from both single
// reads and lists. The trailing space lets a WHERE clause be appended directly.
const char* const kPunishmentSelect =
    "SELECT p.id AS id, p.school_id AS school_id, p.classroom_id AS classroom_id, p.course_id AS course_id, "
    "p.student_id AS student_id, s.firstname AS firstname, s.lastname AS lastname, p.membership_id AS membership_id, "
    "p.status AS status, p.type AS type, p.reason AS reason, p.description AS description, "
    "p.punishment_date AS punishment_date, p.due_date AS due_date, p.points_to_deduct AS points "
    "FROM punishments p JOIN students s ON s.id = p.student_id ";

// course_id, description, due_date and points are read as optional, so NULL columns become nullopt
// instead of empty values.
Punishment punishment_from(const store::Row& row) {
  Punishment p;
  p.id = row.text("id");
  p.school_id = row.text("school_id");
  p.classroom_id = row.text("classroom_id");
  p.course_id = row.optional_text("course_id");
  p.student_id = row.text("student_id");
  p.firstname = row.text("firstname");
  p.lastname = row.text("lastname");
  p.membership_id = row.text("membership_id");
  p.status = row.text("status");
  p.fields = {row.text("type"),        row.text("reason"),           row.optional_text("description"),
              row.text("punishment_date"), row.optional_text("due_date"), row.optional_integer("points")};
  return p;
}

}  // namespace

std::optional<std::string> school_of_exercise(store::Database& db, const std::string& exercise_id) {
  return school_from(db.query_one("SELECT school_id FROM exercises WHERE id = ?", {exercise_id}));
}

std::optional<std::string> school_of_punishment(store::Database& db, const std::string& punishment_id) {
  return school_from(db.query_one("SELECT school_id FROM punishments WHERE id = ?", {punishment_id}));
}

// Returns the period with its school and year, or nullopt when the id matches no row.
std::optional<PeriodRow> find_period(store::Database& db, const std::string& period_id) {
  auto row = db.query_one("SELECT id, school_id, academic_year_id, name FROM academic_periods WHERE id = ?",
                          {period_id});
  if (!row) return std::nullopt;
  return PeriodRow{row->text("id"), row->text("school_id"), row->text("academic_year_id"), row->text("name")};
}

bool teaches_course(store::Database& db, const std::string& membership_id, const std::string& classroom_id,
                    const std::string& course_id, const std::string& year_id) {
  // Only slots whose deleted_at is NULL count. LIMIT 1 is enough because only the existence of a
  // matching slot is answered.
  return db
      .query_one(
          "SELECT id FROM timetable_slots WHERE membership_id = ? AND classroom_id = ? AND course_id = ? "
          "AND academic_year_id = ? AND deleted_at IS NULL LIMIT 1",
          {membership_id, classroom_id, course_id, year_id})
      .has_value();
}

std::optional<Exercise> find_exercise(store::Database& db, const std::string& id) {
  auto row = db.query_one(std::string(kExerciseSelect) + "WHERE e.id = ?", {id});
  if (!row) return std::nullopt;
  return exercise_from(*row);
}

std::vector<Exercise> exercises_of(store::Database& db, const std::string& classroom_id, const std::string& course_id,
                                   const std::string& period_id) {
  std::vector<Exercise> out;
  // created_at and then id break ties between exercises of the same day, so the order is stable
  // from one call to the next.
  for (const auto& row : db.query(std::string(kExerciseSelect) +
                                      "WHERE e.classroom_id = ? AND e.course_id = ? AND e.academic_period_id = ? "
                                      "ORDER BY e.exercise_date DESC, e.created_at DESC, e.id",
                                  {classroom_id, course_id, period_id}))
    out.push_back(exercise_from(row));
  return out;
}

// Ignores e.id, e.year_id and the two counts. The row gets a fresh UUID, which is returned to the
// caller.
std::string insert_exercise(store::Database& db, const Exercise& e) {
  const std::string id = crypto::uuid_v4();
  const std::string now = clock::now_iso();
  db.execute(
      "INSERT INTO exercises (id, school_id, classroom_id, course_id, academic_period_id, membership_id, title, "
      "description, exercise_date, due_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, e.school_id, e.classroom_id, e.course_id, e.period_id, e.membership_id, e.fields.title,
       e.fields.description, e.fields.date, e.fields.due_date, now, now});
  return id;
}

// Changes only the four editable fields and updated_at. Class, course, period and author stay as
// they were.
void update_exercise(store::Database& db, const std::string& id, const ExerciseFields& f) {
  db.execute("UPDATE exercises SET title = ?, description = ?, exercise_date = ?, due_date = ?, updated_at = ? "
             "WHERE id = ?",
             {f.title, f.description, f.date, f.due_date, clock::now_iso(), id});
}

void delete_exercise(store::Database& db, const std::string& id) {
  // The completions are removed first, so no completion row is left referring to the deleted
  // exercise id.
  db.execute("DELETE FROM exercise_completions WHERE exercise_id = ?", {id});
  db.execute("DELETE FROM exercises WHERE id = ?", {id});
}

std::vector<CompletionRow> completion_rows(store::Database& db, const Exercise& exercise) {
  std::vector<CompletionRow> out;
  // The query starts from active registrations and LEFT JOINs the completions, so a pupil who has
  // never been ticked still gets a row, with a null completion.
  for (const auto& row : db.query(
           "SELECT s.id AS student_id, s.firstname AS firstname, s.lastname AS lastname, r.id AS registration_id, "
           "c.id AS completion_id, c.is_completed AS is_completed, c.completed_at AS completed_at, "
           "c.comment AS comment "
           "FROM registrations r JOIN students s ON s.id = r.student_id "
           "LEFT JOIN exercise_completions c ON c.exercise_id = ? AND c.student_id = s.id "
           "WHERE r.classroom_id = ? AND r.academic_year_id = ? AND r.status = 'active' "
           "ORDER BY s.lastname, s.firstname, r.id",
           {exercise.id, exercise.classroom_id, exercise.year_id})) {
    CompletionRow c;
    c.student_id = row.text("student_id");
    c.firstname = row.text("firstname");
    c.lastname = row.text("lastname");
    c.registration_id = row.text("registration_id");
    c.completion_id = row.optional_text("completion_id");
    // With no completion row, is_completed is NULL and the pupil reads as not done.
    c.completed = row.optional_integer("is_completed").value_or(0) != 0;
    c.completed_at = row.optional_text("completed_at");
    c.comment = row.optional_text("comment");
    out.push_back(std::move(c));
  }
  return out;
}

void lock_exercise(store::Database& db, const std::string& exercise_id) { db.lock_key("exercise:" + exercise_id); }

void save_completion(store::Database& db, const std::string& exercise_id, const CompletionChange& change) {
  const std::string now = clock::now_iso();
  // The row_lock() suffix locks the pupil's existing completion row for the rest of the
  // transaction, so the read and the write below act on the same state.
  auto existing = db.query_one(
      std::string("SELECT id, is_completed, completed_at FROM exercise_completions WHERE exercise_id = ? "
                  "AND student_id = ?") +
          db.row_lock(),
      {exercise_id, change.student_id});
  std::optional<std::string> completed_at;
  // The stored time is kept only if the row was already ticked and has one. If the row was ticked
  // at T and is ticked again, T stays. If it was unticked, or ticked with no time, it gets now. An
  // untick leaves completed_at empty, which clears it.
  if (change.completed)
    completed_at = existing && existing->integer("is_completed") != 0 && existing->optional_text("completed_at")
                       ? existing->optional_text("completed_at")
                       : std::optional<std::string>(now);
  if (existing) {
    // registration_id and comment are overwritten with the change's values, so an absent comment
    // clears the stored one.
    db.execute("UPDATE exercise_completions SET registration_id = ?, is_completed = ?, completed_at = ?, comment = ?, "
               "updated_at = ? WHERE id = ?",
               {change.registration_id, change.completed ? 1 : 0, completed_at, change.comment, now,
                existing->text("id")});
  } else {
    db.execute("INSERT INTO exercise_completions (id, exercise_id, student_id, registration_id, is_completed, "
               "completed_at, comment, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {crypto::uuid_v4(), exercise_id, change.student_id, change.registration_id, change.completed ? 1 : 0,
                completed_at, change.comment, now});
  }
}

std::optional<Punishment> find_punishment(store::Database& db, const std::string& id) {
  auto row = db.query_one(std::string(kPunishmentSelect) + "WHERE p.id = ?", {id});
  if (!row) return std::nullopt;
  return punishment_from(*row);
}

std::vector<Punishment> punishments_of(store::Database& db, const std::string& classroom_id,
                                       const std::optional<std::string>& membership_id) {
  std::vector<Punishment> out;
  const std::string order = " ORDER BY p.punishment_date DESC, p.created_at DESC, p.id";
  // With a membership, only that teacher's punishments in the class are listed. Without one, all
  // of the class's punishments are listed. Both use the same newest-first order with created_at
  // and id as tie-breaks.
  auto rows = membership_id
                  ? db.query(std::string(kPunishmentSelect) + "WHERE p.classroom_id = ? AND p.membership_id = ?" + order,
                             {classroom_id, *membership_id})
                  : db.query(std::string(kPunishmentSelect) + "WHERE p.classroom_id = ?" + order, {classroom_id});
  for (const auto& row : rows) out.push_back(punishment_from(row));
  return out;
}

std::string insert_punishment(store::Database& db, const Punishment& p) {
  const std::string id = crypto::uuid_v4();
  const std::string now = clock::now_iso();
  // The status is taken as given on p, and p.id is ignored in favour of a fresh UUID.
  db.execute(
      "INSERT INTO punishments (id, school_id, classroom_id, course_id, student_id, membership_id, type, status, "
      "reason, description, punishment_date, due_date, points_to_deduct, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, p.school_id, p.classroom_id, p.course_id, p.student_id, p.membership_id, p.fields.type, p.status,
       p.fields.reason, p.fields.description, p.fields.date, p.fields.due_date, p.fields.points, now, now});
  return id;
}

void update_punishment(store::Database& db, const std::string& id, const PunishmentFields& f) {
  // The status is not touched here; it changes only through set_punishment_status.
  db.execute("UPDATE punishments SET type = ?, reason = ?, description = ?, punishment_date = ?, due_date = ?, "
             "points_to_deduct = ?, updated_at = ? WHERE id = ?",
             {f.type, f.reason, f.description, f.date, f.due_date, f.points, clock::now_iso(), id});
}

void set_punishment_status(store::Database& db, const std::string& id, const std::string& status) {
  // Writes the status string as given; this function does not check it against
  // punishment_statuses().
  db.execute("UPDATE punishments SET status = ?, updated_at = ? WHERE id = ?", {status, clock::now_iso(), id});
}

void delete_punishment(store::Database& db, const std::string& id) {
  db.execute("DELETE FROM punishments WHERE id = ?", {id});
}

}  // namespace norvane::homework
