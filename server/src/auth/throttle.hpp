#pragma once
// Sign-in throttling, kept in the database so that every instance of the service counts
// the same attempts: after too many attempts on one account (whatever identifier named
// it, e-mail or NPI), or from one client address, further attempts are refused for a
// while without checking the password.
#include <cstdint>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::auth {

struct ThrottleLimits {
  int failures_per_identifier = 5;  // per account, or per unknown identifier
  int failures_per_address = 30;
  std::int64_t window_seconds = 15 * 60;
};

// Counts one use of `key` (any throttled action other than sign-in, e.g. a per-user search)
// in windows of `window_seconds`: answers the seconds to wait once the uses of the window
// exceed `limit`. Its windows are purged with the sign-in ones.
std::optional<std::int64_t> count_use(store::Database& db, const std::string& key, int limit,
                                      std::int64_t window_seconds, std::int64_t now);

class LoginThrottle {
 public:
  explicit LoginThrottle(ThrottleLimits limits = {}) : limits_(limits) {}

  // Counts one attempt against `key` and against the client address, atomically (two
  // instances racing still count every attempt). Answers the seconds to wait when either
  // is over its limit: the attempt is then refused without checking the password.
  std::optional<std::int64_t> attempt(store::Database& db, const std::string& key, const std::string& address,
                                      std::int64_t now);
  // The attempt succeeded: the key's count is cleared and the address gets its attempt back.
  void succeeded(store::Database& db, const std::string& key, const std::string& address);
  // Drops the windows that ended before `now`; answers how many.
  std::int64_t purge(store::Database& db, std::int64_t now);

  // The key of a sign-in attempt: the account when the identifier names one, so that its
  // e-mail and its NPI share one count, else the identifier itself.
  static std::string sign_in_key(const std::optional<std::string>& account_id, const std::string& identifier);

 private:
  ThrottleLimits limits_;
};

}  // namespace norvane::auth
