#include "calendar/storage.hpp"

#include <algorithm>

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::calendar {

std::vector<StoredPeriod> periods_of(store::Database& db, const std::string& school_id, const std::string& year_id) {
  std::vector<StoredPeriod> out;
  for (const auto& row : db.query(
           "SELECT id, name, type, start_date, end_date FROM academic_periods "
           "WHERE school_id = ? AND academic_year_id = ? ORDER BY start_date, id",
           {school_id, year_id})) {
    // Assessments and exercises will count here once their tables exist: until then no
    // period carries any, and every period can be removed.
    out.push_back({{row.text("id"), row.text("name"), row.text("type"), row.text("start_date"), row.text("end_date")},
                   0,
                   0});
  }
  return out;
}

void replace_periods(store::Database& db, const std::string& school_id, const std::string& year_id,
                     const std::vector<Period>& periods) {
  const std::string now = clock::now_iso();
  std::vector<std::string> kept;
  for (const auto& p : periods)
    if (p.id) kept.push_back(*p.id);
  for (const auto& stored : periods_of(db, school_id, year_id))
    if (std::find(kept.begin(), kept.end(), *stored.period.id) == kept.end())
      db.execute("DELETE FROM academic_periods WHERE id = ?", {*stored.period.id});
  for (const auto& p : periods) {
    if (p.id) {
      db.execute("UPDATE academic_periods SET name = ?, type = ?, start_date = ?, end_date = ?, updated_at = ? "
                 "WHERE id = ? AND school_id = ? AND academic_year_id = ?",
                 {p.name, p.type, p.start_date, p.end_date, now, *p.id, school_id, year_id});
    } else {
      db.execute(
          "INSERT INTO academic_periods (id, school_id, academic_year_id, name, type, start_date, end_date, "
          "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {crypto::uuid_v4(), school_id, year_id, p.name, p.type, p.start_date, p.end_date, now, now});
    }
  }
}

}  // namespace norvane::calendar
