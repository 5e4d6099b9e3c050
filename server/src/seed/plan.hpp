#pragma once
// The demo seed, family by family. Each family with demo data registers its steps, the
// way it registers its routes; a step names the steps whose data it builds on, and the
// plan runs them in that order, all in one transaction.
#include <functional>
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

// What every step sees: the database (inside the seed's transaction), the password
// chosen for the demo accounts, and the accounts made so far (printed at the end).
struct DemoRun {
  store::Database& db;
  std::optional<std::string> password;  // every account's password; random ones when absent
  std::vector<DemoAccount> accounts;
};

struct SeedStep {
  std::string name;
  std::vector<std::string> after;  // steps that must have run first
  std::function<void(DemoRun&)> run;
};

class SeedPlan {
 public:
  void add(SeedStep step);
  // The steps, each after those it names, otherwise in registration order. Throws
  // std::logic_error for an unknown name or a cycle.
  std::vector<const SeedStep*> ordered() const;

 private:
  std::vector<SeedStep> steps_;
};

}  // namespace norvane::seed
