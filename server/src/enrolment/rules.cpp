/*
 * Builds a registration's fee schedule, balance and payment spread with no database access, along
 * with French refusal messages for moratoriums and payments, identifier formatting and name
 * matching keys. class_schedule turns class charges into dated or undated lines, and
 * derived_schedule replaces them with a non-empty moratorium. allocate spreads a paid total, such
 * as Balance::total_paid, over those lines, and lines_to_remind keeps the unpaid ones that are due
 * soon. matricule and receipt_reference only format the sequence numbers they are given, and they
 * throw when a number does not fit its width.
 */
#include "enrolment/rules.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "http/validation.hpp"
#include "store/text_fold.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace norvane::enrolment {

std::int64_t total_fee(const ClassCharges& charges) { return charges.registration_fee + charges.tuition_fee; }

std::vector<ScheduleLine> class_schedule(const ClassCharges& charges, const std::string& registered_on) {
  std::vector<ScheduleLine> out;
  // This line is dated registered_on, so allocate sorts it by that day among the other dated
  // lines.
  if (charges.registration_fee > 0) out.push_back({kRegistrationFeeLabel, charges.registration_fee, registered_on});
  // A tuition of 0 or less adds no tuition lines, even when installments exist.
  if (charges.tuition_fee <= 0) return out;
  if (charges.installments.empty()) {
    out.push_back({kTuitionLabel, charges.tuition_fee, std::nullopt});
    return out;
  }
  // The lines are sorted on a copy, so the caller's installments are not reordered. std::sort is
  // not stable, so installments that share a number come out in no fixed order.
  auto lines = charges.installments;
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  for (const auto& i : lines) {
    std::string label = text::trim(i.label);
    // A blank or whitespace-only label becomes, for number 3, "Tranche 3".
    if (label.empty()) label = "Tranche " + std::to_string(i.number);
    out.push_back({label, i.amount, i.due_date});
  }
  return out;
}

std::vector<ScheduleLine> derived_schedule(const ClassCharges& charges, const std::string& registered_on,
                                           const std::optional<std::vector<ScheduleLine>>& moratorium) {
  // An empty moratorium counts as none.
  if (moratorium && !moratorium->empty()) return *moratorium;
  return class_schedule(charges, registered_on);
}

Balance balance_of_paid(std::int64_t total_fee, std::int64_t total_paid) {
  Balance b;
  // A negative fee is clamped to 0. That leaves remaining at 0, fully_paid true and progress
  // empty.
  b.total_fee = std::max<std::int64_t>(total_fee, 0);
  b.total_paid = total_paid;
  b.remaining = std::max<std::int64_t>(b.total_fee - total_paid, 0);
  b.fully_paid = b.remaining == 0;
  if (b.total_fee > 0) {
    // Whole percent rounded down: a pupil who owes one franc is not shown at 100 %.
    const std::int64_t paid = std::min(total_paid, b.total_fee);
    // __int128 keeps paid * 100 from overflowing. For example, 49999 paid of 50000 gives 99, and
    // an overpayment is capped at the fee, so it gives 100.
    b.progress = static_cast<std::int64_t>(static_cast<__int128>(paid) * 100 / b.total_fee);
  }
  return b;
}

Balance balance(std::int64_t total_fee, const std::vector<PaymentEntry>& payments) {
  std::int64_t paid = 0;
  for (const auto& p : payments)
    if (p.status == "completed") paid += p.amount;
  return balance_of_paid(total_fee, paid);
}

std::vector<AllocatedLine> allocate(const std::vector<ScheduleLine>& schedule, std::int64_t total_paid) {
  std::vector<std::size_t> order(schedule.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Two undated lines compare as equal, so stable_sort keeps their schedule order. ISO dates
  // compare correctly as strings.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto &da = schedule[a].due_date, &db = schedule[b].due_date;
    if (da.has_value() != db.has_value()) return da.has_value();  // dated lines first
    return da && *da < *db;
  });
  std::vector<AllocatedLine> out;
  std::int64_t left = std::max<std::int64_t>(total_paid, 0);
  for (std::size_t i : order) {
    const auto& line = schedule[i];
    // Negative amounts count as 0. Example: lines A 10000 due 2025-10-01, B 20000 undated and C
    // 15000 due 2025-09-01, with 20000 paid. C gets 15000, A gets 5000 (5000 unpaid) and B gets 0.
    // The output follows this sorted order, not the schedule order.
    const std::int64_t share = std::min(left, std::max<std::int64_t>(line.amount, 0));
    left -= share;
    out.push_back({line, share, std::max<std::int64_t>(line.amount, 0) - share});
  }
  return out;
}

std::vector<AllocatedLine> lines_to_remind(const std::vector<AllocatedLine>& allocated, const std::string& today) {
  std::vector<AllocatedLine> out;
  auto day = dates::day_number(today);
  // An unreadable today yields no reminders.
  if (!day) return out;
  for (const auto& a : allocated) {
    if (a.unpaid <= 0 || !a.line.due_date) continue;
    auto due = dates::day_number(*a.line.due_date);
    // Overdue lines give a negative difference and are always kept. With kReminderDays at 3, a
    // line due today + 3 is kept and one due today + 4 is not. A due date that cannot be read is
    // skipped.
    if (due && *due - *day <= kReminderDays) out.push_back(a);
  }
  return out;
}

