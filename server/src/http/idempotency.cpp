/*
 * Reads and writes rows of idempotency_records keyed by user and key. find_answer locks the key
 * when inside a transaction before looking it up, store_answer writes the fingerprint, status and
 * body with the current time, and purge_answers removes old rows in its own write.
 */
#include "http/idempotency.hpp"

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::http {

bool is_valid_idempotency_key(const std::string& key) {
  if (key.empty() || key.size() > 200) return false;
  // Bytes at or below 0x20 and at or above 0x7f are refused, so spaces, control characters and
  // non-ASCII bytes never reach the table.
  for (unsigned char c : key)
    if (c <= 0x20 || c >= 0x7f) return false;
  return true;
}

std::string request_fingerprint(const std::string& method, const std::string& path,
                                const std::string& canonical_body) {
  std::string input = method;
  input += '\n';
  input += path;
  input += '\n';
  input += canonical_body;
  return crypto::sha256_hex(input);
}

std::optional<StoredAnswer> find_answer(store::Database& db, const std::string& user_id, const std::string& key) {
  // A duplicate sent to another instance at the same time waits here for the first to
  // commit, then finds its answer.
  if (db.in_transaction()) db.lock_key("idempotency:" + user_id + "\n" + key);
  auto row = db.query_one(
      "SELECT request_hash, status, body FROM idempotency_records WHERE user_id = ? AND idempotency_key = ?",
      {user_id, key});
  if (!row) return std::nullopt;
  return StoredAnswer{row->text("request_hash"), static_cast<int>(row->integer("status")), row->text("body")};
}

void store_answer(store::Database& db, const std::string& user_id, const std::string& key,
                  const StoredAnswer& answer) {
  db.execute(
      "INSERT INTO idempotency_records (user_id, idempotency_key, request_hash, status, body, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {user_id, key, answer.request_hash, answer.status, answer.body, clock::now_iso()});
}

std::int64_t purge_answers(store::Database& db, std::int64_t keep_days) {
  // Example: keep_days 120 puts the cutoff 10,368,000 seconds before now.
  std::string cutoff = clock::iso_utc(clock::now_seconds() - keep_days * 86400);
  // The delete runs inside db.write, and the count execute answers is passed back as the number of
  // rows removed.
  return db.write([&] { return db.execute("DELETE FROM idempotency_records WHERE created_at < ?", {cutoff}); });
}

}  // namespace norvane::http
