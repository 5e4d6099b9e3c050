// Grading through the real service, on both databases: policy validation and the level
// conflict, categories and policies kept while assessments use them, assessments and
// their ownership, grade lists checked as a whole, subject averages on a small class,
// the formula tester, and access across schools and roles.
#include <gtest/gtest.h>

#include "test_service.hpp"
#include "util/crypto.hpp"

namespace grading_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
// Name of the school every test works in; the fixture looks its id up by this name, so the seed
// data must hold a school with exactly this name.
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
// Name of the second school, used only for access checks across schools: its id, one of its
// periods, and the stranger's membership.
const std::string kSaintMichel = "Collège Saint-Michel";
// The teacher whose earliest timetable slot in the first school fixes the class, level, course and
// year of each test.
const std::string kTeacherEmail = "enseignant@demo.norvane.test";

// The first school without grading data; a slot of the demo teacher (its class, level
// and course); a teacher of the school who does not teach that course there; the class's
// pupils; the year in progress and its first period.
struct Fixture {
  // Each Fixture owns its own service; the database is reached through s.app().db for setup and
  // for checks that bypass the API.
  TestService s;
  // Bearer tokens per role (dean, director, cashier, teacher, outsider) sit beside ids;
  // outsider_member is the membership id behind the outsider token.
  std::string school, other_school, year, period, dean, director, cashier, teacher, outsider, outsider_member;
  std::string teacher_member, classroom, level, course;
  // Active pupils of the class for the slot's year, in surname, first name, then registration id
  // order; tests index them as pupils[0..2].
  std::vector<std::string> pupils;

  // Setup runs in a fixed order: grading tables are emptied first so every test starts without
  // policies, then tokens are issued, then the slot, period, pupils and outsider are read from the
  // seed data.
  Fixture() {
    auto& db = *s.app().db;
    // Grades go before assessments, and a policy's levels and categories before the policy itself,
    // so no remaining row still points at one already deleted.
    for (const char* table : {"grades", "assessments", "grading_policy_levels", "assessment_categories",
                              "grading_policies"})
      db.execute(std::string("DELETE FROM ") + table);
    school = s.school_id(kLaureats);
    other_school = s.school_id(kSaintMichel);
    dean = s.token_for("censeur@demo.norvane.test");
    director = s.token_for("directeur@demo.norvane.test");
    cashier = s.token_for("caissier@demo.norvane.test");
    teacher = s.token_for(kTeacherEmail);
    // Picks the teacher's earliest live slot, by day then start minute, in a class with at least
    // three active registrations for that slot's year. The tests need three pupils, and the result
    // is dereferenced without a check, so the seed data must hold such a slot.
    auto row = db.query_one(
        "SELECT t.membership_id AS membership_id, t.classroom_id AS classroom_id, t.course_id AS course_id, "
        "t.academic_year_id AS year_id, c.level AS level "
        "FROM timetable_slots t JOIN memberships m ON m.id = t.membership_id JOIN users u ON u.id = m.user_id "
        "JOIN classrooms c ON c.id = t.classroom_id "
        "WHERE u.email = ? AND t.school_id = ? AND t.deleted_at IS NULL "
        "AND (SELECT COUNT(*) FROM registrations r WHERE r.classroom_id = t.classroom_id "
        "AND r.academic_year_id = t.academic_year_id AND r.status = 'active') >= 3 "
        "ORDER BY t.day_of_week, t.start_minute LIMIT 1",
        {kTeacherEmail, school});
    teacher_member = row->text("membership_id");
    classroom = row->text("classroom_id");
    course = row->text("course_id");
    // The year comes from the slot itself, so the period, pupils and policies all refer to the
    // year that slot belongs to.
    year = row->text("year_id");
    level = row->text("level");
    // The first period of the year by start date; every assessment created here is placed in it.
    period = db.query_one("SELECT id FROM academic_periods WHERE school_id = ? AND academic_year_id = ? "
                          "ORDER BY start_date LIMIT 1",
                          {school, year})
                 ->text("id");
    // This order matters: tests compare the service's grade and average rows by index with pupils,
    // so the service must list pupils in the same order.
    for (const auto& r : db.query("SELECT r.student_id AS student_id FROM registrations r JOIN students s ON "
                                  "s.id = r.student_id WHERE r.classroom_id = ? AND r.academic_year_id = ? AND "
                                  "r.status = 'active' ORDER BY s.lastname, s.firstname, r.id",
                                  {classroom, year}))
      pupils.push_back(r.text("student_id"));
    // A member of the first school whose only role is teacher and who has no live slot for this
    // class and course; the first such member by email is taken. The row is dereferenced
    // unchecked, so the seed data must hold one.
    auto other = db.query_one(
        "SELECT u.email AS email, m.id AS membership_id FROM memberships m JOIN users u ON u.id = m.user_id "
        "JOIN membership_roles r ON r.membership_id = m.id AND r.role = 'ROLE_TEACHER' "
        "WHERE m.school_id = ? AND (SELECT COUNT(*) FROM membership_roles x WHERE x.membership_id = m.id) = 1 "
        "AND NOT EXISTS (SELECT 1 FROM timetable_slots t WHERE t.membership_id = m.id AND t.classroom_id = ? "
        "AND t.course_id = ? AND t.deleted_at IS NULL) ORDER BY u.email LIMIT 1",
        {school, classroom, course});
    outsider = s.token_for(other->text("email"));
    outsider_member = other->text("membership_id");
  }

