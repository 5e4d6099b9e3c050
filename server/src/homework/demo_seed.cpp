// Demo exercises and punishments: in the first school, the demo teacher's two first
// (class, course) pairs get three exercises each in the period in progress, most pupils
// having done the older ones; and a few punishments of the demo teacher in the first class.
#include <algorithm>
#include <cstdint>

#include "homework/storage.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"
#include "timetables/demo_week.hpp"
#include "timetables/storage.hpp"
#include "util/dates.hpp"

namespace norvane::homework {

namespace {

// A period's bounds as day numbers, so they can be compared with today and shifted by whole days.
struct PeriodWindow {
  std::string id;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// The period holding `today`, else the last one begun, else the first.
std::optional<PeriodWindow> demo_period(store::Database& db, const std::string& school_id, const std::string& year_id,
                                        std::int64_t today) {
  // The periods come sorted by start date, which the choice below relies on.
  std::vector<PeriodWindow> periods;
  for (const auto& row : db.query("SELECT id, start_date, end_date FROM academic_periods WHERE school_id = ? "
                                  "AND academic_year_id = ? ORDER BY start_date",
                                  {school_id, year_id}))
    periods.push_back({row.text("id"), *dates::day_number(row.text("start_date")),
                       *dates::day_number(row.text("end_date"))});
  if (periods.empty()) return std::nullopt;
  std::optional<PeriodWindow> chosen;
  // With periods sorted by start, the last one begun wins: starts on days 10, 50 and 90 with today
  // at 60 choose the one starting on day 50.
  for (const auto& p : periods)
    if (p.start <= today) chosen = p;
  // When no period has begun yet, the earliest one is used, so the seed still has a period to
  // fill.
  return chosen ? chosen : periods.front();
}

// One exercise to seed: how many days before the reference day it was given, and the share of the
// roster marked done.
struct ExercisePlan {
  const char* title;
  const char* description;
  int days_ago;
  int percent_done;  // of the roster
};

// Oldest first; the last plan has 0 percent, so no completion rows are written for it.
const ExercisePlan kExercises[] = {
    {"Exercices de révision du chapitre 1", "Faire les exercices 1 à 6 de la fiche distribuée en classe.", 16, 85},
    {"Exercice page 42", "Exercices 3, 5 et 7 ; rédiger les solutions au propre.", 9, 60},
    {"Préparation du devoir", nullptr, 2, 0},
};

void seed_exercises(store::Database& db, const std::string& school_id, const std::string& membership_id,
                    const std::string& classroom_id, const std::string& course_id, const PeriodWindow& period,
                    std::int64_t today) {
  // Dates count back from today, or from the period's end once it is over, so no exercise date
  // falls after the period's end.
  const std::int64_t base = std::min(today, period.end);
  const auto roster = timetables::classroom_students(db, classroom_id, find_period(db, period.id)->year_id);
  for (const auto& plan : kExercises) {
    // Clamped to the period's start: with start 100, end 200 and today 150, the dates are days
    // 134, 141 and 148, each due a week later.
    const std::int64_t day = std::max(period.start, base - plan.days_ago);
    Exercise e;
    e.school_id = school_id;
    e.classroom_id = classroom_id;
    e.course_id = course_id;
    e.period_id = period.id;
    e.membership_id = membership_id;
    e.fields = {plan.title, plan.description ? std::optional<std::string>(plan.description) : std::nullopt,
                dates::iso_date(day), dates::iso_date(day + 7)};
    const std::string id = insert_exercise(db, e);
    // Rounded down: 20 pupils at 85 percent give 17 done, the first 17 of the roster.
    const std::size_t done = roster.size() * static_cast<std::size_t>(plan.percent_done) / 100;
    // Every pupil gets a row, done or not, and pupils at indexes 3, 10, 17 and so on get a
    // comment; plans at 0 percent write no rows at all.
    for (std::size_t i = 0; i < roster.size() && plan.percent_done > 0; ++i)
      save_completion(db, id, {roster[i].student_id, roster[i].registration_id, i < done,
                               i % 7 == 3 ? std::optional<std::string>("Travail incomplet") : std::nullopt});
  }
}

void seed_punishments(store::Database& db, const std::string& school_id, const std::string& membership_id,
                      const std::string& classroom_id, const std::string& course_id, const std::string& year_id,
                      std::int64_t today) {
  const auto roster = timetables::classroom_students(db, classroom_id, year_id);
  // Classes with fewer than three pupils get no punishments.
  if (roster.size() < 3) return;
  struct Plan {
    std::size_t pupil;
    const char* type;
    const char* status;
    const char* reason;
    const char* description;
    int days_ago;
    std::optional<std::int64_t> points;
  };
  const Plan plans[] = {
      {0, "warning", "pending", "Bavardage en classe", nullptr, 3, std::nullopt},
      {1, "detention", "completed", "Devoir non rendu à deux reprises", "Retenue le mercredi de 15 h à 17 h.", 12, 2},
      {2, "extra_work", "pending", "Leçon non apprise", "Recopier et apprendre le résumé du chapitre.", 1,
       std::nullopt},
  };
  for (const auto& plan : plans) {
    // Spreads the three plans over the roster: with 10 pupils they take indexes 0, 3 and 6.
    const auto& pupil = roster[plan.pupil * roster.size() / 3];
    Punishment p;
    p.school_id = school_id;
    p.classroom_id = classroom_id;
    p.course_id = course_id;
    p.student_id = pupil.student_id;
    p.membership_id = membership_id;
    p.status = plan.status;
    // Warnings carry no due date; the other types are due a week after they were given.
    p.fields = {plan.type,
                plan.reason,
                plan.description ? std::optional<std::string>(plan.description) : std::nullopt,
                dates::iso_date(today - plan.days_ago),
                std::string(plan.type) == "warning" ? std::nullopt
                                                    : std::optional<std::string>(dates::iso_date(today - plan.days_ago + 7)),
                plan.points};
    insert_punishment(db, p);
  }
}

void seed_homework(seed::DemoRun& run) {
  auto& db = run.db;
  auto year = setup::current_academic_year(db);
  if (!year) return;
  const std::string school_id = seed::demo_school_id(db, seed::kFirstSchoolName);
  const auto today = dates::day_number(setup::school_today(db, school_id));
  if (!today) return;
  auto period = demo_period(db, school_id, year->id, *today);
  if (!period) return;
  // The demo teacher's two (membership, class, course) groups with the most live slots this year,
  // ties broken by class id and then course id.
  auto pairs = db.query(
      "SELECT t.membership_id AS membership_id, t.classroom_id AS classroom_id, t.course_id AS course_id, "
      "COUNT(*) AS n FROM timetable_slots t JOIN memberships m ON m.id = t.membership_id "
      "JOIN users u ON u.id = m.user_id WHERE u.email = ? AND t.school_id = ? AND t.academic_year_id = ? "
      "AND t.deleted_at IS NULL GROUP BY t.membership_id, t.classroom_id, t.course_id "
      "ORDER BY n DESC, t.classroom_id, t.course_id LIMIT 2",
      {timetables::kDemoTeacherEmail, school_id, year->id});
  for (const auto& pair : pairs)
    seed_exercises(db, school_id, pair.text("membership_id"), pair.text("classroom_id"), pair.text("course_id"),
                   *period, *today);
  // Punishments go only to the first, busiest group's class and course.
  if (!pairs.empty())
    seed_punishments(db, school_id, pairs[0].text("membership_id"), pairs[0].text("classroom_id"),
                     pairs[0].text("course_id"), year->id, *today);
}

}  // namespace

// Adds the homework step to the seed plan, naming the timetable, enrolment and academic period
// steps whose rows it reads.
void register_seed(seed::SeedPlan& plan) {
  plan.add({"homework", {"timetables", "enrolment", "academic-periods"}, seed_homework});
}

}  // namespace norvane::homework
