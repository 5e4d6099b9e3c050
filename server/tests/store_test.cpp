// The database interface, migrations, the demo seed, numbering, throttling and daily jobs
// on a real database of this run's backend (SQLite, or PostgreSQL in the pg. run); backups
// on SQLite files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "auth/throttle.hpp"
#include "store/shared_state.hpp"

#include "http/json_rows.hpp"
#include "http/paging.hpp"
#include "seed/demo.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "test_service.hpp"
#include "util/crypto.hpp"

namespace store_test {

using namespace norvane;
using namespace norvane::testing;
using nlohmann::json;

namespace {
// Runs the store layer against a real database of the run's backend: typed binding and row
// reading, nested transactions and how engine errors map to store error kinds, deadlock retries,
// gapless per-name numbering, the login throttle, accent-folded search, once-per-day job claims,
// paging, migrations, the demo seed and SQLite backups. Each test makes its own scratch database
// inside a TempDir through fresh, so no state crosses tests, and tests needing the schema call
// store::migrate first. Several tests share one Database handle between threads and check only
// totals afterwards, so they pass whether the engine serialises conflicting writes or retries
// them.
ScratchDatabase fresh(const TempDir& dir) { return ScratchDatabase(dir); }
}  // namespace

// Bound values go in as data, so the quote, semicolon and comment marker in the note are stored
// literally and the table survives. 9007199254740993 is 2^53 + 1, which a double cannot hold
// exactly, so reading it back unchanged shows integers travel as 64-bit values both ways.
TEST(Database, TypedBindingRowsAndTransactions) {
  TempDir dir;
  auto db = fresh(dir);
  db->execute_script("CREATE TABLE t (id TEXT PRIMARY KEY, amount BIGINT, note TEXT, flag INTEGER)");
  db->execute("INSERT INTO t VALUES (?, ?, ?, ?)", {"a", 1500, "l'école; DROP TABLE t; --", true});
  db->execute("INSERT INTO t VALUES (?, ?, ?, ?)", {"b", 9007199254740993LL, nullptr, false});
  auto a = db->query_one("SELECT id, amount, note, flag AS is_on FROM t WHERE id = ?", {"a"});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->integer("amount"), 1500);
  EXPECT_EQ(a->text("note"), "l'école; DROP TABLE t; --");
  // The columns named in the second argument come out as JSON booleans, and snake_case names
  // become camelCase keys: the stored integer flag, selected as is_on, appears as isOn: true.
  EXPECT_EQ(http::row_to_json(*a, {"is_on"}), (json{{"id", "a"}, {"amount", 1500}, {"note", "l'école; DROP TABLE t; --"}, {"isOn", true}}));
  EXPECT_EQ(db->query_one("SELECT amount FROM t WHERE id = 'b'")->integer("amount"), 9007199254740993LL);
  EXPECT_TRUE(db->query_one("SELECT note FROM t WHERE id = 'b'")->is_null("note"));

  // A throwing change leaves nothing; a nested failure rolls back only its part.
  EXPECT_THROW(db->write([&] {
    db->execute("INSERT INTO t (id) VALUES ('c')");
    throw std::runtime_error("refused");
  }), std::runtime_error);
  EXPECT_FALSE(db->query_one("SELECT id FROM t WHERE id = 'c'"));
  // The inner write inserts e and throws; catching it inside the outer write keeps d and drops e,
  // so a nested write undoes only its own statements, like a savepoint.
  db->write([&] {
    db->execute("INSERT INTO t (id) VALUES ('d')");
    try {
      db->write([&] {
        db->execute("INSERT INTO t (id) VALUES ('e')");
        throw std::runtime_error("inner");
      });
    } catch (const std::runtime_error&) {
    }
  });
  EXPECT_TRUE(db->query_one("SELECT id FROM t WHERE id = 'd'"));
  EXPECT_FALSE(db->query_one("SELECT id FROM t WHERE id = 'e'"));

