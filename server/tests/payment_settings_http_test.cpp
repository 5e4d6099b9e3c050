// Payment providers and bank accounts of a school through the real service.
#include <gtest/gtest.h>

#include "payment_settings/storage.hpp"
#include "test_service.hpp"

namespace payment_settings_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
// A recognisable value, used to search answers and stored rows for any trace of the secret.
const std::string kSecret = "sk_live_TopSecret0123456789";

// Most tests act on kLaureats, so it is the default school.
std::string providers_path(TestService& s, const std::string& school = kLaureats) {
  return "/api/schools/" + s.school_id(school) + "/payment-providers";
}
std::string accounts_path(TestService& s, const std::string& school = kLaureats) {
  return "/api/schools/" + s.school_id(school) + "/bank-accounts";
}

// Returns the entry whose provider code matches, or JSON null when none does.
json provider_of(const json& answer, const std::string& code) {
  for (const auto& p : answer["providers"])
    if (p["provider"] == code) return p;
  return nullptr;
}

// Reads the stored row directly, not through the service. Config and sealed_secrets are joined so
// one search covers both columns. It gives "" when no row exists, which the globally-disabled
// check relies on.
std::string stored_row(TestService& s, const std::string& provider) {
  auto row = s.app().db->query_one(
      "SELECT config, sealed_secrets FROM school_payment_providers WHERE school_id = ? AND provider = ?",
      {s.school_id(kLaureats), provider});
  return row ? row->text("config") + row->text("sealed_secrets") : "";
}
}  // namespace

// On a fresh service, every catalogue provider is listed as disabled, incomplete and not switched
// off globally. Each one carries one config entry per declared field.
TEST(PaymentProviders, EveryCatalogueProviderIsListedUnconfigured) {
  TestService s;
  auto a = s.get(providers_path(s), s.token_for("caissier@demo.norvane.test"));
  ASSERT_EQ(a.status, 200) << a.raw;
  std::vector<std::string> codes;
  for (const auto& p : a.body["providers"]) {
    codes.push_back(p["provider"]);
    EXPECT_EQ(p["enabled"], false);
    EXPECT_EQ(p["hasRequiredConfig"], false);
    EXPECT_EQ(p["disabledGlobally"], false);
    EXPECT_FALSE(p["description"].get<std::string>().empty());
    EXPECT_EQ(p["config"].size(), p["configFields"].size());
  }
  // The catalogue is answered in this fixed order.
  EXPECT_EQ(codes, (std::vector<std::string>{"payplus", "kkiapay", "fedapay"}));
  auto fedapay = provider_of(a.body, "fedapay");
  // An unset configuration answers an empty string for each field.
  EXPECT_EQ(fedapay["config"], (json{{"public_key", ""}, {"secret_key", ""}}));
  // The field type is what tells secret fields apart from plain ones.
  EXPECT_EQ(fedapay["configFields"]["secret_key"]["type"], "password");
  EXPECT_EQ(fedapay["configFields"]["public_key"]["type"], "text");
  EXPECT_EQ(fedapay["configFields"]["public_key"]["required"], true);
  EXPECT_EQ(provider_of(a.body, "kkiapay")["configFields"].size(), 3u);
}

