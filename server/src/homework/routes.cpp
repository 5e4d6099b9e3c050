// Exercises given by a teacher to a class for a course and period, the pupils who did
// them, and the punishments a teacher gives to pupils of their classes. A teacher changes
// only their own records, in the classes and courses of their live slots; the management
// of the school reads them.
#include <map>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/catalogue.hpp"
#include "classrooms/storage.hpp"
#include "homework/rules.hpp"
#include "homework/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "setup/academic_years.hpp"
#include "timetables/storage.hpp"

namespace norvane::homework {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

const char* const kClassNotFound = "Classe introuvable.";
const char* const kExerciseNotFound = "Exercice introuvable.";
const char* const kPunishmentNotFound = "Punition introuvable.";
const char* const kNotYourCourse = "Vous n'enseignez pas cette matière dans cette classe.";
// The most completion rows accepted in one save request; a longer list is refused whole, with the
// same message as a malformed one.
constexpr std::size_t kMaxCompletionRows = 1000;

// Turns an absent value into JSON null, so optional fields are always present in reply objects.
json nullable(const std::optional<std::string>& v) { return v ? json(*v) : json(); }
json nullable(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(); }

// Management is decided by the role test on the caller's membership in the current school; it
// reads records that teachers cannot.
bool is_management(const RequestContext& ctx) { return tests::management.passes(ctx.school().roles); }

// The class named in a body, checked against the caller's membership of its school (404
// outside it, so that other schools' classes stay invisible).
classrooms::Classroom class_of_body(RequestContext& ctx, const std::string& classroom_id) {
  auto c = classrooms::find_classroom(*ctx.app.db, classroom_id);
  if (!c) http::not_found(kClassNotFound);
  // A missing class and a class of another school both get the same 404 message.
  ctx.require_school(c->school_id, kClassNotFound);
  return *c;
}

void require_own_membership(const RequestContext& ctx, const std::string& membership_id, const char* message) {
  // Compares with the caller's membership in the current school, so a teacher can act only under
  // their own membership id.
  if (membership_id != ctx.school().membership_id) http::forbidden(message);
}

// Courses are looked up in the catalogue, not in the database; an unknown id answers 404.
void require_course(const std::string& course_id) {
  if (!classrooms::find_course(course_id)) http::not_found("Matière introuvable.");
}

PeriodRow period_of_school(store::Database& db, const std::string& period_id, const std::string& school_id) {
  auto period = find_period(db, period_id);
  // A period of another school is reported as missing rather than forbidden.
  if (!period || period->school_id != school_id) http::not_found("Période introuvable.");
  return *period;
}

// An optional text: absent or null is none, blank is none.
std::optional<std::string> optional_text(http::BodyReader& reader, const std::string& field, const std::string& label,
                                         std::size_t max_length) {
  auto text = reader.text(field, {.label = label, .max_length = max_length});
  // An empty string counts as no text, so "" and null both leave the field empty.
  if (text && text->empty()) return std::nullopt;
  return text;
}

// An optional date: absent, null or "" is none.
std::optional<std::string> optional_date(const json& body, http::BodyReader& reader, const std::string& field,
                                         const std::string& label) {
  auto it = body.find(field);
  // An empty string is taken as no date without being parsed; any other value, absent or null
  // included, goes to the reader as a date that is not required.
  if (it != body.end() && it->is_string() && it->get<std::string>().empty()) return std::nullopt;
  return reader.date(field, label, false);
}

// ---- exercises ----

json exercise_json(const Exercise& e) {
  json out = json::object();
  out["id"] = e.id;
  out["title"] = e.fields.title;
  out["description"] = nullable(e.fields.description);
  out["date"] = e.fields.date;
  out["dueDate"] = nullable(e.fields.due_date);
  out["completionCount"] = e.completion_count;
  out["totalStudents"] = e.total_students;
  out["courseId"] = e.course_id;
  out["classroomId"] = e.classroom_id;
  out["periodId"] = e.period_id;
  out["membershipId"] = e.membership_id;
  return out;
}

// Shared by every exercise route: an unknown id answers 404 before any ownership check.
Exercise exercise_or_404(store::Database& db, const std::string& id) {
  auto e = find_exercise(db, id);
  if (!e) http::not_found(kExerciseNotFound);
  return *e;
}

// Only the membership that gave the exercise may change it, delete it or record its completions;
// management gets no exception here.
void require_exercise_owner(const RequestContext& ctx, const Exercise& e) {
  require_own_membership(ctx, e.membership_id, "Seul l'enseignant qui a donné l'exercice peut le modifier.");
}

// GET /api/courses/{courseId}/classrooms/{classroomId}/exercises?periodId
Reply list_exercises(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  // The listing runs inside db.read, like the other GET handlers here.
  return db.read([&] {
    const std::string& classroom_id = ctx.param("classroomId");
    const std::string& course_id = ctx.param("courseId");
    auto period_id = ctx.query("periodId");
    // The period is required, and an empty value counts as missing.
    if (!period_id || period_id->empty())
      http::unprocessable("La période est requise.", json{{"periodId", "La période est requise."}});
    require_course(course_id);
    // The period must belong to the caller's school; its year is the one used for the teaching
    // check.
    const auto period = period_of_school(db, *period_id, ctx.school().school_id);
    // Management reads any class's exercises; a teacher needs a live slot of this course in this
    // class in the period's year.
    if (!is_management(ctx) &&
        !teaches_course(db, ctx.school().membership_id, classroom_id, course_id, period.year_id))
      http::forbidden(kNotYourCourse);
    json items = json::array();
    for (const auto& e : exercises_of(db, classroom_id, course_id, period.id)) items.push_back(exercise_json(e));
    return Reply(json{{"items", std::move(items)}});
  });
}

// POST /api/exercises
Reply create_exercise(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  // All fields are read first; the database checks only start after reader.finish().
  auto classroom_id = reader.id("classroomId", "Classe", true);
  auto course_id = reader.text("courseId", {.label = "Matière", .required = true, .max_length = 64});
  auto period_id = reader.id("periodId", "Période", true);
  auto membership_id = reader.id("membershipId", "Enseignant", true);
  auto title = reader.text("title", {.label = "Titre", .required = true, .max_length = kMaxTitleLength,
                                     .required_message = "Le titre est requis"});
  auto date = reader.date("date", "Date", true);
  auto due_date = optional_date(body, reader, "dueDate", "Date limite");
  auto description = optional_text(reader, "description", "Description", kMaxDescriptionLength);
  reader.finish();

  // Checks run in this order: the class is in the caller's school, the membership is the caller's
  // own, the course is known, the period belongs to the class's school, and then there is a
  // teaching slot in that period's year.
  const auto c = class_of_body(ctx, *classroom_id);
  require_own_membership(ctx, *membership_id, "Vous ne pouvez donner un exercice qu'en votre nom.");
  require_course(*course_id);
  const auto period = period_of_school(db, *period_id, c.school_id);
  if (!teaches_course(db, *membership_id, c.id, *course_id, period.year_id)) http::forbidden(kNotYourCourse);
  // The due date is checked against the date once both are parsed, and the problem text becomes
  // the dueDate field error.
  if (auto problem = due_date_problem(*date, due_date)) http::unprocessable(*problem, json{{"dueDate", *problem}});

  Exercise e;
  e.school_id = c.school_id;
  e.classroom_id = c.id;
  e.course_id = *course_id;
  e.period_id = period.id;
  e.membership_id = *membership_id;
  e.fields = {*title, description, *date, due_date};
  const std::string id = insert_exercise(db, e);
  // Read back after the insert, so the reply has the stored row with its counts, in the same shape
  // as the listing.
  return Reply(exercise_json(exercise_or_404(db, id)), 201);
}

// PATCH /api/exercises/{id}: the fields sent; a null or empty due date or description
// clears it.
Reply update_exercise_route(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  // Only keys present in the body are read, so a PATCH of just the title leaves the date as
  // stored.
  std::optional<std::string> title, date;
  if (body.contains("title"))
    title = reader.text("title", {.label = "Titre", .required = true, .max_length = kMaxTitleLength,
                                  .required_message = "Le titre est requis"});
  if (body.contains("date")) date = reader.date("date", "Date", true);
  auto due_date = optional_date(body, reader, "dueDate", "Date limite");
  auto description = optional_text(reader, "description", "Description", kMaxDescriptionLength);
  reader.finish();

  const auto e = exercise_or_404(db, ctx.param("id"));
  require_exercise_owner(ctx, e);
  // Starts from the stored fields and lays over them what was sent.
  ExerciseFields fields = e.fields;
  if (title) fields.title = *title;
  if (date) fields.date = *date;
  // The key's presence decides: a dueDate of null or "" clears it, and a missing key keeps the
  // stored one.
  if (body.contains("dueDate")) fields.due_date = due_date;
  if (body.contains("description")) fields.description = description;
  // Checked on the merged fields, so moving the date alone can be refused because of the stored
  // due date.
  if (auto problem = due_date_problem(fields.date, fields.due_date))
    http::unprocessable(*problem, json{{"dueDate", *problem}});
  update_exercise(db, e.id, fields);
  return Reply(exercise_json(exercise_or_404(db, e.id)));
}

// DELETE /api/exercises/{id}: with its completions.
Reply delete_exercise_route(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const auto e = exercise_or_404(db, ctx.param("id"));
  require_exercise_owner(ctx, e);
  // Takes the same exercise lock as save_completions before deleting the exercise with its
  // completions.
  lock_exercise(db, e.id);
  delete_exercise(db, e.id);
  return Reply(json{{"message", "Exercice supprimé"}});
}

json completion_json(const CompletionRow& c) {
  json out = json::object();
  out["studentId"] = c.student_id;
  out["firstname"] = c.firstname;
  out["lastname"] = c.lastname;
  out["registrationId"] = c.registration_id;
  // Pupils with no completion row yet get an empty string rather than null.
  out["completionId"] = c.completion_id.value_or("");
  out["isCompleted"] = c.completed;
  out["completedAt"] = nullable(c.completed_at);
  out["comment"] = nullable(c.comment);
  return out;
}

// GET /api/exercises/{id}/completions: one row per pupil of the class.
Reply list_completions(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    const auto e = exercise_or_404(db, ctx.param("id"));
    // Management reads any exercise's completions; anyone else must be the teacher who gave it.
    if (!is_management(ctx)) require_exercise_owner(ctx, e);
    json items = json::array();
    for (const auto& c : completion_rows(db, e)) items.push_back(completion_json(c));
    json out = json::object();
    out["exercise"] = exercise_json(e);
    out["items"] = std::move(items);
    return Reply(out);
  });
}

