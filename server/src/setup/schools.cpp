/*
 * Reads one school's row, counts its memberships and its teacher-role memberships, and works out
 * the calendar day at the school. Each function runs a single query with the school id bound.
 * Missing optional columns become nullopt, and an unknown school yields nullopt from find_school.
 * For an unknown school, school_today passes an empty time zone.
 */
#include "setup/schools.hpp"

#include "util/clock.hpp"
#include "util/dates.hpp"

namespace norvane::setup {

std::optional<School> find_school(store::Database& db, const std::string& school_id) {
  auto row = db.query_one("SELECT id, name, city, time_zone, email, phone1, address FROM schools WHERE id = ?",
                          {school_id});
  if (!row) return std::nullopt;
  // name and time_zone must be non-null text, or as_text throws.
  return School{row->text("id"),          row->text("name"),           row->optional_text("city"),
                row->text("time_zone"),   row->optional_text("email"), row->optional_text("phone1"),
                row->optional_text("address")};
}

SchoolCounters count_staff(store::Database& db, const std::string& school_id) {
  // Two scalar subqueries give one row with both counts. The id is bound twice because each `?` is
  // its own parameter.
  auto row = db.query_one(
      "SELECT (SELECT COUNT(*) FROM memberships WHERE school_id = ?) AS staff, "
      "(SELECT COUNT(*) FROM memberships m JOIN membership_roles r ON r.membership_id = m.id "
      " WHERE m.school_id = ? AND r.role = 'ROLE_TEACHER') AS teachers",
      {school_id, school_id});
  // A SELECT made only of scalar subqueries always yields one row, even for an unknown school,
  // where both counts are 0.
  return {row->integer("staff"), row->integer("teachers")};
}

std::string school_today(store::Database& db, const std::string& school_id) {
  auto row = db.query_one("SELECT time_zone FROM schools WHERE id = ?", {school_id});
  return dates::local_date(row ? row->text("time_zone") : "", clock::now_seconds());
}

}  // namespace norvane::setup
