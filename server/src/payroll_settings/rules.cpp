/*
 * Range checks for a school's payroll settings, each answering a French refusal message or
 * nullopt, plus the choice of cycles and levels that the hourly rates may cover. Decimal settings
 * go through hundredths, which turns a double into an exact count of hundredths or refuses it; the
 * coefficient and tax checks build on it. school_cycles filters the classrooms catalogue by the
 * school's class levels. levels_of then flattens that result into the allowed list that
 * rate_levels_problem checks against.
 */
#include "payroll_settings/rules.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace norvane::payroll_settings {

namespace {
// Falls back to the raw code when the catalogue has no such level, so messages still name it.
std::string level_label(const std::string& code) {
  const classrooms::Level* level = classrooms::find_level(code);
  return level ? level->label : code;
}
}  // namespace

std::optional<std::int64_t> hundredths(double value) {
  // The 1e12 bound keeps value * 100 far inside int64 range before the cast below.
  if (!std::isfinite(value) || std::fabs(value) > 1e12) return std::nullopt;
  const double scaled = value * 100.0;
  // 12.345 scales to about 1234.5, half a unit from its rounding, so it is refused. 12.35 lands
  // within 1e-6 of 1235 and is kept.
  const double rounded = std::round(scaled);
  // 12.35 * 100 is 1234.9999999999998: a binary rounding, not a third decimal.
  if (std::fabs(scaled - rounded) > 1e-6) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

std::optional<std::string> coefficient_problem(double value) {
  auto h = hundredths(value);
  if (!h) return "Le coefficient des séances supplémentaires doit avoir au plus deux décimales.";
  // 1 to 10 in hundredths is 100 to 1000, so 0.99 (99) is refused and 10 (1000) passes.
  if (*h < 100 || *h > kHighestCoefficientHundredths)
    return "Le coefficient des séances supplémentaires doit être compris entre 1 et 10.";
  return std::nullopt;
}

std::optional<std::string> generation_day_problem(double value) {
  // Non-integer days such as 2.5 are refused, and 1 and 28 are both accepted.
  if (!std::isfinite(value) || value != std::floor(value) || value < 1 || value > 28)
    return "Le jour de génération des états de paiement doit être un jour entier entre 1 et 28.";
  return std::nullopt;
}

std::optional<std::string> tax_rate_problem(double value) {
  auto h = hundredths(value);
  if (!h) return "Le taux de retenue fiscale doit avoir au plus deux décimales.";
  // Both ends are inclusive: 100 (10000) passes and 100.01 (10001) fails.
  if (*h < 0 || *h > 10000) return "Le taux de retenue fiscale doit être compris entre 0 et 100 %.";
  return std::nullopt;
}

std::optional<std::string> calculation_period_problem(const std::string& code) {
  // The codes must match exactly and are case-sensitive, so "Monthly" is refused.
  if (code == "monthly" || code == "bimonthly") return std::nullopt;
  return "La période de calcul doit être mensuelle (monthly) ou bimensuelle (bimonthly).";
}

std::optional<std::string> hourly_rate_problem(const std::string& level, double rate) {
  // Only whole francs pass: 1500.5 fails the floor test, 0 and negative rates fail, and 10000000
  // passes.
  if (!std::isfinite(rate) || rate != std::floor(rate) || rate <= 0 || rate > static_cast<double>(kHighestHourlyRate))
    return "Le taux horaire de « " + level_label(level) +
           " » doit être un nombre entier de francs supérieur à 0 (au plus " + std::to_string(kHighestHourlyRate) +
           ").";
  return std::nullopt;
}

std::optional<std::string> rate_levels_problem(const std::vector<std::string>& levels,
                                               const std::vector<std::string>& allowed) {
  std::set<std::string> seen;
  for (const auto& level : levels) {
    // Levels are checked in order, stopping at the first problem. An unknown level is named by its
    // raw code and a duplicate by its label.
    if (std::find(allowed.begin(), allowed.end(), level) == allowed.end())
      return "Le niveau « " + level + " » ne fait pas partie des cycles de l'établissement.";
    if (!seen.insert(level).second) return "Le niveau « " + level_label(level) + " » a plusieurs taux horaires.";
  }
  return std::nullopt;
}

// Keeps a cycle when any of its levels appears in class_levels. A single class at one level keeps
// only the cycle holding that level, with all of that cycle's levels. With no classes at all,
// every cycle is kept.
std::vector<const classrooms::Cycle*> school_cycles(const std::vector<std::string>& class_levels) {
  std::vector<const classrooms::Cycle*> out;
  for (const auto& cycle : classrooms::cycles()) {
    bool used = std::any_of(cycle.levels.begin(), cycle.levels.end(), [&](const std::string& level) {
      return std::find(class_levels.begin(), class_levels.end(), level) != class_levels.end();
    });
    if (used || class_levels.empty()) out.push_back(&cycle);
  }
  return out;
}

// Concatenates the levels in cycle order, giving the allowed list that save passes to
// rate_levels_problem.
std::vector<std::string> levels_of(const std::vector<const classrooms::Cycle*>& cycles) {
  std::vector<std::string> out;
  for (const auto* cycle : cycles) out.insert(out.end(), cycle->levels.begin(), cycle->levels.end());
  return out;
}

}  // namespace norvane::payroll_settings
