/*
 * Resolves the academic year a settings request names and reads text and date-time fields from a
 * JSON body. named_year answers 422 or 404 through the http error helpers, and
 * named_or_current_year falls back to the year in progress when no id is given. read_date_time
 * normalises a value through minute_date_time and records a malformed one on the caller's
 * BodyReader instead of raising it on the spot.
 */
#include "registration_settings/request_fields.hpp"

#include "http/errors.hpp"
#include "registration_settings/rules.hpp"

namespace norvane::registration_settings {

namespace {
constexpr const char* kRequired = "L'année académique est requise.";
constexpr const char* kUnknown = "Année académique introuvable.";
}  // namespace

setup::AcademicYear named_year(store::Database& db, const std::optional<std::string>& id) {
  // An empty string counts as absent, so "yearId": "" gets the same 422, with the field error
  // keyed by yearId.
  if (!id || id->empty()) http::unprocessable(kRequired, nlohmann::json{{"yearId", kRequired}});
  auto year = setup::find_academic_year(db, *id);
  if (!year) http::not_found(kUnknown);
  return *year;
}

setup::AcademicYear named_or_current_year(store::Database& db, const std::optional<std::string>& id) {
  if (id && !id->empty()) return named_year(db, id);
  auto year = setup::current_academic_year(db);
  if (!year) http::not_found("Aucune année académique n'est en cours.");
  return *year;
}

std::optional<std::string> body_text(const nlohmann::json& body, const char* field) {
  auto it = body.find(field);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> read_date_time(http::BodyReader& reader, const nlohmann::json& body, const char* field,
                                          const std::string& label) {
  auto it = body.find(field);
  // Null and empty text both yield nullopt, which the caller stores to clear the date; a number or
  // boolean falls through and is refused below.
  if (it == body.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty()))
    return std::nullopt;
  std::optional<std::string> value;
  if (it->is_string()) value = minute_date_time(it->get<std::string>());
  if (!value) reader.fail(field, label + " : date et heure attendues au format AAAA-MM-JJTHH:MM.");
  return value;
}

}  // namespace norvane::registration_settings
