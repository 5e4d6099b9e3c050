#pragma once
// Signed, short-lived tickets: "<payload>.<signature>" in base64url, the payload being
// "<purpose>|<user id>|<expiry epoch>|<random nonce>" (so that two tickets always differ). Used to open the user guide in a new window,
// where no bearer token is sent.
#include <cstdint>
#include <optional>
#include <string>

namespace norvane::docs {

inline constexpr std::int64_t kGuideTicketSeconds = 10 * 60;
inline constexpr std::int64_t kGuideSessionSeconds = 8 * 3600;

std::string sign_ticket(const std::string& key, const std::string& purpose, const std::string& user_id,
                        std::int64_t expires_at);
// The user id of a valid, unexpired ticket of that purpose.
std::optional<std::string> verify_ticket(const std::string& key, const std::string& purpose,
                                         const std::string& ticket, std::int64_t now);

}  // namespace norvane::docs
