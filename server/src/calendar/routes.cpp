// The academic periods of a school's year: read with the ready-made schedules, and
// saved as a whole list.
#include <algorithm>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "calendar/rules.hpp"
#include "calendar/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "setup/academic_years.hpp"
#include "util/text.hpp"

namespace norvane::calendar {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

json period_json(const Period& p) {
  json out = {{"name", p.name}, {"type", p.type}, {"startDate", p.start_date}, {"endDate", p.end_date}};
  // Ready-made periods have no id, so the key is left out for them.
  if (p.id) out["id"] = *p.id;
  return out;
}

// The year asked for, or the year in progress when none is.
setup::AcademicYear year_of(RequestContext& ctx, const std::optional<std::string>& id) {
  // An empty id is treated as absent and falls back to the year in progress.
  auto year = id && !id->empty() ? setup::find_academic_year(*ctx.app.db, *id)
                                 : setup::current_academic_year(*ctx.app.db);
  if (!year) http::not_found("Année académique introuvable.");
  return *year;
}

json answer(RequestContext& ctx, const setup::AcademicYear& year) {
  json items = json::array();
  for (const auto& stored : periods_of(*ctx.app.db, ctx.school().school_id, year.id)) {
    json item = period_json(stored.period);
    // canDelete and the two counts let the client see which periods a save would refuse to drop.
    item["canDelete"] = stored.can_delete();
    item["assessmentsCount"] = stored.assessments_count;
    item["exercisesCount"] = stored.exercises_count;
    items.push_back(item);
  }
  json types = json::object();
  for (const auto& [key, label] : period_types()) types[key] = label;
  json schedules = json::object();
  // The ready-made schedules are computed from this year's dates on every answer and are never
  // stored.
  for (const auto& [key, periods] : default_schedules(year.start_date, year.end_date)) {
    schedules[key] = json::array();
    for (const auto& p : periods) schedules[key].push_back(period_json(p));
  }
  return {{"year", {{"id", year.id}, {"label", year.label()}, {"startDate", year.start_date}, {"endDate", year.end_date}}},
          {"items", items},
          {"types", types},
          {"defaultSchedules", schedules}};
}

Reply read(RequestContext& ctx) { return answer(ctx, year_of(ctx, ctx.query("yearId"))); }

std::string text_of(const json& item, const char* field) {
  // A missing or non-string field reads as empty, so periods_problem reports it as a blank name,
  // an unknown type or an invalid date.
  return item.contains(field) && item[field].is_string() ? text::trim(item[field].get<std::string>()) : "";
}

Reply save(RequestContext& ctx) {
  const json& body = ctx.body_object();
  // A yearId that is not a string is ignored, which selects the year in progress.
  auto year = year_of(ctx, body.contains("yearId") && body["yearId"].is_string()
                               ? std::optional(body["yearId"].get<std::string>())
                               : std::nullopt);
  if (!body.contains("periods") || !body["periods"].is_array())
    http::unprocessable("La liste des périodes est requise.", json{{"periods", "La liste des périodes est requise."}});
  std::vector<Period> periods;
  for (const auto& item : body["periods"]) {
    if (!item.is_object()) http::unprocessable("Chaque période doit être un objet.");
    Period p{std::nullopt, text_of(item, "name"), text_of(item, "type"), text_of(item, "startDate"),
             text_of(item, "endDate")};
    // A blank id marks a new period to insert.
    if (auto id = text_of(item, "id"); !id.empty()) p.id = id;
    periods.push_back(std::move(p));
  }
  // Content checks run before any database read, so a malformed list is refused without touching
  // the stored periods.
  if (auto problem = periods_problem(periods, year.start_date, year.end_date)) http::unprocessable(*problem);

  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  auto stored = periods_of(db, school_id, year.id);
  auto find_stored = [&](const std::string& id) -> const StoredPeriod* {
    for (const auto& s : stored)
      if (*s.period.id == id) return &s;
    return nullptr;
  };
  // Every id must be one of this school's periods for this year. A foreign id is refused here,
  // where the scoped update would otherwise silently match no row.
  for (std::size_t i = 0; i < periods.size(); ++i)
    if (periods[i].id && !find_stored(*periods[i].id))
      http::unprocessable("La période « " + periods[i].name + " » n'appartient pas à cette année de l'établissement.");
  for (const auto& s : stored) {
    // The optionals are compared directly: a period without an id never matches a stored one, so a
    // stored period is kept only when the request lists its id.
    bool kept = std::any_of(periods.begin(), periods.end(), [&](const Period& p) { return p.id == s.period.id; });
    // Removing a period that is in use is refused before any write, so a refused save changes
    // nothing.
    if (!kept && !s.can_delete())
      http::unprocessable("La période « " + s.period.name + " » porte des évaluations ou des exercices : elle ne peut pas être retirée.");
  }
  replace_periods(db, school_id, year.id, periods);
  // The answer is read back after the write, which gives the new periods their ids.
  json out = answer(ctx, year);
  out["message"] = "Découpage enregistré";
  return out;
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // Any member of the school may read the periods, but only a pedagogy manager may save them.
  r.get("/api/schools/{schoolId}/academic-periods", Access::school(auth::role_tests::any_member), read);
  r.put("/api/schools/{schoolId}/academic-periods", Access::school(auth::role_tests::pedagogy_manager), save);
}

}  // namespace norvane::calendar
