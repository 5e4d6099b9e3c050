#pragma once
// Report cards and their lines in the database, and what a generation reads: the class's
// syllabus of the year, the first teacher of each course in the class, the pupils'
// absences on the period.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::report_cards {

// The access resolver: the school of a report card.
std::optional<std::string> school_of_card(store::Database& db, const std::string& card_id);

struct Period {
  std::string id;
  std::string school_id;
  std::string year_id;
  std::string name;
  std::string start_date;
  std::string end_date;
};
std::optional<Period> find_period(store::Database& db, const std::string& id);

struct SyllabusLine {
  std::string course_id;
  std::int64_t coefficient_hundredths = 0;
  bool optional = false;
};
// The class's subjects of the year, in their order.
std::vector<SyllabusLine> syllabus(store::Database& db, const std::string& classroom_id, const std::string& year_id);

// The teacher ("Firstname Lastname") of the earliest live slot of each course in the
// class for the year, by course.
std::map<std::string, std::string> first_teachers(store::Database& db, const std::string& classroom_id,
                                                  const std::string& year_id);

// The `absent` marks of each pupil in the class's sessions dated within the period (its
// own sessions and those of joint courses it takes part in), cancelled sessions left out.
std::map<std::string, std::int64_t> absences(store::Database& db, const std::string& classroom_id,
                                             const Period& period);

struct Line {
  std::string id;
  std::string course_id;
  std::string course_name;
  bool optional = false;
  std::int64_t coefficient_hundredths = 0;
  std::optional<std::int64_t> average;  // hundredths
  std::optional<std::int64_t> rank;
  std::optional<std::int64_t> class_average;
  std::optional<std::string> appreciation;
  std::optional<std::string> teacher_name;
};

struct Card {
  std::string id;
  std::string school_id;
  std::string classroom_id;
  std::string period_id;
  std::optional<std::string> student_id;
  std::string lastname;
  std::string firstname;
  std::optional<std::int64_t> general_average;  // hundredths
  std::int64_t scale_max = 20;
  std::optional<std::int64_t> rank;
  std::optional<std::int64_t> ranked_count;
  std::optional<std::string> mention;
  std::int64_t absences = 0;
  std::string status = "draft";
  std::optional<std::string> appreciation;
  std::string computed_at;
  std::vector<Line> lines;
  bool graded() const;  // at least one line with an average
};

// The cards of a class and period with their lines, by last and first name; only the
// pupil's card when `student_id` is set.
std::vector<Card> cards_of(store::Database& db, const std::string& classroom_id, const std::string& period_id,
                           const std::optional<std::string>& student_id = std::nullopt);
std::optional<Card> find_card(store::Database& db, const std::string& id);

// The pupils of the class whose card of the period is published.
std::set<std::string> published_students(store::Database& db, const std::string& classroom_id,
                                         const std::string& period_id);

// Holds every other generation or publication of the class and period until this
// transaction ends.
void lock_class_period(store::Database& db, const std::string& classroom_id, const std::string& period_id);

// The card of (class, period, pupil) takes `card`'s figures and lines: a new card is made
// as a draft; an existing one keeps its id, status and remark.
void upsert_card(store::Database& db, const Card& card);
// Removes the drafts of the class and period whose pupil is not in `student_ids`.
std::int64_t delete_drafts_except(store::Database& db, const std::string& classroom_id, const std::string& period_id,
                                  const std::vector<std::string>& student_ids);
void set_status(store::Database& db, const std::string& card_id, const std::string& status);
void set_appreciation(store::Database& db, const std::string& card_id, const std::optional<std::string>& text);

}  // namespace norvane::report_cards
