// Classes, their groups, the course catalogue and the class syllabi.
#include <algorithm>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/catalogue.hpp"
#include "classrooms/group_members.hpp"
#include "classrooms/rules.hpp"
#include "classrooms/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/paging.hpp"
#include "http/validation.hpp"
#include "setup/academic_years.hpp"
#include "util/text.hpp"

namespace norvane::classrooms {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

const std::string kSaved = "Les matières et coefficients ont été enregistrés.";

// Built field by field: lists answer tens of rows, and an initializer list would copy
// every value once more.
json classroom_json(const Classroom& c) {
  // A level code missing from the catalogue yields null cycle and levelLabel instead of failing.
  const Level* level = find_level(c.identity.level);
  json out = json::object();
  out["id"] = c.id;
  out["name"] = short_name(c.identity);
  out["fullName"] = full_name(c.identity);
  out["cycle"] = level ? json(level->cycle) : json();
  out["level"] = c.identity.level;
  out["levelLabel"] = level ? json(level->label) : json();
  out["series"] = c.identity.series ? json(*c.identity.series) : json();
  out["section"] = c.identity.section ? json(*c.identity.section) : json();
  return out;
}

nlohmann::ordered_json series_option(const Series& s) {
  return {{"code", s.code},
          {"label", s.label},
          {"category", s.category},
          {"categoryLabel", s.category_label},
          {"levels", s.levels}};
}

// The class form's configuration. Cycles and levels keep the catalogue's order, which
// the form shows: the answer is written with ordered keys.
Reply config_answer(const std::optional<std::vector<std::string>>& enabled, const std::vector<std::string>& in_use_codes) {
  // ordered_json keeps insertion order, which is the catalogue order. Plain nlohmann::json would
  // sort keys alphabetically and reorder cycles and levels.
  nlohmann::ordered_json by_cycle = nlohmann::ordered_json::object(), cycle_labels = nlohmann::ordered_json::object(),
                         level_labels = nlohmann::ordered_json::object();
  std::vector<std::string> all_levels, requiring;
  for (const auto& cycle : cycles()) {
    by_cycle[cycle.code] = cycle.levels;
    cycle_labels[cycle.code] = cycle.label;
  }
  for (const auto& level : levels()) {
    all_levels.push_back(level.code);
    level_labels[level.code] = level.label;
    if (level.requires_series) requiring.push_back(level.code);
  }
  nlohmann::ordered_json options = nlohmann::ordered_json::array(), in_use = nlohmann::ordered_json::array();
  // No enabled list means the school offers every series. Otherwise the catalogue is filtered to
  // the enabled codes, keeping catalogue order.
  for (const auto& s : series_catalogue())
    if (!enabled || std::find(enabled->begin(), enabled->end(), s.code) != enabled->end())
      options.push_back(series_option(s));
  // Codes in use that the catalogue does not know are dropped from seriesInUse.
  for (const auto& code : in_use_codes)
    if (const Series* s = find_series(code)) in_use.push_back(series_option(*s));
  nlohmann::ordered_json out = {{"levels", all_levels},         {"levelsByCycle", by_cycle},
                                {"cycleLabels", cycle_labels},   {"levelLabels", level_labels},
                                {"levelsRequiringSeries", requiring}, {"seriesOptions", options},
                                {"seriesInUse", in_use}};
  // The ordered document is serialized here and sent as raw text, so its key order reaches the
  // client.
  return Reply::raw_body(200, out.dump(), "application/json; charset=utf-8");
}

Reply school_config(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  return config_answer(enabled_series(db, school_id), series_in_use(db, school_id));
}

// With no school, all series are offered and none are reported as in use.
Reply global_config(RequestContext&) { return config_answer(std::nullopt, {}); }

Reply list(RequestContext& ctx) {
  std::optional<std::int64_t> limit;
  http::PageRequest page;
  // Pickers send no limit and get every class; the table pages them.
  if (ctx.query("limit")) {
    // With a limit, the page and the limit are both parsed, and that page's offset is applied.
    page = http::parse_page_request(ctx.query("page"), ctx.query("limit"));
    limit = page.limit;
  } else if (ctx.query("page")) {
    // A page without a limit is still parsed but leaves limit empty, so every class is returned
    // from offset 0.
    page = http::parse_page_request(ctx.query("page"), std::nullopt);
  }
  auto result = list_classrooms(*ctx.app.db, ctx.school().school_id, ctx.query("search").value_or(""), limit,
                                limit ? page.offset() : 0);
  json items = json::array();
  for (const auto& c : result.items) items.push_back(classroom_json(c));
  http::PageRequest view = page;
  // An unpaged answer is described as one page whose size is the total, clamped to at least 1.
  // Zero classes gives the view {1, 1}.
  if (!limit) view = {1, std::max<std::int64_t>(result.total, 1)};
  json out = json::object();
  out["items"] = std::move(items);
  out["view"] = http::page_view(result.total, view);
  return out;
}

// Level, series and section from the body; empty series and section read as none.
ClassIdentity read_identity(RequestContext& ctx) {
  http::BodyReader body(ctx.body_object());
  auto level = body.text("level", {.label = "Niveau", .required = true, .max_length = 20,
                                   .required_message = "Le niveau est requis"});
  auto series = body.text("series", {.label = "Série / Filière", .max_length = 20});
  auto section = body.text("section", {.label = "Groupe", .max_length = 20});
  body.finish();
  ClassIdentity c{*level, std::nullopt, std::nullopt};
  // Empty strings stay absent, so identity checks compare "no series" rather than "".
  if (series && !series->empty()) c.series = *series;
  if (section && !section->empty()) c.section = *section;
  return c;
}

void check_identity(RequestContext& ctx, const std::string& school_id, const ClassIdentity& c,
                    const std::optional<Classroom>& current) {
  // On update, the class's present identity goes into the policy given to series_problem alongside
  // the school's enabled series.
  SeriesPolicy policy{enabled_series(*ctx.app.db, school_id), std::nullopt};
  if (current) policy.current = current->identity;
  if (auto problem = series_problem(c, policy)) http::unprocessable(*problem, json{{"series", *problem}});
  // Passing the current class's id lets an update that keeps the same identity avoid conflicting
  // with itself.
  if (identity_taken(*ctx.app.db, school_id, c, current ? std::optional(current->id) : std::nullopt))
    http::conflict("Cette classe existe déjà");
}

Reply create(RequestContext& ctx) {
  ClassIdentity c = read_identity(ctx);
  const std::string& school_id = ctx.school().school_id;
  check_identity(ctx, school_id, c, std::nullopt);
  auto id = insert_classroom(*ctx.app.db, school_id, c);
  // The reply is built from the new id and the identity sent, without rereading the row.
  return Reply(classroom_json({id, school_id, c}), 201);
}

Reply update(RequestContext& ctx) {
  // The class's own school_id is used for the checks. Access to the class is granted through the
  // "classroom" record resolver.
  auto current = find_classroom(*ctx.app.db, ctx.param("id"));
  if (!current) http::not_found("Classe introuvable.");
  ClassIdentity c = read_identity(ctx);
  check_identity(ctx, current->school_id, c, current);
  update_classroom(*ctx.app.db, current->id, c);
  return classroom_json({current->id, current->school_id, c});
}

Reply remove(RequestContext& ctx) {
  const std::string& id = ctx.param("id");
  // deletion_blocker returns the message to send when something still depends on the class.
  if (auto blocker = deletion_blocker(*ctx.app.db, id)) http::conflict(*blocker);
  delete_classroom(*ctx.app.db, id);
  return json{{"message", "Classe supprimée avec succès"}};
}

Reply read_series(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  // usage pairs a series code with its count. A series with no pair keeps a count of 0.
  auto usage = series_usage(db, school_id);
  auto enabled = enabled_series(db, school_id);
  json items = json::array();
  for (const auto& s : series_catalogue()) {
    std::int64_t count = 0;
    for (const auto& [code, n] : usage)
      if (code == s.code) count = n;
    items.push_back({{"code", s.code},
                     {"label", s.label},
                     {"category", s.category},
                     {"categoryLabel", s.category_label},
                     {"levels", s.levels},
                     {"usageCount", count}});
  }
  json level_labels = json::object();
  for (const auto& l : levels()) level_labels[l.code] = l.label;
  return json{{"items", items},
              {"allEnabled", !enabled.has_value()},
              {"enabledCodes", enabled ? json(*enabled) : json::array()},
              {"levelLabels", level_labels}};
}

Reply save_series(RequestContext& ctx) {
  const json& body = ctx.body_object();
  // Codes must be strings. Duplicates are dropped and first-seen order is kept: ["C","D","C"]
  // gives ["C","D"].
  if (!body.contains("codes") || !body["codes"].is_array())
    http::unprocessable("La liste des séries est requise.", json{{"codes", "La liste des séries est requise."}});
  std::vector<std::string> codes;
  for (const auto& c : body["codes"]) {
    if (!c.is_string()) http::unprocessable("Chaque série doit être donnée par son code.");
    if (std::find(codes.begin(), codes.end(), c.get<std::string>()) == codes.end()) codes.push_back(c.get<std::string>());
  }
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  // The selection is checked against the school's current series usage before it is stored.
  if (auto problem = series_selection_problem(codes, series_usage(db, school_id))) http::unprocessable(*problem);
  set_enabled_series(db, school_id, codes);
  return json{{"message", "Séries / filières enregistrées"}};
}

json group_json(const Group& g) { return {{"id", g.id}, {"name", g.name}, {"timetablesCount", g.timetables_count}}; }

std::string read_group_name(RequestContext& ctx) {
  http::BodyReader body(ctx.body_object());
  auto name = body.text("name", {.label = "Nom du groupe", .required = true, .max_length = 100,
                                 .required_message = "Le nom du groupe est requis"});
  body.finish();
  return *name;
}

Reply list_groups(RequestContext& ctx) {
  json items = json::array();
  for (const auto& g : groups_of_classroom(*ctx.app.db, ctx.param("id"))) items.push_back(group_json(g));
  return json{{"items", items}};
}

constexpr const char* kGroupTaken = "Un groupe porte déjà ce nom dans cette classe.";

Reply create_group(RequestContext& ctx) {
  const std::string name = read_group_name(ctx);
  const std::string& classroom_id = ctx.param("id");
  if (group_name_taken(*ctx.app.db, classroom_id, name, std::nullopt)) http::conflict(kGroupTaken);
  auto id = insert_group(*ctx.app.db, classroom_id, name);
  // A new group has no timetable slots, hence the count of 0.
  return Reply(group_json({id, classroom_id, name, 0}), 201);
}

Reply rename(RequestContext& ctx) {
  auto group = find_group(*ctx.app.db, ctx.param("id"));
  if (!group) http::not_found("Groupe introuvable.");
  const std::string name = read_group_name(ctx);
  if (group_name_taken(*ctx.app.db, group->classroom_id, name, group->id)) http::conflict(kGroupTaken);
  rename_group(*ctx.app.db, group->id, name);
  // The local copy takes the new name so the reply reflects it without another query.
  group->name = name;
  return group_json(*group);
}

Reply remove_group(RequestContext& ctx) {
  auto group = find_group(*ctx.app.db, ctx.param("id"));
  if (!group) http::not_found("Groupe introuvable.");
  // A group referenced by timetable slots cannot be deleted until those slots are removed.
  if (group->timetables_count > 0)
    http::conflict("Ce groupe est utilisé par des créneaux d'emploi du temps. Supprimez d'abord ces créneaux.");
  delete_group(*ctx.app.db, group->id);
  return json{{"message", "Groupe supprimé"}};
}

// The pupils of the class for the year in progress, each with its group.
json group_students_json(RequestContext& ctx) {
  json items = json::array();
  // Without a current academic year, the list is empty.
  auto year = setup::current_academic_year(*ctx.app.db);
  if (year)
    for (const auto& row : group_students(*ctx.app.db, ctx.param("id"), year->id)) {
      json item = json::object();
      item["registrationId"] = row.registration_id;
      item["groupId"] = row.group_id ? json(*row.group_id) : json();
      item["student"] = {{"fullname", row.fullname}};
      items.push_back(std::move(item));
    }
  json out = json::object();
  out["items"] = std::move(items);
  return out;
}

Reply list_group_students(RequestContext& ctx) { return group_students_json(ctx); }

// Applies the changed pupils of the distribution, all or none.
Reply assign_group_students(RequestContext& ctx) {
  const json& body = ctx.body_object();
  if (!body.contains("assignments") || !body["assignments"].is_array())
    http::unprocessable("La répartition est requise.", json{{"assignments", "La répartition est requise."}});
  std::vector<GroupAssignment> assignments;
  for (const auto& item : body["assignments"]) {
    if (!item.is_object() || !item.contains("registrationId") || !item["registrationId"].is_string())
      http::unprocessable("Chaque élève de la répartition doit être désigné par son inscription.");
    GroupAssignment a{item["registrationId"].get<std::string>(), std::nullopt};
    // A missing or null groupId means the pupil leaves any group. Any other non-string value is
    // rejected.
    if (item.contains("groupId") && !item["groupId"].is_null()) {
      if (!item["groupId"].is_string()) http::unprocessable("Le groupe doit être désigné par son identifiant.");
      a.group_id = item["groupId"].get<std::string>();
    }
    assignments.push_back(std::move(a));
  }
  auto& db = *ctx.app.db;
  const std::string& classroom_id = ctx.param("id");
  std::vector<std::string> registrations, groups;
  // Without a current year, no registration counts as part of the class when the assignments are
  // validated.
  if (auto year = setup::current_academic_year(db))
    for (const auto& row : group_students(db, classroom_id, year->id)) registrations.push_back(row.registration_id);
  for (const auto& g : groups_of_classroom(db, classroom_id)) groups.push_back(g.id);
  // Every assignment is checked against the class's registrations and groups before any row is
  // written.
  if (auto problem = group_assignments_problem(assignments, registrations, groups)) http::unprocessable(*problem);
  assign_groups(db, assignments);
  // The distribution is reread after the writes, so the reply shows the stored state.
  json out = group_students_json(ctx);
  out["message"] = "Répartition enregistrée";
  return out;
}

json course_json(const Course& c) { return {{"id", c.id}, {"name", c.name}, {"code", c.code}}; }

Reply courses(RequestContext& ctx) {
  // The search matches a trimmed, lowercased substring of the course name or code. An empty search
  // returns the whole catalogue.
  const std::string needle = text::to_lower_ascii(text::trim(ctx.query("search").value_or("")));
  json items = json::array();
  for (const auto& c : course_catalogue())
    if (needle.empty() || text::to_lower_ascii(c.name).find(needle) != std::string::npos ||
        text::to_lower_ascii(c.code).find(needle) != std::string::npos)
      items.push_back(course_json(c));
  return json{{"items", items}};
}

json syllabus_json(const std::vector<SyllabusEntry>& entries) {
  json out = json::array();
  int order = 0;
  // coefficient is converted from hundredths (150 gives 1.5). sortOrder is the 0-based position in
  // the list.
  for (const auto& e : entries)
    out.push_back({{"courseId", e.course_id},
                   {"coefficient", e.coefficient_hundredths / 100.0},
                   {"optional", e.optional},
                   {"sortOrder", order++}});
  return out;
}

// The class named by the request, which must be one of the route's school.
Classroom classroom_of_school(RequestContext& ctx, const std::optional<std::string>& id) {
  if (!id || id->empty()) http::unprocessable("La classe est requise.", json{{"classroomId", "La classe est requise."}});
  auto c = find_classroom(*ctx.app.db, *id);
  // A class belonging to another school is reported as not found, like a missing one.
  if (!c || c->school_id != ctx.school().school_id) http::not_found("Classe introuvable.");
  return *c;
}

setup::AcademicYear year_named(RequestContext& ctx, const std::optional<std::string>& id) {
  if (!id || id->empty())
    http::unprocessable("L'année académique est requise.", json{{"yearId", "L'année académique est requise."}});
  auto year = setup::find_academic_year(*ctx.app.db, *id);
  if (!year) http::not_found("Année académique introuvable.");
  return *year;
}

Reply read_syllabus(RequestContext& ctx) {
  Classroom c = classroom_of_school(ctx, ctx.query("classroomId"));
  auto year = year_named(ctx, ctx.query("yearId"));
  std::vector<SyllabusEntry> tmpl;
  // The level template is converted to syllabus entries so that syllabus_json can render it like
  // the stored syllabus.
  for (const auto& line : level_template(c.identity.level))
    tmpl.push_back({line.course_id, line.coefficient_hundredths, line.optional});
  json catalogue = json::array();
  for (const auto& course : course_catalogue()) catalogue.push_back(course_json(course));
  return json{{"items", syllabus_json(syllabus_of(*ctx.app.db, c.id, year.id))},
              {"courses", catalogue},
              {"levelTemplate", syllabus_json(tmpl)}};
}

Reply save_syllabus(RequestContext& ctx) {
  const json& body = ctx.body_object();
  // A missing or non-string field reads as empty, which classroom_of_school and year_named report
  // as required.
  auto text_field = [&](const char* name) -> std::optional<std::string> {
    if (!body.contains(name) || !body[name].is_string()) return std::nullopt;
    return body[name].get<std::string>();
  };
  Classroom c = classroom_of_school(ctx, text_field("classroomId"));
  auto year = year_named(ctx, text_field("yearId"));
  if (!body.contains("courses") || !body["courses"].is_array())
    http::unprocessable("La liste des matières est requise.", json{{"courses", "La liste des matières est requise."}});
  struct Sent {
    SyllabusEntry entry;
    std::int64_t sort_order;
  };
  std::vector<Sent> sent;
  for (const auto& item : body["courses"]) {
    if (!item.is_object() || !item.contains("courseId") || !item["courseId"].is_string())
      http::unprocessable("Chaque matière doit indiquer sa matière (courseId).");
    const std::string course_id = item["courseId"].get<std::string>();
    const Course* course = find_course(course_id);
    // Courses not in the catalogue get a generic name in the coefficient error message.
    const std::string name = course ? course->name : std::string("cette matière");
    std::optional<int> coefficient;
    if (item.contains("coefficient") && item["coefficient"].is_number())
      coefficient = coefficient_hundredths(item["coefficient"].get<double>());
    if (!coefficient)
      http::unprocessable("Le coefficient de « " + name + " » doit être supérieur à 0 et au plus 99.");
    bool optional = item.contains("optional") && item["optional"].is_boolean() && item["optional"].get<bool>();
    // An item without an integer sortOrder takes its index in the request, so it keeps its arrival
    // position.
    std::int64_t order = item.contains("sortOrder") && item["sortOrder"].is_number_integer()
                             ? item["sortOrder"].get<std::int64_t>()
                             : static_cast<std::int64_t>(sent.size());
    sent.push_back({{course_id, *coefficient, optional}, order});
  }
  // The sort is stable, so equal sortOrder values keep arrival order. Orders 2, 0, 0 give the
  // second item, then the third, then the first.
  std::stable_sort(sent.begin(), sent.end(), [](const Sent& a, const Sent& b) { return a.sort_order < b.sort_order; });
  std::vector<SyllabusEntry> entries;
  for (const auto& s : sent) entries.push_back(s.entry);
  // The sorted list is validated as a whole before it replaces the class's syllabus for the year.
  if (auto problem = syllabus_problem(entries)) http::unprocessable(*problem);
  replace_syllabus(*ctx.app.db, c.id, year.id, entries);
  return json{{"message", kSaved}};
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // These names are the ones that Access::record refers to below, mapping a class or group id to
  // its school.
  r.resolver("classroom", school_of_classroom);
  r.resolver("classroom-group", school_of_group);

  // These two routes need only a signed-in user: the configuration and the course catalogue do not
  // depend on a school.
  r.get("/api/classrooms/config", Access::signed_in(), global_config);
  r.get("/api/courses", Access::signed_in(), courses);
  r.get("/api/schools/{schoolId}/classrooms/config", Access::school(tests::any_member), school_config);
  r.get("/api/schools/{schoolId}/classrooms", Access::school(tests::any_member), list, {.cached_per_school = true});
  r.post("/api/schools/{schoolId}/classrooms", Access::school(tests::pedagogy_manager), create);
  r.patch("/api/classrooms/{id}", Access::record(tests::pedagogy_manager, "classroom"), update);
  r.del("/api/classrooms/{id}", Access::record(tests::pedagogy_manager, "classroom"), remove);

  r.get("/api/classrooms/{id}/groups", Access::record(tests::any_member, "classroom"), list_groups);
  r.post("/api/classrooms/{id}/groups", Access::record(tests::pedagogy_manager, "classroom"), create_group);
  r.patch("/api/classroom-groups/{id}", Access::record(tests::pedagogy_manager, "classroom-group"), rename);
  r.del("/api/classroom-groups/{id}", Access::record(tests::pedagogy_manager, "classroom-group"), remove_group);
  r.get("/api/classrooms/{id}/group-students", Access::record(tests::any_member, "classroom"), list_group_students);
  r.put("/api/classrooms/{id}/group-students", Access::record(tests::pedagogy_manager, "classroom"),
        assign_group_students);

  r.get("/api/schools/{schoolId}/series", Access::school(tests::any_member), read_series);
  // Only the director role may change a school's enabled series, while any member may read them.
  r.put("/api/schools/{schoolId}/series", Access::school(tests::director), save_series);

  r.get("/api/schools/{schoolId}/classroom-courses", Access::school(tests::any_member), read_syllabus);
  r.put("/api/schools/{schoolId}/classroom-courses", Access::school(tests::pedagogy_manager), save_syllabus);
}

}  // namespace norvane::classrooms
