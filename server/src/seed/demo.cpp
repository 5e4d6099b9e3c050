#include "seed/demo.hpp"

#include <stdexcept>

#include "store/shared_state.hpp"
#include "util/crypto.hpp"

namespace norvane::seed {

std::string random_password() {
  static const char* alphabet = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789";
  std::string bytes = crypto::random_bytes(12);
  std::string out;
  for (unsigned char b : bytes) out += alphabet[b % 54];
  return out;
}

std::string demo_school_id(store::Database& db, const std::string& name) {
  auto row = db.query_one("SELECT id FROM schools WHERE name = ?", {name});
  if (!row) throw std::logic_error("demo school missing: " + name);
  return row->text("id");
}

SeedResult seed_demo(store::Database& db, const std::optional<std::string>& password) {
  SeedResult result;
  auto existing = db.query_one("SELECT (SELECT COUNT(*) FROM schools) + (SELECT COUNT(*) FROM users) AS n");
  if (existing && existing->integer("n") > 0) return result;

  SeedPlan plan;
  register_all_seeds(plan);
  DemoRun run{db, password, {}};
  // All or nothing: a failing step leaves the database empty, and a later run tries again.
  db.write([&] {
    for (const SeedStep* step : plan.ordered()) step->run(run);
    store::bump_all_school_versions(db);  // instances already serving drop what they kept
  });
  result.created = true;
  result.accounts = std::move(run.accounts);
  return result;
}

}  // namespace norvane::seed