  // Static so a test can build a category without a fixture; the defaults give a /20 maximum and a
  // coefficient of 1.
  static json category(const std::string& name, const std::string& slug, double max = 20, double coefficient = 1) {
    return {{"name", name}, {"slug", slug}, {"defaultMaxGrade", max}, {"defaultCoefficient", coefficient}};
  }
  // A policy body that passes validation as it stands: the fixture year, a /20 scale, pass mark
  // 10, categories interro and devoir. Tests pass an empty levels array when they must avoid the
  // one-policy-per-level conflict.
  json policy_body(const std::string& name, const json& levels,
                   const std::string& formula = "(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))") {
    return {{"yearId", year},
            {"name", name},
            {"gradeScale", "numerical_20"},
            {"formula", formula},
            {"passingGrade", 10},
            {"categories", json::array({category("Interrogation", "interro"), category("Devoir", "devoir")})},
            {"levels", levels}};
  }
  // An empty argument means the fixture school; another id builds the same path for that school.
  std::string policies_path(const std::string& of_school = "") {
    return "/api/schools/" + (of_school.empty() ? school : of_school) + "/grading-policy";
  }
  // Posts as the dean and records a failed expectation on a status mismatch, but still returns the
  // body so the test can go on.
  json save_policy(const json& body, int expected = 201) {
    auto answer = s.post(policies_path(), body, dean);
    EXPECT_EQ(answer.status, expected) << answer.raw;
    return answer.body;
  }
  // A policy covering the fixture class's level; answers its category ids by slug.
  std::map<std::string, std::string> class_policy(const std::string& formula = "AVG(ALL)") {
    auto saved = save_policy(policy_body("Politique de la classe", json::array({level}), formula));
    std::map<std::string, std::string> ids;
    for (const auto& c : saved["categories"]) ids[c["slug"]] = c["id"];
    ids["policy"] = saved["id"];
    return ids;
  }
  // A valid creation body for the teacher's own membership on the fixture slot, dated inside no
  // particular check; tests mutate one field to make a case fail.
  json assessment_body(const std::string& category_id, double max = 20, double coefficient = 1) {
    return {{"courseId", course},   {"classroomId", classroom}, {"periodId", period},
            {"categoryId", category_id}, {"membershipId", teacher_member}, {"title", "Interrogation chapitre 3"},
            {"date", "2026-10-12"}, {"maxGrade", max},           {"coefficient", coefficient}};
  }
  // Returns an empty string when the answer has no id, which is why callers assert the result is
  // not empty before using it.
  std::string create_assessment(const std::string& category_id, double max = 20, double coefficient = 1) {
    auto answer = s.post("/api/assessments", assessment_body(category_id, max, coefficient), teacher);
    EXPECT_EQ(answer.status, 201) << answer.raw;
    return answer.body.value("id", "");
  }
  // An empty token falls back to the teacher's token, so this helper cannot send a request without
  // a token.
  Answer save_grades(const std::string& assessment, const json& grades, const std::string& token = "") {
    return s.post("/api/assessments/" + assessment + "/grades", json{{"grades", grades}},
                  token.empty() ? teacher : token);
  }
  // One grade row with no registration id and no comment; absent is sent as its own flag beside
  // the value.
  static json grade(const std::string& student, const json& value, bool absent = false) {
    return {{"studentId", student}, {"registrationId", nullptr}, {"value", value}, {"isAbsent", absent},
            {"comment", nullptr}};
  }
  // Lists the assessment's grade rows as the teacher and returns the items array, one row per
  // pupil of the class.
  json grades_of(const std::string& assessment) {
    auto answer = s.get("/api/assessments/" + assessment + "/grades", teacher);
    EXPECT_EQ(answer.status, 200) << answer.raw;
    return answer.body["items"];
  }
  // Counts rows straight in the table, bypassing the API, so a refused save can be shown to have
  // written nothing.
  int stored_grades(const std::string& assessment) {
    return static_cast<int>(
        s.app().db->query_one("SELECT COUNT(*) AS n FROM grades WHERE assessment_id = ?", {assessment})->integer("n"));
  }
  // A director of the second school who is no member of the first.
  std::string stranger() {
    auto& db = *s.app().db;
    // Fresh ids each call, but the email is fixed; in this file each test calls stranger at most
    // once.
    const std::string user = norvane::crypto::uuid_v4(), membership = norvane::crypto::uuid_v4();
    db.execute("INSERT INTO users (id, email, password_hash, firstname, lastname, created_at, updated_at) "
               "VALUES (?, 'intrus@demo.norvane.test', 'x', 'Paul', 'Intrus', '2026-01-01T00:00:00Z', "
               "'2026-01-01T00:00:00Z')",
               {user});
    db.execute("INSERT INTO memberships (id, user_id, school_id, created_at) VALUES (?, ?, ?, '2026-01-01T00:00:00Z')",
               {membership, user, other_school});
    // Given the director role so that a refusal comes from the school boundary, not from lacking a
    // management role.
    db.execute("INSERT INTO membership_roles (membership_id, role) VALUES (?, 'ROLE_DIRECTOR')", {membership});
    return s.token_for("intrus@demo.norvane.test");
  }
  // DELETE is sent without a body.
  Answer del(const std::string& path, const std::string& token) {
    return s.request("DELETE", path, std::nullopt, bearer(token));
  }
};

