/*
 * Signs and checks HS256 access tokens with libjwt. encode writes the claims as JSON grants and
 * signs them with the secret. decode first looks in a small per-thread cache of tokens this same
 * codec already verified. Only on a miss does it call verify, which checks signature, algorithm,
 * expiry and subject, and then caches the result. Each codec gets its own id, so a cached entry is
 * never reused by a codec holding another secret.
 */
#include "auth/jwt.hpp"

#include <jwt.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace norvane::auth {

namespace {
// Starts at 1, so the zero codec id of a never-filled cache slot can never match a live codec.
std::atomic<std::uint64_t> next_codec_id{1};
struct JwtDeleter {
  void operator()(jwt_t* j) const { jwt_free(j); }
};
using JwtPtr = std::unique_ptr<jwt_t, JwtDeleter>;

std::string grant_text(jwt_t* j, const char* name) {
  const char* v = jwt_get_grant(j, name);
  return v ? v : "";
}
}  // namespace

JwtCodec::JwtCodec(std::string secret) : secret_(std::move(secret)), id_(next_codec_id++) {
  if (secret_.size() < 32) throw std::invalid_argument("the token secret must hold at least 32 bytes");
}

std::string JwtCodec::encode(const AccessClaims& c) const {
  jwt_t* raw = nullptr;
  if (jwt_new(&raw) != 0) throw std::runtime_error("jwt_new failed");
  JwtPtr j(raw);
  jwt_set_alg(j.get(), JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(secret_.data()),
              static_cast<int>(secret_.size()));
  nlohmann::json grants = {{"sub", c.sub},           {"email", c.email}, {"firstname", c.firstname},
                           {"lastname", c.lastname}, {"roles", c.roles}, {"iat", c.iat},
                           {"exp", c.exp}};
  if (jwt_add_grants_json(j.get(), grants.dump().c_str()) != 0) throw std::runtime_error("jwt grants refused");
  char* encoded = jwt_encode_str(j.get());
  if (!encoded) throw std::runtime_error("jwt encoding failed");
  std::string out(encoded);
  // The string from jwt_encode_str is allocated by the library and released with free once it has
  // been copied.
  std::free(encoded);
  return out;
}

namespace {
// Tokens this thread verified lately: a keep-alive connection sends the same token
// with every request, and verifying it again costs more than the rest of a read.
struct VerifiedToken {
  std::uint64_t codec = 0;
  std::string token;
  AccessClaims claims;
};
constexpr std::size_t kVerifiedPerThread = 8;
thread_local VerifiedToken verified[kVerifiedPerThread];
thread_local std::size_t verified_next = 0;
}  // namespace

std::optional<AccessClaims> JwtCodec::decode(std::string_view token, std::int64_t now) const {
  for (const auto& v : verified)
    if (v.codec == id_ && v.token == token) {
      // A cached token still has its expiry checked against now, so it is refused once exp passes
      // even though its signature is not checked again.
      if (v.claims.exp <= now) return std::nullopt;
      return v.claims;
    }
  auto claims = verify(token, now);
  if (claims) {
    // Only successful verifications are cached, replacing slots round-robin: with 8 slots, the
    // ninth new token overwrites slot 0 (8 % 8 = 0).
    auto& slot = verified[verified_next++ % kVerifiedPerThread];
    slot.codec = id_;
    slot.token.assign(token);
    slot.claims = *claims;
  }
  return claims;
}

std::optional<AccessClaims> JwtCodec::verify(std::string_view token, std::int64_t now) const {
  // Empty tokens and tokens over 8192 bytes are refused before libjwt sees them. The copy gives
  // jwt_decode a NUL-terminated string.
  if (token.empty() || token.size() > 8192) return std::nullopt;
  std::string copy(token);
  jwt_t* raw = nullptr;
  if (jwt_decode(&raw, copy.c_str(), reinterpret_cast<const unsigned char*>(secret_.data()),
                 static_cast<int>(secret_.size())) != 0) {
    return std::nullopt;
  }
  JwtPtr j(raw);
  // A token signed with any other algorithm is refused, even when it decodes.
  if (jwt_get_alg(j.get()) != JWT_ALG_HS256) return std::nullopt;
  AccessClaims c;
  c.exp = jwt_get_grant_int(j.get(), "exp");
  if (c.exp <= now) return std::nullopt;
  c.iat = jwt_get_grant_int(j.get(), "iat");
  c.sub = grant_text(j.get(), "sub");
  // A token without a subject names no user, so it is refused.
  if (c.sub.empty()) return std::nullopt;
  c.email = grant_text(j.get(), "email");
  c.firstname = grant_text(j.get(), "firstname");
  c.lastname = grant_text(j.get(), "lastname");
  if (char* roles = jwt_get_grants_json(j.get(), "roles")) {
    auto parsed = nlohmann::json::parse(roles, nullptr, false);
    std::free(roles);
    // Roles that are not a JSON array yield no roles, and non-string entries are skipped; neither
    // case rejects the token.
    if (parsed.is_array())
      for (const auto& r : parsed)
        if (r.is_string()) c.roles.push_back(r.get<std::string>());
  }
  return c;
}

}  // namespace norvane::auth
