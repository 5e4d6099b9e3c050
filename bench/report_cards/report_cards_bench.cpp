// Report cards of a class of 60 pupils with 12 subjects of 8 assessments each (two
// categories, the "each homework" formula), on a scratch SQLite database: times the
// generation (first run, then recomputations of the drafts) and the class's PDF of 60
// pages. Prints the medians and checks them against the targets (50 ms and 1 s).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "classrooms/catalogue.hpp"
#include "report_cards/generation.hpp"
#include "report_cards/storage.hpp"
#include "store/database.hpp"
#include "store/migrations.hpp"
#include "util/crypto.hpp"

using namespace norvane;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPupils = 60;
constexpr int kSubjects = 12;
constexpr int kAssessments = 8;
const char* const kNow = "2026-01-01T00:00:00Z";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the process in milliseconds: on a loaded machine, wall time also counts the
// waits for a core.
double cpu_ms() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Class {
  std::string classroom;
  report_cards::Period period;
};

Class build(store::Database& db) {
  const std::string school = crypto::uuid_v4(), year = crypto::uuid_v4(), classroom = crypto::uuid_v4(),
                    period = crypto::uuid_v4(), user = crypto::uuid_v4(), member = crypto::uuid_v4(),
                    policy = crypto::uuid_v4();
  db.write([&] {
    db.execute("INSERT INTO schools (id, name, created_at) VALUES (?, 'Lycée du banc d''essai', ?)", {school, kNow});
    db.execute("INSERT INTO academic_years (id, start_year, end_year, start_date, end_date, in_progress, created_at) "
               "VALUES (?, 2025, 2026, '2025-09-15', '2026-07-15', 1, ?)",
               {year, kNow});
    db.execute("INSERT INTO classrooms (id, school_id, level, series, section, created_at, updated_at) "
               "VALUES (?, ?, 'Tle', 'D', 'A', ?, ?)",
               {classroom, school, kNow, kNow});
    db.execute("INSERT INTO academic_periods (id, school_id, academic_year_id, name, type, start_date, end_date, "
               "created_at, updated_at) VALUES (?, ?, ?, 'Trimestre 1', 'trimester', '2025-09-15', '2025-12-20', ?, ?)",
               {period, school, year, kNow, kNow});
    db.execute("INSERT INTO users (id, email, password_hash, firstname, lastname, created_at, updated_at) "
               "VALUES (?, 'prof@banc.test', 'x', 'Paul', 'Professeur', ?, ?)",
               {user, kNow, kNow});
    db.execute("INSERT INTO memberships (id, user_id, school_id, created_at) VALUES (?, ?, ?, ?)",
               {member, user, school, kNow});
    std::vector<std::string> pupils;
    for (int i = 0; i < kPupils; ++i) {
      const std::string id = crypto::uuid_v4();
      pupils.push_back(id);
      char number[16];
      std::snprintf(number, sizeof number, "25%08d", i);
      const std::string last = "Élève" + std::to_string(100 + i), first = "Prénom" + std::to_string(i);
      db.execute("INSERT INTO students (id, id_number, lastname, firstname, match_name, birth_at, birth_in, "
                 "created_at) VALUES (?, ?, ?, ?, ?, '2008-05-01', 'Cotonou', ?)",
                 {id, number, last, first, last + "|" + first, kNow});
      db.execute("INSERT INTO registrations (id, school_id, academic_year_id, classroom_id, student_id, status, "
                 "registered_on, created_at) VALUES (?, ?, ?, ?, ?, 'active', '2025-09-15', ?)",
                 {crypto::uuid_v4(), school, year, classroom, id, kNow});
    }
    db.execute("INSERT INTO grading_policies (id, school_id, academic_year_id, name, grade_scale, formula, "
               "passing_grade_hundredths, created_at, updated_at) VALUES (?, ?, ?, 'Lycée', 'numerical_20', "
               "'(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))', 1000, ?, ?)",
               {policy, school, year, kNow, kNow});
    db.execute("INSERT INTO grading_policy_levels (policy_id, school_id, academic_year_id, level) "
               "VALUES (?, ?, ?, 'Tle')",
               {policy, school, year});
    const std::string interro = crypto::uuid_v4(), devoir = crypto::uuid_v4();
    db.execute("INSERT INTO assessment_categories (id, policy_id, name, slug, default_max_grade_hundredths, "
               "default_coefficient_hundredths, position) VALUES (?, ?, 'Interrogation', 'interro', 2000, 100, 0), "
               "(?, ?, 'Devoir', 'devoir', 2000, 200, 1)",
               {interro, policy, devoir, policy});
    const auto& courses = classrooms::course_catalogue();
    std::uint64_t draw = 12345;
    for (int s = 0; s < kSubjects; ++s) {
      const std::string course = courses.at(s).id;
      db.execute("INSERT INTO classroom_courses (classroom_id, academic_year_id, course_id, coefficient_hundredths, "
                 "optional, sort_order) VALUES (?, ?, ?, ?, ?, ?)",
                 {classroom, year, course, 100 + 100 * (s % 4), s == kSubjects - 1 ? 1 : 0, s});
      for (int a = 0; a < kAssessments; ++a) {
        const std::string assessment = crypto::uuid_v4();
        db.execute("INSERT INTO assessments (id, school_id, classroom_id, course_id, academic_period_id, category_id, "
                   "membership_id, title, assessment_date, max_grade_hundredths, coefficient_hundredths, created_at, "
                   "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'Évaluation', '2025-10-01', 2000, 100, ?, ?)",
                   {assessment, school, classroom, course, period, a % 3 == 2 ? devoir : interro, member, kNow, kNow});
        for (const auto& pupil : pupils) {
          draw = draw * 6364136223846793005ULL + 1442695040888963407ULL;
          const bool absent = (draw >> 33) % 40 == 0;
          db.execute("INSERT INTO grades (id, assessment_id, student_id, value_hundredths, is_absent, updated_at) "
                     "VALUES (?, ?, ?, ?, ?, ?)",
                     {crypto::uuid_v4(), assessment, pupil,
                      absent ? store::Value() : store::Value(static_cast<std::int64_t>((draw >> 40) % 2001)), absent,
                      kNow});
        }
      }
    }
  });
  return {classroom, *report_cards::find_period(db, period)};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  const auto dir = std::filesystem::temp_directory_path() / ("norvane-report-cards-bench-" + crypto::uuid_v4());
  std::filesystem::create_directories(dir);
  int missed = 0;
  {
    auto db = store::Database::open_sqlite((dir / "bench.db").string());
    store::migrate(*db);
    const Class c = build(*db);

    std::vector<double> generation, generation_cpu;
    double first = 0;
    for (int i = 0; i <= runs; ++i) {
      const auto start = Clock::now();
      const double cpu_start = cpu_ms();
      auto done = db->write([&] { return report_cards::generate_cards(*db, c.classroom, c.period); });
      const double ms = ms_since(start);
      if (done.refusal || done.computed != kPupils) {
        std::printf("generation refused: %s\n", done.refusal.value_or("wrong count").c_str());
        return 1;
      }
      if (i == 0) {
        first = ms;
      } else {
        generation.push_back(ms);
        generation_cpu.push_back(cpu_ms() - cpu_start);
      }
    }

    report_cards::PrintContext context{"Lycée du banc d'essai", "Cotonou", "2025-2026", "Tle D A", "Trimestre 1"};
    std::vector<double> rendering, rendering_cpu;
    std::size_t bytes = 0;
    for (int i = 0; i < std::max(3, runs / 3); ++i) {
      const auto start = Clock::now();
      const double cpu_start = cpu_ms();
      auto cards = db->read([&] { return report_cards::cards_of(*db, c.classroom, c.period.id); });
      bytes = report_cards::render_cards(context, cards).size();
      rendering.push_back(ms_since(start));
      rendering_cpu.push_back(cpu_ms() - cpu_start);
    }

    const double gen = median(generation), pdf = median(rendering);
    std::printf("%d pupils, %d subjects x %d assessments (%d grades), SQLite\n", kPupils, kSubjects, kAssessments,
                kPupils * kSubjects * kAssessments);
    std::printf("%-44s %10.1f ms\n", "generation, first (cards created)", first);
    std::printf("%-44s %10.1f ms  (median of %zu; CPU %.1f ms)\n", "generation, recomputed drafts", gen,
                generation.size(), median(generation_cpu));
    std::printf("%-44s %10.1f ms  (median of %zu, %zu kB; CPU %.1f ms)\n", "class PDF, 60 pages (read + render)",
                pdf, rendering.size(), bytes / 1024, median(rendering_cpu));
    auto check = [&](const char* what, bool ok) {
      std::printf("%s %s\n", ok ? "ok  " : "MISS", what);
      if (!ok) ++missed;
    };
    check("generation < 50 ms", gen < 50 && first < 50);
    check("class PDF < 1 s", pdf < 1000);
  }
  std::filesystem::remove_all(dir);
  return missed == 0 ? 0 : 1;
}
