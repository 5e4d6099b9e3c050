/*
 * Parses the published release manifest into a ReleaseManifest, checking that the version is a
 * semantic version and that a platforms object exists, and keeps the whole JSON in raw.
 * platform_release later reads raw to pick the entry for one platform key and requires that it has
 * a url and a signature.
 */
#include "release_manifest.hpp"

#include <stdexcept>

#include "semver.hpp"

namespace norvane::shell {
namespace {

// An absent or null field gives ""; any other non-string value throws and names the field.
std::string optional_string(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return "";
  if (!it->is_string()) throw std::runtime_error(std::string("manifest field `") + key + "` is not a string");
  return it->get<std::string>();
}

}  // namespace

// Chosen at compile time; any other target yields "unknown", which platform_release then looks up
// like any other key.
std::string current_platform_key() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__linux__) && defined(__i386__)
  return "linux-i686";
#elif defined(_WIN32) && defined(_M_X64)
  return "windows-x86_64";
#else
  return "unknown";
#endif
}

ReleaseManifest parse_release_manifest(std::string_view text) {
  // With exceptions disabled, invalid JSON yields a discarded value instead of throwing, so the
  // error message stays readable.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) throw std::runtime_error("release manifest is not valid JSON");
  if (!json.is_object()) throw std::runtime_error("release manifest is not a JSON object");
  ReleaseManifest manifest;
  auto version = json.find("version");
  if (version == json.end() || !version->is_string()) throw std::runtime_error("release manifest has no `version`");
  manifest.version = version->get<std::string>();
  if (!parse_semver(manifest.version)) {
    throw std::runtime_error("release manifest `version` is not a semantic version: " + manifest.version);
  }
  manifest.notes = optional_string(json, "notes");
  manifest.pub_date = optional_string(json, "pub_date");
  // Only the presence of platforms is checked here; individual entries are checked in
  // platform_release. json is moved into raw only after every field has been read from it.
  auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object()) {
    throw std::runtime_error("release manifest has no `platforms` object");
  }
  manifest.raw = std::move(json);
  return manifest;
}

PlatformRelease platform_release(const ReleaseManifest& manifest, std::string_view platform_key) {
  // at() can rely on platforms existing, because parse_release_manifest refuses manifests without
  // it.
  const auto& platforms = manifest.raw.at("platforms");
  auto entry = platforms.find(std::string(platform_key));
  if (entry == platforms.end() || !entry->is_object()) {
    throw std::runtime_error("release " + manifest.version + " has no file for platform " + std::string(platform_key));
  }
  PlatformRelease release;
  release.url = optional_string(*entry, "url");
  release.signature = optional_string(*entry, "signature");
  // An empty string and a missing or null field are treated alike, since optional_string returns
  // "" for both.
  if (release.url.empty()) throw std::runtime_error("platform entry " + std::string(platform_key) + " has no `url`");
  if (release.signature.empty()) {
    throw std::runtime_error("platform entry " + std::string(platform_key) + " has no `signature`");
  }
  return release;
}

}  // namespace norvane::shell
