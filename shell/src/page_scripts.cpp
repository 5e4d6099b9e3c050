/*
 * Builds the two JavaScript sources the shell injects into each page. One defines the read-only
 * window.__NORVANE_CONFIG__ holding the service base URL. The other installs
 * window.__NORVANE_SHELL__, which sends JSON requests through the "norvane" WebKit message handler
 * and delivers numbered channel messages in order.
 */
#include "page_scripts.hpp"

#include <nlohmann/json.hpp>

namespace norvane::shell {

// Serialising through nlohmann::json escapes the URL, so the dumped text is a valid JavaScript
// object literal. defineProperty without writable or configurable leaves the property both
// non-writable and non-configurable.
std::string config_script(std::string_view service_base_url) {
  const nlohmann::json config = {{"serviceBaseUrl", std::string(service_base_url)}};
  return "Object.defineProperty(window, '__NORVANE_CONFIG__', { value: Object.freeze(" + config.dump() +
         "), enumerable: true });\n"
         // The client is served by the program itself: no service worker to install.
         "try { delete Navigator.prototype.serviceWorker; } catch (e) {}\n";
}

// The script returns early if it is already installed or no handler exists. Channel arguments are
// replaced by {__channel: id} placeholders, and every channel used in a call is released in
// finally, whether the call succeeds or fails. After that, deliver finds no channel and drops late
// messages. A reply with ok false becomes a thrown Error.
std::string bridge_script() {
  return R"JS((() => {
  if (window.__NORVANE_SHELL__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.norvane;
  if (!handler) return;

  const channels = new Map();
  let nextChannelId = 1;

  // Delivers messages in the sender's order: early ones wait for the missing ones;
  // the channel is released after the message flagged as the last one.
  class Channel {
    constructor(onmessage) {
      this.id = nextChannelId++;
      this.onmessage = onmessage || (() => {});
      this.nextIndex = 0;
      this.held = new Map();
      channels.set(this.id, this);
    }
    receive(index, last, message) {
      if (index < this.nextIndex || this.held.has(index)) return;
      this.held.set(index, { last, message });
      while (this.held.has(this.nextIndex)) {
        const item = this.held.get(this.nextIndex);
        this.held.delete(this.nextIndex);
        this.nextIndex += 1;
        try { this.onmessage(item.message); } catch (error) { console.error(error); }
        if (item.last) { this.release(); return; }
      }
    }
    release() { channels.delete(this.id); this.held.clear(); }
  }

  async function invoke(cmd, args) {
    const payload = {};
    const used = [];
    for (const [key, value] of Object.entries(args || {})) {
      if (value instanceof Channel) { payload[key] = { __channel: value.id }; used.push(value); }
      else payload[key] = value;
    }
    try {
      const reply = JSON.parse(await handler.postMessage(JSON.stringify({ cmd, args: payload })));
      if (!reply.ok) throw new Error(String(reply.error));
      return reply.value;
    } finally {
      for (const channel of used) channel.release();
    }
  }

  function deliver(channelId, index, last, message) {
    const channel = channels.get(channelId);
    if (channel) channel.receive(index, last, message);
  }

  Object.defineProperty(window, '__NORVANE_SHELL__', {
    value: Object.freeze({ invoke, Channel, __deliver: deliver }),
    enumerable: true,
  });
})();
)JS";
}

}  // namespace norvane::shell
