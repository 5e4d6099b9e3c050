#pragma once
// Time stamps as stored and sent: ISO 8601 UTC text ("2026-01-31T08:15:00Z") and epoch seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::clock {

std::int64_t now_seconds();
std::string iso_utc(std::int64_t epoch_seconds);
std::string now_iso();
// Parses the stored form back; nullopt for anything else.
std::optional<std::int64_t> parse_iso_utc(std::string_view text);

}  // namespace norvane::clock
