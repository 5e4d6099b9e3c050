#pragma once
// Rules of the enrolment settings that need no database: the date-times of an opening
// window, shared with the teacher recruitment settings.
#include <optional>
#include <string>

namespace norvane::registration_settings {

// A local date-time to the minute, "YYYY-MM-DDTHH:MM", from that form or the same with
// ":SS" (the seconds are dropped); nullopt for anything else or an impossible moment.
std::optional<std::string> minute_date_time(const std::string& text);

// The French message refusing a window whose end comes before its start, or nullopt.
// Either bound may be missing; both are in the form minute_date_time() gives.
std::optional<std::string> window_problem(const std::optional<std::string>& start,
                                          const std::optional<std::string>& end);

}  // namespace norvane::registration_settings
