// The management context (director dashboard) and the teacher context.
#include <algorithm>
#include <memory>

#include "app/app.hpp"
#include "auth/access.hpp"
#include "auth/roles.hpp"
#include "auth/sessions.hpp"
#include "dashboard/teacher_statistics.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "setup/academic_years.hpp"
#include "join_requests/storage.hpp"
#include "recruitment_settings/storage.hpp"
#include "registration_settings/storage.hpp"
#include "setup/schools.hpp"
#include "timetables/storage.hpp"
#include "timetables/views.hpp"

namespace norvane::dashboard {

namespace {

using auth::SchoolAccess;
using http::Reply;
using http::RequestContext;

nlohmann::json school_choices(const std::vector<SchoolAccess>& memberships) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& m : memberships)
    out.push_back({{"id", m.school_id},
                   {"name", m.school_name},
                   {"roles", m.roles},
                   {"roleLabels", auth::role_labels(m.roles)}});
  return out;
}

std::vector<SchoolAccess> memberships_passing(store::Database& db, const std::string& user_id,
                                              const auth::RoleTest& test) {
  auto all = auth::memberships_of_user(db, user_id);
  std::vector<SchoolAccess> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const auto& m) { return test.passes(m.roles); });
  return out;
}

nlohmann::json school_json(store::Database& db, const std::string& school_id) {
  auto school = setup::find_school(db, school_id);
  if (!school) return nullptr;
  return {{"id", school->id},
          {"name", school->name},
          {"city", school->city ? nlohmann::json(*school->city) : nlohmann::json()},
          {"timeZone", school->time_zone},
          {"email", school->email ? nlohmann::json(*school->email) : nlohmann::json()},
          {"phone1", school->phone1 ? nlohmann::json(*school->phone1) : nlohmann::json()},
          {"address", school->address ? nlohmann::json(*school->address) : nlohmann::json()}};
}

// Management context: the requested school when the caller manages it; a school that
// is not (or no longer) the caller's falls back to the caller's first one, so that a
// stale selection on the client recovers. No school at all: no access.
Reply director_dashboard(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    auto schools = memberships_passing(db, ctx.user_id(), auth::role_tests::management);
    nlohmann::json out = {{"availableSchools", school_choices(schools)}};
    if (schools.empty()) {
      out["hasAccess"] = false;
      out["message"] = "Vous n'êtes rattaché à aucun établissement pour l'espace de gestion.";
      out["school"] = nullptr;
      return Reply(out);
    }
    const SchoolAccess* chosen = &schools.front();
    if (auto wanted = ctx.query("schoolId"))
      for (const auto& m : schools)
        if (m.school_id == *wanted) chosen = &m;
    out["hasAccess"] = true;
    out["message"] = nullptr;
    out["school"] = school_json(db, chosen->school_id);
    out["roles"] = chosen->roles;
    out["roleLabels"] = auth::role_labels(chosen->roles);
    out["membership"] = {{"id", chosen->membership_id}, {"roles", chosen->roles},
                         {"roleLabels", auth::role_labels(chosen->roles)}};
    if (auto user = auth::find_user_by_id(db, ctx.user_id()))
      out["user"] = {{"id", user->id}, {"firstname", user->firstname}, {"lastname", user->lastname}};
    auto year = setup::current_academic_year(db);
    out["academicYear"] = year ? nlohmann::json{{"id", year->id}, {"label", year->label()}} : nlohmann::json();
    auto requests = join_requests::pending_requests(db, chosen->school_id);
    auto counters = setup::count_staff(db, chosen->school_id);
    out["statistics"] = {{"totalStaff", counters.staff},
                         {"teacherCount", counters.teachers},
                         {"pendingRequestsCount", requests.size()}};
    out["pendingRequests"] = nlohmann::json::array();
    for (const auto& r : requests)
      out["pendingRequests"].push_back(
          {{"id", r.id},
           {"user", {{"firstname", r.firstname}, {"lastname", r.lastname}, {"email", r.email}}},
           {"roles", r.roles},
           {"roleLabels", auth::role_labels(r.roles)},
           {"message", r.message ? nlohmann::json(*r.message) : nlohmann::json()},
           {"createdAt", r.created_at}});
    // The public links shown are those the school has opened for the year in progress.
    bool registration_open = false, recruitment_open = false;
    if (year) {
      if (auto s = registration_settings::settings_of(db, chosen->school_id, year->id))
        registration_open = s->settings.online_registration_enabled;
      if (auto s = recruitment_settings::settings_of(db, chosen->school_id, year->id))
        recruitment_open = s->settings.recruitment_enabled;
    }
    out["onlineServices"] = {{"registrationEnabled", registration_open}, {"recruitmentEnabled", recruitment_open}};
    // The session QR control is configured by the presence-control family, which comes
    // later: until then it answers the defaults, off.
    out["sessionControl"] = {{"qrEnabled", false}, {"qrRequiredAtClose", false}};
    return Reply(out);
  });
}

