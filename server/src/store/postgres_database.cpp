// The PostgreSQL engine, through libpq. A pool of connections is shared by the worker
// threads: a thread holds one for the whole of a transaction, or for one statement
// outside a transaction. Statements are prepared once per connection, with the portable
// `?` placeholders numbered for libpq. Write transactions run at READ COMMITTED: rules
// that read then write take row locks or atomic updates (UPDATE ... RETURNING, ON
// CONFLICT), and key locks (lock_key) serialise work on one key across instances. Read
// transactions are REPEATABLE READ READ ONLY: one snapshot, never refused.
#include <libpq-fe.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "store/database.hpp"
#include "store/text_fold.hpp"

namespace norvane::store {

namespace {

// Type oids of the built-in types the results are converted from.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

ErrorKind kind_of_state(const char* state) {
  if (!state) return ErrorKind::Other;
  std::string s(state);
  if (s == "23505") return ErrorKind::UniqueViolation;
  if (s == "23503") return ErrorKind::ForeignKey;
  if (s.rfind("23", 0) == 0) return ErrorKind::Constraint;
  if (s == "40001" || s == "40P01") return ErrorKind::SerializationFailure;
  if (s == "55P03") return ErrorKind::Busy;
  return ErrorKind::Other;
}

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

std::atomic<std::uint64_t> next_postgres_generation{1};

}  // namespace

struct PgConnection {
  PGconn* conn = nullptr;
  struct Prepared {
    std::string name;
    int parameters;
  };
  std::unordered_map<std::string, Prepared> prepared;  // by SQL
  int depth = 0;                                           // transaction nesting
  bool write_tx = false;

  ~PgConnection() {
    if (conn) PQfinish(conn);
  }
  bool healthy() const { return conn && PQstatus(conn) == CONNECTION_OK; }

  [[noreturn]] void fail(PGresult* r, std::string_view sql) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    ErrorKind kind = kind_of_state(state);
    if (!sql.empty() && kind == ErrorKind::Other) message += " in: " + std::string(sql.substr(0, 300));
    throw DatabaseError(message, kind);
  }

  Result check(PGresult* raw, std::string_view sql) {
    Result r(raw);
    auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(r.get(), sql);
    return r;
  }

  Result plain(const std::string& sql) { return check(PQexec(conn, sql.c_str()), sql); }

  Result run(std::string_view sql, const Params& params) {
    std::string key(sql);
    auto it = prepared.find(key);
    if (it == prepared.end()) {
      std::string name = "nv" + std::to_string(prepared.size() + 1);
      check(PQprepare(conn, name.c_str(), numbered_placeholders(sql).c_str(), 0, nullptr), sql);
      Result described = check(PQdescribePrepared(conn, name.c_str()), sql);
      it = prepared.emplace(std::move(key), Prepared{std::move(name), PQnparams(described.get())}).first;
    }
    if (static_cast<int>(params.size()) != it->second.parameters) throw std::logic_error("wrong number of SQL parameters");
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const auto& s = params[i].storage();
      if (std::holds_alternative<std::nullptr_t>(s)) continue;
      if (auto p = std::get_if<std::int64_t>(&s)) texts[i] = std::to_string(*p);
      else if (auto p = std::get_if<double>(&s)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", *p);
        texts[i] = buffer;
      } else {
        texts[i] = std::get<std::string>(s);
        if (texts[i].find('\0') != std::string::npos) throw DatabaseError("text parameter holds a NUL byte");
      }
      values[i] = texts[i].c_str();
    }
    return check(PQexecPrepared(conn, it->second.name.c_str(), static_cast<int>(params.size()), values.data(), nullptr,
                                nullptr, 0),
                 sql);
  }
};

namespace {

Value convert(PGresult* r, int row, int column) {
  if (PQgetisnull(r, row, column)) return Value(nullptr);
  const char* text = PQgetvalue(r, row, column);
  int length = PQgetlength(r, row, column);
  switch (PQftype(r, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return Value(static_cast<long long>(std::strtoll(text, nullptr, 10)));
    case kBool: return Value(text[0] == 't');
    case kFloat4:
    case kFloat8: return Value(std::strtod(text, nullptr));
    case kNumeric:
      // SUM() of BIGINT answers NUMERIC: whole values stay integers (money).
      if (!std::strpbrk(text, ".eEN")) return Value(static_cast<long long>(std::strtoll(text, nullptr, 10)));
      return Value(std::strtod(text, nullptr));
    default: return Value(std::string(text, static_cast<std::size_t>(length)));
  }
}

}  // namespace

class PostgresDatabase final : public Database {
 public:
  PostgresDatabase(std::string conninfo, int pool_size)
      : conninfo_(std::move(conninfo)), pool_size_(std::max(1, pool_size)), generation_(next_postgres_generation++) {}

  ~PostgresDatabase() override = default;

  Engine engine() const override { return Engine::PostgreSQL; }

  std::vector<Row> query(std::string_view sql, const Params& params) override {
    Lease lease(*this);
    Result r = lease->run(sql, params);
    int columns = PQnfields(r.get()), count = PQntuples(r.get());
    auto names = std::make_shared<std::vector<std::string>>();
    for (int c = 0; c < columns; ++c) names->emplace_back(PQfname(r.get(), c));
    std::vector<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
      std::vector<Value> values;
      values.reserve(columns);
      for (int c = 0; c < columns; ++c) values.push_back(convert(r.get(), i, c));
      rows.emplace_back(names, std::move(values));
    }
    return rows;
  }

  std::int64_t execute(std::string_view sql, const Params& params) override {
    Lease lease(*this);
    Result r = lease->run(sql, params);
    const char* n = PQcmdTuples(r.get());
    return n && *n ? std::atoll(n) : 0;
  }