// POST /api/exercises/{id}/completions {completions: [{studentId, isCompleted, comment}]}:
// every row is checked against the class's roster before anything is written; a pupil
// sent twice takes the last row.
Reply save_completions(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  const auto e = exercise_or_404(db, ctx.param("id"));
  require_exercise_owner(ctx, e);

  const char* not_list = "completions doit être une liste de {studentId, isCompleted, comment}.";
  auto list = body.find("completions");
  if (list == body.end() || !list->is_array()) http::unprocessable(not_list, json{{"completions", not_list}});
  // More than 1000 rows is refused before the lock is taken or anything is read.
  if (list->size() > kMaxCompletionRows) http::unprocessable(not_list, json{{"completions", not_list}});

  // The exercise is locked before the roster is read, and the lock stays while the rows are
  // written.
  lock_exercise(db, e.id);
  std::map<std::string, std::string> roster;  // pupil -> registration
  // The roster pairs each pupil with their registration, and that registration is written with
  // each change.
  for (const auto& c : completion_rows(db, e)) roster.emplace(c.student_id, c.registration_id);

  // changes keeps the last row for each pupil, while order keeps the order in which pupils first
  // appear: [A done, B, A not done] saves A as not done and then B, with savedCount 2.
  std::map<std::string, CompletionChange> changes;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& row = (*list)[i];
    // Errors are keyed by the row's position, for example completions[2].
    const std::string where = "completions[" + std::to_string(i) + "]";
    if (!row.is_object()) http::unprocessable(not_list, json{{where, not_list}});
    http::BodyReader reader(row);
    auto student_id = reader.text("studentId", {.label = "Élève", .required = true, .max_length = 64});
    auto completed = reader.boolean("isCompleted", "Fait", true);
    auto comment = optional_text(reader, "comment", "Commentaire", kMaxCommentLength);
    reader.finish();
    auto it = roster.find(*student_id);
    // A pupil who is not on the roster refuses the whole request; nothing has been written yet,
    // since the saves happen after the loop.
    if (it == roster.end()) {
      const std::string refused = "Un élève de la liste n'est pas inscrit dans cette classe.";
      http::unprocessable(refused, json{{where, refused}});
    }
    if (!changes.count(*student_id)) order.push_back(*student_id);
    changes[*student_id] = {*student_id, it->second, *completed, comment};
  }
  for (const auto& id : order) save_completion(db, e.id, changes[id]);
  json out = json::object();
  out["message"] = "Suivi enregistré";
  // Counts distinct pupils, not the rows sent.
  out["savedCount"] = order.size();
  return Reply(out);
}

