// The transport under attack and under load, through raw sockets against the real
// service: connections are not capped by threads, slow clients hold no worker, limits
// hold on every framing, bad framing is answered at once, pipelined requests are answered
// in order, and the transport's own refusals look like the dispatcher's.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "raw_http.hpp"
#include "test_service.hpp"
#include "util/crypto.hpp"

namespace transport_http_test {

using namespace norvane;
using namespace norvane::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

std::string get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

std::string post(const std::string& path, const std::string& body, const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

// One GET /api/health on a new connection; the status, or 0 when no answer came in time.
int health(int port, std::chrono::milliseconds wait = 3000ms) {
  RawConnection c(port);
  c.send(get("/api/health"));
  auto a = c.read_answer(wait);
  return a ? a->status : 0;
}

// The refusal is the dispatcher's kind: JSON {message} in French, nosniff.
void expect_json_refusal(const RawAnswer& a, int status, const std::string& what) {
  EXPECT_EQ(a.status, status) << what << ": " << a.body;
  auto body = a.json();
  EXPECT_TRUE(body.is_object() && body.contains("message") && body["message"].is_string()) << what << ": " << a.body;
  EXPECT_EQ(a.header("x-content-type-options"), "nosniff") << what;
  EXPECT_NE(a.header("content-type").find("application/json"), std::string::npos) << what;
}

}  // namespace

// Open connections cost memory, not workers: idle keep-alive connections and clients
// trickling their headers leave the service reachable, with a pool of 2 workers.
TEST(Connections, ThousandsOfSlowOrIdleConnectionsDoNotMakeTheServiceUnreachable) {
  TestService s([](Settings& settings) { settings.workers = 2; });
  std::vector<RawConnection> idle;
  for (int i = 0; i < 1000; ++i) {
    idle.emplace_back(s.port());
    if (i % 2 == 0) {  // half have already had one answer and stay open
      idle.back().send(get("/api/health"));
      ASSERT_TRUE(idle.back().read_answer(5000ms)) << "connection " << i;
    }
  }
  std::vector<RawConnection> trickling;
  for (int i = 0; i < 200; ++i) {
    trickling.emplace_back(s.port());
    trickling.back().send("POST /api/login HTTP/1.1\r\nHost: t\r\n");
  }
  std::string token = s.token_for("directeur@demo.norvane.test");
  for (int round = 0; round < 3; ++round) {
    for (auto& c : trickling) c.send("X-Slow: " + std::to_string(round) + "\r\n");
    EXPECT_EQ(health(s.port()), 200) << "round " << round;
    // A request that needs a worker is answered too.
    RawConnection c(s.port());
    c.send(get("/api/me/roles", "Authorization: Bearer " + token + "\r\n"));
    auto a = c.read_answer(3000ms);
    ASSERT_TRUE(a) << "round " << round;
    EXPECT_EQ(a->status, 200);
  }
}

// Headers must be complete within the header time, even when bytes keep coming; an idle
// keep-alive connection closes after the idle time; a body must keep its minimum rate.
TEST(Connections, SlowClientsAreCutOffByTheTimeouts) {
  TestService s([](Settings& settings) {
    settings.http_timeouts.header_ms = 1000;
    settings.http_timeouts.idle_ms = 500;
    settings.http_timeouts.body_window_ms = 1000;
    settings.http_timeouts.body_window_bytes = 1000;
  });
  RawConnection trickle(s.port());
  trickle.send("GET /api/health HTTP/1.1\r\n");
  auto started = std::chrono::steady_clock::now();
  bool closed = false;
  for (int i = 0; i < 30 && !closed; ++i) {
    closed = !trickle.send("X-Slow: " + std::to_string(i) + "\r\n") || trickle.closed_within(200ms);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

  RawConnection idle(s.port());
  idle.send(get("/api/health"));
  ASSERT_TRUE(idle.read_answer());
  EXPECT_TRUE(idle.closed_within(3000ms));

  // 10 bytes every 200 ms is below 1000 bytes per second.
  RawConnection slow_body(s.port());
  slow_body.send("POST /api/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n\r\n");
  started = std::chrono::steady_clock::now();
  closed = false;
  for (int i = 0; i < 30 && !closed; ++i) closed = !slow_body.send(std::string(10, ' ')) || slow_body.closed_within(200ms);
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);

  // The service is unaffected.
  EXPECT_EQ(health(s.port()), 200);
}

// The body limit holds on every framing, and a body over it is refused as soon as it
// goes over, not after it was read whole.
TEST(Limits, BodiesOverTheLimitAreRefusedAsTheyArrive) {
  TestService s([](Settings& settings) { settings.max_json_body_bytes = 64 * 1024; });
  {
    // Content-Length over the limit: refused from the headers alone.
    RawConnection c(s.port());
    c.send("POST /api/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: 20000000\r\n\r\n");
    auto a = c.read_answer(3000ms);
    ASSERT_TRUE(a);
    expect_json_refusal(*a, 413, "Content-Length");
  }
  {
    // A chunked body: refused once the chunks pass the limit, while the client still sends.
    RawConnection c(s.port());
    c.send("POST /api/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    std::string chunk = "4000\r\n" + std::string(0x4000, ' ') + "\r\n";
    std::size_t sent = 0;
    while (sent < 20'000'000 && !c.readable(0ms)) {
      if (!c.send(chunk)) break;
      sent += 0x4000;
    }
    EXPECT_LT(sent, 20'000'000u);
    auto a = c.read_answer(3000ms);
    ASSERT_TRUE(a) << "sent " << sent;
    expect_json_refusal(*a, 413, "chunked");
    EXPECT_TRUE(c.closed_within(5000ms));
  }
  {
    // Under the limit, chunked bodies are read as usual.
    RawConnection c(s.port());
    std::string body = R"({"username":"personne@demo.norvane.test","password":"x"})";
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    c.send("POST /api/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
           std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n");
    auto a = c.read_answer(3000ms);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 401) << a->body;
  }
}

// Malformed or conflicting framing is answered at once (well before any timeout), with
// the dispatcher's kind of refusal, and the connection closes.
TEST(Limits, BadFramingIsRefusedAtOnce) {
  TestService s([](Settings& settings) { settings.max_json_body_bytes = 1024 * 1024; });
  const std::string start = "POST /api/login HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n";
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      {"Content-Length 100 MB", start + "Content-Length: 100000000\r\n\r\n{}", 413},
      {"Content-Length -1", start + "Content-Length: -1\r\n\r\n{}", 400},
      {"Content-Length 2^64", start + "Content-Length: 18446744073709551616\r\n\r\n{}", 400},
      {"Content-Length list 10, 20", start + "Content-Length: 10, 20\r\n\r\n{}", 400},
      {"two Content-Length", start + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
      {"Content-Length not a number", start + "Content-Length: deux\r\n\r\n{}", 400},
      {"Content-Length with chunked", start + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}", 400},
      {"chunked with Content-Length", start + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}", 400},
      {"unknown transfer coding", start + "Transfer-Encoding: gzip\r\n\r\n{}", 400},
      {"chunk size 7fffffff", start + "Transfer-Encoding: chunked\r\n\r\n7fffffff\r\n{}", 413},
      {"chunk size not hexadecimal", start + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}", 400},
      {"no Host on HTTP/1.1", "GET /api/health HTTP/1.1\r\n\r\n", 400},
      {"header over 16 KB", "GET /api/health HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(17000, 'a') + "\r\n\r\n",
       431},
      {"target over 16 KB", "GET /api/health?q=" + std::string(17000, 'a') + " HTTP/1.1\r\nHost: t\r\n\r\n", 414},
      {"not HTTP", "HELLO\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    RawConnection connection(s.port());
    connection.send(c.request);
    auto started = std::chrono::steady_clock::now();
    auto a = connection.read_answer(3000ms);
    ASSERT_TRUE(a) << c.name << ": no answer";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3000ms) << c.name;
    expect_json_refusal(*a, c.status, c.name);
    EXPECT_TRUE(connection.closed_within(3000ms)) << c.name;
  }
  // HTTP/1.0 needs no Host.
  RawConnection old(s.port());
  old.send("GET /api/health HTTP/1.0\r\n\r\n");
  auto a = old.read_answer();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
}

// A change without a body (no Content-Length, as `curl -X PATCH` sends it) is an empty
// body, answered at once by the handler.
TEST(Limits, ChangesWithoutBodyAreAnsweredAtOnce) {
  TestService s;
  std::string token = s.token_for("directeur@demo.norvane.test");
  for (std::string method : {"POST", "PUT", "PATCH", "DELETE"}) {
    RawConnection c(s.port());
    c.send(method + " /api/docs/ticket HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer " + token + "\r\n\r\n");
    auto a = c.read_answer(3000ms);
    ASSERT_TRUE(a) << method;
    // POST makes a ticket from the empty body; the other methods have no route there.
    EXPECT_EQ(a->status, method == "POST" ? 200 : 404) << method << " " << a->body;
  }
  RawConnection c(s.port());
  c.send("POST /api/login HTTP/1.1\r\nHost: t\r\n\r\n");
  auto a = c.read_answer(3000ms);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 422) << a->body;
}

// Pipelined requests, sent together before any answer, are all answered in order.
TEST(Pipelining, PipelinedRequestsAreAnsweredInOrder) {
  TestService s;
  std::string token = s.token_for("directeur@demo.norvane.test");
  const std::string auth = "Authorization: Bearer " + token + "\r\n";
  std::string all;
  std::vector<int> expected;
  for (int i = 0; i < 60; ++i) {
    switch (i % 3) {
      case 0:
        all += post("/api/docs/ticket", "{}", auth + "X-Idempotency-Key: " + crypto::uuid_v4() + "\r\n");
        expected.push_back(200);
        break;
      case 1:
        all += post("/api/docs/ticket", "{", auth);
        expected.push_back(400);
        break;
      default:
        all += get("/api/nothing-here-" + std::to_string(i));
        expected.push_back(404);
    }
  }
  RawConnection c(s.port());
  ASSERT_TRUE(c.send(all));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto a = c.read_answer(5000ms);
    ASSERT_TRUE(a) << "answer " << i;
    EXPECT_EQ(a->status, expected[i]) << "answer " << i << ": " << a->body;
    if (expected[i] == 200) { EXPECT_TRUE(a->json().contains("url")); }
  }
}

