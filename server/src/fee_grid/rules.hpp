#pragma once
// The fee schedule of one class for a year, checked and put in its stored form, without
// database or HTTP. Money is whole CFA francs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane::fee_grid {

inline constexpr std::size_t kMaxInstallments = 4;
inline constexpr std::size_t kMaxLabelLength = 100;
// Far above any school fee; keeps every sum of amounts inside 64 bits.
inline constexpr std::int64_t kMaxAmount = 1'000'000'000'000'000;

struct Installment {
  std::int64_t number = 0;  // 1, 2, ...
  std::int64_t amount = 0;
  std::string label;                    // "Tranche {number}" when blank
  std::optional<std::string> due_date;  // YYYY-MM-DD
  bool operator==(const Installment&) const = default;
};

inline constexpr const char* kForAll = "all";
inline constexpr const char* kForNewOnly = "new_only";

struct ClassFees {
  std::int64_t registration_fee = 0;
  std::int64_t tuition_fee = 0;
  std::vector<Installment> installments;  // empty: the tuition is not split
  bool first_installment_mandatory = false;
  std::string first_installment_for = kForAll;  // kForAll or kForNewOnly
  bool operator==(const ClassFees&) const = default;
};

// "300 000": French digit grouping, with the narrow no-break space the client's fr-FR
// formatter uses.
std::string group_digits(std::int64_t amount);

// The French message refusing the fees sent for the class `class_name`, or nullopt:
// amounts between 0 and kMaxAmount, a known scope for the first installment, and, unless the tuition
// is 0 (then the split is dropped): at most four installments numbered 1 to n, each with
// a label of at most 100 characters and a real due date or none, adding up to the tuition.
std::optional<std::string> fees_problem(const ClassFees& sent, const std::string& class_name);

// The fees as stored: installments in number order with a label each, none when the
// tuition is 0; the first installment mandatory only when there are installments, and
// binding every pupil unless it is mandatory.
ClassFees normalized(ClassFees fees);

}  // namespace norvane::fee_grid
