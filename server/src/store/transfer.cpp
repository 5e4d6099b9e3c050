#include "store/transfer.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "store/migrations.hpp"

namespace norvane::store {

namespace {

// integer is set when the declared type contains INT, the test SQLite uses for integer affinity.
// Only those columns enter the checksum.
struct Column {
  std::string name;
  bool integer;
};

bool is_plain_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Names are spliced into SQL text, so anything other than ASCII letters, digits and underscores is
// refused rather than escaped.
std::string quoted(const std::string& name) {
  if (!is_plain_name(name)) throw TransferRefused("unexpected table or column name: " + name);
  return "\"" + name + "\"";
}

std::vector<Column> columns_of(Database& source, const std::string& table) {
  std::vector<Column> out;
  for (const auto& row : source.query("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {table})) {
    std::string type = row.text("type");
    // Declared types are matched without regard to case, so "bigint" and "INTEGER" both count as
    // integer.
    std::transform(type.begin(), type.end(), type.begin(), ::toupper);
    out.push_back({row.text("name"), type.find("INT") != std::string::npos});
  }
  return out;
}

// Tables in an order where every table comes after those it references.
std::vector<std::string> dependency_order(Database& source, const std::vector<std::string>& tables) {
  // Self-references are dropped, because a table that points at itself must not wait on its own
  // placement.
  std::map<std::string, std::set<std::string>> needs;
  for (const auto& t : tables)
    for (const auto& row : source.query("SELECT \"table\" AS parent FROM pragma_foreign_key_list(?)", {t}))
      if (row.text("parent") != t) needs[t].insert(row.text("parent"));
  std::vector<std::string> out;
  std::set<std::string> placed;
  // Each pass places every table whose parents are already placed or lie outside the list. With
  // tables [b, a] where b references a, the first pass places a and the second places b. A pass
  // that places nothing means there is a cycle.
  while (out.size() < tables.size()) {
    bool progressed = false;
    for (const auto& t : tables) {
      if (placed.count(t)) continue;
      bool ready = std::all_of(needs[t].begin(), needs[t].end(),
                               [&](const std::string& p) { return placed.count(p) || !std::count(tables.begin(), tables.end(), p); });
      if (ready) {
        out.push_back(t);
        placed.insert(t);
        progressed = true;
      }
    }
    if (!progressed) throw TransferRefused("circular references between tables");
  }
  return out;
}

// One aggregate query returns COUNT(*) as n and, for each integer column i, its SUM as s<i>.
// COALESCE turns an empty table's NULL sum into 0, and all the sums are then added into one
// figure.
TableCheck measure(Database& db, const std::string& table, const std::vector<Column>& columns) {
  std::string sql = "SELECT COUNT(*) AS n";
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].integer) sql += ", COALESCE(SUM(" + quoted(columns[i].name) + "), 0) AS s" + std::to_string(i);
  sql += " FROM " + quoted(table);
  auto row = db.query_one(sql);
  TableCheck check{table, row->integer("n"), 0};
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].integer) check.integer_total += row->integer("s" + std::to_string(i));
  return check;
}

std::vector<int> applied_versions(Database& db) {
  std::vector<int> out;
  auto tables = db.table_names();
  // A database without a schema_migrations table answers an empty list.
  if (!std::count(tables.begin(), tables.end(), "schema_migrations")) return out;
  for (const auto& row : db.query("SELECT version FROM schema_migrations ORDER BY version"))
    out.push_back(static_cast<int>(row.integer("version")));
  return out;
}

}  // namespace

std::vector<TableCheck> transfer(Database& source, Database& target,
                                 const std::function<void(const std::string&)>& progress) {
  if (source.engine() != Engine::SQLite) throw TransferRefused("the source must be a SQLite database");
  std::vector<int> latest;
  for (const auto& m : embedded_migrations()) latest.push_back(m.version);
  // The versions must match the embedded list element by element, so a missing migration and an
  // extra one are both refused.
  if (applied_versions(source) != latest)
    throw TransferRefused("the source database is not at the latest version: run `norvane-server migrate` on it first");

  return target.write([&] {
    // Nothing in the target may be overwritten or mixed in.
    for (const auto& table : target.table_names()) {
      // schema_migrations is skipped so that a target that is already migrated but holds no data
      // still qualifies.
      if (table == "schema_migrations") continue;
      if (target.query_one("SELECT 1 AS x FROM " + quoted(table) + " LIMIT 1"))
        throw TransferRefused("the target database is not empty (table " + table + " has rows)");
    }
    migrate(target);
    // This is checked after migrate: a target that carries versions not known here differs from
    // the embedded list and is refused.
    if (applied_versions(target) != latest) throw TransferRefused("the target database has other migrations");

    std::vector<std::string> tables;
    for (const auto& t : source.table_names())
      if (t != "schema_migrations") tables.push_back(t);
    auto target_tables = target.table_names();
    // Every source table needs a target table of the same name. Extra tables in the target are
    // allowed.
    for (const auto& t : tables)
      if (!std::count(target_tables.begin(), target_tables.end(), t))
        throw TransferRefused("the table " + t + " has no counterpart in the target");

    std::vector<TableCheck> checks;
    // Parents are copied before the tables that reference them, so foreign keys hold at each
    // insert.
    for (const auto& table : dependency_order(source, tables)) {
      auto columns = columns_of(source, table);
      std::string names, marks;
      for (const auto& c : columns) {
        names += (names.empty() ? "" : ", ") + quoted(c.name);
        marks += marks.empty() ? "?" : ", ?";
      }
      // Columns are named explicitly, so the target's column order need not match the source's.
      const std::string insert = "INSERT INTO " + quoted(table) + " (" + names + ") VALUES (" + marks + ")";
      std::int64_t copied = 0;
      // Read under one snapshot of the source, in the source's storage order.
      source.read([&] {
        for (const auto& row : source.query("SELECT " + names + " FROM " + quoted(table))) {
          Params params;
          params.reserve(row.size());
          // Values are passed by position, which lines up with names because both come from the
          // same columns list.
          for (std::size_t i = 0; i < row.size(); ++i) params.push_back(row.at(i));
          target.execute(insert, params);
          ++copied;
        }
      });
      // The source is measured under its own read. The target is measured inside the open write,
      // so it sees the rows just inserted.
      TableCheck from = source.read([&] { return measure(source, table, columns); });
      TableCheck to = measure(target, table, columns);
      // A mismatch throws a plain runtime_error rather than TransferRefused.
      if (from.rows != to.rows || from.integer_total != to.integer_total)
        throw std::runtime_error("check failed for " + table + ": " + std::to_string(from.rows) + " rows, total " +
                                 std::to_string(from.integer_total) + " in the source; " + std::to_string(to.rows) +
                                 " rows, total " + std::to_string(to.integer_total) + " in the target");
      // The progress line is in French and switches between singular and plural on copied: 1 gives
      // "1 ligne copiée", 2 gives "2 lignes copiées".
      progress(table + " : " + std::to_string(copied) + " ligne" + (copied > 1 ? "s" : "") +
               " copiée" + (copied > 1 ? "s" : "") + ", totaux vérifiés (" + std::to_string(to.integer_total) + ")");
      // The target's measure is the one reported; at this point it equals the source's.
      checks.push_back(to);
    }
    return checks;
  });
}

}  // namespace norvane::store
