#pragma once
// The database interface the service uses: queries with bound parameters, typed rows,
// write and read transactions. Two engines implement it, SQLite (one file, the default)
// and PostgreSQL (several service instances on one database). SQL is written once with
// `?` placeholders and portable types (text ids, BIGINT money, ISO date text); where the
// engines truly differ, the difference is one named member function here.
#include <cstdint>
#include <functional>
#include <memory>
#include <chrono>
#include <mutex>
#include <thread>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// What went wrong, in the store's own terms whichever engine runs.
enum class ErrorKind {
  Other,
  UniqueViolation,       // a UNIQUE or PRIMARY KEY constraint refused the change
  ForeignKey,            // a REFERENCES constraint refused the change
  Constraint,            // another constraint (NOT NULL, CHECK)
  SerializationFailure,  // the engine gave up this transaction against a concurrent one (deadlock too)
  Busy,                  // the database stayed locked by another process
};

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& what, ErrorKind kind = ErrorKind::Other)
      : std::runtime_error(what), kind_(kind) {}
  ErrorKind kind() const { return kind_; }
  bool is_unique_violation() const { return kind_ == ErrorKind::UniqueViolation; }
  bool is_constraint_violation() const {
    return kind_ == ErrorKind::UniqueViolation || kind_ == ErrorKind::ForeignKey || kind_ == ErrorKind::Constraint;
  }
  // Running the whole transaction again may succeed.
  bool is_retryable() const { return kind_ == ErrorKind::SerializationFailure || kind_ == ErrorKind::Busy; }

 private:
  ErrorKind kind_;
};

enum class Engine { SQLite, PostgreSQL };

// How many times a write transaction is run when the engine gives it up against a
// concurrent one, before the failure reaches the caller.
inline constexpr int kTransactionAttempts = 6;

class Database {
 public:
  // One SQLite file in WAL mode: one connection per thread, writers queued in-process.
  static std::unique_ptr<Database> open_sqlite(const std::string& path);
  // A PostgreSQL database (a libpq URL or "key=value" string), with a pool of at most
  // `pool_size` connections shared by the threads.
  static std::unique_ptr<Database> open_postgres(const std::string& conninfo, int pool_size);
  virtual ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  virtual Engine engine() const = 0;
  const char* engine_name() const { return engine() == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

  virtual std::vector<Row> query(std::string_view sql, const Params& params = {}) = 0;
  std::optional<Row> query_one(std::string_view sql, const Params& params = {});
  // Runs a statement that returns no rows; answers the number of rows changed.
  virtual std::int64_t execute(std::string_view sql, const Params& params = {}) = 0;
  // Runs several statements without parameters (migrations).
  virtual void execute_script(std::string_view sql) = 0;

  // f() runs inside one write transaction (nested calls become savepoints): committed
  // when f returns, rolled back when it throws. When the engine gives the outermost
  // transaction up against a concurrent one, f() runs again (a few times at most), so f
  // must only change the database.
  template <typename F>
  auto write(F&& f) -> decltype(f());
  // f() runs inside one read transaction: a consistent snapshot for several queries.
  template <typename F>
  auto read(F&& f) -> decltype(f());

  virtual bool in_transaction() = 0;

  // Holds every other write transaction that locks the same key, in this process or
  // another one, until this one ends. Inside a write transaction only. SQLite runs one
  // writer at a time anyway; PostgreSQL takes a transaction-level advisory lock.
  virtual void lock_key(std::string_view key) = 0;

  // Appended to a SELECT whose rows the transaction reads and then changes (a balance, a
  // sequence, a check that no constraint makes): " FOR UPDATE" on PostgreSQL, which locks
  // them until the transaction ends; nothing on SQLite, whose writers run one at a time.
  virtual const char* row_lock() const = 0;

  // A condition matching `column` against a pattern made by search_pattern(): case and
  // accents are ignored on both engines ("Égl" finds "église").
  virtual std::string folded_contains(std::string_view column) const = 0;
  // The LIKE pattern for `text` (lower-cased, accents removed, wildcards escaped).
  static std::string search_pattern(std::string_view text);

  // The tables of the application (migrations' bookkeeping included), by name.
  virtual std::vector<std::string> table_names() = 0;

  // A consistent copy of the live database to `destination` (online backup). SQLite only:
  // PostgreSQL is backed up with pg_dump.
  virtual void backup_to(const std::string& destination);

 protected:
  Database() = default;
  virtual void begin(bool writes) = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;

 private:
  // f() inside one transaction, writing or reading, committed when it returns.
  template <typename F>
  auto run_transaction(bool writes, F&& f) -> decltype(f());
  static void pause_before_retry(int attempt);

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
  if (in_transaction()) return run_transaction(true, f);
  for (int attempt = 1;; ++attempt) {
    try {
      return run_transaction(true, f);
    } catch (const DatabaseError& e) {
      if (!e.is_retryable() || attempt >= kTransactionAttempts) throw;
    }
    pause_before_retry(attempt);
  }
}

template <typename F>
auto Database::read(F&& f) -> decltype(f()) {
  return run_transaction(false, std::forward<F>(f));
}

// Opens the database named by `url`: "postgres://..." or "postgresql://..." (also
// "postgres:" + key=value form), "sqlite:PATH", or empty for the SQLite file `default_sqlite`.
std::unique_ptr<Database> open_database(const std::string& url, const std::string& default_sqlite, int pool_size);
bool is_postgres_url(const std::string& url);
// The URL with its password left out, for messages and logs.
std::string without_password(const std::string& url);

// `?` placeholders become $1, $2... (outside quotes and comments), for libpq.
std::string numbered_placeholders(std::string_view sql);

}  // namespace norvane::store
