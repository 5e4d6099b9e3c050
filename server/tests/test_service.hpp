#pragma once
// The real service for HTTP tests: an App on a copy of a seeded database in a
// temporary data directory, served by HttpServer on 127.0.0.1 with a free port.
//
// The backend is SQLite, or PostgreSQL when NORVANE_TEST_DB=postgres: each service then
// gets a database of its own on the test cluster named by NORVANE_TEST_PG (a URL without
// database name, e.g. postgresql://norvane@127.0.0.1:5439), cloned from a seeded template.
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "http/server.hpp"

namespace norvane::testing {

inline constexpr const char* kDemoPassword = "demo-password-1";

// A temporary directory removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The seeded demo database, made once per build of the tests and copied by each test.
std::filesystem::path seeded_template();

// Whether this run of the tests is the PostgreSQL one (NORVANE_TEST_DB=postgres).
bool testing_on_postgres();
// The test cluster's URL without a database name (NORVANE_TEST_PG); throws when unset.
std::string test_cluster_url();

// A database of its own on the test cluster, dropped at the end: empty, or a clone of
// the seeded demo template.
class TestPgDatabase {
 public:
  enum class Content { Empty, Demo };
  explicit TestPgDatabase(Content content = Content::Empty);
  ~TestPgDatabase();
  TestPgDatabase(const TestPgDatabase&) = delete;
  const std::string& url() const { return url_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string url_;
};

// A scratch database for store tests on this run's backend: a SQLite file in `dir`, or an
// empty PostgreSQL database.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(const TempDir& dir);
  ~ScratchDatabase();
  ScratchDatabase(ScratchDatabase&&) = default;
  store::Database* operator->() { return db_.get(); }
  store::Database& operator*() { return *db_; }
  std::string url() const;  // the --db value naming it

 private:
  std::unique_ptr<TestPgDatabase> pg_;
  std::string sqlite_path_;
  std::unique_ptr<store::Database> db_;
};

struct Answer {
  int status = 0;
  nlohmann::json body;  // null when the body is not JSON
  std::string raw;
  httplib::Headers headers;
  std::string header(const std::string& name) const;
};

class TestService {
 public:
  // `adjust` may change the settings before the service starts; `before_start` may add
  // routes to the app before the server starts.
  explicit TestService(std::function<void(Settings&)> adjust = {},
                       std::function<void(App&)> before_start = {});
  // A second instance of the service on the database of `first` (the same signing
  // secret), as behind a load balancer.
  struct SameDatabaseAs {
    const TestService& first;
  };
  explicit TestService(SameDatabaseAs shared, std::function<void(App&)> before_start = {});
  ~TestService();

  App& app() { return *app_; }
  int port() const { return port_; }
  const std::filesystem::path& data_dir() const { return data_.path(); }

  Answer request(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body = {},
                 httplib::Headers headers = {});
  Answer get(const std::string& path, const std::string& token = "", httplib::Headers headers = {});
  Answer post(const std::string& path, const nlohmann::json& body, const std::string& token = "",
              httplib::Headers headers = {});
  Answer patch(const std::string& path, const std::optional<nlohmann::json>& body, const std::string& token = "",
               httplib::Headers headers = {});
  Answer raw_post(const std::string& path, const std::string& body, const std::string& content_type,
                  httplib::Headers headers = {});

  // An access token for a demo account, minted directly (no password hashing).
  std::string token_for(const std::string& email);
  std::string user_id(const std::string& email);
  std::string school_id(const std::string& name);

 private:
  void start(Settings settings, const std::function<void(App&)>& before_start);

  TempDir data_;
  std::unique_ptr<TestPgDatabase> pg_;
  std::unique_ptr<App> app_;
  std::unique_ptr<http::HttpServer> server_;
  std::thread thread_;
  int port_ = 0;
};

httplib::Headers bearer(const std::string& token, httplib::Headers extra = {});

}  // namespace norvane::testing
