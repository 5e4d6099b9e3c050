// How a school pays its teachers for a year: default hourly rates per level and the
// payroll parameters, with the cycles and levels the school's rates can cover.
#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/catalogue.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "payroll_settings/rules.hpp"
#include "payroll_settings/storage.hpp"
#include "registration_settings/request_fields.hpp"

namespace norvane::payroll_settings {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

// Turns stored hundredths back into a decimal for JSON, so 150 becomes 1.5; an unset value becomes
// null.
json decimal_or_null(const std::optional<std::int64_t>& hundredths) {
  return hundredths ? json(static_cast<double>(*hundredths) / 100.0) : json();
}

// The shape answered by both read and save. An unset generation day is sent as null, like the
// other optional settings.
json settings_json(const StoredSettings& stored) {
  const Settings& s = stored.settings;
  json rates = json::array();
  for (const auto& r : s.rates) rates.push_back({{"level", r.level}, {"rate", r.rate}});
  return {{"id", stored.id},
          {"defaultHourlyRates", rates},
          {"extraSessionCoefficient", decimal_or_null(s.coefficient_hundredths)},
          {"payrollGenerationDay", s.generation_day ? json(*s.generation_day) : json()},
          {"calculationPeriod", s.calculation_period},
          {"taxRate", decimal_or_null(s.tax_rate_hundredths)}};
}

// Each cycle comes with its levels and their labels. A level code the classrooms catalogue doesn't
// know is shown with its code as its label.
json levels_structure(const std::vector<const classrooms::Cycle*>& cycles) {
  json out = json::array();
  for (const auto* cycle : cycles) {
    json levels = json::array();
    for (const auto& code : cycle->levels) {
      const classrooms::Level* level = classrooms::find_level(code);
      levels.push_back({{"level", code}, {"label", level ? level->label : code}});
    }
    out.push_back({{"cycle", cycle->code}, {"cycleLabel", cycle->label}, {"levels", levels}});
  }
  return out;
}

// settings is null when the school has none for the named year, while levelsStructure is sent
// either way.
Reply read(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  auto year = registration_settings::named_year(db, ctx.query("yearId"));
  auto stored = settings_of(db, school_id, year.id);
  return json{{"settings", stored ? settings_json(*stored) : json()},
              {"levelsStructure", levels_structure(school_cycles(class_levels(db, school_id)))}};
}

// A number field that may be null: refused unless a JSON number, then checked by `rule`.
std::optional<double> optional_number(const json& body, const char* field, const char* label,
                                      std::optional<std::string> (*rule)(double)) {
  auto it = body.find(field);
  // An absent field and an explicit null both mean "not given", which leaves the matching Settings
  // field unset.
  if (it == body.end() || it->is_null()) return std::nullopt;
  const std::string not_a_number = std::string(label) + " : nombre attendu.";
  // Only JSON numbers pass, so a string such as "1.5" is refused with the field's label.
  if (!it->is_number()) http::unprocessable(not_a_number, json{{field, not_a_number}});
  const double value = it->get<double>();
  if (auto problem = rule(value)) http::unprocessable(*problem, json{{field, *problem}});
  return value;
}

// Builds a fresh Settings from the body alone, so any optional field that is absent or null stays
// unset in it.
Settings read_settings(const json& body, const std::vector<std::string>& allowed_levels) {
  Settings s;
  constexpr const char* kRatesRequired = "La liste des taux horaires est requise.";
  if (!body.contains("defaultHourlyRates") || !body["defaultHourlyRates"].is_array())
    http::unprocessable(kRatesRequired, json{{"defaultHourlyRates", kRatesRequired}});
  std::vector<std::string> levels;
  for (const auto& line : body["defaultHourlyRates"]) {
    if (!line.is_object() || !line.contains("level") || !line["level"].is_string())
      http::unprocessable("Chaque taux horaire doit indiquer son niveau.");
    const std::string level = line["level"].get<std::string>();
    // A missing or non-number rate is checked as 0, so hourly_rate_problem refuses it with the
    // level's message.
    const json rate = line.contains("rate") ? line["rate"] : json();
    if (auto problem = hourly_rate_problem(level, rate.is_number() ? rate.get<double>() : 0.0))
      http::unprocessable(*problem, json{{"defaultHourlyRates", *problem}});
    levels.push_back(level);
    // The cast is exact because hourly_rate_problem has just required a whole number from 1 to
    // kHighestHourlyRate.
    s.rates.push_back({level, static_cast<std::int64_t>(rate.get<double>())});
  }
  // Level membership and duplicates are checked only after every line's rate, so a bad rate is
  // reported before an unknown or repeated level.
  if (auto problem = rate_levels_problem(levels, allowed_levels))
    http::unprocessable(*problem, json{{"defaultHourlyRates", *problem}});

  if (auto v = optional_number(body, "extraSessionCoefficient", "Coefficient des séances supplémentaires",
                               coefficient_problem))
    s.coefficient_hundredths = hundredths(*v);
  if (auto v = optional_number(body, "payrollGenerationDay", "Jour de génération", generation_day_problem))
    s.generation_day = static_cast<std::int64_t>(*v);
  if (auto v = optional_number(body, "taxRate", "Taux de retenue fiscale", tax_rate_problem))
    s.tax_rate_hundredths = hundredths(*v);
  if (body.contains("calculationPeriod") && !body["calculationPeriod"].is_null()) {
    const json& period = body["calculationPeriod"];
    // A non-string period becomes an empty code and is refused like any unknown code.
    std::string code = period.is_string() ? period.get<std::string>() : "";
    if (auto problem = calculation_period_problem(code))
      http::unprocessable(*problem, json{{"calculationPeriod", *problem}});
    s.calculation_period = code;
  }
  return s;
}

Reply save(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  const json& body = ctx.body_object();
  // Here yearId is taken from the body, whereas read takes it from the query string.
  auto year = registration_settings::named_year(db, registration_settings::body_text(body, "yearId"));
  // The allowed levels come from the same school_cycles call that read uses for levelsStructure,
  // so save accepts exactly the levels read offers.
  Settings settings = read_settings(body, levels_of(school_cycles(class_levels(db, school_id))));
  // The answer is built from what save_settings returns, including its id, rather than by echoing
  // the request.
  auto stored = save_settings(db, school_id, year.id, settings);
  json out = settings_json(stored);
  out["message"] = "Paramètres de rémunération enregistrés";
  return out;
}

}  // namespace

// Any member of the school may read the settings; only a director may save them.
void register_routes(http::Router& r, App&) {
  r.get("/api/schools/{schoolId}/payroll-settings", Access::school(tests::any_member), read);
  r.post("/api/schools/{schoolId}/payroll-settings", Access::school(tests::director), save);
}

}  // namespace norvane::payroll_settings
