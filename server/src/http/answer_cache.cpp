/*
 * Keeps whole HTTP answers in memory under a key, each tagged with the data version it was made
 * at. Entries are spread over a fixed number of shards by key hash, and each shard has its own
 * mutex and byte counter. A lookup with a different version discards the entry. A store that would
 * push a shard past its share empties that shard first.
 */
#include "http/answer_cache.hpp"

#include <functional>

namespace norvane::http {

namespace {

std::size_t size_of(const std::string& key, const CachedAnswer& a) {
  // An estimate of an entry's footprint, with 64 bytes added per entry for overhead. For example,
  // a 20-byte key, a 1000-byte body and a 16-byte content type count as 1100 bytes before headers.
  std::size_t n = key.size() + a.body.size() + a.content_type.size() + 64;
  for (const auto& [name, value] : a.headers) n += name.size() + value.size();
  return n;
}

}  // namespace

// The budget is split evenly: the default 64 MiB gives 4 MiB per shard.
AnswerCache::AnswerCache(std::size_t max_bytes) : shard_budget_(max_bytes / kShards) {}

AnswerCache::Shard& AnswerCache::shard_of(const std::string& key) {
  return shards_[std::hash<std::string>{}(key) % kShards];
}

std::optional<CachedAnswer> AnswerCache::find(const std::string& key, std::int64_t version) {
  Shard& shard = shard_of(key);
  std::lock_guard lock(shard.mutex);
  auto it = shard.entries.find(key);
  if (it == shard.entries.end()) return std::nullopt;
  // Any mismatch, older or newer, removes the entry.
  if (it->second.version != version) {
    shard.bytes -= it->second.bytes;
    shard.entries.erase(it);
    return std::nullopt;
  }
  return it->second.answer;
}

void AnswerCache::store(const std::string& key, std::int64_t version, CachedAnswer answer) {
  const std::size_t bytes = size_of(key, answer);
  if (bytes > shard_budget_) return;  // an answer larger than a shard's share is never kept
  Shard& shard = shard_of(key);
  std::lock_guard lock(shard.mutex);
  auto it = shard.entries.find(key);
  if (it != shard.entries.end()) {
    // Two workers may make the same answer at once; the newer version wins.
    if (it->second.version > version) return;
    shard.bytes -= it->second.bytes;
    shard.entries.erase(it);
  }
  if (shard.bytes + bytes > shard_budget_) {
    shard.entries.clear();
    shard.bytes = 0;
  }
  shard.entries.emplace(key, Entry{version, std::move(answer), bytes});
  shard.bytes += bytes;
}

// Each shard is locked in turn, so the sum is not one consistent snapshot while stores are
// running.
std::size_t AnswerCache::bytes() const {
  std::size_t total = 0;
  for (const auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    total += shard.bytes;
  }
  return total;
}

}  // namespace norvane::http
