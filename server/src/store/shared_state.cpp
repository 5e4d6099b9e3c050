/*
 * Coordinates service instances through single upsert statements that run on both engines.
 * Numbering and version bumps use ON CONFLICT ... DO UPDATE to create a row at 1 or add one in one
 * step. Daily claims use DO NOTHING together with the changed-row count.
 */
#include "store/shared_state.hpp"

#include "util/clock.hpp"

namespace norvane::store {

std::int64_t next_number(Database& db, std::string_view sequence) {
  // Outside a transaction the advanced counter would commit at once, so a failed creation could
  // not give its number back.
  if (!db.in_transaction()) throw std::logic_error("next_number outside the creating transaction");
  // One atomic statement on both engines: the row is created at 1 or advanced by one,
  // and locked until the transaction ends.
  auto row = db.query_one(
      "INSERT INTO counters (name, value) VALUES (?, 1) "
      "ON CONFLICT (name) DO UPDATE SET value = counters.value + 1 RETURNING value",
      {std::string(sequence)});
  return row->integer("value");
}

bool claim_daily_run(Database& db, std::string_view job, std::string_view day) {
  return db.write([&] {
    // The insert changes one row for the first claimant and none once (job, day) exists, so only
    // that first call answers true.
    return db.execute("INSERT INTO job_runs (job, day, started_at) VALUES (?, ?, ?) ON CONFLICT (job, day) DO NOTHING",
                      {std::string(job), std::string(day), clock::now_iso()}) == 1;
  });
}

void bump_school_version(Database& db, const std::string& school_id) {
  db.execute(
      "INSERT INTO school_versions (school_id, version) VALUES (?, 1) "
      "ON CONFLICT (school_id) DO UPDATE SET version = school_versions.version + 1",
      {school_id});
}

// Schools that have never been bumped get a row at 1; all the others go up by one.
void bump_all_school_versions(Database& db) {
  // "WHERE true" lets SQLite tell the SELECT from the upsert clause.
  db.execute(
      "INSERT INTO school_versions (school_id, version) SELECT id, 1 FROM schools WHERE true "
      "ON CONFLICT (school_id) DO UPDATE SET version = school_versions.version + 1");
}

std::optional<SchoolStamp> school_stamp(Database& db, const std::string& school_id) {
  auto row = db.query_one(
      "SELECT s.time_zone, v.version FROM schools s LEFT JOIN school_versions v ON v.school_id = s.id "
      "WHERE s.id = ?",
      {school_id});
  if (!row) return std::nullopt;
  // The LEFT JOIN leaves version NULL for a school that was never bumped, and that is reported as
  // 0.
  return SchoolStamp{row->is_null("version") ? 0 : row->integer("version"), row->text("time_zone")};
}

}  // namespace norvane::store
