// A school's registration settings for a year, and the documents pupils provide at
// registration.
#include "app/app.hpp"
#include "auth/roles.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "registration_settings/documents.hpp"
#include "registration_settings/request_fields.hpp"
#include "registration_settings/rules.hpp"
#include "registration_settings/storage.hpp"

namespace norvane::registration_settings {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

// Missing dates become JSON null rather than being left out, so the reply always carries id and
// all five setting keys.
json settings_json(const StoredSettings& stored) {
  const Settings& s = stored.settings;
  auto text_or_null = [](const std::optional<std::string>& v) { return v ? json(*v) : json(); };
  return {{"id", stored.id},
          {"onlineRegistrationEnabled", s.online_registration_enabled},
          {"preRegistrationRequired", s.pre_registration_required},
          {"accountingEnabled", s.accounting_enabled},
          {"registrationStartAt", text_or_null(s.registration_start_at)},
          {"registrationEndAt", text_or_null(s.registration_end_at)}};
}

// The five fields over `base`: a field left out keeps its value, a date sent null or
// empty clears it.
Settings read_settings(const json& body, Settings base) {
  http::BodyReader reader(body);
  if (auto v = reader.boolean("onlineRegistrationEnabled", "Inscription en ligne", false))
    base.online_registration_enabled = *v;
  if (auto v = reader.boolean("preRegistrationRequired", "Préinscription obligatoire", false))
    base.pre_registration_required = *v;
  if (auto v = reader.boolean("accountingEnabled", "Suivi comptable", false)) base.accounting_enabled = *v;
  // contains() is used rather than a null test: a key sent as null must reach read_date_time to
  // clear the date, while an absent key leaves base untouched.
  if (body.contains("registrationStartAt"))
    base.registration_start_at = read_date_time(reader, body, "registrationStartAt", "Date de début");
  if (body.contains("registrationEndAt"))
    base.registration_end_at = read_date_time(reader, body, "registrationEndAt", "Date de fin");
  reader.finish();
  // Checked on the merged values, so a PATCH sending only registrationEndAt is compared with the
  // stored start; e.g. stored start 2026-09-01T08:00 and new end 2026-08-31T18:00 is refused, with
  // the error placed on registrationEndAt.
  if (auto problem = window_problem(base.registration_start_at, base.registration_end_at))
    http::unprocessable(*problem, json{{"registrationEndAt", *problem}});
  return base;
}

Reply read(RequestContext& ctx) {
  // The year must be named in the query, with no fallback to the current year. When no row exists
  // for this school and year, the reply is still 200, with exists false and settings null.
  auto year = named_year(*ctx.app.db, ctx.query("yearId"));
  auto stored = settings_of(*ctx.app.db, ctx.school().school_id, year.id);
  return json{{"exists", stored.has_value()}, {"settings", stored ? settings_json(*stored) : json()}};
}

Reply create(RequestContext& ctx) {
  const json& body = ctx.body_object();
  auto year = named_year(*ctx.app.db, body_text(body, "yearId"));
  // Starts from default Settings, so fields left out of a create are false or unset, even when a
  // row for this year already exists and is overwritten by save_settings.
  Settings settings = read_settings(body, Settings{});
  auto [stored, created] = save_settings(*ctx.app.db, ctx.school().school_id, year.id, settings);
  // 201 only when a new row was inserted; a repeated create answers 200 with the overwritten row.
  return Reply(settings_json(stored), created ? 201 : 200);
}

Reply update(RequestContext& ctx) {
  auto current = find_settings(*ctx.app.db, ctx.param("id"));
  if (!current) http::not_found("Paramètres d'inscription introuvables.");
  // The stored row is the base, so the body is applied as a partial change and fields it leaves
  // out keep their values.
  current->settings = read_settings(ctx.body_object(), current->settings);
  update_settings(*ctx.app.db, current->id, current->settings);
  // The reply is built from the merged values held in memory rather than from a reread of the row.
  return settings_json(*current);
}

constexpr const char* kDocumentNotFound = "Document introuvable.";

Reply list_docs(RequestContext& ctx) {
  auto year = named_year(*ctx.app.db, ctx.query("yearId"));
  json items = json::array();
  for (const auto& d : list_documents(*ctx.app.db, kPupilDocuments, ctx.school().school_id, year.id))
    items.push_back(document_json(d));
  return json{{"items", items}};
}

Reply create_doc(RequestContext& ctx) {
  const json& body = ctx.body_object();
  auto year = named_year(*ctx.app.db, body_text(body, "yearId"));
  auto fields = read_document_fields(body, kPupilDocuments, true);
  // The document is created for the year named in the body, under the school taken from the route.
  return Reply(document_json(insert_document(*ctx.app.db, kPupilDocuments, ctx.school().school_id, year.id, fields)),
               201);
}

Reply update_doc(RequestContext& ctx) {
  auto current = find_document(*ctx.app.db, kPupilDocuments, ctx.param("id"));
  if (!current) http::not_found(kDocumentNotFound);
  auto fields = read_document_fields(ctx.body_object(), kPupilDocuments, false);
  return document_json(update_document(*ctx.app.db, kPupilDocuments, *current, fields));
}

Reply remove_doc(RequestContext& ctx) {
  // Looked up first so that an unknown id answers 404 instead of a silent success.
  if (!find_document(*ctx.app.db, kPupilDocuments, ctx.param("id"))) http::not_found(kDocumentNotFound);
  remove_document(*ctx.app.db, kPupilDocuments, ctx.param("id"));
  return json{{"message", "Document supprimé avec succès"}};
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // Each resolver maps a record id to its school; the Access::record rules below refer to them by
  // these same names.
  r.resolver("registration-settings", school_of_settings);
  r.resolver("required-document",
             [](store::Database& db, const std::string& id) { return school_of_document(db, kPupilDocuments, id); });

  // Reading is open to any member of the school, while every write route requires the director
  // role.
  r.get("/api/schools/{schoolId}/registration-settings", Access::school(tests::any_member), read);
  r.post("/api/schools/{schoolId}/registration-settings", Access::school(tests::director), create);
  r.patch("/api/registration-settings/{id}", Access::record(tests::director, "registration-settings"), update);

  r.get("/api/schools/{schoolId}/required-documents", Access::school(tests::any_member), list_docs);
  r.post("/api/schools/{schoolId}/required-documents", Access::school(tests::director), create_doc);
  r.patch("/api/required-documents/{id}", Access::record(tests::director, "required-document"), update_doc);
  r.del("/api/required-documents/{id}", Access::record(tests::director, "required-document"), remove_doc);
}

}  // namespace norvane::registration_settings
