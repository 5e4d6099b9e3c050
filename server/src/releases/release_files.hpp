#pragma once
// The releases folder of the data directory (DATA/releases): the manifest
// latest.json that desktop programs poll, and the release files it names.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace norvane::releases {

// DATA/releases
std::filesystem::path releases_dir(const std::filesystem::path& data_dir);

// The published manifest; nullopt when none is published. Throws std::runtime_error
// when the file exists but is not a JSON object with a `version`.
std::optional<nlohmann::json> read_latest_manifest(const std::filesystem::path& dir);

// A release file name as it may appear in a URL: letters, digits, ".", "_", "-", "+",
// not starting with "." (so no hidden files, no "..", no folders).
bool is_release_file_name(const std::string& name);

}  // namespace norvane::releases
