// Report cards through the real service on a class cut down to four pupils: the figures
// (ties in rank, an ungraded subject, an optional subject, absences of the period), the
// remark kept by a new computation, publication without the ungraded cards, the locked
// remark of a published card, the refusals, the PDF and access, on both databases.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "pdf_text.hpp"
#include "test_service.hpp"
#include "util/crypto.hpp"

namespace report_cards_http_test {

using namespace norvane::testing;
using nlohmann::json;
using norvane::store::Value;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kTeacherEmail = "enseignant@demo.norvane.test";

// The demo teacher's class with four active pupils and a syllabus of four subjects: maths
// (coef 4), French (coef 2), an optional subject (coef 1) and a subject nobody is graded in
// (coef 1); a policy "AVG(ALL)" on /20 covering its level; the first period of the year.
struct Fixture {
  // Every test builds its own fixture, so the table clearing and the class changes of one test
  // never reach another.
  TestService s;
  // dean, director, cashier and teacher hold tokens. member is the teacher's membership id, which
  // is written into assessments. slot is the timetable slot from which absence_on copies its
  // sessions.
  std::string school, dean, director, cashier, teacher, member, classroom, year, period, period_start, period_end,
      category, slot;
  std::vector<std::string> pupils;  // by last and first name, as the class list gives them
  std::vector<std::string> names;   // "Lastname Firstname"

  // The report-card and grading tables are emptied first, children before parents: lines before
  // cards, grades before assessments, levels before policies. After that, each test starts with no
  // cards, no grades and no policy.
  Fixture() {
    auto& db = *s.app().db;
    for (const char* table : {"report_card_lines", "report_cards", "grades", "assessments", "assessment_categories",
                              "grading_policy_levels", "grading_policies"})
      db.execute(std::string("DELETE FROM ") + table);
    school = s.school_id(kLaureats);
    dean = s.token_for("censeur@demo.norvane.test");
    director = s.token_for("directeur@demo.norvane.test");
    cashier = s.token_for("caissier@demo.norvane.test");
    teacher = s.token_for(kTeacherEmail);
    // Takes the teacher's first own slot by weekday then start minute. Only slots that are not
    // hosted by another slot and not deleted qualify. Its classroom and year become the fixture's
    // class and year.
    auto row = db.query_one(
        "SELECT t.id AS id, t.membership_id AS membership_id, t.classroom_id AS classroom_id, "
        "t.academic_year_id AS year_id FROM timetable_slots t JOIN memberships m ON m.id = t.membership_id "
        "JOIN users u ON u.id = m.user_id WHERE u.email = ? AND t.school_id = ? AND t.host_slot_id IS NULL "
        "AND t.deleted_at IS NULL ORDER BY t.day_of_week, t.start_minute LIMIT 1",
        {kTeacherEmail, school});
    slot = row->text("id");
    member = row->text("membership_id");
    classroom = row->text("classroom_id");
    year = row->text("year_id");
    // The first period by start date is the one cards are computed for. Its start date is also the
    // date given to every assessment.
    auto p = db.query_one("SELECT id, start_date, end_date FROM academic_periods WHERE school_id = ? AND "
                          "academic_year_id = ? ORDER BY start_date LIMIT 1",
                          {school, year});
    period = p->text("id");
    period_start = p->text("start_date");
    period_end = p->text("end_date");

    // Four pupils stay; the others leave the class.
    auto regs = db.query("SELECT r.id AS id, s.id AS student_id, s.lastname AS lastname, s.firstname AS firstname "
                         "FROM registrations r JOIN students s ON s.id = r.student_id WHERE r.classroom_id = ? AND "
                         "r.academic_year_id = ? AND r.status = 'active' ORDER BY s.lastname, s.firstname, r.id",
                         {classroom, year});
    // Registrations are sorted by last name, first name and id, so pupils[i] and names[i] match
    // the class list. Every registration from the fifth onward is cancelled. The kept pupils also
    // lose their attendance rows, so absencesCount reflects only absence_on.
    for (std::size_t i = 4; i < regs.size(); ++i)
      db.execute("UPDATE registrations SET status = 'cancelled' WHERE id = ?", {regs[i].text("id")});
    for (std::size_t i = 0; i < 4 && i < regs.size(); ++i) {
      pupils.push_back(regs[i].text("student_id"));
      names.push_back(regs[i].text("lastname") + " " + regs[i].text("firstname"));
      db.execute("DELETE FROM session_attendances WHERE student_id = ?", {pupils.back()});
    }

    // The syllabus is replaced by four courses. Coefficients are in hundredths, so 400 means 4,
    // and sort_order 0 to 3 fixes the line order checked later.
    db.execute("DELETE FROM classroom_courses WHERE classroom_id = ? AND academic_year_id = ?", {classroom, year});
    int order = 0;
    for (auto [course, coefficient, optional] : std::vector<std::tuple<const char*, int, int>>{
             {"MATH", 400, 0}, {"FRA", 200, 0}, {"ESP", 100, 1}, {"EPS", 100, 0}})
      db.execute("INSERT INTO classroom_courses (classroom_id, academic_year_id, course_id, coefficient_hundredths, "
                 "optional, sort_order) VALUES (?, ?, ?, ?, ?, ?)",
                 {classroom, year, course, coefficient, optional, order++});

    const std::string policy = norvane::crypto::uuid_v4();
    category = norvane::crypto::uuid_v4();
    const std::string level = db.query_one("SELECT level FROM classrooms WHERE id = ?", {classroom})->text("level");
    // passing_grade_hundredths 1000 is 10 on the /20 scale. The policy reaches the class only
    // through the grading_policy_levels row for the class's level; deleting that row is how a test
    // removes the covering policy.
    db.execute("INSERT INTO grading_policies (id, school_id, academic_year_id, name, grade_scale, formula, "
               "passing_grade_hundredths, created_at, updated_at) VALUES (?, ?, ?, 'Politique test', 'numerical_20', "
               "'AVG(ALL)', 1000, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
               {policy, school, year});
    db.execute("INSERT INTO grading_policy_levels (policy_id, school_id, academic_year_id, level) VALUES (?, ?, ?, ?)",
               {policy, school, year, level});
    // A single category with a default maximum of 2000 hundredths (20) and a coefficient of 100
    // (1); every assessment points at it.
    db.execute("INSERT INTO assessment_categories (id, policy_id, name, slug, default_max_grade_hundredths, "
               "default_coefficient_hundredths, position) VALUES (?, ?, 'Devoir', 'devoir', 2000, 100, 0)",
               {category, policy});
  }

