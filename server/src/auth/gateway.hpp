#pragma once
// The accounts side of the HTTP layer's interfaces: access tokens name the caller,
// memberships answer the school checks of the route table.
#include "auth/jwt.hpp"
#include "http/services.hpp"

namespace norvane::auth {

class TokenAuthenticator final : public http::Authenticator {
 public:
  explicit TokenAuthenticator(const JwtCodec& codec) : codec_(codec) {}
  std::optional<http::Caller> caller_of(std::string_view bearer_token) const override;

 private:
  const JwtCodec& codec_;
};

class MembershipLookup final : public http::MembershipDirectory {
 public:
  std::optional<http::Membership> membership(store::Database& db, const std::string& user_id,
                                             const std::string& school_id) const override;
};

}  // namespace norvane::auth
