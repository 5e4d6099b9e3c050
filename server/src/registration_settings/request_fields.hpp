#pragma once
// What the settings requests of a school share: the academic year they name (settings
// are kept per school and year) and the date-time fields of an opening window.
#include <optional>
#include <string>

#include "http/validation.hpp"
#include "setup/academic_years.hpp"
#include "store/database.hpp"

namespace norvane::registration_settings {

// The year of `id`: 422 when none is given, 404 when it is unknown.
setup::AcademicYear named_year(store::Database& db, const std::optional<std::string>& id);
// The year of `id`, or the year in progress when `id` is absent or empty (404 when
// there is none).
setup::AcademicYear named_or_current_year(store::Database& db, const std::optional<std::string>& id);

// A text field of a body object; nullopt when absent, null or not text.
std::optional<std::string> body_text(const nlohmann::json& body, const char* field);

// A date-time field of `body` through `reader`: nullopt when absent, null or empty,
// the minute form ("2026-09-01T08:00") otherwise; a malformed value is recorded as a
// refusal of `reader`.
std::optional<std::string> read_date_time(http::BodyReader& reader, const nlohmann::json& body, const char* field,
                                          const std::string& label);

}  // namespace norvane::registration_settings
