#pragma once
// Slots as the answers show them: the teacher's list (assignments screen), the class's
// week, and the teacher dashboard's week with its figures.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dashboard/teacher_statistics.hpp"
#include "store/database.hpp"
#include "timetables/storage.hpp"

namespace norvane::timetables {

// {id, name, fullName} of a class.
nlohmann::json classroom_json(const std::string& id, const classrooms::ClassIdentity& c);

// Every live slot of the teacher for the year (host and guest), each with its joint course.
nlohmann::json teacher_items(store::Database& db, const std::string& membership_id, const std::string& year_id);
// The class's live slots for the year (its own and those it attends as a guest class).
nlohmann::json classroom_items(store::Database& db, const std::string& classroom_id, const std::string& year_id);

// The teacher dashboard's week: host and plain slots only, so that a joint lesson shows
// once; `figures` receives one entry per lesson for the statistics.
nlohmann::json dashboard_items(store::Database& db, const std::string& membership_id, const std::string& year_id,
                               std::vector<dashboard::TimetableSlot>& figures);

}  // namespace norvane::timetables