  // An assessment of `course` on /20 in the period, with a grade per pupil (nullopt: no
  // row; -1: absent).
  std::string assess(const std::string& course, const std::vector<std::optional<int>>& grades,
                     const std::string& in_period = "") {
    auto& db = *s.app().db;
    const std::string id = norvane::crypto::uuid_v4();
    // Each assessment is dated at the period start and scored on 20 with coefficient 1. When
    // in_period is empty it falls in the fixture's period.
    db.execute("INSERT INTO assessments (id, school_id, classroom_id, course_id, academic_period_id, category_id, "
               "membership_id, title, assessment_date, max_grade_hundredths, coefficient_hundredths, created_at, "
               "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'Devoir', ?, 2000, 100, '2026-01-01T00:00:00Z', "
               "'2026-01-01T00:00:00Z')",
               {id, school, classroom, course, in_period.empty() ? period : in_period, category, member, period_start});
    // Grades are positional: entry i belongs to pupils[i]. A value of 14 is stored as 1400
    // hundredths, while an absence stores a null value with is_absent true.
    for (std::size_t i = 0; i < grades.size(); ++i) {
      if (!grades[i]) continue;
      const bool absent = *grades[i] < 0;
      db.execute("INSERT INTO grades (id, assessment_id, student_id, value_hundredths, is_absent, updated_at) "
                 "VALUES (?, ?, ?, ?, ?, '2026-01-01T00:00:00Z')",
                 {norvane::crypto::uuid_v4(), id, pupils[i], absent ? Value() : Value(*grades[i] * 100), absent});
    }
    return id;
  }
  // A session of the teacher's slot on `date` where pupil 0 is absent.
  void absence_on(const std::string& date) {
    auto& db = *s.app().db;
    const std::string id = norvane::crypto::uuid_v4();
    // The session copies school, teacher, class and course from the fixture's slot through INSERT
    // … SELECT, and it is marked completed.
    db.execute("INSERT INTO class_sessions (id, school_id, timetable_slot_id, membership_id, classroom_id, course_id, "
               "session_date, status, created_at, updated_at) SELECT ?, school_id, id, membership_id, classroom_id, "
               "course_id, ?, 'completed', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z' FROM timetable_slots "
               "WHERE id = ?",
               {id, date, slot});
    db.execute("INSERT INTO session_attendances (id, session_id, student_id, status, updated_at) "
               "VALUES (?, ?, ?, 'absent', '2026-01-01T00:00:00Z')",
               {norvane::crypto::uuid_v4(), id, pupils[0]});
  }
  // The usual grades: maths 14, 13, 14, - ; French 10, 16, 14, absent; the optional
  // subject 18 for pupil 0 only; nothing in EPS.
  void grade_the_class() {
    // Pupil 3 has no maths row and is absent in French, so nothing of theirs is graded;
    // publication and ranking rely on this.
    assess("MATH", {14, 13, 14, std::nullopt});
    assess("FRA", {10, 16, 14, -1});
    assess("ESP", {18, std::nullopt, std::nullopt, std::nullopt});
  }