TEST(PaymentProviders, SecretsAreSealedNeverAnsweredAndKeptWhenSentEmpty) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  // The public key is sent with spaces around it; the answer expects it trimmed.
  auto saved = s.post(providers_path(s),
                      json{{"provider", "fedapay"},
                           {"enabled", true},
                           {"sandbox", true},
                           {"config", {{"public_key", " pk_live_abc "}, {"secret_key", kSecret}}}},
                      director);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.body["message"], "FedaPay mis a jour");
  // The answer echoes the config with the secret field blanked to "".
  EXPECT_EQ(saved.body["config"], (json{{"public_key", "pk_live_abc"}, {"secret_key", ""}}));
  // Searching the raw text, not one parsed field, shows the secret appears nowhere in the answer.
  EXPECT_EQ(saved.raw.find(kSecret), std::string::npos);
  auto listed = s.get(providers_path(s), director);
  EXPECT_EQ(listed.raw.find(kSecret), std::string::npos);
  auto fedapay = provider_of(listed.body, "fedapay");
  EXPECT_EQ(fedapay["enabled"], true);
  EXPECT_EQ(fedapay["sandbox"], true);
  EXPECT_EQ(fedapay["hasRequiredConfig"], true);
  // At rest the secret is sealed; the payment flows open it.
  const std::string school = s.school_id(kLaureats);
  // At rest, the secret is absent in clear while the public key is stored as sent (after
  // trimming). Only secret fields are sealed.
  EXPECT_EQ(stored_row(s, "fedapay").find(kSecret), std::string::npos);
  EXPECT_NE(stored_row(s, "fedapay").find("pk_live_abc"), std::string::npos);
  // credentials opens the sealed secrets with the given instance's payment_secrets_key. Calling it
  // on a second instance checks that the key works across instances.
  auto credentials = [&](TestService& instance) {
    return norvane::payment_settings::provider_credentials(*instance.app().db, instance.app().payment_secrets_key,
                                                           school, "fedapay");
  };
  EXPECT_EQ(credentials(s)["secret_key"], kSecret);

  // The screen sends back what it read: "" for the secret, which keeps it.
  auto again = s.post(providers_path(s),
                      json{{"provider", "fedapay"},
                           {"enabled", true},
                           {"sandbox", false},
                           {"config", {{"public_key", "pk_live_def"}, {"secret_key", ""}}}},
                      director);
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.body["hasRequiredConfig"], true);
  EXPECT_EQ(again.body["sandbox"], false);
  // Comparing the whole map shows the public key was updated while the stored secret survived the
  // empty value.
  EXPECT_EQ(credentials(s), (std::map<std::string, std::string>{{"public_key", "pk_live_def"}, {"secret_key", kSecret}}));
  // Another instance sharing the database and the signing secret opens it too.
  TestService second(TestService::SameDatabaseAs{s});
  EXPECT_EQ(credentials(second)["secret_key"], kSecret);
  // A new secret replaces the old one.
  ASSERT_EQ(s.post(providers_path(s), json{{"provider", "fedapay"}, {"config", {{"secret_key", "sk_new"}}}}, director)
                .status,
            200);
  EXPECT_EQ(credentials(s)["secret_key"], "sk_new");
  EXPECT_EQ(provider_of(s.get(providers_path(s), director).body, "fedapay")["enabled"], true);  // absent: kept
}

