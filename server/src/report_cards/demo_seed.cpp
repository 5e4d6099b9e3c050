// Demo report cards: in the first school, the three classes with the most grades in a period
// get their report cards of that period computed; the first two are published, the third
// stays in drafts so that publishing can be tried.
#include "report_cards/generation.hpp"
#include "report_cards/storage.hpp"
#include "seed/demo.hpp"

namespace norvane::report_cards {

namespace {

void seed_report_cards(seed::DemoRun& run) {
  auto& db = run.db;
  const std::string school_id = seed::demo_school_id(db, seed::kFirstSchoolName);
  auto graded = db.query(
      "SELECT a.classroom_id AS classroom_id, a.academic_period_id AS period_id, COUNT(*) AS n "
      "FROM grades g JOIN assessments a ON a.id = g.assessment_id WHERE a.school_id = ? "
      "AND g.value_hundredths IS NOT NULL GROUP BY a.classroom_id, a.academic_period_id "
      "ORDER BY n DESC, a.classroom_id LIMIT 3",
      {school_id});
  int computed = 0;
  for (const auto& row : graded) {
    auto period = find_period(db, row.text("period_id"));
    if (!period) continue;
    const auto done = generate_cards(db, row.text("classroom_id"), *period);
    if (done.refusal) continue;
    if (computed < 2) publish_cards(db, row.text("classroom_id"), period->id, true);
    ++computed;
  }
}

}  // namespace

void register_seed(seed::SeedPlan& plan) {
  // After the grades, and after the sessions whose roll calls give the absences.
  plan.add({"report-cards", {"grading", "sessions"}, seed_report_cards});
}

}  // namespace norvane::report_cards
