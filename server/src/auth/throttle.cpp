#include "auth/throttle.hpp"

namespace norvane::auth {

std::optional<std::int64_t> LoginThrottle::blocked(std::unordered_map<std::string, Counter>& map,
                                                   const std::string& key, int limit, std::int64_t now) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  std::int64_t ends = it->second.first_failure + limits_.window_seconds;
  if (now >= ends) {
    map.erase(it);
    return std::nullopt;
  }
  if (it->second.failures >= limit) return ends - now;
  return std::nullopt;
}

void LoginThrottle::add(std::unordered_map<std::string, Counter>& map, const std::string& key, std::int64_t now) {
  auto& c = map[key];
  if (c.failures == 0 || now >= c.first_failure + limits_.window_seconds) {
    c.failures = 0;
    c.first_failure = now;
  }
  ++c.failures;
}

void LoginThrottle::prune(std::int64_t now) {
  // Bounded memory under a flood of distinct identifiers: drop expired windows.
  if (by_identifier_.size() + by_address_.size() < 10000) return;
  for (auto* map : {&by_identifier_, &by_address_})
    for (auto it = map->begin(); it != map->end();)
      it = now >= it->second.first_failure + limits_.window_seconds ? map->erase(it) : std::next(it);
}

std::optional<std::int64_t> LoginThrottle::retry_after(const std::string& identifier, const std::string& address,
                                                       std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto a = blocked(by_identifier_, identifier, limits_.failures_per_identifier, now);
  auto b = blocked(by_address_, address, limits_.failures_per_address, now);
  if (a && b) return std::max(*a, *b);
  return a ? a : b;
}

void LoginThrottle::record_failure(const std::string& identifier, const std::string& address, std::int64_t now) {
  std::lock_guard lock(mutex_);
  prune(now);
  add(by_identifier_, identifier, now);
  add(by_address_, address, now);
}

void LoginThrottle::record_success(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  by_identifier_.erase(identifier);
}

}  // namespace norvane::auth