  // Inserting the existing key a must raise DatabaseError flagged as a unique violation; FAIL
  // marks the test failed if the insert goes through.
  try {
    db->execute("INSERT INTO t (id) VALUES ('a')");
    FAIL();
  } catch (const store::DatabaseError& e) {
    EXPECT_TRUE(e.is_unique_violation());
  }
  // A statement with one placeholder and no bound value is reported as std::logic_error, not as an
  // engine error.
  EXPECT_THROW(db->query("SELECT * FROM t WHERE id = ?", {}), std::logic_error);

  // Engine errors reach callers as the store's own kinds.
  db->execute_script("CREATE TABLE child (id TEXT PRIMARY KEY, t_id TEXT NOT NULL REFERENCES t(id))");
  struct Case {
    const char* sql;
    store::ErrorKind kind;
  };
  // Each case runs inside write so the failure also passes through the transaction path: an
  // unknown parent maps to ForeignKey, a NULL parent breaks NOT NULL and maps to Constraint, the
  // existing key b maps to UniqueViolation and an unknown table to Other.
  for (const auto& c : std::vector<Case>{{"INSERT INTO child VALUES ('x', 'nobody')", store::ErrorKind::ForeignKey},
                                         {"INSERT INTO child VALUES ('x', NULL)", store::ErrorKind::Constraint},
                                         {"INSERT INTO t (id) VALUES ('b')", store::ErrorKind::UniqueViolation},
                                         {"SELECT nothing FROM nowhere", store::ErrorKind::Other}}) {
    try {
      db->write([&] { db->execute(c.sql); });
      ADD_FAILURE() << c.sql;
    } catch (const store::DatabaseError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.sql << ": " << e.what();
    }
  }
  // A failed statement inside a nested change leaves the outer transaction usable.
  db->write([&] {
    try {
      db->write([&] { db->execute("INSERT INTO t (id) VALUES ('a')"); });
    } catch (const store::DatabaseError&) {
    }
    db->execute("INSERT INTO t (id) VALUES ('f')");
  });
  EXPECT_TRUE(db->query_one("SELECT id FROM t WHERE id = 'f'"));
}

// Each change adds 1 to both rows, so once both land the sum is 4 and row a holds 2, whatever the
// order and however many retries happened.
TEST(Database, DeadlockedWritesAreRetried) {
  TempDir dir;
  auto db = fresh(dir);
  db->execute_script("CREATE TABLE acct (id TEXT PRIMARY KEY, n INTEGER NOT NULL); INSERT INTO acct VALUES ('a', 0), ('b', 0);");
  // Two changes lock the same two rows in opposite orders. PostgreSQL gives one of them
  // up as a deadlock; it runs again and both land. SQLite runs them one after the other.
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  // A two-party rendezvous so each change holds its first row before reaching for the second; the
  // 300 ms timeout lets a thread go on alone when the other cannot start its transaction yet,
  // instead of both hanging.
  auto meet = [&] {
    std::unique_lock lock(m);
    ++arrived;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return arrived >= 2; });
  };
  auto change = [&](const char* first, const char* second) {
    int attempts = 0;
    db->write([&] {
      db->execute("UPDATE acct SET n = n + 1 WHERE id = ?", {first});
      // Only the first attempt waits; a retried body skips the rendezvous so it does not wait for
      // a partner that will not arrive again.
      if (++attempts == 1) meet();
      db->execute("UPDATE acct SET n = n + 1 WHERE id = ?", {second});
    });
  };
  std::thread one([&] { change("a", "b"); });
  std::thread two([&] { change("b", "a"); });
  one.join();
  two.join();
  EXPECT_EQ(db->query_one("SELECT SUM(n) AS total FROM acct")->integer("total"), 4);
  EXPECT_EQ(db->query_one("SELECT n FROM acct WHERE id = 'a'")->integer("n"), 2);
}

