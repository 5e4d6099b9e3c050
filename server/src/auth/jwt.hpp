#pragma once
// Access tokens: JWT HS256 carrying the user's id, names, e-mail and roles.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::auth {

inline constexpr std::int64_t kAccessTokenSeconds = 15 * 60;

struct AccessClaims {
  std::string sub;  // user id
  std::string email;
  std::string firstname;
  std::string lastname;
  std::vector<std::string> roles;
  std::int64_t iat = 0;
  std::int64_t exp = 0;
};

class JwtCodec {
 public:
  explicit JwtCodec(std::string secret);
  std::string encode(const AccessClaims& claims) const;
  // The claims of a token signed with this secret, HS256, not expired at `now`.
  std::optional<AccessClaims> decode(std::string_view token, std::int64_t now) const;

 private:
  std::optional<AccessClaims> verify(std::string_view token, std::int64_t now) const;
  std::string secret_;
  std::uint64_t id_;  // tells this codec's cached verifications from another's
};

}  // namespace norvane::auth
