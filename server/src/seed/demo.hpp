#pragma once
// The demo: two schools, two academic years, one account per role with a few
// notifications each, and whatever each family adds. Only on an empty database.
#include <optional>
#include <string>
#include <vector>

#include "seed/plan.hpp"
#include "store/database.hpp"

namespace norvane::seed {

struct SeedResult {
  bool created = false;
  std::vector<DemoAccount> accounts;
};

inline constexpr const char* kFirstSchoolName = "Complexe Scolaire Les Lauréats";
inline constexpr const char* kSecondSchoolName = "Collège Saint-Michel";

// With `password`, every account gets it; otherwise each gets a random one.
SeedResult seed_demo(store::Database& db, const std::optional<std::string>& password);

// A random password of 12 characters without look-alike letters.
std::string random_password();

// The id of a demo school by its name (for steps that build on the schools step).
std::string demo_school_id(store::Database& db, const std::string& name);

// Every family's seed steps (one line per family, beside the routes' registration).
void register_all_seeds(SeedPlan& plan);

}  // namespace norvane::seed
