// The resource families of the service, one line each. A new family adds its folder
// under src/ (with `void <family>::register_routes(http::Router&, App&)`) and one
// FAMILY(...) line here.
#include "app/app.hpp"
#include "http/router.hpp"

#define NORVANE_FAMILIES(FAMILY) \
  FAMILY(system)                 \
  FAMILY(auth)                   \
  FAMILY(dashboard)              \
  FAMILY(setup)                  \
  FAMILY(notifications)          \
  FAMILY(docs)                   \
  FAMILY(uploads)                \
  FAMILY(releases)

namespace norvane {

#define NORVANE_DECLARE_FAMILY(name) \
  namespace name {                   \
  void register_routes(http::Router&, App&); \
  }
NORVANE_FAMILIES(NORVANE_DECLARE_FAMILY)

void register_all_routes(http::Router& router, App& app) {
#define NORVANE_REGISTER_FAMILY(name) name::register_routes(router, app);
  NORVANE_FAMILIES(NORVANE_REGISTER_FAMILY)
}

}  // namespace norvane
