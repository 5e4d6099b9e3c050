// The script bridge: commands the page invokes by name, with JSON arguments and a
// JSON result, and ordered progress channels. Platform-independent: the window
// layer supplies the threads, the delivery to the page and the restart.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ordered_channel.hpp"
#include "updater.hpp"

namespace norvane::shell {

class BridgeHost {
 public:
  virtual ~BridgeHost() = default;
  virtual void run_in_background(std::function<void()> task) = 0;
  virtual void run_on_ui(std::function<void()> task) = 0;
  // UI thread; messages arrive here in the sender's order.
  virtual void send_to_channel(uint64_t channel, uint64_t index, bool last, const nlohmann::json& message) = 0;
  // UI thread; ends the program and starts it again.
  virtual void restart() = 0;
};

// What the bridge needs of the updater (the Updater class, or a fake in tests).
class UpdateService {
 public:
  virtual ~UpdateService() = default;
  virtual std::optional<UpdateOffer> check(const HttpHeaders& headers) = 0;
  virtual void download_and_install(uint64_t rid, const std::function<void(const DownloadEvent&)>& on_event) = 0;
  virtual void close(uint64_t rid) = 0;
};

class UpdaterService : public UpdateService {
 public:
  explicit UpdaterService(Updater& updater) : updater_(updater) {}
  std::optional<UpdateOffer> check(const HttpHeaders& headers) override { return updater_.check(headers); }
  void download_and_install(uint64_t rid, const std::function<void(const DownloadEvent&)>& on_event) override {
    updater_.download_and_install(rid, on_event);
  }
  void close(uint64_t rid) override { updater_.close(rid); }

 private:
  Updater& updater_;
};

class Bridge {
 public:
  // Called once per invocation, on the UI thread: ok with a value, or an error text.
  using Reply = std::function<void(bool ok, const nlohmann::json& value_or_error)>;

  Bridge(BridgeHost& host, UpdateService& updates, std::function<bool()> can_self_update);

  // `request` is {"cmd": name, "args": {...}}; channel arguments are {"__channel": id}.
  void invoke(const std::string& request, Reply reply);

 private:
  struct ChannelItem {
    bool completion = false;  // the command's answer, after every event
    bool ok = true;
    bool last_event = false;  // the page's channel closes after this event
    nlohmann::json payload;
  };

  void download_and_install(const nlohmann::json& args, Reply reply);

  BridgeHost& host_;
  UpdateService& updates_;
  std::function<bool()> can_self_update_;
  std::optional<bool> can_self_update_answer_;
  std::map<uint64_t, std::unique_ptr<OrderedChannel<ChannelItem>>> channels_;  // UI thread only
};

}  // namespace norvane::shell
