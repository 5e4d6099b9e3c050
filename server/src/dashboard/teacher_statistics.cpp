/*
 * Reduces a teacher's weekly slots to counts of distinct classes and courses and a total of hours,
 * then writes them as JSON, with a whole-hour total sent as an integer.
 */
#include "dashboard/teacher_statistics.hpp"

#include <cmath>
#include <set>

namespace norvane::dashboard {

TeacherStatistics compute_teacher_statistics(const std::vector<TimetableSlot>& week) {
  std::set<std::string> classrooms, courses;
  TeacherStatistics s;
  for (const auto& slot : week) {
    if (!slot.classroom_id.empty()) classrooms.insert(slot.classroom_id);
    if (!slot.course_id.empty()) courses.insert(slot.course_id);
    // A class or course met in several slots counts once through the sets, and slots with zero or
    // negative hours add nothing to the total.
    if (slot.hours > 0) s.total_weekly_hours += slot.hours;
  }
  s.classroom_count = static_cast<int>(classrooms.size());
  s.course_count = static_cast<int>(courses.size());
  // Hours are shown with at most two decimals (e.g. 1.5 h slots).
  s.total_weekly_hours = std::round(s.total_weekly_hours * 100) / 100;
  return s;
}

nlohmann::json to_json(const TeacherStatistics& s) {
  nlohmann::json hours = s.total_weekly_hours;
  // A total of 18.0 is written as 18, while 17.5 stays a fractional number.
  if (s.total_weekly_hours == std::floor(s.total_weekly_hours)) hours = static_cast<long long>(s.total_weekly_hours);
  return {{"classroomCount", s.classroom_count}, {"courseCount", s.course_count}, {"totalWeeklyHours", hours}};
}

}  // namespace norvane::dashboard
