/*
 * Issues, finds and consumes password reset tokens. Only the SHA-256 of each token is stored; the
 * plain token leaves only through the returned string that goes into the mail link.
 * create_reset_token counts the user's recent tokens and inserts a new one within the same write.
 * find_reset_token matches an unused, unexpired row by hash. consume_reset_token marks that row
 * used and retires the user's other pending tokens.
 */
#include "auth/password_reset.hpp"

#include "auth/sessions.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::auth {

std::optional<std::string> create_reset_token(store::Database& db, const std::string& user_id,
                                              std::int64_t valid_seconds) {
  // Zero or a negative value falls back to the default reset lifetime.
  if (valid_seconds <= 0) valid_seconds = kResetTokenSeconds;
  return db.write([&]() -> std::optional<std::string> {
    std::int64_t now = clock::now_seconds();
    auto recent = db.query_one(
        "SELECT COUNT(*) AS n FROM password_reset_tokens WHERE user_id = ? AND created_at > ?",
        {user_id, clock::iso_utc(now - kResetMailWindowSeconds)});
    // If 3 tokens were created in the last 15 minutes, a fourth request yields nullopt and writes
    // nothing.
    if (recent && recent->integer("n") >= kMaxResetMailsPerWindow) return std::nullopt;
    std::string token = crypto::random_token(32);
    db.execute(
        "INSERT INTO password_reset_tokens (id, user_id, token_hash, expires_at, created_at) VALUES (?, ?, ?, ?, ?)",
        {crypto::uuid_v4(), user_id, crypto::sha256_hex(token), clock::iso_utc(now + valid_seconds),
         clock::iso_utc(now)});
    return token;
  });
}

std::optional<ResetTicket> find_reset_token(store::Database& db, const std::string& token) {
  // Empty or over-long tokens are refused without hashing or querying.
  if (token.empty() || token.size() > 200) return std::nullopt;
  auto row = db.query_one(
      "SELECT id, user_id FROM password_reset_tokens "
      "WHERE token_hash = ? AND used_at IS NULL AND expires_at > ?",
      {crypto::sha256_hex(token), clock::now_iso()});
  if (!row) return std::nullopt;
  return ResetTicket{row->text("id"), row->text("user_id")};
}

bool consume_reset_token(store::Database& db, const ResetTicket& ticket) {
  std::string now = clock::now_iso();
  // The used_at and expiry conditions sit in the UPDATE itself. So of two requests holding the
  // same ticket, only the one whose update changes exactly one row counts as having used it.
  bool used = db.execute(
                  "UPDATE password_reset_tokens SET used_at = ? WHERE id = ? AND used_at IS NULL AND expires_at > ?",
                  {now, ticket.token_id, now}) == 1;
  if (used)  // one reset ends every other pending link of the account
    db.execute("UPDATE password_reset_tokens SET used_at = ? WHERE user_id = ? AND used_at IS NULL",
               {now, ticket.user_id});
  return used;
}

std::string reset_mail_text(const std::string& firstname, const std::string& link) {
  return "Bonjour " + firstname + ",\n\n" +
         "Une réinitialisation du mot de passe de votre compte Norvane a été demandée.\n" +
         "Pour choisir un nouveau mot de passe, ouvrez ce lien (valable 30 minutes, une seule fois) :\n\n" + link +
         "\n\n" + "Si vous n'êtes pas à l'origine de cette demande, ignorez ce message : votre mot de passe reste "
         "inchangé.\n\n" +
         "L'équipe Norvane\n";
}

}  // namespace norvane::auth
