#pragma once
// Sign-in throttling: after repeated failures for one identifier, or from one client
// address, further attempts are refused for a while without checking the password.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace norvane::auth {

struct ThrottleLimits {
  int failures_per_identifier = 5;
  int failures_per_address = 30;
  std::int64_t window_seconds = 15 * 60;
};

class LoginThrottle {
 public:
  explicit LoginThrottle(ThrottleLimits limits = {}) : limits_(limits) {}
  // Seconds to wait before another attempt, or nullopt when attempts are allowed.
  std::optional<std::int64_t> retry_after(const std::string& identifier, const std::string& address,
                                          std::int64_t now);
  void record_failure(const std::string& identifier, const std::string& address, std::int64_t now);
  // A successful sign-in clears the identifier's failures.
  void record_success(const std::string& identifier);

 private:
  struct Counter {
    int failures = 0;
    std::int64_t first_failure = 0;
  };
  std::optional<std::int64_t> blocked(std::unordered_map<std::string, Counter>& map, const std::string& key,
                                      int limit, std::int64_t now);
  void add(std::unordered_map<std::string, Counter>& map, const std::string& key, std::int64_t now);
  void prune(std::int64_t now);

  ThrottleLimits limits_;
  std::mutex mutex_;
  std::unordered_map<std::string, Counter> by_identifier_;
  std::unordered_map<std::string, Counter> by_address_;
};

}  // namespace norvane::auth
