#pragma once
// Answers of read routes kept in memory per school. A route opts in when its answer
// depends only on the school's data, the caller's roles there, the request target and the
// school's day; an entry holds while the school's data version is the one it was made at.
// Every change made to a school advances that version in its own transaction (the
// dispatcher does it for school routes), so a kept answer is never older than a committed
// change, on any instance sharing the database.
//
// Memory is bounded: the entries are spread over shards, and a shard that passes its share
// of the budget is emptied (answers are cheap to make again; a hot one is back at once).
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace norvane::http {

struct CachedAnswer {
  int status = 200;
  std::string body;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
};

class AnswerCache {
 public:
  explicit AnswerCache(std::size_t max_bytes = 64u << 20);

  // The answer kept under `key` when it was made at `version`; an older entry is dropped.
  std::optional<CachedAnswer> find(const std::string& key, std::int64_t version);
  void store(const std::string& key, std::int64_t version, CachedAnswer answer);
  std::size_t bytes() const;

 private:
  struct Entry {
    std::int64_t version;
    CachedAnswer answer;
    std::size_t bytes;
  };
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    std::size_t bytes = 0;
  };
  static constexpr std::size_t kShards = 16;
  Shard& shard_of(const std::string& key);
  std::size_t shard_budget_;
  std::array<Shard, kShards> shards_;
};

}  // namespace norvane::http
