// Class sessions: starting a slot's session (by its teacher, or by a follower of the school
// on the teacher's behalf), reading and changing it, the roll call, the offline sessions a
// device's queue replays, the school's monitoring list and a teacher's history.
//
// Routes that name their slot in the body (start, sync, start on behalf) and the history
// (membership in the query) are open to signed-in callers and find the owning school from
// that record: a caller outside it gets 404, as for any school route.
#include <cmath>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "class_sessions/rules.hpp"
#include "class_sessions/storage.hpp"
#include "classrooms/catalogue.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "setup/schools.hpp"
#include "store/shared_state.hpp"
#include "timetables/storage.hpp"
#include "timetables/rules.hpp"
#include "timetables/views.hpp"

namespace norvane::class_sessions {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

constexpr std::size_t kMaxSyncSessions = 50;
constexpr std::size_t kMaxMarks = 500;
constexpr std::size_t kMaxContent = 10000;
constexpr std::size_t kMaxComment = 500;

json course_json(const std::string& id) {
  const classrooms::Course* course = classrooms::find_course(id);
  return {{"id", id}, {"name", course ? course->name : id}};
}

std::string course_name(const std::string& id) {
  const classrooms::Course* course = classrooms::find_course(id);
  return course ? course->name : id;
}

json time_json(const std::string& date, const std::optional<std::string>& hhmm) {
  return hhmm ? json(date_time(date, *hhmm)) : json();
}

// The ClassSession answer: the session, its slot's times, its class and course, and one
// attendance row per pupil of the roster (`unmarked` without a mark), then the marks of
// pupils who have left the roster since.
json session_json(store::Database& db, const Session& s) {
  auto slot = find_slot(db, s.slot_id);
  if (!slot) http::not_found("Créneau introuvable.");
  auto pupils = roster(db, *slot);
  auto marks = marks_of(db, s.id);
  json out = json::object();
  out["id"] = s.id;
  out["timetableId"] = s.slot_id;
  out["classroomId"] = s.classroom_id;
  out["membershipId"] = s.membership_id;
  out["sessionDate"] = s.session_date;
  out["status"] = s.status;
  out["lessonContent"] = s.lesson_content;
  out["teacherArrivalTime"] = time_json(s.session_date, s.arrival);
  out["teacherDepartureTime"] = time_json(s.session_date, s.departure);
  out["scheduledStartTime"] = timetables::format_time(slot->start);
  out["scheduledEndTime"] = timetables::format_time(slot->end);
  out["startTimeLocked"] = s.arrival_locked;
  out["startCheckStatus"] = s.start_check_status;
  out["startCheckLabel"] = start_check_label(s.start_check_status);
  out["clientId"] = s.client_id ? json(*s.client_id) : json();
  out["course"] = course_json(s.course_id);
  out["classroom"] = timetables::classroom_json(slot->classroom_id, slot->classroom);
  out["group"] = slot->group_id ? json{{"id", *slot->group_id}, {"name", slot->group_name}} : json();
  // A joint course names the classes whose pupils make up its roster.
  json joint;
  if (auto course_slots = timetables::joint_course_slots(db, {slot->id}); course_slots.size() > 1) {
    json classes = json::array();
    for (const auto& cs : course_slots) classes.push_back(timetables::classroom_json(cs.classroom_id, cs.classroom));
    joint = json{{"classrooms", std::move(classes)}};
  }
  out["joint"] = std::move(joint);
  json rows = json::array();
  auto row = [](const std::string& id, const std::string& student, const std::string& first, const std::string& last,
                const std::optional<std::string>& registration, const std::string& status,
                const std::optional<std::string>& late, const std::optional<std::string>& comment) {
    return json{{"id", id},
                {"studentId", student},
                {"student", {{"id", student}, {"firstname", first}, {"lastname", last}}},
                {"registrationId", registration ? json(*registration) : json()},
                {"status", status},
                {"lateArrivalTime", late ? json(*late) : json()},
                {"comment", comment ? json(*comment) : json()}};
  };
  std::vector<bool> shown(marks.size(), false);
  for (const auto& p : pupils) {
    bool found = false;
    for (std::size_t i = 0; i < marks.size() && !found; ++i)
      if (marks[i].mark.student_id == p.student_id) {
        const auto& m = marks[i];
        rows.push_back(row(m.id, p.student_id, p.firstname, p.lastname, p.registration_id, m.mark.status,
                           m.mark.late_time, m.mark.comment));
        shown[i] = found = true;
      }
    if (!found)
      rows.push_back(row("", p.student_id, p.firstname, p.lastname, p.registration_id, "unmarked", std::nullopt,
                         std::nullopt));
  }
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (!shown[i]) {
      const auto& m = marks[i];
      rows.push_back(row(m.id, m.mark.student_id, m.firstname, m.lastname, m.registration_id, m.mark.status,
                         m.mark.late_time, m.mark.comment));
    }
  out["attendances"] = std::move(rows);
  return out;
}

// The slot named in a body, checked against the caller's membership of its school (404
// outside it); a guest slot of a joint course leads to its host, which holds the session.
Slot slot_of_body(RequestContext& ctx, const std::string& slot_id) {
  auto& db = *ctx.app.db;
  auto slot = find_slot(db, slot_id);
  if (!slot) http::not_found("Créneau introuvable.");
  ctx.require_school(slot->school_id, "Créneau introuvable.");
  if (slot->host_slot_id) {
    slot = find_slot(db, *slot->host_slot_id);
    if (!slot) http::not_found("Créneau introuvable.");
  }
  return *slot;
}

DateWindow window_of(store::Database& db, const Slot& slot) {
  return {setup::school_today(db, slot.school_id), slot.day, slot.year_start, slot.year_end};
}

std::vector<std::string> roster_ids(const std::vector<Pupil>& pupils) {
  std::vector<std::string> ids;
  ids.reserve(pupils.size());
  for (const auto& p : pupils) ids.push_back(p.student_id);
  return ids;
}

// A time field of a body: absent → nullopt; null or "" → cleared; else HH:MM or the
// session's date-time, checked.
std::optional<std::optional<std::string>> read_time(const json& body, const std::string& field,
                                                    const std::string& date, const std::string& label,
                                                    http::BodyReader& reader) {
  if (!body.contains(field)) return std::nullopt;
  const json& v = body[field];
  if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) return std::optional<std::string>();
  if (v.is_string())
    if (auto hhmm = read_clock_time(v.get<std::string>(), date)) return std::optional<std::string>(*hhmm);
  reader.fail(field, label + " doit être une heure valide (HH:MM).");
  return std::nullopt;
}

