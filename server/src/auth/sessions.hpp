#pragma once
// Accounts and sign-in sessions: finding a user by e-mail or NPI, issuing the access
// token with a rotating refresh token, and the answer shape of a sign-in.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane {
struct App;
}

namespace norvane::auth {

inline constexpr std::int64_t kRefreshTokenSeconds = 30 * 24 * 3600;
inline constexpr std::int64_t kResetTokenSeconds = 30 * 60;

struct UserRecord {
  std::string id;
  std::string email;
  std::optional<std::string> npi;
  std::string firstname;
  std::string lastname;
  std::string password_hash;
};

// `identifier` is an e-mail address (any case) or a 10-digit NPI.
std::optional<UserRecord> find_user_by_identifier(store::Database& db, const std::string& identifier);
std::optional<UserRecord> find_user_by_id(store::Database& db, const std::string& id);

struct IssuedSession {
  std::string token;
  std::string refresh_token;
  std::vector<std::string> roles;
};

// A new access token and a refresh token of `family_id` (a new family when empty).
IssuedSession issue_session(App& app, const UserRecord& user, const std::string& family_id = "");
// {token, refresh_token, roles, user: {id, firstname, lastname, email}}
nlohmann::json session_answer(const UserRecord& user, const IssuedSession& session);

enum class RefreshOutcome { Rotated, Unknown, Expired, Reused };
struct RefreshResult {
  RefreshOutcome outcome;
  std::optional<IssuedSession> session;
};
// Uses a refresh token once: a valid token is replaced by a new one of its family; a
// token used a second time ends its whole family.
RefreshResult rotate_refresh_token(App& app, const std::string& refresh_token);

}  // namespace norvane::auth
