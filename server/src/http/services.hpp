#pragma once
// What the HTTP layer needs from the rest of the service, as small interfaces: who
// the caller of a request is, which membership a user holds in a school, the store,
// and the route table. The layer never looks into accounts, tokens or the App.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.hpp"

namespace norvane {
struct App;
}

namespace norvane::http {

class Router;

// The signed-in user of a request, as their access token states it.
struct Caller {
  std::string user_id;
  std::string email;
  std::vector<std::string> roles;  // over all the user's schools
};

// A user's membership in one school.
struct Membership {
  std::string school_id;
  std::string school_name;
  std::string membership_id;
  std::vector<std::string> roles;  // sorted
  // The school's data version (0 before any change) and time zone, read in the same
  // statement: the stamp that answers kept per school are checked against.
  std::int64_t school_version = 0;
  std::string time_zone;
};

class Authenticator {
 public:
  virtual ~Authenticator() = default;
  // The caller a bearer token names; nullopt when it is forged, stale or malformed.
  virtual std::optional<Caller> caller_of(std::string_view bearer_token) const = 0;
};

class MembershipDirectory {
 public:
  virtual ~MembershipDirectory() = default;
  // The user's membership in the school; nullopt when not a member.
  virtual std::optional<Membership> membership(store::Database& db, const std::string& user_id,
                                               const std::string& school_id) const = 0;
};

struct Services {
  App& app;  // handed to the handlers as it is; the layer itself never looks inside
  store::Database& db;
  const Router& router;
  const Authenticator& authenticator;
  const MembershipDirectory& memberships;
};

}  // namespace norvane::http