// HEAD answers the length of what GET would send, without the body; the connection stays usable.
TEST(Pipelining, HeadAnswersHeadersOnly) {
  TestService s;
  RawConnection c(s.port());
  c.send("HEAD /api/health HTTP/1.1\r\nHost: t\r\n\r\n" + get("/api/health"));
  auto head = c.read_answer(5000ms, true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->header("content-length"), "15");
  auto next = c.read_answer();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, R"({"status":"ok"})");
}

// JSON bodies have their own, smaller limit (they are parsed whole in memory), and their
// nesting is capped.
TEST(Limits, JsonBodiesHaveASmallerLimitAndACappedDepth) {
  TestService s([](Settings& settings) {
    settings.max_json_body_bytes = 64 * 1024;
    settings.max_body_bytes = 16 * 1024 * 1024;
  });
  std::string token = s.token_for("directeur@demo.norvane.test");
  const std::string auth = "Authorization: Bearer " + token + "\r\n";
  struct Case {
    std::string name;
    std::string body;
    int status;
  };
  const std::vector<Case> cases = {
      {"just under the JSON limit", "{\"a\":\"" + std::string(64 * 1024 - 16, 'x') + "\"}", 200},
      {"over the JSON limit", "{\"a\":\"" + std::string(64 * 1024, 'x') + "\"}", 413},
      {"64 levels", std::string(63, '[') + "{}" + std::string(63, ']'), 200},
      {"65 levels", std::string(65, '[') + std::string(65, ']'), 400},
  };
  for (const auto& c : cases) {
    RawConnection connection(s.port());
    connection.send(post("/api/docs/ticket", c.body, auth));
    auto a = connection.read_answer();
    ASSERT_TRUE(a) << c.name;
    EXPECT_EQ(a->status, c.status) << c.name << ": " << a->body.substr(0, 200);
  }
  RawConnection deep(s.port());
  deep.send(post("/api/docs/ticket", std::string(65, '[') + std::string(65, ']'), auth));
  auto a = deep.read_answer();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->json()["message"], "Le corps de la requête est trop imbriqué.");
}

}  // namespace transport_http_test
