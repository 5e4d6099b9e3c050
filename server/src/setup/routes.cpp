// School set-up: the academic years.
#include "app/app.hpp"
#include "http/context.hpp"
#include "setup/academic_years.hpp"

namespace norvane::setup {

void register_routes(http::Router& r, App&) {
  // Any signed-in user gets every academic year, newest first, wrapped as {"items": [...]},
  // whatever their school.
  r.get("/api/academic-years", http::Access::signed_in(), [](http::RequestContext& ctx) {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& year : list_academic_years(*ctx.app.db)) items.push_back(year.to_json());
    return http::Reply(nlohmann::json{{"items", items}});
  });
}

}  // namespace norvane::setup
