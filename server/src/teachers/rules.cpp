/*
 * Pure checks and formatting for the teacher routes, with no database access: phone number forms,
 * the 13-character tax identifier, who may set it, the fixed education levels and contract types,
 * paid-month lists and their comma text, contract references, and how the identifiers sent are
 * matched to one existing account or a new person. The route handlers call these before touching
 * storage, so a refusal here comes before any write.
 */
#include "teachers/rules.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "auth/roles.hpp"
#include "http/validation.hpp"
#include "util/text.hpp"

namespace norvane::teachers {

bool is_local_phone(std::string_view text) {
  // Exactly 10 characters, starting with "01", all digits: "0161234567" passes.
  return text.size() == 10 && text.substr(0, 2) == "01" && text::is_all_digits(text);
}

bool is_stored_phone(std::string_view text) {
  // Exactly 13 characters: the "229" prefix, then a valid local number, for example
  // "2290161234567".
  return text.size() == 13 && text.substr(0, 3) == kPhonePrefix && is_local_phone(text.substr(3));
}

std::optional<std::string> stored_phone_of(std::string_view text) {
  // Local form first, so a 10-digit "01" number gains the prefix; an already stored form is
  // returned unchanged.
  if (is_local_phone(text)) return std::string(kPhonePrefix) + std::string(text);
  if (is_stored_phone(text)) return std::string(text);
  return std::nullopt;
}

bool is_valid_ifu(std::string_view text) {
  // Each character is cast to unsigned char so std::isalnum stays defined for bytes above 127.
  return text.size() == 13 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool may_manage_ifu(const std::vector<std::string>& roles) {
  // Built once, on the first call, and shared by every later call.
  static const auth::RoleTest founder_or_director{
      "mayManageIfu", {std::string(auth::ROLE_FOUNDER), std::string(auth::ROLE_DIRECTOR)}, true};
  return founder_or_director.passes(roles);
}

const std::vector<std::string>& education_levels() {
  static const std::vector<std::string> all = {"bac", "bac+2", "licence", "master", "doctorat"};
  return all;
}

const std::vector<std::string>& contract_types() {
  static const std::vector<std::string> all = {"permanent", "vacataire", "ape"};
  return all;
}

std::optional<std::string> paid_months_problem(const std::vector<std::int64_t>& months) {
  // Range is checked before duplicates, position by position, so [3,13,3] gets the range message
  // first. Each month is compared only with the months before it.
  for (std::size_t i = 0; i < months.size(); ++i) {
    if (months[i] < 1 || months[i] > 12) return "Les mois payés sont des numéros de mois de 1 à 12.";
    if (std::find(months.begin(), months.begin() + static_cast<std::ptrdiff_t>(i), months[i]) !=
        months.begin() + static_cast<std::ptrdiff_t>(i))
      return "Un mois payé ne peut figurer qu'une fois.";
  }
  return std::nullopt;
}

std::string paid_months_text(const std::vector<std::int64_t>& months) {
  std::string out;
  for (auto m : months) {
    if (!out.empty()) out += ',';
    out += std::to_string(m);
  }
  return out;
}

// Only digits and commas count, and empty segments are skipped. "10,,1" gives [10,1]; "1 2" gives
// [12] because the space is ignored.
std::vector<std::int64_t> parse_paid_months(std::string_view text) {
  std::vector<std::int64_t> out;
  std::int64_t value = 0;
  bool digits = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      digits = true;
    } else if (c == ',') {
      if (digits) out.push_back(value);
      value = 0;
      digits = false;
    }
  }
  if (digits) out.push_back(value);
  return out;
}

std::string contract_reference(std::int64_t start_year, std::int64_t number) {
  char buffer[48];
  // Zero-padded to four digits: (2025, 7) gives "CT-2025-0007"; numbers above 9999 print wider.
  std::snprintf(buffer, sizeof buffer, "CT-%lld-%04lld", static_cast<long long>(start_year),
                static_cast<long long>(number));
  return buffer;
}

PersonMatch match_person(const std::optional<Candidate>& by_npi, const std::optional<Candidate>& by_email,
                         const std::string& sent_npi) {
  using Kind = PersonMatch::Kind;
  // Two different accounts found by NPI and by email are a conflict, even when one of them matches
  // the NPI sent.
  if (by_npi && by_email && by_npi->user_id != by_email->user_id) return {Kind::Conflict, ""};
  // Once the NPI account exists, the email can only point to that same account, or to none.
  if (by_npi) return {Kind::Existing, by_npi->user_id};
  if (by_email) {
    // The account of this e-mail already has its own NPI, which is not the one sent.
    if (by_email->npi && !by_email->npi->empty() && *by_email->npi != sent_npi) return {Kind::Conflict, ""};
    return {Kind::Existing, by_email->user_id};
  }
  return {Kind::NewPerson, ""};
}

SearchIdentifier parse_search_identifier(std::string_view raw) {
  const std::string value = text::trim(raw);
  SearchIdentifier out;
  if (http::is_valid_npi(value)) out.npi = value;
  // An email is recognised only if it contains '@' and is valid; it is lower-cased so lookups
  // ignore case.
  if (value.find('@') != std::string::npos && http::is_valid_email(value)) out.email = text::to_lower_ascii(value);
  out.phone = stored_phone_of(value);
  return out;
}

std::optional<std::string> pick_search_match(const std::optional<std::string>& by_npi,
                                             const std::optional<std::string>& by_email,
                                             const std::vector<std::string>& by_phone) {
  if (by_npi) return by_npi;
  if (by_email) return by_email;
  // A phone shared by two or more accounts gives no answer at all, not the first account.
  if (by_phone.size() == 1) return by_phone.front();
  return std::nullopt;
}

}  // namespace norvane::teachers
