#pragma once
// The fee ledger of a registration and the enrolment rules, without database or HTTP:
// what a pupil owes and when, what is paid, what is late, the checks of a moratorium and
// of a payment, matricules and the matching of a returning pupil. Money is whole CFA francs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fee_grid/rules.hpp"

namespace norvane::enrolment {

inline constexpr const char* kRegistrationFeeLabel = "Frais d'inscription";
inline constexpr const char* kTuitionLabel = "Scolarité";
inline constexpr std::size_t kMaxMoratoriumLines = 6;
inline constexpr std::size_t kMaxLineLabel = 100;
inline constexpr std::size_t kMaxReason = 1000;
// Lines due within this many days of today (or overdue) are reminded.
inline constexpr std::int64_t kReminderDays = 3;

// One line of a schedule.
struct ScheduleLine {
  std::string label;
  std::int64_t amount = 0;
  std::optional<std::string> due_date;  // YYYY-MM-DD
  bool operator==(const ScheduleLine&) const = default;
};

// What the class asks of a pupil for the year.
struct ClassCharges {
  std::int64_t registration_fee = 0;
  std::int64_t tuition_fee = 0;
  std::vector<fee_grid::Installment> installments;  // empty: the tuition is one line
};

// Registration fee plus tuition.
std::int64_t total_fee(const ClassCharges& charges);

// The class's schedule for a pupil registered on `registered_on`: "Frais d'inscription"
// due that day when the fee is above 0, then the class's installments in their order, or
// one "Scolarité" line without due date when the tuition is above 0 and not split. The
// lines add up to total_fee().
std::vector<ScheduleLine> class_schedule(const ClassCharges& charges, const std::string& registered_on);

// The schedule that counts for reminders: the moratorium's lines when one is set.
std::vector<ScheduleLine> derived_schedule(const ClassCharges& charges, const std::string& registered_on,
                                           const std::optional<std::vector<ScheduleLine>>& moratorium);

struct PaymentEntry {
  std::int64_t amount = 0;
  std::string status;  // pending, completed, failed, refunded
};

struct Balance {
  std::int64_t total_fee = 0;
  std::int64_t total_paid = 0;           // completed payments only
  std::int64_t remaining = 0;            // never below 0
  std::optional<std::int64_t> progress;  // whole percent paid, rounded down; none when nothing is owed
  bool fully_paid = false;               // nothing remains
};

Balance balance(std::int64_t total_fee, const std::vector<PaymentEntry>& payments);
Balance balance_of_paid(std::int64_t total_fee, std::int64_t total_paid);

// A schedule line with its share of what is paid.
struct AllocatedLine {
  ScheduleLine line;
  std::int64_t paid = 0;
  std::int64_t unpaid = 0;
};

// Spreads `total_paid` over the lines in due-date order (lines without a due date last,
// ties in schedule order): each line is filled before the next gets anything.
std::vector<AllocatedLine> allocate(const std::vector<ScheduleLine>& schedule, std::int64_t total_paid);

// The lines still unpaid that are overdue or due within kReminderDays of `today`.
std::vector<AllocatedLine> lines_to_remind(const std::vector<AllocatedLine>& allocated, const std::string& today);

// The French refusal of a moratorium, or nullopt: 1 to 6 lines, amounts of at least 0,
// labels of at most 100 characters, due dates real days or none, the sum equal to the
// fees when they are above 0, and a reason of at most 1000 characters.
std::optional<std::string> moratorium_problem(const std::vector<ScheduleLine>& lines, std::int64_t total_fee,
                                              const std::optional<std::string>& reason);

// The French refusal of a payment of `amount` against a balance with `remaining` due.
std::optional<std::string> payment_amount_problem(std::int64_t amount, std::int64_t remaining);

// The matricule of the `sequence`-th pupil, registered first in a year starting in
// `start_year`: "26" + "00000042". Throws std::out_of_range past 8 digits.
std::string matricule(std::int64_t start_year, std::int64_t sequence);
bool is_matricule(std::string_view text);

// The receipt number of the `sequence`-th payment of a school in a year starting in
// `start_year`: "PAY-2026-000042". Throws std::out_of_range past 6 digits.
std::string receipt_reference(std::int64_t start_year, std::int64_t sequence);

inline constexpr const char* kPaymentMethods[] = {"cash", "momo", "bank_transfer", "check"};
// French names of payment methods and statuses; the code itself when unknown.
std::string method_label(std::string_view code);
std::string payment_status_label(std::string_view code);

// A name as compared when looking for a returning pupil: no case, no accents, one space
// between words, none at the ends.
std::string normalized_name(std::string_view name);
// The key stored with a pupil: normalised last name and first names.
std::string match_key(std::string_view lastname, std::string_view firstname);

// A national register number: 1 to 30 letters, digits or hyphens.
bool is_valid_educmaster_number(std::string_view text);

}  // namespace norvane::enrolment
