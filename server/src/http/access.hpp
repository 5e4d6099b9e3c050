#pragma once
// Who may call a route, declared beside the route in the table. The dispatcher runs the
// check before the handler, so that no handler can forget it:
//   - public routes and routes open to any signed-in user say so explicitly;
//   - a school route names where its school comes from: the path's {schoolId}, or a
//     record id that a resolver of its family maps to the owning school.
// Another school's record answers 404 (it stays invisible) and a missing role 403.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "auth/roles.hpp"
#include "store/database.hpp"

namespace norvane::http {

// Maps a record id to the id of the school that owns it; nullopt when there is no such
// record. Runs inside the request's transaction.
using SchoolResolver = std::function<std::optional<std::string>(store::Database&, const std::string& id)>;
// For a record that several schools share (a parent, through the pupils of each school):
// every owning school, empty when there is no such record.
using SchoolsResolver = std::function<std::vector<std::string>(store::Database&, const std::string& id)>;

// Where a school route finds its school.
struct SchoolScope {
  enum class From {
    Undeclared,  // refused when the route table is built
    PathSchool,  // the path parameter {schoolId}
    Record,      // the path parameter `param`, resolved by the resolver named `resolver`
  };
  From from = From::Undeclared;
  std::string param;
  std::string resolver;
};

struct Access {
  enum class Kind {
    Public,    // anyone, signed in or not
    SignedIn,  // any valid access token; the data is the caller's own
    School,    // a member of the school that owns the data, passing `test`
  };
  Kind kind = Kind::SignedIn;
  const auth::RoleTest* test = nullptr;
  SchoolScope scope;

  static Access public_route() { return {Kind::Public, nullptr, {}}; }
  static Access signed_in() { return {Kind::SignedIn, nullptr, {}}; }
  // The school is the path's {schoolId}: "/api/schools/{schoolId}/classes".
  static Access school(const auth::RoleTest& test) {
    return {Kind::School, &test, {SchoolScope::From::PathSchool, "schoolId", ""}};
  }
  // The school owns the record named by the path parameter `param`, found by the
  // resolver registered under `resolver`: Access::record(tests::director, "classroom").
  static Access record(const auth::RoleTest& test, std::string resolver, std::string param = "id") {
    return {Kind::School, &test, {SchoolScope::From::Record, std::move(param), std::move(resolver)}};
  }

  // A short description for the route listing: "public", "signed-in",
  // "director @ {schoolId}", "teacher @ classroom({id})".
  std::string describe() const;
};

}  // namespace norvane::http
