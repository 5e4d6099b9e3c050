#pragma once
// Every SQL statement of class sessions: the slot a session occurs on, its roster, the
// session and its marks, and the lists of the monitoring and of a teacher's history.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/roles.hpp"
#include "class_sessions/rules.hpp"
#include "classrooms/rules.hpp"
#include "store/database.hpp"

namespace norvane::class_sessions {

// The slot a session occurs on, with its academic year's dates.
struct Slot {
  std::string id, school_id, year_id, year_start, year_end, membership_id, classroom_id, course_id;
  classrooms::ClassIdentity classroom;
  std::optional<std::string> group_id;
  std::string group_name;
  std::optional<std::string> host_slot_id;  // set on a guest slot of a joint course
  int day = 0, start = 0, end = 0;
  bool deleted = false;
};
std::optional<Slot> find_slot(store::Database& db, const std::string& id);

// A pupil of the roster.
struct Pupil {
  std::string student_id, firstname, lastname, registration_id;
};
// The slot's true roster, by last and first name: the group's pupils for a group slot, the
// pupils of the host class and of every guest class for a joint course, else the class's
// (active registrations of the slot's year).
std::vector<Pupil> roster(store::Database& db, const Slot& slot);

struct Session {
  std::string id, school_id, slot_id, membership_id, classroom_id, course_id, session_date, status;
  std::string lesson_content;
  std::optional<std::string> arrival, departure;  // HH:MM
  bool arrival_locked = false;
  std::string start_check_status;
  std::optional<std::string> started_by;  // membership id
  std::optional<std::string> client_id;
};
std::optional<std::string> school_of_session(store::Database& db, const std::string& id);
std::optional<Session> find_session(store::Database& db, const std::string& id);
std::optional<Session> session_of_slot(store::Database& db, const std::string& slot_id, const std::string& date);
std::optional<Session> session_of_client(store::Database& db, const std::string& client_id);

// Holds every other change of this slot's occurrence on `date` until this transaction ends:
// two starts or two replays of one session cannot both create it.
void lock_occurrence(store::Database& db, const std::string& slot_id, const std::string& date);

struct NewSession {
  std::optional<std::string> client_id{};
  std::optional<std::string> arrival{};
  bool arrival_locked = false;
  std::string start_check_status = "not_checked";
  std::optional<std::string> started_by{};
};
Session insert_session(store::Database& db, const Slot& slot, const std::string& date, const NewSession& fields);

struct StoredMark {
  std::string id;
  Mark mark;
  std::string firstname, lastname;
  std::optional<std::string> registration_id;
};
std::vector<StoredMark> marks_of(store::Database& db, const std::string& session_id);
Stored stored_state(const Session& session, const std::vector<StoredMark>& marks);

// Writes what a merge changes; `registrations` gives each pupil's registration.
void apply(store::Database& db, const Session& session, const Merge& merge, const std::vector<Pupil>& roster);
void set_client_id(store::Database& db, const std::string& session_id, const std::string& client_id);

// A line of the monitoring list.
struct Monitored {
  std::string id, slot_id, session_date, status, teacher, course_id, classroom, start_check_status;
  int start = 0, end = 0;
  std::optional<std::string> arrival, departure, started_by;
};
struct MonitorFilter {
  std::string school_id, from, to;
  std::optional<std::string> classroom_id;  // the class, as host or guest of a joint course
  std::optional<std::string> membership_id;
};
std::vector<Monitored> monitored_sessions(store::Database& db, const MonitorFilter& filter);

// A completed session of a teacher's history, with its roll call counted.
struct Completed {
  std::string id, session_date, course_id, classroom;
  std::optional<std::string> lesson_content, arrival, departure;
  int start = 0, end = 0;
  std::int64_t present = 0, late = 0, absent = 0, total = 0;
};
// Newest date first, then by scheduled start.
std::vector<Completed> completed_sessions(store::Database& db, const std::string& membership_id,
                                          const std::string& from, const std::string& to);

// The schools where the user's roles pass `test`, by name.
struct SchoolRef {
  std::string id, name;
};
std::vector<SchoolRef> followed_schools(store::Database& db, const std::string& user_id, const auth::RoleTest& test);

}  // namespace norvane::class_sessions
