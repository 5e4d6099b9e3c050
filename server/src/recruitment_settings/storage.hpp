#pragma once
// Teacher recruitment settings in the database: one row per school and year.
#include <cstdint>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::recruitment_settings {

struct Settings {
  bool recruitment_enabled = false;
  std::optional<std::string> recruitment_start_at;  // "YYYY-MM-DDTHH:MM"
  std::optional<std::string> recruitment_end_at;
  std::optional<std::int64_t> max_applications;  // none: unlimited
  std::optional<std::string> welcome_message;
};

struct StoredSettings {
  std::string id;
  std::string school_id;
  std::string year_id;
  Settings settings;
};

std::optional<StoredSettings> settings_of(store::Database& db, const std::string& school_id,
                                          const std::string& year_id);
std::optional<StoredSettings> find_settings(store::Database& db, const std::string& id);
std::optional<std::string> school_of_settings(store::Database& db, const std::string& id);

// Creates the settings of (school, year) or updates the existing row, so that a create
// sent twice leaves one row. Answers the row and whether it was created.
std::pair<StoredSettings, bool> save_settings(store::Database& db, const std::string& school_id,
                                              const std::string& year_id, const Settings& settings);
void update_settings(store::Database& db, const std::string& id, const Settings& settings);

}  // namespace norvane::recruitment_settings
