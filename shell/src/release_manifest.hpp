// The release manifest published at {service}/releases/latest.json.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::shell {

struct PlatformRelease {
  std::string url;
  std::string signature;  // base64 text of the minisign signature file
};

struct ReleaseManifest {
  std::string version;
  std::string notes;     // handed to the page as `body`
  std::string pub_date;  // handed to the page as `date`
  nlohmann::json raw;    // the whole record
};

// The key this build looks for under `platforms`: "linux-x86_64", "linux-aarch64", ...
std::string current_platform_key();

// Throws std::runtime_error with a readable reason when the text is not a manifest.
ReleaseManifest parse_release_manifest(std::string_view text);

// The entry for `platform_key`; throws when it is missing or lacks `url` or `signature`.
PlatformRelease platform_release(const ReleaseManifest& manifest, std::string_view platform_key);

}  // namespace norvane::shell
