#pragma once
// Coordination through the database, for several service instances on one database:
// gap-free numbering, once-a-day jobs and the schools' data versions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.hpp"

namespace norvane::store {

// The next number of `sequence` (1, 2, 3...). Call it inside the write transaction that
// creates the numbered record: the counter row stays locked until that transaction ends,
// so concurrent creations get distinct numbers, and a rolled-back creation gives its
// number back (no gap).
std::int64_t next_number(Database& db, std::string_view sequence);

// Records that `job` runs on `day` (YYYY-MM-DD); true for the first caller only, on any
// instance.
bool claim_daily_run(Database& db, std::string_view job, std::string_view day);

// Advances the data version of a school. Call it last in the transaction of any change to
// the school's data: the version row stays locked only until that commit.
void bump_school_version(Database& db, const std::string& school_id);

// Advances every school's version: for changes made outside the school routes (the demo
// seed, imports run from the command line).
void bump_all_school_versions(Database& db);

// What answers kept for a school are checked against: its data version (0 before any
// change) and its time zone (an answer may depend on the school's day).
struct SchoolStamp {
  std::int64_t version = 0;
  std::string time_zone;
};
// nullopt when the school does not exist.
std::optional<SchoolStamp> school_stamp(Database& db, const std::string& school_id);

}  // namespace norvane::store
