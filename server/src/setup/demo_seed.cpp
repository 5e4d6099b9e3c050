// Demo data of the school set-up: the two schools and the academic years.
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::setup {

void register_seed(seed::SeedPlan& plan) {
  plan.add({"schools", {}, [](seed::DemoRun& run) {
              const std::string now = clock::now_iso();
              struct DemoSchool {
                const char *name, *city, *email, *phone, *address;
              };
              for (const auto& s : {DemoSchool{seed::kFirstSchoolName, "Cotonou", "contact@laureats.demo.norvane.test",
                                               "+229 21 30 45 67", "Rue 12.045, Fidjrossè, Cotonou"},
                                    DemoSchool{seed::kSecondSchoolName, "Porto-Novo", "secretariat@saint-michel.demo.norvane.test",
                                               "+229 20 21 33 10", "Quartier Ouando, Porto-Novo"}})
                run.db.execute(
                    "INSERT INTO schools (id, name, city, email, phone1, address, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {crypto::uuid_v4(), s.name, s.city, s.email, s.phone, s.address, now});
            }});
  plan.add({"academic-years", {}, [](seed::DemoRun& run) {
              create_academic_year(run.db, 2025, "2025-09-15", "2026-07-10", false);
              create_academic_year(run.db, 2026, "2026-09-14", "2027-07-09", true);
            }});
}

}  // namespace norvane::setup
