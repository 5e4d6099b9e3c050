// Demo class sessions: the past four weeks (school days before today) of completed
// sessions for the demo teacher and five other teachers of the first school, with roll
// calls (a few absences and late arrivals), lesson contents and arrival and departure
// times a few minutes off the slot's. Written in batches, so the seed stays fast.
#include <cstdint>
#include <map>

#include "class_sessions/rules.hpp"
#include "class_sessions/storage.hpp"
#include "classrooms/catalogue.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"
#include "timetables/demo_week.hpp"
#include "timetables/rules.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"
#include "util/dates.hpp"

namespace norvane::class_sessions {

namespace {

// The seed covers the 28 days before today, with today excluded.
constexpr int kDemoDays = 28;
// Counts only the teachers besides the demo teacher.
constexpr std::size_t kOtherTeachers = 5;
// Rows per multi-row INSERT; a batch writes itself as soon as it reaches this count.
constexpr std::size_t kBatchRows = 100;

// A stable draw from a few texts (FNV-1a): the same demo on every run of one day.
std::uint64_t draw(const std::string& a, const std::string& b, const std::string& c = "") {
  // The parts are hashed back to back with no separator, so the result depends only on their
  // concatenation.
  std::uint64_t h = 1469598103934665603ULL;
  for (const std::string* part : {&a, &b, &c})
    for (unsigned char ch : *part) h = (h ^ ch) * 1099511628211ULL;
  return h;
}

const std::vector<std::string>& topics(const std::string& course) {
  static const std::map<std::string, std::vector<std::string>> by_course = {
      {"MATH", {"Nombres décimaux : comparaison et rangement", "Fractions : simplification et opérations",
                "Proportionnalité et pourcentages", "Équations du premier degré", "Théorème de Pythagore",
                "Statistiques : moyenne et médiane", "Fonctions affines : représentation graphique",
                "Géométrie : angles et triangles"}},
      {"FRA", {"Lecture suivie : le récit d'aventure", "Grammaire : les propositions subordonnées",
               "Conjugaison : le passé simple", "Expression écrite : le portrait", "Orthographe : les accords",
               "Étude de texte : la poésie africaine"}},
      {"ANG", {"Present simple and daily routines", "Past tense: regular and irregular verbs",
               "Reading comprehension: a letter", "Vocabulary: the family and the house"}},
      {"PCT", {"La matière et ses états", "Le courant électrique : circuits simples", "Les mélanges et corps purs",
               "Le mouvement et la vitesse"}},
      {"SVT", {"La cellule, unité du vivant", "La nutrition chez les plantes vertes", "La respiration",
               "Les écosystèmes"}},
      {"HG", {"Le royaume du Danhomè", "Le relief et les climats de l'Afrique", "La colonisation et les résistances",
              "La population du Bénin"}},
  };
  static const std::vector<std::string> none;
  auto it = by_course.find(course);
  // A course with no topics gets the empty list, and lesson_content then writes a generic line.
  return it == by_course.end() ? none : it->second;
}

std::string lesson_content(const std::string& course, std::size_t nth) {
  const auto& list = topics(course);
  const classrooms::Course* c = classrooms::find_course(course);
  const std::string name = c ? c->name : course;
  // Example: the third session of a course without topics reads "<name> : séance 3, cours et
  // exercices d'application". The catalogue name replaces the course id when the catalogue knows
  // the course.
  if (list.empty()) return name + " : séance " + std::to_string(nth + 1) + ", cours et exercices d'application";
  // Topics cycle through the list: with six French topics, the seventh lesson repeats the first.
  return list[nth % list.size()] + " ; exercices d'application et correction";
}

// Rows waiting for one multi-row INSERT.
class Batch {
 public:
  // `first`: a batch whose rows these reference, written before them.
  Batch(store::Database& db, std::string head, std::size_t columns, Batch* first = nullptr)
      : db_(db), head_(std::move(head)), columns_(columns), first_(first) {}
  void add(store::Params row) {
    for (auto& v : row) params_.push_back(std::move(v));
    // Reaching kBatchRows writes the batch at once, so no single statement holds more than 100
    // rows.
    if (++rows_ == kBatchRows) flush();
  }
  void flush() {
    if (!rows_) return;
    // Referenced rows are written first: flushing marks writes the pending sessions before the
    // attendances, so every attendance row finds its session.
    if (first_) first_->flush();
    std::string one = "(";
    for (std::size_t i = 0; i < columns_; ++i) one += i ? ", ?" : "?";
    one += ")";
    std::string sql = head_ + " VALUES ";
    for (std::size_t i = 0; i < rows_; ++i) sql += (i ? ", " : "") + one;
    // One statement with a placeholder group per row; params_ holds rows_ times columns_ values in
    // row order.
    db_.execute(sql, params_);
    params_.clear();
    rows_ = 0;
  }

