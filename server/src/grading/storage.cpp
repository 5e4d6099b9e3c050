/*
 * Reads and writes grading policies with their categories and levels, plus academic periods,
 * assessments and grades, through store::Database. A policy is rebuilt from three queries (its
 * row, its categories by position, its levels), and its formula is reparsed against the category
 * slugs on every load. An assessment comes from one joined query that also counts its grades.
 * Writes are sequences of separate statements, and nothing here opens a transaction, so grouping
 * them is left to callers. lock_policies gives a per-school-and-year key that callers can hold
 * around level_taken and save_policy.
 */
#include "grading/storage.hpp"

#include <algorithm>

#include "classrooms/catalogue.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::grading {

namespace {

std::optional<std::string> school_of(store::Database& db, const char* sql, const std::string& id) {
  // The SQL must select a school_id column and take the id as its single parameter; no matching
  // row gives nullopt.
  auto row = db.query_one(sql, {id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

// The trailing space lets callers append a WHERE clause directly.
const char* const kPolicyColumns =
    "SELECT id, school_id, academic_year_id, name, grade_scale, formula, passing_grade_hundredths "
    "FROM grading_policies ";

// Each call runs two more queries, so loading n policies through policies_of costs 1 + 2n queries.
ClassPolicy policy_from_row(store::Database& db, const store::Row& row) {
  ClassPolicy p;
  p.id = row.text("id");
  p.school_id = row.text("school_id");
  p.year_id = row.text("academic_year_id");
  p.name = row.text("name");
  p.grade_scale = row.text("grade_scale");
  p.formula_text = row.text("formula");
  p.passing_grade_hundredths = row.optional_integer("passing_grade_hundredths");
  p.scale_max = scale_max_of(p.grade_scale);
  // Categories come back in the position order save_policy writes, with id breaking ties.
  for (const auto& c : db.query(
           "SELECT id, name, slug, default_max_grade_hundredths, default_coefficient_hundredths "
           "FROM assessment_categories WHERE policy_id = ? ORDER BY position, id",
           {p.id}))
    p.categories.push_back({c.text("id"), c.text("name"), c.text("slug"), c.integer("default_max_grade_hundredths"),
                            c.integer("default_coefficient_hundredths")});
  for (const auto& l : db.query("SELECT level FROM grading_policy_levels WHERE policy_id = ?", {p.id}))
    p.levels.push_back(l.text("level"));
  // Catalogue order, as the editor shows them.
  std::vector<std::string> ordered;
  for (const auto& level : classrooms::levels())
    if (std::find(p.levels.begin(), p.levels.end(), level.code) != p.levels.end()) ordered.push_back(level.code);
  // Rebuilding from the catalogue drops any stored level the catalogue does not list and keeps
  // each listed level once.
  p.levels = std::move(ordered);
  std::vector<std::string> slugs;
  for (const auto& c : p.categories) slugs.push_back(c.slug);
  // Only the parsed formula is kept; any parse errors from the current slugs are discarded here.
  p.formula = parse_formula(p.formula_text, slugs).formula;
  return p;
}

// grades_count is a per-row subquery. The join is inner, so an assessment whose category row is
// gone is not returned. The trailing space is for the appended WHERE.
const char* const kAssessmentColumns =
    "SELECT a.id AS id, a.school_id AS school_id, a.classroom_id AS classroom_id, a.course_id AS course_id, "
    "a.academic_period_id AS period_id, a.membership_id AS membership_id, a.category_id AS category_id, "
    "c.name AS category_name, c.slug AS category_slug, a.title AS title, a.assessment_date AS assessment_date, "
    "a.max_grade_hundredths AS max_grade_hundredths, a.coefficient_hundredths AS coefficient_hundredths, "
    "a.description AS description, "
    "(SELECT COUNT(*) FROM grades g WHERE g.assessment_id = a.id) AS grades_count "
    "FROM assessments a JOIN assessment_categories c ON c.id = a.category_id ";

// Reads the aliases set in kAssessmentColumns, for example period_id rather than
// academic_period_id.
Assessment assessment_from_row(const store::Row& row) {
  Assessment a;
  a.id = row.text("id");
  a.school_id = row.text("school_id");
  a.classroom_id = row.text("classroom_id");
  a.course_id = row.text("course_id");
  a.period_id = row.text("period_id");
  a.membership_id = row.text("membership_id");
  a.category_id = row.text("category_id");
  a.category_name = row.text("category_name");
  a.category_slug = row.text("category_slug");
  a.title = row.text("title");
  a.date = row.text("assessment_date");
  a.max_grade_hundredths = row.integer("max_grade_hundredths");
  a.coefficient_hundredths = row.integer("coefficient_hundredths");
  a.description = row.optional_text("description");
  a.grades_count = row.integer("grades_count");
  return a;
}

PeriodRow period_from_row(const store::Row& row) {
  // Aggregate initialisation, so these six values follow PeriodRow's declared member order.
  return {row.text("id"),   row.text("school_id"),  row.text("academic_year_id"),
          row.text("name"), row.text("start_date"), row.text("end_date")};
}

}  // namespace

std::optional<std::string> school_of_policy(store::Database& db, const std::string& policy_id) {
  return school_of(db, "SELECT school_id FROM grading_policies WHERE id = ?", policy_id);
}

std::optional<std::string> school_of_assessment(store::Database& db, const std::string& assessment_id) {
  return school_of(db, "SELECT school_id FROM assessments WHERE id = ?", assessment_id);
}

std::vector<ClassPolicy> policies_of(store::Database& db, const std::string& school_id, const std::string& year_id) {
  std::vector<ClassPolicy> out;
  // Sorted by name, then creation time, with id as the final tie-break.
  for (const auto& row : db.query(std::string(kPolicyColumns) +
                                      "WHERE school_id = ? AND academic_year_id = ? ORDER BY name, created_at, id",
                                  {school_id, year_id}))
    out.push_back(policy_from_row(db, row));
  return out;
}

std::optional<ClassPolicy> find_policy(store::Database& db, const std::string& policy_id) {
  auto row = db.query_one(std::string(kPolicyColumns) + "WHERE id = ?", {policy_id});
  if (!row) return std::nullopt;
  return policy_from_row(db, *row);
}

std::vector<std::string> school_levels(store::Database& db, const std::string& school_id) {
  std::vector<std::string> used;
  // Covers every year, because classrooms are filtered by school only; the result is then put in
  // catalogue order, and codes unknown to the catalogue are dropped.
  for (const auto& row : db.query("SELECT DISTINCT level FROM classrooms WHERE school_id = ?", {school_id}))
    used.push_back(row.text("level"));
  std::vector<std::string> out;
  for (const auto& level : classrooms::levels())
    if (std::find(used.begin(), used.end(), level.code) != used.end()) out.push_back(level.code);
  return out;
}

void lock_policies(store::Database& db, const std::string& school_id, const std::string& year_id) {
  // Saves for the same school and year share this key, while other years use different keys.
  db.lock_key("grading-policies:" + school_id + ":" + year_id);
}

std::optional<std::pair<std::string, std::string>> level_taken(store::Database& db, const std::string& school_id,
                                                               const std::string& year_id,
                                                               const std::vector<std::string>& levels,
                                                               const std::optional<std::string>& except_policy_id) {
  // Levels are checked in the order given, and the first one held by another policy is returned
  // with that policy's name. When editing, except_policy_id lets a policy keep its own levels: if
  // level x belongs to the policy being saved, the row matches except_policy_id and x passes.
  for (const auto& level : levels) {
    auto row = db.query_one(
        "SELECT p.id AS id, p.name AS name FROM grading_policy_levels l JOIN grading_policies p ON p.id = l.policy_id "
        "WHERE l.school_id = ? AND l.academic_year_id = ? AND l.level = ?",
        {school_id, year_id, level});
    if (row && (!except_policy_id || row->text("id") != *except_policy_id))
      return std::make_pair(level, row->text("name"));
  }
  return std::nullopt;
}

std::int64_t assessments_in_category(store::Database& db, const std::string& category_id) {
  // COUNT(*) always yields one row, so the result is dereferenced directly and reads 0 for an
  // unused category.
  return db.query_one("SELECT COUNT(*) AS n FROM assessments WHERE category_id = ?", {category_id})->integer("n");
}

std::int64_t assessments_in_policy(store::Database& db, const std::string& policy_id) {
  // Counts across all categories of the policy through the join on category_id.
  return db
      .query_one(
          "SELECT COUNT(*) AS n FROM assessments a JOIN assessment_categories c ON c.id = a.category_id "
          "WHERE c.policy_id = ?",
          {policy_id})
      ->integer("n");
}

std::string save_policy(store::Database& db, const std::string& school_id, const std::string& year_id,
                        const std::optional<std::string>& policy_id, const PolicyInput& input) {
  // One timestamp serves created_at and updated_at on insert, and updated_at on update.
  const std::string now = clock::now_iso();
  std::string id;
  if (policy_id) {
    id = *policy_id;
    // school_id and academic_year_id are not updated, so an existing policy keeps the school and
    // year it was created with.
    db.execute(
        "UPDATE grading_policies SET name = ?, grade_scale = ?, formula = ?, passing_grade_hundredths = ?, "
        "updated_at = ? WHERE id = ?",
        {input.name, input.grade_scale, input.formula, input.passing_grade_hundredths, now, id});
  } else {
    id = crypto::uuid_v4();
    db.execute(
        "INSERT INTO grading_policies (id, school_id, academic_year_id, name, grade_scale, formula, "
        "passing_grade_hundredths, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, school_id, year_id, input.name, input.grade_scale, input.formula, input.passing_grade_hundredths, now,
         now});
  }

  // Stored categories whose id is not in the input are deleted before the rest are written. With
  // stored {A, B} and input [B, new], A is deleted, B is updated to position 0, and new is
  // inserted at position 1.
  std::vector<std::string> kept;
  for (const auto& c : input.categories)
    if (c.id) kept.push_back(*c.id);
  for (const auto& row : db.query("SELECT id FROM assessment_categories WHERE policy_id = ?", {id}))
    if (std::find(kept.begin(), kept.end(), row.text("id")) == kept.end())
      db.execute("DELETE FROM assessment_categories WHERE id = ?", {row.text("id")});
  for (std::size_t i = 0; i < input.categories.size(); ++i) {
    const auto& c = input.categories[i];
    if (c.id) {
      db.execute(
          "UPDATE assessment_categories SET name = ?, slug = ?, default_max_grade_hundredths = ?, "
          "default_coefficient_hundredths = ?, position = ? WHERE id = ? AND policy_id = ?",
          {c.name, c.slug, c.default_max_grade_hundredths, c.default_coefficient_hundredths,
           static_cast<std::int64_t>(i), *c.id, id});
    } else {
      // A category without an id gets a fresh uuid, and its position is its index in the input
      // list.
      db.execute(
          "INSERT INTO assessment_categories (id, policy_id, name, slug, default_max_grade_hundredths, "
          "default_coefficient_hundredths, position) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {crypto::uuid_v4(), id, c.name, c.slug, c.default_max_grade_hundredths, c.default_coefficient_hundredths,
           static_cast<std::int64_t>(i)});
    }
  }

  // Levels are replaced wholesale. Each row copies the school and year, which level_taken filters
  // on without joining back.
  db.execute("DELETE FROM grading_policy_levels WHERE policy_id = ?", {id});
  for (const auto& level : input.levels)
    db.execute(
        "INSERT INTO grading_policy_levels (policy_id, school_id, academic_year_id, level) VALUES (?, ?, ?, ?)",
        {id, school_id, year_id, level});
  return id;
}

void delete_policy(store::Database& db, const std::string& policy_id) {
  // Level rows and categories go before the policy row itself.
  db.execute("DELETE FROM grading_policy_levels WHERE policy_id = ?", {policy_id});
  db.execute("DELETE FROM assessment_categories WHERE policy_id = ?", {policy_id});
  db.execute("DELETE FROM grading_policies WHERE id = ?", {policy_id});
}

std::optional<PeriodRow> find_period(store::Database& db, const std::string& period_id) {
  auto row = db.query_one(
      "SELECT id, school_id, academic_year_id, name, start_date, end_date FROM academic_periods WHERE id = ?",
      {period_id});
  if (!row) return std::nullopt;
  return period_from_row(*row);
}

std::vector<PeriodRow> periods_of_year(store::Database& db, const std::string& school_id, const std::string& year_id) {
  std::vector<PeriodRow> out;
  // Periods come in start-date order, with id as the tie-break.
  for (const auto& row : db.query(
           "SELECT id, school_id, academic_year_id, name, start_date, end_date FROM academic_periods "
           "WHERE school_id = ? AND academic_year_id = ? ORDER BY start_date, id",
           {school_id, year_id}))
    out.push_back(period_from_row(row));
  return out;
}

bool teaches_course(store::Database& db, const std::string& membership_id, const std::string& classroom_id,
                    const std::string& course_id, const std::string& year_id) {
  // Only existence matters, hence LIMIT 1. Slots with deleted_at set do not count.
  return db
      .query_one(
          "SELECT id FROM timetable_slots WHERE membership_id = ? AND classroom_id = ? AND course_id = ? "
          "AND academic_year_id = ? AND deleted_at IS NULL LIMIT 1",
          {membership_id, classroom_id, course_id, year_id})
      .has_value();
}

std::vector<Assessment> assessments_of(store::Database& db, const std::string& classroom_id,
                                       const std::string& course_id, const std::string& period_id) {
  std::vector<Assessment> out;
  // Newest first by assessment date, then by creation time, with id as the tie-break.
  for (const auto& row :
       db.query(std::string(kAssessmentColumns) +
                    "WHERE a.classroom_id = ? AND a.course_id = ? AND a.academic_period_id = ? "
                    "ORDER BY a.assessment_date DESC, a.created_at DESC, a.id",
                {classroom_id, course_id, period_id}))
    out.push_back(assessment_from_row(row));
  return out;
}

std::optional<Assessment> find_assessment(store::Database& db, const std::string& assessment_id) {
  auto row = db.query_one(std::string(kAssessmentColumns) + "WHERE a.id = ?", {assessment_id});
  if (!row) return std::nullopt;
  return assessment_from_row(*row);
}

std::string insert_assessment(store::Database& db, const Assessment& a) {
  // A new uuid and a single timestamp are generated here. The caller's a.id, grades_count and
  // category name and slug are not written.
  const std::string id = crypto::uuid_v4();
  const std::string now = clock::now_iso();
  db.execute(
      "INSERT INTO assessments (id, school_id, classroom_id, course_id, academic_period_id, category_id, "
      "membership_id, title, assessment_date, max_grade_hundredths, coefficient_hundredths, description, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, a.school_id, a.classroom_id, a.course_id, a.period_id, a.category_id, a.membership_id, a.title, a.date,
       a.max_grade_hundredths, a.coefficient_hundredths, a.description, now, now});
  return id;
}

