/*
 * Converts between epoch seconds and the UTC text form YYYY-MM-DDTHH:MM:SSZ with gmtime_r and
 * timegm, so the process time zone plays no part.
 */
#include "util/clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace norvane::clock {

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string iso_utc(std::int64_t epoch_seconds) {
  std::time_t t = static_cast<std::time_t>(epoch_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  // The 20-character form fits easily in the 32-byte buffer.
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

std::string now_iso() { return iso_utc(now_seconds()); }

std::optional<std::int64_t> parse_iso_utc(std::string_view text) {
  // Only the exact 20-character form ending in Z reaches sscanf, which must then fill all six
  // fields.
  if (text.size() != 20 || text[19] != 'Z') return std::nullopt;
  std::tm tm{};
  int year, month, day, hour, minute, second;
  std::string copy(text);
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &year, &month, &day, &hour, &minute,
                  &second) != 6) {
    return std::nullopt;
  }
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace norvane::clock
