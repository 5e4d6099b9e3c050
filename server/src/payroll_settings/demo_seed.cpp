// Demo payroll settings: the first school pays every level of its cycles by the hour,
// more in the higher cycles, generates its statements on the 25th each month and
// withholds 3 % of tax.
#include <map>

#include "payroll_settings/rules.hpp"
#include "payroll_settings/storage.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"

namespace norvane::payroll_settings {

namespace {
void seed_payroll(seed::DemoRun& run) {
  auto year = setup::current_academic_year(run.db);
  if (!year) return;
  const std::string school = seed::demo_school_id(run.db, seed::kFirstSchoolName);
  const std::map<std::string, std::int64_t> rate_by_cycle = {{"MATERNELLE", 1500}, {"PRIMAIRE", 2000},
                                                             {"COLLEGE", 3000},    {"LYCEE", 3500},
                                                             {"LICENCE", 4000},    {"MASTER", 4000}};
  Settings settings;
  for (const auto* cycle : school_cycles(class_levels(run.db, school)))
    for (const auto& level : cycle->levels) settings.rates.push_back({level, rate_by_cycle.at(cycle->code)});
  settings.coefficient_hundredths = 150;
  settings.generation_day = 25;
  settings.calculation_period = "monthly";
  settings.tax_rate_hundredths = 300;
  save_settings(run.db, school, year->id, settings);
}
}  // namespace

void register_seed(seed::SeedPlan& plan) {
  plan.add({"payroll-settings", {"schools", "academic-years", "classrooms"}, seed_payroll});
}

}  // namespace norvane::payroll_settings
