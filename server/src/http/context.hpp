#pragma once
// Everything a handler sees of one request: path parameters, query, the parsed body,
// the caller, and the access helper.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "http/request.hpp"
#include "http/router.hpp"
#include "http/services.hpp"

namespace norvane::http {

class RequestContext {
 public:
  RequestContext(const Services& services, const Request& request, const Route& route,
                 std::unordered_map<std::string, std::string> params);

  const Services& services;
  App& app;  // the service's shared state, for the handlers
  const Request& request;
  const Route& route;

  // A path parameter of the route pattern.
  const std::string& param(const std::string& name) const;
  // A query parameter; nullopt when absent.
  std::optional<std::string> query(const std::string& name) const;
  std::string header(const std::string& name) const;
  std::string client_address() const { return request.remote_address; }

  // The JSON body; an empty body reads as {}. Malformed JSON is refused with 400.
  const nlohmann::json& body();
  // The body, which must be a JSON object (400 otherwise).
  const nlohmann::json& body_object();

  bool signed_in() const { return caller_.has_value(); }
  const Caller& caller() const;  // 401 when nobody is signed in
  const std::string& user_id() const { return caller().user_id; }
  void set_caller(Caller caller) { caller_ = std::move(caller); }

  // The membership check behind school routes: the caller must be a member of
  // `school_id` (404 with `not_found_message` otherwise, so that other schools' data
  // stays invisible) and pass the route's role test there (403 otherwise). The
  // dispatcher calls it for every school route before the handler runs.
  const Membership& require_school(const std::string& school_id,
                                   const std::string& not_found_message = "Ressource introuvable.");
  // The caller's membership in the route's school, checked by the dispatcher.
  const Membership& school() const;
  // Whether the route's access named a school, which the dispatcher has checked.
  bool has_school() const { return school_.has_value(); }

 private:
  std::unordered_map<std::string, std::string> params_;
  std::optional<Caller> caller_;
  std::optional<nlohmann::json> body_;
  std::optional<Membership> school_;
};

// Parses a request body as JSON: nullopt-free, throws ApiError 400 with a French message.
nlohmann::json parse_json_body(const std::string& body);

}  // namespace norvane::http
