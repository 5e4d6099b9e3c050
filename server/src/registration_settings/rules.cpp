/*
 * Checks registration window dates as text, with no database. minute_date_time accepts
 * "YYYY-MM-DDTHH:MM" with optional ":SS" and returns the minute form. window_problem compares two
 * such values as plain strings.
 */
#include "registration_settings/rules.hpp"

#include "util/dates.hpp"
#include "util/text.hpp"

namespace norvane::registration_settings {

namespace {
bool two_digits_at_most(const std::string& text, std::size_t at, int max) {
  // Callers check the length first, so positions 11, 14 and 17 always hold two characters and stoi
  // never sees more than two digits.
  const std::string part = text.substr(at, 2);
  return text::is_all_digits(part) && std::stoi(part) <= max;
}
}  // namespace

std::optional<std::string> minute_date_time(const std::string& text) {
  if (text.size() != 16 && text.size() != 19) return std::nullopt;
  if (text[10] != 'T' || text[13] != ':') return std::nullopt;
  // The date part must be accepted by dates::day_number, so an impossible day is refused.
  if (!dates::day_number(text.substr(0, 10))) return std::nullopt;
  if (!two_digits_at_most(text, 11, 23) || !two_digits_at_most(text, 14, 59)) return std::nullopt;
  if (text.size() == 19 && (text[16] != ':' || !two_digits_at_most(text, 17, 59))) return std::nullopt;
  // e.g. "2026-09-01T08:00:30" becomes "2026-09-01T08:00"; the seconds are checked, then dropped.
  return text.substr(0, 16);
}

std::optional<std::string> window_problem(const std::optional<std::string>& start,
                                          const std::optional<std::string>& end) {
  // Both are written the same way, so the text order is the time order.
  if (start && end && *end < *start) return "La date de fin doit être postérieure ou égale à la date de début.";
  return std::nullopt;
}

}  // namespace norvane::registration_settings