 private:
  store::Database& db_;
  std::string head_;
  std::size_t columns_;
  Batch* first_;
  store::Params params_;
  std::size_t rows_ = 0;
};

void seed_sessions(seed::DemoRun& run) {
  auto& db = run.db;
  auto year = setup::current_academic_year(db);
  if (!year) return;
  const std::string school = seed::demo_school_id(db, seed::kFirstSchoolName);
  const std::string today = setup::school_today(db, school);
  // Dates are walked as day numbers and turned back into ISO dates.
  const std::int64_t today_n = *dates::day_number(today);

  // The demo teacher first, then the first teachers by e-mail.
  std::vector<std::string> teachers;
  for (const auto& r : db.query(
           "SELECT m.id AS id, u.email AS email FROM memberships m JOIN users u ON u.id = m.user_id "
           "JOIN membership_roles mr ON mr.membership_id = m.id AND mr.role = 'ROLE_TEACHER' "
           "WHERE m.school_id = ? AND EXISTS (SELECT 1 FROM timetable_slots t WHERE t.membership_id = m.id "
           "AND t.deleted_at IS NULL) ORDER BY CASE WHEN u.email = ? THEN 0 ELSE 1 END, u.email",
           {school, std::string(timetables::kDemoTeacherEmail)})) {
    // The size check runs before the push, so at most six teachers are kept: the demo teacher,
    // sorted first when present, and five more.
    if (teachers.size() > kOtherTeachers) break;
    teachers.push_back(r.text("id"));
  }

  // Their host and plain slots (a joint course is one session on its host), by weekday.
  std::map<int, std::vector<Slot>> by_day;
  std::map<std::string, std::vector<Pupil>> rosters;
  for (const auto& member : teachers)
    for (const auto& r : db.query("SELECT id FROM timetable_slots WHERE membership_id = ? AND academic_year_id = ? "
                                  "AND deleted_at IS NULL AND host_slot_id IS NULL ORDER BY day_of_week, start_minute",
                                  {member, year->id}))
      if (auto slot = find_slot(db, r.text("id"))) {
        // Only host and plain slots are read (host_slot_id IS NULL), and each slot's roster is
        // loaded once and reused for all its dates.
        rosters[slot->id] = roster(db, *slot);
        by_day[slot->day].push_back(std::move(*slot));
      }

  const std::string now = clock::now_iso();
  Batch sessions(db,
                 "INSERT INTO class_sessions (id, school_id, timetable_slot_id, membership_id, classroom_id, course_id, "
                 "session_date, status, lesson_content, teacher_arrival_time, teacher_departure_time, "
                 "completed_at, created_at, updated_at)",
                 14);
  // marks names sessions as the batch to write first, because each attendance row references a
  // session id.
  Batch marks(db,
              "INSERT INTO session_attendances (id, session_id, student_id, registration_id, status, "
              "late_arrival_time, comment, updated_at)",
              8, &sessions);
  std::map<std::string, std::size_t> taught;  // lessons so far per slot, for the topics
  // Days outside the academic year and weekdays without slots produce no rows.
  for (std::int64_t n = today_n - kDemoDays; n < today_n; ++n) {
    const std::string date = dates::iso_date(n);
    // ISO dates compare correctly as text.
    if (date < year->start_date || date > year->end_date) continue;
    auto slots = by_day.find(weekday(date));
    if (slots == by_day.end()) continue;
    for (const auto& slot : slots->second) {
      const std::string id = crypto::uuid_v4();
      // One hash of the slot and date drives both the arrival and the departure time; the pupils'
      // draws also mix in the slot.
      const std::uint64_t h = draw(slot.id, date);
      const int arrival = slot.start - 3 + static_cast<int>(h % 12);  // 3 minutes early to 8 late
      // Departure falls on the slot's end or up to 5 minutes earlier, using other bits of the same
      // hash.
      const int departure = slot.end - static_cast<int>((h >> 8) % 6);
      // completed_at, created_at and updated_at all take the slot's end time on that date.
      const std::string stamp = date + "T" + timetables::format_time(slot.end) + ":00Z";
      sessions.add({id, school, slot.id, slot.membership_id, slot.classroom_id, slot.course_id, date, kCompleted,
                    lesson_content(slot.course_id, taught[slot.id]++), timetables::format_time(arrival),
                    timetables::format_time(departure), stamp, stamp, stamp});
      for (const auto& pupil : rosters[slot.id]) {
        // Each pupil draws a number from 0 to 99: 0 to 4 is absent, 5 to 8 late, and the rest
        // present, giving about 5% absences and 4% late arrivals.
        const std::uint64_t p = draw(pupil.student_id, date, slot.id) % 100;
        std::string status = p < 5 ? "absent" : p < 9 ? "late" : "present";
        std::optional<std::string> late, comment;
        // A late pupil with draw p arrives 10 to 13 minutes after the start; for example, p = 7
        // gives start + 5 + 7 = start + 12.
        if (status == "late") late = timetables::format_time(slot.start + 5 + static_cast<int>(p % 15));
        // Only the even absent draws (0, 2 and 4) carry the parents' note.
        if (status == "absent" && p % 2 == 0) comment = "Absence signalée par les parents";
        marks.add({crypto::uuid_v4(), id, pupil.student_id, pupil.registration_id, status, late, comment, now});
      }
    }
  }
  // When marks has no rows left, its flush returns before flushing sessions, so the next call
  // writes any sessions still pending.
  marks.flush();
  sessions.flush();
}

}  // namespace

void register_seed(seed::SeedPlan& plan) {
  // Runs after timetables, enrolment and classroom group members, whose slots and rosters it
  // reads.
  plan.add({"sessions", {"timetables", "enrolment", "classroom-group-members"}, seed_sessions});
}

}  // namespace norvane::class_sessions
