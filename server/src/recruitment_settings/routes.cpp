// Online recruitment of teachers: the settings of the year in progress and the
// documents candidates provide. The lists of documents share their shape and storage
// with the registration documents.
#include "app/app.hpp"
#include "auth/roles.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "recruitment_settings/storage.hpp"
#include "registration_settings/documents.hpp"
#include "registration_settings/request_fields.hpp"
#include "registration_settings/rules.hpp"

namespace norvane::recruitment_settings {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;
namespace shared = registration_settings;

// The upper bound for maxApplications; 0 is accepted as well.
constexpr std::int64_t kMostApplications = 1'000'000;

// Unset optional fields come out as JSON null rather than being left out, so a client always sees
// all five keys and the id.
json settings_json(const StoredSettings& stored) {
  const Settings& s = stored.settings;
  auto or_null = [](const auto& v) { return v ? json(*v) : json(); };
  return {{"id", stored.id},
          {"recruitmentEnabled", s.recruitment_enabled},
          {"recruitmentStartAt", or_null(s.recruitment_start_at)},
          {"recruitmentEndAt", or_null(s.recruitment_end_at)},
          {"maxApplications", or_null(s.max_applications)},
          {"welcomeMessage", or_null(s.welcome_message)}};
}

// The five fields over `base`: a field left out keeps its value, one sent null (or
// empty) clears it.
Settings read_settings(const json& body, Settings base) {
  http::BodyReader reader(body);
  // The flag is applied only when the reader gives a value, so an absent flag keeps the value from
  // base.
  if (auto v = reader.boolean("recruitmentEnabled", "Recrutement en ligne", false)) base.recruitment_enabled = *v;
  // The contains test is what separates an absent key, which keeps base, from one sent null, which
  // reaches the reader and clears the field.
  if (body.contains("recruitmentStartAt"))
    base.recruitment_start_at = shared::read_date_time(reader, body, "recruitmentStartAt", "Date de début");
  if (body.contains("recruitmentEndAt"))
    base.recruitment_end_at = shared::read_date_time(reader, body, "recruitmentEndAt", "Date de fin");
  if (body.contains("maxApplications"))
    base.max_applications =
        reader.integer("maxApplications",
                       {.label = "Limite de candidatures", .min = 0, .max = kMostApplications, .required_message = {}});
  if (body.contains("welcomeMessage")) {
    auto message =
        reader.text("welcomeMessage", {.label = "Message d'accueil", .max_length = 5000, .required_message = {}});
    // An empty message is stored as none, not as an empty string.
    base.welcome_message = message && !message->empty() ? message : std::nullopt;
  }
  reader.finish();
  // The window is checked on the merged values, so a request that moves only the end date is still
  // checked against the stored start.
  if (auto problem = shared::window_problem(base.recruitment_start_at, base.recruitment_end_at))
    http::unprocessable(*problem, json{{"recruitmentEndAt", *problem}});
  return base;
}

json year_json(const setup::AcademicYear& year) { return {{"id", year.id}}; }

// The settings read carries no year: they are those of the year in progress.
Reply read(RequestContext& ctx) {
  // With no settings saved for this school and year, the answer carries null settings rather than
  // a 404.
  auto year = shared::named_or_current_year(*ctx.app.db, ctx.query("yearId"));
  auto stored = settings_of(*ctx.app.db, ctx.school().school_id, year.id);
  return json{{"year", year_json(year)}, {"settings", stored ? settings_json(*stored) : json()}};
}

// A create starts from empty Settings, so fields left out of the body are unset rather than kept.
// If the school already has a row for that year, the row is overwritten and the answer is 200
// instead of 201.
Reply create(RequestContext& ctx) {
  const json& body = ctx.body_object();
  auto year = shared::named_or_current_year(*ctx.app.db, shared::body_text(body, "yearId"));
  Settings settings = read_settings(body, Settings{});
  auto [stored, created] = save_settings(*ctx.app.db, ctx.school().school_id, year.id, settings);
  return Reply(settings_json(stored), created ? 201 : 200);
}

// Unlike create, the body is read over the stored settings, so fields left out keep their values.
// The row is found by its own id, and its school was checked through the settings resolver.
Reply update(RequestContext& ctx) {
  auto current = find_settings(*ctx.app.db, ctx.param("id"));
  if (!current) http::not_found("Paramètres de recrutement introuvables.");
  current->settings = read_settings(ctx.body_object(), current->settings);
  update_settings(*ctx.app.db, current->id, current->settings);
  return settings_json(*current);
}

// The handlers below reuse the registration_settings code; this binding makes every call work only
// on teacher_required_documents.
const shared::DocumentList& kDocs = shared::kTeacherDocuments;
constexpr const char* kDocumentNotFound = "Document introuvable.";

Reply list_docs(RequestContext& ctx) {
  auto year = shared::named_or_current_year(*ctx.app.db, ctx.query("yearId"));
  json items = json::array();
  for (const auto& d : shared::list_documents(*ctx.app.db, kDocs, ctx.school().school_id, year.id))
    items.push_back(shared::document_json(d));
  return json{{"year", year_json(year)}, {"items", items}};
}

Reply create_doc(RequestContext& ctx) {
  const json& body = ctx.body_object();
  auto year = shared::named_or_current_year(*ctx.app.db, shared::body_text(body, "yearId"));
  // true marks a create, so a name must be given.
  auto fields = shared::read_document_fields(body, kDocs, true);
  return Reply(
      shared::document_json(shared::insert_document(*ctx.app.db, kDocs, ctx.school().school_id, year.id, fields)), 201);
}

Reply update_doc(RequestContext& ctx) {
  auto current = shared::find_document(*ctx.app.db, kDocs, ctx.param("id"));
  if (!current) http::not_found(kDocumentNotFound);
  // false marks an update, so fields left out keep their stored values.
  auto fields = shared::read_document_fields(ctx.body_object(), kDocs, false);
  return shared::document_json(shared::update_document(*ctx.app.db, kDocs, *current, fields));
}

Reply remove_doc(RequestContext& ctx) {
  // The lookup skips removed documents, so deleting the same document twice answers 404 the second
  // time.
  if (!shared::find_document(*ctx.app.db, kDocs, ctx.param("id"))) http::not_found(kDocumentNotFound);
  shared::remove_document(*ctx.app.db, kDocs, ctx.param("id"));
  return json{{"message", "Document supprimé avec succès"}};
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // These resolvers give the school of a record id for the Access::record checks. A removed
  // document resolves to nothing because school_of_document skips deleted rows.
  r.resolver("teacher-recruitment-settings", school_of_settings);
  r.resolver("teacher-required-document",
             [](store::Database& db, const std::string& id) { return shared::school_of_document(db, kDocs, id); });

  // Any member of the school may read; every change needs the director.
  r.get("/api/schools/{schoolId}/teacher-recruitment-settings", Access::school(tests::any_member), read);
  r.post("/api/schools/{schoolId}/teacher-recruitment-settings", Access::school(tests::director), create);
  r.patch("/api/teacher-recruitment-settings/{id}", Access::record(tests::director, "teacher-recruitment-settings"),
          update);

  r.get("/api/schools/{schoolId}/teacher-required-documents", Access::school(tests::any_member), list_docs);
  r.post("/api/schools/{schoolId}/teacher-required-documents", Access::school(tests::director), create_doc);
  r.patch("/api/teacher-required-documents/{id}", Access::record(tests::director, "teacher-required-document"),
          update_doc);
  r.del("/api/teacher-required-documents/{id}", Access::record(tests::director, "teacher-required-document"),
        remove_doc);
}

}  // namespace norvane::recruitment_settings