// Six threads try 30 creations each; a try with (t + i) divisible by 7, such as t = 0, i = 0,
// throws after taking its number. The stored numbers must still run 1, 2, ... up to the count of
// successes with no gap, and the UNIQUE column would reject any duplicate.
TEST(Numbering, ParallelCreationsGetEveryNumberOnceWithoutGaps) {
  TempDir dir;
  auto db = fresh(dir);
  store::migrate(*db);
  db->execute_script("CREATE TABLE receipts (id TEXT PRIMARY KEY, number BIGINT NOT NULL UNIQUE)");
  std::atomic<int> created{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        try {
          db->write([&] {
            auto n = store::next_number(*db, "receipt");
            db->execute("INSERT INTO receipts VALUES (?, ?)", {crypto::uuid_v4(), n});
            // A creation refused after taking its number gives the number back.
            if ((t + i) % 7 == 0) throw std::runtime_error("refused");
          });
          ++created;
        } catch (const std::runtime_error&) {
        }
      }
    });
  for (auto& t : threads) t.join();
  auto rows = db->query("SELECT number FROM receipts ORDER BY number");
  ASSERT_EQ(static_cast<int>(rows.size()), created.load());
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].integer("number"), static_cast<std::int64_t>(i + 1));
  // Sequences are independent; a number is only taken inside the creating transaction.
  EXPECT_EQ(db->write([&] { return store::next_number(*db, "matricule"); }), 1);
  EXPECT_THROW(store::next_number(*db, "receipt"), std::logic_error);
}

// Times are plain seconds. With 2 failures per identifier and a 100-second window opened at 0, the
// third attempt on a at 20 is held and returns the 80 seconds left (0 + 100 - 20).
TEST(Throttle, CountsAttemptsPerKeyAndAddressWithinTheWindow) {
  TempDir dir;
  auto db = fresh(dir);
  store::migrate(*db);
  auth::LoginThrottle t({.failures_per_identifier = 2, .failures_per_address = 10, .window_seconds = 100});
  // An empty result lets the attempt go on; a held attempt returns the seconds to wait.
  EXPECT_FALSE(t.attempt(*db, "a", "ip", 0));
  EXPECT_FALSE(t.attempt(*db, "a", "ip", 10));
  EXPECT_EQ(t.attempt(*db, "a", "ip", 20), 80);
  // Key b from the same address still passes: the address has at most 4 attempts so far, under its
  // limit of 10.
  EXPECT_FALSE(t.attempt(*db, "b", "ip", 20));
  EXPECT_FALSE(t.attempt(*db, "a", "ip", 100));  // the window ended: counting starts again
  // A success clears the key's count.
  EXPECT_FALSE(t.attempt(*db, "c", "ip", 0));
  t.succeeded(*db, "c", "ip");
  EXPECT_FALSE(t.attempt(*db, "c", "ip", 1));
  EXPECT_FALSE(t.attempt(*db, "c", "ip", 2));
  // One address trying many keys is held too.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(t.attempt(*db, "k" + std::to_string(i), "other", 5));
  EXPECT_EQ(t.attempt(*db, "k-last", "other", 50), 55);
  // Purging at 500 drops the records whose window has ended, which frees the address held at 50.
  EXPECT_GT(t.purge(*db, 500), 0);
  EXPECT_FALSE(t.attempt(*db, "k-last", "other", 500));
  // Attempts racing on one key (two instances, many threads) are all counted: exactly
  // the limit goes through.
  std::atomic<int> allowed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      if (!t.attempt(*db, "raced", "ip-" + crypto::uuid_v4(), 1000)) ++allowed;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(allowed.load(), 2);
}

