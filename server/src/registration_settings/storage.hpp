#pragma once
// Registration settings in the database: one row per school and year.
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::registration_settings {

struct Settings {
  bool online_registration_enabled = false;
  bool pre_registration_required = false;
  bool accounting_enabled = false;
  std::optional<std::string> registration_start_at;  // "YYYY-MM-DDTHH:MM"
  std::optional<std::string> registration_end_at;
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

// Creates the settings of (school, year), or updates them when they exist already, so
// that a create sent twice (a replay, a stale screen) leaves one row. Answers the row
// and whether it was created.
std::pair<StoredSettings, bool> save_settings(store::Database& db, const std::string& school_id,
                                              const std::string& year_id, const Settings& settings);
void update_settings(store::Database& db, const std::string& id, const Settings& settings);

}  // namespace norvane::registration_settings
