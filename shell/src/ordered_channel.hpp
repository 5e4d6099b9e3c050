// A message channel that delivers in the order the sender numbered its messages:
// messages that arrive early are held until the missing ones have come, and the
// channel closes after the message flagged as the last one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace norvane::shell {

template <class T>
class OrderedChannel {
 public:
  using Deliver = std::function<void(const T&, bool last)>;

  explicit OrderedChannel(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Messages after the last one, duplicates and stale indexes are dropped.
  void receive(uint64_t index, T message, bool last) {
    if (closed_ || index < next_ || held_.count(index)) return;
    held_.emplace(index, std::make_pair(std::move(message), last));
    for (auto it = held_.find(next_); it != held_.end(); it = held_.find(next_)) {
      auto [msg, is_last] = std::move(it->second);
      held_.erase(it);
      ++next_;
      deliver_(msg, is_last);
      if (is_last) {
        closed_ = true;
        held_.clear();
        return;
      }
    }
  }

  bool closed() const { return closed_; }
  size_t held() const { return held_.size(); }

 private:
  Deliver deliver_;
  uint64_t next_ = 0;
  bool closed_ = false;
  std::map<uint64_t, std::pair<T, bool>> held_;
};

// The sending side: numbers messages from 0, from any thread.
class MessageNumbering {
 public:
  uint64_t next() { return counter_.fetch_add(1); }

 private:
  std::atomic<uint64_t> counter_{0};
};

}  // namespace norvane::shell
