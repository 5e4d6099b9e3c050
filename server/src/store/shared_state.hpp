#pragma once
// Coordination through the database, for several service instances on one database:
// gap-free numbering and once-a-day jobs.
#include <cstdint>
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

}  // namespace norvane::store
