#pragma once
// Slots as the answers show them: the teacher's list (assignments screen), the class's
// week, and the teacher dashboard's week with its figures.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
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
//
// The week is read often (every teacher page starts from it), so a service instance keeps
// each membership's week while the school's data version stays the one it was read at
// (every change to a school advances it, http/answer_cache.hpp). Call it inside a read
// transaction, so that the version and the slots come from one snapshot.
class DashboardWeeks {
 public:
  struct Week {
    std::shared_ptr<const std::string> text;  // the items as a JSON array, written once
    std::vector<dashboard::TimetableSlot> figures;
  };
  Week week(store::Database& db, const std::string& school_id, const std::string& membership_id,
            const std::string& year_id);

 private:
  struct Kept {
    std::int64_t version = 0;
    Week week;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Kept> kept_;
};

}  // namespace norvane::timetables
