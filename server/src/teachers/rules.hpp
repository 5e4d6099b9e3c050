#pragma once
// The teachers' rules that need no database: phone numbers, tax identifiers, paid months,
// contract references, who may manage the tax identifier, and how a person is recognised
// when a school adds a teacher or looks a user up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::teachers {

// Country prefix kept in front of the ten local digits of a stored phone number.
inline constexpr std::string_view kPhonePrefix = "229";

// "01" followed by 8 digits: a local number as typed.
bool is_local_phone(std::string_view text);
// "229" + a local number: the stored form.
bool is_stored_phone(std::string_view text);
// The stored form of a phone given either way ("0161234567" or "2290161234567"); nullopt
// for anything else.
std::optional<std::string> stored_phone_of(std::string_view text);

// 13 letters or digits.
bool is_valid_ifu(std::string_view text);

// Whether the holder of these roles in a school may set a teacher's tax identifier there:
// the founder or the director (and the administrator).
bool may_manage_ifu(const std::vector<std::string>& roles);

// The education levels a teacher's profile may record, in display order.
const std::vector<std::string>& education_levels();
// The contract types, in display order.
const std::vector<std::string>& contract_types();

// The months a permanent teacher is paid: calendar months 1 to 12, each once. Answers the
// French refusal, or nullopt when the list is acceptable (an empty list is).
std::optional<std::string> paid_months_problem(const std::vector<std::int64_t>& months);
// Stored as the month numbers in the order chosen, comma-separated ("10,11,12,1").
std::string paid_months_text(const std::vector<std::int64_t>& months);
std::vector<std::int64_t> parse_paid_months(std::string_view text);

// "CT-2025-0007": the school's seventh contract of the year starting in 2025.
std::string contract_reference(std::int64_t start_year, std::int64_t number);

// A user found by one identifier, with the NPI the account holds.
struct Candidate {
  std::string user_id;
  std::optional<std::string> npi;
};

// Who is being added as a teacher, given the account holding the NPI sent and the one
// holding the e-mail sent.
struct PersonMatch {
  enum class Kind { NewPerson, Existing, Conflict };
  Kind kind = Kind::NewPerson;
  std::string user_id;  // Existing only
};
// The NPI decides first, then the e-mail. Two different accounts, or an e-mail whose
// account carries another NPI than the one sent, designate two people: a conflict.
PersonMatch match_person(const std::optional<Candidate>& by_npi, const std::optional<Candidate>& by_email,
                         const std::string& sent_npi);

// What an identifier typed in the user search may be: an NPI (10 digits), an e-mail
// address (lower-cased), a phone number (stored form). A 10-digit number starting with
// "01" is both an NPI and a phone candidate.
struct SearchIdentifier {
  std::optional<std::string> npi;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  bool empty() const { return !npi && !email && !phone; }
};
SearchIdentifier parse_search_identifier(std::string_view raw);

// The one account a search answers: the NPI's, else the e-mail's, else the phone's when
// only one account holds that phone; nullopt otherwise, so that an answer never mixes
// two people.
std::optional<std::string> pick_search_match(const std::optional<std::string>& by_npi,
                                             const std::optional<std::string>& by_email,
                                             const std::vector<std::string>& by_phone);

}  // namespace norvane::teachers
