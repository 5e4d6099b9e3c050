// Demo data of the school set-up: the two schools and the academic years.
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::setup {

// Neither step names another, so ordered() runs them in registration order: schools, then academic
// years.
void register_seed(seed::SeedPlan& plan) {
  plan.add({"schools", {}, [](seed::DemoRun& run) {
              const std::string now = clock::now_iso();
              // Both schools get a fresh random id and the same created_at timestamp.
              for (auto [name, city] : {std::pair{seed::kFirstSchoolName, "Cotonou"},
                                        std::pair{seed::kSecondSchoolName, "Porto-Novo"}})
                run.db.execute("INSERT INTO schools (id, name, city, created_at) VALUES (?, ?, ?, ?)",
                               {crypto::uuid_v4(), name, city, now});
            }});
  plan.add({"academic-years", {}, [](seed::DemoRun& run) {
              // The first year is created not in progress, so only the second, created with the
              // flag, ends up in progress.
              create_academic_year(run.db, 2025, "2025-09-15", "2026-07-10", false);
              create_academic_year(run.db, 2026, "2026-09-14", "2027-07-09", true);
            }});
}

}  // namespace norvane::setup
