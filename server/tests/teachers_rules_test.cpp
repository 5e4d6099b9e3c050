// The teachers' pure rules: phone forms, tax identifiers, who may set them, paid months,
// contract references, and how a person is recognised when added or searched.
#include <gtest/gtest.h>

#include "teachers/rules.hpp"

namespace teachers_rules_test {

namespace teachers = norvane::teachers;
using teachers::Candidate;
using teachers::PersonMatch;

// Each case checks all three phone functions against one text, so the local and stored flags and
// the normalised form must agree. A ten-digit local number starting 01 gains the 229 prefix, so
// 0161234567 becomes 2290161234567. An already stored form normalises to itself. Spaces, a plus
// sign or a wrong length give nullopt.
TEST(TeacherRules, PhoneFormsLocalAndStored) {
  struct Case {
    const char* text;
    bool local;
    bool stored;
    // nullopt means stored_phone_of must refuse the text rather than produce a stored form.
    std::optional<std::string> normalised;
  };
  const Case cases[] = {
      {"0161234567", true, false, "2290161234567"},
      {"2290161234567", false, true, "2290161234567"},
      {"0261234567", false, false, std::nullopt},     // local numbers start with 01
      {"016123456", false, false, std::nullopt},      // 9 digits
      {"01612345678", false, false, std::nullopt},    // 11 digits
      {"2290261234567", false, false, std::nullopt},  // prefix but not 01
      {"2280161234567", false, false, std::nullopt},  // another country
      {"01 61234567", false, false, std::nullopt},
      {"+2290161234567", false, false, std::nullopt},
      {"", false, false, std::nullopt},
  };
  // The text is streamed after each expectation so a failure names the offending input.
  for (const auto& c : cases) {
    EXPECT_EQ(teachers::is_local_phone(c.text), c.local) << c.text;
    EXPECT_EQ(teachers::is_stored_phone(c.text), c.stored) << c.text;
    EXPECT_EQ(teachers::stored_phone_of(c.text), c.normalised) << c.text;
  }
}

// A value is valid only at exactly 13 characters, each a letter or digit. Twelve or fourteen
// characters fail, as do an inner space or hyphen and the empty string.
TEST(TeacherRules, IfuIsThirteenLettersOrDigits) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {{"1201234567890", true},
                        {"A201234567B90", true},
                        {"120123456789", false},
                        {"12012345678901", false},
                        {"1201234567 90", false},
                        {"120123456789-", false},
                        {"", false}};
  for (const auto& c : cases) EXPECT_EQ(teachers::is_valid_ifu(c.text), c.valid) << c.text;
}

