// Weekly timetable slots: teacher assignments, the teacher's and the class's weeks, the
// deletion of a slot, and the pupils of a class for its teachers.
#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/catalogue.hpp"
#include "classrooms/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "setup/academic_years.hpp"
#include "teachers/contract_type.hpp"
#include "timetables/rules.hpp"
#include "timetables/storage.hpp"
#include "timetables/views.hpp"

namespace norvane::timetables {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

// An exact match of the role string within the list.
bool holds(const std::vector<std::string>& roles, std::string_view role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// Tested against the roles held in the request's current school.
bool is_management(const RequestContext& ctx) { return tests::management.passes(ctx.school().roles); }

setup::AcademicYear current_year(store::Database& db) {
  auto year = setup::current_academic_year(db);
  // The dereference below relies on http::conflict not returning.
  if (!year) http::conflict("Aucune année académique n'est en cours.");
  return *year;
}

// The hourly rate as sent: whole francs, as a JSON integer or a text of digits.
std::optional<std::int64_t> read_hourly_rate(const json& body, http::BodyReader& reader) {
  // An absent or null rate means no rate.
  if (!body.contains("hourlyRate") || body["hourlyRate"].is_null()) return std::nullopt;
  const json& v = body["hourlyRate"];
  const std::string refused = "Le tarif horaire doit être un nombre entier de francs, positif ou nul.";
  // Example: 1500 gives 1500; an unsigned value above 1,000,000,000 is refused.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() <= 1'000'000'000ULL) return static_cast<std::int64_t>(v.get<std::uint64_t>());
  } else if (v.is_number_integer()) {
    // Only negative values fall through to refusal here.
    if (v.get<std::int64_t>() >= 0) return v.get<std::int64_t>();
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    // A float is accepted only when whole and within 0 to 1e9: 2500.0 gives 2500, while 2500.5 is
    // refused.
    if (d >= 0 && d <= 1e9 && std::floor(d) == d) return static_cast<std::int64_t>(d);
  } else if (v.is_string()) {
    // An empty string counts as no rate, like null.
    if (v.get<std::string>().empty()) return std::nullopt;
    if (auto rate = parse_hourly_rate(v.get<std::string>()); rate && *rate <= 1'000'000'000) return rate;
  }
  // Every case that was not accepted ends here, recording the field error on the reader.
  reader.fail("hourlyRate", refused);
  return std::nullopt;
}

std::vector<std::string> read_joint_ids(const json& body, http::BodyReader& reader) {
  std::vector<std::string> out;
  // An absent or null list means there is no joint course.
  if (!body.contains("jointClassroomIds") || body["jointClassroomIds"].is_null()) return out;
  const json& v = body["jointClassroomIds"];
  if (!v.is_array()) {
    reader.fail("jointClassroomIds", "Les classes du cours commun doivent être une liste.");
    return out;
  }
  for (const auto& id : v) {
    // One bad element clears the whole list and records a single error.
    if (!id.is_string() || id.get<std::string>().empty() || id.get<std::string>().size() > 64) {
      reader.fail("jointClassroomIds", "Chaque classe du cours commun doit être désignée par son identifiant.");
      return {};
    }
    out.push_back(id.get<std::string>());
  }
  return out;
}

classrooms::Classroom classroom_of_school(store::Database& db, const std::string& id, const std::string& school_id,
                                          const std::string& message) {
  auto c = classrooms::find_classroom(db, id);
  // An unknown id and a classroom of another school give the same not-found reply.
  if (!c || c->school_id != school_id) http::not_found(message);
  return *c;
}

// POST /api/schools/{schoolId}/teacher-assignments: one slot, or a joint course (a host
// slot plus one guest slot per guest class), checked against the live week under the
// school's timetable lock.
Reply create_assignment(RequestContext& ctx) {
  // Order of steps: read the body, check the schedule and joint-course shape, resolve each record
  // within the school, then take the lock, check for clashes and insert.
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  auto membership_id = reader.text("membershipId", {.label = "Enseignant", .required = true, .max_length = 64,
                                                    .required_message = "L'enseignant est requis."});
  auto classroom_id = reader.text("classroomId", {.label = "Classe", .required = true, .max_length = 64,
                                                  .required_message = "La classe est requise."});
  auto course_id = reader.text("courseId", {.label = "Matière", .required = true, .max_length = 64,
                                            .required_message = "La matière est requise."});
  auto group_id = reader.text("groupId", {.label = "Groupe", .max_length = 64});
  if (group_id && group_id->empty()) group_id.reset();  // the whole class
  auto day = reader.integer("dayOfWeek", {.label = "Jour de la semaine", .required = true,
                                          .required_message = "Le jour de la semaine est requis."});
  auto start = reader.text("startTime", {.label = "Heure de début", .required = true, .max_length = 8,
                                         .required_message = "L'heure de début est requise."});
  auto end = reader.text("endTime", {.label = "Heure de fin", .required = true, .max_length = 8,
                                     .required_message = "L'heure de fin est requise."});
  auto rate = read_hourly_rate(body, reader);
  auto guest_ids = read_joint_ids(body, reader);
  reader.finish();
  // The field named is the first one found invalid in the order day, start, end; when day and
  // start are both valid, endTime carries the problem.
  if (auto problem = schedule_problem(*day, *start, *end)) {
    const char* field = !valid_day(*day) ? "dayOfWeek" : !parse_time(*start) ? "startTime" : "endTime";
    http::unprocessable(*problem, json{{field, *problem}});
  }
  // The host, group and guest combination is checked before any database lookup.
  if (auto problem = joint_problem(*classroom_id, group_id, guest_ids))
    http::unprocessable(*problem, json{{"jointClassroomIds", *problem}});

  // With no current year the request stops with 409 before any record is looked up.
  const auto year = current_year(db);
  auto member = find_member(db, *membership_id);
  // A membership of another school answers not found, like an unknown one.
  if (!member || member->school_id != school_id) http::not_found("Enseignant introuvable.");
  if (!holds(member->roles, auth::ROLE_TEACHER))
    http::unprocessable("Ce membre de l'établissement n'est pas enseignant.",
                        json{{"membershipId", "Ce membre de l'établissement n'est pas enseignant."}});
  const auto host = classroom_of_school(db, *classroom_id, school_id, "Classe introuvable.");
  std::optional<classrooms::Group> group;
  if (group_id) {
    group = classrooms::find_group(db, *group_id);
    // The group must exist and belong to this school, and only then to the chosen class.
    if (!group || classrooms::school_of_group(db, *group_id) != school_id) http::not_found("Groupe introuvable.");
    if (group->classroom_id != host.id)
      http::unprocessable("Ce groupe n'appartient pas à la classe choisie.",
                          json{{"groupId", "Ce groupe n'appartient pas à la classe choisie."}});
  }
  // The course is checked against the catalogue only.
  if (!classrooms::find_course(*course_id))
    http::unprocessable("Matière introuvable.", json{{"courseId", "Matière introuvable."}});
  std::vector<classrooms::Classroom> guests;
  for (const auto& id : guest_ids)
    guests.push_back(classroom_of_school(db, id, school_id, "Classe du cours commun introuvable."));

  NewSlot slot;
  slot.membership_id = member->id;
  slot.classroom_id = host.id;
  slot.classroom_name = classrooms::full_name(host.identity);
  slot.group_id = group_id;
  slot.group_name = group ? group->name : "";
  for (const auto& g : guests) slot.guests.push_back({g.id, classrooms::full_name(g.identity)});
  slot.day = static_cast<int>(*day);
  // schedule_problem has already accepted both times, so parse_time yields a value here.
  slot.start = *parse_time(*start);
  slot.end = *parse_time(*end);

  // The school's timetable lock is taken before the day's live slots are read, so the clash check
  // and the inserts below run under it.
  lock_school_timetable(db, school_id);
  // The host and every guest class: live_slots_of_day gathers that day's slots of the teacher and
  // of these classes for find_clash.
  std::vector<std::string> reached = {host.id};
  for (const auto& g : guests) reached.push_back(g.id);
  if (auto clash = find_clash(slot, live_slots_of_day(db, year.id, slot.day, member->id, reached)))
    http::conflict(clash->message);

  // The rate is the host's alone: the lesson is paid once.
  NewRow row{school_id, year.id, member->id, host.id, group_id, *course_id, slot.day, slot.start, slot.end,
             kept_hourly_rate(teachers::contract_type_of(db, member->id, year.id), rate), std::nullopt};
  // kept_hourly_rate keeps or drops the sent rate according to the teacher's contract type for the
  // year.
  const std::string host_id = insert_slot(db, row);
  for (const auto& g : guests) {
    NewRow guest = row;
    guest.classroom_id = g.id;
    // Each guest copies the host row, placed in its own class, with no rate and linked to the host
    // id.
    guest.hourly_rate.reset();
    guest.host_slot_id = host_id;
    insert_slot(db, guest);
  }
  json created = json::object();
  // The reply is the host slot as it appears in the teacher's week; if it is not found, only the
  // message is sent.
  for (auto& item : teacher_items(db, member->id, year.id))
    if (item["id"] == host_id) created = std::move(item);
  created["message"] = "Affectation créée avec succès";
  return Reply(created, 201);
}

// GET /api/memberships/{id}/timetables: the teacher's own week, or any teacher's for the
// school's management.
Reply teacher_week(RequestContext& ctx) {
  const std::string& membership_id = ctx.param("id");
  // Access is limited to the teacher's own membership or to management.
  if (ctx.school().membership_id != membership_id && !is_management(ctx)) http::forbidden();
  auto& db = *ctx.app.db;
  return db.read([&] {
    json out = json::object();
    auto year = setup::current_academic_year(db);
    // No current year gives an empty week, not an error.
    out["items"] = year ? teacher_items(db, membership_id, year->id) : json::array();
    return Reply(out);
  });
}

// Management of the class's school, or a teacher holding a slot in the class that year.
void require_class_reader(RequestContext& ctx, store::Database& db, const std::string& classroom_id,
                          const std::optional<setup::AcademicYear>& year) {
  // Management passes without any slot check.
  if (is_management(ctx)) return;
  if (year && teaches_in_classroom(db, ctx.school().membership_id, classroom_id, year->id)) return;
  http::forbidden("Vous n'enseignez pas dans cette classe.");
}

// GET /api/classrooms/{id}/timetables
Reply classroom_week(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    const std::string& classroom_id = ctx.param("id");
    auto year = setup::current_academic_year(db);
    require_class_reader(ctx, db, classroom_id, year);
    // Access is checked before the classroom exists, so for a non-manager an unknown id answers
    // forbidden, not not found.
    auto c = classrooms::find_classroom(db, classroom_id);
    if (!c) http::not_found("Classe introuvable.");
    json out = json::object();
    out["classroom"] = {{"id", c->id}, {"fullName", classrooms::full_name(c->identity)}};
    out["items"] = year ? classroom_items(db, c->id, year->id) : json::array();
    return Reply(out);
  });
}

