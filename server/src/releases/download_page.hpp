#pragma once
// The French download page (/telechargements): the packages of the latest release.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace norvane::releases {

struct DownloadLink {
  std::string label;        // "Debian / Ubuntu (.deb)"
  std::string description;  // one line under the label
  std::string url;
  std::string signature_url;  // "" when none
};

// The links of a manifest: its platform entries (desktop program) first, in a fixed
// order of known platforms, then its `packages` entries (e.g. the service).
std::vector<DownloadLink> download_links(const nlohmann::json& manifest);

// The whole HTML document; `manifest` null when no release is published.
std::string render_download_page(const nlohmann::json* manifest);

}  // namespace norvane::releases
