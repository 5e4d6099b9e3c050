// How parents may pay a school besides its cash desk: the online payment providers the
// school switches on (their secrets sealed at rest and never answered), and its bank
// accounts for transfers.
#include <algorithm>
#include <set>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "payment_settings/rules.hpp"
#include "payment_settings/secret_box.hpp"
#include "payment_settings/storage.hpp"

namespace norvane::payment_settings {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
using ordered = nlohmann::ordered_json;
namespace tests = auth::role_tests;

bool disabled_globally(const App& app, const std::string& code) {
  // An app-wide list. A provider on it is still listed, but it cannot be saved.
  const auto& off = app.settings.disabled_payment_providers;
  return std::find(off.begin(), off.end(), code) != off.end();
}

// The fields of `s` that hold a value: plain ones and sealed secrets.
std::set<std::string> present_fields(const ProviderSettings& s) {
  // The union of plain and sealed field names, used by the required-field checks.
  std::set<std::string> present;
  for (const auto& [name, value] : s.plain) present.insert(name);
  for (const auto& [name, value] : s.sealed) present.insert(name);
  return present;
}

// A provider as the settings screen reads it. Secret fields answer "": what is stored
// shows only through hasRequiredConfig.
ordered provider_json(const App& app, const Provider& p, const ProviderSettings& s) {
  ordered config = ordered::object(), fields = ordered::object();
  for (const auto& f : p.fields) {
    auto value = s.plain.find(f.name);
    // Secret fields always answer "", and so do plain fields that are not stored.
    config[f.name] = f.secret() || value == s.plain.end() ? std::string() : value->second;
    fields[f.name] = {{"label", f.label}, {"required", f.required}, {"type", f.type}, {"placeholder", f.placeholder}};
  }
  return {{"provider", p.code},
          {"label", p.label},
          {"description", p.description},
          {"enabled", s.enabled},
          {"sandbox", s.sandbox},
          {"config", config},
          {"configFields", fields},
          {"hasRequiredConfig", missing_required(p, present_fields(s)).empty()},
          {"disabledGlobally", disabled_globally(app, p.code)}};
}

// The stored settings without the secrets that no longer open: sealed under a signing
// secret that has since been replaced, they count as never given.
ProviderSettings readable(const App& app, ProviderSettings s) {
  // A sealed value that the current key cannot open is dropped from this copy, so
  // hasRequiredConfig turns false and a save does not carry it over.
  std::erase_if(s.sealed, [&](const auto& entry) { return !open(app.payment_secrets_key, entry.second); });
  return s;
}

Reply ordered_reply(const ordered& body) {
  // The body is dumped from ordered_json here, so the JSON keys keep the order they were built in.
  return Reply::raw_body(200, body.dump(), "application/json; charset=utf-8");
}

Reply list_providers(RequestContext& ctx) {
  auto saved = provider_settings(*ctx.app.db, ctx.school().school_id);
  ordered providers = ordered::array();
  // The catalogue sets the list and its order. A provider without saved settings shows default
  // ProviderSettings.
  for (const auto& p : provider_catalogue()) {
    auto it = saved.find(p.code);
    providers.push_back(provider_json(ctx.app, p, it == saved.end() ? ProviderSettings{} : readable(ctx.app, it->second)));
  }
  return ordered_reply({{"providers", providers}});
}

std::optional<bool> flag_of(const json& body, const char* field, const char* label) {
  // Absent or null answers nullopt, so the caller keeps the stored flag. Any non-boolean value is
  // unprocessable.
  if (!body.contains(field) || body[field].is_null()) return std::nullopt;
  if (!body[field].is_boolean())
    http::unprocessable(std::string(label) + " : vrai ou faux attendu.", json{{field, "vrai ou faux attendu"}});
  return body[field].get<bool>();
}

Reply save_provider(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  const std::string& school_id = ctx.school().school_id;
  if (!body.contains("provider") || !body["provider"].is_string())
    http::unprocessable("Le moyen de paiement est requis.", json{{"provider", "Le moyen de paiement est requis."}});
  const Provider* provider = find_provider(body["provider"].get<std::string>());
  if (!provider)
    http::unprocessable("Moyen de paiement inconnu.", json{{"provider", "Moyen de paiement inconnu."}});
  // A globally disabled provider cannot be saved at all, not even to switch it off.
  if (disabled_globally(ctx.app, provider->code))
    http::unprocessable(provider->label + " est désactivé sur ce service et ne peut pas être configuré.");

  std::map<std::string, std::string> sent;
  if (body.contains("config") && !body["config"].is_null()) {
    if (!body["config"].is_object())
      http::unprocessable("La configuration doit être un objet.", json{{"config", "objet attendu"}});
    for (const auto& [name, value] : body["config"].items()) {
      // A null value is left out of sent, just like an absent key.
      if (value.is_null()) continue;
      if (!value.is_string()) http::unprocessable("Chaque valeur de configuration doit être un texte.");
      sent[name] = value.get<std::string>();
    }
  }
  // The sent values are checked before anything is read from the database.
  if (auto problem = config_problem(*provider, sent)) http::unprocessable(*problem);

  ProviderSettings stored =
      readable(ctx.app, find_provider_settings(db, school_id, provider->code).value_or(ProviderSettings{}));
  // apply_config answers the new plain map and the secrets still to seal.
  ConfigChange change = apply_config(*provider, stored.plain, sent);
  ProviderSettings next = stored;
  next.plain = change.plain;
  // Each new secret is sealed with the current key, replacing any sealed value of the same name.
  for (const auto& [name, secret] : change.new_secrets) next.sealed[name] = seal(ctx.app.payment_secrets_key, secret);
  // A field the catalogue no longer has is dropped.
  std::erase_if(next.sealed, [&](const auto& entry) { return provider->field(entry.first) == nullptr; });
  // A flag that is not sent keeps its stored value.
  next.enabled = flag_of(body, "enabled", "Activé").value_or(stored.enabled);
  next.sandbox = flag_of(body, "sandbox", "Mode test").value_or(stored.sandbox);
  // Required fields are checked only when the result is enabled, so a disabled provider can be
  // saved half-configured. The check runs on next, so a secret dropped as unreadable counts as
  // missing.
  if (next.enabled) {
    auto missing = missing_required(*provider, present_fields(next));
    if (!missing.empty()) http::unprocessable(missing_message(*provider, missing));
  }
  save_provider_settings(db, school_id, provider->code, next);
  // A change's answer is kept for replays of its idempotency key: plain JSON.
  json answer = json::parse(provider_json(ctx.app, *provider, next).dump());
  // Added after the round trip through dump and parse.
  answer["message"] = provider->label + " mis a jour";
  return answer;
}

json account_json(const BankAccount& a) {
  // iban and bic answer null when unset.
  return {{"id", a.id},
          {"bankName", a.bank_name},
          {"accountName", a.account_name},
          {"accountNumber", a.account_number},
          {"iban", a.iban ? json(*a.iban) : json()},
          {"bic", a.bic ? json(*a.bic) : json()}};
}

Reply list_accounts(RequestContext& ctx) {
  json items = json::array();
  for (const auto& a : bank_accounts(*ctx.app.db, ctx.school().school_id)) items.push_back(account_json(a));
  return json{{"items", items}};
}

Reply add_account(RequestContext& ctx) {
  http::BodyReader body(ctx.body_object());
  const std::string required = "Veuillez remplir les champs obligatoires";
  auto bank = body.text("bankName", {.label = "Nom de la banque", .required = true, .max_length = 120,
                                     .required_message = required});
  auto holder = body.text("accountName", {.label = "Titulaire du compte", .required = true, .max_length = 150,
                                          .required_message = required});
  auto number = body.text("accountNumber", {.label = "Numéro de compte", .required = true, .max_length = 60,
                                            .required_message = required});
  auto iban = body.text("iban", {.label = "IBAN", .max_length = 42});
  auto bic = body.text("bic", {.label = "BIC/SWIFT", .max_length = 11});
  body.finish();
  // The id stays empty until insert_bank_account answers it.
  BankAccount account{"", ctx.school().school_id, *bank, *holder, *number, std::nullopt, std::nullopt};
  // Empty iban or bic values are stored as unset.
  if (iban && !iban->empty()) account.iban = *iban;
  if (bic && !bic->empty()) account.bic = *bic;
  account.id = insert_bank_account(*ctx.app.db, account);
  json answer = account_json(account);
  answer["message"] = "Compte bancaire ajoute";
  // Status 201, with the new account's JSON.
  return Reply(answer, 201);
}

Reply remove_account(RequestContext& ctx) {
  // The record access on the route ties this id to a school through the bank-account resolver
  // before this runs.
  withdraw_bank_account(*ctx.app.db, ctx.param("id"));
  return json{{"message", "Compte bancaire supprime"}};
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // Lets record-level access find the school of a bank account id, so the director test can be
  // applied to that school.
  r.resolver("bank-account", school_of_bank_account);

  // Any member of the school may read providers and accounts. Only the director test allows
  // changes.
  r.get("/api/schools/{schoolId}/payment-providers", Access::school(tests::any_member), list_providers);
  r.post("/api/schools/{schoolId}/payment-providers", Access::school(tests::director), save_provider);
  r.get("/api/schools/{schoolId}/bank-accounts", Access::school(tests::any_member), list_accounts);
  r.post("/api/schools/{schoolId}/bank-accounts", Access::school(tests::director), add_account);
  r.del("/api/bank-accounts/{id}", Access::record(tests::director, "bank-account"), remove_account);
}

}  // namespace norvane::payment_settings
