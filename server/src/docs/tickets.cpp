/*
 * Issues and checks HMAC-signed tickets that carry a purpose, a user id and an expiry time.
 * sign_ticket builds the payload and signs it, and verify_ticket recomputes the signature over the
 * decoded payload before it reads any field.
 */
#include "docs/tickets.hpp"

#include "util/crypto.hpp"
#include "util/text.hpp"

namespace norvane::docs {

std::string sign_ticket(const std::string& key, const std::string& purpose, const std::string& user_id,
                        std::int64_t expires_at) {
  std::string payload =
      purpose + "|" + user_id + "|" + std::to_string(expires_at) + "|" + crypto::random_token(9);
  return crypto::base64url_encode(payload) + "." + crypto::base64url_encode(crypto::hmac_sha256(key, payload));
}

std::optional<std::string> verify_ticket(const std::string& key, const std::string& purpose,
                                         const std::string& ticket, std::int64_t now) {
  if (ticket.size() > 512) return std::nullopt;
  auto dot = ticket.find('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string payload, signature;
  if (!crypto::base64url_decode(ticket.substr(0, dot), payload)) return std::nullopt;
  if (!crypto::base64url_decode(ticket.substr(dot + 1), signature)) return std::nullopt;
  // The signature is compared before the payload is split, so no field of a payload the key did
  // not sign is ever read.
  if (!crypto::constant_time_equal(signature, crypto::hmac_sha256(key, payload))) return std::nullopt;
  auto parts = text::split(payload, '|');
  if (parts.size() != 4 || parts[0] != purpose || parts[1].empty() || !text::is_all_digits(parts[2]) ||
      parts[2].size() > 12)
    return std::nullopt;
  // A ticket whose expiry equals now is refused. The cap of 12 digits keeps stoll within range.
  if (std::stoll(parts[2]) <= now) return std::nullopt;
  return parts[1];
}

}  // namespace norvane::docs