  std::string base() const { return "/api/schools/" + school + "/report-cards"; }
  json scope(const json& extra = json::object()) const {
    json body = {{"classroomId", classroom}, {"periodId", period}};
    body.update(extra);
    return body;
  }
  // Calls without a token act as the dean. Generation and listing always target the fixture's
  // class and period.
  Answer generate(const std::string& token = "") { return s.post(base() + "/generate", scope(), token.empty() ? dean : token); }
  Answer publish(bool on) { return s.post(base() + "/publish", scope({{"publish", on}}), dean); }
  json list(const std::string& token = "") {
    return s.get(base() + "?classroomId=" + classroom + "&periodId=" + period, token.empty() ? dean : token).body;
  }
  // Returns null when the pupil has no card, as for a pupil who left the class.
  json card_of(const json& list, std::size_t pupil) const {
    for (const auto& c : list["items"])
      if (c["studentId"] == pupils.at(pupil)) return c;
    return nullptr;
  }
};

// Returns null when the card has no line for the course.
json line_of(const json& card, const std::string& course) {
  for (const auto& l : card["lines"])
    if (l["courseId"] == course) return l;
  return nullptr;
}
}  // namespace

TEST(ReportCardsHttp, FiguresOfASmallClass) {
  Fixture f;
  ASSERT_EQ(f.pupils.size(), 4u);
  f.grade_the_class();
  // Pupil 0 gets two absences, but only the one on the period start falls inside the period, so
  // absencesCount is 1 for pupil 0 and 0 for the others.
  f.absence_on(f.period_start);
  f.absence_on("2000-01-03");  // outside the period
  auto generated = f.generate();
  ASSERT_EQ(generated.status, 200) << generated.raw;
  EXPECT_EQ(generated.body["skippedPublished"], 0);

  const json list = f.list();
  ASSERT_EQ(list["items"].size(), 4u);
  EXPECT_EQ(list["summary"]["total"], 4);
  EXPECT_EQ(list["summary"]["drafts"], 4);
  EXPECT_TRUE(list["summary"]["computedAt"].is_string());
  EXPECT_FALSE(list["period"]["name"].get<std::string>().empty());

  struct Expected {
    json general;
    json rank;
    json mention;
    json math_rank;
    json french_rank;
    int absences;
  };
  // Pupil 0: (4×14 + 2×10) / 6 = 12.67, the optional 18 above it counts: 94 / 7 = 13.43.
  // Pupil 1: (4×13 + 2×16) / 6 = 14; pupil 2: 14, tied first; pupil 3: nothing graded.
  const std::vector<Expected> expected = {
      {13.43, 3, "Assez bien", 1, 3, 1},
      {14, 1, "Bien", 3, 1, 0},
      {14, 1, "Bien", 1, 2, 0},
      {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const json card = f.card_of(list, i);
    ASSERT_TRUE(card.is_object()) << i;
    EXPECT_EQ(card["generalAverage"], expected[i].general) << i;
    EXPECT_EQ(card["rank"], expected[i].rank) << i;
    EXPECT_EQ(card["mentionLabel"], expected[i].mention) << i;
    EXPECT_EQ(card["rankedCount"], 3) << i;
    EXPECT_EQ(card["scaleMax"], 20) << i;
    EXPECT_EQ(card["absencesCount"], expected[i].absences) << i;
    EXPECT_EQ(card["status"], "draft") << i;
    EXPECT_EQ(card["statusLabel"], "Brouillon") << i;
    EXPECT_EQ(line_of(card, "MATH")["rank"], expected[i].math_rank) << i;
    EXPECT_EQ(line_of(card, "FRA")["rank"], expected[i].french_rank) << i;
  }
  // Lines in the syllabus order with their coefficients; class averages of the graded pupils.
  const json card = f.card_of(list, 0);
  ASSERT_EQ(card["lines"].size(), 4u);
  const std::vector<std::string> order = {"MATH", "FRA", "ESP", "EPS"};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(card["lines"][i]["courseId"], order[i]);
  EXPECT_EQ(line_of(card, "MATH")["coefficient"], 4);
  // Class averages count only graded pupils: maths is (14 + 13 + 14) / 3 = 13.67, and French is
  // (10 + 16 + 14) / 3 = 13.33, leaving out the absent pupil.
  EXPECT_EQ(line_of(card, "MATH")["classAverage"], 13.67);
  EXPECT_EQ(line_of(card, "FRA")["classAverage"], 13.33);
  EXPECT_EQ(line_of(card, "ESP")["optional"], true);
  // Only pupil 0 is graded in the optional subject, so they rank first there. EPS has no grade, so
  // both its averages are null.
  EXPECT_EQ(line_of(card, "ESP")["rank"], 1);
  EXPECT_TRUE(line_of(card, "EPS")["average"].is_null());
  EXPECT_TRUE(line_of(card, "EPS")["classAverage"].is_null());
  EXPECT_TRUE(line_of(card, "MATH")["teacherName"].is_string());
}

TEST(ReportCardsHttp, RecomputingKeepsRemarksAndPublishedCardsAndDropsLeavers) {
  Fixture f;
  f.grade_the_class();
  ASSERT_EQ(f.generate().status, 200);
  json list = f.list();
  const std::string card0 = f.card_of(list, 0)["id"], card1 = f.card_of(list, 1)["id"];
  // The remark is sent with surrounding spaces; the later read shows it stored trimmed.
  ASSERT_EQ(f.s.patch("/api/report-cards/" + card0, json{{"generalAppreciation", "  Bon trimestre.  "}}, f.dean).status,
            200);

  // Publication leaves the ungraded pupil's card a draft and names it.
  auto published = f.publish(true);
  ASSERT_EQ(published.status, 200) << published.raw;
  // Pupil 3 has no grade, so their card stays a draft and their "Lastname Firstname" is named in
  // skippedWithoutGrades.
  EXPECT_EQ(published.body["skippedWithoutGrades"], json::array({f.names[3]}));
  list = f.list();
  EXPECT_EQ(list["summary"]["published"], 3);
  EXPECT_EQ(list["summary"]["drafts"], 1);
  EXPECT_EQ(f.card_of(list, 0)["statusLabel"], "Publié");

  // A remark on a published card is refused; unpublished, it can change again.
  auto locked = f.s.patch("/api/report-cards/" + card0, json{{"generalAppreciation", "Autre"}}, f.dean);
  // A published card refuses remark changes with 409 and this message until it is unpublished.
  EXPECT_EQ(locked.status, 409);
  EXPECT_EQ(locked.body["message"], "Bulletin publié : dépubliez pour modifier.");

  // A new grade, recomputed: published cards stay as they were.
  f.assess("MATH", {2, 2, 2, 2});
  auto again = f.generate();
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.body["skippedPublished"], 3);
  list = f.list();
  EXPECT_EQ(f.card_of(list, 0)["generalAverage"], 13.43);
  EXPECT_EQ(f.card_of(list, 3)["generalAverage"], 2);  // the draft took the new grade

  // After unpublishing all cards, the remark on pupil 1's card is accepted again.
  ASSERT_EQ(f.publish(false).status, 200);
  EXPECT_EQ(f.s.patch("/api/report-cards/" + card1, json{{"generalAppreciation", "Peut mieux faire"}}, f.dean).status,
            200);
  // Pupil 1 leaves the class: its draft goes; the remark of pupil 0 stays through the new figures.
  f.s.app().db->execute("UPDATE registrations SET status = 'cancelled' WHERE student_id = ? AND classroom_id = ?",
                        {f.pupils[1], f.classroom});
  ASSERT_EQ(f.generate().status, 200);
  list = f.list();
  EXPECT_EQ(list["items"].size(), 3u);
  EXPECT_TRUE(f.card_of(list, 1).is_null());
  EXPECT_EQ(f.card_of(list, 0)["id"], card0);
  EXPECT_EQ(f.card_of(list, 0)["generalAppreciation"], "Bon trimestre.");
  EXPECT_EQ(f.card_of(list, 0)["rankedCount"], 3);
  EXPECT_NE(f.card_of(list, 0)["generalAverage"], 13.43);
}

