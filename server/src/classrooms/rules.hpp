#pragma once
// The rules of classes and syllabi that need no database.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classrooms/catalogue.hpp"

namespace norvane::classrooms {

struct ClassIdentity {
  std::string level;
  std::optional<std::string> series;
  std::optional<std::string> section;
};

// "Tle D 1": the level code, the series and the section; shown in lists.
std::string short_name(const ClassIdentity& c);
// "Terminale D 1": the level's label instead of its code; shown in selectors and titles.
std::string full_name(const ClassIdentity& c);

// What the school lets a class carry: the series it has enabled (nullopt: the whole
// catalogue), and, for an update, the class's current level and series (kept even when
// that series is no longer enabled).
struct SeriesPolicy {
  std::optional<std::vector<std::string>> enabled;
  std::optional<ClassIdentity> current;
};

// The French message refusing the series of a class, or nullopt when it is right: a
// series is required if and only if the level requires one, and must fit the level and
// be enabled for the school.
std::optional<std::string> series_problem(const ClassIdentity& c, const SeriesPolicy& policy);

// The French message refusing a school's series selection, or nullopt: every code is
// in the catalogue, and no series still carried by a class is dropped. An empty
// selection follows the whole catalogue and drops nothing.
std::optional<std::string> series_selection_problem(
    const std::vector<std::string>& codes, const std::vector<std::pair<std::string, std::int64_t>>& usage);

struct SyllabusEntry {
  std::string course_id;
  int coefficient_hundredths;
  bool optional = false;
};
// The French message refusing a syllabus, or nullopt: known and distinct subjects,
// 0 < coefficient ≤ 99.
std::optional<std::string> syllabus_problem(const std::vector<SyllabusEntry>& entries);
// A coefficient given as a JSON number, in hundredths; nullopt when it is not a finite
// number with at most two decimals.
std::optional<int> coefficient_hundredths(double value);

// One pupil's place in the class's groups: a registration of the class and a group of
// that class, or no group.
struct GroupAssignment {
  std::string registration_id;
  std::optional<std::string> group_id;
};
// The French message refusing a distribution, or nullopt: every registration is one of
// the class's pupils and appears once, every group is one of the class's groups.
std::optional<std::string> group_assignments_problem(const std::vector<GroupAssignment>& assignments,
                                                      const std::vector<std::string>& class_registrations,
                                                      const std::vector<std::string>& class_groups);

}  // namespace norvane::classrooms
