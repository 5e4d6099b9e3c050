#pragma once
// Weekly timetable slots in the database, and the reads built on them: a teacher's week,
// a class's week, whether someone teaches a class, the pupils of a class.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classrooms/rules.hpp"
#include "store/database.hpp"
#include "timetables/rules.hpp"

namespace norvane::timetables {

// The access resolvers: the school of a slot (deleted ones too) and of a membership.
std::optional<std::string> school_of_slot(store::Database& db, const std::string& slot_id);
std::optional<std::string> school_of_membership(store::Database& db, const std::string& membership_id);

struct Member {
  std::string id;
  std::string school_id;
  std::string user_id;
  std::string firstname;
  std::string lastname;
  std::vector<std::string> roles;
  std::string fullname() const { return firstname + " " + lastname; }
};
std::optional<Member> find_member(store::Database& db, const std::string& membership_id);

// Holds every other change of the school's timetable until this transaction ends, so that
// two assignments checked at the same time cannot both take the same hours.
void lock_school_timetable(store::Database& db, const std::string& school_id);

// The live slots of the year on `day` that a new slot of this teacher in these classes
// could meet: the teacher's and those of each class.
std::vector<WeekSlot> live_slots_of_day(store::Database& db, const std::string& year_id, int day,
                                        const std::string& membership_id,
                                        const std::vector<std::string>& classroom_ids);

struct NewRow {
  std::string school_id;
  std::string year_id;
  std::string membership_id;
  std::string classroom_id;
  std::optional<std::string> group_id;
  std::string course_id;
  int day = 0;
  int start = 0;
  int end = 0;
  std::optional<std::int64_t> hourly_rate;
  std::optional<std::string> host_slot_id;
};
std::string insert_slot(store::Database& db, const NewRow& row);

// A slot as the lists show it.
struct SlotRow {
  std::string id;
  std::string membership_id;
  std::string teacher_name;  // "Firstname Lastname"
  std::string classroom_id;
  classrooms::ClassIdentity classroom;
  std::optional<std::string> group_id;
  std::string group_name;
  std::string course_id;
  int day = 0;
  int start = 0;
  int end = 0;
  std::optional<std::int64_t> hourly_rate;
  std::optional<std::string> host_slot_id;
  bool deleted = false;
  std::string joint_key() const { return host_slot_id ? *host_slot_id : id; }
};

std::optional<SlotRow> find_slot(store::Database& db, const std::string& id);
// Live slots of the year, by day, start, end and id. `hosts_only` leaves guest slots out.
std::vector<SlotRow> teacher_slots(store::Database& db, const std::string& membership_id, const std::string& year_id,
                                   bool hosts_only);
std::vector<SlotRow> classroom_slots(store::Database& db, const std::string& classroom_id,
                                     const std::string& year_id);
// Every live slot (host and guests) of the joint courses named by their host slot ids.
std::vector<SlotRow> joint_course_slots(store::Database& db, const std::vector<std::string>& host_ids);

// Soft-deletes the slot, and the guests of a host slot; a slot already deleted stays as it is.
void delete_slot(store::Database& db, const SlotRow& slot);

// Whether the membership holds a live slot (host or guest) in the class for the year.
bool teaches_in_classroom(store::Database& db, const std::string& membership_id, const std::string& classroom_id,
                          const std::string& year_id);

struct ClassStudent {
  std::string student_id;
  std::string firstname;
  std::string lastname;
  std::string registration_id;
  std::string id_number;
  std::optional<std::string> group_id;
};
// The pupils of the class with an active registration for the year, by last and first name.
std::vector<ClassStudent> classroom_students(store::Database& db, const std::string& classroom_id,
                                             const std::string& year_id);

}  // namespace norvane::timetables
