/*
 * Keeps the route table as a tree with one node per pattern prefix, and matches request paths
 * against it. Registration runs in order: resolvers first, then routes, because add checks each
 * school route's declared scope against the resolvers already known. Each Route is owned by
 * routes_, and the tree's nodes point to it by method. match splits the path and descends the
 * tree: literal children are tried first, then the parameter child, then a rest parameter. It
 * backtracks when a branch finds no route for the method.
 */
#include "http/router.hpp"

#include <stdexcept>

namespace norvane::http {

Reply Reply::raw_body(int status, std::string body, std::string content_type) {
  Reply r;
  r.status = status;
  r.raw = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

// Each node has at most one parameter child and one rest child, so sibling patterns must use the
// same name at the same depth. add enforces this.
struct Router::Node {
  std::unordered_map<std::string, std::unique_ptr<Node>> literals;
  std::unique_ptr<Node> param;
  std::string param_name;
  std::unique_ptr<Node> rest;  // "{name...}": the rest of the path
  std::string rest_name;
  std::unordered_map<std::string, const Route*> by_method;
};

Router::Router() : root_(std::make_unique<Node>()) {}
Router::~Router() = default;

// "/a/b/" gives {"a","b",""}, and "/" gives {""}. An empty path or one not starting with '/' gives
// an empty vector, which add and match both refuse.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> out;
  if (path.empty() || path[0] != '/') return out;
  std::size_t start = 1;
  while (true) {
    std::size_t pos = path.find('/', start);
    out.push_back(path.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return out;
}

std::string Access::describe() const {
  switch (kind) {
    case Kind::Public: return "public";
    case Kind::SignedIn: return "signed-in";
    case Kind::School: break;
  }
  // A test named "t" scoped by path parameter "school" reads "t @ {school}". Scoped by resolver
  // "note" on "{id}", it reads "t @ note({id})".
  std::string out = test ? test->name : std::string("?");
  if (scope.from == SchoolScope::From::PathSchool) return out + " @ {" + scope.param + "}";
  if (scope.from == SchoolScope::From::Record) return out + " @ " + scope.resolver + "({" + scope.param + "})";
  return out + " @ ?";
}

void Router::resolver(std::string name, SchoolResolver resolve) {
  if (name.empty() || !resolve) throw std::logic_error("a resolver needs a name and a function");
  // A name may appear in only one of the two resolver maps. find_resolver and find_shared_resolver
  // can then never both answer for the same name.
  if (shared_resolvers_.count(name) || !resolvers_.emplace(name, std::move(resolve)).second)
    throw std::logic_error("resolver declared twice: " + name);
}

void Router::shared_resolver(std::string name, SchoolsResolver resolve) {
  if (name.empty() || !resolve) throw std::logic_error("a resolver needs a name and a function");
  if (resolvers_.count(name) || !shared_resolvers_.emplace(name, std::move(resolve)).second)
    throw std::logic_error("resolver declared twice: " + name);
}

const SchoolsResolver* Router::find_shared_resolver(const std::string& name) const {
  auto it = shared_resolvers_.find(name);
  return it == shared_resolvers_.end() ? nullptr : &it->second;
}

const SchoolResolver* Router::find_resolver(const std::string& name) const {
  auto it = resolvers_.find(name);
  return it == resolvers_.end() ? nullptr : &it->second;
}

namespace {
// Only an exact "{name}" segment counts, so a rest segment "{name...}" never satisfies a scope
// parameter.
bool pattern_has_param(const std::vector<std::string>& segments, const std::string& name) {
  for (const auto& s : segments)
    if (s == "{" + name + "}") return true;
  return false;
}

// A school route must say where its school comes from, and that place must exist:
// checked while the table is built, so that a forgotten scope stops the start-up
// rather than waiting for a request to find it.
void check_access(const Route& route, const std::vector<std::string>& segments, const Router& router) {
  const Access& a = route.access;
  const std::string where = route.method + " " + route.pattern;
  if (a.kind != Access::Kind::School) return;
  if (!a.test) throw std::logic_error("school route without a role test: " + where);
  switch (a.scope.from) {
    case SchoolScope::From::Undeclared:
      throw std::logic_error("school route without a declared scope: " + where);
    case SchoolScope::From::PathSchool:
    case SchoolScope::From::Record:
      if (!pattern_has_param(segments, a.scope.param))
        throw std::logic_error("school route scoped by {" + a.scope.param + "}, absent from its path: " + where);
      // Only resolvers registered before this route count here.
      if (a.scope.from == SchoolScope::From::Record && !router.find_resolver(a.scope.resolver) &&
          !router.find_shared_resolver(a.scope.resolver))
        throw std::logic_error("school route names an unregistered resolver '" + a.scope.resolver + "': " + where);
      return;
  }
}
}  // namespace

void Router::add(Route route) {
  auto segments = split_path(route.pattern);
  if (segments.empty()) throw std::logic_error("route pattern must start with /: " + route.pattern);
  check_access(route, segments, *this);
  Node* node = root_.get();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string& s = segments[i];
    // A segment must be longer than two characters to be a parameter, so "{}" stays a literal
    // segment.
    if (s.size() > 2 && s.front() == '{' && s.back() == '}') {
      std::string name = s.substr(1, s.size() - 2);
      // "{file...}" becomes the rest parameter "file". "{...}" has a name of exactly three
      // characters, so it is an ordinary parameter named "...".
      if (name.size() > 3 && name.ends_with("...")) {
        if (i + 1 != segments.size()) throw std::logic_error("{name...} must end the pattern: " + route.pattern);
        name.resize(name.size() - 3);
        if (!node->rest) node->rest = std::make_unique<Node>();
        else if (node->rest_name != name) throw std::logic_error("conflicting parameter names: " + route.pattern);
        node->rest_name = name;
        node = node->rest.get();
      } else {
        if (!node->param) node->param = std::make_unique<Node>();
        else if (node->param_name != name) throw std::logic_error("conflicting parameter names: " + route.pattern);
        node->param_name = name;
        node = node->param.get();
      }
    } else {
      auto& child = node->literals[s];
      if (!child) child = std::make_unique<Node>();
      node = child.get();
    }
  }
  if (node->by_method.count(route.method))
    throw std::logic_error("route declared twice: " + route.method + " " + route.pattern);
  // The route is moved onto the heap first, so the pointer stored in the tree stays valid as
  // routes_ grows. The key is read from the stored copy because `route` has been moved from.
  routes_.push_back(std::make_unique<Route>(std::move(route)));
  node->by_method[routes_.back()->method] = routes_.back().get();
}

void Router::get(std::string p, Access a, Handler h, RouteOptions o) { add({"GET", std::move(p), a, std::move(h), o}); }
void Router::post(std::string p, Access a, Handler h, RouteOptions o) { add({"POST", std::move(p), a, std::move(h), o}); }
void Router::put(std::string p, Access a, Handler h, RouteOptions o) { add({"PUT", std::move(p), a, std::move(h), o}); }
void Router::patch(std::string p, Access a, Handler h, RouteOptions o) { add({"PATCH", std::move(p), a, std::move(h), o}); }
void Router::del(std::string p, Access a, Handler h, RouteOptions o) { add({"DELETE", std::move(p), a, std::move(h), o}); }

namespace {
using Params = std::unordered_map<std::string, std::string>;

template <typename NodeT>
const Route* find(const NodeT* node, const std::vector<std::string>& segments, std::size_t index,
                  const std::string& method, Params& params) {
  if (index == segments.size()) {
    auto it = node->by_method.find(method);
    return it == node->by_method.end() ? nullptr : it->second;
  }
  const std::string& segment = segments[index];
  // Literal segments win over parameters.
  if (auto it = node->literals.find(segment); it != node->literals.end())
    if (auto r = find(it->second.get(), segments, index + 1, method, params)) return r;
  // An empty segment never binds a parameter, so "/x/" does not match "/x/{id}". The parameter is
  // written only after the deeper match succeeds, so abandoned branches leave nothing in params.
  if (node->param && !segment.empty()) {
    if (auto r = find(node->param.get(), segments, index + 1, method, params)) {
      params[node->param_name] = segment;
      return r;
    }
  }
  if (node->rest) {
    auto it = node->rest->by_method.find(method);
    if (it != node->rest->by_method.end()) {
      // The remaining segments are joined back with '/'. "/uploads/a/b" against
      // "/uploads/{file...}" gives file = "a/b". "/uploads/" leaves an empty rest and does not
      // match.
      std::string rest = segments[index];
      for (std::size_t i = index + 1; i < segments.size(); ++i) rest += "/" + segments[i];
      if (!rest.empty()) {
        params[node->rest_name] = rest;
        return it->second;
      }
    }
  }
  return nullptr;
}
}  // namespace

std::optional<RouteMatch> Router::match(const std::string& method, const std::string& path) const {
  auto segments = split_path(path);
  if (segments.empty()) return std::nullopt;
  RouteMatch m;
  // A HEAD request returns the GET route, whose method stays "GET".
  const std::string effective = method == "HEAD" ? std::string("GET") : method;
  m.route = find(root_.get(), segments, 0, effective, m.params);
  if (!m.route) return std::nullopt;
  return m;
}

}  // namespace norvane::http
