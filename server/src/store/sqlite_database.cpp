// The SQLite engine: one file in WAL mode. Each worker thread gets its own connection;
// writes are serialised in-process by a mutex so that writers queue instead of polling
// SQLite's busy handler.
#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <unordered_map>

#include "store/database.hpp"
#include "store/text_fold.hpp"

namespace norvane::store {

namespace {

// Extended codes are matched first for the exact unique and foreign-key cases. The low byte then
// gives the primary code, so any other constraint failure maps to Constraint, and busy or locked
// maps to Busy.
ErrorKind kind_of(int code) {
  switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return ErrorKind::UniqueViolation;
    case SQLITE_CONSTRAINT_FOREIGNKEY: return ErrorKind::ForeignKey;
    default: break;
  }
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT: return ErrorKind::Constraint;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrorKind::Busy;
    default: return ErrorKind::Other;
  }
}

DatabaseError sqlite_error(const std::string& what, int code) { return DatabaseError(what, kind_of(code)); }

// Registered as nv_fold for folded_contains. NULL stays NULL, so the LIKE filters the row out;
// other values go through fold_text.
void fold_function(sqlite3_context* context, int, sqlite3_value** values) {
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  std::string folded = fold_text(std::string_view(text ? text : "", sqlite3_value_bytes(values[0])));
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because folded is destroyed when
  // the function returns.
  sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

// ---- Connection ----------------------------------------------------------------------

class Connection {
 public:
  // SQLITE_OPEN_NOMUTEX drops SQLite's own per-connection locking. Each connection is reached
  // through one thread's map in connection().
  explicit Connection(const std::string& path) {
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // Even a failed open may return a handle that must be closed; closing a null handle does
      // nothing.
      sqlite3_close(db_);
      throw sqlite_error("cannot open database " + path + ": " + message, rc);
    }
    // Extended codes let kind_of tell unique violations apart from foreign-key violations.
    sqlite3_extended_result_codes(db_, 1);
    // Other processes (a backup, the command line) may hold the lock briefly.
    sqlite3_busy_timeout(db_, 10000);
    // journal_mode=WAL is set once when the database is opened (it is stored in the
    // file); these per-connection settings take no lock.
    // In WAL mode NORMAL keeps every committed transaction through a process crash;
    // only a power loss may drop the last ones.
    exec_plain("PRAGMA synchronous=NORMAL");
    // SQLite leaves foreign keys off by default, and the setting belongs to one connection, so
    // every new connection sets it.
    exec_plain("PRAGMA foreign_keys=ON");
    exec_plain("PRAGMA temp_store=MEMORY");
    sqlite3_create_function_v2(db_, "nv_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fold_function,
                               nullptr, nullptr, nullptr);
  }

  ~Connection() {
    // Cached statements are finalized first; sqlite3_close_v2 would otherwise keep the handle
    // alive until they were.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }

  sqlite3* handle() { return db_; }
  // Counts nested begin calls: 1 for the outer BEGIN, and one more for each savepoint inside it.
  int depth = 0;              // transaction nesting
  bool write_tx = false;      // outermost transaction is a write
  // Holds write_mutex_ from the outermost begin_write until its commit or rollback.
  std::unique_lock<std::mutex> write_lock;

  // Statements without parameters or rows (BEGIN, COMMIT...), prepared once.
  void run_cached(const char* sql) {
    sqlite3_stmt* stmt = prepare(sql);
    int rc = sqlite3_step(stmt);
    // Reset at once so the cached statement ends its run before the next use; the step's result is
    // checked after that.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw sqlite_error(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
  }

  void exec_plain(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errstr(rc);
      sqlite3_free(error);
      throw sqlite_error(message, rc);
    }
  }

  // Prepared statements are kept per connection and reused.
  sqlite3_stmt* prepare(std::string_view sql) {
    // The key is the exact SQL text, so two spellings of one query are prepared as two statements.
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) throw sqlite_error(std::string(sqlite3_errmsg(db_)) + " in: " + std::string(sql), rc);
    cache_.emplace(std::string(sql), stmt);
    return stmt;
  }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

namespace {

// Gives each SqliteDatabase a distinct key for its connection in every thread's map; the counter
// only grows.
std::atomic<std::uint64_t> next_sqlite_generation{1};

struct ThreadConnections {
  std::unordered_map<std::uint64_t, Connection*> by_database;
};
// Each thread has its own map, so connection() looks up its connection without a lock.
thread_local ThreadConnections thread_connections;

void bind_all(sqlite3* db, sqlite3_stmt* stmt, const Params& params) {
  // The counts must match exactly; SQLite would otherwise leave any unbound placeholder NULL.
  if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt))
    throw std::logic_error("wrong number of SQL parameters");
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1.
    int index = static_cast<int>(i + 1);
    const auto& s = params[i].storage();
    int rc;
    if (std::holds_alternative<std::nullptr_t>(s)) rc = sqlite3_bind_null(stmt, index);
    else if (auto p = std::get_if<std::int64_t>(&s)) rc = sqlite3_bind_int64(stmt, index, *p);
    else if (auto p = std::get_if<double>(&s)) rc = sqlite3_bind_double(stmt, index, *p);
    else {
      const auto& t = std::get<std::string>(s);
      // SQLITE_TRANSIENT makes SQLite copy the text at bind time.
      rc = sqlite3_bind_text(stmt, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw sqlite_error(sqlite3_errmsg(db), rc);
  }
}

