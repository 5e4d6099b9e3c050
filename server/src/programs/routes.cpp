// Programmes of a class's courses: the subjects of a class with their progress, the
// programme editor of the heads and the dean, the teacher's read during a session and
// the leaves a session covered.
#include <algorithm>
#include <set>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/catalogue.hpp"
#include "classrooms/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "programs/rules.hpp"
#include "programs/storage.hpp"
#include "programs/views.hpp"
#include "setup/academic_years.hpp"
#include "timetables/storage.hpp"

namespace norvane::programs {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

const char* const kProgramNotFound = "Programme introuvable.";
const char* const kItemNotFound = "Élément du programme introuvable.";

// Where the catalogue lists the course; unknown courses come last.
std::size_t catalogue_rank(const std::string& course_id) {
  // A linear scan; e.g. with a six-course catalogue, a course at index 2 ranks 2 and any unknown
  // course ranks 6.
  const auto& all = classrooms::course_catalogue();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].id == course_id) return i;
  return all.size();
}

// A classroom of another school gets the same 404 as a missing one.
classrooms::Classroom classroom_of_school(store::Database& db, const std::string& id, const std::string& school_id) {
  auto c = classrooms::find_classroom(db, id);
  if (!c || c->school_id != school_id) http::not_found("Classe introuvable.");
  return *c;
}

void require_course(const std::string& course_id) {
  // Checks the id against the course catalogue, which takes no database.
  if (!classrooms::find_course(course_id)) http::not_found("Matière introuvable.");
}

Program program_or_404(store::Database& db, const std::string& id) {
  auto p = find_program(db, id);
  if (!p) http::not_found(kProgramNotFound);
  return *p;
}

// Builds the management view (false here, where teacher_program passes true), with progress
// recomputed from the database on each reply.
Reply program_reply(store::Database& db, const Program& program, int status = 200) {
  return Reply(program_json(program, progress_of(db, program.id), false), status);
}

// The programme as it stands after a change, its update time moved.
Reply changed(store::Database& db, const std::string& program_id) {
  // The update time is moved before the re-read, so the reply carries the new time.
  touch_program(db, program_id);
  return program_reply(db, program_or_404(db, program_id));
}

// An optional text sent as a string or null; blank counts as none.
std::optional<std::string> read_description(http::BodyReader& reader) {
  auto text = reader.text("description", {.label = "Description", .max_length = kMaxDescriptionLength});
  reader.finish();
  // An empty text becomes none, so sending "" and sending null end the same.
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::string read_title(http::BodyReader& reader) {
  auto title = reader.text("title", {.label = "Titre", .required = true, .max_length = kMaxTitleLength,
                                     .required_message = "Le titre est requis."});
  reader.finish();
  return *title;
}

// GET /api/schools/{schoolId}/classrooms/{classroomId}/subject-programs: the courses of the
// class's live slots of the year in progress, each with its programme's figures.
Reply list_subjects(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  // The whole listing runs inside db.read, so the classroom, courses and programmes come from one
  // read.
  return db.read([&] {
    const auto c = classroom_of_school(db, ctx.param("classroomId"), ctx.school().school_id);
    json subjects = json::array();
    // With no year in progress the subjects list is empty rather than an error, unlike open, which
    // answers 409.
    if (auto year = setup::current_academic_year(db)) {
      auto courses = courses_of_classroom(db, c.id, year->id);
      // stable_sort keeps the order courses_of_classroom gave among equal ranks, such as several
      // unknown courses.
      std::stable_sort(courses.begin(), courses.end(),
                       [](const std::string& a, const std::string& b) { return catalogue_rank(a) < catalogue_rank(b); });
      const auto programs = programs_of_classroom(db, c.id, year->id);
      for (const auto& course : courses) {
        auto it = programs.find(course);
        // A course without a programme is still listed, with null programme and progress.
        if (it == programs.end()) {
          subjects.push_back(summary_json(course, nullptr, nullptr));
        } else {
          const auto progress = progress_of(db, it->second.id);
          subjects.push_back(summary_json(course, &it->second, &progress));
        }
      }
    }
    json out = json::object();
    out["classroom"] = {{"id", c.id}, {"fullName", classrooms::full_name(c.identity)}};
    out["subjects"] = std::move(subjects);
    return Reply(out);
  });
}

// POST /api/schools/{schoolId}/classrooms/{classroomId}/courses/{courseId}/program: the
// programme of the course for the class in the year in progress, made when there is none
// (201) or answered as it is (200).
Reply open(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  // The body is validated before any lookup, so a malformed body is refused even for an unknown
  // classroom.
  http::BodyReader reader(ctx.body_object());
  auto description = read_description(reader);
  const auto c = classroom_of_school(db, ctx.param("classroomId"), ctx.school().school_id);
  const std::string& course_id = ctx.param("courseId");
  require_course(course_id);
  auto year = setup::current_academic_year(db);
  if (!year) http::conflict("Aucune année académique n'est en cours.");
  // A repeated call for the same class, course and year returns the existing programme with 200.
  auto opened = open_program(db, ctx.school().school_id, c.id, course_id, year->id, description);
  return program_reply(db, opened.program, opened.created ? 201 : 200);
}

// GET /api/subject-programs/{id}
Reply read(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] { return program_reply(db, program_or_404(db, ctx.param("id"))); });
}

