// The heads' decision on requests to join their school.
#include "app/app.hpp"
#include "auth/roles.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "join_requests/storage.hpp"

namespace norvane::join_requests {

namespace {

using http::Reply;
using http::RequestContext;

constexpr const char* kNotPending = "Cette demande a déjà été traitée.";

// Looks the id up only within the route's school, so another school's request answers 404; an
// already decided one answers 409 before anything is written.
JoinRequest request_of_route(RequestContext& ctx) {
  auto request = find_request(*ctx.app.db, ctx.school().school_id, ctx.param("id"));
  if (!request) http::not_found("Demande introuvable.");
  if (request->status != "pending") http::conflict(kNotPending);
  return *request;
}

Reply approve_request(RequestContext& ctx) {
  auto request = request_of_route(ctx);
  // Another head can decide between the lookup and this call; approve then returns false and the
  // same conflict message is sent.
  if (!approve(*ctx.app.db, request, ctx.user_id())) http::conflict(kNotPending);
  return nlohmann::json{{"message", "Demande approuvée : " + request.firstname + " " + request.lastname +
                                        " rejoint l'établissement."}};
}

Reply reject_request(RequestContext& ctx) {
  auto request = request_of_route(ctx);
  // A lost race on rejection also answers 409 with the not-pending message.
  if (!reject(*ctx.app.db, request, ctx.user_id())) http::conflict(kNotPending);
  return nlohmann::json{{"message", "Demande rejetée."}};
}

}  // namespace

// Both routes share one access rule, Access::school with role_tests::director, checked before
// either handler runs.
void register_routes(http::Router& r, App&) {
  const auto heads = http::Access::school(auth::role_tests::director);
  r.post("/api/schools/{schoolId}/join-requests/{id}/approve", heads, approve_request);
  r.post("/api/schools/{schoolId}/join-requests/{id}/reject", heads, reject_request);
}

}  // namespace norvane::join_requests