// Each case builds a fresh fixture, so one case's deletions do not reach the next. A refused
// generation must leave no card, and the complete case must yield one card per pupil.
TEST(ReportCardsHttp, ComputingIsRefusedWithoutSyllabusPolicyOrGrades) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> setup;
    int status;
  };
  const std::vector<Case> cases = {
      {"no grade on the period", [](Fixture&) {}, 422},
      {"grades of another period only",
       [](Fixture& f) {
         // Grades placed in another period of the same year do not count for the fixture's period,
         // so generation is still refused.
         auto other = f.s.app().db->query_one(
             "SELECT id FROM academic_periods WHERE school_id = ? AND academic_year_id = ? AND id <> ? LIMIT 1",
             {f.school, f.year, f.period});
         f.assess("MATH", {12, 12, 12, 12}, other->text("id"));
       },
       422},
      {"no syllabus",
       [](Fixture& f) {
         f.grade_the_class();
         f.s.app().db->execute("DELETE FROM classroom_courses WHERE classroom_id = ?", {f.classroom});
       },
       422},
      {"no policy covering the level",
       [](Fixture& f) {
         f.grade_the_class();
         f.s.app().db->execute("DELETE FROM grading_policy_levels");
       },
       422},
      {"everything there", [](Fixture& f) { f.grade_the_class(); }, 200},
  };
  for (const auto& c : cases) {
    Fixture f;
    c.setup(f);
    auto a = f.generate();
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
    EXPECT_EQ(f.list()["items"].size(), c.status == 200 ? 4u : 0u) << c.what;
  }
}

