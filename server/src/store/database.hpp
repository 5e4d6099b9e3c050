#pragma once
// The database interface the service uses: queries with bound parameters, typed rows,
// write and read transactions. SQL is written with `?` placeholders and portable types
// (text ids, integer money, ISO date text) so that another backend can run it.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace norvane::store {

// A bound parameter or a column value.
class Value {
 public:
  using Storage = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
  Value() : v_(nullptr) {}
  Value(std::nullptr_t) : v_(nullptr) {}
  Value(int v) : v_(static_cast<std::int64_t>(v)) {}
  Value(long v) : v_(static_cast<std::int64_t>(v)) {}
  Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
  Value(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
  Value(bool v) : v_(static_cast<std::int64_t>(v ? 1 : 0)) {}
  Value(double v) : v_(v) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(std::string_view v) : v_(std::string(v)) {}
  template <typename T>
  Value(const std::optional<T>& v) : v_(nullptr) {
    if (v) *this = Value(*v);
  }

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
  bool is_integer() const { return std::holds_alternative<std::int64_t>(v_); }
  bool is_real() const { return std::holds_alternative<double>(v_); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }
  const Storage& storage() const { return v_; }

  std::int64_t as_integer() const;  // throws on null or text
  double as_real() const;
  const std::string& as_text() const;  // throws unless text

 private:
  Storage v_;
};

using Params = std::vector<Value>;

// One result row; columns are looked up by name (as written in the SELECT, aliases included).
class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  const Value& at(std::string_view column) const;
  const Value& at(std::size_t index) const { return values_.at(index); }
  std::size_t size() const { return values_.size(); }
  const std::string& name(std::size_t index) const { return names_->at(index); }

  std::string text(std::string_view column) const { return at(column).as_text(); }
  std::optional<std::string> optional_text(std::string_view column) const;
  std::int64_t integer(std::string_view column) const { return at(column).as_integer(); }
  std::optional<std::int64_t> optional_integer(std::string_view column) const;
  bool boolean(std::string_view column) const { return at(column).as_integer() != 0; }
  bool is_null(std::string_view column) const { return at(column).is_null(); }

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<Value> values_;
};

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }
  // A UNIQUE or PRIMARY KEY constraint refused the change.
  bool is_unique_violation() const;
  bool is_constraint_violation() const;

 private:
  int code_;
};

class Connection;

// The database: one SQLite file in WAL mode. Each worker thread gets its own
// connection; writes are serialised in-process by a mutex so that writers queue
// instead of polling SQLite's busy handler.
class Database {
 public:
  static std::unique_ptr<Database> open_sqlite(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  std::vector<Row> query(std::string_view sql, const Params& params = {});
  std::optional<Row> query_one(std::string_view sql, const Params& params = {});
  // Runs a statement that returns no rows; answers the number of rows changed.
  std::int64_t execute(std::string_view sql, const Params& params = {});
  // Runs several statements without parameters (migrations).
  void execute_script(std::string_view sql);

  // f() runs inside one write transaction (nested calls become savepoints): committed
  // when f returns, rolled back when it throws.
  template <typename F>
  auto write(F&& f) -> decltype(f());
  // f() runs inside one read transaction: a consistent snapshot for several queries.
  template <typename F>
  auto read(F&& f) -> decltype(f());

  bool in_transaction();

  // A consistent copy of the live database to `destination` (online backup).
  void backup_to(const std::string& destination);

  const std::string& path() const { return path_; }
  std::mutex& write_mutex() { return write_mutex_; }
  Connection& connection();  // this thread's connection

 private:
  explicit Database(std::string path);
  void begin_write();
  void begin_read();
  void commit();
  void rollback();
  // f() inside one transaction, writing or reading, committed when it returns.
  template <typename F>
  auto run_transaction(bool writes, F&& f) -> decltype(f());

  std::string path_;
  std::uint64_t generation_;
  std::mutex write_mutex_;
  std::mutex connections_mutex_;
  std::vector<std::unique_ptr<Connection>> connections_;

  friend class Transaction;
};

// RAII transaction; Database::write and Database::read are the usual way in.
class Transaction {
 public:
  enum class Kind { Read, Write };
  Transaction(Database& db, Kind kind);
  ~Transaction();
  void commit();
  Transaction(const Transaction&) = delete;

 private:
  Database& db_;
  bool done_ = false;
};

template <typename F>
auto Database::run_transaction(bool writes, F&& f) -> decltype(f()) {
  Transaction tx(*this, writes ? Transaction::Kind::Write : Transaction::Kind::Read);
  if constexpr (std::is_void_v<decltype(f())>) {
    f();
    tx.commit();
  } else {
    auto result = f();
    tx.commit();
    return result;
  }
}

template <typename F>
auto Database::write(F&& f) -> decltype(f()) {
  return run_transaction(true, std::forward<F>(f));
}

template <typename F>
auto Database::read(F&& f) -> decltype(f()) {
  return run_transaction(false, std::forward<F>(f));
}

}  // namespace norvane::store
