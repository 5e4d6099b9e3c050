#pragma once
// Class fee schedules in the database.
#include <string>
#include <vector>

#include "classrooms/storage.hpp"
#include "fee_grid/rules.hpp"
#include "store/database.hpp"

namespace norvane::fee_grid {

struct ClassroomFees {
  classrooms::Classroom classroom;
  ClassFees fees;  // the defaults (nothing owed, no split) when none are saved
};

// One row per class of the school, in the class list's order, with its fees of the year.
std::vector<ClassroomFees> fee_grid(store::Database& db, const std::string& school_id, const std::string& year_id);

// Replaces the year's fees of one class of `school_id` by `fees` (already normalised).
void save_class_fees(store::Database& db, const std::string& school_id, const std::string& classroom_id,
                     const std::string& year_id, const ClassFees& fees);

}  // namespace norvane::fee_grid