// Runs on every exit from query and execute, throws included, so the cached statement is reset and
// unbound before its next use.
struct StatementReset {
  sqlite3_stmt* stmt;
  ~StatementReset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

}  // namespace

// ---- SqliteDatabase ------------------------------------------------------------------

class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(std::string path) : path_(std::move(path)), generation_(next_sqlite_generation++) {}
  Engine engine() const override { return Engine::SQLite; }
  std::vector<Row> query(std::string_view sql, const Params& params) override;
  std::int64_t execute(std::string_view sql, const Params& params) override;
  void execute_script(std::string_view sql) override;
  bool in_transaction() override;
  void lock_key(std::string_view) override {
    if (!in_transaction()) throw std::logic_error("lock_key outside a transaction");
    // Write transactions already run one at a time (BEGIN IMMEDIATE takes the file's
    // write lock, across processes too).
  }
  // Empty because SQLite has no FOR UPDATE; a write transaction already holds the file's write
  // lock.
  const char* row_lock() const override { return ""; }
  std::string folded_contains(std::string_view column) const override {
    // The bound pattern is matched against folded text, with a backslash escaping % and _.
    return "nv_fold(" + std::string(column) + ") LIKE ? ESCAPE '\\'";
  }
  std::vector<std::string> table_names() override;
  void backup_to(const std::string& destination) override;
  Connection& connection();

 protected:
  void begin(bool writes) override { writes ? begin_write() : begin_read(); }
  void commit() override;
  void rollback() override;

 private:
  void begin_write();
  void begin_read();

  std::string path_;
  std::uint64_t generation_;
  std::mutex write_mutex_;
  std::mutex connections_mutex_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

// ---- Database ------------------------------------------------------------------------

std::unique_ptr<Database> Database::open_sqlite(const std::string& path) {
  auto db = std::make_unique<SqliteDatabase>(path);
  // Fails now rather than on the first request; WAL mode is kept in the file.
  db->connection().exec_plain("PRAGMA journal_mode=WAL");
  return db;
}

// A miss opens a new connection. connections_ owns it, under connections_mutex_ because many
// threads add to it, while the thread's map keeps only a raw pointer.
Connection& SqliteDatabase::connection() {
  auto& mine = thread_connections.by_database;
  auto it = mine.find(generation_);
  if (it != mine.end()) return *it->second;
  auto connection = std::make_unique<Connection>(path_);
  Connection* raw = connection.get();
  {
    std::lock_guard lock(connections_mutex_);
    connections_.push_back(std::move(connection));
  }
  mine.emplace(generation_, raw);
  return *raw;
}

std::vector<Row> SqliteDatabase::query(std::string_view sql, const Params& params) {
  Connection& c = connection();
  sqlite3_stmt* stmt = c.prepare(sql);
  // Declared before bind_all, so a failed bind still resets the statement.
  StatementReset reset{stmt};
  bind_all(c.handle(), stmt, params);
  std::vector<Row> rows;
  std::shared_ptr<std::vector<std::string>> names;
  while (true) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw sqlite_error(sqlite3_errmsg(c.handle()), rc);
    int count = sqlite3_column_count(stmt);
    // Names are read once, at the first row, and shared by every row; with no rows the result is
    // simply empty.
    if (!names) {
      names = std::make_shared<std::vector<std::string>>();
      for (int i = 0; i < count; ++i) names->emplace_back(sqlite3_column_name(stmt, i));
    }
    std::vector<Value> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
      // The type is taken per value as SQLite stored it, so one column can give an integer in one
      // row and text in another.
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL: values.emplace_back(nullptr); break;
        case SQLITE_INTEGER: values.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, i))); break;
        case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(stmt, i)); break;
        // Text and BLOB values both become strings; column_text is called before column_bytes so
        // that the length counts the text form.
        default: {
          const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
          values.emplace_back(std::string(text ? text : "", sqlite3_column_bytes(stmt, i)));
        }
      }
    }
    rows.emplace_back(names, std::move(values));
  }
  return rows;
}

std::int64_t SqliteDatabase::execute(std::string_view sql, const Params& params) {
  Connection& c = connection();
  sqlite3_stmt* stmt = c.prepare(sql);
  StatementReset reset{stmt};
  bind_all(c.handle(), stmt, params);
  int rc;
  // Steps past any rows a RETURNING clause yields and discards them.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) throw sqlite_error(sqlite3_errmsg(c.handle()), sqlite3_extended_errcode(c.handle()));
  // Counts the rows changed by the last INSERT, UPDATE or DELETE on this connection;
  // claim_daily_run compares it with 1.
  return sqlite3_changes64(c.handle());
}

