// Demo grading: in both schools, a policy per cycle the school teaches, each with one of
// the four usual formulas and matching categories; in the first school, the first
// period's assessments for every course of every class (two interrogations, a homework
// and, where the policy has one, a composition or an exam), graded for every pupil with a
// realistic spread and a few absences. Grades are written in batches, so the seed stays fast.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "classrooms/catalogue.hpp"
#include "grading/storage.hpp"
#include "seed/demo.hpp"
#include "seed/plan.hpp"
#include "setup/academic_years.hpp"
#include "timetables/storage.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"
#include "util/dates.hpp"

namespace norvane::grading {

namespace {

constexpr std::size_t kBatchRows = 100;

// A stable draw from a few texts (FNV-1a): the same demo on every run.
std::uint64_t draw(const std::string& a, const std::string& b, const std::string& c = "") {
  std::uint64_t h = 1469598103934665603ULL;
  for (const std::string* part : {&a, &b, &c})
    for (unsigned char ch : *part) h = (h ^ ch) * 1099511628211ULL;
  return h;
}

struct CategoryPlan {
  const char* name;
  const char* slug;
  double max;
  double coefficient;
};

struct PolicyPlan {
  const char* cycle;
  const char* name;
  const char* formula;
  std::vector<CategoryPlan> categories;
  double passing;
};

const std::vector<PolicyPlan>& plans() {
  static const std::vector<PolicyPlan> all = {
      {"MATERNELLE", "Maternelle — moyenne simple", "AVG(ALL)",
       {{"Interrogation", "interro", 10, 1}, {"Devoir", "devoir", 10, 1}}, 5},
      {"PRIMAIRE", "Primaire — moyenne simple", "AVG(ALL)",
       {{"Interrogation", "interro", 10, 1}, {"Devoir", "devoir", 10, 1}}, 5},
      {"COLLEGE", "Collège — enseignement général", "(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))",
       {{"Interrogation", "interro", 20, 1}, {"Devoir", "devoir", 20, 1}}, 10},
      {"LYCEE", "Lycée — interrogations, devoirs et composition", "((AVG(interro) + devoir) / 2 + composition) / 2",
       {{"Interrogation", "interro", 20, 1}, {"Devoir", "devoir", 20, 1}, {"Composition", "composition", 20, 2}}, 10},
      {"LICENCE", "Licence — contrôle continu et examen", "AVG(cc) * 0.4 + examen * 0.6",
       {{"Contrôle continu", "cc", 20, 1}, {"Examen", "examen", 20, 1}}, 10},
      {"MASTER", "Master — contrôle continu et examen", "AVG(cc) * 0.4 + examen * 0.6",
       {{"Contrôle continu", "cc", 20, 1}, {"Examen", "examen", 20, 1}}, 10},
  };
  return all;
}

std::int64_t h100(double v) { return static_cast<std::int64_t>(std::llround(v * 100)); }

// The policies of the school's cycles for the year.
void seed_policies(store::Database& db, const std::string& school_id, const std::string& year_id) {
  const auto used = school_levels(db, school_id);
  for (const auto& plan : plans()) {
    const auto* cycle = [&]() -> const classrooms::Cycle* {
      for (const auto& c : classrooms::cycles())
        if (c.code == plan.cycle) return &c;
      return nullptr;
    }();
    if (!cycle) continue;
    std::vector<std::string> levels;
    for (const auto& l : cycle->levels)
      if (std::find(used.begin(), used.end(), l) != used.end()) levels.push_back(l);
    // A cycle the school does not teach gets no policy; the university formula is still
    // shown, on a policy that covers no level yet, where the school has no such class.
    if (levels.empty() && std::string(plan.cycle) != "LICENCE") continue;
    PolicyInput input;
    input.name = plan.name;
    input.grade_scale = plan.categories.front().max == 10 ? "numerical_10" : "numerical_20";
    input.formula = plan.formula;
    input.passing_grade_hundredths = h100(plan.passing);
    for (const auto& c : plan.categories)
      input.categories.push_back({std::nullopt, c.name, c.slug, h100(c.max), h100(c.coefficient)});
    input.levels = levels;
    save_policy(db, school_id, year_id, std::nullopt, input);
  }
}

// One assessment to give: its category slug, title and day within the period.
struct Given {
  const char* slug;
  const char* title;
  int day;
};

// What each category of the policy gives in the period.
std::vector<Given> schedule(const ClassPolicy& policy) {
  std::vector<Given> out;
  for (const auto& c : policy.categories) {
    if (c.slug == "interro") {
      out.push_back({"interro", "Interrogation n°1", 14});
      out.push_back({"interro", "Interrogation n°2", 35});
    } else if (c.slug == "devoir") {
      out.push_back({"devoir", "Devoir surveillé n°1", 28});
    } else if (c.slug == "composition") {
      out.push_back({"composition", "Composition du premier trimestre", 63});
    } else if (c.slug == "cc") {
      out.push_back({"cc", "Contrôle continu n°1", 21});
      out.push_back({"cc", "Contrôle continu n°2", 42});
    } else if (c.slug == "examen") {
      out.push_back({"examen", "Examen de fin de période", 63});
    }
  }
  return out;
}

// A pupil's level in a course (a mean between 6 and 17 of 20) and one grade around it, on
// the assessment's maximum, in half points; nullopt for an absence (about 1 in 30).
std::optional<double> grade_of(const std::string& pupil, const std::string& course, const std::string& assessment_key,
                               double max) {
  const std::uint64_t base = draw(pupil, course);
  const double level = 6.0 + static_cast<double>(base % 1100) / 100.0;
  const std::uint64_t h = draw(pupil, course, assessment_key);
  if (h % 30 == 0) return std::nullopt;
  // Three draws summed: roughly bell-shaped around the level, ±4 points.
  double spread = 0;
  for (int i = 0; i < 3; ++i) spread += static_cast<double>((h >> (8 + 10 * i)) % 1000) / 1000.0;
  double on20 = std::clamp(level + (spread - 1.5) * 2.7, 0.0, 20.0);
  return std::round(on20 / 20.0 * max * 2) / 2;
}

void write_grades(store::Database& db, const std::vector<store::Params>& rows) {
  for (std::size_t start = 0; start < rows.size(); start += kBatchRows) {
    const std::size_t end = std::min(rows.size(), start + kBatchRows);
    std::string sql =
        "INSERT INTO grades (id, assessment_id, student_id, registration_id, value_hundredths, is_absent, comment, "
        "updated_at) VALUES ";
    store::Params params;
    for (std::size_t i = start; i < end; ++i) {
      sql += i == start ? "(?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?)";
      params.insert(params.end(), rows[i].begin(), rows[i].end());
    }
    db.execute(sql, params);
  }
}

void seed_grading(seed::DemoRun& run) {
  auto& db = run.db;
  auto year = setup::current_academic_year(db);
  if (!year) return;
  for (const char* name : {seed::kFirstSchoolName, seed::kSecondSchoolName})
    seed_policies(db, seed::demo_school_id(db, name), year->id);

  const std::string school = seed::demo_school_id(db, seed::kFirstSchoolName);
  const auto periods = periods_of_year(db, school, year->id);
  if (periods.empty()) return;
  const PeriodRow& period = periods.front();
  const std::string now = clock::now_iso();

  std::vector<store::Params> grades;
  std::map<std::string, std::optional<ClassPolicy>> policy_of_class;
  std::map<std::string, std::vector<timetables::ClassStudent>> roster_of_class;
  for (const auto& row : db.query(
           "SELECT DISTINCT membership_id, classroom_id, course_id FROM timetable_slots "
           "WHERE school_id = ? AND academic_year_id = ? AND deleted_at IS NULL ORDER BY classroom_id, course_id",
           {school, year->id})) {
    const std::string classroom = row.text("classroom_id");
    const std::string course = row.text("course_id");
    if (!policy_of_class.count(classroom)) {
      policy_of_class[classroom] = classroom_policy(db, classroom, year->id);
      roster_of_class[classroom] = timetables::classroom_students(db, classroom, year->id);
    }
    const auto& policy = policy_of_class[classroom];
    const auto& roster = roster_of_class[classroom];
    if (!policy || roster.empty()) continue;
    for (const auto& given : schedule(*policy)) {
      const auto* category = [&]() -> const PolicyCategory* {
        for (const auto& c : policy->categories)
          if (c.slug == given.slug) return &c;
        return nullptr;
      }();
      Assessment a;
      a.school_id = school;
      a.classroom_id = classroom;
      a.course_id = course;
      a.period_id = period.id;
      a.membership_id = row.text("membership_id");
      a.category_id = category->id;
      a.title = given.title;
      a.date = std::min(dates::iso_date(*dates::day_number(period.start_date) + given.day), period.end_date);
      a.max_grade_hundredths = category->default_max_grade_hundredths;
      a.coefficient_hundredths = category->default_coefficient_hundredths;
      const std::string id = insert_assessment(db, a);
      const double max = static_cast<double>(a.max_grade_hundredths) / 100.0;
      for (const auto& pupil : roster) {
        auto value = grade_of(pupil.student_id, course, classroom + given.title, max);
        grades.push_back({crypto::uuid_v4(), id, pupil.student_id, pupil.registration_id,
                          value ? store::Value(h100(*value)) : store::Value(), value ? 0 : 1, store::Value(), now});
      }
    }
  }
  write_grades(db, grades);
}

}  // namespace

void register_seed(seed::SeedPlan& plan) {
  plan.add({"grading", {"academic-periods", "timetables", "enrolment", "sessions"}, seed_grading});
}

}  // namespace norvane::grading
