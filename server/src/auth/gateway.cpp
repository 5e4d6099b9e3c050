/*
 * Adapts the token codec and membership lookup to the HTTP layer's interfaces: a bearer token
 * becomes a Caller built from its decoded claims, and school checks go to membership_in_school.
 */
#include "auth/gateway.hpp"

#include "auth/access.hpp"
#include "util/clock.hpp"

namespace norvane::auth {

std::optional<http::Caller> TokenAuthenticator::caller_of(std::string_view bearer_token) const {
  auto claims = codec_.decode(bearer_token, clock::now_seconds());
  // An invalid, expired or subject-less token yields no caller at all.
  if (!claims) return std::nullopt;
  return http::Caller{claims->sub, claims->email, std::move(claims->roles)};
}

std::optional<http::Membership> MembershipLookup::membership(store::Database& db, const std::string& user_id,
                                                             const std::string& school_id) const {
  return membership_in_school(db, user_id, school_id);
}

}  // namespace norvane::auth
