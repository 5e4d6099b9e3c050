// Semantic versions (MAJOR.MINOR.PATCH[-prerelease][+build]) and their precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::shell {

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
};

// Accepts an optional leading "v"; returns nullopt for anything else malformed.
std::optional<SemVer> parse_semver(std::string_view text);

// Build metadata is ignored; a pre-release ranks below its release.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

// True when `candidate` is a valid version strictly greater than `current`.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace norvane::shell