void update_assessment(store::Database& db, const Assessment& a) {
  // Only category, title, date, maximum, coefficient and description change. School, classroom,
  // course, period and membership stay as inserted.
  db.execute(
      "UPDATE assessments SET category_id = ?, title = ?, assessment_date = ?, max_grade_hundredths = ?, "
      "coefficient_hundredths = ?, description = ?, updated_at = ? WHERE id = ?",
      {a.category_id, a.title, a.date, a.max_grade_hundredths, a.coefficient_hundredths, a.description,
       clock::now_iso(), a.id});
}

void delete_assessment(store::Database& db, const std::string& assessment_id) {
  // Grades are removed before their assessment row.
  db.execute("DELETE FROM grades WHERE assessment_id = ?", {assessment_id});
  db.execute("DELETE FROM assessments WHERE id = ?", {assessment_id});
}

std::optional<std::int64_t> highest_grade(store::Database& db, const std::string& assessment_id) {
  // MAX over no rows still returns one row holding NULL, so an assessment without valued grades
  // gives nullopt.
  auto row = db.query_one("SELECT MAX(value_hundredths) AS top FROM grades WHERE assessment_id = ?", {assessment_id});
  return row ? row->optional_integer("top") : std::nullopt;
}

std::vector<GradeRecord> grades_of(store::Database& db, const std::string& assessment_id) {
  std::vector<GradeRecord> out;
  // There is no ORDER BY, so the order of grades is not fixed.
  for (const auto& row : db.query(
           "SELECT id, student_id, value_hundredths, is_absent, comment FROM grades WHERE assessment_id = ?",
           {assessment_id}))
    out.push_back({row.text("id"), row.text("student_id"), row.optional_integer("value_hundredths"),
                   row.boolean("is_absent"), row.optional_text("comment")});
  return out;
}

void apply_grades(store::Database& db, const std::string& assessment_id, const std::vector<GradeChange>& changes) {
  // Every change in one call shares this updated_at.
  const std::string now = clock::now_iso();
  for (const auto& c : changes) {
    if (c.removes()) {
      // A removal deletes the student's grade for this assessment and does nothing if there is
      // none.
      db.execute("DELETE FROM grades WHERE assessment_id = ? AND student_id = ?", {assessment_id, c.student_id});
      continue;
    }
    // Upsert keyed on (assessment_id, student_id). The fresh uuid is used only when a row is
    // inserted; on conflict the existing id stays, because id is not in the update set. is_absent
    // is stored as 1 or 0.
    db.execute(
        "INSERT INTO grades (id, assessment_id, student_id, registration_id, value_hundredths, is_absent, comment, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (assessment_id, student_id) DO UPDATE SET registration_id = excluded.registration_id, "
        "value_hundredths = excluded.value_hundredths, is_absent = excluded.is_absent, comment = excluded.comment, "
        "updated_at = excluded.updated_at",
        {crypto::uuid_v4(), assessment_id, c.student_id, c.registration_id, c.value_hundredths,
         c.is_absent ? 1 : 0, c.comment, now});
  }
}

}  // namespace norvane::grading