void SqliteDatabase::execute_script(std::string_view sql) {
  // The copy supplies the terminating NUL that a string_view need not have; sqlite3_exec then runs
  // every statement in the text.
  std::string copy(sql);
  connection().exec_plain(copy.c_str());
}

// A thread with no connection yet gets one opened here and answers false.
bool SqliteDatabase::in_transaction() { return connection().depth > 0; }

void SqliteDatabase::begin_write() {
  Connection& c = connection();
  if (c.depth == 0) {
    // The in-process mutex is taken before BEGIN IMMEDIATE, so writer threads queue on it; only
    // other processes meet the 10-second busy timeout.
    c.write_lock = std::unique_lock(write_mutex_);
    try {
      c.run_cached("BEGIN IMMEDIATE");
    } catch (...) {
      // Released when BEGIN fails, so the next writer is not blocked.
      c.write_lock.unlock();
      throw;
    }
    c.write_tx = true;
  } else {
    if (!c.write_tx) throw std::logic_error("write requested inside a read transaction");
    // Savepoints are named by depth. The first nested begin creates sp1 and raises depth to 2; its
    // commit or rollback lowers depth to 1 and uses sp1 again.
    c.exec_plain(("SAVEPOINT sp" + std::to_string(c.depth)).c_str());
  }
  ++c.depth;
}

void SqliteDatabase::begin_read() {
  Connection& c = connection();
  if (c.depth == 0) {
    // A plain BEGIN is deferred: no lock is taken until the first read, and write_mutex_ is never
    // touched.
    c.run_cached("BEGIN");
    c.write_tx = false;
  } else {
    // A read nested in a write transaction also gets a savepoint, and write_tx keeps the outer
    // value.
    c.exec_plain(("SAVEPOINT sp" + std::to_string(c.depth)).c_str());
  }
  ++c.depth;
}

void SqliteDatabase::commit() {
  Connection& c = connection();
  // Decremented first, so the savepoint name matches the one that begin created at this level.
  --c.depth;
  if (c.depth == 0) {
    try {
      c.run_cached("COMMIT");
    } catch (...) {
      // A failed COMMIT can leave the transaction open; the ROLLBACK ends it before the write lock
      // is released.
      c.exec_plain("ROLLBACK");
      // owns_lock is false for read transactions, which never took the mutex.
      if (c.write_lock.owns_lock()) c.write_lock.unlock();
      throw;
    }
    if (c.write_lock.owns_lock()) c.write_lock.unlock();
  } else {
    c.exec_plain(("RELEASE sp" + std::to_string(c.depth)).c_str());
  }
}

void SqliteDatabase::rollback() {
  Connection& c = connection();
  --c.depth;
  if (c.depth == 0) {
    // Autocommit means SQLite has already ended the transaction, so ROLLBACK is sent only while
    // one is still open, and its error is ignored.
    if (!sqlite3_get_autocommit(c.handle())) {
      char* error = nullptr;
      sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, &error);
      sqlite3_free(error);
    }
    if (c.write_lock.owns_lock()) c.write_lock.unlock();
  } else {
    std::string name = "sp" + std::to_string(c.depth);
    // ROLLBACK TO undoes the savepoint's work but keeps the savepoint; RELEASE then removes it.
    c.exec_plain(("ROLLBACK TO " + name).c_str());
    c.exec_plain(("RELEASE " + name).c_str());
  }
}

void SqliteDatabase::backup_to(const std::string& destination) {
  sqlite3* target = nullptr;
  int rc = sqlite3_open(destination.c_str(), &target);
  if (rc != SQLITE_OK) {
    sqlite3_close(target);
    throw sqlite_error("cannot create " + destination, rc);
  }
  // Copies the main database of the calling thread's connection into the main database of the new
  // file.
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", connection().handle(), "main");
  if (!backup) {
    std::string message = sqlite3_errmsg(target);
    sqlite3_close(target);
    throw DatabaseError("backup failed: " + message);
  }
  // One step copies everything under a read snapshot: the copy is consistent even
  // while the service writes.
  rc = sqlite3_backup_step(backup, -1);
  // Finishing frees the backup object; any error it leaves is read afterwards from the target
  // handle.
  sqlite3_backup_finish(backup);
  int final_rc = sqlite3_errcode(target);
  sqlite3_close(target);
  // A step of -1 copies every page, so any result other than SQLITE_DONE means the copy failed.
  if (rc != SQLITE_DONE) throw sqlite_error(std::string("backup failed: ") + sqlite3_errstr(rc), rc);
  if (final_rc != SQLITE_OK) throw sqlite_error("backup failed", final_rc);
}

std::vector<std::string> SqliteDatabase::table_names() {
  std::vector<std::string> out;
  // Leaves out SQLite's own tables, whose names start with sqlite_.
  for (const auto& row : query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {}))
    out.push_back(row.text("name"));
  return out;
}

}  // namespace norvane::store
