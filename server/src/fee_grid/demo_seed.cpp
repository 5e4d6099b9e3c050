// Demo fees: every class of the first school has this year's fees, growing with the
// level; most split the tuition into two or three installments due during the year, and
// a few want the first one paid at registration. The second school has none yet.
#include <stdexcept>

#include "classrooms/storage.hpp"
#include "fee_grid/rules.hpp"
#include "fee_grid/storage.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"

namespace norvane::fee_grid {

namespace {

struct LevelFees {
  const char* level;
  std::int64_t registration;
  std::int64_t tuition;
  int installments;  // 0: paid at once
};

const std::vector<LevelFees>& demo_fees() {
  static const std::vector<LevelFees> table = {
      {"M1", 10000, 60000, 2},   {"M2", 10000, 60000, 2},   {"CI", 10000, 70000, 0},   {"CP", 10000, 70000, 2},
      {"CE1", 10000, 80000, 2},  {"CE2", 10000, 80000, 2},  {"CM1", 12500, 90000, 2},  {"CM2", 12500, 95000, 3},
      {"6e", 15000, 120000, 3},  {"5e", 15000, 120000, 3},  {"4e", 15000, 130000, 3},  {"3e", 17500, 140000, 0},
      {"2nde", 20000, 160000, 3}, {"1ere", 20000, 170000, 3}, {"Tle", 25000, 180000, 3}};
  return table;
}

// The 15th of the month `months` after the month of `date` (YYYY-MM-DD).
std::string fifteenth_after(const std::string& date, int months) {
  int year = std::stoi(date.substr(0, 4)), month = std::stoi(date.substr(5, 2)) - 1 + months;
  year += month / 12;
  month = month % 12 + 1;
  return std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) + "-15";
}

ClassFees fees_for(const LevelFees& level, const setup::AcademicYear& year) {
  ClassFees f;
  f.registration_fee = level.registration;
  f.tuition_fee = level.tuition;
  // Installments in round thousands; the last one takes what is left. The first is due
  // at the start of the year, the next ones each term.
  std::int64_t left = level.tuition;
  for (int i = 1; i <= level.installments; ++i) {
    std::int64_t amount = i == level.installments ? left : level.tuition / level.installments / 1000 * 1000;
    left -= amount;
    f.installments.push_back({i, amount, "", i == 1 ? year.start_date : fifteenth_after(year.start_date, 3 * (i - 1))});
  }
  return f;
}

void seed_fees(seed::DemoRun& run) {
  auto year = setup::current_academic_year(run.db);
  if (!year) return;
  const std::string school = seed::demo_school_id(run.db, seed::kFirstSchoolName);
  for (const auto& c : classrooms::list_classrooms(run.db, school, "", std::nullopt, 0).items) {
    for (const auto& level : demo_fees()) {
      if (c.identity.level != level.level) continue;
      ClassFees f = fees_for(level, *year);
      // Pupils entering secondary school pay the first installment at registration; in
      // the final year every pupil does.
      if (level.level == std::string("6e")) f = {f.registration_fee, f.tuition_fee, f.installments, true, kForNewOnly};
      if (level.level == std::string("Tle")) f.first_installment_mandatory = true;
      if (fees_problem(f, classrooms::full_name(c.identity))) throw std::logic_error("demo fees that do not add up");
      save_class_fees(run.db, school, c.id, year->id, normalized(f));
    }
  }
}

}  // namespace

void register_seed(seed::SeedPlan& plan) {
  plan.add({"classroom-fees", {"classrooms", "academic-years"}, seed_fees});
}

}  // namespace norvane::fee_grid
