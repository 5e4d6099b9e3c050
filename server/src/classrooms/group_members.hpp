#pragma once
// The pupils of a class and the group each one follows.
#include <optional>
#include <string>
#include <vector>

#include "classrooms/rules.hpp"
#include "store/database.hpp"

namespace norvane::classrooms {

struct GroupStudent {
  std::string registration_id;
  std::optional<std::string> group_id;
  std::string fullname;
};

// The pupils with an active registration in the class for the year, by name.
std::vector<GroupStudent> group_students(store::Database& db, const std::string& classroom_id,
                                         const std::string& year_id);
// Moves each pupil to its group (or to none); the caller has checked the assignments.
void assign_groups(store::Database& db, const std::vector<GroupAssignment>& assignments);

}  // namespace norvane::classrooms
