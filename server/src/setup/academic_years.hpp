#pragma once
// Academic years: the same list for every school; one of them is in progress.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/database.hpp"

namespace norvane::setup {

struct AcademicYear {
  std::string id;
  std::int64_t start_year = 0;
  std::int64_t end_year = 0;
  std::string start_date;
  std::string end_date;
  bool in_progress = false;
  std::string label() const { return std::to_string(start_year) + "-" + std::to_string(end_year); }
  nlohmann::json to_json() const;
};

std::vector<AcademicYear> list_academic_years(store::Database& db);  // newest first
std::optional<AcademicYear> current_academic_year(store::Database& db);
std::optional<AcademicYear> find_academic_year(store::Database& db, const std::string& id);
// Inserts a year; when `in_progress`, the other years stop being in progress.
AcademicYear create_academic_year(store::Database& db, std::int64_t start_year, const std::string& start_date,
                                  const std::string& end_date, bool in_progress);

}  // namespace norvane::setup