TEST(PaymentProviders, RefusesUnknownIncompleteAndGloballyDisabledProviders) {
  // Switches one provider off for the whole service, so saving it must be refused.
  TestService s([](norvane::Settings& settings) { settings.disabled_payment_providers = {"payplus"}; });
  const std::string director = s.token_for("directeur@demo.norvane.test");
  struct Case {
    const char* what;
    json body;
    int status;
    std::string message;  // empty: not checked
  };
  // The cases run in order against one service, so later ones build on earlier ones. "part of it,
  // disabled" stores both keys, so "still lacking the secret" names only Secret. "completed" sends
  // an empty private_key, which keeps the stored one.
  std::vector<Case> cases = {
      {"an unknown provider", {{"provider", "paypal"}, {"enabled", false}}, 422, "Moyen de paiement inconnu."},
      {"no provider", {{"enabled", false}}, 422, ""},
      {"a field the provider lacks", {{"provider", "fedapay"}, {"config", {{"api_key", "x"}}}}, 422,
       "Champ de configuration inconnu pour FedaPay : api_key."},
      {"a value that is not text", {{"provider", "fedapay"}, {"config", {{"public_key", 12}}}}, 422, ""},
      {"enabled without its secrets",
       {{"provider", "kkiapay"}, {"enabled", true}, {"config", {{"public_key", "pk"}, {"private_key", ""}}}}, 422,
       "Configuration incomplète pour KkiaPay : renseignez Clé privée et Secret avant d'activer ce moyen de "
       "paiement."},
      {"a provider switched off on the service", {{"provider", "payplus"}, {"enabled", false}}, 422, ""},
      // Saving part of a configuration while disabled is fine; enabling once complete too.
      {"part of it, disabled",
       {{"provider", "kkiapay"}, {"enabled", false}, {"config", {{"public_key", "pk"}, {"private_key", "priv"}}}}, 200,
       ""},
      {"still lacking the secret", {{"provider", "kkiapay"}, {"enabled", true}, {"config", json::object()}}, 422,
       "Configuration incomplète pour KkiaPay : renseignez Secret avant d'activer ce moyen de paiement."},
      {"completed", {{"provider", "kkiapay"}, {"enabled", true}, {"config", {{"secret", "sec"}, {"private_key", ""}}}},
       200, ""},
  };
  for (const auto& c : cases) {
    auto a = s.post(providers_path(s), c.body, director);
    EXPECT_EQ(a.status, c.status) << c.what << " " << a.raw;
    if (!c.message.empty()) {
      EXPECT_EQ(a.body["message"], c.message) << c.what;
    }
  }
  // After the loop, the provider completed last is enabled and complete. Its config answer shows
  // the stored public key and blanks both secret fields.
  auto listed = s.get(providers_path(s), director).body;
  EXPECT_EQ(provider_of(listed, "payplus")["disabledGlobally"], true);
  EXPECT_EQ(provider_of(listed, "payplus")["enabled"], false);
  EXPECT_EQ(provider_of(listed, "kkiapay")["enabled"], true);
  EXPECT_EQ(provider_of(listed, "kkiapay")["hasRequiredConfig"], true);
  EXPECT_EQ(provider_of(listed, "kkiapay")["config"],
            (json{{"public_key", "pk"}, {"private_key", ""}, {"secret", ""}}));
  // The refused save of the switched-off provider wrote no row at all.
  EXPECT_EQ(stored_row(s, "payplus"), "");  // the refused save left nothing
}

TEST(PaymentProviders, OnlyTheHeadsConfigureThem) {
  TestService s;
  const json body = {{"provider", "fedapay"}, {"enabled", false}, {"config", {{"public_key", "pk"}}}};
  // These three accounts may read the settings but not change them.
  for (const char* account : {"comptable@demo.norvane.test", "caissier@demo.norvane.test", "enseignant@demo.norvane.test"}) {
    EXPECT_EQ(s.post(providers_path(s), body, s.token_for(account)).status, 403) << account;
    EXPECT_EQ(s.get(providers_path(s), s.token_for(account)).status, 200) << account;
  }
  EXPECT_EQ(s.post(providers_path(s), body, s.token_for("prof-directeur@demo.norvane.test")).status, 200);
  // The dean is no member of the second school.
  const std::string dean = s.token_for("censeur@demo.norvane.test");
  EXPECT_EQ(s.get(providers_path(s, kSaintMichel), dean).status, 404);
  EXPECT_EQ(s.post(providers_path(s, kSaintMichel), body, dean).status, 404);
}

