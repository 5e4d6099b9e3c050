#pragma once
// Schools in the database.
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::setup {

struct School {
  std::string id;
  std::string name;
  std::optional<std::string> city;
  std::string time_zone;  // the school's local time: what "today" means there
};

std::optional<School> find_school(store::Database& db, const std::string& school_id);

}  // namespace norvane::setup
