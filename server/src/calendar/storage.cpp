/*
 * Reads and writes the academic_periods rows of one school and year. periods_of returns each row
 * with the number of assessments and exercises pointing at it, which the calendar routes use to
 * decide whether a period may be removed. replace_periods makes the stored list match a given one
 * by deleting, updating and inserting rows, and runs no checks of its own.
 */
#include "calendar/storage.hpp"

#include <algorithm>

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::calendar {

std::vector<StoredPeriod> periods_of(store::Database& db, const std::string& school_id, const std::string& year_id) {
  std::vector<StoredPeriod> out;
  // A period that carries assessments or exercises cannot be removed: the counts say why.
  for (const auto& row : db.query(
           "SELECT p.id AS id, p.name AS name, p.type AS type, p.start_date AS start_date, p.end_date AS end_date, "
           "(SELECT COUNT(*) FROM assessments a WHERE a.academic_period_id = p.id) AS assessments, "
           "(SELECT COUNT(*) FROM exercises e WHERE e.academic_period_id = p.id) AS exercises "
           "FROM academic_periods p WHERE p.school_id = ? AND p.academic_year_id = ? ORDER BY p.start_date, p.id",
           {school_id, year_id})) {
    // Every period read here has its id set, and callers dereference it without checking.
    out.push_back({{row.text("id"), row.text("name"), row.text("type"), row.text("start_date"), row.text("end_date")},
                   row.integer("assessments"),
                   row.integer("exercises")});
  }
  return out;
}

void replace_periods(store::Database& db, const std::string& school_id, const std::string& year_id,
                     const std::vector<Period>& periods) {
  // One timestamp is used for every row written in this call.
  const std::string now = clock::now_iso();
  std::vector<std::string> kept;
  for (const auto& p : periods)
    if (p.id) kept.push_back(*p.id);
  // Deletes run before updates and inserts and remove every stored period whose id the new list
  // omits, whatever assessments or exercises point at it.
  for (const auto& stored : periods_of(db, school_id, year_id))
    if (std::find(kept.begin(), kept.end(), *stored.period.id) == kept.end())
      db.execute("DELETE FROM academic_periods WHERE id = ?", {*stored.period.id});
  for (const auto& p : periods) {
    if (p.id) {
      // The update is scoped to the school and year as well as the id, so an id from elsewhere
      // updates no row.
      db.execute("UPDATE academic_periods SET name = ?, type = ?, start_date = ?, end_date = ?, updated_at = ? "
                 "WHERE id = ? AND school_id = ? AND academic_year_id = ?",
                 {p.name, p.type, p.start_date, p.end_date, now, *p.id, school_id, year_id});
    } else {
      // A new period gets a fresh UUID, with the same created and updated time.
      db.execute(
          "INSERT INTO academic_periods (id, school_id, academic_year_id, name, type, start_date, end_date, "
          "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {crypto::uuid_v4(), school_id, year_id, p.name, p.type, p.start_date, p.end_date, now, now});
    }
  }
}

}  // namespace norvane::calendar
