/*
 * Checks and tidies one class's fee settings before they are stored. fees_problem returns the
 * first broken rule as a French message naming the class, or nothing when the fees are acceptable.
 * normalized puts accepted fees into their stored form, and group_digits formats amounts for the
 * sum-mismatch message. Callers run fees_problem on the fees as read and then store what
 * normalized returns.
 */
#include "fee_grid/rules.hpp"

#include <algorithm>

#include "http/validation.hpp"
#include "util/text.hpp"

namespace norvane::fee_grid {

// Groups digits by three with a narrow no-break space. For 1234567 the digits have size 7, so
// separators go before i=1 and i=4, giving "1 234 567". For -1000 the result is "-1 000".
std::string group_digits(std::int64_t amount) {
  const bool negative = amount < 0;
  // Built from the unsigned magnitude: the most negative value has no positive twin.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u202f";
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

// Checks run in order: sign, upper bound, first-installment scope, then the installment lines. The
// lines are only looked at when there is tuition and at least one line.
std::optional<std::string> fees_problem(const ClassFees& sent, const std::string& class_name) {
  if (sent.registration_fee < 0 || sent.tuition_fee < 0)
    return "Les frais ne peuvent pas être négatifs pour " + class_name + ".";
  if (sent.registration_fee > kMaxAmount || sent.tuition_fee > kMaxAmount)
    return "Montant trop élevé pour " + class_name + ".";
  if (sent.first_installment_for != kForAll && sent.first_installment_for != kForNewOnly)
    return "La tranche obligatoire doit concerner tous les élèves (all) ou les nouveaux élèves (new_only) pour " +
           class_name + ".";
  // A class without tuition has nothing to split: whatever lines came are dropped.
  if (sent.tuition_fee == 0 || sent.installments.empty()) return std::nullopt;
  const auto count = sent.installments.size();
  if (count > kMaxInstallments)
    return "Au plus " + std::to_string(kMaxInstallments) + " tranches sont possibles pour " + class_name + ".";
  // Indexed by installment number. With three lines numbered 1,2,2 the third hits seen. With 1,2,4
  // the 4 exceeds count. Either way the numbering message is returned.
  std::vector<bool> seen(count + 1, false);
  std::int64_t sum = 0;
  for (const auto& line : sent.installments) {
    if (line.number < 1 || line.number > static_cast<std::int64_t>(count) || seen[static_cast<std::size_t>(line.number)])
      return "Les tranches de " + class_name + " doivent être numérotées de 1 à " + std::to_string(count) + ".";
    seen[static_cast<std::size_t>(line.number)] = true;
    const std::string which = "la tranche " + std::to_string(line.number) + " de " + class_name;
    if (line.amount < 0) return "Le montant de " + which + " ne peut pas être négatif.";
    if (line.amount > kMaxAmount) return "Le montant de " + which + " est trop élevé.";
    // The length is counted in UTF-8 characters after trimming, so surrounding spaces do not
    // count.
    if (text::utf8_length(text::trim(line.label)) > kMaxLabelLength)
      return "Le libellé de " + which + " dépasse " + std::to_string(kMaxLabelLength) + " caractères.";
    // An empty due date is accepted here; normalized later turns it into no date.
    if (line.due_date && !line.due_date->empty() && !http::is_valid_iso_date(*line.due_date))
      return "L'échéance de " + which + " n'est pas une date valide (AAAA-MM-JJ).";
    sum += line.amount;  // at most four amounts of at most kMaxAmount: no overflow
  }
  // For tuition 80000 with lines of 40000 and 30000, the sum is 70000 and the fees are refused.
  if (sum != sent.tuition_fee)
    return "La somme des tranches (" + group_digits(sum) + " FCFA) ne correspond pas aux frais de scolarite (" +
           group_digits(sent.tuition_fee) + " FCFA) pour " + class_name;
  return std::nullopt;
}

// The order of these steps matters. Zero tuition clears the lines, no lines turns off the
// mandatory first installment, and that in turn resets the scope to kForAll.
ClassFees normalized(ClassFees fees) {
  if (fees.tuition_fee == 0) fees.installments.clear();
  // Lines are stored by number whatever order the request sent them in.
  std::sort(fees.installments.begin(), fees.installments.end(),
            [](const Installment& a, const Installment& b) { return a.number < b.number; });
  for (auto& line : fees.installments) {
    line.label = text::trim(line.label);
    if (line.label.empty()) line.label = "Tranche " + std::to_string(line.number);
    if (line.due_date && line.due_date->empty()) line.due_date.reset();
  }
  if (fees.installments.empty()) fees.first_installment_mandatory = false;
  if (!fees.first_installment_mandatory) fees.first_installment_for = kForAll;
  return fees;
}

}  // namespace norvane::fee_grid
