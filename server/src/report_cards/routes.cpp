// Report cards of a class for a period: computed from the subject averages of the class's
// grading policy, reviewed with the class council's remark, published, and printed as one
// A4 page per pupil. The heads and the dean change them; the management reads them.
#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/rules.hpp"
#include "classrooms/storage.hpp"
#include "documents/reply.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "report_cards/generation.hpp"
#include "report_cards/storage.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"

namespace norvane::report_cards {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

// Passed as max_length when the remark is read.
constexpr std::size_t kMaxRemarkLength = 2000;
// The 409 message when a published card's remark is edited.
const char* const kPublishedRemark = "Bulletin publié : dépubliez pour modifier.";

// nullopt becomes JSON null instead of a missing key.
json nullable(const std::optional<std::string>& v) { return v ? json(*v) : json(); }
json nullable(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(); }
// Hundredths as a JSON number with at most two decimals (1250 → 12.5).
json number(const std::optional<std::int64_t>& hundredths) {
  // A whole number of hundredths is sent as an integer (1200 → 12), so clients never get 12.0; any
  // other value becomes a double.
  if (!hundredths) return json();
  if (*hundredths % 100 == 0) return json(*hundredths / 100);
  return json(static_cast<double>(*hundredths) / 100.0);
}

// Any status other than "published" is labelled a draft.
std::string status_label(const std::string& status) { return status == "published" ? "Publié" : "Brouillon"; }

// A class and period already checked to belong to the route's school.
struct Scope {
  classrooms::Classroom classroom;
  Period period;
};

// A class of another school gets the same 404 as an unknown id.
classrooms::Classroom classroom_of_school(store::Database& db, const std::string& id, const std::string& school_id) {
  auto c = classrooms::find_classroom(db, id);
  if (!c || c->school_id != school_id) http::not_found("Classe introuvable.");
  return *c;
}

Period period_of_school(store::Database& db, const std::string& id, const std::string& school_id) {
  auto p = find_period(db, id);
  if (!p || p->school_id != school_id) http::not_found("Période introuvable.");
  return *p;
}

// The class and period of a query (GET), both of the route's school.
Scope scope_of_query(RequestContext& ctx) {
  // A missing or empty parameter answers 422 before any lookup.
  auto classroom_id = ctx.query("classroomId");
  auto period_id = ctx.query("periodId");
  if (!classroom_id || classroom_id->empty() || !period_id || period_id->empty())
    http::unprocessable("Choisissez une classe et une période.");
  auto& db = *ctx.app.db;
  return {classroom_of_school(db, *classroom_id, ctx.school().school_id),
          period_of_school(db, *period_id, ctx.school().school_id)};
}

// The same from a body, whose other fields `reader` has read.
Scope scope_of_body(RequestContext& ctx, http::BodyReader& reader) {
  // Both ids are required.
  auto classroom_id = reader.id("classroomId", "Classe", true);
  auto period_id = reader.id("periodId", "Période", true);
  // finish is called here, so callers must read their own fields first, as publish does with
  // "publish".
  reader.finish();
  auto& db = *ctx.app.db;
  return {classroom_of_school(db, *classroom_id, ctx.school().school_id),
          period_of_school(db, *period_id, ctx.school().school_id)};
}

// Coefficients and averages go through number, so a coefficient of 150 is sent as 1.5.
json line_json(const Line& l) {
  json out = json::object();
  out["id"] = l.id;
  out["courseId"] = l.course_id;
  out["courseName"] = l.course_name;
  out["optional"] = l.optional;
  out["coefficient"] = number(l.coefficient_hundredths);
  out["average"] = number(l.average);
  out["rank"] = nullable(l.rank);
  out["classAverage"] = number(l.class_average);
  out["appreciation"] = nullable(l.appreciation);
  out["teacherName"] = nullable(l.teacher_name);
  return out;
}

// statusLabel is derived from status; lines keep their stored order.
json card_json(const Card& c) {
  json out = json::object();
  out["id"] = c.id;
  out["studentId"] = nullable(c.student_id);
  out["lastname"] = c.lastname;
  out["firstname"] = c.firstname;
  out["generalAverage"] = number(c.general_average);
  out["scaleMax"] = c.scale_max;
  out["rank"] = nullable(c.rank);
  out["rankedCount"] = nullable(c.ranked_count);
  out["mentionLabel"] = nullable(c.mention);
  out["absencesCount"] = c.absences;
  out["status"] = c.status;
  out["statusLabel"] = status_label(c.status);
  out["generalAppreciation"] = nullable(c.appreciation);
  out["computedAt"] = c.computed_at;
  json lines = json::array();
  for (const auto& l : c.lines) lines.push_back(line_json(l));
  out["lines"] = std::move(lines);
  return out;
}

// GET /api/schools/{schoolId}/report-cards?classroomId&periodId
Reply list(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  // The scope checks and the card loading run inside one read, so they see the same data.
  return db.read([&] {
    const auto scope = scope_of_query(ctx);
    const auto cards = cards_of(db, scope.classroom.id, scope.period.id);
    json items = json::array();
    std::int64_t published = 0;
    std::optional<std::string> computed_at;
    for (const auto& c : cards) {
      items.push_back(card_json(c));
      if (c.status == "published") ++published;
      // computedAt is the latest computation among the cards and stays null when there is none.
      if (!computed_at || c.computed_at > *computed_at) computed_at = c.computed_at;
    }
    json out = json::object();
    out["items"] = std::move(items);
    // Any card that is not published counts as a draft.
    out["summary"] = {{"total", cards.size()},
                      {"published", published},
                      {"drafts", static_cast<std::int64_t>(cards.size()) - published},
                      {"computedAt", nullable(computed_at)}};
    out["period"] = {{"id", scope.period.id}, {"name", scope.period.name}};
    out["classroom"] = {{"id", scope.classroom.id}, {"fullName", classrooms::full_name(scope.classroom.identity)}};
    return Reply(out);
  });
}

// POST /api/schools/{schoolId}/report-cards/generate {classroomId, periodId}
Reply generate(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  http::BodyReader reader(ctx.body_object());
  const auto scope = scope_of_body(ctx, reader);
  // The route opens no transaction; generate_cards handles its own writing.
  const auto done = generate_cards(db, scope.classroom.id, scope.period);
  // A refusal means nothing was written and is sent back as a 422 with its reason.
  if (done.refusal) http::unprocessable(*done.refusal);
  json out = json::object();
  // Only counts above 1 take the plural, so 0 gives "0 bulletin calculé".
  out["message"] = std::to_string(done.computed) + (done.computed > 1 ? " bulletins calculés" : " bulletin calculé");
  out["computed"] = done.computed;
  out["skippedPublished"] = done.skipped_published;
  out["removed"] = done.removed;
  return Reply(out);
}

// POST /api/schools/{schoolId}/report-cards/publish {classroomId, periodId, publish}
Reply publish(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  http::BodyReader reader(ctx.body_object());
  // Read before scope_of_body, which finishes the reader; it is required, so dereferencing it
  // below is fine.
  auto wanted = reader.boolean("publish", "Publication", true);
  const auto scope = scope_of_body(ctx, reader);
  const auto done = publish_cards(db, scope.classroom.id, scope.period.id, *wanted);
  const auto n = done.changed;
  json out = json::object();
  // The noun and participle agree with n: 3 gives "3 bulletins publiés", 1 gives "1 bulletin
  // dépublié".
  out["message"] = std::to_string(n) + (n > 1 ? " bulletins " : " bulletin ") +
                   (*wanted ? (n > 1 ? "publiés" : "publié") : (n > 1 ? "dépubliés" : "dépublié"));
  out["changed"] = n;
  // The names of drafts left unpublished because no line has an average.
  out["skippedWithoutGrades"] = done.skipped_without_grades;
  return Reply(out);
}

// PATCH /api/report-cards/{id} {generalAppreciation}: a blank or null remark clears it.
Reply save_remark(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  // The key must be present: an explicit null clears the remark, while an absent key is an error.
  if (!body.contains("generalAppreciation"))
    reader.fail("generalAppreciation", "L'appréciation est requise (null pour l'effacer).");
  auto text = reader.text("generalAppreciation", {.label = "Appréciation", .max_length = kMaxRemarkLength});
  reader.finish();
  // A blank remark is stored as none.
  if (text && text->empty()) text.reset();
  auto card = find_card(db, ctx.param("id"));
  if (!card) http::not_found("Bulletin introuvable.");
  // The card is read again once the lock is held, so the published check uses its state after
  // locking.
  lock_class_period(db, card->classroom_id, card->period_id);
  card = find_card(db, card->id);
  // Published cards keep their remark until they are unpublished.
  if (card->status == "published") http::conflict(kPublishedRemark);
  set_appreciation(db, card->id, text);
  // Read again after the update, so the reply carries the new remark.
  return Reply(card_json(*find_card(db, card->id)));
}

// GET /api/schools/{schoolId}/report-cards/pdf?classroomId&periodId[&studentId]: one A4
// page per pupil.
Reply pdf(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  // An empty studentId prints the whole class.
  std::optional<std::string> student_id = ctx.query("studentId");
  if (student_id && student_id->empty()) student_id.reset();
  PrintContext context;
  // The read fills `context` as it goes and returns the cards.
  auto cards = db.read([&] {
    const auto scope = scope_of_query(ctx);
    auto found = cards_of(db, scope.classroom.id, scope.period.id, student_id);
    if (found.empty())
      http::not_found(student_id ? "Aucun bulletin calculé pour cet élève sur cette période."
                                 : "Aucun bulletin calculé pour cette classe et cette période.");
    auto school = setup::find_school(db, ctx.school().school_id);
    if (!school) http::not_found("École introuvable.");
    context.school_name = school->name;
    // Address, phone and e-mail are joined with " · ", skipping missing or empty parts.
    for (const auto& part : {school->address, school->phone1, school->email})
      if (part && !part->empty()) context.school_contact += (context.school_contact.empty() ? "" : " · ") + *part;
    auto year = setup::find_academic_year(db, scope.period.year_id);
    // An unknown year leaves an empty label.
    context.year_label = year ? year->label() : "";
    context.class_name = classrooms::full_name(scope.classroom.identity);
    context.period_name = scope.period.name;
    return found;
  });
  std::string name = "bulletins-" + context.class_name + "-" + context.period_name;
  // The cards are not empty here, since the empty case threw inside the read, so cards[0] is that
  // pupil's card.
  if (student_id) name = "bulletin-" + cards[0].lastname + "-" + cards[0].firstname + "-" + context.period_name;
  return documents::pdf_reply(render_cards(context, cards), name);
}

}  // namespace

// The resolver maps a card id to its school for the PATCH route; management may list and print,
// while generating, publishing and editing remarks need the pedagogy_manager role test.
void register_routes(http::Router& r, App&) {
  r.resolver("report-card", school_of_card);

  r.get("/api/schools/{schoolId}/report-cards", Access::school(tests::management), list);
  r.post("/api/schools/{schoolId}/report-cards/generate", Access::school(tests::pedagogy_manager), generate);
  r.post("/api/schools/{schoolId}/report-cards/publish", Access::school(tests::pedagogy_manager), publish);
  r.patch("/api/report-cards/{id}", Access::record(tests::pedagogy_manager, "report-card"), save_remark);
  r.get("/api/schools/{schoolId}/report-cards/pdf", Access::school(tests::management), pdf);
}

}  // namespace norvane::report_cards