// ---- punishments ----

json punishment_json(const Punishment& p) {
  json out = json::object();
  out["id"] = p.id;
  out["type"] = p.fields.type;
  // Each code is sent with its label, taken from the same list it is validated against.
  out["typeLabel"] = label_of(punishment_types(), p.fields.type);
  out["status"] = p.status;
  out["statusLabel"] = label_of(punishment_statuses(), p.status);
  out["reason"] = p.fields.reason;
  out["description"] = nullable(p.fields.description);
  out["date"] = p.fields.date;
  out["dueDate"] = nullable(p.fields.due_date);
  out["pointsToDeduct"] = nullable(p.fields.points);
  out["student"] = {{"id", p.student_id}, {"firstname", p.firstname}, {"lastname", p.lastname}};
  json course;
  // With no course the field is null; a course id missing from the catalogue is shown with the id
  // as its name.
  if (p.course_id) {
    const auto* c = classrooms::find_course(*p.course_id);
    course = {{"id", *p.course_id}, {"name", c ? c->name : *p.course_id}};
  }
  out["course"] = course;
  out["classroomId"] = p.classroom_id;
  out["membershipId"] = p.membership_id;
  return out;
}

Punishment punishment_or_404(store::Database& db, const std::string& id) {
  auto p = find_punishment(db, id);
  if (!p) http::not_found(kPunishmentNotFound);
  return *p;
}