// Looks for the text as a substring in three places in turn: the top-level message, each string
// value of an errors object, and each entry of formulaErrors. Values of errors that are not
// strings are skipped.
bool has_error(const json& body, const std::string& text) {
  if (body.value("message", "").find(text) != std::string::npos) return true;
  if (body.contains("errors") && body["errors"].is_object())
    for (const auto& [k, v] : body["errors"].items())
      if (v.is_string() && v.get<std::string>().find(text) != std::string::npos) return true;
  if (body.contains("formulaErrors"))
    for (const auto& e : body["formulaErrors"])
      if (e.get<std::string>().find(text) != std::string::npos) return true;
  return false;
}
}  // namespace

// Every case starts from a valid body with no levels and its own name, so the single change is
// what the service judges.
TEST(GradingHttp, PolicyValidation) {
  Fixture f;
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"blank name", [](json& b) { b["name"] = "  "; }, 422, "Le nom est requis"},
      {"unknown scale", [](json& b) { b["gradeScale"] = "numerical_100"; }, 422, "Échelle de notation inconnue"},
      {"no category", [](json& b) { b["categories"] = json::array(); }, 422, "Au moins une catégorie"},
      {"slug with capitals", [](json& b) { b["categories"][0]["slug"] = "Interro"; }, 422, "ne peut contenir que"},
      {"slug with an accent", [](json& b) { b["categories"][0]["slug"] = "évaluation"; }, 422, "ne peut contenir que"},
      {"slug is a keyword", [](json& b) { b["categories"][0]["slug"] = "tout"; }, 422, "mot réservé"},
      {"repeated slug", [](json& b) { b["categories"][1]["slug"] = "interro"; }, 422, "doivent être uniques"},
      {"zero maximum", [](json& b) { b["categories"][0]["defaultMaxGrade"] = 0; }, 422, "supérieure à 0"},
      {"zero coefficient", [](json& b) { b["categories"][1]["defaultCoefficient"] = 0; }, 422, "supérieur à 0"},
      {"three decimals", [](json& b) { b["categories"][1]["defaultCoefficient"] = 1.125; }, 422, "deux décimales"},
      {"pass mark above the scale", [](json& b) { b["passingGrade"] = 20.5; }, 422, "entre 0 et 20"},
      {"pass mark above /10", [](json& b) { b["gradeScale"] = "numerical_10"; b["passingGrade"] = 12; }, 422,
       "entre 0 et 10"},
      {"unknown level", [](json& b) { b["levels"] = json::array({"XYZ"}); }, 422, "Niveau inconnu : XYZ"},
      {"unknown word in the formula", [](json& b) { b["formula"] = "AVG(interro) + examen"; }, 422,
       "Identifiant inconnu : examen"},
      {"comma in the formula", [](json& b) { b["formula"] = "interro * 0,5"; }, 422,
       "Utilisez le point comme séparateur décimal"},
      {"shown keywords in the formula", [](json& b) { b["formula"] = "MOY(TOUT)"; }, 422, "Identifiant inconnu : MOY"},
      {"unbalanced formula", [](json& b) { b["formula"] = "(interro"; }, 422, "Parenthèse fermante manquante"},
      {"no year", [](json& b) { b.erase("yearId"); }, 422, "L'année académique est requise"},
      {"valid, no pass mark", [](json& b) { b["passingGrade"] = nullptr; }, 201, ""},
  };
  // Cases share one fixture; only the last one is valid, so only it may leave a policy behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name is part of the policy name, which keeps the names distinct across cases.
    json body = f.policy_body(std::string("Politique ") + c.name, json::array());
    c.change(body);
    auto answer = f.s.post(f.policies_path(), body, f.dean);
    EXPECT_EQ(answer.status, c.status) << answer.raw;
    // An empty message means only the status is checked, as for the valid case.
    if (!c.message.empty()) {
      EXPECT_TRUE(has_error(answer.body, c.message)) << answer.raw;
    }
  }
  // Only the saved one is stored, with its figures as sent.
  auto list = f.s.get(f.policies_path() + "?yearId=" + f.year, f.dean);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body["policies"].size(), 1u);
  const auto& p = list.body["policies"][0];
  EXPECT_EQ(p["formula"], "(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))");
  // A pass mark sent as null comes back null rather than a default.
  EXPECT_TRUE(p["passingGrade"].is_null());
  EXPECT_EQ(p["categories"][1]["slug"], "devoir");
  // The category maximum comes from Fixture::category's default of 20.
  EXPECT_DOUBLE_EQ(p["categories"][0]["defaultMaxGrade"].get<double>(), 20);
  EXPECT_TRUE(list.body["levelsByCycle"].is_object());
  EXPECT_FALSE(list.body["availableLevels"].empty());
}

