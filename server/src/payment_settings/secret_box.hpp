#pragma once
// Provider secrets at rest: each value sealed with libsodium's crypto_secretbox
// (XSalsa20-Poly1305) under the service's payment-secrets key, with a random nonce per
// value. The key is derived from the signing secret, so every instance sharing that
// secret opens what another sealed.
#include <optional>
#include <string>
#include <string_view>

namespace norvane::payment_settings {

// "v1." followed by base64url(nonce ‖ ciphertext). `key` holds 32 bytes.
std::string seal(std::string_view key, std::string_view plaintext);
// The sealed value in the clear; nullopt when it was sealed under another key, altered,
// or is not a sealed value at all.
std::optional<std::string> open(std::string_view key, std::string_view sealed);

}  // namespace norvane::payment_settings
