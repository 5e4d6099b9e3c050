#pragma once
// Subject averages of a class for a period: the grades are read in one query, brought to
// the scale of the policy that covers the class's level, grouped by course, pupil and
// category in memory, and run through the policy's formula.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "grading/formula.hpp"
#include "store/database.hpp"

namespace norvane::grading {

// A stored grade on the policy's scale: value / maxGrade × scaleMax, weighted by the
// assessment's coefficient. An absent pupil or a missing value is no data (nullopt), nor
// is an assessment without a positive maximum.
std::optional<GradeValue> scaled_grade(std::optional<std::int64_t> value_hundredths, bool is_absent,
                                       std::int64_t max_grade_hundredths, std::int64_t coefficient_hundredths,
                                       double scale_max);

struct PolicyCategory {
  std::string id;
  std::string name;
  std::string slug;
  std::int64_t default_max_grade_hundredths = 0;
  std::int64_t default_coefficient_hundredths = 0;
};

// A policy as the averages apply it, its formula parsed once.
struct ClassPolicy {
  std::string id;
  std::string school_id;
  std::string year_id;
  std::string name;
  std::string grade_scale;
  std::string formula_text;
  std::optional<std::int64_t> passing_grade_hundredths;
  std::vector<PolicyCategory> categories;  // in their order
  std::vector<std::string> levels;
  double scale_max = 20;
  std::optional<ParsedFormula> formula;  // nullopt only for a stored formula that no longer parses
};

// The policy of the school and year that covers `level`, or nullopt.
std::optional<ClassPolicy> policy_for_level(store::Database& db, const std::string& school_id,
                                            const std::string& year_id, const std::string& level);
// The policy covering the class's level in the year; nullopt when none does (or no such class).
std::optional<ClassPolicy> classroom_policy(store::Database& db, const std::string& classroom_id,
                                            const std::string& year_id);

struct StudentSubjectAverage {
  std::string student_id;
  std::optional<double> average;  // on the policy's scale, 2 decimals; nullopt: no grade
  int grades_count = 0;            // grades with a value (absences left out)
};

// One grade row as read for the averages.
struct StoredGrade {
  std::string course_id;
  std::string student_id;
  std::string category_id;
  std::optional<std::int64_t> value_hundredths;
  bool is_absent = false;
  std::int64_t max_grade_hundredths = 0;
  std::int64_t coefficient_hundredths = 0;
};

// Pure: the averages of every course found in `grades`, one entry per pupil of
// `student_ids` in that order. Grades of other pupils, or in categories that are not the
// policy's, are left out.
std::map<std::string, std::vector<StudentSubjectAverage>> averages_from_grades(
    const ClassPolicy& policy, const std::vector<StoredGrade>& grades, const std::vector<std::string>& student_ids);

struct SubjectAverages {
  std::string policy_id;
  std::string policy_name;
  std::optional<double> passing_grade;
  double scale_max = 20;
  std::vector<StudentSubjectAverage> students;  // in the roster's order
};

// The averages of one course for the class and period, for the pupils of `student_ids`
// (the roster, in its order). nullopt when no policy covers the class's level in the
// period's year, or when the class or the period is unknown.
std::optional<SubjectAverages> subject_averages(store::Database& db, const std::string& classroom_id,
                                                const std::string& course_id, const std::string& period_id,
                                                const std::vector<std::string>& student_ids);

// Every course of the class at once, for report cards: one query for all the grades of
// the class and period.
struct ClassAverages {
  ClassPolicy policy;
  std::vector<std::string> student_ids;
  std::map<std::string, std::vector<StudentSubjectAverage>> by_course;  // courses with at least one assessment
  // The averages of a course, every pupil null with 0 grades when it has no assessment.
  std::vector<StudentSubjectAverage> course(const std::string& course_id) const;
};
std::optional<ClassAverages> class_averages(store::Database& db, const std::string& classroom_id,
                                            const std::string& period_id, const std::vector<std::string>& student_ids);

}  // namespace norvane::grading
