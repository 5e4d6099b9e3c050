/*
 * Computes subject averages of a class for a period. scaled_grade turns each stored grade into a
 * value on the policy's scale plus a weight, and averages_from_grades sorts those values by
 * course, pupil position and category position, then runs the policy's formula through
 * evaluate_indexed. subject_averages and class_averages first use frame_of to find the class's
 * school and level and the period's year, then find the policy covering that level, read the
 * grades in one query and hand them over. A pupil without a usable grade gets a null average and a
 * count of 0.
 */
#include "grading/averages.hpp"

#include <unordered_map>

#include "grading/storage.hpp"

namespace norvane::grading {

std::optional<GradeValue> scaled_grade(std::optional<std::int64_t> value_hundredths, bool is_absent,
                                       std::int64_t max_grade_hundredths, std::int64_t coefficient_hundredths,
                                       double scale_max) {
  // Value and maximum are both in hundredths, so their ratio needs no conversion: 1500 out of 2000
  // on a scale of 20 gives 15.0, and a coefficient of 200 gives weight 2.0. A non-positive maximum
  // is rejected here, so the division cannot fail.
  if (is_absent || !value_hundredths || max_grade_hundredths <= 0) return std::nullopt;
  return GradeValue{static_cast<double>(*value_hundredths) / static_cast<double>(max_grade_hundredths) * scale_max,
                    static_cast<double>(coefficient_hundredths) / 100.0};
}


std::optional<ClassPolicy> policy_for_level(store::Database& db, const std::string& school_id,
                                            const std::string& year_id, const std::string& level) {
  auto row = db.query_one(
      "SELECT policy_id FROM grading_policy_levels WHERE school_id = ? AND academic_year_id = ? AND level = ?",
      {school_id, year_id, level});
  // A level that no policy of this school and year covers yields nullopt.
  if (!row) return std::nullopt;
  return find_policy(db, row->text("policy_id"));
}

std::optional<ClassPolicy> classroom_policy(store::Database& db, const std::string& classroom_id,
                                            const std::string& year_id) {
  auto c = db.query_one("SELECT school_id, level FROM classrooms WHERE id = ?", {classroom_id});
  // An unknown classroom id yields nullopt before any policy lookup.
  if (!c) return std::nullopt;
  return policy_for_level(db, c->text("school_id"), year_id, c->text("level"));
}

std::map<std::string, std::vector<StudentSubjectAverage>> averages_from_grades(
    const ClassPolicy& policy, const std::vector<StoredGrade>& grades, const std::vector<std::string>& student_ids) {
  std::unordered_map<std::string, std::size_t> category_index, student_index;
  // The index is the category's position in policy.categories, and that position is what
  // evaluate_indexed reads as category k.
  for (std::size_t i = 0; i < policy.categories.size(); ++i) category_index[policy.categories[i].id] = i;
  // emplace keeps the first position when a student id is listed twice.
  for (std::size_t i = 0; i < student_ids.size(); ++i) student_index.emplace(student_ids[i], i);

  // course → pupil → category → grades
  using PupilGrades = std::vector<std::vector<GradeValue>>;
  std::map<std::string, std::vector<PupilGrades>> grouped;
  for (const auto& g : grades) {
    auto& pupils = grouped[g.course_id];
    // A course's table is sized when the course is first seen, before the pupil and category
    // checks. As a result, a course whose grades all belong to unknown pupils or categories still
    // gets an entry, with every pupil ungraded.
    if (pupils.empty()) pupils.assign(student_ids.size(), PupilGrades(policy.categories.size()));
    auto s = student_index.find(g.student_id);
    auto c = category_index.find(g.category_id);
    if (s == student_index.end() || c == category_index.end()) continue;
    auto value = scaled_grade(g.value_hundredths, g.is_absent, g.max_grade_hundredths, g.coefficient_hundredths,
                              policy.scale_max);
    // Absences and missing values are dropped, not counted as zero, so they neither lower the
    // average nor add to grades_count.
    if (value) pupils[s->second][c->second].push_back(*value);
  }

  std::map<std::string, std::vector<StudentSubjectAverage>> out;
  for (const auto& [course, pupils] : grouped) {
    auto& list = out[course];
    list.reserve(student_ids.size());
    for (std::size_t i = 0; i < student_ids.size(); ++i) {
      StudentSubjectAverage a{student_ids[i], std::nullopt, 0};
      for (const auto& category : pupils[i]) a.grades_count += static_cast<int>(category.size());
      // Without a parsed formula the average stays null even when grades exist; evaluate_indexed
      // can also return null, for instance on a division by zero.
      if (a.grades_count > 0 && policy.formula) a.average = evaluate_indexed(*policy.formula, pupils[i], policy.scale_max);
      list.push_back(std::move(a));
    }
  }
  return out;
}

namespace {

struct Frame {
  std::string school_id;
  std::string year_id;
  std::string level;
};

// The class's school and level and the period's year, when both exist and belong together.
std::optional<Frame> frame_of(store::Database& db, const std::string& classroom_id, const std::string& period_id) {
  // The join on school_id requires the period to belong to the class's school. No row means an
  // unknown class, an unknown period, or a period of another school.
  auto row = db.query_one(
      "SELECT c.school_id AS school_id, c.level AS level, p.academic_year_id AS year_id "
      "FROM classrooms c JOIN academic_periods p ON p.school_id = c.school_id WHERE c.id = ? AND p.id = ?",
      {classroom_id, period_id});
  if (!row) return std::nullopt;
  return Frame{row->text("school_id"), row->text("year_id"), row->text("level")};
}

std::vector<StoredGrade> read_grades(store::Database& db, const std::string& classroom_id, const std::string& period_id,
                                     const std::optional<std::string>& course_id) {
  std::string sql =
      "SELECT a.course_id AS course_id, g.student_id AS student_id, a.category_id AS category_id, "
      "g.value_hundredths AS value_hundredths, g.is_absent AS is_absent, "
      "a.max_grade_hundredths AS max_grade_hundredths, a.coefficient_hundredths AS coefficient_hundredths "
      "FROM assessments a JOIN grades g ON g.assessment_id = a.id "
      "WHERE a.classroom_id = ? AND a.academic_period_id = ?";
  store::Params params{classroom_id, period_id};
  // The course filter is appended with its own parameter only when asked for, so class_averages
  // reads every course in the same query.
  if (course_id) {
    sql += " AND a.course_id = ?";
    params.push_back(*course_id);
  }
  std::vector<StoredGrade> out;
  for (const auto& row : db.query(sql, params))
    out.push_back({row.text("course_id"), row.text("student_id"), row.text("category_id"),
                   row.optional_integer("value_hundredths"), row.boolean("is_absent"),
                   row.integer("max_grade_hundredths"), row.integer("coefficient_hundredths")});
  return out;
}

// Used when a course has no entry: one row per pupil in roster order, with a null average and 0
// grades.
std::vector<StudentSubjectAverage> nobody_graded(const std::vector<std::string>& student_ids) {
  std::vector<StudentSubjectAverage> out;
  out.reserve(student_ids.size());
  for (const auto& id : student_ids) out.push_back({id, std::nullopt, 0});
  return out;
}

}  // namespace

std::optional<SubjectAverages> subject_averages(store::Database& db, const std::string& classroom_id,
                                                const std::string& course_id, const std::string& period_id,
                                                const std::vector<std::string>& student_ids) {
  auto frame = frame_of(db, classroom_id, period_id);
  if (!frame) return std::nullopt;
  auto policy = policy_for_level(db, frame->school_id, frame->year_id, frame->level);
  if (!policy) return std::nullopt;
  SubjectAverages out;
  out.policy_id = policy->id;
  out.policy_name = policy->name;
  // The passing grade is converted from hundredths to points, so 1000 becomes 10.0; it stays
  // absent when the policy has none.
  if (policy->passing_grade_hundredths) out.passing_grade = static_cast<double>(*policy->passing_grade_hundredths) / 100.0;
  out.scale_max = policy->scale_max;
  // Only this course's grades are read, so by_course holds at most this one key; when it is
  // absent, every pupil is reported ungraded.
  auto by_course = averages_from_grades(*policy, read_grades(db, classroom_id, period_id, course_id), student_ids);
  auto it = by_course.find(course_id);
  out.students = it == by_course.end() ? nobody_graded(student_ids) : std::move(it->second);
  return out;
}

std::vector<StudentSubjectAverage> ClassAverages::course(const std::string& course_id) const {
  auto it = by_course.find(course_id);
  // Returns a copy, so the stored map is never altered by callers.
  return it == by_course.end() ? nobody_graded(student_ids) : it->second;
}

std::optional<ClassAverages> class_averages(store::Database& db, const std::string& classroom_id,
                                            const std::string& period_id, const std::vector<std::string>& student_ids) {
  auto frame = frame_of(db, classroom_id, period_id);
  if (!frame) return std::nullopt;
  auto policy = policy_for_level(db, frame->school_id, frame->year_id, frame->level);
  if (!policy) return std::nullopt;
  ClassAverages out;
  out.by_course = averages_from_grades(*policy, read_grades(db, classroom_id, period_id, std::nullopt), student_ids);
  // The policy is moved only after averages_from_grades has used it through *policy; swapping
  // these two lines would compute with a moved-from policy.
  out.policy = std::move(*policy);
  out.student_ids = student_ids;
  return out;
}

}  // namespace norvane::grading
