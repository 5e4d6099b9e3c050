/*
 * Builds a version-sorted list from the migration files embedded in the program, then applies each
 * migration whose version is not yet recorded in schema_migrations. The version is the run of
 * leading digits in the file name, so "012_init.sql" gives 12. Each migration runs in its own
 * write transaction under the schema_migrations key lock. An instance that waits for that lock
 * therefore sees the row another instance recorded and skips the script.
 */
#include "store/migrations.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "util/clock.hpp"
#include "util/embedded.hpp"

namespace norvane::store {

std::vector<Migration> embedded_migrations() {
  std::vector<Migration> out;
  for (const auto& file : migration_files()) {
    std::string name(file.name);
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits == 0) throw std::runtime_error("migration without a number: " + name);
    out.push_back({std::stoi(name.substr(0, digits)), name, std::string(file.content)});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.version < b.version; });
  // Sorting makes equal versions adjacent, so comparing neighbours finds any duplicate.
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i].version == out[i - 1].version)
      throw std::runtime_error("two migrations numbered " + std::to_string(out[i].version));
  return out;
}

std::vector<std::string> migrate(Database& db, const std::vector<Migration>& migrations) {
  // Instances starting together take turns: each migration is checked and applied under
  // one key lock, inside its write transaction.
  db.write([&] {
    db.lock_key("schema_migrations");
    db.execute_script(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT NOT NULL)");
  });
  std::vector<std::string> applied;
  for (const auto& migration : migrations) {
    db.write([&] {
      db.lock_key("schema_migrations");
      // Checked inside the lock, so two instances never both run one script.
      if (db.query_one("SELECT version FROM schema_migrations WHERE version = ?", {migration.version}))
        return;
      db.execute_script(migration.sql);
      db.execute("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)",
                 {migration.version, migration.name, clock::now_iso()});
      // Reached only after the script and the record both succeed; a throw rolls back the
      // transaction and leaves the name out.
      applied.push_back(migration.name);
    });
  }
  return applied;
}

std::vector<std::string> migrate(Database& db) { return migrate(db, embedded_migrations()); }

}  // namespace norvane::store
