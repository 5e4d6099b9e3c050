#pragma once
// Grading policies, assessments and grades in the database. Amounts (grades, maximums,
// coefficients, pass marks) are kept in hundredths.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grading/averages.hpp"
#include "grading/rules.hpp"
#include "store/database.hpp"

namespace norvane::grading {

// The access resolvers: the school of a policy and of an assessment.
std::optional<std::string> school_of_policy(store::Database& db, const std::string& policy_id);
std::optional<std::string> school_of_assessment(store::Database& db, const std::string& assessment_id);

// The school's policies of the year, by name.
std::vector<ClassPolicy> policies_of(store::Database& db, const std::string& school_id, const std::string& year_id);
std::optional<ClassPolicy> find_policy(store::Database& db, const std::string& policy_id);
// The levels of the school's classes, in the catalogue's order.
std::vector<std::string> school_levels(store::Database& db, const std::string& school_id);

// Holds every other change of the school's policies of the year until this transaction ends.
void lock_policies(store::Database& db, const std::string& school_id, const std::string& year_id);
// The first of `levels` that another policy of the school and year covers: (level, that policy's name).
std::optional<std::pair<std::string, std::string>> level_taken(store::Database& db, const std::string& school_id,
                                                               const std::string& year_id,
                                                               const std::vector<std::string>& levels,
                                                               const std::optional<std::string>& except_policy_id);
// Assessments made in a category, or in any category of a policy.
std::int64_t assessments_in_category(store::Database& db, const std::string& category_id);
std::int64_t assessments_in_policy(store::Database& db, const std::string& policy_id);

// Creates the policy (no id) or makes the stored one equal `input`: categories with a
// known id are updated, new ones inserted, left-out ones deleted; the levels replaced.
// Answers the policy's id.
std::string save_policy(store::Database& db, const std::string& school_id, const std::string& year_id,
                        const std::optional<std::string>& policy_id, const PolicyInput& input);
void delete_policy(store::Database& db, const std::string& policy_id);

struct PeriodRow {
  std::string id;
  std::string school_id;
  std::string year_id;
  std::string name;
  std::string start_date;
  std::string end_date;
};
std::optional<PeriodRow> find_period(store::Database& db, const std::string& period_id);
std::vector<PeriodRow> periods_of_year(store::Database& db, const std::string& school_id, const std::string& year_id);

// Whether the membership holds a live slot of the course in the class for the year (its
// own slot or a guest slot of a joint course that includes the class).
bool teaches_course(store::Database& db, const std::string& membership_id, const std::string& classroom_id,
                    const std::string& course_id, const std::string& year_id);

struct Assessment {
  std::string id;
  std::string school_id;
  std::string classroom_id;
  std::string course_id;
  std::string period_id;
  std::string membership_id;
  std::string category_id;
  std::string category_name;
  std::string category_slug;
  std::string title;
  std::string date;
  std::int64_t max_grade_hundredths = 0;
  std::int64_t coefficient_hundredths = 0;
  std::optional<std::string> description;
  std::int64_t grades_count = 0;  // grades with a value or marked absent
};

// The assessments of the course, class and period, by date then creation.
std::vector<Assessment> assessments_of(store::Database& db, const std::string& classroom_id,
                                       const std::string& course_id, const std::string& period_id);
std::optional<Assessment> find_assessment(store::Database& db, const std::string& assessment_id);
std::string insert_assessment(store::Database& db, const Assessment& a);
void update_assessment(store::Database& db, const Assessment& a);
// Removes the assessment and its grades.
void delete_assessment(store::Database& db, const std::string& assessment_id);
// The highest grade given on the assessment, or nullopt.
std::optional<std::int64_t> highest_grade(store::Database& db, const std::string& assessment_id);

struct GradeRecord {
  std::string id;
  std::string student_id;
  std::optional<std::int64_t> value_hundredths;
  bool is_absent = false;
  std::optional<std::string> comment;
};
std::vector<GradeRecord> grades_of(store::Database& db, const std::string& assessment_id);

struct GradeChange {
  std::string student_id;
  std::string registration_id;
  std::optional<std::int64_t> value_hundredths;
  bool is_absent = false;
  std::optional<std::string> comment;
  bool removes() const { return !value_hundredths && !is_absent; }
};
// Writes each change: a value or an absence is kept (one row per pupil), a null value
// that is not an absence removes the grade.
void apply_grades(store::Database& db, const std::string& assessment_id, const std::vector<GradeChange>& changes);

}  // namespace norvane::grading