// folded_contains builds the engine's own SQL condition on the column and search_pattern builds
// its one bound value from the user's text; together they must match ignoring case and accents on
// both engines.
TEST(Search, FoldedContainsIgnoresCaseAndAccentsOnEveryEngine) {
  TempDir dir;
  auto db = fresh(dir);
  db->execute_script("CREATE TABLE people (name TEXT NOT NULL)");
  for (const char* name : {"Élodie", "ELODIE", "elodie", "Eloïse", "Zoé", "o_d 100%"})
    db->execute("INSERT INTO people VALUES (?)", {name});
  auto find = [&](const std::string& text) {
    std::vector<std::string> out;
    for (const auto& row : db->query("SELECT name FROM people WHERE " + db->folded_contains("name") + " ORDER BY name",
                                     {store::Database::search_pattern(text)}))
      out.push_back(row.text("name"));
    // Sorted again in C++ because the engines' collations can place accented and upper-case names
    // differently.
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(find("élo"), (std::vector<std::string>{"ELODIE", "Eloïse", "elodie", "Élodie"}));
  EXPECT_EQ(find("ZOE"), std::vector<std::string>{"Zoé"});
  EXPECT_EQ(find("LOÏ"), std::vector<std::string>{"Eloïse"});
  EXPECT_EQ(find("o_d"), std::vector<std::string>{"o_d 100%"});
  // If _ were a wildcard, l_d would match the lod inside each spelling of the first name, so the
  // empty result shows the text is escaped.
  EXPECT_TRUE(find("l_d").empty());  // wildcards in the text are plain characters
  EXPECT_EQ(find("100%"), std::vector<std::string>{"o_d 100%"});
}

// Six threads race to claim one job for one day and exactly one wins; later calls for that day
// lose, while another day or another job name is a separate claim.
TEST(DailyJobs, ClaimedByOneCallerPerDay) {
  TempDir dir;
  auto db = fresh(dir);
  store::migrate(*db);
  std::atomic<int> claimed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] {
      if (store::claim_daily_run(*db, "maintenance", "2026-03-02")) ++claimed;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(claimed.load(), 1);
  EXPECT_FALSE(store::claim_daily_run(*db, "maintenance", "2026-03-02"));
  EXPECT_TRUE(store::claim_daily_run(*db, "maintenance", "2026-03-03"));
  EXPECT_TRUE(store::claim_daily_run(*db, "other-job", "2026-03-02"));
}

// Each of 8 threads makes 50 read-then-write increments; row_lock() adds the engine's clause that
// locks the read row, so no two transactions read the same n, and any lost update would leave the
// total under 8 × 50 = 400.
TEST(Database, ConcurrentWritersFromManyThreads) {
  TempDir dir;
  auto db = fresh(dir);
  db->execute_script("CREATE TABLE counter (n INTEGER NOT NULL); INSERT INTO counter VALUES (0);");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        db->write([&] {
          auto n = db->query_one(std::string("SELECT n FROM counter") + db->row_lock())->integer("n");
          db->execute("UPDATE counter SET n = ?", {n + 1});
        });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(db->query_one("SELECT n FROM counter")->integer("n"), 400);
}

// Ids run a0 to e4 (45 items); i % 3 is non-zero for 30 of them, which go to s1. Page 2 of size 20
// gives 2 pages (30 / 20 rounded up) and holds the last 10 items.
TEST(Paging, PagedListCountsAndSlices) {
  TempDir dir;
  auto db = fresh(dir);
  db->execute_script("CREATE TABLE items (id TEXT PRIMARY KEY, school TEXT)");
  for (int i = 0; i < 45; ++i)
    db->execute("INSERT INTO items VALUES (?, ?)", {std::string(1, 'a' + i / 10) + std::to_string(i % 10), i % 3 ? "s1" : "s2"});
  http::ListQuery q{"SELECT id", "FROM items WHERE school = ?", "ORDER BY id", {"s1"}};
  auto page = http::paged_list(*db, q, {2, 20}, [](const store::Row& r) { return json(r.text("id")); });
  EXPECT_EQ(page["view"], (json{{"totalItems", 30}, {"totalPages", 2}, {"currentPage", 2}}));
  EXPECT_EQ(page["items"].size(), 10u);
}

// migrate returns the file names it applied, first core; a second run applies nothing, and a list
// with one extra entry applies only that entry.
TEST(Migrations, ApplyOnceInOrder) {
  TempDir dir;
  auto db = fresh(dir);
  auto first = store::migrate(*db);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first.front(), "0001_core.sql");
  EXPECT_TRUE(store::migrate(*db).empty());
  std::vector<store::Migration> more = store::embedded_migrations();
  more.push_back({9999, "9999_test.sql", "CREATE TABLE extra (id TEXT PRIMARY KEY);"});
  EXPECT_EQ(store::migrate(*db, more), std::vector<std::string>{"9999_test.sql"});
  EXPECT_TRUE(store::migrate(*db, more).empty());
  // A failing migration leaves no trace and stops the run.
  std::vector<store::Migration> broken = more;
  // The broken migration creates half and then fails on an unfinished statement. Afterwards half
  // is gone, extra from the earlier run remains and version 10000 is not recorded, so each
  // migration is applied as one unit and the failure stops the run.
  broken.push_back({10000, "10000_broken.sql", "CREATE TABLE half (id TEXT); CREATE TABLE oops ("});
  EXPECT_THROW(store::migrate(*db, broken), store::DatabaseError);
  auto tables = db->table_names();
  EXPECT_EQ(std::count(tables.begin(), tables.end(), "half"), 0);
  EXPECT_EQ(std::count(tables.begin(), tables.end(), "extra"), 1);
  EXPECT_FALSE(db->query_one("SELECT version FROM schema_migrations WHERE version = 10000"));
}

