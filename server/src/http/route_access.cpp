#include "http/route_access.hpp"

#include <optional>

#include "http/errors.hpp"

namespace norvane::http {

void enforce_route_access(RequestContext& ctx, const Router& router) {
  const Access& access = ctx.route.access;
  switch (access.kind) {
    case Access::Kind::Public: return;
    case Access::Kind::SignedIn: ctx.caller(); return;
    case Access::Kind::School: break;
  }
  ctx.caller();  // 401 before anything about the record is looked up
  const SchoolScope& scope = access.scope;
  const std::string& id = ctx.param(scope.param);
  if (scope.from == SchoolScope::From::PathSchool) {
    ctx.require_school(id);
    return;
  }
  if (const SchoolsResolver* shared = router.find_shared_resolver(scope.resolver)) {
    // The first owning school where the caller passes the test, else the first where
    // the caller is a member (require_school then answers 403), else 404.
    const auth::RoleTest* test = access.test ? access.test : &auth::role_tests::any_member;
    std::optional<std::string> chosen;
    for (const auto& school_id : (*shared)(ctx.services.db, id)) {
      auto membership = ctx.services.memberships.membership(ctx.services.db, ctx.user_id(), school_id);
      if (!membership) continue;
      if (test->passes(membership->roles)) {
        chosen = school_id;
        break;
      }
      if (!chosen) chosen = school_id;
    }
    if (!chosen) not_found();
    ctx.require_school(*chosen);
    return;
  }
  const SchoolResolver* resolve = router.find_resolver(scope.resolver);
  if (!resolve) throw std::logic_error("unregistered resolver: " + scope.resolver);  // refused at start-up
  auto school_id = (*resolve)(ctx.services.db, id);
  if (!school_id) not_found();
  ctx.require_school(*school_id);
}

}  // namespace norvane::http
