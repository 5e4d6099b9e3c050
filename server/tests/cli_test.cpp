// The program's subcommands, run as child processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "store/database.hpp"
#include "test_service.hpp"

namespace cli_test {

using namespace norvane;
using namespace norvane::testing;

namespace {

// Returns the server executable to run. The environment variable wins when it is set. Otherwise
// the binary must sit next to this test executable, found through the /proc/self/exe link, which
// only exists on Linux.
std::string server_binary() {
  if (const char* bin = std::getenv("NORVANE_SERVER_BIN")) return bin;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "norvane-server").string();
}

// Holds the result of one child run: its exit code and its stdout and stderr merged into one text.
// The status is -1 when the child did not exit normally, for example when a signal killed it.
struct Run {
  int status;
  std::string output;
};

// Runs the program with `args` (already shell-quoted) and `input` on standard input.
Run run_program(const TempDir& dir, const std::string& args, const std::string& input = "") {
  // Input and output both go through fixed file names in the test's temporary directory, so each
  // run overwrites the previous run's files. The temporary ofstream is destroyed at the end of its
  // statement, which flushes the input before the command starts.
  auto in = dir.path() / "stdin.txt", out = dir.path() / "output.txt";
  std::ofstream(in) << input;
  // The binary and both redirection targets are single-quoted for the shell, but args is pasted in
  // as given, so callers quote their own paths with quoted(). Redirecting stderr into stdout lets
  // a test search messages from either stream.
  std::string command = "'" + server_binary() + "' " + args + " < '" + in.string() + "' > '" + out.string() + "' 2>&1";
  int raw = std::system(command.c_str());
  std::ifstream o(out);
  std::stringstream text;
  text << o.rdbuf();
  // std::system returns a wait status, not an exit code. WIFEXITED and WEXITSTATUS extract the
  // code when the child exited normally.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

// Single-quotes a path so that spaces and accented characters reach the program as one argument.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace

// The first seed-demo run must write the account listing with mode 0600 (owner read and write,
// checked after masking with perms::all). The signing key under secrets must get the same mode.
TEST(Cli, SeedDemoWithRandomPasswordsWritesThemForTheOwnerOnly) {
  TempDir dir;
  auto data = dir.path() / "data";
  auto first = run_program(dir, "seed-demo --data " + quoted(data));
  ASSERT_EQ(first.status, 0) << first.output;
  auto file = data / "demo-accounts.txt";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ifstream in(file);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // Each listing line is an e-mail, two spaces, a 12-character password with no blanks, two
    // spaces, and comma-separated role codes.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"([a-z-]+@demo\.norvane\.test  \S{12}  ROLE_[A-Z_,]+)"))) << line;
    // The password is printed once, on the console.
    EXPECT_NE(first.output.find(line.substr(0, line.rfind("  "))), std::string::npos);
  }
  // The listing has exactly eight lines.
  EXPECT_EQ(lines, 8);
  EXPECT_EQ(std::filesystem::status(data / "secrets" / "jwt.key").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A second run on already seeded data, even with an explicit password, exits 0 and reports that
  // nothing changed instead of seeding again.
  auto again = run_program(dir, "seed-demo --data " + quoted(data) + " --password autre-mot-2026");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.output.find("rien n'a changé"), std::string::npos);
}

TEST(Cli, MigrateIsIdempotentAndUnknownDatabasesAreRefusedClearly) {
  TempDir dir;
  auto data = dir.path() / "data";
  auto first = run_program(dir, "migrate --data " + quoted(data));
  EXPECT_EQ(first.status, 0);
  // The first run names the migration file it applied.
  EXPECT_NE(first.output.find("0001_core.sql"), std::string::npos);
  auto second = run_program(dir, "migrate --data " + quoted(data));
  EXPECT_EQ(second.status, 0);
  // The second run finds nothing left to apply and still exits 0, so migrate can be repeated
  // safely.
  EXPECT_NE(second.output.find("aucune migration"), std::string::npos);
  // A URL scheme the program does not handle fails with a non-zero exit and the "unknown database
  // URL" message.
  auto unknown = run_program(dir, "migrate --data " + quoted(data) + " --db mysql://localhost/norvane");
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.output.find("unknown database URL"), std::string::npos);
  // An sqlite: URL puts the database file outside the data directory, and migrate creates that
  // file.
  auto custom = run_program(dir, "migrate --data " + quoted(data) + " --db sqlite:" + (dir.path() / "other.db").string());
  EXPECT_EQ(custom.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "other.db"));
}

