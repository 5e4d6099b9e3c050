#pragma once
// The route table: each resource family declares its routes (method, path pattern,
// role test, handler) and the router matches requests to them.
//
// Patterns are literal segments and parameters: "/api/notifications/{id}"; a last
// segment "{name...}" takes the rest of the path ("/uploads/{file...}").
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "auth/roles.hpp"

namespace norvane {
struct App;
}

namespace norvane::http {

class RequestContext;

// Who may call a route.
struct Access {
  enum class Kind {
    Public,    // anyone, signed in or not
    SignedIn,  // any valid access token; the data is the caller's own
    School,    // a member of the school that owns the data, passing `test`
  };
  Kind kind = Kind::SignedIn;
  const auth::RoleTest* test = nullptr;

  static Access public_route() { return {Kind::Public, nullptr}; }
  static Access signed_in() { return {Kind::SignedIn, nullptr}; }
  static Access school(const auth::RoleTest& test) { return {Kind::School, &test}; }
};

// What a handler answers: JSON (the usual case) or raw bytes with a content type.
struct Reply {
  int status = 200;
  nlohmann::json json;
  std::optional<std::string> raw;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  // Not written before this instant: a fixed floor for answers whose timing must not
  // tell anything (the wait holds no worker).
  std::optional<std::chrono::steady_clock::time_point> not_before;

  Reply() = default;
  Reply(nlohmann::json body, int status_code = 200) : status(status_code), json(std::move(body)) {}
  static Reply raw_body(int status, std::string body, std::string content_type);
  Reply& header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

using Handler = std::function<Reply(RequestContext&)>;

struct RouteOptions {
  // Changes (POST, PUT, PATCH, DELETE) run in one write transaction with their
  // idempotency record; routes that manage their own work (sign-in, mails) opt out.
  bool transactional = true;
  bool idempotent = true;
  // Request bodies of the route: JSON, capped by the JSON body limit (1 MB by default),
  // or uploads (multipart or raw files), capped by the larger body limit.
  bool uploads = false;
  // A handler that neither blocks nor waits (no database, no file) runs on the I/O
  // thread instead of the worker pool.
  bool inline_handler = false;
};

struct Route {
  std::string method;
  std::string pattern;
  Access access;
  Handler handler;
  RouteOptions options;
  bool is_mutation() const { return method != "GET" && method != "HEAD"; }
};

struct RouteMatch {
  const Route* route = nullptr;
  std::unordered_map<std::string, std::string> params;
};

class Router {
 public:
  Router();
  ~Router();
  Router(const Router&) = delete;

  void add(Route route);
  void get(std::string pattern, Access access, Handler handler, RouteOptions options = {});
  void post(std::string pattern, Access access, Handler handler, RouteOptions options = {});
  void put(std::string pattern, Access access, Handler handler, RouteOptions options = {});
  void patch(std::string pattern, Access access, Handler handler, RouteOptions options = {});
  void del(std::string pattern, Access access, Handler handler, RouteOptions options = {});

  // HEAD requests match GET routes.
  std::optional<RouteMatch> match(const std::string& method, const std::string& path) const;
  std::size_t size() const { return routes_.size(); }
  const std::vector<std::unique_ptr<Route>>& routes() const { return routes_; }

 private:
  struct Node;
  std::vector<std::unique_ptr<Route>> routes_;
  std::unique_ptr<Node> root_;
};

// Splits "/a/b/c" into {"a","b","c"}; a trailing "/" leaves an empty last segment.
std::vector<std::string> split_path(const std::string& path);

}  // namespace norvane::http