std::optional<std::string> moratorium_problem(const std::vector<ScheduleLine>& lines, std::int64_t total_fee,
                                              const std::optional<std::string>& reason) {
  // The first failing check decides the message. Lines are checked in order and numbered from 1 in
  // the text.
  if (lines.empty() || lines.size() > kMaxMoratoriumLines)
    return "L'échéancier doit compter de 1 à " + std::to_string(kMaxMoratoriumLines) + " tranches.";
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    const std::string which = "la tranche " + std::to_string(i + 1);
    if (line.amount < 0) return "Le montant de " + which + " ne peut pas être négatif.";
    if (line.amount > fee_grid::kMaxAmount) return "Le montant de " + which + " est trop élevé.";
    if (text::utf8_length(text::trim(line.label)) > kMaxLineLabel)
      return "Le libellé de " + which + " dépasse " + std::to_string(kMaxLineLabel) + " caractères.";
    if (line.due_date && !http::is_valid_iso_date(*line.due_date))
      return "L'échéance de " + which + " n'est pas une date valide (AAAA-MM-JJ).";
    sum += line.amount;  // at most six amounts of at most kMaxAmount: no overflow
  }
  // When the fee is 0 or less, any sum is accepted.
  if (total_fee > 0 && sum != total_fee)
    return "La somme des tranches (" + fee_grid::group_digits(sum) + " FCFA) doit être égale aux frais de l'élève (" +
           fee_grid::group_digits(total_fee) + " FCFA).";
  // Unlike the labels, the reason is measured untrimmed, in UTF-8 characters.
  if (reason && text::utf8_length(*reason) > kMaxReason)
    return "Le motif dépasse " + std::to_string(kMaxReason) + " caractères.";
  return std::nullopt;
}

std::optional<std::string> payment_amount_problem(std::int64_t amount, std::int64_t remaining) {
  // A zero amount is refused as non-positive before the settled check, even on a settled
  // registration.
  if (amount < 1) return "Le montant doit être supérieur à 0.";
  if (remaining <= 0) return "Cette inscription est déjà soldée : aucun paiement supplémentaire n'est possible.";
  if (amount > remaining)
    return "Le montant dépasse le reste à payer (" + fee_grid::group_digits(remaining) + " FCFA).";
  return std::nullopt;
}

std::string matricule(std::int64_t start_year, std::int64_t sequence) {
  if (sequence < 1 || sequence > 99'999'999) throw std::out_of_range("matricule sequence out of range");
  char out[16];
  // The year is reduced to 0..99, also when it is negative: -1 gives "99". With 16 bytes there is
  // room for the 10 digits and the terminator.
  std::snprintf(out, sizeof out, "%02lld%08lld", static_cast<long long>(((start_year % 100) + 100) % 100),
                static_cast<long long>(sequence));
  return out;
}

std::string receipt_reference(std::int64_t start_year, std::int64_t sequence) {
  if (sequence < 1 || sequence > 999'999) throw std::out_of_range("receipt sequence out of range");
  char out[32];
  // The year is printed in full, so a year above 9999 makes the reference longer.
  std::snprintf(out, sizeof out, "PAY-%04lld-%06lld", static_cast<long long>(start_year),
                static_cast<long long>(sequence));
  return out;
}

std::string method_label(std::string_view code) {
  if (code == "cash") return "Espèces";
  if (code == "momo") return "Mobile Money";
  if (code == "bank_transfer") return "Virement";
  if (code == "check") return "Chèque";
  return std::string(code);
}

std::string payment_status_label(std::string_view code) {
  if (code == "pending") return "En attente";
  if (code == "completed") return "Complété";
  if (code == "failed") return "Échoué";
  if (code == "refunded") return "Remboursé";
  return std::string(code);
}

// This accepts exactly the shape that matricule produces: ten digits.
bool is_matricule(std::string_view text) { return text.size() == 10 && text::is_all_digits(text); }

std::string normalized_name(std::string_view name) {
  // Folding is left to store::fold_text. The loop below only collapses whitespace.
  const std::string folded = store::fold_text(name);
  std::string out;
  bool pending_space = false;
  for (char c : folded) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A space is emitted only before the next word. Leading runs are dropped because out is
      // still empty, and trailing runs are never emitted, so "  ab \t cd  " gives "ab cd".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += c;
  }
  return out;
}

std::string match_key(std::string_view lastname, std::string_view firstname) {
  // The "|" keeps ("a b", "c") apart from ("a", "b c").
  return normalized_name(lastname) + "|" + normalized_name(firstname);
}

bool is_valid_educmaster_number(std::string_view text) {
  // The 30-character cap is in bytes, and only ASCII letters, digits and hyphens pass.
  if (text.empty() || text.size() > 30) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

}  // namespace norvane::enrolment
