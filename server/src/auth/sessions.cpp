/*
 * Finds users by NPI, e-mail or id, and issues sign-in sessions made of an access token from the
 * app's JWT encoder and a random refresh token. Only the refresh token's SHA-256 hash is stored in
 * refresh_tokens. issue_session starts or continues a token family. rotate_refresh_token spends
 * one refresh token inside a single database write and, when that succeeds, issues the next token
 * of the same family. Both build a session the same way: they read the user's roles, encode the
 * access token, then store the refresh token.
 */
#include "auth/sessions.hpp"

#include "app/app.hpp"
#include "auth/access.hpp"
#include "auth/jwt.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"
#include "util/text.hpp"

namespace norvane::auth {

namespace {
// The trailing space lets each caller append its WHERE clause directly, and these columns are
// exactly the ones to_user reads.
constexpr const char* kUserColumns = "SELECT id, email, npi, firstname, lastname, password_hash FROM users ";

UserRecord to_user(const store::Row& row) {
  // Fields follow the order of UserRecord, and only npi may be absent.
  return {row.text("id"), row.text("email"), row.optional_text("npi"), row.text("firstname"),
          row.text("lastname"), row.text("password_hash")};
}

std::string insert_refresh_token(store::Database& db, const std::string& user_id, const std::string& family_id) {
  // Only the SHA-256 hex of the token is stored, so the raw value exists only in the returned
  // string; rotate_refresh_token finds the row again by hashing what the client sends.
  std::string token = crypto::random_token(32);
  std::int64_t now = clock::now_seconds();
  // The expiry is now plus kRefreshTokenSeconds (30 days, 2,592,000 s), written as ISO UTC text
  // like created_at.
  db.execute(
      "INSERT INTO refresh_tokens (id, user_id, family_id, token_hash, expires_at, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {crypto::uuid_v4(), user_id, family_id, crypto::sha256_hex(token), clock::iso_utc(now + kRefreshTokenSeconds),
       clock::iso_utc(now)});
  return token;
}

std::string access_token(App& app, const UserRecord& user, const std::vector<std::string>& roles) {
  std::int64_t now = clock::now_seconds();
  // The token is valid from now to now + kAccessTokenSeconds and carries the roles the caller read
  // for this user.
  AccessClaims claims{user.id, user.email, user.firstname, user.lastname, roles, now, now + kAccessTokenSeconds};
  return app.jwt->encode(claims);
}
}  // namespace

std::optional<UserRecord> find_user_by_identifier(store::Database& db, const std::string& identifier) {
  std::string id = text::trim(identifier);
  if (id.empty() || id.size() > 254) return std::nullopt;
  std::optional<store::Row> row;
  if (id.size() == 10 && text::is_all_digits(id)) row = db.query_one(std::string(kUserColumns) + "WHERE npi = ?", {id});
  else row = db.query_one(std::string(kUserColumns) + "WHERE email = ?", {text::to_lower_ascii(id)});
  if (!row) return std::nullopt;
  return to_user(*row);
}

std::optional<UserRecord> find_user_by_id(store::Database& db, const std::string& id) {
  auto row = db.query_one(std::string(kUserColumns) + "WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return to_user(*row);
}

IssuedSession issue_session(App& app, const UserRecord& user, const std::string& family_id) {
  auto& db = *app.db;
  // The role read and the refresh-token insert run in one write. An empty family_id starts a new
  // family under a fresh UUID.
  return db.write([&] {
    IssuedSession s;
    s.roles = roles_of_user(db, user.id);
    s.token = access_token(app, user, s.roles);
    s.refresh_token = insert_refresh_token(db, user.id, family_id.empty() ? crypto::uuid_v4() : family_id);
    return s;
  });
}

nlohmann::json session_answer(const UserRecord& user, const IssuedSession& session) {
  // Neither the password hash nor the NPI is sent to the client.
  return {{"token", session.token},
          {"refresh_token", session.refresh_token},
          {"roles", session.roles},
          {"user", {{"id", user.id}, {"firstname", user.firstname}, {"lastname", user.lastname}, {"email", user.email}}}};
}

RefreshResult rotate_refresh_token(App& app, const std::string& refresh_token) {
  auto& db = *app.db;
  // Empty tokens and tokens over 200 characters are answered as Unknown before any query or write.
  if (refresh_token.empty() || refresh_token.size() > 200) return {RefreshOutcome::Unknown, std::nullopt};
  // The revocation of a reused family must be committed even though the call is refused,
  // so the outcome is returned rather than thrown.
  return db.write([&]() -> RefreshResult {
    auto row = db.query_one(
        "SELECT id, user_id, family_id, expires_at, used_at, revoked_at FROM refresh_tokens WHERE token_hash = ?",
        {crypto::sha256_hex(refresh_token)});
    if (!row) return {RefreshOutcome::Unknown, std::nullopt};
    std::string now = clock::now_iso();
    // In this code revoked_at is set only by a family revocation, so a token of an ended family is
    // refused as Reused without revoking anything again.
    if (!row->is_null("revoked_at")) return {RefreshOutcome::Reused, std::nullopt};
    if (!row->is_null("used_at")) {
      // A token that was already spent is being replayed, so every still-live token of its family
      // is revoked, including the one issued in its place.
      db.execute("UPDATE refresh_tokens SET revoked_at = ? WHERE family_id = ? AND revoked_at IS NULL",
                 {now, row->text("family_id")});
      return {RefreshOutcome::Reused, std::nullopt};
    }
    // Expiry is compared as text against the current ISO time, and a token whose expiry equals now
    // counts as expired.
    if (row->text("expires_at") <= now) return {RefreshOutcome::Expired, std::nullopt};
    auto user = find_user_by_id(db, row->text("user_id"));
    // A token whose user no longer exists is answered like an unknown token.
    if (!user) return {RefreshOutcome::Unknown, std::nullopt};
    // The token is spent by one atomic update: of two instances rotating it at once, the
    // second finds it spent and ends the family as a reuse.
    if (db.execute("UPDATE refresh_tokens SET used_at = ? WHERE id = ? AND used_at IS NULL AND revoked_at IS NULL",
                   {now, row->text("id")}) != 1) {
      db.execute("UPDATE refresh_tokens SET revoked_at = ? WHERE family_id = ? AND revoked_at IS NULL",
                 {now, row->text("family_id")});
      return {RefreshOutcome::Reused, std::nullopt};
    }
    IssuedSession s;
    s.roles = roles_of_user(db, user->id);
    s.token = access_token(app, *user, s.roles);
    // The new token stays in the old one's family, so replaying any earlier token of the chain
    // later revokes this one too.
    s.refresh_token = insert_refresh_token(db, user->id, row->text("family_id"));
    return {RefreshOutcome::Rotated, std::move(s)};
  });
}

}  // namespace norvane::auth
