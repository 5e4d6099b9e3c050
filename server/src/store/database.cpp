/*
 * Holds the engine-independent parts of the store. Typed reads of values and rows by column name
 * throw std::logic_error on a type or name mismatch. query_one is built on query, and a jittered
 * retry pause serves Database::write. It also escapes LIKE patterns, parses the database URL to
 * pick SQLite or PostgreSQL, masks passwords in URLs, and rewrites `?` into numbered placeholders.
 * Transaction begins in its constructor and rolls back in its destructor unless commit() ran
 * first.
 */
#include "store/database.hpp"

#include <random>

#include "store/text_fold.hpp"

namespace norvane::store {

// ---- Value / Row ---------------------------------------------------------------------

std::int64_t Value::as_integer() const {
  if (auto p = std::get_if<std::int64_t>(&v_)) return *p;
  // A real is truncated toward zero, e.g. 2.9 gives 2.
  if (auto p = std::get_if<double>(&v_)) return static_cast<std::int64_t>(*p);
  throw std::logic_error("column is not an integer");
}

double Value::as_real() const {
  if (auto p = std::get_if<double>(&v_)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*p);
  throw std::logic_error("column is not a number");
}

const std::string& Value::as_text() const {
  if (auto p = std::get_if<std::string>(&v_)) return *p;
  throw std::logic_error("column is not text");
}

// This is a linear search by name; with duplicate column names the first one wins.
const Value& Row::at(std::string_view column) const {
  for (std::size_t i = 0; i < names_->size(); ++i)
    if ((*names_)[i] == column) return values_[i];
  throw std::logic_error("no column named " + std::string(column));
}

std::optional<std::string> Row::optional_text(std::string_view column) const {
  const Value& v = at(column);
  if (v.is_null()) return std::nullopt;
  return v.as_text();
}

std::optional<std::int64_t> Row::optional_integer(std::string_view column) const {
  const Value& v = at(column);
  if (v.is_null()) return std::nullopt;
  return v.as_integer();
}

// ---- Database ------------------------------------------------------------------------

Database::~Database() = default;

// The full result is fetched and the rows after the first are dropped, so callers limit the SQL
// themselves when it matters.
std::optional<Row> Database::query_one(std::string_view sql, const Params& params) {
  auto rows = query(sql, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// This is the default for engines without online backup.
void Database::backup_to(const std::string&) {
  throw std::logic_error(std::string("online backup is not available on ") + engine_name());
}

void Database::pause_before_retry(int attempt) {
  // Growing, jittered pauses: two transactions that collided do not collide again.
  thread_local std::minstd_rand random(std::random_device{}());
  // The base doubles per attempt up to attempt 6. Attempt 1 gives base 4 and a pause of 2 to 5 ms;
  // attempt 6 and later give base 128 and 64 to 191 ms.
  int base = 2 << std::min(attempt, 6);
  std::this_thread::sleep_for(std::chrono::milliseconds(base / 2 + static_cast<int>(random() % base)));
}

// Example: "50%" becomes "%50\%%". The folded text is wrapped in `%` for a contains match, with
// `%`, `_` and `\` escaped by a backslash.
std::string Database::search_pattern(std::string_view text) {
  std::string folded = fold_text(text);
  std::string out = "%";
  for (char c : folded) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

bool is_postgres_url(const std::string& url) {
  return url.rfind("postgres://", 0) == 0 || url.rfind("postgresql://", 0) == 0 || url.rfind("postgres:", 0) == 0;
}

std::string without_password(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  auto at = url.find('@', scheme + 3);
  auto slash = url.find('/', scheme + 3);
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) return url;
  auto colon = url.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon) + url.substr(at);
}

std::unique_ptr<Database> open_database(const std::string& url, const std::string& default_sqlite, int pool_size) {
  // An empty URL means the default SQLite file.
  if (url.empty()) return Database::open_sqlite(default_sqlite);
  if (url.rfind("sqlite:", 0) == 0) {
    std::string path = url.substr(7);
    if (path.rfind("//", 0) == 0) path = path.substr(2);
    if (path.empty()) throw std::invalid_argument("--db sqlite:PATH needs a path");
    return Database::open_sqlite(path);
  }
  if (url.rfind("postgres://", 0) == 0 || url.rfind("postgresql://", 0) == 0) return Database::open_postgres(url, pool_size);
  // This is reached only when "://" did not match above. The 9-character "postgres:" prefix is
  // stripped, so libpq gets the bare key=value string.
  if (url.rfind("postgres:", 0) == 0) return Database::open_postgres(url.substr(9), pool_size);
  throw std::invalid_argument("unknown database URL (expected postgres://... or sqlite:PATH)");
}

std::string numbered_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 1;
  // Example: "a = ? AND b = '?'" becomes "a = $1 AND b = '?'". Numbering follows order of
  // appearance.
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      // A quoted literal or identifier, doubled quotes included, is copied as is.
      std::size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == c) {
          // A doubled quote is an escaped quote, so scanning continues past it.
          if (end + 1 < sql.size() && sql[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      // For an unterminated quote, end is the size and substr clamps, so the rest of the text is
      // copied.
      out.append(sql.substr(i, end - i + 1));
      i = end;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t end = sql.find('\n', i);
      if (end == std::string_view::npos) end = sql.size();
      out.append(sql.substr(i, end - i));
      // This stops just before the newline, which the loop's increment then copies as an ordinary
      // character.
      i = end - 1;
    } else if (c == '?') {
      out += '$';
      out += std::to_string(next++);
    } else {
      out += c;
    }
  }
  return out;
}

// ---- Transaction ---------------------------------------------------------------------

Transaction::Transaction(Database& db, Kind kind) : db_(db) { db_.begin(kind == Kind::Write); }

// A transaction left without commit(), by return or by exception, is rolled back. Errors are
// swallowed because the destructor may run during stack unwinding.
Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.rollback();
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  // done_ is set first, so if commit throws, the destructor does not also attempt a rollback.
  done_ = true;
  db_.commit();
}

}  // namespace norvane::store