// The roll call of a body: [{studentId, status, lateArrivalTime?, comment?}].
std::vector<Mark> read_marks(const json& body, http::BodyReader& reader, bool required) {
  std::vector<Mark> out;
  if (!body.contains("attendances") || body["attendances"].is_null()) {
    if (required) reader.fail("attendances", "La liste des présences est requise.");
    return out;
  }
  const json& list = body["attendances"];
  if (!list.is_array() || list.size() > kMaxMarks) {
    reader.fail("attendances", "Les présences doivent être une liste d'au plus " + std::to_string(kMaxMarks) +
                                   " élèves.");
    return out;
  }
  for (const auto& item : list) {
    const char* refused = "Chaque présence doit désigner un élève et un statut (present, absent ou late).";
    if (!item.is_object() || !item.contains("studentId") || !item["studentId"].is_string() ||
        item["studentId"].get<std::string>().empty() || item["studentId"].get<std::string>().size() > 64 ||
        !item.contains("status") || !item["status"].is_string() ||
        !is_mark_status(item["status"].get<std::string>())) {
      reader.fail("attendances", refused);
      return {};
    }
    Mark m{item["studentId"].get<std::string>(), item["status"].get<std::string>(), std::nullopt, std::nullopt};
    if (item.contains("lateArrivalTime") && !item["lateArrivalTime"].is_null()) {
      const json& late = item["lateArrivalTime"];
      if (!late.is_string() || !timetables::parse_time(late.get<std::string>())) {
        reader.fail("attendances", "L'heure d'arrivée d'un élève en retard doit être au format HH:MM.");
        return {};
      }
      m.late_time = late.get<std::string>();
    }
    if (item.contains("comment") && !item["comment"].is_null()) {
      if (!item["comment"].is_string() || item["comment"].get<std::string>().size() > kMaxComment) {
        reader.fail("attendances", "Un commentaire doit être un texte d'au plus 500 caractères.");
        return {};
      }
      m.comment = item["comment"].get<std::string>();
      if (m.comment->empty()) m.comment.reset();
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<std::string> read_content(const json& body, http::BodyReader& reader) {
  if (!body.contains("lessonContent") || body["lessonContent"].is_null()) return std::nullopt;
  const json& v = body["lessonContent"];
  if (!v.is_string() || v.get<std::string>().size() > kMaxContent) {
    reader.fail("lessonContent", "Les notions abordées doivent être un texte d'au plus 10 000 caractères.");
    return std::nullopt;
  }
  return v.get<std::string>();
}

void refuse(const Merge& m) {
  if (m.outcome == Merge::Outcome::Refused) http::unprocessable(m.problem);
}

// POST /api/sessions/start {timetableId, sessionDate}: the slot's teacher gets the
// session of the slot and date, started now when there is none yet. A second start (or
// two at once) answers the same session, whatever its status.
Reply start(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  http::BodyReader reader(ctx.body_object());
  auto slot_id = reader.text("timetableId", {.label = "Créneau", .required = true, .max_length = 64,
                                             .required_message = "Le créneau est requis."});
  auto date = reader.date("sessionDate", "Date de la séance", true);
  reader.finish();
  const Slot slot = slot_of_body(ctx, *slot_id);
  if (ctx.school().membership_id != slot.membership_id)
    http::forbidden("Seul l'enseignant du créneau peut démarrer cette séance.");
  lock_occurrence(db, slot.id, *date);
  if (auto existing = session_of_slot(db, slot.id, *date)) return Reply(session_json(db, *existing), 200);
  if (slot.deleted) http::conflict("Ce créneau a été supprimé de l'emploi du temps.");
  if (auto problem = date_problem(DateUse::Start, *date, window_of(db, slot)))
    http::unprocessable(*problem, json{{"sessionDate", *problem}});
  Session created = insert_session(db, slot, *date, {});
  return Reply(session_json(db, created), 201);
}

// The session addressed by the path, for its own teacher only.
Session own_session(RequestContext& ctx) {
  auto session = find_session(*ctx.app.db, ctx.param("id"));
  if (!session) http::not_found("Séance introuvable.");
  if (session->membership_id != ctx.school().membership_id)
    http::forbidden("Seul l'enseignant de la séance peut la modifier.");
  return *session;
}

// GET /api/sessions/{id}: the session's teacher, or the management of its school. Another
// teacher of the school gets 403.
Reply read(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    auto session = find_session(db, ctx.param("id"));
    if (!session) http::not_found("Séance introuvable.");
    if (session->membership_id != ctx.school().membership_id && !tests::management.passes(ctx.school().roles))
      http::forbidden("Cette séance est celle d'un autre enseignant.");
    return Reply(session_json(db, *session));
  });
}

// Applies a change of the session's own teacher: a closed session answers 409, so that a
// stale queued autosave cannot overwrite the final record.
Reply change_session(RequestContext& ctx, const Session& session, const Change& change) {
  auto& db = *ctx.app.db;
  lock_occurrence(db, session.slot_id, session.session_date);
  auto slot = find_slot(db, session.slot_id);
  if (!slot) http::not_found("Créneau introuvable.");
  auto pupils = roster(db, *slot);
  auto current = find_session(db, session.id);
  if (!current) http::not_found("Séance introuvable.");
  Merge m = merge(stored_state(*current, marks_of(db, session.id)), roster_ids(pupils), change);
  if (m.outcome == Merge::Outcome::AlreadyClosed)
    http::conflict(current->status == kCancelled ? "Séance annulée" : kAlreadyCompleted);
  refuse(m);
  if (m.changes_anything()) apply(db, *current, m, pupils);
  json out = session_json(db, *find_session(db, session.id));
  if (m.complete) out["message"] = "Séance terminée avec succès";
  return Reply(out);
}

// PATCH /api/sessions/{id} {teacherArrivalTime?, teacherDepartureTime?, lessonContent?,
// status?}: a locked arrival (scan or staff start) is kept as it is and the answer shows it;
// `completed` closes the session once its closing checks pass.
Reply update(RequestContext& ctx) {
  const Session session = own_session(ctx);
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  Change change;
  change.arrival = read_time(body, "teacherArrivalTime", session.session_date, "L'heure d'arrivée", reader);
  change.departure = read_time(body, "teacherDepartureTime", session.session_date, "L'heure de départ", reader);
  change.lesson_content = read_content(body, reader);
  auto status = reader.one_of("status", {kInProgress, kCompleted}, "Statut", false);
  reader.finish();
  change.complete = status && *status == kCompleted;
  return change_session(ctx, session, change);
}

// PATCH /api/sessions/{id}/attendances {attendances: [...]}: marks upserted per pupil of
// the roster; a pupil outside it refuses the change.
Reply mark(RequestContext& ctx) {
  const Session session = own_session(ctx);
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  Change change;
  change.marks = read_marks(body, reader, true);
  change.strict_roster = true;
  reader.finish();
  return change_session(ctx, session, change);
}

// One offline session as the device's queue sends it.
struct SyncItem {
  std::string client_id, slot_id, date;
  Change change;
};

SyncItem read_sync_item(const json& payload, std::size_t index) {
  if (!payload.is_object()) http::unprocessable("Chaque séance synchronisée doit être un objet.");
  http::BodyReader reader(payload);
  SyncItem item;
  auto client = reader.text("clientId", {.label = "Identifiant hors-ligne", .required = true, .max_length = 64});
  auto slot = reader.text("timetableId", {.label = "Créneau", .required = true, .max_length = 64});
  auto date = reader.date("sessionDate", "Date de la séance", true);
  auto status = reader.one_of("status", {kInProgress, kCompleted}, "Statut", true);
  auto content = read_content(payload, reader);
  item.change.marks = read_marks(payload, reader, false);
  if (date) {
    item.change.arrival = read_time(payload, "teacherArrivalTime", *date, "L'heure d'arrivée", reader);
    item.change.departure = read_time(payload, "teacherDepartureTime", *date, "L'heure de départ", reader);
  }
  reader.finish();
  item.client_id = *client;
  item.slot_id = *slot;
  item.date = *date;
  // The device sends the content only when it is not blank: a blank one keeps the stored.
  if (content && content->find_first_not_of(" \t\r\n") != std::string::npos) item.change.lesson_content = content;
  // A time the device left out or cleared keeps the stored one.
  if (item.change.arrival && !*item.change.arrival) item.change.arrival.reset();
  if (item.change.departure && !*item.change.departure) item.change.departure.reset();
  item.change.complete = *status == kCompleted;
  (void)index;
  return item;
}

// Finds the session of an offline payload (by its client id, else by slot and date) and
// merges the payload into it, or creates it. With `write` false, only the checks run.
json sync_one(RequestContext& ctx, const SyncItem& item, bool write) {
  auto& db = *ctx.app.db;
  auto slot = find_slot(db, item.slot_id);
  if (!slot) http::not_found("Créneau introuvable.");
  auto member = ctx.services.memberships.membership(db, ctx.user_id(), slot->school_id);
  if (!member) http::not_found("Créneau introuvable.");
  if (slot->host_slot_id) {
    slot = find_slot(db, *slot->host_slot_id);
    if (!slot) http::not_found("Créneau introuvable.");
  }
  if (member->membership_id != slot->membership_id)
    http::forbidden("Seul l'enseignant du créneau peut enregistrer cette séance.");
  if (write) lock_occurrence(db, slot->id, item.date);
  auto session = session_of_client(db, item.client_id);
  if (session && (session->slot_id != slot->id || session->session_date != item.date))
    http::unprocessable("Cette séance hors-ligne ne correspond pas à ce créneau et à cette date.");
  if (!session) session = session_of_slot(db, slot->id, item.date);
  json result = {{"clientId", item.client_id}, {"sessionId", session ? json(session->id) : json()}};
  if (session && session->status != kInProgress) {
    result["outcome"] = session->status == kCompleted ? "already_completed" : "cancelled";
    return result;
  }
  if (auto problem = date_problem(DateUse::Sync, item.date, window_of(db, *slot)))
    http::unprocessable(*problem, json{{"sessionDate", *problem}});
  if (!session && slot->deleted) http::conflict("Ce créneau a été supprimé de l'emploi du temps.");
  auto pupils = roster(db, *slot);
  Merge m = merge(session ? stored_state(*session, marks_of(db, session->id)) : Stored{}, roster_ids(pupils),
                  item.change);
  refuse(m);
  result["ignoredStudentIds"] = m.ignored_students;
  result["outcome"] = session ? "merged" : "created";
  if (!write) return result;
  if (!session) session = insert_session(db, *slot, item.date, {.client_id = item.client_id});
  else if (!session->client_id) set_client_id(db, session->id, item.client_id);
  if (m.changes_anything()) apply(db, *session, m, pupils);
  result["sessionId"] = session->id;
  store::bump_school_version(db, slot->school_id);
  return result;
}

// POST /api/sessions/sync {sessions: [payload]}: each session in its own transaction, in
// order. Several sessions are all checked first, so that a refused one leaves the others
// unapplied too. A closed session is left untouched and answered `already_completed`.
Reply sync(RequestContext& ctx) {
  const json& body = ctx.body_object();
  if (!body.contains("sessions") || !body["sessions"].is_array() || body["sessions"].empty() ||
      body["sessions"].size() > kMaxSyncSessions)
    http::unprocessable("La synchronisation attend une liste de 1 à " + std::to_string(kMaxSyncSessions) +
                        " séances.");
  std::vector<SyncItem> items;
  for (std::size_t i = 0; i < body["sessions"].size(); ++i) items.push_back(read_sync_item(body["sessions"][i], i));
  auto& db = *ctx.app.db;
  if (items.size() > 1)
    db.read([&] {
      for (const auto& item : items) sync_one(ctx, item, false);
    });
  json results = json::array();
  for (const auto& item : items) results.push_back(db.write([&] { return sync_one(ctx, item, true); }));
  return Reply(json{{"results", std::move(results)}, {"message", "Séances synchronisées"}});
}

// POST /api/sessions/start-on-behalf {timetableId, sessionDate, teacherArrivalTime}: a
// follower of the school starts today's session for a teacher who came without the phone
// used for scanning; the arrival is locked and the start check says so.
Reply start_on_behalf(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  auto slot_id = reader.text("timetableId", {.label = "Créneau", .required = true, .max_length = 64,
                                             .required_message = "Le créneau est requis."});
  auto date = reader.date("sessionDate", "Date de la séance", true);
  reader.finish();
  const Slot slot = slot_of_body(ctx, *slot_id);
  if (!tests::session_follower.passes(ctx.school().roles))
    http::forbidden("Seuls la direction, le censeur, les surveillants et les préfets peuvent démarrer une séance "
                    "pour un enseignant.");
  std::optional<std::string> arrival;
  if (body.contains("teacherArrivalTime") && body["teacherArrivalTime"].is_string())
    arrival = read_clock_time(body["teacherArrivalTime"].get<std::string>(), *date);
  if (!arrival)
    http::unprocessable("Heure d'arrivée invalide (format HH:MM)",
                        json{{"teacherArrivalTime", "Heure d'arrivée invalide (format HH:MM)"}});
  if (auto problem = date_problem(DateUse::OnBehalf, *date, window_of(db, slot)))
    http::unprocessable(*problem, json{{"sessionDate", *problem}});
  lock_occurrence(db, slot.id, *date);
  if (session_of_slot(db, slot.id, *date)) http::conflict(kSessionExists);
  if (slot.deleted) http::conflict("Ce créneau a été supprimé de l'emploi du temps.");
  Session created = insert_session(db, slot, *date,
                                   {.arrival = arrival, .arrival_locked = true,
                                    .start_check_status = "started_by_staff",
                                    .started_by = ctx.school().membership_id});
  json out = session_json(db, created);
  out["message"] = "Séance démarrée pour l'enseignant";
  return Reply(out, 201);
}

// GET /api/session-monitoring/context: the schools where the caller follows sessions.
Reply monitoring_context(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    json schools = json::array();
    for (const auto& s : followed_schools(db, ctx.user_id(), tests::session_follower))
      schools.push_back({{"id", s.id}, {"name", s.name}});
    const bool any = !schools.empty();
    return Reply(json{{"schools", std::move(schools)}, {"canStartOnBehalf", any}});
  });
}

