/*
 * Reads and writes a school's payroll settings for one academic year, with hourly rates by class
 * level kept in a child table keyed by the settings row's id. save_settings upserts the settings
 * row, reads back its id, and replaces all of that id's rate rows. It then returns the result
 * through settings_of, so callers get rates in the same order a plain read gives. class_levels
 * lists the distinct level codes of the school's classes.
 */
#include "payroll_settings/storage.hpp"

#include <algorithm>

#include "classrooms/catalogue.hpp"
#include "classrooms/storage.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::payroll_settings {

namespace {
// Position of the level in the catalogue; a code that is not found gets the catalogue's size, so
// unknown levels sort after every known one.
std::size_t catalogue_rank(const std::string& level) {
  const auto& all = classrooms::levels();
  auto it = std::find_if(all.begin(), all.end(), [&](const classrooms::Level& l) { return l.code == level; });
  return static_cast<std::size_t>(it - all.begin());
}
}  // namespace

std::optional<StoredSettings> settings_of(store::Database& db, const std::string& school_id,
                                          const std::string& year_id) {
  auto row = db.query_one(
      "SELECT id, extra_session_coefficient_hundredths, payroll_generation_day, calculation_period, "
      "tax_rate_hundredths FROM payroll_settings WHERE school_id = ? AND academic_year_id = ?",
      {school_id, year_id});
  if (!row) return std::nullopt;
  // The rates vector starts empty and is filled from the child table below.
  StoredSettings out{row->text("id"),
                     {{},
                      row->optional_integer("extra_session_coefficient_hundredths"),
                      row->optional_integer("payroll_generation_day"),
                      row->text("calculation_period"),
                      row->optional_integer("tax_rate_hundredths")}};
  for (const auto& r : db.query("SELECT level, rate FROM payroll_hourly_rates WHERE payroll_settings_id = ?", {out.id}))
    out.settings.rates.push_back({r.text("level"), r.integer("rate")});
  // Sorts by catalogue rank, then by code among equal ranks; e.g. two unknown codes both rank at
  // the catalogue size and fall back to alphabetical order.
  std::stable_sort(out.settings.rates.begin(), out.settings.rates.end(), [](const HourlyRate& a, const HourlyRate& b) {
    return catalogue_rank(a.level) != catalogue_rank(b.level) ? catalogue_rank(a.level) < catalogue_rank(b.level)
                                                              : a.level < b.level;
  });
  return out;
}

StoredSettings save_settings(store::Database& db, const std::string& school_id, const std::string& year_id,
                             const Settings& s) {
  const std::string now = clock::now_iso();
  // One statement, so that two creates racing on PostgreSQL still meet on the unique key.
  db.execute(
      "INSERT INTO payroll_settings (id, school_id, academic_year_id, extra_session_coefficient_hundredths, "
      "payroll_generation_day, calculation_period, tax_rate_hundredths, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (school_id, academic_year_id) DO UPDATE SET "
      "extra_session_coefficient_hundredths = excluded.extra_session_coefficient_hundredths, "
      "payroll_generation_day = excluded.payroll_generation_day, calculation_period = excluded.calculation_period, "
      "tax_rate_hundredths = excluded.tax_rate_hundredths, updated_at = excluded.updated_at",
      {crypto::uuid_v4(), school_id, year_id, s.coefficient_hundredths, s.generation_day, s.calculation_period,
       s.tax_rate_hundredths, now, now});
  // The id is read back because on conflict the existing row keeps its own id and the freshly made
  // uuid is not stored.
  const std::string id =
      db.query_one("SELECT id FROM payroll_settings WHERE school_id = ? AND academic_year_id = ?", {school_id, year_id})
          ->text("id");
  // Deleting before reinserting makes the sent list replace the stored one; an empty list leaves
  // the settings with no rates.
  db.execute("DELETE FROM payroll_hourly_rates WHERE payroll_settings_id = ?", {id});
  for (const auto& r : s.rates)
    db.execute("INSERT INTO payroll_hourly_rates (payroll_settings_id, level, rate) VALUES (?, ?, ?)",
               {id, r.level, r.rate});
  // Dereferenced unchecked because the row was written earlier in this same call.
  return *settings_of(db, school_id, year_id);
}

std::vector<std::string> class_levels(store::Database& db, const std::string& school_id) {
  std::vector<std::string> out;
  // Keeps the first appearance of each level, in the order list_classrooms returns the classes.
  for (const auto& c : classrooms::list_classrooms(db, school_id, "", std::nullopt, 0).items)
    if (std::find(out.begin(), out.end(), c.identity.level) == out.end()) out.push_back(c.identity.level);
  return out;
}

}  // namespace norvane::payroll_settings
