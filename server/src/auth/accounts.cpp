#include "auth/accounts.hpp"

#include "auth/roles.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"
#include "util/text.hpp"

namespace norvane::auth {

bool account_exists(store::Database& db, const std::string& email, const std::optional<std::string>& npi) {
  return db
      .query_one("SELECT id FROM users WHERE email = ? OR (npi IS NOT NULL AND npi = ?)",
                 {text::to_lower_ascii(text::trim(email)), npi})
      .has_value();
}

std::string create_account(store::Database& db, const NewAccount& account) {
  const std::string id = crypto::uuid_v4();
  const std::string now = clock::now_iso();
  db.execute(
      "INSERT INTO users (id, email, npi, password_hash, firstname, lastname, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {id, text::to_lower_ascii(text::trim(account.email)), account.npi, account.password_hash,
       text::trim(account.firstname), text::trim(account.lastname), now, now});
  return id;
}

std::string add_membership(store::Database& db, const std::string& user_id, const std::string& school_id,
                           const std::vector<std::string>& roles, const std::string& since) {
  const std::string id = crypto::uuid_v4();
  db.execute("INSERT INTO memberships (id, user_id, school_id, created_at) VALUES (?, ?, ?, ?)",
             {id, user_id, school_id, since});
  for (const auto& role : normalize_roles(roles))
    db.execute("INSERT INTO membership_roles (membership_id, role) VALUES (?, ?)", {id, role});
  return id;
}

bool is_parent_only_account(store::Database& db, const std::string& user_id) {
  return db
      .query_one(
          "SELECT p.id AS id FROM parents p WHERE p.user_id = ? "
          "AND NOT EXISTS (SELECT 1 FROM memberships m WHERE m.user_id = ?)",
          {user_id, user_id})
      .has_value();
}

void set_password(store::Database& db, const std::string& user_id, const std::string& password_hash) {
  const std::string now = clock::now_iso();
  db.execute("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?", {password_hash, now, user_id});
  db.execute("UPDATE refresh_tokens SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL", {now, user_id});
}

}  // namespace norvane::auth
