#pragma once
// Single-use password reset tokens: random, stored hashed, valid 30 minutes.
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::auth {

inline constexpr int kMaxResetMailsPerWindow = 3;
inline constexpr std::int64_t kResetMailWindowSeconds = 15 * 60;

// A new token for the user, or nullopt when too many were asked for recently (the
// caller answers the same either way). A reset link is valid 30 minutes; the link that
// opens a new account lives longer (`valid_seconds`).
std::optional<std::string> create_reset_token(store::Database& db, const std::string& user_id,
                                              std::int64_t valid_seconds = 0);

struct ResetTicket {
  std::string token_id;
  std::string user_id;
};
// The unused, unexpired token's record.
std::optional<ResetTicket> find_reset_token(store::Database& db, const std::string& token);
// Marks it used; false when another request used it first. Call inside a write transaction.
bool consume_reset_token(store::Database& db, const ResetTicket& ticket);

// The mail with the link {public URL}/reset-password/{token}.
std::string reset_mail_text(const std::string& firstname, const std::string& link);

}  // namespace norvane::auth
