/*
 * Converts YYYY-MM-DD text to and from day numbers through std::chrono civil calendar types, and
 * turns an epoch instant plus a fixed ±HH:MM offset into a local calendar date.
 */
#include "util/dates.hpp"

#include <chrono>
#include <cstdio>

namespace norvane::dates {

std::optional<std::int64_t> day_number(std::string_view iso) {
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < lengths[i]; ++k) {
      char c = iso[starts[i] + k];
      // Every digit position is checked, so "2026-01-3a" is refused.
      if (c < '0' || c > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  std::chrono::year_month_day ymd{std::chrono::year{parts[0]}, std::chrono::month{static_cast<unsigned>(parts[1])},
                                  std::chrono::day{static_cast<unsigned>(parts[2])}};
  // ok() rejects days the calendar lacks, such as 2025-02-29 or 2026-04-31.
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days{ymd}.time_since_epoch().count();
}

std::string iso_date(std::int64_t day_number) {
  std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day_number}}};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return out;
}

std::optional<int> utc_offset_minutes(std::string_view offset) {
  if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':') return std::nullopt;
  for (std::size_t i : {1u, 2u, 4u, 5u})
    if (offset[i] < '0' || offset[i] > '9') return std::nullopt;
  int hours = (offset[1] - '0') * 10 + (offset[2] - '0');
  int minutes = (offset[4] - '0') * 10 + (offset[5] - '0');
  // Minutes above 59 and totals past fourteen hours are refused, so "+14:00" is read but "+14:01"
  // and "+05:60" are not.
  if (minutes > 59 || hours * 60 + minutes > 14 * 60) return std::nullopt;
  int total = hours * 60 + minutes;
  return offset[0] == '-' ? -total : total;
}

std::string local_date(std::string_view offset, std::int64_t epoch_seconds) {
  constexpr int kDefaultOffsetMinutes = 60;
  // With "+01:00", 3600 seconds are added: epoch 0 becomes 01:00 local on 1970-01-01.
  std::int64_t local = epoch_seconds + std::int64_t{utc_offset_minutes(offset).value_or(kDefaultOffsetMinutes)} * 60;
  // Floor division: instants before 1970 still fall on the right day.
  std::int64_t day = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
  return iso_date(day);
}

}  // namespace norvane::dates
