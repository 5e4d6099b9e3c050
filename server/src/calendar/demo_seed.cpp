// Demo periods: both schools cut the year in progress into three trimesters.
#include "calendar/rules.hpp"
#include "calendar/storage.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"

namespace norvane::calendar {

// Runs after schools and academic years, and writes nothing when there is no current year.
// replace_periods receives periods without ids, so each school's stored periods of that year are
// deleted and the three trimesters are inserted.
void register_seed(seed::SeedPlan& plan) {
  plan.add({"academic-periods", {"schools", "academic-years"}, [](seed::DemoRun& run) {
              auto year = setup::current_academic_year(run.db);
              if (!year) return;
              auto trimesters = default_schedules(year->start_date, year->end_date).at("trimester");
              for (const char* school : {seed::kFirstSchoolName, seed::kSecondSchoolName})
                replace_periods(run.db, seed::demo_school_id(run.db, school), year->id, trimesters);
            }});
}

}  // namespace norvane::calendar