TEST(Cli, CreateUserReadsThePasswordFromStandardInput) {
  TempDir dir;
  auto data = dir.path() / "data";
  std::string base = "create-user --data " + quoted(data) +
                     " --email Awa.Houessou@Ecole.bj --npi 0123456789 --firstname Awa --lastname Houessou"
                     " --school 'Lycée Béhanzin' --roles ROLE_DIRECTOR,ROLE_TEACHER";
  // Without --create-school, a school that does not exist is refused, and the error names the flag
  // to add.
  auto missing_school = run_program(dir, base, "mot-de-passe-solide\n");
  EXPECT_NE(missing_school.status, 0);
  EXPECT_NE(missing_school.output.find("--create-school"), std::string::npos);
  // A five-character password read from stdin is refused even when school creation is allowed.
  EXPECT_NE(run_program(dir, base + " --create-school", "court\n").status, 0);
  // An unknown role code makes the command fail.
  EXPECT_NE(run_program(dir, base + " --create-school --roles ROLE_KING", "mot-de-passe-solide\n").status, 0);
  // A valid password, school creation and a city make the run succeed. The password read from
  // stdin never appears in the output.
  auto ok = run_program(dir, base + " --create-school --city Ouidah", "mot-de-passe-solide\n");
  ASSERT_EQ(ok.status, 0) << ok.output;
  EXPECT_EQ(ok.output.find("mot-de-passe-solide"), std::string::npos);
  EXPECT_NE(run_program(dir, base, "mot-de-passe-solide\n").status, 0);  // same e-mail again

  // Starts the service on the same data directory to show that the account created by the CLI can
  // log in. The e-mail was given in mixed case but is looked up in lower case.
  TestService s([&](Settings& settings) { settings.data_dir = data; });
  auto login = s.post("/api/login", {{"username", "awa.houessou@ecole.bj"}, {"password", "mot-de-passe-solide"}});
  ASSERT_EQ(login.status, 200);
  // The roles come back in the order they were given on the command line.
  EXPECT_EQ(login.body["roles"], (nlohmann::json{"ROLE_DIRECTOR", "ROLE_TEACHER"}));
  auto dashboard = s.get("/api/dashboard/director", login.body["token"]);
  // The school was created with the given name and with the city from --city.
  EXPECT_EQ(dashboard.body["school"]["name"], "Lycée Béhanzin");
  EXPECT_EQ(dashboard.body["school"]["city"], "Ouidah");
}

TEST(Cli, BackupWritesAReadableDatabase) {
  TempDir dir;
  auto data = dir.path() / "data";
  std::filesystem::create_directories(data);
  // Starts from the seeded template database so that the backup has known content.
  std::filesystem::copy_file(seeded_template(), data / "norvane.db");
  auto out = dir.path() / "backups" / "norvane-backup.db";
  auto run = run_program(dir, "backup --data " + quoted(data) + " --out " + quoted(out));
  ASSERT_EQ(run.status, 0) << run.output;
  auto copy = store::Database::open_sqlite(out.string());
  // The backup opens as an SQLite database and holds the template's 34 users.
  EXPECT_EQ(copy->query_one("SELECT COUNT(*) AS n FROM users")->integer("n"), 34);
  // A data directory that does not exist makes backup fail.
  EXPECT_NE(run_program(dir, "backup --data " + quoted(dir.path() / "none") + " --out x.db").status, 0);
}

