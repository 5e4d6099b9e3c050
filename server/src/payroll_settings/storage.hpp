#pragma once
// Payroll settings in the database: one row per school and year with its list of
// default hourly rates.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::payroll_settings {

struct HourlyRate {
  std::string level;
  std::int64_t rate = 0;  // FCFA per hour
};

struct Settings {
  std::vector<HourlyRate> rates;
  std::optional<std::int64_t> coefficient_hundredths;  // 150 = 1.5
  std::optional<std::int64_t> generation_day;
  std::string calculation_period = "monthly";
  std::optional<std::int64_t> tax_rate_hundredths;  // 1235 = 12.35 %
};

struct StoredSettings {
  std::string id;
  Settings settings;  // rates in catalogue order of their levels
};

std::optional<StoredSettings> settings_of(store::Database& db, const std::string& school_id,
                                          const std::string& year_id);

// Creates or updates the settings of (school, year); the rate list replaces the stored one.
StoredSettings save_settings(store::Database& db, const std::string& school_id, const std::string& year_id,
                             const Settings& settings);

// The level codes of the school's classes, without repeats.
std::vector<std::string> class_levels(store::Database& db, const std::string& school_id);

}  // namespace norvane::payroll_settings
