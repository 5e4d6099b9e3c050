/*
 * Holds the fixed catalogue of payment providers and their configuration fields, plus the pure
 * checks and merges applied to a school's submitted configuration. A caller finds a Provider by
 * code and refuses a bad sent map with config_problem. It then merges the map with the stored
 * plain values through apply_config, checks the result with missing_required, and words any gap
 * with missing_message. Secret fields never enter the plain map: apply_config returns them
 * separately, still in the clear.
 */
#include "payment_settings/rules.hpp"

#include "util/text.hpp"

namespace norvane::payment_settings {

// Linear search by exact name. It answers a pointer into `fields`, valid as long as the Provider
// lives, or nullptr when no field matches.
const ConfigField* Provider::field(std::string_view name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// Built once on the first call as a function-local static, so the pointers answered by
// find_provider and Provider::field stay valid for the rest of the run.
const std::vector<Provider>& provider_catalogue() {
  static const std::vector<Provider> catalogue = {
      {"payplus",
       "PayPlus",
       "Paiement par Mobile Money (MTN, Moov) et carte bancaire via PayPlus.",
       {{"api_key", "Clé API", true, "text", "Votre clé API PayPlus"},
        {"token", "Jeton (token)", true, "password", "Votre jeton PayPlus"}}},
      {"kkiapay",
       "KkiaPay",
       "Paiement par Mobile Money et carte bancaire via KkiaPay.",
       {{"public_key", "Clé publique", true, "text", "Votre clé publique KkiaPay"},
        {"private_key", "Clé privée", true, "password", "Votre clé privée KkiaPay"},
        {"secret", "Secret", true, "password", "Votre secret KkiaPay"}}},
      {"fedapay",
       "FedaPay",
       "Paiement par Mobile Money et carte bancaire via FedaPay.",
       {{"public_key", "Clé publique", true, "text", "pk_live_..."},
        {"secret_key", "Clé secrète", true, "password", "sk_live_..."}}},
  };
  return catalogue;
}

// Exact, case-sensitive match on the code, so "PayPlus" or an empty code finds nothing and yields
// nullptr.
const Provider* find_provider(std::string_view code) {
  for (const auto& p : provider_catalogue())
    if (p.code == code) return &p;
  return nullptr;
}

// Goes through the sent entries in map order (sorted by name) and answers only the first problem
// found. An empty map yields nullopt.
std::optional<std::string> config_problem(const Provider& provider, const std::map<std::string, std::string>& sent) {
  for (const auto& [name, value] : sent) {
    const ConfigField* field = provider.field(name);
    // The name comes from the caller: it is repeated only when it is short, valid text.
    if (!field)
      return "Champ de configuration inconnu pour " + provider.label +
             (name.size() <= 64 && text::is_valid_utf8(name) && !name.empty() ? " : " + name : std::string()) + ".";
    // Length is counted in UTF-8 characters after trimming, so surrounding spaces don't count and
    // an accented letter counts once. A 500-character value passes and 501 fails.
    if (text::utf8_length(text::trim(value)) > kMaxConfigValueLength)
      return field->label + " (" + provider.label + ") dépasse " + std::to_string(kMaxConfigValueLength) +
             " caractères.";
  }
  return std::nullopt;
}

// Walks the provider's fields rather than `sent`, so unknown names in `sent` are silently ignored
// here; config_problem is the step that refuses them.
ConfigChange apply_config(const Provider& provider, const std::map<std::string, std::string>& stored_plain,
                          const std::map<std::string, std::string>& sent) {
  ConfigChange change;
  for (const auto& field : provider.fields) {
    auto given = sent.find(field.name);
    // An absent field and one that is blank after trimming both give an empty value here; only
    // `given` tells them apart for plain fields.
    std::string value = given == sent.end() ? std::string() : text::trim(given->second);
    // A blank or absent secret adds nothing to new_secrets. Secrets are never put in `plain`.
    if (field.secret()) {
      if (!value.empty()) change.new_secrets[field.name] = value;
      continue;
    }
    // Example for PayPlus with stored {api_key: "A"}: a request without api_key keeps "A", api_key
    // "  " drops it from plain, and api_key " B " gives "B".
    if (given == sent.end()) {
      auto kept = stored_plain.find(field.name);
      if (kept != stored_plain.end() && !kept->second.empty()) change.plain[field.name] = kept->second;
    } else if (!value.empty()) {
      change.plain[field.name] = value;
    }
  }
  return change;
}

// Answers labels, not names, in the provider's field order, while `present` must hold field names.
std::vector<std::string> missing_required(const Provider& provider, const std::set<std::string>& present) {
  std::vector<std::string> missing;
  for (const auto& field : provider.fields)
    if (field.required && !present.contains(field.name)) missing.push_back(field.label);
  return missing;
}

std::string missing_message(const Provider& provider, const std::vector<std::string>& missing_labels) {
  std::string list;
  // Joins the labels French-style: one label alone, two as "A et B", three as "A, B et C" (the
  // last gap gets " et ", earlier ones ", ").
  for (std::size_t i = 0; i < missing_labels.size(); ++i) {
    if (i > 0) list += i + 1 == missing_labels.size() ? " et " : ", ";
    list += missing_labels[i];
  }
  return "Configuration incomplète pour " + provider.label + " : renseignez " + list +
         " avant d'activer ce moyen de paiement.";
}

}  // namespace norvane::payment_settings