// PATCH /api/subject-programs/{id}: the description, trimmed; blank or null clears it.
Reply update(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  // A missing key is refused, so the description is never cleared by omission; an explicit null
  // clears it.
  if (!body.contains("description")) reader.fail("description", "La description est requise (null pour l'effacer).");
  auto description = read_description(reader);
  const auto program = program_or_404(db, ctx.param("id"));
  set_description(db, program.id, description);
  // Fetched again after the write so the reply shows the stored description.
  return program_reply(db, program_or_404(db, program.id));
}

// DELETE /api/subject-programs/{id}: the programme, its items and the sessions' ticks.
Reply remove(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const auto program = program_or_404(db, ctx.param("id"));
  lock_program(db, program.id);
  delete_program(db, program.id);
  return json{{"message", "Programme supprimé"}};
}

// POST /api/subject-programs/{id}/items: a chapter (parentId null) or a sub-item of a
// chapter of the same programme, placed last.
Reply add(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  // An empty parentId counts as absent: the item becomes a chapter.
  auto parent_id = reader.text("parentId", {.label = "Chapitre", .max_length = 64});
  if (parent_id && parent_id->empty()) parent_id.reset();
  const std::string title = read_title(reader);
  const auto program = program_or_404(db, ctx.param("id"));
  lock_program(db, program.id);
  if (parent_id) {
    auto parent = find_item(db, *parent_id);
    // The message is picked first: a parent of this programme can only fail by being a sub-item;
    // any other failure means a missing or foreign parent.
    const char* refused = parent && parent->program_id == program.id
                              ? "Un sous-élément ne peut pas contenir d'autres éléments : choisissez un chapitre."
                              : "Le chapitre parent n'appartient pas à ce programme.";
    if (!parent || parent->program_id != program.id || parent->record.parent_id)
      http::unprocessable(refused, json{{"parentId", refused}});
  }
  // The cap counts chapters and sub-items alike; a programme already at kMaxItemsPerProgram items
  // refuses the add.
  if (item_count(db, program.id) >= static_cast<std::int64_t>(kMaxItemsPerProgram))
    http::unprocessable("Un programme compte au plus " + std::to_string(kMaxItemsPerProgram) + " éléments.");
  add_item(db, program.id, parent_id, title);
  auto reply = changed(db, program.id);
  // changed() answers 200; a creation is reported as 201.
  reply.status = 201;
  return reply;
}

// PATCH /api/program-items/{id}: the title (trimmed, not blank) and/or, on a chapter, the
// expected duration in whole hours (0 or null clears it).
Reply update_item(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  const bool has_title = body.contains("title");
  const bool has_duration = body.contains("expectedDuration");
  if (!has_title && !has_duration)
    reader.fail("title", "Indiquez un titre ou une durée prévue.");
  std::optional<std::string> title;
  if (has_title)
    title = reader.text("title", {.label = "Titre", .required = true, .max_length = kMaxTitleLength,
                                  .required_message = "Le titre ne peut pas être vide."});
  std::optional<std::int64_t> hours;
  if (has_duration)
    hours = reader.integer("expectedDuration", {.label = "Durée prévue", .min = 0, .max = kMaxExpectedHours});
  reader.finish();
  auto item = find_item(db, ctx.param("id"));
  if (!item) http::not_found(kItemNotFound);
  lock_program(db, item->program_id);
  // Checked before either write, so a sub-item request that also carries a title changes nothing.
  if (has_duration && item->record.parent_id) {
    const char* refused = "La durée prévue se fixe sur un chapitre, pas sur un sous-élément.";
    http::unprocessable(refused, json{{"expectedDuration", refused}});
  }
  if (title) rename_item(db, item->record.id, *title);
  // e.g. 0 and null both store none, while 12 stores 12.
  if (has_duration) set_expected_hours(db, item->record.id, hours && *hours > 0 ? hours : std::nullopt);
  return changed(db, item->program_id);
}

// DELETE /api/program-items/{id}: with its sub-items and the ticks made on them.
Reply remove_item(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  auto item = find_item(db, ctx.param("id"));
  if (!item) http::not_found(kItemNotFound);
  lock_program(db, item->program_id);
  // Sub-items and their ticks go too; the programme then gets a new update time.
  delete_item(db, item->record.id);
  return changed(db, item->program_id);
}

bool is_management(const RequestContext& ctx) { return tests::management.passes(ctx.school().roles); }

// {program} of (class, course, year) for the teacher's panel; null when there is none.
json teacher_program(store::Database& db, const std::string& classroom_id, const std::string& course_id,
                     const std::string& year_id) {
  auto program = find_program_for(db, classroom_id, course_id, year_id);
  json out = json::object();
  out["program"] = program ? program_json(*program, progress_of(db, program->id), true) : json();
  return out;
}