TEST(Cli, ServeStopsCleanlyOnSigterm) {
  TempDir dir;
  auto data = dir.path() / "data";
  std::filesystem::create_directories(data);
  std::filesystem::copy_file(seeded_template(), data / "norvane.db");
  auto log = dir.path() / "serve.log";
  // The test forks instead of using run_program because serve runs until it is signalled and the
  // test needs its pid.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // In the child, stdout and stderr both go to a log file (mode 0600) that the parent polls.
    // _exit(127) is reached only if execl fails, so the child never goes on to run the test
    // framework.
    int fd = ::open(log.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    std::string bin = server_binary(), d = data.string();
    // --port 0 lets the operating system pick a free port. The test reads the chosen port from the
    // "listening on" log line.
    execl(bin.c_str(), bin.c_str(), "serve", "--data", d.c_str(), "--port", "0", "--client", d.c_str(), nullptr);
    _exit(127);
  }
  int port = 0;
  // Checks the log every 20 ms, up to 500 times (about 10 s), until the listening line shows the
  // port.
  for (int i = 0; i < 500 && port == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"))) port = std::stoi(m[1]);
  }
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  auto health = client.Get("/api/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  // A request with a made-up bearer token. It lets the log check below confirm that the 401 is
  // logged and the token text is not.
  client.Get("/api/me/roles", {{"Authorization", "Bearer secret-token-value"}});
  // SIGTERM should make serve stop, close the database and exit with status 0.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("GET /api/health 200"), std::string::npos) << text;
  EXPECT_NE(text.find("GET /api/me/roles 401"), std::string::npos);
  EXPECT_EQ(text.find("secret-token-value"), std::string::npos);  // tokens never logged
  EXPECT_NE(text.find("stopped"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data / "norvane.db-wal"));  // the database was closed cleanly
}

// The same commands on PostgreSQL (the pg. run only).
TEST(CliOnPostgres, MigrateSeedCreateUserAndBackup) {
  // Runs the same commands against a PostgreSQL database set up by TestPgDatabase. The URL is
  // single-quoted inside every command line.
  TempDir dir;
  TestPgDatabase pg;
  auto data = dir.path() / "data";
  std::string db = " --data " + quoted(data) + " --db " + ("'" + pg.url() + "'");
  auto migrate = run_program(dir, "migrate" + db);
  ASSERT_EQ(migrate.status, 0) << migrate.output;
  EXPECT_NE(migrate.output.find("0001_core.sql"), std::string::npos);
  // seed-demo gets a fixed password, so no random passwords are generated.
  auto seed = run_program(dir, "seed-demo" + db + " --password demo-password-9");
  ASSERT_EQ(seed.status, 0) << seed.output;
  auto user = run_program(dir,
                          "create-user" + db +
                              " --email awa@ecole.bj --firstname Awa --lastname Houessou --school 'Lycée Béhanzin' "
                              "--create-school --roles ROLE_CASHIER",
                          "mot-de-passe-solide\n");
  ASSERT_EQ(user.status, 0) << user.output;
  auto backup = run_program(dir, "backup" + db + " --out " + quoted(dir.path() / "school.dump"));
  EXPECT_EQ(backup.status, 0) << backup.output;
  // On PostgreSQL, backup uses pg_dump in custom format and prints the command it runs.
  EXPECT_NE(backup.output.find("pg_dump --format=custom"), std::string::npos) << backup.output;
  auto password = pg.url().substr(pg.url().find("://") + 3);
  password = password.substr(password.find(':') + 1, password.find('@') - password.find(':') - 1);
  EXPECT_EQ(backup.output.find(password), std::string::npos) << "the password is never printed";

  // Opens the database directly to count rows. The handle is reset before the next run so its
  // connection is closed.
  auto database = store::open_database(pg.url(), "", 2);
  // 35 is the 34 demo users plus the one user created above.
  EXPECT_EQ(database->query_one("SELECT COUNT(*) AS n FROM users")->integer("n"), 35);  // 34 of the demo and the one created
  EXPECT_TRUE(database->query_one("SELECT id FROM users WHERE email = 'awa@ecole.bj'"));
  database.reset();
  // NORVANE_DB names the database too.
  std::string env_run = "env NORVANE_DB=" + ("'" + pg.url() + "'") + " '" + server_binary() + "' migrate --data " + quoted(data);
  // This run skips run_program because the variable has to be in the child's environment; env sets
  // it for that one command only.
  int raw = std::system((env_run + " > " + quoted(dir.path() / "env.txt") + " 2>&1").c_str());
  std::ifstream env_out(dir.path() / "env.txt");
  std::string env_text((std::istreambuf_iterator<char>(env_out)), {});
  EXPECT_EQ(WEXITSTATUS(raw), 0) << env_text;
  EXPECT_NE(env_text.find("aucune migration"), std::string::npos) << env_text;
  // With the database named by the variable, migrate creates no SQLite file in the data directory.
  EXPECT_FALSE(std::filesystem::exists(data / "norvane.db"));
}

TEST(Cli, RoutesListsTheWholeApiWithItsAccessRules) {
  TempDir dir;
  auto routes = run_program(dir, "routes");
  ASSERT_EQ(routes.status, 0) << routes.output;
  std::istringstream lines(routes.output);
  std::string line;
  std::map<std::string, std::vector<std::string>> by_route;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string method, path, access, idempotent;
    // Each output line is split into four whitespace-separated fields: method, path, access rule
    // and idempotency. A repeated method and path would overwrite its map entry and then show up
    // in the size check below.
    fields >> method >> path >> access >> idempotent;
    by_route[method + " " + path] = {access, idempotent};
  }
  EXPECT_EQ(by_route["POST /api/login"], (std::vector<std::string>{"public", "not-idempotent"}));
  EXPECT_EQ(by_route["POST /api/docs/ticket"], (std::vector<std::string>{"signed-in", "idempotent"}));
  EXPECT_EQ(by_route["GET /api/notifications"], (std::vector<std::string>{"signed-in", "read"}));
  EXPECT_EQ(by_route["PATCH /api/notifications/{id}"], (std::vector<std::string>{"signed-in", "idempotent"}));
  // Every registered route is listed once.
  TestService s;
  // The count is compared with the router of a freshly built service, so a route missing from the
  // listing fails the test.
  EXPECT_EQ(by_route.size(), s.app().router.size());
}

}  // namespace cli_test
