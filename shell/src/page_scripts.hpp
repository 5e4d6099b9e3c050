// Scripts the shell puts into the page before the client starts.
#pragma once

#include <string>
#include <string_view>

namespace norvane::shell {

// window.__NORVANE_CONFIG__ = { serviceBaseUrl } (frozen).
std::string config_script(std::string_view service_base_url);

// window.__NORVANE_SHELL__: invoke(cmd, args) and Channel, over the platform's
// message handler named "norvane", which answers a JSON text {ok, value|error}.
std::string bridge_script();

}  // namespace norvane::shell
