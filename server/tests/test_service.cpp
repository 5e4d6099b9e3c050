#include "test_service.hpp"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "auth/sessions.hpp"
#include "seed/demo.hpp"
#include "store/migrations.hpp"
#include "util/crypto.hpp"

namespace norvane::testing {

// mkdtemp replaces the trailing XXXXXX in place, so the string's buffer becomes the created
// directory's name; a failure throws rather than leaving path_ empty.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "norvane-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Returns the path of the shared seeded SQLite file; TestService copies it rather than opening it,
// so no test writes to it.
std::filesystem::path seeded_template() {
  // Keyed by the test program's modification time: a rebuild makes a fresh template.
  auto exe = std::filesystem::read_symlink("/proc/self/exe");
  struct stat st {};
  ::stat(exe.c_str(), &st);
  // The name holds the modification time in whole seconds, so every process of one build computes
  // the same directory.
  auto dir = exe.parent_path() / ("test-template-" + std::to_string(st.st_mtim.tv_sec));
  auto db = dir / "norvane.db";
  std::filesystem::create_directories(dir);
  // Several test processes run at once: one seeds, the others wait for it.
  int lock = ::open((dir / "lock").c_str(), O_CREAT | O_RDWR, 0600);
  ::flock(lock, LOCK_EX);
  // The ready marker is written only after seeding ends, so a process that gets the lock after the
  // seeder finds it and skips seeding; a seed that dies midway leaves no marker, and the next
  // process seeds again.
  if (!std::filesystem::exists(dir / "ready")) {
    // Template directories of other builds are removed while this build's lock is held; the
    // current directory is skipped by comparing paths.
    for (auto& entry : std::filesystem::directory_iterator(exe.parent_path()))
      if (entry.path().filename().string().rfind("test-template-", 0) == 0 && entry.path() != dir)
        std::filesystem::remove_all(entry.path());
    // A partial file from an interrupted seed is removed so the migrations start from nothing.
    std::filesystem::remove(db);
    {
      crypto::initialize();
      // The inner scope destroys the database handle before the ready marker is written, so later
      // copies are made from a closed, finished file.
      auto database = store::Database::open_sqlite(db.string());
      store::migrate(*database);
      seed::seed_demo(*database, std::string(kDemoPassword));
    }
    std::ofstream(dir / "ready") << "ok\n";
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return db;
}

// A missing variable, or any value other than exactly postgres, selects SQLite.
bool testing_on_postgres() {
  const char* v = std::getenv("NORVANE_TEST_DB");
  return v && std::string(v) == "postgres";
}

// Trailing slashes are stripped so callers can append "/" and a database name without producing a
// double slash.
std::string test_cluster_url() {
  const char* v = std::getenv("NORVANE_TEST_PG");
  if (!v || !*v)
    throw std::runtime_error("NORVANE_TEST_PG is not set: run the tests through scripts/test, which starts a "
                             "PostgreSQL cluster (or scripts/test-pg start)");
  std::string url = v;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

namespace {

// Connects to the cluster's postgres database with a pool of one, for CREATE and DROP DATABASE on
// the per-test databases.
std::unique_ptr<store::Database> cluster_admin() {
  return store::Database::open_postgres(test_cluster_url() + "/postgres", 1);
}

// The demo template on the cluster, seeded once per build of the tests.
std::string seeded_pg_template() {
  // The function-local static runs the lambda once per process; later calls return the cached name
  // without contacting the cluster.
  static const std::string name = [] {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    struct stat st {};
    ::stat(exe.c_str(), &st);
    std::string template_name = "nvtpl_" + std::to_string(st.st_mtim.tv_sec);
    auto admin = cluster_admin();
    // Several test processes start at once: one seeds, the others wait for it. The pool
    // holds one connection, so the session lock and its release use the same one.
    admin->query("SELECT pg_advisory_lock(7310)");
    // Inside the lock, a database with the final name means seeding has already finished, because
    // that name is only given after seeding succeeds.
    try {
      if (!admin->query_one("SELECT 1 AS x FROM pg_database WHERE datname = ?", {template_name})) {
        // Seeding happens under a _building name that is renamed at the end, so an interrupted
        // seed never looks finished; a leftover from such a run is dropped first, with FORCE
        // ending its connections.
        std::string building = template_name + "_building";
        admin->execute_script("DROP DATABASE IF EXISTS " + building + " WITH (FORCE)");
        admin->execute_script("CREATE DATABASE " + building);
        {
          crypto::initialize();
          // The seeding connection pool is closed when the block ends, before the rename, which
          // PostgreSQL refuses while other sessions use the database.
          auto db = store::Database::open_postgres(test_cluster_url() + "/" + building, 2);
          store::migrate(*db);
          seed::seed_demo(*db, std::string(kDemoPassword));
        }
        admin->execute_script("ALTER DATABASE " + building + " RENAME TO " + template_name);
      }
    } catch (...) {
      admin->query("SELECT pg_advisory_unlock(7310)");
      throw;
    }
    admin->query("SELECT pg_advisory_unlock(7310)");
    return template_name;
  }();
  return name;
}

}  // namespace

TestPgDatabase::TestPgDatabase(Content content) {
  static std::atomic<int> counter{0};
  // For example, the second database made by process 4321 is nvt_4321_2: the pid separates
  // concurrent test processes and the atomic counter separates databases within one process.
  name_ = "nvt_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  // Demo content clones the seeded template; Empty adds no TEMPLATE clause, so PostgreSQL's
  // default template is used.
  std::string from = content == Content::Demo ? " TEMPLATE " + seeded_pg_template() : std::string();
  auto admin = cluster_admin();
  // A database left under the same name, for example from a reused pid, is dropped before the new
  // one is created.
  admin->execute_script("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  admin->execute_script("CREATE DATABASE " + name_ + from);
  url_ = test_cluster_url() + "/" + name_;
}

TestPgDatabase::~TestPgDatabase() {
  try {
    cluster_admin()->execute_script("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception&) {
    // The cluster is thrown away at the end of the run anyway.
  }
}

ScratchDatabase::ScratchDatabase(const TempDir& dir) {
  crypto::initialize();
  if (testing_on_postgres()) {
    pg_ = std::make_unique<TestPgDatabase>();
    // The PostgreSQL handle gets a pool of eight connections; pg_ owns the database and drops it
    // when destroyed.
    db_ = store::Database::open_postgres(pg_->url(), 8);
  } else {
    sqlite_path_ = (dir.path() / "test.db").string();
    db_ = store::Database::open_sqlite(sqlite_path_);
  }
}

// db_ is closed first, so the database is no longer in use when pg_ drops it.
ScratchDatabase::~ScratchDatabase() { db_.reset(); }

// Returns the --db form: the cluster URL with the database name, or sqlite: followed by the file
// path.
std::string ScratchDatabase::url() const { return pg_ ? pg_->url() : "sqlite:" + sqlite_path_; }

// A missing header gives an empty string, which cannot be told apart from a header with an empty
// value.
std::string Answer::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

// An empty token adds no Authorization header; this is how tests call as an anonymous user.
httplib::Headers bearer(const std::string& token, httplib::Headers extra) {
  if (!token.empty()) extra.emplace("Authorization", "Bearer " + token);
  return extra;
}

// Each service gets its own copy or clone of the demo data and its own data directory, so tests do
// not see each other's writes.
TestService::TestService(std::function<void(Settings&)> adjust, std::function<void(App&)> before_start) {
  Settings settings;
  if (testing_on_postgres()) {
    pg_ = std::make_unique<TestPgDatabase>(TestPgDatabase::Content::Demo);
    settings.db_url = pg_->url();
  } else {
    std::filesystem::copy_file(seeded_template(), data_.path() / "norvane.db");
  }
  settings.data_dir = data_.path();
  settings.host = "127.0.0.1";
  // Port 0 here; start binds a free port and writes the real one back into the app's settings.
  settings.port = 0;
  // A random signing secret per service; a SameDatabaseAs instance copies it, so tokens are
  // accepted by both.
  settings.jwt_secret = crypto::random_token(48);
  settings.workers = 16;
  settings.access_log = false;
  // adjust runs after all the defaults, so a test can override any of them.
  if (adjust) adjust(settings);
  start(std::move(settings), before_start);
}

TestService::TestService(SameDatabaseAs shared, std::function<void(App&)> before_start) {
  // All of the first service's settings are copied, including its secret and database URL. For
  // SQLite an empty db_url is turned into an explicit sqlite: URL to the first service's file. The
  // path is computed before data_dir is replaced.
  Settings settings = shared.first.app_->settings;
  if (settings.db_url.empty()) settings.db_url = "sqlite:" + settings.database_path().string();
  settings.data_dir = data_.path();
  settings.port = 0;
  start(std::move(settings), before_start);
}

void TestService::start(Settings settings, const std::function<void(App&)>& before_start) {
  app_ = std::make_unique<App>(settings);
  // before_start runs after the App exists but before HttpServer takes its services, so routes it
  // adds are served.
  if (before_start) before_start(*app_);
  server_ = std::make_unique<http::HttpServer>(app_->http_services(), app_->server_options());
  // Binding to port 0 lets the system pick a free port; copying it into the settings makes them
  // report the real port.
  port_ = server_->bind("127.0.0.1", 0);
  app_->settings.port = port_;
  thread_ = std::thread([this] { server_->run(); });
  // Waits up to five seconds, in 2 ms steps, for the server loop to report running; a timeout is
  // not an error.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TestService::~TestService() {
  // The server may still be starting when a test fails early.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The order matters: stop makes run return so join can finish, and the server is destroyed
  // before the App whose services it uses.
  server_->stop();
  thread_.join();
  server_.reset();
  app_.reset();
}

Answer TestService::request(const std::string& method, const std::string& path,
                            const std::optional<nlohmann::json>& body, httplib::Headers headers) {
  // A new client for each call, with a 30-second read timeout; any method string not listed falls
  // through to HEAD.
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30);
  std::string text = body ? body->dump() : "";
  auto send = [&]() -> httplib::Result {
    if (method == "GET") return client.Get(path, headers);
    if (method == "POST") return client.Post(path, headers, text, "application/json");
    if (method == "PATCH") return client.Patch(path, headers, text, "application/json");
    if (method == "PUT") return client.Put(path, headers, text, "application/json");
    if (method == "DELETE") return client.Delete(path, headers);
    if (method == "OPTIONS") return client.Options(path, headers);
    return client.Head(path, headers);
  };
  auto result = send();
  // A failed exchange, such as no connection or a timeout, throws; HTTP error statuses come back
  // as a normal Answer.
  if (!result) throw std::runtime_error("no answer for " + method + " " + path);
  Answer a;
  a.status = result->status;
  a.raw = result->body;
  a.headers = result->headers;
  // Parsing without exceptions marks a non-JSON body as discarded, and that is replaced by null;
  // raw keeps the text in every case.
  a.body = nlohmann::json::parse(result->body, nullptr, false);
  if (a.body.is_discarded()) a.body = nullptr;
  return a;
}

Answer TestService::get(const std::string& path, const std::string& token, httplib::Headers headers) {
  return request("GET", path, std::nullopt, bearer(token, std::move(headers)));
}

Answer TestService::post(const std::string& path, const nlohmann::json& body, const std::string& token,
                         httplib::Headers headers) {
  return request("POST", path, body, bearer(token, std::move(headers)));
}

Answer TestService::patch(const std::string& path, const std::optional<nlohmann::json>& body,
                          const std::string& token, httplib::Headers headers) {
  return request("PATCH", path, body, bearer(token, std::move(headers)));
}

Answer TestService::raw_post(const std::string& path, const std::string& body, const std::string& content_type,
                             httplib::Headers headers) {
  httplib::Client client("127.0.0.1", port_);
  // The body is sent unchanged with the caller's content type; unlike request, no read timeout is
  // set and no token is added.
  auto result = client.Post(path, headers, body, content_type.c_str());
  if (!result) throw std::runtime_error("no answer for POST " + path);
  Answer a;
  a.status = result->status;
  a.raw = result->body;
  a.headers = result->headers;
  a.body = nlohmann::json::parse(result->body, nullptr, false);
  if (a.body.is_discarded()) a.body = nullptr;
  return a;
}

std::string TestService::token_for(const std::string& email) {
  // The session is issued straight from the store, skipping the login endpoint; an unknown
  // identifier throws.
  auto user = auth::find_user_by_identifier(*app_->db, email);
  if (!user) throw std::runtime_error("no demo account " + email);
  return auth::issue_session(*app_, *user).token;
}

std::string TestService::user_id(const std::string& email) {
  auto user = auth::find_user_by_identifier(*app_->db, email);
  if (!user) throw std::runtime_error("no demo account " + email);
  return user->id;
}

std::string TestService::school_id(const std::string& name) {
  auto row = app_->db->query_one("SELECT id FROM schools WHERE name = ?", {name});
  if (!row) throw std::runtime_error("no school " + name);
  return row->text("id");
}

}  // namespace norvane::testing
