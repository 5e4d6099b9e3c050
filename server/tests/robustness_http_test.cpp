// Every declared route, fed malformed and hostile input, answers a refusal or a normal
// answer, never a fault. New routes are covered as soon as they are registered.
#include <gtest/gtest.h>

#include <regex>

#include "test_service.hpp"
#include "util/crypto.hpp"

namespace robustness_http_test {

using namespace norvane;
using namespace norvane::testing;

namespace {

// The pattern with each parameter replaced by `value`.
std::string fill(const std::string& pattern, const std::string& value) {
  // Matches a parameter in braces, with or without a trailing "...". For example,
  // "/a/{id}/{rest...}" filled with "x" becomes "/a/x/x".
  return std::regex_replace(pattern, std::regex(R"(\{[A-Za-z]+(\.\.\.)?\})"), value);
}

}  // namespace

TEST(EveryRoute, HostileInputIsRefusedNeverFailed) {
  // 256 KiB keeps the body of about 200 000 characters under the limit, so that body reaches the
  // routes rather than being turned away for its size alone.
  TestService s([](Settings& settings) { settings.max_body_bytes = 256 * 1024; });
  std::string token = s.token_for("prof-directeur@demo.norvane.test");
  const std::vector<std::string> bodies = {
      "{",
      "[]",
      "\"text\"",
      "null",
      "12",
      std::string(100, '[') + std::string(100, ']'),
      R"({"id": {"$gt": ""}, "schoolId": ["a"], "page": -1, "limit": 1e308, "amount": -5})",
      "{\"name\": \"" + std::string(200000, 'x') + "\"}",
      R"({"name": "Robert'); DROP TABLE users; --", "email": "' OR 1=1 --", "token": "' OR '1'='1"})",
      "{\"name\": \"\\u0000\\u0001\", \"link\": \"javascript:alert(1)\"}",
  };
  // The values are a short word, a well-formed identifier, an encoded SQL fragment and an encoded
  // parent-directory path.
  const std::vector<std::string> parameters = {"x", crypto::uuid_v4(), "'%20OR%201=1--", "%2e%2e%2fnorvane.db"};
  // The loop walks the router's own list, so a route is tested as soon as it is registered.
  for (const auto& route : s.app().router.routes()) {
    for (const auto& value : parameters) {
      std::string path = fill(route->pattern, value);
      // A route that changes nothing gets one GET with malformed paging and query values. The
      // continue skips the body loop.
      if (!route->is_mutation()) {
        auto a = s.get(path + "?page=-1&limit=abc&offset=-3&schoolId=%27%3B--", token);
        EXPECT_LT(a.status, 500) << route->method << " " << path;
        continue;
      }
      for (const auto& body : bodies) {
        // A fresh idempotency key each time makes every request run instead of replaying an
        // earlier answer.
        httplib::Headers headers = bearer(token, {{"X-Idempotency-Key", crypto::uuid_v4()}});
        httplib::Client client("127.0.0.1", s.port());
        // Any method other than POST, PATCH or PUT is sent as DELETE with the body.
        httplib::Result r = route->method == "POST"    ? client.Post(path, headers, body, "application/json")
                            : route->method == "PATCH" ? client.Patch(path, headers, body, "application/json")
                            : route->method == "PUT"   ? client.Put(path, headers, body, "application/json")
                                                       : client.Delete(path, headers, body, "application/json");
        // An empty result means the connection failed with no answer at all, so the test stops
        // here.
        ASSERT_TRUE(r) << route->method << " " << path;
        EXPECT_LT(r->status, 500) << route->method << " " << path << " " << body.substr(0, 60) << " -> " << r->body;
        // A 408 would mean the server gave up waiting for the request.
        EXPECT_NE(r->status, 408);
      }
    }
  }
  // The service still answers normally afterwards.
  EXPECT_EQ(s.get("/api/me/roles", token).status, 200);
  // Health is checked without a token, so this also shows the unauthenticated path still works.
  EXPECT_EQ(s.get("/api/health").status, 200);
}

}  // namespace robustness_http_test
