#pragma once
// The demo: two schools, two academic years, one account per role with a few
// notifications each. Only on an empty database.
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::seed {

struct DemoAccount {
  std::string email;
  std::string npi;
  std::string password;
  std::vector<std::string> roles;  // roles in the first school
};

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

}  // namespace norvane::seed
