#pragma once
// Schools in the database.
#include <cstdint>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::setup {

struct School {
  std::string id;
  std::string name;
  std::optional<std::string> city;
  std::string time_zone;  // the school's local time: what "today" means there
  std::optional<std::string> email, phone1, address;
};

// What the management dashboard counts in a school.
struct SchoolCounters {
  std::int64_t staff = 0;     // memberships
  std::int64_t teachers = 0;  // memberships holding the teacher role
};
SchoolCounters count_staff(store::Database& db, const std::string& school_id);

std::optional<School> find_school(store::Database& db, const std::string& school_id);

// "Today" for the school: the calendar day of its local time (UTC+1 when unknown).
std::string school_today(store::Database& db, const std::string& school_id);

}  // namespace norvane::setup
