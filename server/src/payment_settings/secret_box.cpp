/*
 * Seals and opens provider secrets with libsodium's crypto_secretbox. seal writes a random nonce
 * followed by the MAC and ciphertext into one buffer, base64url-encodes it and prefixes the
 * version tag. open undoes each step in reverse and answers nullopt at the first one that fails.
 */
#include "payment_settings/secret_box.hpp"

#include <sodium.h>

#include <stdexcept>

#include "util/crypto.hpp"

namespace norvane::payment_settings {

namespace {
constexpr std::string_view kVersion = "v1.";

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

void check_key(std::string_view key) {
  // A wrong-sized key throws in both seal and open instead of answering nullopt, so a
  // misconfigured key surfaces as an error rather than as a missing secret.
  if (key.size() != crypto_secretbox_KEYBYTES) throw std::invalid_argument("the payment secrets key must be 32 bytes");
}
}  // namespace

std::string seal(std::string_view key, std::string_view plaintext) {
  check_key(key);
  std::string out = crypto::random_bytes(crypto_secretbox_NONCEBYTES);
  // Buffer layout: the 24-byte nonce, then the 16-byte MAC and a ciphertext as long as the
  // plaintext. crypto_secretbox_easy writes the MAC and ciphertext just after the nonce.
  out.resize(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plaintext.size());
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, bytes(plaintext), plaintext.size(), nonce, bytes(key));
  return std::string(kVersion) + crypto::base64url_encode(out);
}

std::optional<std::string> open(std::string_view key, std::string_view sealed) {
  check_key(key);
  if (sealed.substr(0, kVersion.size()) != kVersion) return std::nullopt;
  std::string raw;
  if (!crypto::base64url_decode(sealed.substr(kVersion.size()), raw)) return std::nullopt;
  // Anything shorter than nonce plus MAC cannot be a box. This check also keeps the size
  // subtraction for `plain` from underflowing.
  if (raw.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const std::string_view nonce(raw.data(), crypto_secretbox_NONCEBYTES);
  const std::string_view box(raw.data() + crypto_secretbox_NONCEBYTES, raw.size() - crypto_secretbox_NONCEBYTES);
  std::string plain(box.size() - crypto_secretbox_MACBYTES, '\0');
  // A nonzero result means the MAC did not verify: the key is different or the bytes were altered.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes(box), box.size(), bytes(nonce),
                                 bytes(key)) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace norvane::payment_settings