// Used for update and delete; management cannot change another teacher's punishments.
void require_punishment_owner(const RequestContext& ctx, const Punishment& p) {
  require_own_membership(ctx, p.membership_id, "Seul l'enseignant qui a donné la punition peut la modifier.");
}

// The fields of a full change or a creation, checked together.
PunishmentFields read_punishment_fields(const json& body, http::BodyReader& reader) {
  PunishmentFields f;
  // Type, reason and date are required; points and due date are checked against the type and date
  // only after everything is read.
  auto type = reader.one_of("type", codes(punishment_types()), "Type", true);
  auto reason = reader.text("reason", {.label = "Motif", .required = true, .max_length = kMaxReasonLength,
                                       .required_message = "Le motif est requis"});
  auto date = reader.date("date", "Date", true);
  f.due_date = optional_date(body, reader, "dueDate", "Date limite");
  f.description = optional_text(reader, "description", "Description", kMaxDescriptionLength);
  f.points = reader.integer("pointsToDeduct", {.label = "Points à retenir"});
  reader.finish();
  f.type = *type;
  f.reason = *reason;
  f.date = *date;
  // Whether points are allowed depends on the type, as judged by points_problem.
  if (auto problem = points_problem(f.type, f.points)) http::unprocessable(*problem, json{{"pointsToDeduct", *problem}});
  if (auto problem = due_date_problem(f.date, f.due_date)) http::unprocessable(*problem, json{{"dueDate", *problem}});
  return f;
}

// GET /api/classrooms/{id}/punishments[?membershipId]: a teacher reads their own;
// the management reads anyone's, or the whole class without membershipId.
Reply list_punishments(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    std::optional<std::string> membership_id = ctx.query("membershipId");
    // An empty membershipId is the same as none.
    if (membership_id && membership_id->empty()) membership_id.reset();
    // Teachers may name only themselves and are then held to their own membership, so they see
    // only their own punishments even without the parameter.
    if (!is_management(ctx)) {
      if (membership_id && *membership_id != ctx.school().membership_id)
        http::forbidden("Vous ne pouvez consulter que vos propres punitions.");
      membership_id = ctx.school().membership_id;
    }
    json items = json::array();
    for (const auto& p : punishments_of(db, ctx.param("id"), membership_id))
      items.push_back(punishment_json(p));
    return Reply(json{{"items", std::move(items)}});
  });
}