// GET /api/classrooms/{id}/courses/{courseId}/program: the class's teachers (a live slot
// in it this year) and the management.
Reply teacher_read(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    const std::string& classroom_id = ctx.param("id");
    const std::string& course_id = ctx.param("courseId");
    auto year = setup::current_academic_year(db);
    // Management passes at once; others need a live slot in this class this year, so with no year
    // in progress a non-manager is always forbidden.
    if (!is_management(ctx) &&
        !(year && timetables::teaches_in_classroom(db, ctx.school().membership_id, classroom_id, year->id)))
      http::forbidden("Vous n'enseignez pas dans cette classe.");
    require_course(course_id);
    // Access is checked first, so an allowed caller with no year gets a null programme rather than
    // an error.
    if (!year) return Reply(json{{"program", nullptr}});
    return Reply(teacher_program(db, classroom_id, course_id, year->id));
  });
}

// PUT /api/sessions/{id}/program-items: the session's teacher replaces the leaves it
// covered; they must be leaves of the programme of the session's class and course for
// the slot's year, and the session must still be open.
Reply set_session_items(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  std::vector<std::string> ids;
  {
    const char* refused = "itemIds doit être une liste d'identifiants d'éléments.";
    auto it = body.find("itemIds");
    if (it == body.end() || !it->is_array())
      http::unprocessable(refused, json{{"itemIds", refused}});
    std::set<std::string> seen;
    for (const auto& v : *it) {
      if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 64)
        http::unprocessable(refused, json{{"itemIds", refused}});
      // Duplicates are dropped, keeping first order, so the cap counts distinct ids; e.g. [a, b,
      // a] gives [a, b].
      if (seen.insert(v.get<std::string>()).second) ids.push_back(v.get<std::string>());
    }
    if (ids.size() > kMaxItemsPerProgram) http::unprocessable(refused, json{{"itemIds", refused}});
  }
  auto session = find_session(db, ctx.param("id"));
  if (!session) http::not_found("Séance introuvable.");
  // Only the session's own membership may tick, whatever other roles the caller holds.
  if (session->membership_id != ctx.school().membership_id)
    http::forbidden("Seul l'enseignant de la séance peut enregistrer sa progression.");
  // A completed session's ticks feed real minutes into progress, so they are frozen; ticks on
  // cancelled sessions are skipped by compute_progress.
  if (session->status == "completed") http::conflict("Séance déjà terminée : sa progression ne peut plus changer.");
  if (session->status == "cancelled") http::conflict("Séance annulée : aucune progression à enregistrer.");

  auto program = find_program_for(db, session->classroom_id, session->course_id, session->year_id);
  // The programme is locked even for an empty list, which only clears the session's ticks.
  if (program) lock_program(db, program->id);
  if (!ids.empty()) {
    const char* refused = "Seuls les éléments du programme de cette classe et de cette matière, sans sous-élément, "
                          "peuvent être cochés.";
    // Ticking needs a programme; clearing does not.
    if (!program) http::unprocessable(refused, json{{"itemIds", refused}});
    const auto progress = progress_of(db, program->id);
    std::set<std::string> leaves;
    // Only leaves qualify: a chapter with sub-items is not among them, while a chapter without any
    // is.
    for (const auto* leaf : leaves_in_order(progress)) leaves.insert(leaf->id);
    for (const auto& id : ids)
      if (!leaves.count(id)) http::unprocessable(refused, json{{"itemIds", refused}});
  }
  replace_session_ticks(db, session->id, ids);
  return Reply(teacher_program(db, session->classroom_id, session->course_id, session->year_id));
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // These names are the ones the Access::record rules below refer to, each paired with a function
  // that finds the record's school.
  r.resolver("subject-program", school_of_program);
  r.resolver("program-item", school_of_item);
  r.resolver("program-session", school_of_session);

  r.get("/api/schools/{schoolId}/classrooms/{classroomId}/subject-programs", Access::school(tests::management),
        list_subjects);
  r.post("/api/schools/{schoolId}/classrooms/{classroomId}/courses/{courseId}/program",
         Access::school(tests::pedagogy_manager), open);
  r.get("/api/subject-programs/{id}", Access::record(tests::management, "subject-program"), read);
  r.patch("/api/subject-programs/{id}", Access::record(tests::pedagogy_manager, "subject-program"), update);
  r.del("/api/subject-programs/{id}", Access::record(tests::pedagogy_manager, "subject-program"), remove);
  r.post("/api/subject-programs/{id}/items", Access::record(tests::pedagogy_manager, "subject-program"), add);
  r.patch("/api/program-items/{id}", Access::record(tests::pedagogy_manager, "program-item"), update_item);
  r.del("/api/program-items/{id}", Access::record(tests::pedagogy_manager, "program-item"), remove_item);
  // Any member passes the route rule; teacher_read then narrows access to management and the
  // class's teachers.
  r.get("/api/classrooms/{id}/courses/{courseId}/program", Access::record(tests::any_member, "classroom"),
        teacher_read);
  r.put("/api/sessions/{id}/program-items", Access::record(tests::teacher, "program-session"), set_session_items);
}

}  // namespace norvane::programs