// GET /api/classrooms/{id}/students[?yearId]: the active registrations of the year (the
// current one by default), unpaged.
Reply classroom_students_list(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    const std::string& classroom_id = ctx.param("id");
    std::optional<setup::AcademicYear> year;
    // An empty yearId counts as absent.
    if (auto wanted = ctx.query("yearId"); wanted && !wanted->empty()) {
      year = setup::find_academic_year(db, *wanted);
      if (!year) http::not_found("Année académique introuvable.");
    } else {
      year = setup::current_academic_year(db);
    }
    // Teaching is checked in the chosen year, not always the current one.
    require_class_reader(ctx, db, classroom_id, year);
    json items = json::array();
    if (year)
      for (const auto& s : classroom_students(db, classroom_id, year->id)) {
        json item = json::object();
        item["id"] = s.student_id;
        item["firstname"] = s.firstname;
        item["lastname"] = s.lastname;
        item["registrationId"] = s.registration_id;
        item["idNumber"] = s.id_number;
        item["gender"] = nullptr;  // pupils' records hold no gender
        // null when the pupil is in no group.
        item["groupId"] = s.group_id ? json(*s.group_id) : json();
        items.push_back(std::move(item));
      }
    json out = json::object();
    out["items"] = std::move(items);
    return Reply(out);
  });
}