// With no password given, the seed makes one per account: eight accounts with eight distinct
// 12-character passwords. A second call, even with a password, reports created false and changes
// no count.
TEST(DemoSeed, CreatesTheDemoOnceOnly) {
  TempDir dir;
  auto db = fresh(dir);
  store::migrate(*db);
  auto result = seed::seed_demo(*db, std::nullopt);
  ASSERT_TRUE(result.created);
  ASSERT_EQ(result.accounts.size(), 8u);
  std::set<std::string> passwords;
  for (const auto& a : result.accounts) {
    EXPECT_EQ(a.password.size(), 12u);
    passwords.insert(a.password);
  }
  EXPECT_EQ(passwords.size(), 8u);
  auto counts = [&] {
    // The five counts are joined into one string with ||, so a single comparison covers users,
    // schools, memberships, notifications and academic years.
    return db->query_one(
                 "SELECT (SELECT COUNT(*) FROM users) || '/' || (SELECT COUNT(*) FROM schools) || '/' || "
                 "(SELECT COUNT(*) FROM memberships) || '/' || (SELECT COUNT(*) FROM notifications) || '/' || "
                 "(SELECT COUNT(*) FROM academic_years) AS c")
        ->text("c");
  };
  std::string before = counts();
  EXPECT_EQ(before, "34/2/33/31/2");  // 8 staff, 24 more teachers and 2 people asking to join
  EXPECT_FALSE(seed::seed_demo(*db, std::string("another-password")).created);
  EXPECT_EQ(counts(), before);
  // Stored hashes are argon2id, never the password.
  for (const auto& row : db->query("SELECT password_hash FROM users"))
    EXPECT_EQ(row.text("password_hash").rfind("$argon2id$", 0), 0u);
}

// Starts from a copy of the seeded SQLite template. A writer updates notifications about every
// millisecond while backup_to runs, and the copy must still open with all 34 users and pass
// SQLite's integrity_check.
TEST(Backup, WritesAReadableConsistentCopy) {
  TempDir dir;
  std::filesystem::copy_file(seeded_template(), dir.path() / "live.db");
  auto db = store::Database::open_sqlite((dir.path() / "live.db").string());
  // A writer keeps going while the copy is made.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      db->write([&] { db->execute("UPDATE notifications SET read_at = NULL"); });
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  db->backup_to((dir.path() / "copy.db").string());
  stop = true;
  writer.join();
  auto copy = store::Database::open_sqlite((dir.path() / "copy.db").string());
  EXPECT_EQ(copy->query_one("SELECT COUNT(*) AS n FROM users")->integer("n"), 34);
  EXPECT_EQ(copy->query_one("PRAGMA integrity_check")->text("integrity_check"), "ok");
}

}  // namespace store_test