// POST /api/punishments: given by the caller to a pupil of a class they teach this year,
// in one of their courses there when a course is named.
Reply create_punishment(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  auto classroom_id = reader.id("classroomId", "Classe", true);
  auto course_id = reader.text("courseId", {.label = "Matière", .max_length = 64});
  // An empty courseId gives a punishment with no course.
  if (course_id && course_id->empty()) course_id.reset();
  auto student_id = reader.text("studentId", {.label = "Élève", .required = true, .max_length = 64,
                                              .required_message = "Veuillez sélectionner un élève"});
  auto membership_id = reader.id("membershipId", "Enseignant", true);
  // A punishment marked done while its creation still waited offline arrives with its status.
  auto status = reader.one_of("status", codes(punishment_statuses()), "Statut", false);
  // Reads and checks the shared fields and calls finish(), so all body errors come before the
  // access checks below.
  PunishmentFields fields = read_punishment_fields(body, reader);

  const auto c = class_of_body(ctx, *classroom_id);
  require_own_membership(ctx, *membership_id, "Vous ne pouvez donner une punition qu'en votre nom.");
  // Teaching and enrolment are checked against the current academic year, not a period.
  auto year = setup::current_academic_year(db);
  if (!year) http::conflict("Aucune année académique n'est en cours.");
  // A named course needs a slot of that course in the class; with no course, any slot in the class
  // is enough.
  if (course_id) {
    require_course(*course_id);
    if (!teaches_course(db, *membership_id, c.id, *course_id, year->id)) http::forbidden(kNotYourCourse);
  } else if (!timetables::teaches_in_classroom(db, *membership_id, c.id, year->id)) {
    http::forbidden("Vous n'enseignez pas dans cette classe.");
  }
  bool on_roster = false;
  // The pupil must be enrolled in the class this year; the whole roster is scanned.
  for (const auto& s : timetables::classroom_students(db, c.id, year->id))
    if (s.student_id == *student_id) on_roster = true;
  if (!on_roster) {
    const char* refused = "Cet élève n'est pas inscrit dans cette classe.";
    http::unprocessable(refused, json{{"studentId", refused}});
  }

  Punishment p;
  p.school_id = c.school_id;
  p.classroom_id = c.id;
  p.course_id = course_id;
  p.student_id = *student_id;
  p.membership_id = *membership_id;
  // Without a status in the body, a new punishment starts as pending.
  p.status = status.value_or("pending");
  p.fields = std::move(fields);
  const std::string id = insert_punishment(db, p);
  // Read back so the reply has the pupil's names and the labels, as in the listing.
  return Reply(punishment_json(punishment_or_404(db, id)), 201);
}

// PATCH /api/punishments/{id}: the full change (type, reason, date, dueDate, description,
// pointsToDeduct, and status when sent), or only {status}.
Reply update_punishment_route(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  // Only a body whose one key is status takes the short form; status together with anything else
  // needs every field.
  const bool status_only = body.contains("status") && body.size() == 1;
  // Status is required in the short form and optional in the full one.
  auto status = reader.one_of("status", codes(punishment_statuses()), "Statut", status_only);
  std::optional<PunishmentFields> fields;
  if (!status_only) fields = read_punishment_fields(body, reader);
  reader.finish();

  const auto p = punishment_or_404(db, ctx.param("id"));
  require_punishment_owner(ctx, p);
  // The fields are written first, then the status when it was sent, and the row is read back for
  // the reply.
  if (fields) update_punishment(db, p.id, *fields);
  if (status) set_punishment_status(db, p.id, *status);
  return Reply(punishment_json(punishment_or_404(db, p.id)));
}

// DELETE /api/punishments/{id}
Reply delete_punishment_route(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const auto p = punishment_or_404(db, ctx.param("id"));
  require_punishment_owner(ctx, p);
  delete_punishment(db, p.id);
  return Reply(json{{"message", "Punition supprimée"}});
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // The resolvers give the school of an exercise or punishment id for the record access checks
  // below.
  r.resolver("exercise", school_of_exercise);
  r.resolver("punishment", school_of_punishment);

  r.get("/api/courses/{courseId}/classrooms/{classroomId}/exercises",
        Access::record(tests::any_member, "classroom", "classroomId"), list_exercises);
  // Only sign-in is checked here because the class comes from the body; the handler checks the
  // school itself through class_of_body.
  r.post("/api/exercises", Access::signed_in(), create_exercise);
  r.patch("/api/exercises/{id}", Access::record(tests::any_member, "exercise"), update_exercise_route);
  r.del("/api/exercises/{id}", Access::record(tests::any_member, "exercise"), delete_exercise_route);
  r.get("/api/exercises/{id}/completions", Access::record(tests::any_member, "exercise"), list_completions);
  // Any member of the exercise's school passes this check; the handler then allows only the
  // teacher who gave the exercise.
  r.post("/api/exercises/{id}/completions", Access::record(tests::any_member, "exercise"), save_completions);

  r.get("/api/classrooms/{id}/punishments", Access::record(tests::any_member, "classroom"), list_punishments);
  // As with exercises, the class is in the body, so the school and teaching checks happen in the
  // handler.
  r.post("/api/punishments", Access::signed_in(), create_punishment);
  r.patch("/api/punishments/{id}", Access::record(tests::any_member, "punishment"), update_punishment_route);
  r.del("/api/punishments/{id}", Access::record(tests::any_member, "punishment"), delete_punishment_route);
}

}  // namespace norvane::homework
