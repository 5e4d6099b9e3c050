#pragma once
// Moving a school from SQLite to PostgreSQL: every table of a SQLite deployment copied
// into an empty PostgreSQL database in one transaction, then checked table by table.
#include <functional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::store {

struct TableCheck {
  std::string table;
  std::int64_t rows = 0;
  std::int64_t integer_total = 0;  // the sum of every integer column (money included)
};

class TransferRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Copies `source` (SQLite, at the latest migration) into `target` (PostgreSQL, empty:
// no rows in any table), creating the schema there. `progress` receives one line per
// table. Everything is copied and checked in one transaction: a failure or a difference
// in row counts or integer totals leaves the target as it was. Throws TransferRefused
// when the source or the target does not qualify.
std::vector<TableCheck> transfer(Database& source, Database& target,
                                 const std::function<void(const std::string&)>& progress);

}  // namespace norvane::store
