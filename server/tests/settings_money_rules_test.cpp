// Pure rules of the money settings: the fee grid's checks and stored form, the payment
// providers' configuration, and the sealing of their secrets.
#include <gtest/gtest.h>

#include "fee_grid/rules.hpp"
#include "payment_settings/rules.hpp"
#include "payment_settings/secret_box.hpp"
#include "util/crypto.hpp"

namespace settings_money_rules_test {

using namespace norvane;

namespace {
// A narrow no-break space, U+202F, separates groups of three digits.
const std::string nnbsp = "\u202f";  // French digit grouping
}

TEST(FeeGridRules, ChecksThenNormalisesEachClassFees) {
  using namespace norvane::fee_grid;
  // Builds an Installment from its number, amount, label and due date. Label and due date are
  // optional here.
  auto line = [](std::int64_t number, std::int64_t amount, std::string label = "",
                 std::optional<std::string> due = std::nullopt) {
    return Installment{number, amount, std::move(label), std::move(due)};
  };
  struct Case {
    const char* what;
    // Read from the cases: registration fee, tuition, installments, whether the first installment
    // is mandatory, and that installment's scope.
    ClassFees sent;
    std::optional<std::string> problem;  // the refusal, whole; nullopt: accepted
    ClassFees stored;                    // what is kept, when accepted
  };
  const std::string name = "Sixième A";
  const ClassFees none{};
  // Accepted installments are sorted by number and their labels are trimmed. An empty label
  // becomes "Tranche N", and an empty due date is dropped. A tuition of 0 drops the installments
  // and resets the mandatory flag and the scope. The scope is kept only when the first installment
  // is mandatory. Numbers must be exactly 1 to n, so a gap and a duplicate get the same refusal. A
  // negative installment is refused even when the sum matches, and 2027-02-30 is refused as no
  // real day.
  std::vector<Case> cases = {
      {"installments adding up to the tuition",
       {10000, 300000, {line(2, 150000, "", "2027-01-15"), line(1, 150000, "  Rentrée ", "")}, true, kForNewOnly},
       std::nullopt,
       {10000, 300000, {line(1, 150000, "Rentrée"), line(2, 150000, "Tranche 2", "2027-01-15")}, true, kForNewOnly}},
      {"a sum short of the tuition",
       {0, 300000, {line(1, 100000), line(2, 100000), line(3, 90000)}, false, kForAll},
       "La somme des tranches (290" + nnbsp + "000 FCFA) ne correspond pas aux frais de scolarite (300" + nnbsp +
           "000 FCFA) pour Sixième A",
       none},
      {"a sum above the tuition", {0, 1000, {line(1, 1001)}, false, kForAll},
       "La somme des tranches (1" + nnbsp + "001 FCFA) ne correspond pas aux frais de scolarite (1" + nnbsp +
           "000 FCFA) pour Sixième A",
       none},
      {"tuition 0 drops the installments and the mandatory first one",
       {5000, 0, {line(1, 100000), line(2, 100000), line(3, 90000)}, true, kForNewOnly},
       std::nullopt,
       {5000, 0, {}, false, kForAll}},
      {"five installments",
       {0, 500, {line(1, 100), line(2, 100), line(3, 100), line(4, 100), line(5, 100)}, false, kForAll},
       "Au plus 4 tranches sont possibles pour Sixième A.", none},
      {"a negative tuition", {0, -1, {}, false, kForAll}, "Les frais ne peuvent pas être négatifs pour Sixième A.", none},
      {"a negative registration fee", {-500, 1000, {}, false, kForAll},
       "Les frais ne peuvent pas être négatifs pour Sixième A.", none},
      {"a negative installment balanced by another", {0, 1000, {line(1, -500), line(2, 1500)}, false, kForAll},
       "Le montant de la tranche 1 de Sixième A ne peut pas être négatif.", none},
      {"mandatory first installment without installments", {0, 80000, {}, true, kForNewOnly}, std::nullopt,
       {0, 80000, {}, false, kForAll}},
      {"scope kept only when the first installment is mandatory", {0, 100, {line(1, 100)}, false, kForNewOnly},
       std::nullopt, {0, 100, {line(1, 100, "Tranche 1")}, false, kForAll}},
      {"numbers with a gap", {0, 200, {line(1, 100), line(3, 100)}, false, kForAll},
       "Les tranches de Sixième A doivent être numérotées de 1 à 2.", none},
      {"a number twice", {0, 200, {line(1, 100), line(1, 100)}, false, kForAll},
       "Les tranches de Sixième A doivent être numérotées de 1 à 2.", none},
      {"an unknown scope", {0, 0, {}, false, "everyone"},
       "La tranche obligatoire doit concerner tous les élèves (all) ou les nouveaux élèves (new_only) pour Sixième A.",
       none},
      {"a due date that is no day", {0, 100, {line(1, 100, "", "2027-02-30")}, false, kForAll},
       "L'échéance de la tranche 1 de Sixième A n'est pas une date valide (AAAA-MM-JJ).", none},
      {"an amount beyond any fee", {0, kMaxAmount + 1, {}, false, kForAll}, "Montant trop élevé pour Sixième A.", none},
  };
  // normalized is checked only for accepted cases. A refused case has no stored form.
  for (const auto& c : cases) {
    EXPECT_EQ(fees_problem(c.sent, name), c.problem) << c.what;
    if (!c.problem) {
      EXPECT_EQ(normalized(c.sent), c.stored) << c.what;
    }
  }
  // Groups of three are counted from the right, and a minus sign stays in front: -180000 gives
  // "-180" then "000".
  EXPECT_EQ(group_digits(0), "0");
  EXPECT_EQ(group_digits(999), "999");
  EXPECT_EQ(group_digits(1234567), "1" + nnbsp + "234" + nnbsp + "567");
  EXPECT_EQ(group_digits(-180000), "-180" + nnbsp + "000");
}

TEST(PaymentSettingsRules, CatalogueAndConfigurationChanges) {
  using namespace norvane::payment_settings;
  std::vector<std::string> codes;
  for (const auto& p : provider_catalogue()) codes.push_back(p.code);
  // The catalogue keeps this order.
  EXPECT_EQ(codes, (std::vector<std::string>{"payplus", "kkiapay", "fedapay"}));
  const Provider& fedapay = *find_provider("fedapay");
  // Each field says whether it is a secret.
  EXPECT_FALSE(fedapay.field("public_key")->secret());
  EXPECT_TRUE(fedapay.field("secret_key")->secret());
  // An unknown provider code gives nullptr.
  EXPECT_EQ(find_provider("paypal"), nullptr);

  // An empty secret is accepted. An unknown field is refused by name. A 501-character value is
  // refused.
  EXPECT_EQ(config_problem(fedapay, {{"public_key", "pk"}, {"secret_key", ""}}), std::nullopt);
  EXPECT_EQ(config_problem(fedapay, {{"api_key", "x"}}), "Champ de configuration inconnu pour FedaPay : api_key.");
  EXPECT_TRUE(config_problem(fedapay, {{"public_key", std::string(501, 'k')}}).has_value());

  struct Case {
    const char* what;
    std::map<std::string, std::string> stored, sent, plain, new_secrets;
  };
  // apply_config trims sent values (" sk_1 " becomes "sk_1") and puts secrets in new_secrets,
  // never in plain. A field that is not sent keeps its stored value, and an empty secret keeps the
  // stored secret. A plain field sent blank is cleared.
  std::vector<Case> cases = {
      {"a new value replaces, an absent one keeps", {{"public_key", "pk_old"}}, {{"secret_key", " sk_1 "}},
       {{"public_key", "pk_old"}}, {{"secret_key", "sk_1"}}},
      {"an empty secret keeps the stored one", {{"public_key", "pk_old"}}, {{"public_key", "pk_new"}, {"secret_key", ""}},
       {{"public_key", "pk_new"}}, {}},
      {"an empty plain field is cleared", {{"public_key", "pk_old"}}, {{"public_key", "  "}}, {}, {}},
  };
  for (const auto& c : cases) {
    auto change = apply_config(fedapay, c.stored, c.sent);
    EXPECT_EQ(change.plain, c.plain) << c.what;
    EXPECT_EQ(change.new_secrets, c.new_secrets) << c.what;
  }
  const Provider& kkiapay = *find_provider("kkiapay");
  // With only public_key set, the labels of the two other required fields come back in catalogue
  // order.
  auto missing = missing_required(kkiapay, {"public_key"});
  EXPECT_EQ(missing, (std::vector<std::string>{"Clé privée", "Secret"}));
  // The message joins the missing labels with "et".
  EXPECT_EQ(missing_message(kkiapay, missing),
            "Configuration incomplète pour KkiaPay : renseignez Clé privée et Secret avant d'activer ce moyen de "
            "paiement.");
  EXPECT_TRUE(missing_required(kkiapay, {"public_key", "private_key", "secret"}).empty());
}

TEST(PaymentSettingsRules, SecretsOpenOnlyUnderTheirKeyAndUnaltered) {
  using namespace norvane::payment_settings;
  // The crypto layer is initialized before sealing.
  crypto::initialize();
  // The two keys come from HMAC over different secrets, so opening with other must fail.
  const std::string key = crypto::hmac_sha256("a signing secret of at least 32 characters", "label");
  const std::string other = crypto::hmac_sha256("another signing secret of 32 characters", "label");
  const std::string secret = "sk_live_0123456789";
  const std::string sealed = seal(key, secret);
  // The sealed form does not contain the plain secret.
  EXPECT_EQ(sealed.find(secret), std::string::npos);
  EXPECT_NE(seal(key, secret), sealed);  // a fresh nonce each time
  // Only the sealing key opens it.
  EXPECT_EQ(open(key, sealed), secret);
  EXPECT_EQ(open(other, sealed), std::nullopt);
  std::string altered = sealed;
  char& middle = altered[altered.size() / 2];  // a character whose six bits all count
  middle = middle == 'A' ? 'B' : 'A';
  EXPECT_EQ(open(key, altered), std::nullopt);
  // A bare prefix with no payload fails to open, and so does a plain secret that was never sealed.
  EXPECT_EQ(open(key, "v1."), std::nullopt);
  EXPECT_EQ(open(key, secret), std::nullopt);
  // An empty secret seals and opens back to "", not to nullopt.
  EXPECT_EQ(open(key, seal(key, "")), "");
}

}  // namespace settings_money_rules_test
