/*
 * Database side of the reminders. active_registrations and parents_by_student filter with the same
 * kActive clause (school, year, status 'active'), so the parent map covers the candidates' pupils.
 * active_registrations fills the candidates in two passes: registrations with their paid totals
 * first, then the moratorium lines attached through an id index. record_reminder and
 * claim_daily_run insert with ON CONFLICT DO NOTHING and compare the affected-row count to 1, so a
 * duplicate key answers false instead of failing. The run calls claim_daily_run, record_reminder
 * for each line, then record_daily_count, all inside one write transaction.
 */
#include "payment_reminders/storage.hpp"

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::payment_reminders {

namespace {
// Needs the registrations table aliased as r in every query that appends it.
const char* kActive = "r.school_id = ? AND r.academic_year_id = ? AND r.status = 'active'";
}

std::vector<Candidate> active_registrations(store::Database& db, const std::string& school_id,
                                            const std::string& year_id) {
  std::vector<Candidate> out;
  // Registration id to position in out, so the second query's lines find their candidate directly.
  std::map<std::string, std::size_t> index;
  // The subquery sums completed payments only. COALESCE answers 0 for a registration without any.
  for (const auto& row :
       db.query(std::string("SELECT r.id AS id, r.student_id AS student_id, r.classroom_id AS classroom_id, "
                            "r.registered_on AS registered_on, s.lastname AS lastname, s.firstname AS firstname, "
                            "(SELECT COALESCE(SUM(p.amount), 0) FROM payments p WHERE p.registration_id = r.id "
                            " AND p.status = 'completed') AS total_paid "
                            "FROM registrations r JOIN students s ON s.id = r.student_id WHERE ") +
                    kActive + " ORDER BY r.id",
                {school_id, year_id})) {
    index[row.text("id")] = out.size();
    // moratorium starts as nullopt and only the second query fills it.
    out.push_back({row.text("id"), row.text("student_id"), row.text("classroom_id"), row.text("registered_on"),
                   row.text("lastname") + " " + row.text("firstname"), row.integer("total_paid"), std::nullopt});
  }
  // Sorted by line number, so each moratorium keeps its lines in order.
  for (const auto& row :
       db.query(std::string("SELECT ml.registration_id AS registration_id, ml.label AS label, ml.amount AS amount, "
                            "ml.due_date AS due_date FROM moratorium_lines ml "
                            "JOIN registrations r ON r.id = ml.registration_id WHERE ") +
                    kActive + " ORDER BY ml.registration_id, ml.number",
                {school_id, year_id})) {
    auto it = index.find(row.text("registration_id"));
    if (it == index.end()) continue;
    auto& lines = out[it->second].moratorium;
    // Engaged only when a first line arrives, so a candidate's moratorium is either nullopt or
    // non-empty.
    if (!lines) lines.emplace();
    lines->push_back({row.text("label"), row.integer("amount"), row.optional_text("due_date")});
  }
  return out;
}

std::map<std::string, std::vector<Recipient>> parents_by_student(store::Database& db, const std::string& school_id,
                                                                 const std::string& year_id) {
  std::map<std::string, std::vector<Recipient>> out;
  // DISTINCT collapses the repeated parent rows of a pupil with several active registrations in
  // the same school and year, since no registration column is selected.
  for (const auto& row :
       db.query(std::string("SELECT DISTINCT sp.student_id AS student_id, p.id AS parent_id, p.lastname AS lastname, "
                            "p.firstname AS firstname, p.email AS email, p.user_id AS user_id, u.email AS user_email "
                            "FROM registrations r JOIN student_parents sp ON sp.student_id = r.student_id "
                            "JOIN parents p ON p.id = sp.parent_id LEFT JOIN users u ON u.id = p.user_id WHERE ") +
                    kActive + " ORDER BY sp.student_id, p.id",
                {school_id, year_id})) {
    // Parent name is "Firstname Lastname", unlike the pupil's "Lastname Firstname".
    Recipient r{row.text("parent_id"), row.text("firstname") + " " + row.text("lastname"), row.optional_text("user_id"),
                row.optional_text("email")};
    // A null or empty own address falls back to the account's. An empty result is then cleared, so
    // "" never counts as an address. For example, own "" with account "a@x" gives "a@x"; own null
    // with no account gives nullopt.
    if (!r.email || r.email->empty()) r.email = row.optional_text("user_email");
    if (r.email && r.email->empty()) r.email.reset();
    out[row.text("student_id")].push_back(std::move(r));
  }
  return out;
}

bool record_reminder(store::Database& db, const std::string& registration_id, const std::string& line_label,
                     const std::string& due_date, std::int64_t amount) {
  // A conflicting row inserts nothing and answers 0, so only the first recorder gets true.
  return db.execute(
             "INSERT INTO payment_reminders_sent (id, registration_id, line_label, due_date, amount, sent_at) "
             "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (registration_id, line_label, due_date) DO NOTHING",
             {crypto::uuid_v4(), registration_id, line_label, due_date, amount, clock::now_iso()}) == 1;
}

std::vector<SchoolClock> school_clocks(store::Database& db) {
  std::vector<SchoolClock> out;
  for (const auto& row : db.query("SELECT id, time_zone FROM schools ORDER BY id"))
    out.push_back({row.text("id"), row.optional_text("time_zone").value_or("")});
  return out;
}

bool claim_daily_run(store::Database& db, const std::string& school_id, const std::string& day) {
  // Same pattern as record_reminder, keyed by (school, day).
  return db.execute(
             "INSERT INTO payment_reminder_runs (school_id, day, started_at) VALUES (?, ?, ?) "
             "ON CONFLICT (school_id, day) DO NOTHING",
             {school_id, day, clock::now_iso()}) == 1;
}

// Lets tick tell a day claimed elsewhere from a run skipped for lack of a year, since run_daily
// answers nullopt for both.
bool daily_run_claimed(store::Database& db, const std::string& school_id, const std::string& day) {
  return db
      .query_one("SELECT 1 AS claimed FROM payment_reminder_runs WHERE school_id = ? AND day = ?", {school_id, day})
      .has_value();
}

void record_daily_count(store::Database& db, const std::string& school_id, const std::string& day, std::int64_t sent) {
  // Updates the row this transaction claimed. With no such row it changes nothing.
  db.execute("UPDATE payment_reminder_runs SET sent = ? WHERE school_id = ? AND day = ?", {sent, school_id, day});
}

}  // namespace norvane::payment_reminders
