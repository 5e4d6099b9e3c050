/*
 * Reads and writes rows of academic_years. Every SELECT shares one column list and one row
 * mapping, so listing, the current year and lookup by id all return the same AcademicYear shape.
 * Creation clears the in-progress flag on other years in the same write transaction as the insert.
 * So a new year in progress is the only flagged row once that transaction commits.
 */
#include "setup/academic_years.hpp"

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::setup {

namespace {
// The trailing space lets a WHERE or ORDER BY clause be appended directly.
constexpr const char* kColumns = "SELECT id, start_year, end_year, start_date, end_date, in_progress FROM academic_years ";

// The braces follow the AcademicYear field order: id, start_year, end_year, start_date, end_date,
// in_progress.
AcademicYear to_year(const store::Row& row) {
  return {row.text("id"),         row.integer("start_year"), row.integer("end_year"),
          row.text("start_date"), row.text("end_date"),      row.boolean("in_progress")};
}
}  // namespace

nlohmann::json AcademicYear::to_json() const {
  // The label is derived from the years, e.g. 2025 and 2026 give "2025-2026".
  return {{"id", id},           {"startYear", start_year}, {"endYear", end_year}, {"inProgress", in_progress},
          {"label", label()},   {"startDate", start_date}, {"endDate", end_date}};
}

std::vector<AcademicYear> list_academic_years(store::Database& db) {
  std::vector<AcademicYear> out;
  for (const auto& row : db.query(std::string(kColumns) + "ORDER BY start_year DESC")) out.push_back(to_year(row));
  return out;
}

std::optional<AcademicYear> current_academic_year(store::Database& db) {
  // If several rows are flagged, the newest start_year wins. If none is flagged, the result is
  // nullopt.
  auto row = db.query_one(std::string(kColumns) + "WHERE in_progress = 1 ORDER BY start_year DESC LIMIT 1");
  if (!row) return std::nullopt;
  return to_year(*row);
}

std::optional<AcademicYear> find_academic_year(store::Database& db, const std::string& id) {
  auto row = db.query_one(std::string(kColumns) + "WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return to_year(*row);
}

AcademicYear create_academic_year(store::Database& db, std::int64_t start_year, const std::string& start_date,
                                  const std::string& end_date, bool in_progress) {
  // Inside an outer transaction this becomes part of it. Otherwise it is its own write transaction
  // and may be rerun on a retryable failure.
  return db.write([&] {
    // The flag is cleared before the insert, so the new row is not cleared with the others.
    if (in_progress) db.execute("UPDATE academic_years SET in_progress = 0 WHERE in_progress = 1");
    // end_year is always start_year + 1. The dates are stored as given and not checked against the
    // years.
    AcademicYear y{crypto::uuid_v4(), start_year, start_year + 1, start_date, end_date, in_progress};
    db.execute(
        "INSERT INTO academic_years (id, start_year, end_year, start_date, end_date, in_progress, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {y.id, y.start_year, y.end_year, y.start_date, y.end_date, y.in_progress, clock::now_iso()});
    return y;
  });
}

}  // namespace norvane::setup