Reply teacher_dashboard(RequestContext& ctx, timetables::DashboardWeeks& weeks) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    auto user = auth::find_user_by_id(db, ctx.user_id());
    if (!user) http::unauthorized();
    auto schools = memberships_passing(db, ctx.user_id(), auth::role_tests::teacher);
    nlohmann::json out = {
        {"user", {{"id", user->id}, {"firstname", user->firstname}, {"lastname", user->lastname}}},
        {"availableSchools", school_choices(schools)},
        {"membership", nullptr},
        {"school", nullptr},
        {"academicYear", nullptr},
        {"statistics", to_json(TeacherStatistics{})},
        {"timetable", nlohmann::json::array()},
        {"extraSessions", nlohmann::json::array()},
    };
    const SchoolAccess* chosen = nullptr;
    auto membership_id = ctx.query("membershipId");
    auto school_id = ctx.query("schoolId");
    for (const auto& m : schools) {
      if (membership_id && !membership_id->empty()) {
        if (m.membership_id == *membership_id) chosen = &m;
      } else if (school_id && !school_id->empty()) {
        if (m.school_id == *school_id) chosen = &m;
      }
    }
    // Another membership than the caller's teaching ones: the caller's own (which then
    // teaches nowhere), or a teacher seen by the management of that school; 403 otherwise.
    std::optional<SchoolAccess> viewed;
    if (membership_id && !membership_id->empty() && !chosen) {
      auto target = timetables::find_member(db, *membership_id);
      auto mine = target ? auth::membership_in_school(db, ctx.user_id(), target->school_id) : std::nullopt;
      if (!mine || (mine->membership_id != target->id && !auth::role_tests::management.passes(mine->roles)))
        http::forbidden("Vous ne pouvez consulter que votre propre tableau de bord.");
      if (mine->membership_id != target->id &&
          std::find(target->roles.begin(), target->roles.end(), auth::ROLE_TEACHER) != target->roles.end()) {
        viewed = *mine;  // the school as the caller sees it, with the teacher's membership
        viewed->membership_id = target->id;
        viewed->roles = target->roles;
        chosen = &*viewed;
        out["user"] = {{"id", target->user_id}, {"firstname", target->firstname}, {"lastname", target->lastname}};
      }
    }
    bool asked = (membership_id && !membership_id->empty()) || (school_id && !school_id->empty());
    if (!asked && !schools.empty()) chosen = &schools.front();
    if (!chosen) {
      out["hasAccess"] = false;
      out["message"] = schools.empty() ? "Vous n'êtes enseignant dans aucun établissement."
                                       : "Vous n'avez pas accès à ce tableau de bord.";
      return Reply(out);
    }
    out["hasAccess"] = true;
    out["message"] = nullptr;
    out["membership"] = {{"id", chosen->membership_id}, {"roleLabels", auth::role_labels(chosen->roles)}};
    out["school"] = school_json(db, chosen->school_id);
    // The week holds the host and plain slots of the year: a joint lesson shows and counts once.
    timetables::DashboardWeeks::Week week;
    if (auto year = setup::current_academic_year(db)) {
      out["academicYear"] = {{"id", year->id}, {"label", year->label()}, {"startYear", year->start_year},
                             {"endYear", year->end_year}};
      week = weeks.week(db, chosen->school_id, chosen->membership_id, year->id);
    }
    out["statistics"] = to_json(compute_teacher_statistics(week.figures));
    if (!week.text) return Reply(out);
    // The week is kept already written: it takes the place of the empty list in the
    // answer's text. Keys are written once each, and a quote inside a text value is
    // escaped, so the first `"timetable":[]` is the key's.
    std::string text = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string empty = "\"timetable\":[]";
    text.replace(text.find(empty), empty.size(), "\"timetable\":" + *week.text);
    return Reply::raw_body(200, std::move(text), "application/json; charset=utf-8");
  });
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // Both answer from the caller's own memberships only.
  r.get("/api/dashboard/director", http::Access::signed_in(), director_dashboard);
  auto weeks = std::make_shared<timetables::DashboardWeeks>();  // this instance's kept weeks
  r.get("/api/dashboard/teacher", http::Access::signed_in(),
        [weeks](RequestContext& ctx) { return teacher_dashboard(ctx, *weeks); });
}

}  // namespace norvane::dashboard
