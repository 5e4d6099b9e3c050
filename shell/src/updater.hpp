// Self-update: reads the release manifest, offers only a newer version, downloads
// the file of this platform, checks its minisign signature against the public key
// compiled in, and puts it in place of the program's file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "http_client.hpp"
#include "release_manifest.hpp"

namespace norvane::shell {

struct UpdaterConfig {
  std::string endpoint;         // {service}/releases/latest.json
  std::string current_version;  // "0.2.2"
  std::string platform_key;     // "linux-x86_64"
  std::string public_key;       // minisign public key (base64 text of the key file)
  std::filesystem::path target; // the file the update replaces
};

// What the page receives when a newer release is offered.
struct UpdateOffer {
  std::string version;
  std::string current_version;
  std::string date;
  std::string body;
  nlohmann::json raw_json;
  uint64_t rid = 0;
};

nlohmann::json to_json(const UpdateOffer& offer);

// Progress of a download, as the page's progress channel sees it.
struct DownloadEvent {
  enum class Kind { Started, Progress, Finished } kind;
  std::optional<uint64_t> content_length;  // Started
  uint64_t chunk_length = 0;               // Progress
};

nlohmann::json to_json(const DownloadEvent& event);

// The version a release file was signed for, read from its signature's trusted
// comment as scripts/sign-release writes it: "norvane VERSION FILE_NAME". Nothing
// when the comment is not of that form.
std::optional<std::string> signed_release_version(std::string_view trusted_comment);

class Updater {
 public:
  Updater(UpdaterConfig config, const HttpClient& http);

  // Nothing when the service offers no newer release (204, same or older version).
  // Throws on a failed request or an unusable manifest.
  std::optional<UpdateOffer> check(const HttpHeaders& headers);

  // Downloads, verifies and installs the pending update `rid`; `on_event` gets the
  // progress events in order. Throws (and leaves the program's file untouched) on
  // any failure: a signature that does not verify, or one whose trusted comment
  // names another version than the manifest offers (an older build re-labelled).
  void download_and_install(uint64_t rid, const std::function<void(const DownloadEvent&)>& on_event);

  // Forgets the pending update `rid`.
  void close(uint64_t rid);

  const UpdaterConfig& config() const { return config_; }

 private:
  struct Pending {
    PlatformRelease release;
    std::string version;
  };

  std::string absolute_url(const std::string& url) const;

  UpdaterConfig config_;
  const HttpClient& http_;
  std::mutex mutex_;
  std::map<uint64_t, Pending> pending_;
  uint64_t next_rid_ = 1;
};

}  // namespace norvane::shell
