/*
 * SQL access for report cards and the inputs of their computation: the class syllabus, the first
 * teacher of each course, absence counts, and reading and writing cards, lines, statuses and
 * remarks. Cards are read through kCardSelect and card_from, then load_lines attaches their lines
 * in chunked queries sorted by position. upsert_card finds a card by class, period and pupil,
 * rewrites its figures and replaces every line, while lock_class_period gives callers one lock key
 * per class and period. When a card is deleted its lines are deleted first.
 */
#include "report_cards/storage.hpp"

#include <set>

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::report_cards {

namespace {

// The trailing space lets callers append a WHERE clause directly.
const char* const kCardSelect =
    "SELECT id, school_id, classroom_id, academic_period_id, student_id, lastname, firstname, "
    "general_average_hundredths, scale_max, rank, ranked_count, mention_label, absences_count, status, "
    "general_appreciation, computed_at FROM report_cards ";

// Nullable columns are read as optionals, so a card can have no pupil, average, rank, mention or
// remark.
Card card_from(const store::Row& row) {
  Card c;
  c.id = row.text("id");
  c.school_id = row.text("school_id");
  c.classroom_id = row.text("classroom_id");
  c.period_id = row.text("academic_period_id");
  c.student_id = row.optional_text("student_id");
  c.lastname = row.text("lastname");
  c.firstname = row.text("firstname");
  c.general_average = row.optional_integer("general_average_hundredths");
  c.scale_max = row.integer("scale_max");
  c.rank = row.optional_integer("rank");
  c.ranked_count = row.optional_integer("ranked_count");
  c.mention = row.optional_text("mention_label");
  c.absences = row.integer("absences_count");
  c.status = row.text("status");
  c.appreciation = row.optional_text("general_appreciation");
  c.computed_at = row.text("computed_at");
  return c;
}

Line line_from(const store::Row& row) {
  Line l;
  l.id = row.text("id");
  l.course_id = row.text("course_id");
  l.course_name = row.text("course_name");
  l.optional = row.boolean("optional");
  l.coefficient_hundredths = row.integer("coefficient_hundredths");
  l.average = row.optional_integer("average_hundredths");
  l.rank = row.optional_integer("rank");
  l.class_average = row.optional_integer("class_average_hundredths");
  l.appreciation = row.optional_text("appreciation");
  l.teacher_name = row.optional_text("teacher_name");
  return l;
}

// placeholders(3) is "?, ?, ?", one per bound id of an IN list.
std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

// Loads the lines of `cards` in a few queries, each card's in its order.
void load_lines(store::Database& db, std::vector<Card>& cards) {
  if (cards.empty()) return;
  // by_id points into `cards`, which is not resized here, so the pointers stay valid while the
  // lines are appended.
  std::map<std::string, Card*> by_id;
  for (auto& c : cards) by_id[c.id] = &c;
  // At most 200 ids are bound per query, so a class of 450 cards takes three queries.
  constexpr std::size_t kChunk = 200;
  for (std::size_t from = 0; from < cards.size(); from += kChunk) {
    const std::size_t n = std::min(kChunk, cards.size() - from);
    store::Params params;
    for (std::size_t i = 0; i < n; ++i) params.push_back(cards[from + i].id);
    // Sorting by card then position makes each card's lines arrive in their stored order, so
    // appending keeps that order.
    for (const auto& row : db.query(
             "SELECT id, report_card_id, course_id, course_name, optional, coefficient_hundredths, "
             "average_hundredths, rank, class_average_hundredths, appreciation, teacher_name FROM report_card_lines "
             "WHERE report_card_id IN (" + placeholders(n) + ") ORDER BY report_card_id, position",
             params))
      by_id[row.text("report_card_id")]->lines.push_back(line_from(row));
  }
}

}  // namespace

// True when any line has an average; a card with no lines is ungraded.
bool Card::graded() const {
  for (const auto& l : lines)
    if (l.average) return true;
  return false;
}

// The card's school, or nullopt for an unknown id; the routes register it as the resolver for
// "report-card" records.
std::optional<std::string> school_of_card(store::Database& db, const std::string& card_id) {
  auto row = db.query_one("SELECT school_id FROM report_cards WHERE id = ?", {card_id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

std::optional<Period> find_period(store::Database& db, const std::string& id) {
  auto row = db.query_one(
      "SELECT id, school_id, academic_year_id, name, start_date, end_date FROM academic_periods WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return Period{row->text("id"),   row->text("school_id"),  row->text("academic_year_id"),
                row->text("name"), row->text("start_date"), row->text("end_date")};
}

// Courses come in the class's sort order, ties broken by course id, so the lines of a card follow
// the same order.
std::vector<SyllabusLine> syllabus(store::Database& db, const std::string& classroom_id, const std::string& year_id) {
  std::vector<SyllabusLine> out;
  for (const auto& row : db.query("SELECT course_id, coefficient_hundredths, optional FROM classroom_courses "
                                  "WHERE classroom_id = ? AND academic_year_id = ? ORDER BY sort_order, course_id",
                                  {classroom_id, year_id}))
    out.push_back({row.text("course_id"), row.integer("coefficient_hundredths"), row.boolean("optional")});
  return out;
}

std::map<std::string, std::string> first_teachers(store::Database& db, const std::string& classroom_id,
                                                  const std::string& year_id) {
  std::map<std::string, std::string> out;
  // Sorted by course, creation time and id, so emplace keeps the teacher of the earliest
  // non-deleted slot of each course and ignores the later ones.
  for (const auto& row : db.query(
           "SELECT t.course_id AS course_id, u.firstname AS firstname, u.lastname AS lastname "
           "FROM timetable_slots t JOIN memberships m ON m.id = t.membership_id JOIN users u ON u.id = m.user_id "
           "WHERE t.classroom_id = ? AND t.academic_year_id = ? AND t.deleted_at IS NULL "
           "ORDER BY t.course_id, t.created_at, t.id",
           {classroom_id, year_id}))
    out.emplace(row.text("course_id"), row.text("firstname") + " " + row.text("lastname"));
  return out;
}

std::map<std::string, std::int64_t> absences(store::Database& db, const std::string& classroom_id,
                                             const Period& period) {
  std::map<std::string, std::int64_t> out;
  // Counts "absent" attendances on sessions not cancelled whose date lies within the period, both
  // ends included; a session counts when it belongs to the class or runs on a host slot that one
  // of the class's slots points to.
  for (const auto& row : db.query(
           "SELECT a.student_id AS student_id, COUNT(*) AS n FROM session_attendances a "
           "JOIN class_sessions s ON s.id = a.session_id "
           "WHERE a.status = 'absent' AND s.status <> 'cancelled' AND s.session_date >= ? AND s.session_date <= ? "
           "AND (s.classroom_id = ? OR s.timetable_slot_id IN (SELECT g.host_slot_id FROM timetable_slots g "
           "WHERE g.classroom_id = ? AND g.host_slot_id IS NOT NULL)) "
           "GROUP BY a.student_id",
           {period.start_date, period.end_date, classroom_id, classroom_id}))
    out[row.text("student_id")] = row.integer("n");
  return out;
}

std::vector<Card> cards_of(store::Database& db, const std::string& classroom_id, const std::string& period_id,
                           const std::optional<std::string>& student_id) {
  std::vector<Card> out;
  // Cards are sorted by pupil name, with the id breaking ties, so the list and the PDF share one
  // order.
  const std::string order = " ORDER BY lastname, firstname, id";
  auto rows = student_id ? db.query(std::string(kCardSelect) +
                                        "WHERE classroom_id = ? AND academic_period_id = ? AND student_id = ?" + order,
                                    {classroom_id, period_id, *student_id})
                         : db.query(std::string(kCardSelect) + "WHERE classroom_id = ? AND academic_period_id = ?" + order,
                                    {classroom_id, period_id});
  for (const auto& row : rows) out.push_back(card_from(row));
  load_lines(db, out);
  return out;
}

// Loads one card with its lines, or nullopt when the id is unknown.
std::optional<Card> find_card(store::Database& db, const std::string& id) {
  auto row = db.query_one(std::string(kCardSelect) + "WHERE id = ?", {id});
  if (!row) return std::nullopt;
  std::vector<Card> one{card_from(*row)};
  load_lines(db, one);
  return one.front();
}

// Pupils whose card for the class and period is published; cards without a pupil are left out.
std::set<std::string> published_students(store::Database& db, const std::string& classroom_id,
                                         const std::string& period_id) {
  std::set<std::string> out;
  for (const auto& row : db.query("SELECT student_id FROM report_cards WHERE classroom_id = ? AND "
                                  "academic_period_id = ? AND status = 'published' AND student_id IS NOT NULL",
                                  {classroom_id, period_id}))
    out.insert(row.text("student_id"));
  return out;
}

void lock_class_period(store::Database& db, const std::string& classroom_id, const std::string& period_id) {
  // The key joins the class and the period, so every caller on the same pair asks db.lock_key for
  // the same key.
  db.lock_key("report-cards:" + classroom_id + ":" + period_id);
}

void upsert_card(store::Database& db, const Card& card) {
  const std::string now = clock::now_iso();
  // A card is identified by class, period and pupil, not by its id, so recomputing a pupil reuses
  // the existing row.
  auto existing = db.query_one(
      "SELECT id FROM report_cards WHERE classroom_id = ? AND academic_period_id = ? AND student_id = ?",
      {card.classroom_id, card.period_id, card.student_id});
  std::string id;
  if (existing) {
    id = existing->text("id");
    // The update sets neither status nor remark, so a recomputed card keeps both; callers decide
    // whether published cards are recomputed at all.
    db.execute("UPDATE report_cards SET lastname = ?, firstname = ?, general_average_hundredths = ?, scale_max = ?, "
               "rank = ?, ranked_count = ?, mention_label = ?, absences_count = ?, computed_at = ?, updated_at = ? "
               "WHERE id = ?",
               {card.lastname, card.firstname, card.general_average, card.scale_max, card.rank, card.ranked_count,
                card.mention, card.absences, now, now, id});
    // The old lines are dropped and every line is inserted again below with a new id.
    db.execute("DELETE FROM report_card_lines WHERE report_card_id = ?", {id});
  } else {
    // A new card starts as a draft with no remark.
    id = crypto::uuid_v4();
    db.execute("INSERT INTO report_cards (id, school_id, classroom_id, academic_period_id, student_id, lastname, "
               "firstname, general_average_hundredths, scale_max, rank, ranked_count, mention_label, absences_count, "
               "status, general_appreciation, computed_at, created_at, updated_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'draft', NULL, ?, ?, ?)",
               {id, card.school_id, card.classroom_id, card.period_id, card.student_id, card.lastname, card.firstname,
                card.general_average, card.scale_max, card.rank, card.ranked_count, card.mention, card.absences, now,
                now, now});
  }
  // One statement for every line of the card.
  if (card.lines.empty()) return;
  std::string sql =
      "INSERT INTO report_card_lines (id, report_card_id, course_id, course_name, optional, coefficient_hundredths, "
      "average_hundredths, rank, class_average_hundredths, appreciation, teacher_name, position) VALUES ";
  store::Params params;
  for (std::size_t i = 0; i < card.lines.size(); ++i) {
    const auto& l = card.lines[i];
    // Twelve placeholders per line, matching the twelve values pushed below; the line's index in
    // `card.lines` becomes its position.
    sql += i ? ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    for (store::Value v : {store::Value(crypto::uuid_v4()), store::Value(id), store::Value(l.course_id),
                           store::Value(l.course_name), store::Value(l.optional ? 1 : 0),
                           store::Value(l.coefficient_hundredths), store::Value(l.average), store::Value(l.rank),
                           store::Value(l.class_average), store::Value(l.appreciation), store::Value(l.teacher_name),
                           store::Value(static_cast<std::int64_t>(i))})
      params.push_back(std::move(v));
  }
  db.execute(sql, params);
}

// Removes the drafts of the class and period whose pupil is missing from student_ids or who have
// no pupil at all, and returns how many it removed; published cards are never touched.
std::int64_t delete_drafts_except(store::Database& db, const std::string& classroom_id, const std::string& period_id,
                                  const std::vector<std::string>& student_ids) {
  const std::set<std::string> keep(student_ids.begin(), student_ids.end());
  std::vector<std::string> gone;
  for (const auto& row : db.query("SELECT id, student_id FROM report_cards WHERE classroom_id = ? AND "
                                  "academic_period_id = ? AND status = 'draft'",
                                  {classroom_id, period_id})) {
    auto student = row.optional_text("student_id");
    if (!student || !keep.count(*student)) gone.push_back(row.text("id"));
  }
  for (const auto& id : gone) {
    // Lines are deleted before their card.
    db.execute("DELETE FROM report_card_lines WHERE report_card_id = ?", {id});
    db.execute("DELETE FROM report_cards WHERE id = ?", {id});
  }
  return static_cast<std::int64_t>(gone.size());
}

void set_status(store::Database& db, const std::string& card_id, const std::string& status) {
  const std::string now = clock::now_iso();
  // published_at takes the current time on publishing and is cleared for any other status.
  db.execute("UPDATE report_cards SET status = ?, published_at = ?, updated_at = ? WHERE id = ?",
             {status, status == "published" ? store::Value(now) : store::Value(), now, card_id});
}

// A nullopt text writes a null remark; the route passes nullopt for a blank one.
void set_appreciation(store::Database& db, const std::string& card_id, const std::optional<std::string>& text) {
  db.execute("UPDATE report_cards SET general_appreciation = ?, updated_at = ? WHERE id = ?",
             {text, clock::now_iso(), card_id});
}

}  // namespace norvane::report_cards
