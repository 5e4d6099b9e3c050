#pragma once
// The ranges of a school's payroll settings and the levels they cover, without
// database or HTTP.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classrooms/catalogue.hpp"

namespace norvane::payroll_settings {

inline constexpr std::int64_t kHighestHourlyRate = 10'000'000;  // FCFA per hour
inline constexpr std::int64_t kHighestCoefficientHundredths = 1000;

// A decimal in hundredths (12.35 → 1235); nullopt when it is not finite, has more than
// two decimals, or is beyond any setting.
std::optional<std::int64_t> hundredths(double value);

// Each answers the French message refusing the value, or nullopt.
std::optional<std::string> coefficient_problem(double value);                    // 1 to 10, two decimals at most
std::optional<std::string> generation_day_problem(double value);                 // a whole day 1 to 28
std::optional<std::string> tax_rate_problem(double value);                       // 0 to 100, two decimals at most
std::optional<std::string> calculation_period_problem(const std::string& code);  // monthly | bimonthly
// A rate of `level_label`: a whole number of FCFA above 0.
std::optional<std::string> hourly_rate_problem(const std::string& level_label, double rate);
// The levels of a rate list: each among `allowed` and given once.
std::optional<std::string> rate_levels_problem(const std::vector<std::string>& levels,
                                               const std::vector<std::string>& allowed);

// The cycles a school pays by: those of its classes' levels, in catalogue order, or
// every cycle while the school has no class.
std::vector<const classrooms::Cycle*> school_cycles(const std::vector<std::string>& class_levels);
// Every level of those cycles, in order.
std::vector<std::string> levels_of(const std::vector<const classrooms::Cycle*>& cycles);

}  // namespace norvane::payroll_settings
