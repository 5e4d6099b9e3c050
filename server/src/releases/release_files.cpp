/*
 * Locates the releases folder under the data directory and reads and checks its latest.json
 * manifest. It also vets file names taken from URLs before they are joined to that folder.
 */
#include "releases/release_files.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace norvane::releases {

std::filesystem::path releases_dir(const std::filesystem::path& data_dir) { return data_dir / "releases"; }

std::optional<nlohmann::json> read_latest_manifest(const std::filesystem::path& dir) {
  const auto file = dir / "latest.json";
  std::error_code ec;
  // A filesystem error counts as no manifest, as does a folder or other non-regular file at that
  // path.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  // Parsed without exceptions; a discarded result, a non-object, or a missing or non-string
  // version all become the same runtime_error.
  auto manifest = nlohmann::json::parse(text.str(), nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object() || !manifest.contains("version") ||
      !manifest["version"].is_string()) {
    throw std::runtime_error(file.string() + " is not a release manifest");
  }
  return manifest;
}

bool is_release_file_name(const std::string& name) {
  // Since '/' and '\' are outside the allowed set and a leading dot is refused, a name cannot
  // point into another folder or at a hidden file.
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '+';
  });
}

}  // namespace norvane::releases
