// The database interface, migrations, the demo seed and backups on real SQLite files.
#include <gtest/gtest.h>

#include <thread>

#include "http/json_rows.hpp"
#include "http/paging.hpp"
#include "seed/demo.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "test_service.hpp"
#include "util/crypto.hpp"

using namespace norvane;
using namespace norvane::testing;
using nlohmann::json;

namespace {
std::unique_ptr<store::Database> fresh(const TempDir& dir) {
  crypto::initialize();
  auto db = store::Database::open_sqlite((dir.path() / "test.db").string());
  return db;
}
}  // namespace

TEST(Database, TypedBindingRowsAndTransactions) {
  TempDir dir;
  auto db = fresh(dir);
  db->execute_script("CREATE TABLE t (id TEXT PRIMARY KEY, amount INTEGER, note TEXT, flag INTEGER)");
  db->execute("INSERT INTO t VALUES (?, ?, ?, ?)", {"a", 1500, "l'école; DROP TABLE t; --", true});
  db->execute("INSERT INTO t VALUES (?, ?, ?, ?)", {"b", 9007199254740993LL, nullptr, false});
  auto a = db->query_one("SELECT id, amount, note, flag AS is_on FROM t WHERE id = ?", {"a"});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->integer("amount"), 1500);
  EXPECT_EQ(a->text("note"), "l'école; DROP TABLE t; --");
  EXPECT_EQ(http::row_to_json(*a, {"is_on"}), (json{{"id", "a"}, {"amount", 1500}, {"note", "l'école; DROP TABLE t; --"}, {"isOn", true}}));
  EXPECT_EQ(db->query_one("SELECT amount FROM t WHERE id = 'b'")->integer("amount"), 9007199254740993LL);
  EXPECT_TRUE(db->query_one("SELECT note FROM t WHERE id = 'b'")->is_null("note"));

  // A throwing change leaves nothing; a nested failure rolls back only its part.
  EXPECT_THROW(db->write([&] {
    db->execute("INSERT INTO t (id) VALUES ('c')");
    throw std::runtime_error("refused");
  }), std::runtime_error);
  EXPECT_FALSE(db->query_one("SELECT id FROM t WHERE id = 'c'"));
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

  try {
    db->execute("INSERT INTO t (id) VALUES ('a')");
    FAIL();
  } catch (const store::DatabaseError& e) {
    EXPECT_TRUE(e.is_unique_violation());
  }
  EXPECT_THROW(db->query("SELECT * FROM t WHERE id = ?", {}), std::logic_error);
}

TEST(Database, ConcurrentWritersFromManyThreads) {
  TempDir dir;
  auto db = fresh(dir);
  db->execute_script("CREATE TABLE counter (n INTEGER NOT NULL); INSERT INTO counter VALUES (0);");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        db->write([&] {
          auto n = db->query_one("SELECT n FROM counter")->integer("n");
          db->execute("UPDATE counter SET n = ?", {n + 1});
        });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(db->query_one("SELECT n FROM counter")->integer("n"), 400);
}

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
  broken.push_back({10000, "10000_broken.sql", "CREATE TABLE half (id TEXT); CREATE TABLE oops ("});
  EXPECT_THROW(store::migrate(*db, broken), store::DatabaseError);
  EXPECT_FALSE(db->query_one("SELECT name FROM sqlite_master WHERE name = 'half'"));
  EXPECT_FALSE(db->query_one("SELECT version FROM schema_migrations WHERE version = 10000"));
}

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
    return db->query_one(
                 "SELECT (SELECT COUNT(*) FROM users) || '/' || (SELECT COUNT(*) FROM schools) || '/' || "
                 "(SELECT COUNT(*) FROM memberships) || '/' || (SELECT COUNT(*) FROM notifications) || '/' || "
                 "(SELECT COUNT(*) FROM academic_years) AS c")
        ->text("c");
  };
  std::string before = counts();
  EXPECT_EQ(before, "10/2/9/31/2");  // 8 staff and 2 people asking to join
  EXPECT_FALSE(seed::seed_demo(*db, std::string("another-password")).created);
  EXPECT_EQ(counts(), before);
  // Stored hashes are argon2id, never the password.
  for (const auto& row : db->query("SELECT password_hash FROM users"))
    EXPECT_EQ(row.text("password_hash").rfind("$argon2id$", 0), 0u);
}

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
  EXPECT_EQ(copy->query_one("SELECT COUNT(*) AS n FROM users")->integer("n"), 10);
  EXPECT_EQ(copy->query_one("PRAGMA integrity_check")->text("integrity_check"), "ok");
}
