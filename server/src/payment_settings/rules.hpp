#pragma once
// The online payment providers a school can switch on, and the rules of their
// configuration, without database or HTTP.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::payment_settings {

struct ConfigField {
  std::string name;
  std::string label;
  bool required = false;
  std::string type;  // "text", or "password" for a secret: stored sealed, never answered
  std::string placeholder;
  bool secret() const { return type == "password"; }
};

struct Provider {
  std::string code;
  std::string label;
  std::string description;
  std::vector<ConfigField> fields;  // in the order the form shows them
  const ConfigField* field(std::string_view name) const;
};

inline constexpr std::size_t kMaxConfigValueLength = 500;

// The providers the service knows, in the order they are offered.
const std::vector<Provider>& provider_catalogue();
const Provider* find_provider(std::string_view code);

// The French message refusing configuration values sent for `provider`: a field it does
// not have, or a value longer than kMaxConfigValueLength; nullopt when they are fine.
std::optional<std::string> config_problem(const Provider& provider, const std::map<std::string, std::string>& sent);

// A configuration change. Plain fields: a value sent replaces the stored one, an empty
// value clears it, an absent one keeps it. Secret fields: only a non-empty value
// replaces the stored secret; empty or absent keeps it.
struct ConfigChange {
  std::map<std::string, std::string> plain;        // the plain fields after the change (non-empty values)
  std::map<std::string, std::string> new_secrets;  // secret fields given a new value, in the clear
};
ConfigChange apply_config(const Provider& provider, const std::map<std::string, std::string>& stored_plain,
                          const std::map<std::string, std::string>& sent);

// Labels of the required fields that `present` (the fields holding a value) lacks.
std::vector<std::string> missing_required(const Provider& provider, const std::set<std::string>& present);
// "Configuration incomplète pour FedaPay : renseignez Clé secrète avant d'activer ce
// moyen de paiement." and the like.
std::string missing_message(const Provider& provider, const std::vector<std::string>& missing_labels);

}  // namespace norvane::payment_settings
