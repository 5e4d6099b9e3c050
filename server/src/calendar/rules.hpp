#pragma once
// How an academic year is cut into periods (trimesters, semesters): the checks of a
// whole list and the ready-made schedules, without database or HTTP.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace norvane::calendar {

struct Period {
  std::optional<std::string> id;  // absent for a period not saved yet
  std::string name;
  std::string type;
  std::string start_date;  // YYYY-MM-DD, inclusive
  std::string end_date;
};

// Type key → French label, in display order of the keys.
const std::map<std::string, std::string>& period_types();

// The French message refusing a list of periods, or nullopt: names not blank, a known
// type, real dates with start ≤ end, inside the year, and no two periods sharing a day.
std::optional<std::string> periods_problem(const std::vector<Period>& periods, const std::string& year_start,
                                           const std::string& year_end);

// The year cut in equal consecutive parts for each type ("Trimestre 1", …), the last
// part ending on the year's last day.
std::map<std::string, std::vector<Period>> default_schedules(const std::string& year_start,
                                                            const std::string& year_end);

}  // namespace norvane::calendar
