// Values fixed when a variant of the program is linked (see tools/write_build_info.cmake).
#pragma once

#include <string_view>

namespace norvane::shell {

struct BuildInfo {
  std::string_view version;              // "0.2.2"
  std::string_view release_public_key;   // base64 text of the minisign public-key file
  std::string_view default_service_url;  // "http://127.0.0.1:8080"
  std::string_view dev_server_url;       // empty in release builds
  bool test_hooks;                       // test variants only: NORVANE_TEST_SCRIPT, console on stdout
};

const BuildInfo& build_info();

}  // namespace norvane::shell
