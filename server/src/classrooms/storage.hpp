#pragma once
// Classes, groups and class syllabi in the database.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classrooms/rules.hpp"
#include "store/database.hpp"

namespace norvane::classrooms {

struct Classroom {
  std::string id;
  std::string school_id;
  ClassIdentity identity;
};

std::optional<Classroom> find_classroom(store::Database& db, const std::string& id);
// The school that owns a class or a group (the access resolvers).
std::optional<std::string> school_of_classroom(store::Database& db, const std::string& classroom_id);
std::optional<std::string> school_of_group(store::Database& db, const std::string& group_id);

struct ClassroomPage {
  std::vector<Classroom> items;  // by cycle and level order, then series and section
  std::int64_t total = 0;
};
// The school's classes whose names contain `search` (any case); all of them when
// `limit` is absent.
ClassroomPage list_classrooms(store::Database& db, const std::string& school_id, const std::string& search,
                              std::optional<std::int64_t> limit, std::int64_t offset);

// Another class of the school with the same level, series and section.
bool identity_taken(store::Database& db, const std::string& school_id, const ClassIdentity& c,
                    const std::optional<std::string>& except_id);
std::string insert_classroom(store::Database& db, const std::string& school_id, const ClassIdentity& c);
void update_classroom(store::Database& db, const std::string& id, const ClassIdentity& c);
// Why a class cannot be deleted (records of later families that still use it), or
// nullopt. Every such check is listed in this one place.
std::optional<std::string> deletion_blocker(store::Database& db, const std::string& classroom_id);
// Deletes the class with its groups and syllabi.
void delete_classroom(store::Database& db, const std::string& id);
// Codes of the series the school's classes carry, sorted.
std::vector<std::string> series_in_use(store::Database& db, const std::string& school_id);

// The series the school has chosen; nullopt when it follows the whole catalogue.
std::optional<std::vector<std::string>> enabled_series(store::Database& db, const std::string& school_id);
// Stores the selection; an empty list means the whole catalogue.
void set_enabled_series(store::Database& db, const std::string& school_id, const std::vector<std::string>& codes);
// How many of the school's classes carry each series.
std::vector<std::pair<std::string, std::int64_t>> series_usage(store::Database& db, const std::string& school_id);

struct Group {
  std::string id;
  std::string classroom_id;
  std::string name;
  std::int64_t timetables_count = 0;
};
std::vector<Group> groups_of_classroom(store::Database& db, const std::string& classroom_id);
std::optional<Group> find_group(store::Database& db, const std::string& id);
bool group_name_taken(store::Database& db, const std::string& classroom_id, const std::string& name,
                      const std::optional<std::string>& except_id);
std::string insert_group(store::Database& db, const std::string& classroom_id, const std::string& name);
void rename_group(store::Database& db, const std::string& id, const std::string& name);
void delete_group(store::Database& db, const std::string& id);

std::vector<SyllabusEntry> syllabus_of(store::Database& db, const std::string& classroom_id,
                                       const std::string& year_id);
// Replaces the class's syllabus of the year by `entries`, in their order.
void replace_syllabus(store::Database& db, const std::string& classroom_id, const std::string& year_id,
                      const std::vector<SyllabusEntry>& entries);

}  // namespace norvane::classrooms
