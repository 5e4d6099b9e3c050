/*
 * Hashes and verifies passwords with libsodium's crypto_pwhash string format, which keeps
 * algorithm, parameters and salt inside the stored hash. Also checks the length rules for new
 * passwords.
 */
#include "auth/passwords.hpp"

#include <sodium.h>

#include <stdexcept>

#include "util/text.hpp"

namespace norvane::auth {

std::string hash_password(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  // The interactive level: a sign-in stays well under a second on a small server.
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  // crypto_pwhash_str writes a NUL-terminated string, so the buffer converts directly.
  return out;
}

bool verify_password(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verify_against_dummy(std::string_view password) {
  // Hashed once, on first use; later calls pay only the verification.
  static const std::string dummy = hash_password("norvane-dummy-password");
  (void)verify_password(dummy, password);
}

std::optional<std::string> new_password_problem(std::string_view password) {
  // The minimum counts UTF-8 characters while the maximum counts bytes: eight accented letters
  // pass although they take 16 bytes.
  if (text::utf8_length(password) < kMinPasswordLength)
    return "Le mot de passe doit contenir au moins 8 caractères";
  if (password.size() > kMaxPasswordBytes) return "Le mot de passe est trop long (1024 caractères au plus)";
  return std::nullopt;
}

}  // namespace norvane::auth
