#pragma once
// Numbered SQL migrations compiled into the program, applied in order, each once.
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::store {

struct Migration {
  int version;
  std::string name;  // file name
  std::string sql;
};

// The embedded migrations, sorted by version; throws when two share a number.
std::vector<Migration> embedded_migrations();

// Applies the migrations not yet recorded; answers the names applied now.
std::vector<std::string> migrate(Database& db, const std::vector<Migration>& migrations);
std::vector<std::string> migrate(Database& db);

}  // namespace norvane::store
