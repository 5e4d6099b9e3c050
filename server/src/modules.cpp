// The resource families of the service, one line each. A new family adds its folder
// under src/ (with `void <family>::register_routes(http::Router&, App&)`) and one
// FAMILY(...) line here; a family with demo data also defines
// `void <family>::register_seed(seed::SeedPlan&)` and adds a SEEDED(...) line.
#include "app/app.hpp"
#include "http/router.hpp"
#include "seed/plan.hpp"

#define NORVANE_FAMILIES(FAMILY) \
  FAMILY(system)                 \
  FAMILY(auth)                   \
  FAMILY(dashboard)              \
  FAMILY(setup)                  \
  FAMILY(classrooms)             \
  FAMILY(calendar)               \
  FAMILY(fee_grid)               \
  FAMILY(payment_settings)       \
  FAMILY(join_requests)          \
  FAMILY(registration_settings)  \
  FAMILY(recruitment_settings)   \
  FAMILY(payroll_settings)       \
  FAMILY(enrolment)              \
  FAMILY(parents)                \
  FAMILY(payment_lists)          \
  FAMILY(receipts)               \
  FAMILY(payment_reminders)      \
  FAMILY(student_lists)          \
  FAMILY(payment_report)         \
  FAMILY(notifications)          \
  FAMILY(teachers)               \
  FAMILY(timetables)             \
  FAMILY(class_sessions)         \
  FAMILY(programs)               \
  FAMILY(grading)                \
  FAMILY(homework)               \
  FAMILY(report_cards)           \
  FAMILY(docs)                   \
  FAMILY(uploads)                \
  FAMILY(releases)

// Families with demo data; the plan orders their steps by what each builds on.
#define NORVANE_SEEDED_FAMILIES(SEEDED) \
  SEEDED(setup)                         \
  SEEDED(auth)                          \
  SEEDED(classrooms)                    \
  SEEDED(calendar)                      \
  SEEDED(fee_grid)                      \
  SEEDED(payment_settings)              \
  SEEDED(join_requests)                 \
  SEEDED(registration_settings)         \
  SEEDED(recruitment_settings)          \
  SEEDED(payroll_settings)              \
  SEEDED(enrolment)                     \
  SEEDED(parents)                       \
  SEEDED(notifications)                 \
  SEEDED(teachers)                      \
  SEEDED(timetables)                    \
  SEEDED(class_sessions)                \
  SEEDED(programs)                      \
  SEEDED(grading)                       \
  SEEDED(homework)                      \
  SEEDED(report_cards)

namespace norvane {

#define NORVANE_DECLARE_FAMILY(name) \
  namespace name {                   \
  void register_routes(http::Router&, App&); \
  }
NORVANE_FAMILIES(NORVANE_DECLARE_FAMILY)

void register_all_routes(http::Router& router, App& app) {
#define NORVANE_REGISTER_FAMILY(name) name::register_routes(router, app);
  NORVANE_FAMILIES(NORVANE_REGISTER_FAMILY)
}

#define NORVANE_DECLARE_SEED(name) \
  namespace name {                  \
  void register_seed(seed::SeedPlan&); \
  }
NORVANE_SEEDED_FAMILIES(NORVANE_DECLARE_SEED)

namespace seed {
void register_all_seeds(SeedPlan& plan) {
#define NORVANE_REGISTER_SEED(name) name::register_seed(plan);
  NORVANE_SEEDED_FAMILIES(NORVANE_REGISTER_SEED)
}
}  // namespace seed

}  // namespace norvane
