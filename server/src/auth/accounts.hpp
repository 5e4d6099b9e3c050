#pragma once
// Accounts and memberships: the one place that writes users, their school memberships
// and their passwords. The routes, the `create-user` command and the demo seed all go
// through it, so that the rules (unique e-mail and NPI, normalised roles, sessions ended
// with a new password) hold the same way everywhere.
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::auth {

// The stored hash of an account made without a password (a parent's): no password
// verifies against it, so the account serves only once its holder has set one through
// "Mot de passe oublié".
inline constexpr const char* kUnusablePasswordHash = "!no-password";

struct NewAccount {
  std::string email;               // stored lower-case
  std::optional<std::string> npi;  // 10 digits, or none
  std::string firstname;
  std::string lastname;
  std::string password_hash;  // hash_password(...), computed before the transaction
};

// True when an account already uses this e-mail (any case) or this NPI.
bool account_exists(store::Database& db, const std::string& email, const std::optional<std::string>& npi);
// Inserts the account and answers its id. Call inside a write transaction; a duplicate
// e-mail or NPI fails on the table's unique constraints.
std::string create_account(store::Database& db, const NewAccount& account);

// Makes the user a member of the school with `roles` (normalised), since `since` (ISO
// time; the oldest membership is the user's default school). Answers the membership id.
std::string add_membership(store::Database& db, const std::string& user_id, const std::string& school_id,
                           const std::vector<std::string>& roles, const std::string& since);

// A parent's account with no membership in any school: it has no area in this client,
// so its sign-in is refused.
bool is_parent_only_account(store::Database& db, const std::string& user_id);

// Stores a new password hash and ends every session of the user: whoever knew the old
// password is signed out. Call inside a write transaction.
void set_password(store::Database& db, const std::string& user_id, const std::string& password_hash);

}  // namespace norvane::auth