TEST(ReportCardsHttp, PdfPagesAndAccess) {
  Fixture f;
  f.grade_the_class();
  ASSERT_EQ(f.generate().status, 200);
  const std::string query = "?classroomId=" + f.classroom + "&periodId=" + f.period;

  // The cashier may download the whole class's PDF. It must contain every pupil's name, a
  // comma-decimal average such as "13,43 / 20", the mention, and "non noté" for the ungraded
  // subject.
  auto whole = f.s.get(f.base() + "/pdf" + query, f.cashier);
  ASSERT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("Content-Type"), "application/pdf");
  EXPECT_NE(whole.header("Content-Disposition").find("bulletins"), std::string::npos);
  const std::string text = pdf_text(whole.raw);
  for (const auto& name : f.names) EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_NE(text.find("13,43 / 20"), std::string::npos);
  EXPECT_NE(text.find("Assez bien"), std::string::npos);
  EXPECT_NE(text.find("non noté"), std::string::npos);
  std::string compact = text;  // the layout may close up "3 / 3"
  std::erase(compact, ' ');
  EXPECT_NE(compact.find("Rang3/3"), std::string::npos);
  // One page per card, so four cards give "Page 4 / 4".
  EXPECT_NE(text.find("Page 4 / 4"), std::string::npos);

  // studentId narrows the PDF to one card. Pupil 2's maths line shows their 14 as "14,00", and the
  // document is a single page.
  auto one = f.s.get(f.base() + "/pdf" + query + "&studentId=" + f.pupils[2], f.dean);
  ASSERT_EQ(one.status, 200);
  const std::string single = pdf_text(one.raw);
  EXPECT_NE(single.find(f.names[2]), std::string::npos);
  EXPECT_EQ(single.find(f.names[0]), std::string::npos);
  EXPECT_NE(line_with(single, "Mathématiques").find("14,00"), std::string::npos) << single;
  EXPECT_NE(single.find("Page 1 / 1"), std::string::npos);

  // A card of the second school, which the dean (first school only) cannot reach.
  auto& db = *f.s.app().db;
  const std::string foreign_school = f.s.school_id(kSaintMichel);
  const std::string foreign_card = norvane::crypto::uuid_v4();
  // A card is inserted straight into the second school, on its first classroom with no student.
  // Its id and classroom give the cross-school cases below something to aim at.
  db.execute("INSERT INTO report_cards (id, school_id, classroom_id, academic_period_id, student_id, lastname, "
             "firstname, scale_max, computed_at, created_at, updated_at) SELECT ?, c.school_id, c.id, p.id, NULL, "
             "'Ailleurs', 'Élève', 20, 'x', 'x', 'x' FROM classrooms c JOIN academic_periods p ON p.school_id = "
             "c.school_id WHERE c.school_id = ? LIMIT 1",
             {foreign_card, foreign_school});
  const std::string card = f.card_of(f.list(), 0)["id"];

  struct Case {
    const char* what;
    std::string method, path;
    json body;
    std::string token;
    int status;
  };
  // The roles split as follows. The teacher can neither compute nor read. The cashier reads but
  // cannot publish or write remarks. Another school's list, card or classroom answers 404, and so
  // does a PDF for a pupil without a card. The director may compute.
  const std::vector<Case> cases = {
      {"no token", "GET", f.base() + query, nullptr, "", 401},
      {"the teacher cannot compute", "POST", f.base() + "/generate", f.scope(), f.teacher, 403},
      {"the teacher cannot read", "GET", f.base() + query, nullptr, f.teacher, 403},
      {"the cashier reads", "GET", f.base() + query, nullptr, f.cashier, 200},
      {"the cashier cannot publish", "POST", f.base() + "/publish", f.scope({{"publish", true}}), f.cashier, 403},
      {"the cashier cannot write a remark", "PATCH", "/api/report-cards/" + card, {{"generalAppreciation", "X"}},
       f.cashier, 403},
      {"another school's cards", "GET", "/api/schools/" + foreign_school + "/report-cards" + query, nullptr, f.dean,
       404},
      {"another school's card", "PATCH", "/api/report-cards/" + foreign_card, {{"generalAppreciation", "X"}}, f.dean,
       404},
      {"this school's path with another school's class", "POST", f.base() + "/generate",
       f.scope({{"classroomId", db.query_one("SELECT classroom_id FROM report_cards WHERE id = ?", {foreign_card})
                                    ->text("classroom_id")}}),
       f.dean, 404},
      {"a pupil without a card", "GET", f.base() + "/pdf" + query + "&studentId=" + norvane::crypto::uuid_v4(),
       nullptr, f.dean, 404},
      {"the director computes", "POST", f.base() + "/generate", f.scope(), f.director, 200},
  };
  for (const auto& c : cases) {
    // An empty token sends no Authorization header, and a null body is sent as no body at all.
    httplib::Headers headers = c.token.empty() ? httplib::Headers{} : bearer(c.token);
    auto a = f.s.request(c.method, c.path, c.body.is_null() ? std::nullopt : std::optional<json>(c.body), headers);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
  }
}

}  // namespace report_cards_http_test
