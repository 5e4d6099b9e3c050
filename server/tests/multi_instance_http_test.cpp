// Several instances of the service on one database, as behind a load balancer, driven
// concurrently: idempotency, refresh-token rotation, sign-in throttling, numbering and
// the daily jobs hold across instances. Then an instance killed (SIGKILL) in the middle
// of a stream of creations, and the stream replayed on a new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "auth/sessions.hpp"
#include "cli/commands.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "store/migrations.hpp"
#include "store/shared_state.hpp"
#include "test_service.hpp"
#include "util/crypto.hpp"

namespace multi_instance_http_test {

using namespace norvane;
using namespace norvane::testing;
using nlohmann::json;

namespace {

// The same director account is reached by e-mail and by this NPI, so the throttle test can show
// both identifiers share one counter.
const std::string kDirector = "directeur@demo.norvane.test";
const std::string kDirectorNpi = "1020304001";

// A numbered creation, as the receipt and matricule families will make: the number comes
// from the counters in the creating transaction. A label "refuse" is refused after the
// number is taken (the number must come back).
void add_receipt_route(App& app, int pause_ms = 0) {
  // IF NOT EXISTS lets a second instance on the same database add the route without failing, and
  // the UNIQUE number makes any repeated number fail the insert.
  app.db->execute_script(
      "CREATE TABLE IF NOT EXISTS test_receipts (id TEXT PRIMARY KEY, number BIGINT NOT NULL UNIQUE, "
      "label TEXT NOT NULL)");
  app.router.post("/api/test/receipts", http::Access::signed_in(), [pause_ms](http::RequestContext& ctx) {
    auto& db = *ctx.app.db;
    std::string label = ctx.body_object().value("label", "");
    // The number is taken before the refusal check, so a refused request must give it back; the
    // gap-free checks below rely on that.
    auto number = store::next_number(db, "test-receipt");
    // The optional pause widens the time between taking the number and inserting, so two
    // concurrent requests with one idempotency key are sure to overlap.
    if (pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    // A refusal answers 422 and leaves no row, after the counter has already moved.
    if (label == "refuse") http::unprocessable("Reçu refusé.");
    std::string id = crypto::uuid_v4();
    db.execute("INSERT INTO test_receipts (id, number, label) VALUES (?, ?, ?)", {id, number, label});
    return http::Reply(json{{"id", id}, {"number", number}, {"label", label}}, 201);
  });
}

// The idempotency header is sent only for a non-empty key, so an empty key means a plain request.
Answer create(TestService& s, const std::string& token, const std::string& label, const std::string& key = "") {
  httplib::Headers headers;
  if (!key.empty()) headers.emplace("X-Idempotency-Key", key);
  return s.post("/api/test/receipts", {{"label", label}}, token, headers);
}

// Every number from 1 to the count, once.
void expect_gap_free(store::Database& db) {
  // Numbers are read in ascending order and row i must hold i + 1; for example 1, 2, 4 fails at
  // index 2, and so does 1, 2, 2.
  auto rows = db.query("SELECT number FROM test_receipts ORDER BY number");
  for (std::size_t i = 0; i < rows.size(); ++i)
    ASSERT_EQ(rows[i].integer("number"), static_cast<std::int64_t>(i + 1)) << "numbers have a gap or a repeat";
}

}  // namespace

TEST(TwoInstances, OneIdempotencyKeySentToBothAppliesOnceWithOneAnswer) {
  // Both instances pause 30 ms inside the route, so the two requests of a round run at the same
  // time.
  TestService a({}, [](App& app) { add_receipt_route(app, 30); });
  TestService b(TestService::SameDatabaseAs{a}, [](App& app) { add_receipt_route(app, 30); });
  // The token issued by the first instance is used on both, and both must answer 201.
  std::string token = a.token_for(kDirector);
  for (int round = 0; round < 6; ++round) {
    std::string key = "dup-" + std::to_string(round);
    Answer first, second;
    std::thread one([&] { first = create(a, token, "reçu " + std::to_string(round), key); });
    std::thread two([&] { second = create(b, token, "reçu " + std::to_string(round), key); });
    one.join();
    two.join();
    ASSERT_EQ(first.status, 201) << first.raw;
    ASSERT_EQ(second.status, 201) << second.raw;
    // Both answers carry the same body, id and number included, and exactly one of them is marked
    // as replayed, so the key was applied once and its stored answer was returned to the other
    // request.
    EXPECT_EQ(first.body, second.body);
    EXPECT_EQ((first.header("Idempotent-Replayed") == "true") + (second.header("Idempotent-Replayed") == "true"), 1);
  }
  // Six rounds give exactly six rows, one per key.
  EXPECT_EQ(a.app().db->query_one("SELECT COUNT(*) AS n FROM test_receipts")->integer("n"), 6);
  // The same key with another body is refused on either instance.
  EXPECT_EQ(create(b, token, "autre chose", "dup-0").status, 422);
}

TEST(TwoInstances, RefreshTokenReusedOnTheOtherInstanceEndsTheFamily) {
  TestService a;
  TestService b(TestService::SameDatabaseAs{a}, {});
  auto signed_in = a.post("/api/login", {{"username", kDirector}, {"password", kDemoPassword}});
  ASSERT_EQ(signed_in.status, 200) << signed_in.raw;
  std::string first = signed_in.body["refresh_token"];
  // The login happened on the first instance and the rotation on the second, so refresh tokens
  // live in the shared database.
  auto rotated = b.post("/api/token/refresh", {{"refresh_token", first}});
  ASSERT_EQ(rotated.status, 200) << rotated.raw;
  std::string second = rotated.body["refresh_token"];
  // Presenting the rotated-out token revokes its whole family, which is why the newer token is
  // refused on the other instance as well.
  EXPECT_EQ(a.post("/api/token/refresh", {{"refresh_token", first}}).status, 401);  // reused on A
  EXPECT_EQ(b.post("/api/token/refresh", {{"refresh_token", second}}).status, 401);  // the family is over

  // One token sent to both at once is rotated once at most; the family then ends.
  for (int round = 0; round < 5; ++round) {
    auto again = a.post("/api/login", {{"username", kDirector}, {"password", kDemoPassword}});
    std::string token = again.body["refresh_token"];
    Answer x, y;
    std::thread one([&] { x = a.post("/api/token/refresh", {{"refresh_token", token}}); });
    std::thread two([&] { y = b.post("/api/token/refresh", {{"refresh_token", token}}); });
    one.join();
    two.join();
    // At most one of the two concurrent rotations may succeed; both failing is also accepted.
    EXPECT_LE((x.status == 200) + (y.status == 200), 1) << x.raw << " " << y.raw;
    const Answer& winner = x.status == 200 ? x : y;
    // If one rotation won, the other request reused the same token, so the winner's new token is
    // expected to be refused as well.
    if (winner.status == 200) {
      EXPECT_EQ(a.post("/api/token/refresh", {{"refresh_token", winner.body["refresh_token"]}}).status, 401);
    }
  }
}

TEST(TwoInstances, SignInThrottleCountsAcrossInstancesAndIdentifiers) {
  TestService a;
  TestService b(TestService::SameDatabaseAs{a}, {});
  // Five wrong passwords for one account, by e-mail on one instance and by NPI on the
  // other, use up its attempts: the right password is refused too, on both.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(a.post("/api/login", {{"username", kDirector}, {"password", "wrong-password"}}).status, 401);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(b.post("/api/login", {{"username", kDirectorNpi}, {"password", "wrong-password"}}).status, 401);
  // Three failures on the first instance plus two on the second make five for the one account; the
  // upper-case e-mail still reaches that account, and both instances answer 429 with a Retry-After
  // header.
  for (auto* s : {&a, &b}) {
    auto refused = s->post("/api/login", {{"username", "DIRECTEUR@demo.norvane.test"}, {"password", kDemoPassword}});
    EXPECT_EQ(refused.status, 429) << refused.raw;
    EXPECT_FALSE(refused.header("Retry-After").empty());
  }
  // Another account is not held.
  EXPECT_EQ(b.post("/api/login", {{"username", "enseignant@demo.norvane.test"}, {"password", kDemoPassword}}).status,
            200);
}

// Six threads each make 20 creations, 120 in all; global index t*20+i covers 0 to 119 once, and
// the multiples of 9 among them (0, 9, …, 117) give 14 refusals.
TEST(TwoInstances, NumbersUniqueAndGapFreeUnderParallelCreation) {
  TestService a({}, [](App& app) { add_receipt_route(app); });
  TestService b(TestService::SameDatabaseAs{a}, [](App& app) { add_receipt_route(app); });
  std::string token = a.token_for(kDirector);
  std::atomic<int> created{0}, refused{0}, failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      // Odd threads send to the second instance and even ones to the first.
      TestService& s = t % 2 ? b : a;
      for (int i = 0; i < 20; ++i) {
        bool refuse = (t * 20 + i) % 9 == 0;
        auto answer = create(s, token, refuse ? "refuse" : "ok");
        // Any other answer, a 422 on a label that should pass included, counts as a failure.
        if (answer.status == 201) ++created;
        else if (answer.status == 422 && refuse) ++refused;
        else ++failed;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_GT(refused.load(), 0);
  // The row count matches the successes, so refusals left no row, and the gap-free check shows
  // their numbers were given back.
  EXPECT_EQ(a.app().db->query_one("SELECT COUNT(*) AS n FROM test_receipts")->integer("n"), created.load());
  expect_gap_free(*a.app().db);
}

TEST(TwoInstances, DailyJobsRunOnceADayInAll) {
  TestService a;
  TestService b(TestService::SameDatabaseAs{a}, {});
  // Emptying job_runs makes sure no run is already recorded for today.
  a.app().db->execute("DELETE FROM job_runs");
  // An expired throttle window and an old idempotency record: the day's job drops them.
  a.app().db->execute("INSERT INTO login_attempts (throttle_key, attempts, window_start) VALUES ('key:old', 9, 0)");
  a.app().db->execute(
      "INSERT INTO idempotency_records (user_id, idempotency_key, request_hash, status, body, created_at) "
      "VALUES ('u', 'k', 'h', 200, '{}', '2000-01-01T00:00:00Z')");
  std::atomic<int> ran{0};
  // run_daily_jobs returns whether this call ran the jobs; of the two concurrent calls exactly one
  // runs, and every later call that day returns false on either instance.
  std::thread one([&] { ran += cli::run_daily_jobs(a.app()); });
  std::thread two([&] { ran += cli::run_daily_jobs(b.app()); });
  one.join();
  two.join();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_FALSE(cli::run_daily_jobs(a.app()));
  EXPECT_FALSE(cli::run_daily_jobs(b.app()));
  EXPECT_FALSE(a.app().db->query_one("SELECT attempts FROM login_attempts WHERE throttle_key = 'key:old'"));
  EXPECT_FALSE(a.app().db->query_one("SELECT status FROM idempotency_records WHERE user_id = 'u'"));
}

TEST(Transactions, GivenUpAgainstConcurrentOnesAreRetriedThenRefusedWith409) {
  std::atomic<int> runs{0};
  TestService s({}, [&](App& app) {
    // The handler always throws a serialization failure, so every attempt fails; it must run
    // exactly kTransactionAttempts times before the service gives up with 409 and a message.
    app.router.post("/api/test/contended", http::Access::signed_in(), [&](http::RequestContext& ctx) -> http::Reply {
      ++runs;
      throw store::DatabaseError("could not serialize access", store::ErrorKind::SerializationFailure);
    });
  });
  auto answer = s.post("/api/test/contended", json::object(), s.token_for(kDirector));
  EXPECT_EQ(answer.status, 409);
  EXPECT_FALSE(answer.body.value("message", "").empty());
  EXPECT_EQ(runs.load(), store::kTransactionAttempts);
}

namespace {

// An instance of the service in a child process, killed at the end unless already gone.
class ChildInstance {
 public:
  explicit ChildInstance(const Settings& settings) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    // The child builds its own App from the settings, binds port 0 so the system picks a free
    // port, sends that port through the pipe and serves until killed; it exits with 3 if the write
    // fails and 2 on any exception.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      try {
        App app(settings);
        add_receipt_route(app);
        http::HttpServer server(app.http_services(), app.server_options());
        int port = server.bind("127.0.0.1", 0);
        if (::write(fds[1], &port, sizeof port) != sizeof port) ::_exit(3);
        server.run();
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    // A short read or a zero port means the child died before binding, so the constructor throws
    // instead of handing back a dead instance.
    if (::read(fds[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
    ::close(fds[0]);
    if (!port_) throw std::runtime_error("the instance did not start");
    // Wait until it answers.
    for (int i = 0; i < 500; ++i) {
      httplib::Client c("127.0.0.1", port_);
      if (auto r = c.Get("/api/health"); r && r->status == 200) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the instance does not answer");
  }
  // kill sets pid_ to -1 after reaping, so after an explicit kill the destructor does nothing, and
  // a child is never waited for twice.
  ~ChildInstance() { kill(SIGKILL); }
  void kill(int signal) {
    if (pid_ > 0) {
      ::kill(pid_, signal);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Sent {
  int status = 0;  // 0: no answer (the instance died)
  std::string body;
};

// The idempotency key depends only on i, so the replay of request i carries the same key as its
// first sending; the 10-second read timeout keeps a sender from hanging once the instance is gone.
Sent send(int port, const std::string& token, int i) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(10);
  httplib::Headers headers{{"Authorization", "Bearer " + token}, {"X-Idempotency-Key", "stream-" + std::to_string(i)}};
  auto r = c.Post("/api/test/receipts", headers, json{{"label", "reçu " + std::to_string(i)}}.dump(), "application/json");
  if (!r) return {};
  return {r->status, r->body};
}

}  // namespace

TEST(Crash, KilledInstanceThenReplayLosesAndDoublesNothing) {
  // The instances are child processes: made before this process starts any thread.
  TempDir data;
  std::unique_ptr<TestPgDatabase> pg;
  Settings settings;
  settings.data_dir = data.path();
  // The children inherit these settings, random secret included, so the token issued below in this
  // process is accepted by both children.
  settings.jwt_secret = crypto::random_token(48);
  settings.workers = 8;
  settings.access_log = false;
  settings.client_dir = "";
  // Either a fresh PostgreSQL database with demo content or a copy of the seeded SQLite file in
  // the temporary data directory.
  if (testing_on_postgres()) {
    pg = std::make_unique<TestPgDatabase>(TestPgDatabase::Content::Demo);
    settings.db_url = pg->url();
  } else {
    std::filesystem::copy_file(seeded_template(), data.path() / "norvane.db");
  }
  std::string token;
  {
    App app(settings);
    auto user = auth::find_user_by_identifier(*app.db, kDirector);
    token = auth::issue_session(app, *user).token;
  }
  constexpr int kCount = 240;
  std::vector<Sent> first(kCount);
  {
    ChildInstance victim(settings);
    std::atomic<int> answered{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
      senders.emplace_back([&, t] {
        // Thread t sends t, t+4, t+8, …, so the four threads cover indexes 0 to 239 once each.
        for (int i = t; i < kCount; i += 4) {
          first[i] = send(victim.port(), token, i);
          if (first[i].status) ++answered;
        }
      });
    while (answered < kCount / 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The kill comes once a third (80) of the requests have an answer; requests still in flight or
    // not yet sent get status 0.
    victim.kill(SIGKILL);
    for (auto& t : senders) t.join();
  }
  int answered_before = 0;
  for (const auto& s : first) answered_before += s.status == 201;
  // At least 80 creations must have succeeded and fewer than all 240, otherwise the kill tested
  // nothing.
  ASSERT_GE(answered_before, kCount / 3);
  ASSERT_LT(answered_before, kCount) << "the instance was killed too late to test anything";

  // The new instance runs on the same data directory or database as the killed one.
  ChildInstance survivor(settings);
  std::vector<std::thread> senders;
  std::vector<Sent> replay(kCount);
  for (int t = 0; t < 4; ++t)
    senders.emplace_back([&, t] {
      for (int i = t; i < kCount; i += 4) replay[i] = send(survivor.port(), token, i);
    });
  for (auto& t : senders) t.join();
  for (int i = 0; i < kCount; ++i) {
    // Every replay must be 201: a request the dead instance completed is answered again from its
    // idempotency record, and any other is created now.
    ASSERT_EQ(replay[i].status, 201) << i << " " << replay[i].body;
    // An answer the client already had is the one it gets again.
    if (first[i].status == 201) { EXPECT_EQ(json::parse(replay[i].body), json::parse(first[i].body)) << i; }
  }
  // SIGTERM lets the survivor stop normally before the database is opened again here.
  survivor.kill(SIGTERM);
  auto db = open_settings_database(settings);
  // Exactly 240 rows with 240 distinct labels and numbers 1 to 240: nothing was lost, nothing
  // applied twice, and no number was used up by the kill.
  EXPECT_EQ(db->query_one("SELECT COUNT(*) AS n FROM test_receipts")->integer("n"), kCount);
  EXPECT_EQ(db->query_one("SELECT COUNT(DISTINCT label) AS n FROM test_receipts")->integer("n"), kCount);
  expect_gap_free(*db);
}

}  // namespace multi_instance_http_test