std::pair<std::string, std::string> read_period(RequestContext& ctx) {
  auto from = ctx.query("from").value_or(""), to = ctx.query("to").value_or("");
  if (from.empty() || to.empty()) http::unprocessable("Les dates de début et de fin (from, to) sont requises.");
  if (auto problem = period_problem(from, to, kMaxListDays)) http::unprocessable(*problem);
  return {from, to};
}

std::optional<std::string> optional_query(RequestContext& ctx, const std::string& name) {
  auto v = ctx.query(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

// GET /api/schools/{schoolId}/sessions?from&to&classroomId&membershipId: every session of
// the period (any status), by date and scheduled start.
Reply school_sessions(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  auto [from, to] = read_period(ctx);
  MonitorFilter filter{ctx.school().school_id, from, to, optional_query(ctx, "classroomId"),
                       optional_query(ctx, "membershipId")};
  return db.read([&] {
    json items = json::array();
    for (const auto& m : monitored_sessions(db, filter)) {
      json item = json::object();
      item["id"] = m.id;
      item["timetableId"] = m.slot_id;
      item["sessionDate"] = m.session_date;
      item["scheduledStartTime"] = timetables::format_time(m.start);
      item["scheduledEndTime"] = timetables::format_time(m.end);
      item["teacher"] = m.teacher;
      item["course"] = course_name(m.course_id);
      item["classroom"] = m.classroom;
      item["teacherArrivalTime"] = time_json(m.session_date, m.arrival);
      item["teacherDepartureTime"] = time_json(m.session_date, m.departure);
      item["status"] = m.status;
      item["startCheckStatus"] = m.start_check_status;
      item["startCheckLabel"] = start_check_label(m.start_check_status);
      item["startedBy"] = m.started_by ? json(*m.started_by) : json();
      items.push_back(std::move(item));
    }
    return Reply(json{{"items", std::move(items)}});
  });
}

// GET /api/sessions/completed?membershipId&from&to: the caller's own history, or a
// teacher's for the management of the school. Hours come from the arrival and departure
// when both are known, else from the slot's scheduled length.
Reply completed(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  if (auto summer = ctx.query("summerCourse"); summer && *summer != "0" && !summer->empty())
    http::unprocessable("L'historique des cours de vacances n'est pas encore disponible.");
  auto membership_id = optional_query(ctx, "membershipId");
  if (!membership_id) http::unprocessable("L'enseignant (membershipId) est requis.");
  auto [from, to] = read_period(ctx);
  return db.read([&] {
    auto school = timetables::school_of_membership(db, *membership_id);
    if (!school) http::not_found("Enseignant introuvable.");
    auto me = ctx.services.memberships.membership(db, ctx.user_id(), *school);
    if (!me) http::not_found("Enseignant introuvable.");
    if (me->membership_id != *membership_id && !tests::management.passes(me->roles))
      http::forbidden("Vous ne pouvez consulter que votre propre historique.");
    json items = json::array();
    std::int64_t present = 0, late = 0, absent = 0;
    double hours = 0;
    const auto rows = completed_sessions(db, *membership_id, from, to);
    for (const auto& c : rows) {
      json item = json::object();
      item["id"] = c.id;
      item["sessionDate"] = c.session_date;
      item["scheduledStartTime"] = timetables::format_time(c.start);
      item["scheduledEndTime"] = timetables::format_time(c.end);
      item["course"] = course_json(c.course_id);
      item["classroom"] = {{"fullName", c.classroom}};
      item["attendance"] = {{"present", c.present}, {"late", c.late}, {"absent", c.absent}, {"total", c.total}};
      item["lessonContent"] = c.lesson_content ? json(*c.lesson_content) : json();
      item["teacherArrivalTime"] = time_json(c.session_date, c.arrival);
      item["teacherDepartureTime"] = time_json(c.session_date, c.departure);
      items.push_back(std::move(item));
      present += c.present;
      late += c.late;
      absent += c.absent;
      hours += session_hours(c.arrival, c.departure, c.start, c.end);
    }
    json statistics = {{"sessionCount", static_cast<std::int64_t>(rows.size())},
                       {"totalHours", std::round(hours * 100) / 100},
                       {"totalPresent", present},
                       {"totalLate", late},
                       {"totalAbsent", absent}};
    return Reply(json{{"items", std::move(items)}, {"statistics", std::move(statistics)}});
  });
}

}  // namespace

void register_routes(http::Router& r, App&) {
  r.resolver("class-session", school_of_session);

  r.post("/api/sessions/start", Access::signed_in(), start);
  r.post("/api/sessions/sync", Access::signed_in(), sync, {.transactional = false, .idempotent = false});
  r.post("/api/sessions/start-on-behalf", Access::signed_in(), start_on_behalf);
  r.get("/api/sessions/completed", Access::signed_in(), completed);
  r.get("/api/session-monitoring/context", Access::signed_in(), monitoring_context);
  // Kept per school until its next change: every change of a session advances the school's
  // version (school routes through the dispatcher, the sync in its own transactions).
  r.get("/api/schools/{schoolId}/sessions", Access::school(tests::session_follower), school_sessions,
        {.cached_per_school = true});
  r.get("/api/sessions/{id}", Access::record(tests::any_member, "class-session"), read);
  r.patch("/api/sessions/{id}", Access::record(tests::any_member, "class-session"), update);
  r.patch("/api/sessions/{id}/attendances", Access::record(tests::any_member, "class-session"), mark);
}

}  // namespace norvane::class_sessions