// DELETE /api/timetables/{id}: a host slot takes its guests with it; a guest slot leaves
// its joint course alone. Deleting a slot already deleted answers the same success.
Reply remove(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  auto slot = find_slot(db, ctx.param("id"));
  // An unknown slot answers not found before the lock is taken.
  if (!slot) http::not_found("Créneau introuvable.");
  lock_school_timetable(db, ctx.school().school_id);
  delete_slot(db, *slot);
  return json{{"message", "Affectation supprimée"}};
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // These resolvers let Access::record find the school of a slot or a membership from the route's
  // id.
  r.resolver("timetable-slot", school_of_slot);
  r.resolver("timetable-membership", school_of_membership);

  r.post("/api/schools/{schoolId}/teacher-assignments", Access::school(tests::pedagogy_manager), create_assignment);
  r.get("/api/memberships/{id}/timetables", Access::record(tests::any_member, "timetable-membership"), teacher_week);
  r.get("/api/classrooms/{id}/timetables", Access::record(tests::any_member, "classroom"), classroom_week);
  r.get("/api/classrooms/{id}/students", Access::record(tests::any_member, "classroom"), classroom_students_list);
  r.del("/api/timetables/{id}", Access::record(tests::pedagogy_manager, "timetable-slot"), remove);
}

}  // namespace norvane::timetables
