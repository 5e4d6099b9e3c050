#pragma once
// Calendar dates as stored and sent ("YYYY-MM-DD") and as day numbers, for date arithmetic
// that no time zone can shift.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::dates {

// Days since 1970-01-01; nullopt unless `iso` is a real calendar day written YYYY-MM-DD.
std::optional<std::int64_t> day_number(std::string_view iso);
std::string iso_date(std::int64_t day_number);

// Minutes east of UTC of a fixed offset written "+HH:MM" or "-HH:MM" (up to ±14:00); nullopt
// for anything else. Schools keep their local time as such an offset: the countries served
// keep no daylight saving time.
std::optional<int> utc_offset_minutes(std::string_view offset);
// The calendar day at `epoch_seconds` for a clock at `offset` ("+01:00"); an unreadable offset
// counts as the default one, UTC+1.
std::string local_date(std::string_view offset, std::int64_t epoch_seconds);

}  // namespace norvane::dates
