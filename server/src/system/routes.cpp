// Health: any answer means the service is reachable; no database work.
#include "app/app.hpp"
#include "http/context.hpp"

namespace norvane::system {

void register_routes(http::Router& r, App&) {
  r.get("/api/health", http::Access::public_route(),
        [](http::RequestContext&) { return http::Reply(nlohmann::json{{"status", "ok"}}); });
}

}  // namespace norvane::system
