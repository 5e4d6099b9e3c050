/*
 * Carries one request through its handler: the matched route, path parameters, query and header
 * access, a lazily parsed JSON body, and the caller and school membership once they are
 * established. require_school resolves the caller's membership in a school, applies the route's
 * role test and records the membership. school() may only be called after that. Client faults end
 * in the http error helpers, while misuse by the route code throws std::logic_error.
 */
#include "http/context.hpp"

#include "auth/roles.hpp"
#include "http/errors.hpp"

namespace norvane::http {

RequestContext::RequestContext(const Services& services_, const httplib::Request& request_, const Route& route_,
                               std::unordered_map<std::string, std::string> params)
    : services(services_), app(services_.app), request(request_), route(route_), params_(std::move(params)) {}

const std::string& RequestContext::param(const std::string& name) const {
  auto it = params_.find(name);
  // A missing parameter means the route pattern and the handler disagree, so this is a programming
  // error and not a client fault.
  if (it == params_.end()) throw std::logic_error("route has no parameter " + name);
  return it->second;
}

std::optional<std::string> RequestContext::query(const std::string& name) const {
  if (!request.has_param(name)) return std::nullopt;
  return request.get_param_value(name);
}

std::string RequestContext::header(const std::string& name) const { return request.get_header_value(name); }

nlohmann::json parse_json_body(const std::string& body) {
  // An empty or whitespace-only body is treated as an empty JSON object.
  bool only_space = true;
  for (char c : body)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      only_space = false;
      break;
    }
  if (only_space) return nlohmann::json::object();
  // Deeply nested input is refused before parsing.
  constexpr int kMaxDepth = 64;
  int depth = 0;
  bool in_string = false, escaped = false;
  // Brackets inside strings are skipped, with backslash escapes honoured, so "[[[" inside a string
  // adds no depth. A 65th nested opening bracket is refused before the parser runs.
  for (char c : body) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '{' || c == '[') {
      if (++depth > kMaxDepth) bad_request("Le corps de la requête est trop imbriqué.");
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  // With exceptions turned off, invalid JSON comes back as a discarded value instead of throwing.
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) bad_request("Le corps de la requête n'est pas un JSON valide.");
  return parsed;
}

const nlohmann::json& RequestContext::body() {
  // The body is parsed once per request, and later calls reuse the cached value.
  if (!body_) body_ = parse_json_body(request.body);
  return *body_;
}

const nlohmann::json& RequestContext::body_object() {
  const auto& b = body();
  if (!b.is_object()) bad_request("Le corps de la requête doit être un objet JSON.");
  return b;
}

const Caller& RequestContext::caller() const {
  if (!caller_) unauthorized();
  return *caller_;
}

const Membership& RequestContext::require_school(const std::string& school_id, const std::string& not_found_message) {
  const auto& me = caller();
  auto membership = services.memberships.membership(services.db, me.user_id, school_id);
  // A school the caller does not belong to answers not found with the caller's message, so its
  // records stay invisible. A member whose roles fail the test gets forbidden instead.
  if (!membership) not_found(not_found_message);
  // A route that declares no test falls back to accepting any member.
  const auth::RoleTest* test = route.access.test ? route.access.test : &auth::role_tests::any_member;
  if (!test->passes(membership->roles))
    forbidden("Votre rôle dans cet établissement ne permet pas cette action.");
  school_ = std::move(membership);
  return *school_;
}

const Membership& RequestContext::school() const {
  // Only require_school fills school_, so calling this first is a route-code error.
  if (!school_) throw std::logic_error("school() on a route whose access names no school: " + route.pattern);
  return *school_;
}

}  // namespace norvane::http
