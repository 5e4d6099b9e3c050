// Health: any answer means the service is reachable; no database work.
#include "app/app.hpp"
#include "http/context.hpp"

namespace norvane::system {

void register_routes(http::Router& r, App& app) {
  // Answered on the I/O thread: a busy worker pool does not make the service look down.
  r.get("/api/health", http::Access::public_route(),
        [](http::RequestContext&) { return http::Reply(nlohmann::json{{"status", "ok"}}); },
        {.inline_handler = true});
  // The benchmark's ceiling: a request through the whole dispatcher that does nothing.
  if (app.settings.bench_routes)
    r.get("/api/bench/noop", http::Access::public_route(),
          [](http::RequestContext&) { return http::Reply(nlohmann::json::object()); });
}

}  // namespace norvane::system