// Holding any one of founder, director or admin is enough even alongside other roles, as the
// dean-plus-director case shows. An empty role list is refused.
TEST(TeacherRules, OnlyFounderDirectorOrAdminManageTheIfu) {
  struct Case {
    std::vector<std::string> roles;
    bool may;
  };
  const Case cases[] = {
      {{"ROLE_FOUNDER"}, true},
      {{"ROLE_DIRECTOR"}, true},
      {{"ROLE_ADMIN"}, true},
      {{"ROLE_DEAN"}, false},
      {{"ROLE_PRINCIPAL"}, false},
      {{"ROLE_ACCOUNTANT", "ROLE_TEACHER"}, false},
      {{"ROLE_DEAN", "ROLE_DIRECTOR"}, true},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(teachers::may_manage_ifu(c.roles), c.may) << ::testing::PrintToString(c.roles);
}

// The twelve-month case starts at 10 and wraps round to 9, so order is kept as given, not sorted.
// A repeat such as 10, 11, 10 or a value outside 1..12 is a problem, while an empty list is
// accepted.
TEST(TeacherRules, PaidMonthsAreDistinctCalendarMonthsKeptInOrder) {
  struct Case {
    std::vector<std::int64_t> months;
    bool ok;
  };
  const Case cases[] = {
      {{}, true},
      {{10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
      {{1}, true},
      {{0}, false},
      {{13}, false},
      {{-1}, false},
      {{10, 11, 10}, false},
  };
  // paid_months_problem returns a value only when something is wrong, so an absent value means the
  // list is acceptable.
  for (const auto& c : cases)
    EXPECT_EQ(!teachers::paid_months_problem(c.months).has_value(), c.ok) << ::testing::PrintToString(c.months);
  const std::vector<std::int64_t> chosen = {10, 11, 12, 1};
  // Text and parse form a round trip, comma-separated without spaces, and empty text parses to an
  // empty list.
  EXPECT_EQ(teachers::paid_months_text(chosen), "10,11,12,1");
  EXPECT_EQ(teachers::parse_paid_months("10,11,12,1"), chosen);
  EXPECT_TRUE(teachers::parse_paid_months("").empty());
}

// The number is zero-padded to four digits but never truncated, so 12345 keeps all five digits.
TEST(TeacherRules, ContractReferencesCarryTheYearAndAFourDigitNumber) {
  EXPECT_EQ(teachers::contract_reference(2025, 1), "CT-2025-0001");
  EXPECT_EQ(teachers::contract_reference(2025, 42), "CT-2025-0042");
  EXPECT_EQ(teachers::contract_reference(2026, 12345), "CT-2026-12345");
}

// An NPI match wins when present. An e-mail match alone is accepted only if that account has no
// NPI or the same NPI as sent. Two different accounts matched, or an e-mail account holding
// another NPI, is a Conflict with an empty user id.
TEST(TeacherRules, APersonIsRecognisedByNpiThenEmailNeverAsTwoPeople) {
  // A Candidate pairs a user id with an optional NPI, and the _no_npi variants model accounts with
  // none stored.
  const Candidate ana{"user-ana", "1111111111"};
  const Candidate ana_no_npi{"user-ana", std::nullopt};
  const Candidate ben{"user-ben", "2222222222"};
  const Candidate ben_no_npi{"user-ben", std::nullopt};
  using Kind = PersonMatch::Kind;
  struct Case {
    const char* what;
    std::optional<Candidate> by_npi, by_email;
    std::string sent_npi;
    Kind kind;
    std::string user;
  };
  const Case cases[] = {
      {"nobody", std::nullopt, std::nullopt, "3333333333", Kind::NewPerson, ""},
      {"the NPI alone", ana, std::nullopt, "1111111111", Kind::Existing, "user-ana"},
      {"both on one account", ana, ana, "1111111111", Kind::Existing, "user-ana"},
      {"the e-mail of an account without NPI", std::nullopt, ben_no_npi, "3333333333", Kind::Existing, "user-ben"},
      {"the e-mail of an account with this NPI", std::nullopt, ana, "1111111111", Kind::Existing, "user-ana"},
      {"NPI and e-mail of two accounts", ana, ben, "1111111111", Kind::Conflict, ""},
      {"NPI and e-mail of two accounts, one without NPI", ana, ben_no_npi, "1111111111", Kind::Conflict, ""},
      {"the e-mail of an account with another NPI", std::nullopt, ben, "3333333333", Kind::Conflict, ""},
      {"the NPI of an account without e-mail match", ana_no_npi, std::nullopt, "1111111111", Kind::Existing,
       "user-ana"},
  };
  for (const auto& c : cases) {
    auto m = teachers::match_person(c.by_npi, c.by_email, c.sent_npi);
    EXPECT_EQ(m.kind, c.kind) << c.what;
    EXPECT_EQ(m.user_id, c.user) << c.what;
  }
}

// Parsing trims surrounding spaces. Ten digits count as an NPI, and if they also form a local
// phone the stored phone is set as well. The thirteen-digit stored form is only a phone. E-mails
// are lower-cased, while prof@exemple, nine digits or a lone symbol give nothing.
TEST(TeacherRules, SearchIdentifiersAndTheOneAccountAnswered) {
  struct Parse {
    const char* raw;
    std::optional<std::string> npi, email, phone;
  };
  const Parse parses[] = {
      {"1020304007", "1020304007", std::nullopt, std::nullopt},
      {" 0161234567 ", "0161234567", std::nullopt, "2290161234567"},
      {"2290161234567", std::nullopt, std::nullopt, "2290161234567"},
      {"Prof@Exemple.BJ", std::nullopt, "prof@exemple.bj", std::nullopt},
      {"prof@exemple", std::nullopt, std::nullopt, std::nullopt},
      {"102030400", std::nullopt, std::nullopt, std::nullopt},
      {"%", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& p : parses) {
    auto id = teachers::parse_search_identifier(p.raw);
    EXPECT_EQ(id.npi, p.npi) << p.raw;
    EXPECT_EQ(id.email, p.email) << p.raw;
    EXPECT_EQ(id.phone, p.phone) << p.raw;
  }
  struct Pick {
    const char* what;
    std::optional<std::string> by_npi, by_email;
    std::vector<std::string> by_phone;
    std::optional<std::string> answered;
  };
  // Priority runs NPI, then e-mail, then phone. A phone answers only when exactly one account
  // holds it, because two accounts on one number cannot be told apart.
  const Pick picks[] = {
      {"the NPI first", "a", "b", {"c"}, "a"},
      {"then the e-mail", std::nullopt, "b", {"c"}, "b"},
      {"then a phone of one account", std::nullopt, std::nullopt, {"c"}, "c"},
      {"a phone of two accounts is nobody", std::nullopt, std::nullopt, {"c", "d"}, std::nullopt},
      {"nothing", std::nullopt, std::nullopt, {}, std::nullopt},
  };
  for (const auto& p : picks)
    EXPECT_EQ(teachers::pick_search_match(p.by_npi, p.by_email, p.by_phone), p.answered) << p.what;
}

}  // namespace teachers_rules_test
