// The program's settings: fixed at build time, with the one run-time override
// NORVANE_SERVICE_URL for development and tests.
#pragma once

#include <string>
#include <string_view>

#include "build_info.hpp"

namespace norvane::shell {

struct WindowSettings {
  std::string label = "main";
  std::string title = "Norvane - Gestion complète de votre établissement scolaire !";
  int width = 1440;
  int height = 900;
  int min_width = 1024;
  int min_height = 700;
};

struct AppSettings {
  std::string product_name = "Norvane";
  std::string identifier = "com.vestra.norvane";
  std::string version;
  std::string service_base_url;  // no trailing slash
  std::string dev_server_url;    // empty: load from the embedded table
  std::string updater_endpoint;  // service base URL + "/releases/latest.json"
  std::string release_public_key;
  std::string content_security_policy;
  WindowSettings window;
  bool test_hooks = false;
};

// `service_url_override` is the value of NORVANE_SERVICE_URL (null when unset).
// Throws std::invalid_argument when the resulting service URL is not http(s).
AppSettings make_settings(const BuildInfo& info, const char* service_url_override);

// "https://ecole.example:8443/base/" -> "https://ecole.example:8443/base"; throws when not http(s).
std::string normalise_service_url(std::string_view url);

// "https://ecole.example:8443/base" -> "https://ecole.example:8443"
std::string url_origin(std::string_view url);

// The policy put on every HTML answer of the embedded table.
std::string content_security_policy(std::string_view service_base_url);

}  // namespace norvane::shell