  void execute_script(std::string_view sql) override {
    Lease lease(*this);
    lease->plain(std::string(sql));
  }

  bool in_transaction() override {
    auto* held = held_connection();
    return held && held->depth > 0;
  }

  void lock_key(std::string_view key) override {
    if (!in_transaction()) throw std::logic_error("lock_key outside a transaction");
    query("SELECT pg_advisory_xact_lock(hashtextextended(?, 0))", {std::string(key)});
  }

  const char* row_lock() const override { return " FOR UPDATE"; }

  std::string folded_contains(std::string_view column) const override {
    return "translate(lower(" + std::string(column) + "), '" + kFoldFrom + "', '" + kFoldTo + "') LIKE ? ESCAPE '\\'";
  }

  std::vector<std::string> table_names() override {
    std::vector<std::string> out;
    for (const auto& row : query("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY tablename", {}))
      out.push_back(row.text("tablename"));
    return out;
  }

  void connect_now() {
    Lease lease(*this);  // fails now rather than on the first request
  }

 protected:
  void begin(bool writes) override {
    PgConnection* c = held_connection();
    if (!c || c->depth == 0) {
      c = acquire();
      try {
        c->plain(writes ? "BEGIN ISOLATION LEVEL READ COMMITTED" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
      } catch (...) {
        release(c);
        throw;
      }
      hold(c);
      c->write_tx = writes;
    } else {
      if (writes && !c->write_tx) throw std::logic_error("write requested inside a read transaction");
      c->plain("SAVEPOINT sp" + std::to_string(c->depth));
    }
    ++c->depth;
  }

  void commit() override {
    PgConnection* c = held_connection();
    --c->depth;
    if (c->depth == 0) {
      unhold();
      try {
        c->plain("COMMIT");
      } catch (...) {
        discard_or_rollback(c);
        throw;
      }
      release(c);
    } else {
      c->plain("RELEASE SAVEPOINT sp" + std::to_string(c->depth));
    }
  }

  void rollback() override {
    PgConnection* c = held_connection();
    --c->depth;
    if (c->depth == 0) {
      unhold();
      discard_or_rollback(c);
    } else {
      std::string name = "sp" + std::to_string(c->depth);
      c->plain("ROLLBACK TO SAVEPOINT " + name);
      c->plain("RELEASE SAVEPOINT " + name);
    }
  }

 private:
  // The connection a thread uses for one statement: its transaction's, or one from the
  // pool for the statement alone.
  class Lease {
   public:
    explicit Lease(PostgresDatabase& db) : db_(db), c_(db.held_connection()) {
      if (!c_) {
        c_ = db.acquire();
        own_ = true;
      }
    }
    ~Lease() {
      if (own_) db_.release(c_);
    }
    PgConnection* operator->() { return c_; }

   private:
    PostgresDatabase& db_;
    PgConnection* c_;
    bool own_ = false;
  };

  PgConnection* held_connection() {
    auto it = held_.find(generation_);
    return it == held_.end() ? nullptr : it->second;
  }
  void hold(PgConnection* c) { held_[generation_] = c; }
  void unhold() { held_.erase(generation_); }

  PgConnection* acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty() || open_ < pool_size_; });
    if (!idle_.empty()) {
      PgConnection* c = idle_.back().release();
      idle_.pop_back();
      if (c->healthy()) return c;
      delete c;
      --open_;
    }
    ++open_;
    lock.unlock();
    try {
      return connect();
    } catch (...) {
      lock.lock();
      --open_;
      available_.notify_one();
      throw;
    }
  }

  void release(PgConnection* c) {
    std::unique_ptr<PgConnection> owned(c);
    std::lock_guard lock(mutex_);
    if (owned->healthy() && PQtransactionStatus(owned->conn) == PQTRANS_IDLE) {
      idle_.push_back(std::move(owned));
    } else {
      --open_;  // a broken or confused connection is closed, a new one opened on demand
    }
    available_.notify_one();
  }

  void discard_or_rollback(PgConnection* c) {
    if (c->healthy() && PQtransactionStatus(c->conn) != PQTRANS_IDLE) {
      Result r(PQexec(c->conn, "ROLLBACK"));
    }
    c->depth = 0;
    release(c);
  }

  PgConnection* connect() {
    auto c = std::make_unique<PgConnection>();
    c->conn = PQconnectdb(conninfo_.c_str());
    if (!c->healthy()) {
      std::string message = c->conn ? PQerrorMessage(c->conn) : "out of memory";
      while (!message.empty() && message.back() == '\n') message.pop_back();
      throw DatabaseError("cannot connect to PostgreSQL: " + message);
    }
    // Notices (an IF NOT EXISTS that found the table) are not errors: keep them quiet.
    PQsetNoticeProcessor(c->conn, [](void*, const char*) {}, nullptr);
    // The statements are prepared once per connection and are keyed lookups whose best
    // plan does not depend on the values: plan them once. Left to itself, PostgreSQL
    // re-plans a statement with LIMIT ? OFFSET ? on every run, which cost more than the
    // run itself on short reads.
    c->plain("SET client_encoding = 'UTF8'; SET TIME ZONE 'UTC'; SET plan_cache_mode = force_generic_plan");
    return c.release();
  }

  std::string conninfo_;
  int pool_size_;
  std::uint64_t generation_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  int open_ = 0;
  static thread_local std::unordered_map<std::uint64_t, PgConnection*> held_;
};

thread_local std::unordered_map<std::uint64_t, PgConnection*> PostgresDatabase::held_;

std::unique_ptr<Database> Database::open_postgres(const std::string& conninfo, int pool_size) {
  auto db = std::make_unique<PostgresDatabase>(conninfo, pool_size);
  db->connect_now();
  return db;
}

}  // namespace norvane::store
