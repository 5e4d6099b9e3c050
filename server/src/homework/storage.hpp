#pragma once
// Exercises with their completions, and punishments, in the database; with the reads they
// are checked against: a period, whether a teacher teaches a course in a class.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::homework {

// The access resolvers: the school of an exercise and of a punishment.
std::optional<std::string> school_of_exercise(store::Database& db, const std::string& exercise_id);
std::optional<std::string> school_of_punishment(store::Database& db, const std::string& punishment_id);

struct PeriodRow {
  std::string id;
  std::string school_id;
  std::string year_id;
  std::string name;
};
std::optional<PeriodRow> find_period(store::Database& db, const std::string& period_id);

// Whether the membership holds a live slot of the course in the class for the year: its
// own slot, a group's, or a guest slot of a joint course taking the class in.
bool teaches_course(store::Database& db, const std::string& membership_id, const std::string& classroom_id,
                    const std::string& course_id, const std::string& year_id);

struct ExerciseFields {
  std::string title;
  std::optional<std::string> description;
  std::string date;
  std::optional<std::string> due_date;
};

struct Exercise {
  std::string id;
  std::string school_id;
  std::string classroom_id;
  std::string course_id;
  std::string period_id;
  std::string year_id;  // the period's
  std::string membership_id;
  ExerciseFields fields;
  std::int64_t completion_count = 0;  // pupils of the roster who did it
  std::int64_t total_students = 0;    // the roster
};

std::optional<Exercise> find_exercise(store::Database& db, const std::string& id);
// The exercises of a course, class and period, newest first, with their counts.
std::vector<Exercise> exercises_of(store::Database& db, const std::string& classroom_id, const std::string& course_id,
                                   const std::string& period_id);
std::string insert_exercise(store::Database& db, const Exercise& exercise);
void update_exercise(store::Database& db, const std::string& id, const ExerciseFields& fields);
// The exercise with its completions.
void delete_exercise(store::Database& db, const std::string& id);

struct CompletionRow {
  std::string student_id;
  std::string firstname;
  std::string lastname;
  std::string registration_id;
  std::optional<std::string> completion_id;
  bool completed = false;
  std::optional<std::string> completed_at;
  std::optional<std::string> comment;
};
// One row per pupil of the class's roster for the exercise's year, by last and first name.
std::vector<CompletionRow> completion_rows(store::Database& db, const Exercise& exercise);

struct CompletionChange {
  std::string student_id;
  std::string registration_id;
  bool completed = false;
  std::optional<std::string> comment;
};
// Creates or changes the pupil's completion; it keeps the moment it was first ticked while
// it stays ticked and loses it when unticked.
void save_completion(store::Database& db, const std::string& exercise_id, const CompletionChange& change);
// Holds every other save of the exercise's completions until this transaction ends.
void lock_exercise(store::Database& db, const std::string& exercise_id);

struct PunishmentFields {
  std::string type;
  std::string reason;
  std::optional<std::string> description;
  std::string date;
  std::optional<std::string> due_date;
  std::optional<std::int64_t> points;
};

struct Punishment {
  std::string id;
  std::string school_id;
  std::string classroom_id;
  std::optional<std::string> course_id;
  std::string student_id;
  std::string firstname;
  std::string lastname;
  std::string membership_id;
  std::string status;
  PunishmentFields fields;
};

std::optional<Punishment> find_punishment(store::Database& db, const std::string& id);
// The punishments of a class, those given by one teacher when `membership_id` is set,
// newest first.
std::vector<Punishment> punishments_of(store::Database& db, const std::string& classroom_id,
                                       const std::optional<std::string>& membership_id);
std::string insert_punishment(store::Database& db, const Punishment& punishment);
void update_punishment(store::Database& db, const std::string& id, const PunishmentFields& fields);
void set_punishment_status(store::Database& db, const std::string& id, const std::string& status);
void delete_punishment(store::Database& db, const std::string& id);

}  // namespace norvane::homework
