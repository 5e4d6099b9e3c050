/*
 * Reads and writes the registration_settings table. Every lookup appends its WHERE clause to one
 * shared SELECT prefix and maps the row through to_settings. save_settings upserts on the
 * (school_id, academic_year_id) key, and update_settings rewrites a known row by id. Both writers
 * stamp updated_at from clock::now_iso().
 */
#include "registration_settings/storage.hpp"

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::registration_settings {

namespace {
// Ends with a space so that a WHERE clause can be appended directly.
constexpr const char* kColumns =
    "SELECT id, school_id, academic_year_id, online_registration_enabled, pre_registration_required, "
    "accounting_enabled, registration_start_at, registration_end_at FROM registration_settings ";

StoredSettings to_settings(const store::Row& row) {
  // The inner brace follows the member order of Settings: three flags, then the start and end
  // dates. Column names must match kColumns.
  return {row.text("id"),
          row.text("school_id"),
          row.text("academic_year_id"),
          {row.boolean("online_registration_enabled"), row.boolean("pre_registration_required"),
           row.boolean("accounting_enabled"), row.optional_text("registration_start_at"),
           row.optional_text("registration_end_at")}};
}
}  // namespace

std::optional<StoredSettings> settings_of(store::Database& db, const std::string& school_id,
                                          const std::string& year_id) {
  // At most one row can match, since the upsert relies on a unique (school_id, academic_year_id)
  // key.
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
  // Only the school id is read; this serves as the resolver that maps a settings id to its school.
  auto row = db.query_one("SELECT school_id FROM registration_settings WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

std::pair<StoredSettings, bool> save_settings(store::Database& db, const std::string& school_id,
                                              const std::string& year_id, const Settings& s) {
  const std::string now = clock::now_iso();
  // A fresh id is made on each call. When the insert hits an existing row, the conflict branch
  // keeps that row's id and created_at, and this id is discarded.
  const std::string new_id = crypto::uuid_v4();
  // One statement, so that two creates racing on PostgreSQL still meet on the unique key.
  db.execute(
      "INSERT INTO registration_settings (id, school_id, academic_year_id, online_registration_enabled, "
      "pre_registration_required, accounting_enabled, registration_start_at, registration_end_at, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (school_id, academic_year_id) DO UPDATE SET "
      "online_registration_enabled = excluded.online_registration_enabled, "
      "pre_registration_required = excluded.pre_registration_required, "
      "accounting_enabled = excluded.accounting_enabled, registration_start_at = excluded.registration_start_at, "
      "registration_end_at = excluded.registration_end_at, updated_at = excluded.updated_at",
      {new_id, school_id, year_id, s.online_registration_enabled, s.pre_registration_required, s.accounting_enabled,
       s.registration_start_at, s.registration_end_at, now, now});
  // Reread by key because the statement does not say which branch ran; the created flag comes from
  // comparing the stored id with new_id.
  auto stored = settings_of(db, school_id, year_id);
  return {*stored, stored->id == new_id};
}

void update_settings(store::Database& db, const std::string& id, const Settings& s) {
  // Rewrites all five fields and updated_at; the route's update looks the id up before calling
  // this.
  db.execute(
      "UPDATE registration_settings SET online_registration_enabled = ?, pre_registration_required = ?, "
      "accounting_enabled = ?, registration_start_at = ?, registration_end_at = ?, updated_at = ? WHERE id = ?",
      {s.online_registration_enabled, s.pre_registration_required, s.accounting_enabled, s.registration_start_at,
       s.registration_end_at, clock::now_iso(), id});
}

}  // namespace norvane::registration_settings
