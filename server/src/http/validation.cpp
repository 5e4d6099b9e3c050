/*
 * Validates untrusted request data: free-standing checks for e-mail, NPI, ISO dates and control
 * characters, and BodyReader, which reads typed fields out of a JSON object body. Each BodyReader
 * accessor returns the value, or nullopt with an error recorded under the field's name, so one
 * pass collects every problem instead of stopping at the first. Construct the reader (a non-object
 * body goes to bad_request), call the accessors, then call finish(), which hands the first message
 * and the per-field map to unprocessable when any field failed.
 */
#include "http/validation.hpp"

#include <algorithm>

#include "http/errors.hpp"
#include "util/crypto.hpp"
#include "util/text.hpp"

namespace norvane::http {

namespace {
// An empty label falls back to the field name, so messages always name something.
std::string label_of(const std::string& label, const std::string& field) { return label.empty() ? field : label; }
}  // namespace

bool is_valid_email(const std::string& t) {
  if (t.empty() || t.size() > 254) return false;
  if (std::any_of(t.begin(), t.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; })) return false;
  auto at = t.find('@');
  if (at == std::string::npos || at == 0 || t.find('@', at + 1) != std::string::npos) return false;
  std::string domain = t.substr(at + 1);
  auto dot = domain.find('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < domain.size();
}

// Exactly ten characters, all digits as text::is_all_digits judges them.
bool is_valid_npi(const std::string& t) { return t.size() == 10 && text::is_all_digits(t); }

// Strict YYYY-MM-DD layout; the digit checks run before std::stoi, so stoi only ever sees two or
// four digits.
bool is_valid_iso_date(const std::string& t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  if (!text::is_all_digits(t.substr(0, 4)) || !text::is_all_digits(t.substr(5, 2)) ||
      !text::is_all_digits(t.substr(8, 2)))
    return false;
  int year = std::stoi(t.substr(0, 4)), month = std::stoi(t.substr(5, 2)), day = std::stoi(t.substr(8, 2));
  if (month < 1 || month > 12 || day < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 2000-02-29 is accepted, but 1900-02-29 is refused because 1900 is
  // divisible by 100 and not by 400.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int max = days[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= max;
}

// Tab, LF and CR are allowed and every other C0 byte and DEL is flagged; bytes of 0x80 and above
// pass, so UTF-8 text is untouched.
bool has_control_characters(const std::string& t) {
  return std::any_of(t.begin(), t.end(), [](unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
  });
}

BodyReader::BodyReader(const nlohmann::json& body) : body_(body) {
  if (!body_.is_object()) bad_request("Le corps de la requête doit être un objet JSON.");
}

// A field set to JSON null counts as absent, the same rule present() applies.
bool BodyReader::has(const std::string& field) const {
  auto it = body_.find(field);
  return it != body_.end() && !it->is_null();
}

// Only the first error of a field is kept, and first_message_ is the first error of the whole
// body, which finish() reports as the main message.
void BodyReader::fail(const std::string& field, std::string message) {
  if (errors_.contains(field)) return;
  if (first_message_.empty()) first_message_ = message;
  errors_[field] = std::move(message);
}

void BodyReader::finish() const {
  if (!errors_.empty()) unprocessable(first_message_, errors_);
}

// Returns a pointer into the body, or nullptr when the field is missing or null; only a required
// field records an error, using the custom message when one is given.
const nlohmann::json* BodyReader::present(const std::string& field, bool required, const std::string& label,
                                          const std::string& required_message) {
  auto it = body_.find(field);
  if (it == body_.end() || it->is_null()) {
    if (required) fail(field, required_message.empty() ? label + " : ce champ est requis." : required_message);
    return nullptr;
  }
  return &*it;
}

// Checks run in order: presence, string type, optional trim, emptiness, control characters, then
// length. Once a check fails, the later ones never run, so each field gets at most one message.
std::optional<std::string> BodyReader::text(const std::string& field, const TextRule& rule) {
  std::string label = label_of(rule.label, field);
  const auto* v = present(field, rule.required, label, rule.required_message);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(field, label + " : texte attendu.");
    return std::nullopt;
  }
  std::string value = rule.trim ? text::trim(v->get_ref<const std::string&>()) : v->get<std::string>();
  if (value.empty()) {
    if (rule.required) fail(field, rule.required_message.empty() ? label + " : ce champ est requis." : rule.required_message);
    // An empty value (after trimming, e.g. "  ") is an error only when required; an optional field
    // then yields "" rather than nullopt.
    return rule.required ? std::nullopt : std::optional<std::string>(value);
  }
  if (has_control_characters(value)) {
    fail(field, label + " : caractères non autorisés.");
    return std::nullopt;
  }
  // Length is counted in UTF-8 characters, not bytes, so max_length bounds what the user typed.
  std::size_t length = text::utf8_length(value);
  if (length > rule.max_length) {
    fail(field, label + " : " + std::to_string(rule.max_length) + " caractères au plus.");
    return std::nullopt;
  }
  if (length < rule.min_length) {
    fail(field, label + " : " + std::to_string(rule.min_length) + " caractères au moins.");
    return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> BodyReader::integer(const std::string& field, const IntegerRule& rule) {
  std::string label = label_of(rule.label, field);
  const auto* v = present(field, rule.required, label, rule.required_message);
  if (!v) return std::nullopt;
  // JSON numbers only: 12.5, "12" and true are refused, so is a float that looks whole.
  if (!v->is_number_integer()) {
    fail(field, label + " : nombre entier attendu.");
    return std::nullopt;
  }
  std::int64_t value;
  // Unsigned JSON integers above INT64_MAX are refused before the cast, which could not represent
  // them.
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) {
      fail(field, label + " : valeur trop grande.");
      return std::nullopt;
    }
    value = static_cast<std::int64_t>(u);
  } else {
    value = v->get<std::int64_t>();
  }
  if (value < rule.min || value > rule.max) {
    // The wording follows the rule: only a minimum when max is unbounded, only a maximum when min
    // is unbounded, otherwise the range.
    if (rule.max == INT64_MAX) fail(field, label + " : la valeur doit être au moins " + std::to_string(rule.min) + ".");
    else if (rule.min == INT64_MIN) fail(field, label + " : la valeur doit être au plus " + std::to_string(rule.max) + ".");
    else
      fail(field, label + " : la valeur doit être comprise entre " + std::to_string(rule.min) + " et " +
                      std::to_string(rule.max) + ".");
    return std::nullopt;
  }
  return value;
}

// A non-negative whole amount up to 10^18; the unsigned check comes first so that values beyond
// int64 never reach get<std::int64_t>.
std::optional<std::int64_t> BodyReader::money(const std::string& field, const std::string& label, bool required) {
  const auto* v = present(field, required, label);
  if (!v) return std::nullopt;
  if (!v->is_number_integer()) {
    fail(field, label + " : montant entier en francs attendu.");
    return std::nullopt;
  }
  if (v->is_number_unsigned() && v->get<std::uint64_t>() > 1'000'000'000'000'000ULL) {
    fail(field, label + " : montant trop élevé.");
    return std::nullopt;
  }
  std::int64_t value = v->get<std::int64_t>();
  if (value < 0) {
    fail(field, label + " : le montant ne peut pas être négatif.");
    return std::nullopt;
  }
  if (value > 1'000'000'000'000'000LL) {
    fail(field, label + " : montant trop élevé.");
    return std::nullopt;
  }
  return value;
}

std::optional<bool> BodyReader::boolean(const std::string& field, const std::string& label, bool required) {
  const auto* v = present(field, required, label);
  if (!v) return std::nullopt;
  // Only JSON true or false; 0, 1 and "true" are refused.
  if (!v->is_boolean()) {
    fail(field, label + " : valeur vrai ou faux attendue.");
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<std::string> BodyReader::date(const std::string& field, const std::string& label, bool required) {
  const auto* v = present(field, required, label);
  if (!v) return std::nullopt;
  if (!v->is_string() || !is_valid_iso_date(v->get<std::string>())) {
    fail(field, label + " : date attendue au format AAAA-MM-JJ.");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::string> BodyReader::id(const std::string& field, const std::string& label, bool required) {
  const auto* v = present(field, required, label);
  if (!v) return std::nullopt;
  // A UUID as crypto::is_uuid judges it, returned in lowercase so that ids compare equal whatever
  // case the client sent.
  if (!v->is_string() || !crypto::is_uuid(v->get<std::string>())) {
    fail(field, label + " : identifiant invalide.");
    return std::nullopt;
  }
  return text::to_lower_ascii(v->get<std::string>());
}

std::optional<std::string> BodyReader::one_of(const std::string& field, const std::vector<std::string>& allowed,
                                              const std::string& label, bool required) {
  const auto* v = present(field, required, label);
  if (!v) return std::nullopt;
  // The match is exact and case-sensitive against the allowed list.
  if (!v->is_string() || std::find(allowed.begin(), allowed.end(), v->get<std::string>()) == allowed.end()) {
    fail(field, label + " : valeur non reconnue.");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::string> BodyReader::email(const std::string& field, const std::string& label, bool required) {
  // Goes through text() with a 254-character cap; a missing, failed or empty optional value is
  // returned as text() gave it, and a valid address is returned in lowercase.
  auto value = text(field, {.label = label, .required = required, .max_length = 254});
  if (!value || value->empty()) return value;
  if (!is_valid_email(*value)) {
    fail(field, label + " : adresse e-mail invalide.");
    return std::nullopt;
  }
  return text::to_lower_ascii(*value);
}

}  // namespace norvane::http
