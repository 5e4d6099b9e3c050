#pragma once
// The teacher dashboard's figures, computed from the teacher's weekly timetable.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace norvane::dashboard {

struct TimetableSlot {
  std::string classroom_id;  // empty when the slot has no class
  std::string course_id;     // empty when the slot has no course
  double hours = 0;          // the slot's duration in hours
};

struct TeacherStatistics {
  int classroom_count = 0;  // distinct classes
  int course_count = 0;     // distinct courses
  double total_weekly_hours = 0;
};

TeacherStatistics compute_teacher_statistics(const std::vector<TimetableSlot>& week);
nlohmann::json to_json(const TeacherStatistics& s);

}  // namespace norvane::dashboard