// Creating a policy is open to the dean and the director, closed to the cashier and the teacher,
// and needs a token.
TEST(GradingHttp, PolicyAccess) {
  Fixture f;
  // No levels, so the two accepted creations cannot collide on a level and both are stored.
  const json body = f.policy_body("Collège", json::array());
  struct Case {
    const char* name;
    std::string token, school;
    int status;
  };
  const std::vector<Case> cases = {
      {"dean", f.dean, f.school, 201},         {"director", f.director, f.school, 201},
      {"cashier", f.cashier, f.school, 403},   {"teacher", f.teacher, f.school, 403},
      {"no token", "", f.school, 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json b = body;
    b["name"] = std::string("Politique ") + c.name;
    EXPECT_EQ(f.s.post(f.policies_path(c.school), b, c.token).status, c.status);
  }
  // Management reads, a teacher-only member does not.
  EXPECT_EQ(f.s.get(f.policies_path(), f.cashier).status, 200);
  EXPECT_EQ(f.s.get(f.policies_path(), f.teacher).status, 403);

  // Another school's policy is invisible: its deletion and its update answer 404.
  const std::string stranger_token = f.stranger();
  auto mine = f.s.post(f.policies_path(), f.policy_body("Lauréats", json::array()), f.dean).body;
  // A member of another school gets 404, not 403, for the first school's policies, so their
  // existence is not revealed.
  EXPECT_EQ(f.s.get(f.policies_path(), stranger_token).status, 404);
  EXPECT_EQ(f.del("/api/grading-policies/" + mine["id"].get<std::string>(), stranger_token).status, 404);
  json theirs = f.policy_body("Saint-Michel", json::array());
  // The stranger tries to update the first school's policy through the second school's path by
  // reusing its id.
  theirs["id"] = mine["id"];
  auto update = f.s.post(f.policies_path(f.other_school), theirs, stranger_token);
  EXPECT_EQ(update.status, 404) << update.raw;
  // Three policies remain: the two created by the dean and director cases plus the one named here,
  // so the stranger's delete removed nothing.
  EXPECT_EQ(f.s.get(f.policies_path(), f.dean).body["policies"].size(), 3u);  // dean, director, Lauréats
}

// A level may belong to one policy per year: the second policy claims 5e, already held, and is
// refused with 409.
TEST(GradingHttp, LevelCoveredByOnePolicyPerYear) {
  Fixture f;
  auto a = f.save_policy(f.policy_body("Premier cycle", json::array({"6e", "5e"})));
  auto conflict = f.s.post(f.policies_path(), f.policy_body("Autre", json::array({"4e", "5e"})), f.dean);
  EXPECT_EQ(conflict.status, 409);
  // The message names the holding policy between guillemets and shows the level by its label,
  // 5ème, not by its code 5e.
  EXPECT_NE(conflict.body["message"].get<std::string>().find("« Premier cycle »"), std::string::npos) << conflict.raw;
  EXPECT_NE(conflict.body["message"].get<std::string>().find("« 5ème »"), std::string::npos);

  // The policy itself keeps its levels on update, and a freed level can be taken.
  json update = f.policy_body("Premier cycle", json::array({"6e"}));
  update["id"] = a["id"];
  update["categories"][0]["id"] = a["categories"][0]["id"];
  auto updated = f.s.post(f.policies_path(), update, f.dean);
  // An update answers 200, where a creation answers 201.
  ASSERT_EQ(updated.status, 200) << updated.raw;
  EXPECT_EQ(updated.body["levels"], json::array({"6e"}));
  EXPECT_EQ(updated.body["categories"][0]["id"], a["categories"][0]["id"]);
  // With 5e freed, the same policy that was refused earlier is now saved.
  f.save_policy(f.policy_body("Autre", json::array({"4e", "5e"})));
  auto list = f.s.get(f.policies_path() + "?yearId=" + f.year, f.dean).body;
  // Compared as an ordered array: the service must list 6e, 5e, 4e, not the order in which
  // policies were saved (6e, then 4e and 5e).
  EXPECT_EQ(list["assignedLevels"], json::array({"6e", "5e", "4e"}));
}

// A category that an assessment uses, and the policy that holds it, cannot be removed; an unused
// category can.
TEST(GradingHttp, UsedCategoryOrPolicyIsKept) {
  Fixture f;
  auto ids = f.class_policy();
  // The assessment uses devoir, so interro stays unused throughout.
  const std::string assessment = f.create_assessment(ids["devoir"]);
  ASSERT_FALSE(assessment.empty());
  const std::string policy_path = "/api/grading-policies/" + ids["policy"];

  // Dropping the used category, or the whole policy, is refused; the unused one may go.
  json without_devoir = f.policy_body("Politique de la classe", json::array({f.level}), "AVG(ALL)");
  without_devoir["id"] = ids["policy"];
  // The update keeps only interro, with its id, which drops the used devoir category and must be
  // refused with 409 naming it.
  without_devoir["categories"] = json::array({Fixture::category("Interrogation", "interro")});
  without_devoir["categories"][0]["id"] = ids["interro"];
  auto refused = f.s.post(f.policies_path(), without_devoir, f.dean);
  EXPECT_EQ(refused.status, 409);
  EXPECT_NE(refused.body["message"].get<std::string>().find("« Devoir »"), std::string::npos) << refused.raw;
  EXPECT_EQ(f.del(policy_path, f.dean).status, 409);

  // Keeping devoir by its id while renaming it, and dropping the unused interro, is accepted.
  json without_interro = without_devoir;
  without_interro["categories"] = json::array({Fixture::category("Devoir surveillé", "devoir")});
  without_interro["categories"][0]["id"] = ids["devoir"];
  auto kept = f.s.post(f.policies_path(), without_interro, f.dean);
  ASSERT_EQ(kept.status, 200) << kept.raw;
  EXPECT_EQ(kept.body["categories"].size(), 1u);
  // The assessment shows the new name, so it follows the category by id rather than keeping a copy
  // of the old name.
  EXPECT_EQ(f.s.get("/api/courses/" + f.course + "/classrooms/" + f.classroom + "/assessments?periodId=" + f.period,
                    f.teacher)
                .body["items"][0]["category"]["name"],
            "Devoir surveillé");

  // Once the assessment is gone (with its grades), the policy can be deleted.
  ASSERT_EQ(f.save_grades(assessment, json::array({Fixture::grade(f.pupils[0], 12)})).status, 200);
  EXPECT_EQ(f.del("/api/assessments/" + assessment, f.teacher).status, 200);
  EXPECT_EQ(f.stored_grades(assessment), 0);
  // With no assessment left, the policy deletes; a second delete finds nothing and answers 404.
  EXPECT_EQ(f.del(policy_path, f.dean).status, 200);
  EXPECT_EQ(f.del(policy_path, f.dean).status, 404);
}

// A period holding an assessment is reported as not deletable, and a period list that leaves it
// out is refused.
TEST(GradingHttp, AnAssessedPeriodIsKept) {
  Fixture f;
  auto ids = f.class_policy();
  ASSERT_FALSE(f.create_assessment(ids["interro"]).empty());
  const std::string path = "/api/schools/" + f.school + "/academic-periods?yearId=" + f.year;
  auto read = f.s.get(path, f.dean);
  ASSERT_EQ(read.status, 200) << read.raw;
  json kept = json::array();
  // Only the fixture period carries the assessment; every other period must be deletable and is
  // kept in the list sent back.
  for (const auto& p : read.body["items"]) {
    if (p["id"] == f.period) {
      EXPECT_EQ(p["assessmentsCount"], 1);
      EXPECT_FALSE(p["canDelete"]);
    } else {
      EXPECT_TRUE(p["canDelete"]);
      kept.push_back(p);
    }
  }
  // Removing the period would take its assessments and grades with it: refused.
  auto removed = f.s.request("PUT", "/api/schools/" + f.school + "/academic-periods",
                             json{{"yearId", f.year}, {"periods", kept}}, bearer(f.dean));
  EXPECT_EQ(removed.status, 422) << removed.raw;
  // Checked in the table directly: the period row is still there after the refusal.
  EXPECT_EQ(f.s.app().db->query_one("SELECT COUNT(*) AS n FROM academic_periods WHERE id = ?", {f.period})->integer("n"),
            1);
}

// Only the teacher who holds the slot may create an assessment for it; wrong ownership answers
// 403, foreign or unknown targets 404, bad figures 422.
TEST(GradingHttp, AssessmentOwnership) {
  Fixture f;
  auto ids = f.class_policy();
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::string token;
    int status;
  };
  // The lambdas capture the fixture by reference so they can read the outsider's membership and
  // query the second school's period at call time.
  const std::vector<Case> cases = {
      {"another teacher's membershipId", [&](json& b) { b["membershipId"] = f.outsider_member; }, f.teacher, 403},
      {"a teacher who does not teach the course", [](json&) {}, f.outsider, 403},
      {"management does not create", [](json& b) { b.erase("membershipId"); }, f.dean, 403},
      {"a course the teacher has not there", [](json& b) { b["courseId"] = "PHILO_X"; }, f.teacher, 404},
      {"another school's period", [&](json& b) {
         // Any period of the second school; that school must have at least one in the seed data.
         b["periodId"] = f.s.app().db->query_one("SELECT id FROM academic_periods WHERE school_id = ? LIMIT 1",
                                                 {f.other_school})->text("id");
       }, f.teacher, 404},
      {"unknown class", [](json& b) { b["classroomId"] = "00000000-0000-4000-8000-000000000000"; }, f.teacher, 404},
      {"zero maximum", [](json& b) { b["maxGrade"] = 0; }, f.teacher, 422},
      {"negative coefficient", [](json& b) { b["coefficient"] = -1; }, f.teacher, 422},
      {"blank title", [](json& b) { b["title"] = " "; }, f.teacher, 422},
      {"no token", [](json&) {}, "", 401},
      {"the teacher, own membership", [](json&) {}, f.teacher, 201},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json body = f.assessment_body(ids["interro"]);
    c.change(body);
    auto answer = f.s.post("/api/assessments", body, c.token);
    EXPECT_EQ(answer.status, c.status) << answer.raw;
  }
  auto list = f.s.get("/api/courses/" + f.course + "/classrooms/" + f.classroom + "/assessments?periodId=" + f.period,
                      f.teacher);
  ASSERT_EQ(list.status, 200);
  // One item proves that only the last, valid case stored an assessment.
  ASSERT_EQ(list.body["items"].size(), 1u);
  const std::string id = list.body["items"][0]["id"];
  // A new assessment has no grades yet.
  EXPECT_EQ(list.body["items"][0]["gradesCount"], 0);
  EXPECT_EQ(list.body["items"][0]["category"]["slug"], "interro");

  // Reads: the teacher and the management; changes: the teacher only.
  EXPECT_EQ(f.s.get("/api/assessments/" + id + "/grades", f.dean).status, 200);
  EXPECT_EQ(f.s.get("/api/assessments/" + id + "/grades", f.outsider).status, 403);
  EXPECT_EQ(f.s.patch("/api/assessments/" + id, json{{"title", "Autre"}}, f.outsider).status, 403);
  EXPECT_EQ(f.save_grades(id, json::array({Fixture::grade(f.pupils[0], 10)}), f.dean).status, 403);
  EXPECT_EQ(f.del("/api/assessments/" + id, f.outsider).status, 403);

  // The same creation replayed with its idempotency key is stored once.
  json body = f.assessment_body(ids["devoir"]);
  // The same key on two identical posts must yield one stored assessment and the same id in both
  // answers.
  auto first = f.s.post("/api/assessments", body, f.teacher, {{"X-Idempotency-Key", "assessment-once-1"}});
  auto replay = f.s.post("/api/assessments", body, f.teacher, {{"X-Idempotency-Key", "assessment-once-1"}});
  EXPECT_EQ(first.status, 201);
  EXPECT_EQ(replay.body["id"], first.body["id"]);
  // Two items: the one from the cases above and the devoir one created once despite the replay.
  EXPECT_EQ(f.s.get("/api/courses/" + f.course + "/classrooms/" + f.classroom + "/assessments?periodId=" + f.period,
                    f.teacher)
                .body["items"]
                .size(),
            2u);
}

