#pragma once
// The dispatcher's access check: what the route declares, run before its handler.
#include "http/context.hpp"
#include "http/router.hpp"

namespace norvane::http {

// Signed-in routes need a caller (401); school routes need the caller to be a member
// of the school the route names or the record belongs to (404 otherwise, as for a
// record that does not exist) and to pass the route's role test there (403). The
// membership found is kept on the context for the handler (ctx.school()).
void enforce_route_access(RequestContext& ctx, const Router& router);

}  // namespace norvane::http
