/*
 * Counts throttled attempts in login_attempts, one row per key holding an attempt count and the
 * start of its fixed window. Each count is a single upsert inside a database write. count_use and
 * LoginThrottle::attempt turn a count over its limit into the seconds left in the window.
 * succeeded clears a sign-in key and gives one attempt back to the address, and purge removes rows
 * whose window has ended.
 */
#include "auth/throttle.hpp"

#include <algorithm>

namespace norvane::auth {

namespace {

// Counts one attempt on `key`: a window that ended starts again at `now`. Answers the
// attempts of the window, this one included, and the window's start.
std::pair<std::int64_t, std::int64_t> count(store::Database& db, const std::string& key, std::int64_t now,
                                            std::int64_t window) {
  // A window has ended when its start is at least `window` seconds before now. Example with window
  // 900 and stored start 1000: at now 1900, 1000 <= 1000, so attempts restart at 1 with start
  // 1900; at now 1899 the count just goes up by one.
  auto row = db.query_one(
      "INSERT INTO login_attempts (throttle_key, attempts, window_start) VALUES (?, 1, ?) "
      "ON CONFLICT (throttle_key) DO UPDATE SET "
      "attempts = CASE WHEN login_attempts.window_start <= excluded.window_start - ? THEN 1 "
      "ELSE login_attempts.attempts + 1 END, "
      "window_start = CASE WHEN login_attempts.window_start <= excluded.window_start - ? THEN excluded.window_start "
      "ELSE login_attempts.window_start END "
      "RETURNING attempts, window_start",
      {key, now, window, window});
  return {row->integer("attempts"), row->integer("window_start")};
}

}  // namespace

std::optional<std::int64_t> count_use(store::Database& db, const std::string& key, int limit,
                                      std::int64_t window_seconds, std::int64_t now) {
  return db.write([&]() -> std::optional<std::int64_t> {
    auto [uses, start] = count(db, key, now, window_seconds);
    if (uses <= limit) return std::nullopt;
    // Example: with limit 3, window 900 and start 1000, the fourth use at 1300 waits 1000 + 900 -
    // 1300 = 600 seconds. The floor of 1 keeps a refusal from answering zero.
    return std::max<std::int64_t>(1, start + window_seconds - now);
  });
}

std::optional<std::int64_t> LoginThrottle::attempt(store::Database& db, const std::string& key,
                                                   const std::string& address, std::int64_t now) {
  return db.write([&]() -> std::optional<std::int64_t> {
    std::optional<std::int64_t> wait;
    auto over = [&](const std::string& k, int limit) {
      auto [attempts, start] = count(db, k, now, limits_.window_seconds);
      if (attempts > limit) wait = std::max(wait.value_or(0), std::max<std::int64_t>(1, start + limits_.window_seconds - now));
    };
    // Both counts are always taken, even when the first is already over its limit, and the longer
    // wait wins. The prefixes keep account keys and addresses apart in one table.
    over("key:" + key, limits_.failures_per_identifier);
    over("address:" + address, limits_.failures_per_address);
    return wait;
  });
}

void LoginThrottle::succeeded(store::Database& db, const std::string& key, const std::string& address) {
  db.write([&] {
    // The key's row is deleted rather than reset, while the address count loses only one attempt
    // and never drops below zero.
    db.execute("DELETE FROM login_attempts WHERE throttle_key = ?", {"key:" + key});
    db.execute("UPDATE login_attempts SET attempts = attempts - 1 WHERE throttle_key = ? AND attempts > 0",
               {"address:" + address});
  });
}

std::int64_t LoginThrottle::purge(store::Database& db, std::int64_t now) {
  // Uses the same cut-off as count with the sign-in window, so only rows that count would restart
  // are removed.
  return db.write(
      [&] { return db.execute("DELETE FROM login_attempts WHERE window_start <= ?", {now - limits_.window_seconds}); });
}

std::string LoginThrottle::sign_in_key(const std::optional<std::string>& account_id, const std::string& identifier) {
  return account_id ? "sign-in:account:" + *account_id : "sign-in:identifier:" + identifier;
}

}  // namespace norvane::auth