// For a member of another school, every grading route on the first school's data answers 404,
// creation included.
TEST(GradingHttp, AnotherSchoolSeesNothing) {
  Fixture f;
  auto ids = f.class_policy();
  const std::string id = f.create_assessment(ids["interro"]);
  const std::string token = f.stranger();
  EXPECT_EQ(f.s.get("/api/assessments/" + id + "/grades", token).status, 404);
  EXPECT_EQ(f.s.patch("/api/assessments/" + id, json{{"title", "x"}}, token).status, 404);
  EXPECT_EQ(f.del("/api/assessments/" + id, token).status, 404);
  EXPECT_EQ(f.s.get("/api/classrooms/" + f.classroom + "/grading-policy", token).status, 404);
  EXPECT_EQ(f.s.get("/api/courses/" + f.course + "/classrooms/" + f.classroom + "/averages?periodId=" + f.period, token)
                .status,
            404);
  EXPECT_EQ(f.s.post("/api/assessments", f.assessment_body(ids["interro"]), token).status, 404);
}

// The assessment's maximum is 10; grades are checked against this stored maximum, not against the
// category's /20 default.
TEST(GradingHttp, GradeBoundsAgainstTheStoredMaximum) {
  Fixture f;
  auto ids = f.class_policy();
  const std::string id = f.create_assessment(ids["interro"], 10);
  const std::string pupil = f.pupils[0];
  struct Case {
    const char* name;
    json value;
    bool absent;
    int status;
    json stored;  // the value read back after a success
  };
  // Cases run in order on the same pupil and the same assessment, so each successful save replaces
  // the previous grade.
  const std::vector<Case> cases = {
      {"the maximum", 10, false, 200, 10},
      {"above the maximum", 10.01, false, 422, nullptr},
      {"negative", -1, false, 422, nullptr},
      {"three decimals", 7.125, false, 422, nullptr},
      {"text", "8", false, 422, nullptr},
      {"two decimals", 7.25, false, 200, 7.25},
      {"zero", 0, false, 200, 0},
      {"absent drops the value", 9, true, 200, nullptr},
      {"null and present removes the grade", nullptr, false, 200, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = f.save_grades(id, json::array({Fixture::grade(pupil, c.value, c.absent)}));
    EXPECT_EQ(answer.status, c.status) << answer.raw;
    // A refused save is not read back; the grade from the last successful case stays in place.
    if (c.status != 200) continue;
    // Row 0 belongs to pupils[0], the pupil graded here, because the service lists pupils in the
    // fixture's order.
    auto row = f.grades_of(id)[0];
    EXPECT_EQ(row["studentId"], pupil);
    EXPECT_EQ(row["value"], c.stored);
    EXPECT_EQ(row["isAbsent"], c.absent);
  }
  // After the last case no grade row is left, though the pupil still appears in the list with a
  // null value.
  EXPECT_EQ(f.stored_grades(id), 0);  // the last case removed it

  // The maximum cannot go below a grade already given.
  ASSERT_EQ(f.save_grades(id, json::array({Fixture::grade(pupil, 9)})).status, 200);
  // A grade of 9 is stored, so a maximum of 8.5 is refused while 9, equal to the grade, is
  // accepted.
  auto lowered = f.s.patch("/api/assessments/" + id, json{{"maxGrade", 8.5}}, f.teacher);
  EXPECT_EQ(lowered.status, 422) << lowered.raw;
  auto fits = f.s.patch("/api/assessments/" + id, json{{"maxGrade", 9}, {"coefficient", 2}}, f.teacher);
  ASSERT_EQ(fits.status, 200) << fits.raw;
  EXPECT_DOUBLE_EQ(fits.body["maxGrade"].get<double>(), 9);
  EXPECT_DOUBLE_EQ(fits.body["coefficient"].get<double>(), 2);
  EXPECT_EQ(fits.body["gradesCount"], 1);
  // A zero coefficient is refused on update as it is on creation.
  EXPECT_EQ(f.s.patch("/api/assessments/" + id, json{{"coefficient", 0}}, f.teacher).status, 422);
}

// A grade list is validated as a whole: one bad row makes the whole save fail with 422 and nothing
// stored.
TEST(GradingHttp, GradeListWithOneBadRowWritesNothing) {
  Fixture f;
  auto ids = f.class_policy();
  const std::string id = f.create_assessment(ids["interro"]);
  // A student with no registration in this class in any year, so the service cannot find them
  // among the class's pupils.
  const std::string stranger = f.s.app().db->query_one(
      "SELECT id FROM students WHERE id NOT IN (SELECT student_id FROM registrations WHERE classroom_id = ?) LIMIT 1",
      {f.classroom})->text("id");
  struct Case {
    const char* name;
    json bad_row;
  };
  const std::vector<Case> cases = {
      {"a pupil of another class", Fixture::grade(stranger, 12)},
      {"a grade above the maximum", Fixture::grade(f.pupils[2], 21)},
      {"a grade with three decimals", Fixture::grade(f.pupils[2], 12.001)},
      {"a row without pupil", json{{"value", 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each list holds two valid rows before the bad one, so a save that wrote row by row would
    // leave grades behind.
    auto answer = f.save_grades(
        id, json::array({Fixture::grade(f.pupils[0], 12), Fixture::grade(f.pupils[1], nullptr, true), c.bad_row}));
    EXPECT_EQ(answer.status, 422) << answer.raw;
    EXPECT_EQ(f.stored_grades(id), 0);
  }
  // The same list without the bad row is saved whole; a later row for a pupil wins.
  auto saved = f.save_grades(id, json::array({Fixture::grade(f.pupils[0], 12), Fixture::grade(f.pupils[1], nullptr, true),
                                              Fixture::grade(f.pupils[0], 13.5)}));
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.body["savedCount"], 2);
  auto rows = f.grades_of(id);
  // The list holds every pupil, graded or not; a pupil without a grade has a null gradeId, as
  // pupils[2] shows.
  EXPECT_EQ(rows.size(), f.pupils.size());
  EXPECT_EQ(rows[0]["value"], 13.5);
  EXPECT_TRUE(rows[0]["gradeId"].is_string());
  EXPECT_EQ(rows[1]["isAbsent"], true);
  EXPECT_TRUE(rows[2]["gradeId"].is_null());
}

// Four assessments on three pupils checked against averages worked out by hand; the figures are
// compared exactly, so the service must return them rounded to two decimals.
TEST(GradingHttp, AveragesOnASmallClass) {
  Fixture f;
  ASSERT_GE(f.pupils.size(), 3u);
  // interro and devoir through the general-education formula, on /20.
  auto ids = f.class_policy("(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))");
  const std::string i1 = f.create_assessment(ids["interro"]);
  const std::string i2 = f.create_assessment(ids["interro"], 10, 2);  // on /10, coefficient 2
  const std::string d1 = f.create_assessment(ids["devoir"]);
  const std::string d2 = f.create_assessment(ids["devoir"]);
  const auto& p = f.pupils;
  // Pupil 0: interro 12/20 (w1) and 8/10 → 16 (w2): 44/3 = 14.67; devoirs 8 and 14 → (14.67 + 22) / 3 = 12.22.
  // Pupil 1: interro 15 (the /10 one absent); one devoir 9: (15 + 9) / 2 = 12.
  // Pupil 2: only a devoir: the interro average is null, so the whole formula is.
  ASSERT_EQ(f.save_grades(i1, json::array({Fixture::grade(p[0], 12), Fixture::grade(p[1], 15)})).status, 200);
  ASSERT_EQ(f.save_grades(i2, json::array({Fixture::grade(p[0], 8), Fixture::grade(p[1], nullptr, true)})).status, 200);
  ASSERT_EQ(f.save_grades(d1, json::array({Fixture::grade(p[0], 8), Fixture::grade(p[1], 9), Fixture::grade(p[2], 11)}))
                .status,
            200);
  ASSERT_EQ(f.save_grades(d2, json::array({Fixture::grade(p[0], 14)})).status, 200);

  // The class average is the mean of the two non-null averages: (12.22 + 12) / 2 = 12.11.
  const std::string path = "/api/courses/" + f.course + "/classrooms/" + f.classroom + "/averages?periodId=" + f.period;
  auto answer = f.s.get(path, f.teacher);
  ASSERT_EQ(answer.status, 200) << answer.raw;
  const json& body = answer.body;
  EXPECT_EQ(body["policy"]["name"], "Politique de la classe");
  EXPECT_EQ(body["policy"]["passingGrade"], 10);
  std::map<std::string, json> by_student;
  for (const auto& s : body["students"]) by_student[s["studentId"]] = s;
  EXPECT_DOUBLE_EQ(by_student[p[0]]["average"].get<double>(), 12.22);
  // Pupil 1 has 2 grades, not 3: being absent on the /10 interro does not count as a grade.
  EXPECT_EQ(by_student[p[0]]["gradesCount"], 4);
  EXPECT_DOUBLE_EQ(by_student[p[1]]["average"].get<double>(), 12);
  EXPECT_EQ(by_student[p[1]]["gradesCount"], 2);
  // Pupil 2 has a grade but a null average, so they count in gradesCount yet not in
  // gradedStudents.
  EXPECT_TRUE(by_student[p[2]]["average"].is_null());
  EXPECT_EQ(by_student[p[2]]["gradesCount"], 1);
  // Any pupil beyond the third has no grade at all.
  if (p.size() > 3) {
    EXPECT_EQ(by_student[p[3]]["gradesCount"], 0);
  }
  // Two graded students out of all the class's pupils; highest and lowest are taken over the
  // non-null averages only.
  EXPECT_EQ(body["statistics"]["gradedStudents"], 2);
  EXPECT_EQ(body["statistics"]["totalStudents"], f.pupils.size());
  EXPECT_DOUBLE_EQ(body["statistics"]["classAverage"].get<double>(), 12.11);
  EXPECT_DOUBLE_EQ(body["statistics"]["highest"].get<double>(), 12.22);
  EXPECT_DOUBLE_EQ(body["statistics"]["lowest"].get<double>(), 12);
  // The management reads them too; a teacher of another course does not.
  EXPECT_EQ(f.s.get(path, f.dean).status, 200);
  EXPECT_EQ(f.s.get(path, f.outsider).status, 403);
}

// The class's policy is the one that covers its level, and the answer also carries the year's
// periods and a current period.
TEST(GradingHttp, ClassPolicyForItsTeachers) {
  Fixture f;
  const std::string path = "/api/classrooms/" + f.classroom + "/grading-policy";
  auto none = f.s.get(path, f.teacher);
  ASSERT_EQ(none.status, 200) << none.raw;
  EXPECT_TRUE(none.body["policy"].is_null());
  // The seed year of this class must have exactly three periods.
  EXPECT_EQ(none.body["periods"].size(), 3u);
  EXPECT_TRUE(none.body.contains("currentPeriodId"));
  // A policy of other levels does not cover the class; one of its level does.
  f.save_policy(f.policy_body("Ailleurs", json::array({f.level == "CP" ? "CE1" : "CP"})));
  EXPECT_TRUE(f.s.get(path, f.teacher).body["policy"].is_null());
  f.class_policy();
  auto covered = f.s.get(path, f.teacher).body;
  EXPECT_EQ(covered["policy"]["name"], "Politique de la classe");
  EXPECT_EQ(covered["policy"]["categories"].size(), 2u);
  // The current period may be null; when it is set, it must name an existing period.
  const std::string current = covered["currentPeriodId"].is_string() ? covered["currentPeriodId"].get<std::string>() : "";
  if (!current.empty()) {
    auto row = f.s.app().db->query_one("SELECT start_date, end_date FROM academic_periods WHERE id = ?", {current});
    EXPECT_TRUE(row.has_value());
  }
  EXPECT_EQ(f.s.get(path, f.dean).status, 200);
}

// The tester always answers 200 for a logged-in user; an invalid formula is reported in the body
// through valid and errors.
TEST(GradingHttp, FormulaTester) {
  Fixture f;
  struct Case {
    const char* name;
    json body;
    bool valid;
    json result;
    std::string error;
  };
  const json slugs = json::array({"interro", "devoir"});
  const std::vector<Case> cases = {
      {"worked check", {{"formula", "AVG(ALL)"}, {"categorySlugs", slugs},
                        {"testData", {{"interro", {12, 15}}, {"devoir", {8, 14}}}}}, true, 12.25, ""},
      {"general education", {{"formula", "(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))"},
                             {"categorySlugs", slugs}, {"testData", {{"interro", {12, 15}}, {"devoir", {8, 14}}}}},
       true, 11.83, ""},
      {"parses, no value", {{"formula", "AVG(devoir)"}, {"categorySlugs", slugs}, {"testData", {{"interro", {12}}}}},
       true, nullptr, ""},
      {"no data at all", {{"formula", "AVG(ALL)"}, {"categorySlugs", slugs}}, true, nullptr, ""},
      {"on /10", {{"formula", "interro * 2"}, {"categorySlugs", slugs}, {"gradeScale", "numerical_10"},
                  {"testData", {{"interro", {7}}}}}, true, 10, ""},
      {"unknown word", {{"formula", "AVG(examen)"}, {"categorySlugs", slugs}}, false, nullptr,
       "Identifiant inconnu : examen"},
      {"comma", {{"formula", "interro * 0,5"}, {"categorySlugs", slugs}}, false, nullptr,
       "Utilisez le point comme séparateur décimal"},
  };
  // Each case is posted as the dean; result is compared as JSON, so null and a number are told
  // apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = f.s.post("/api/grading/test-formula", c.body, f.dean);
    ASSERT_EQ(answer.status, 200) << answer.raw;
    EXPECT_EQ(answer.body["valid"], c.valid);
    EXPECT_EQ(answer.body["result"], c.result);
    if (!c.error.empty()) {
      EXPECT_EQ(answer.body["errors"][0], c.error);
    }
  }
  // Without a token the tester answers 401 before looking at the body.
  EXPECT_EQ(f.s.post("/api/grading/test-formula", json{{"formula", "1"}}, "").status, 401);
}

}  // namespace grading_http_test
