#pragma once
// Password hashing (argon2id through libsodium) and the password rules.
#include <optional>
#include <string>
#include <string_view>

namespace norvane::auth {

inline constexpr std::size_t kMinPasswordLength = 8;
inline constexpr std::size_t kMaxPasswordBytes = 1024;

std::string hash_password(std::string_view password);
bool verify_password(const std::string& hash, std::string_view password);
// Spends the time of one verification; keeps unknown accounts as slow as wrong passwords.
void verify_against_dummy(std::string_view password);

// French refusal for a new password, or nullopt when it is acceptable.
std::optional<std::string> new_password_problem(std::string_view password);

}  // namespace norvane::auth
