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

}  // namespace norvane::dates
