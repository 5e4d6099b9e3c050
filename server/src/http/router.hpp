#pragma once
// The route table: each resource family declares its routes (method, path pattern,
// access, handler) and the router matches requests to them. A family that addresses
// records by their own id registers a resolver from such an id to the owning school.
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

#include "http/access.hpp"
#include "http/reply.hpp"

namespace norvane {
struct App;
}

namespace norvane::http {

class RequestContext;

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
  // A school read whose answer depends only on the school's data, the caller's roles there,
  // the request target and the school's day: kept in memory until the school next changes
  // (http/answer_cache.hpp). Data it reads must be written only through school routes, or
  // by code that advances the school's version (store::bump_school_version).
  bool cached_per_school = false;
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

  // Registers how a record id of one kind leads to its school. Register a family's
  // resolvers before the routes that name them.
  void resolver(std::string name, SchoolResolver resolve);
  const SchoolResolver* find_resolver(const std::string& name) const;

  // HEAD requests match GET routes.
  std::optional<RouteMatch> match(const std::string& method, const std::string& path) const;
  std::size_t size() const { return routes_.size(); }
  const std::vector<std::unique_ptr<Route>>& routes() const { return routes_; }

 private:
  struct Node;
  std::vector<std::unique_ptr<Route>> routes_;
  std::unique_ptr<Node> root_;
  std::unordered_map<std::string, SchoolResolver> resolvers_;
};

// Splits "/a/b/c" into {"a","b","c"}; a trailing "/" leaves an empty last segment.
std::vector<std::string> split_path(const std::string& path);

}  // namespace norvane::http
