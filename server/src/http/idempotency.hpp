#pragma once
// Idempotent changes: a change sent with X-Idempotency-Key is applied once per
// (user, key). Its answer is stored in the same transaction as the change and replayed
// for a repeat; the same key with another request is refused.
#include <cstdint>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::http {

inline constexpr std::int64_t kIdempotencyKeepDays = 120;  // queued changes may replay weeks later

struct StoredAnswer {
  std::string request_hash;
  int status;
  std::string body;
};

// A key is 1 to 200 visible ASCII characters.
bool is_valid_idempotency_key(const std::string& key);
// Identifies the request a key was used for: method, path and the canonical body (so
// that spacing and key order do not matter).
std::string request_fingerprint(const std::string& method, const std::string& path, const std::string& canonical_body);

std::optional<StoredAnswer> find_answer(store::Database& db, const std::string& user_id, const std::string& key);
void store_answer(store::Database& db, const std::string& user_id, const std::string& key,
                  const StoredAnswer& answer);
// Drops records older than `keep_days`; answers how many.
std::int64_t purge_answers(store::Database& db, std::int64_t keep_days = kIdempotencyKeepDays);

}  // namespace norvane::http