TEST(BankAccounts, AddedTrimmedListedAndWithdrawnButKept) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  auto demo = s.get(accounts_path(s), s.token_for("caissier@demo.norvane.test"));
  ASSERT_EQ(demo.status, 200);
  // The demo data holds one bank account for the first school.
  ASSERT_EQ(demo.body["items"].size(), 1u);
  struct Case {
    json body;
    int status;
  };
  // Refused bodies, in order: an account name blank after trimming, a missing account name, a
  // missing bank name, and a numeric account number.
  for (const auto& c : std::vector<Case>{
           {{{"bankName", "BOA"}, {"accountName", "  "}, {"accountNumber", "123"}}, 422},
           {{{"bankName", "BOA"}, {"accountNumber", "123"}}, 422},
           {{{"accountName", "École"}, {"accountNumber", "123"}}, 422},
           {{{"bankName", "BOA"}, {"accountName", "École"}, {"accountNumber", 123}}, 422},
       }) {
    auto a = s.post(accounts_path(s), c.body, director);
    EXPECT_EQ(a.status, c.status) << c.body.dump() << a.raw;
  }
  EXPECT_EQ(s.post(accounts_path(s), json{{"bankName", "BOA"}, {"accountName", " "}, {"accountNumber", "1"}}, director)
                .body["message"],
            "Veuillez remplir les champs obligatoires");
  // Every text field is trimmed. The empty IBAN is answered as null in the listing.
  auto added = s.post(accounts_path(s),
                      json{{"bankName", " BOA Bénin "}, {"accountName", " Les Lauréats "}, {"accountNumber", " 0042 "},
                           {"iban", ""}, {"bic", " BOAJBJBJ "}},
                      director);
  ASSERT_EQ(added.status, 201) << added.raw;
  const std::string id = added.body["id"];
  EXPECT_EQ(added.body["message"], "Compte bancaire ajoute");
  auto listed = s.get(accounts_path(s), director).body["items"];
  ASSERT_EQ(listed.size(), 2u);
  json mine;
  for (const auto& a : listed)
    if (a["id"] == id) mine = a;
  EXPECT_EQ(mine, (json{{"id", id},
                        {"bankName", "BOA Bénin"},
                        {"accountName", "Les Lauréats"},
                        {"accountNumber", "0042"},
                        {"iban", nullptr},
                        {"bic", "BOAJBJBJ"}}));
  auto removed = s.request("DELETE", "/api/bank-accounts/" + id, std::nullopt, bearer(director));
  ASSERT_EQ(removed.status, 200) << removed.raw;
  EXPECT_EQ(removed.body["message"], "Compte bancaire supprime");
  EXPECT_EQ(s.get(accounts_path(s), director).body["items"].size(), 1u);
  // A second delete of the same account answers 404, since the account is already withdrawn.
  EXPECT_EQ(s.request("DELETE", "/api/bank-accounts/" + id, std::nullopt, bearer(director)).status, 404);
  // Withdrawn, not erased: payments by transfer may name it.
  auto row = s.app().db->query_one("SELECT deleted_at FROM school_bank_accounts WHERE id = ?", {id});
  ASSERT_TRUE(row.has_value());
  EXPECT_FALSE(row->is_null("deleted_at"));
}

TEST(BankAccounts, OnlyTheHeadsOfTheOwningSchoolChangeThem) {
  TestService s;
  const std::string director = s.token_for("directeur@demo.norvane.test");
  const json body = {{"bankName", "BOA"}, {"accountName", "Saint-Michel"}, {"accountNumber", "77"}};
  // The director also heads the second school, so this save is accepted.
  auto michel = s.post(accounts_path(s, kSaintMichel), body, director);
  ASSERT_EQ(michel.status, 201);
  const std::string michel_id = michel.body["id"];
  // Taking the first item relies on the first school holding only its demo account.
  const std::string laureats_id = s.get(accounts_path(s), director).body["items"][0]["id"];
  // Another school's account does not exist for a non-member; a member without the role is refused.
  EXPECT_EQ(s.request("DELETE", "/api/bank-accounts/" + michel_id, std::nullopt,
                      bearer(s.token_for("censeur@demo.norvane.test")))
                .status,
            404);
  // Reading another school's accounts as a non-member answers 404.
  EXPECT_EQ(s.get(accounts_path(s, kSaintMichel), s.token_for("comptable@demo.norvane.test")).status, 404);
  for (const char* account : {"comptable@demo.norvane.test", "caissier@demo.norvane.test", "enseignant@demo.norvane.test"}) {
    const std::string token = s.token_for(account);
    EXPECT_EQ(s.post(accounts_path(s), body, token).status, 403) << account;
    EXPECT_EQ(s.request("DELETE", "/api/bank-accounts/" + laureats_id, std::nullopt, bearer(token)).status, 403)
        << account;
  }
  // None of the refused deletes removed the first school's account.
  EXPECT_EQ(s.get(accounts_path(s), director).body["items"].size(), 1u);
  // Without a token, the request answers 401 before any role check.
  EXPECT_EQ(s.request("DELETE", "/api/bank-accounts/" + laureats_id, std::nullopt).status, 401);
}

}  // namespace payment_settings_http_test
