#pragma once
// The demo school's week, built from its classes' syllabi and its teachers' courses.
#include <string>

#include "store/database.hpp"

namespace norvane::timetables {

inline constexpr const char* kDemoTeacherEmail = "enseignant@demo.norvane.test";

// Gives every class of the school a week of lessons (Monday to Saturday, 07:00-19:00)
// from its syllabus of the year, each taught by a teacher whose courses include it,
// without any overlap the timetable rules refuse. The week holds one group split (two
// groups of a class in parallel) and one joint course. The demo teacher gets about 18
// hours with a lesson ending at 19:00 every day from Monday to Saturday. Lessons of
// vacataire teachers carry the default hourly rate of the class's level. Answers the
// number of slots made.
int seed_school_week(store::Database& db, const std::string& school_id, const std::string& year_id);

}  // namespace norvane::timetables
