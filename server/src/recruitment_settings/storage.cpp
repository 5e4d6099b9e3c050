/*
 * Reads and writes the teacher recruitment settings, one row per school and academic year. Every
 * read shares one column list and to_settings, so the columns line up with Settings. save_settings
 * is an upsert keyed on the school and year, and it reads the row back to learn whether it created
 * it. update_settings rewrites the five fields of a row known by its id.
 */
#include "recruitment_settings/storage.hpp"

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::recruitment_settings {

namespace {
// Ends with a space so that a WHERE clause can be appended directly.
constexpr const char* kColumns =
    "SELECT id, school_id, academic_year_id, recruitment_enabled, recruitment_start_at, recruitment_end_at, "
    "max_applications, welcome_message FROM teacher_recruitment_settings ";

// The brace order must follow the declaration order: id, school, year, then the five Settings
// fields in their own order.
StoredSettings to_settings(const store::Row& row) {
  return {row.text("id"),
          row.text("school_id"),
          row.text("academic_year_id"),
          {row.boolean("recruitment_enabled"), row.optional_text("recruitment_start_at"),
           row.optional_text("recruitment_end_at"), row.optional_integer("max_applications"),
           row.optional_text("welcome_message")}};
}
}  // namespace

std::optional<StoredSettings> settings_of(store::Database& db, const std::string& school_id,
                                          const std::string& year_id) {
  // Answers nothing when the school has no settings for that year.
  auto row = db.query_one(std::string(kColumns) + "WHERE school_id = ? AND academic_year_id = ?", {school_id, year_id});
  if (!row) return std::nullopt;
  return to_settings(*row);
}

std::optional<StoredSettings> find_settings(store::Database& db, const std::string& id) {
  auto row = db.query_one(std::string(kColumns) + "WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return to_settings(*row);
}

std::optional<std::string> school_of_settings(store::Database& db, const std::string& id) {
  auto row = db.query_one("SELECT school_id FROM teacher_recruitment_settings WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

std::pair<StoredSettings, bool> save_settings(store::Database& db, const std::string& school_id,
                                              const std::string& year_id, const Settings& s) {
  const std::string now = clock::now_iso();
  // A fresh id is made on each call; on conflict the existing row keeps its own id and created_at.
  const std::string new_id = crypto::uuid_v4();
  // One statement, so that two creates racing on PostgreSQL still meet on the unique key.
  db.execute(
      "INSERT INTO teacher_recruitment_settings (id, school_id, academic_year_id, recruitment_enabled, "
      "recruitment_start_at, recruitment_end_at, max_applications, welcome_message, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (school_id, academic_year_id) DO UPDATE SET "
      "recruitment_enabled = excluded.recruitment_enabled, recruitment_start_at = excluded.recruitment_start_at, "
      "recruitment_end_at = excluded.recruitment_end_at, max_applications = excluded.max_applications, "
      "welcome_message = excluded.welcome_message, updated_at = excluded.updated_at",
      {new_id, school_id, year_id, s.recruitment_enabled, s.recruitment_start_at, s.recruitment_end_at,
       s.max_applications, s.welcome_message, now, now});
  // Dereferenced without a check because the statement above has just written or updated this row.
  auto stored = settings_of(db, school_id, year_id);
  // Creation is detected by comparing ids. If the row carries the new id, the insert took place;
  // otherwise an existing row was updated.
  return {*stored, stored->id == new_id};
}

// Overwrites all five fields with the given values, so callers pass the full merged Settings. An
// unknown id matches no row and changes nothing.
void update_settings(store::Database& db, const std::string& id, const Settings& s) {
  db.execute(
      "UPDATE teacher_recruitment_settings SET recruitment_enabled = ?, recruitment_start_at = ?, "
      "recruitment_end_at = ?, max_applications = ?, welcome_message = ?, updated_at = ? WHERE id = ?",
      {s.recruitment_enabled, s.recruitment_start_at, s.recruitment_end_at, s.max_applications, s.welcome_message,
       clock::now_iso(), id});
}

}  // namespace norvane::recruitment_settings
