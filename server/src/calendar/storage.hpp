#pragma once
// Academic periods in the database.
#include <cstdint>
#include <string>
#include <vector>

#include "calendar/rules.hpp"
#include "store/database.hpp"

namespace norvane::calendar {

struct StoredPeriod {
  Period period;  // with its id
  std::int64_t assessments_count = 0;
  std::int64_t exercises_count = 0;
  bool can_delete() const { return assessments_count == 0 && exercises_count == 0; }
};

// The school's periods of the year, by start date, with what uses them.
std::vector<StoredPeriod> periods_of(store::Database& db, const std::string& school_id, const std::string& year_id);

// Makes the stored list of (school, year) equal `periods`: those with an id are
// updated, the others inserted, and stored ones left out are deleted.
void replace_periods(store::Database& db, const std::string& school_id, const std::string& year_id,
                     const std::vector<Period>& periods);

}  // namespace norvane::calendar
