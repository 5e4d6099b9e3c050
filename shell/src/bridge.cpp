/*
 * Dispatches page commands, parsed from JSON text, to the updater and the host, and answers each
 * through its Reply. The update check and the download run via run_in_background and come back
 * with run_on_ui, so replies and channel deliveries happen on the UI thread, where channels_ is
 * kept. A download registers an OrderedChannel under the page's channel id before the work starts;
 * the worker numbers every progress event and the final answer.
 */
#include "bridge.hpp"

#include <stdexcept>

namespace norvane::shell {
namespace {

HttpHeaders headers_from(const nlohmann::json& args) {
  HttpHeaders headers;
  auto it = args.find("headers");
  // Absent or null headers mean none; any other shape fails the whole request.
  if (it == args.end() || it->is_null()) return headers;
  if (!it->is_array()) throw std::invalid_argument("headers must be a list of [name, value] pairs");
  for (const auto& pair : *it) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      throw std::invalid_argument("headers must be a list of [name, value] pairs");
    }
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return headers;
}

uint64_t rid_from(const nlohmann::json& args) {
  auto it = args.find("rid");
  // Only an unsigned JSON integer is accepted; negatives and fractions count as missing.
  if (it == args.end() || !it->is_number_unsigned()) throw std::invalid_argument("rid is missing");
  return it->get<uint64_t>();
}

}  // namespace

Bridge::Bridge(BridgeHost& host, UpdateService& updates, std::function<bool()> can_self_update)
    : host_(host), updates_(updates), can_self_update_(std::move(can_self_update)) {}

void Bridge::invoke(const std::string& request, Reply reply) {
  try {
    const nlohmann::json message = nlohmann::json::parse(request);
    const std::string cmd = message.at("cmd").get<std::string>();
    const nlohmann::json args = message.value("args", nlohmann::json::object());

    if (cmd == "can_self_update") {
      // Asked once; later invocations reuse the cached answer.
      if (!can_self_update_answer_) can_self_update_answer_ = can_self_update_();
      reply(true, *can_self_update_answer_);
    } else if (cmd == "update_check") {
      HttpHeaders headers = headers_from(args);
      // Headers and reply are copied into the task, since invoke() returns before the check ends.
      host_.run_in_background([this, headers, reply] {
        try {
          auto offer = updates_.check(headers);
          nlohmann::json value = offer ? to_json(*offer) : nlohmann::json(nullptr);
          host_.run_on_ui([reply, value] { reply(true, value); });
        } catch (const std::exception& e) {
          std::string error = e.what();
          host_.run_on_ui([reply, error] { reply(false, error); });
        }
      });
    } else if (cmd == "update_download_and_install") {
      download_and_install(args, reply);
    } else if (cmd == "update_close") {
      updates_.close(rid_from(args));
      reply(true, nullptr);
    } else if (cmd == "restart") {
      try {
        host_.restart();
        // restart() is not expected to return; if it does, the page still gets an error reply.
        reply(false, "the program could not restart");
      } catch (const std::exception& e) {
        reply(false, std::string("the program could not restart: ") + e.what());
      }
    } else {
      reply(false, "unknown command " + cmd);
    }
  } catch (const std::exception& e) {
    // Parse errors, a missing "cmd" and malformed arguments all end here as an error reply.
    reply(false, std::string("invalid bridge request: ") + e.what());
  }
}

void Bridge::download_and_install(const nlohmann::json& args, Reply reply) {
  const uint64_t rid = rid_from(args);
  const uint64_t channel = args.at("onEvent").at("__channel").get<uint64_t>();
  // Progress events and the final answer travel through one numbered sequence, so
  // the page sees every event, in order, before the command completes.
  channels_[channel] = std::make_unique<OrderedChannel<ChannelItem>>(
      [this, channel, reply, page_index = uint64_t{0}](const ChannelItem& item, bool) mutable {
        // Events get their own count from 0, so the page sees consecutive indices even though the
        // completion also took a number from the worker's sequence.
        if (!item.completion) {
          host_.send_to_channel(channel, page_index++, item.last_event, item.payload);
          return;
        }
        // Erased in a later UI task because this closure is owned by the channel; destroying it
        // now would destroy the code being run.
        host_.run_on_ui([this, channel] { channels_.erase(channel); });
        reply(item.ok, item.payload);
      });

  auto numbering = std::make_shared<MessageNumbering>();
  host_.run_in_background([this, rid, channel, numbering] {
    auto post = [&](ChannelItem item, bool last) {
      // The index is taken on the worker in the order things happen, so receive() can restore that
      // order whatever order the UI tasks run in.
      const uint64_t index = numbering->next();
      host_.run_on_ui([this, channel, index, last, item = std::move(item)]() mutable {
        auto it = channels_.find(channel);
        if (it != channels_.end()) it->second->receive(index, std::move(item), last);
      });
    };
    try {
      updates_.download_and_install(rid, [&](const DownloadEvent& event) {
        // Fields are completion, ok, last_event, payload; the Finished event closes the page's
        // channel.
        post({false, true, event.kind == DownloadEvent::Kind::Finished, to_json(event)}, false);
      });
      post({true, true, false, nullptr}, true);
    } catch (const std::exception& e) {
      // A failure still travels through the channel, after the events already posted, as a
      // completion with ok false.
      post({true, false, false, e.what()}, true);
    }
  });
}

}  // namespace norvane::shell
