#pragma once
// Memberships: a user holds roles per school. These queries back the access helper
// and the contexts of the management and teacher areas.
#include <optional>
#include <string>
#include <vector>

#include "http/services.hpp"
#include "store/database.hpp"

namespace norvane::auth {

// A membership as the HTTP layer's access checks see it.
using SchoolAccess = http::Membership;

// The caller's membership in one school, or nullopt when not a member.
std::optional<SchoolAccess> membership_in_school(store::Database& db, const std::string& user_id,
                                                 const std::string& school_id);
// Every membership of the user, the oldest first (then by school name).
std::vector<SchoolAccess> memberships_of_user(store::Database& db, const std::string& user_id);
// The union of the user's roles over all memberships, sorted.
std::vector<std::string> roles_of_user(store::Database& db, const std::string& user_id);

}  // namespace norvane::auth
