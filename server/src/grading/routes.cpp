// Grading: the policies of a school and year (heads and dean), the formula tester, the
// class's policy for its teachers, assessments and their grades, and the subject
// averages of a course in a class.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/catalogue.hpp"
#include "classrooms/storage.hpp"
#include "grading/averages.hpp"
#include "grading/formula.hpp"
#include "grading/rules.hpp"
#include "grading/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"
#include "store/shared_state.hpp"
#include "timetables/storage.hpp"

namespace norvane::grading {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

const char* const kPolicyNotFound = "Politique de notation introuvable.";
const char* const kAssessmentNotFound = "Évaluation introuvable.";
const char* const kClassNotFound = "Classe introuvable.";
const char* const kPeriodNotFound = "Période introuvable.";
const char* const kNoPolicy = "Aucune politique de notation ne couvre le niveau de cette classe.";
const char* const kNotTeaching = "Vous n'enseignez pas cette matière dans cette classe.";

// Turns a stored amount in hundredths into its decimal JSON number through from_hundredths, and an
// absent amount into JSON null rather than 0, so a missing passing grade stays distinguishable
// from a zero one.
json number_or_null(const std::optional<std::int64_t>& hundredths) {
  return hundredths ? json(from_hundredths(*hundredths)) : json();
}

// Builds the policy as the editor and the class view read it; each category's stored hundredths
// become decimals, and the scale is sent both as its code and as the label from scale_label.
json policy_json(const ClassPolicy& p) {
  json categories = json::array();
  for (const auto& c : p.categories)
    categories.push_back({{"id", c.id},
                          {"name", c.name},
                          {"slug", c.slug},
                          {"defaultMaxGrade", from_hundredths(c.default_max_grade_hundredths)},
                          {"defaultCoefficient", from_hundredths(c.default_coefficient_hundredths)}});
  return {{"id", p.id},
          {"yearId", p.year_id},
          {"name", p.name},
          {"gradeScale", p.grade_scale},
          {"gradeScaleLabel", scale_label(p.grade_scale)},
          {"scaleMax", p.scale_max},
          {"formula", p.formula_text},
          {"passingGrade", number_or_null(p.passing_grade_hundredths)},
          {"categories", std::move(categories)},
          {"levels", p.levels}};
}

json assessment_json(const Assessment& a) {
  return {{"id", a.id},
          {"title", a.title},
          {"date", a.date},
          {"maxGrade", from_hundredths(a.max_grade_hundredths)},
          {"coefficient", from_hundredths(a.coefficient_hundredths)},
          {"description", a.description ? json(*a.description) : json()},
          {"category", {{"id", a.category_id}, {"name", a.category_name}, {"slug", a.category_slug}}},
          {"gradesCount", a.grades_count},
          {"courseId", a.course_id},
          {"classroomId", a.classroom_id},
          {"periodId", a.period_id},
          {"membershipId", a.membership_id}};
}

bool is_management(const RequestContext& ctx) { return tests::management.passes(ctx.school().roles); }

// A number field with at most two decimals, in hundredths. Absent or null gives nullopt
// (refused when required); anything else that is not such a number is refused.
std::optional<std::int64_t> read_hundredths(const json& body, http::BodyReader& reader, const std::string& field,
                                            const std::string& label, bool required) {
  // A present but null field counts as absent, so a client can clear an optional amount such as
  // passingGrade by sending null; when the field is required, the failure is recorded on the
  // reader and the caller goes on with nullopt.
  if (!body.contains(field) || body[field].is_null()) {
    if (required) reader.fail(field, label + " est requis.");
    return std::nullopt;
  }
  const json& v = body[field];
  // Only a JSON number reaches to_hundredths; a string such as "12.5" falls through to the same
  // refusal as a number that to_hundredths rejects.
  if (v.is_number()) {
    if (auto h = to_hundredths(v.get<double>())) return h;
  }
  reader.fail(field, label + " doit être un nombre avec au plus deux décimales.");
  return std::nullopt;
}

std::optional<std::string> read_description(http::BodyReader& reader) {
  // An empty description is returned as nullopt, so the stored assessment has no description
  // rather than an empty one.
  auto text = reader.text("description", {.label = "Description", .max_length = 2000});
  if (text && text->empty()) return std::nullopt;
  return text;
}

// ---------------------------------------------------------------------------------------
// Policies

std::optional<setup::AcademicYear> year_of_query(RequestContext& ctx, store::Database& db) {
  // A yearId that is present but empty is treated like an absent one, and the lookup falls back to
  // the year in progress; that fallback can itself be nullopt, in which case the caller lists no
  // policies.
  if (auto wanted = ctx.query("yearId"); wanted && !wanted->empty()) {
    auto year = setup::find_academic_year(db, *wanted);
    if (!year) http::not_found("Année académique introuvable.");
    return year;
  }
  return setup::current_academic_year(db);
}

// GET /api/schools/{schoolId}/grading-policy?yearId: the school's policies of the year
// (the year in progress by default) with the levels catalogue the editor needs.
Reply list_policies(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    const std::string& school_id = ctx.school().school_id;
    auto year = year_of_query(ctx, db);
    json policies = json::array();
    std::vector<std::string> assigned;
    if (year)
      for (const auto& p : policies_of(db, school_id, year->id)) {
        assigned.insert(assigned.end(), p.levels.begin(), p.levels.end());
        policies.push_back(policy_json(p));
      }
    // ordered_json keeps keys in insertion order, so the cycles and levels reach the client in
    // catalogue order instead of the alphabetical order of plain json.
    nlohmann::ordered_json by_cycle = nlohmann::ordered_json::object(),
                           cycle_labels = nlohmann::ordered_json::object(),
                           level_labels = nlohmann::ordered_json::object();
    for (const auto& cycle : classrooms::cycles()) {
      by_cycle[cycle.code] = cycle.levels;
      cycle_labels[cycle.code] = cycle.label;
    }
    for (const auto& level : classrooms::levels()) level_labels[level.code] = level.label;
    // Walking the catalogue instead of `assigned` gives the assigned levels in catalogue order,
    // each at most once, and drops any stored code the catalogue does not know.
    std::vector<std::string> assigned_ordered;
    for (const auto& level : classrooms::levels())
      if (std::find(assigned.begin(), assigned.end(), level.code) != assigned.end())
        assigned_ordered.push_back(level.code);
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["yearId"] = year ? nlohmann::ordered_json(year->id) : nlohmann::ordered_json();
    // policy_json builds plain json, so it is re-parsed into ordered_json to fit in the ordered
    // reply; the policies' own keys keep the order plain json gave them.
    out["policies"] = nlohmann::ordered_json::parse(policies.dump());
    out["assignedLevels"] = assigned_ordered;
    out["availableLevels"] = school_levels(db, school_id);
    out["levelLabels"] = std::move(level_labels);
    out["levelsByCycle"] = std::move(by_cycle);
    out["cycleLabels"] = std::move(cycle_labels);
    // The ordered object is serialized here and sent as a raw body, so the insertion order built
    // above reaches the client.
    return Reply::raw_body(200, out.dump(), "application/json; charset=utf-8");
  });
}

// The categories of a policy body; a malformed entry is refused at once.
std::vector<CategoryInput> read_categories(const json& body, http::BodyReader& reader) {
  std::vector<CategoryInput> out;
  // A missing or non-array list is refused; an empty array passes this check and is left to
  // policy_problems.
  if (!body.contains("categories") || !body["categories"].is_array()) {
    reader.fail("categories", "Au moins une catégorie est requise.");
    return out;
  }
  for (std::size_t i = 0; i < body["categories"].size(); ++i) {
    const json& c = body["categories"][i];
    const std::string at = "categories[" + std::to_string(i) + "]";
    if (!c.is_object()) {
      reader.fail(at, "Chaque catégorie doit être un objet.");
      continue;
    }
    // Each entry has its own reader so that a failing field can be reported under the entry's
    // path, such as "categories[2]", on the outer reader.
    http::BodyReader fields(c);
    CategoryInput input;
    // A null or absent id marks a new category; a non-string id is refused on the outer reader,
    // under "categories[i].id".
    if (c.contains("id") && !c["id"].is_null()) {
      if (c["id"].is_string()) input.id = c["id"].get<std::string>();
      else reader.fail(at + ".id", "Identifiant de catégorie invalide.");
    }
    input.name = fields.text("name", {.label = "Nom de la catégorie", .max_length = 100}).value_or("");
    input.slug = fields.text("slug", {.label = "Identifiant", .max_length = 50}).value_or("");
    // The 0 fallbacks only fill the input when the field failed, and that failure is already
    // recorded, so the outer reader's finish() refuses the body before a 0 is used.
    input.default_max_grade_hundredths =
        read_hundredths(c, fields, "defaultMaxGrade", "La note maximale", true).value_or(0);
    input.default_coefficient_hundredths =
        read_hundredths(c, fields, "defaultCoefficient", "Le coefficient", true).value_or(0);
    if (!fields.ok()) {
      // finish() throws the entry's collected problems as an ApiError; catching it turns them into
      // a single message on the outer reader, so later entries are still checked and every bad
      // entry is reported together.
      try {
        fields.finish();
      } catch (const http::ApiError& e) {
        reader.fail(at, e.message());
      }
    }
    // An entry with bad fields is still pushed; only non-object entries are skipped.
    out.push_back(std::move(input));
  }
  return out;
}

std::vector<std::string> read_levels(const json& body, http::BodyReader& reader) {
  std::vector<std::string> out;
  // Absent or null levels give an empty list, a policy covering no level; non-string entries are
  // refused while the valid ones are still collected.
  if (!body.contains("levels") || body["levels"].is_null()) return out;
  if (!body["levels"].is_array()) {
    reader.fail("levels", "Les niveaux doivent être une liste.");
    return out;
  }
  for (const auto& l : body["levels"]) {
    if (!l.is_string()) {
      reader.fail("levels", "Chaque niveau doit être donné par son code.");
      continue;
    }
    out.push_back(l.get<std::string>());
  }
  return out;
}

// POST /api/schools/{schoolId}/grading-policy: creates the policy, or updates the one
// named by `id`.
Reply save(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  std::optional<std::string> id;
  // The presence of a string id selects update over create, and it also decides below whether
  // yearId is required, which status is returned and which message is sent.
  if (body.contains("id") && !body["id"].is_null()) {
    if (body["id"].is_string()) id = body["id"].get<std::string>();
    else reader.fail("id", "Identifiant de politique invalide.");
  }
  // yearId is required only on creation; on update an absent yearId keeps the stored year, and a
  // different one is refused after the policy is loaded.
  auto year_id = reader.text("yearId", {.label = "Année académique", .required = !id, .max_length = 64,
                                        .required_message = "L'année académique est requise."});
  PolicyInput input;
  input.name = reader.text("name", {.label = "Nom", .max_length = 100}).value_or("");
  input.grade_scale = reader.text("gradeScale", {.label = "Échelle de notation", .max_length = 30}).value_or("");
  input.formula = reader.text("formula", {.label = "Formule", .max_length = 2000}).value_or("");
  input.passing_grade_hundredths = read_hundredths(body, reader, "passingGrade", "La moyenne de passage", false);
  input.categories = read_categories(body, reader);
  input.levels = read_levels(body, reader);
  // Shape errors stop here, before policy_problems checks the content, so policy_problems always
  // sees a fully read input.
  reader.finish();

  auto problems = policy_problems(input);
  if (!problems.ok()) {
    json errors = json::object();
    // A field with several problems keeps only its first message; the reply's top message is the
    // first field problem, or, when there is none, the joined formula errors.
    for (const auto& [field, message] : problems.fields)
      if (!errors.contains(field)) errors[field] = message;
    std::string message = problems.fields.empty() ? "" : problems.fields.front().second;
    if (!problems.formula_errors.empty()) {
      std::string joined;
      // Formula errors are joined with ", " into one string for errors.formula and also sent
      // unjoined as formulaErrors, so a client can show them either way.
      for (const auto& e : problems.formula_errors) joined += (joined.empty() ? "" : ", ") + e;
      errors["formula"] = joined;
      if (message.empty()) message = "Formule invalide : " + joined;
    }
    http::unprocessable(message, json{{"errors", errors}, {"formulaErrors", problems.formula_errors}});
  }

  std::string year;
  std::optional<ClassPolicy> current;
  if (id) {
    current = find_policy(db, *id);
    // A policy of another school is answered as not found, exactly like a missing one.
    if (!current || current->school_id != school_id) http::not_found(kPolicyNotFound);
    year = current->year_id;
    if (year_id && !year_id->empty() && *year_id != year)
      http::unprocessable("L'année d'une politique ne change pas.",
                          json{{"errors", {{"yearId", "L'année d'une politique ne change pas."}}}});
  } else {
    // On creation year_id is set, because finish() above refuses a body without it when no id is
    // given.
    if (!setup::find_academic_year(db, *year_id))
      http::unprocessable("Année académique introuvable.", json{{"errors", {{"yearId", "Année académique introuvable."}}}});
    year = *year_id;
  }

  // The checks that read other policies and their assessments come after lock_policies for this
  // school and year, and the write follows them.
  lock_policies(db, school_id, year);
  if (current) {
    // A category id sent in the body must belong to the policy being updated, so categories cannot
    // be moved between policies.
    for (const auto& c : input.categories)
      if (c.id && std::none_of(current->categories.begin(), current->categories.end(),
                               [&](const PolicyCategory& known) { return known.id == *c.id; }))
        http::unprocessable("Cette catégorie n'appartient pas à la politique.",
                            json{{"errors", {{"categories", "Cette catégorie n'appartient pas à la politique."}}}});
    // A stored category that is absent from the body is removed by the save; this is refused as a
    // conflict when any assessment uses it, and allowed otherwise.
    for (const auto& known : current->categories) {
      const bool kept = std::any_of(input.categories.begin(), input.categories.end(),
                                    [&](const CategoryInput& c) { return c.id && *c.id == known.id; });
      if (!kept && assessments_in_category(db, known.id) > 0)
        http::conflict("La catégorie « " + known.name +
                       " » est utilisée par des évaluations : elle ne peut pas être retirée.");
    }
  }
  // Passing the policy's own id lets level_taken ignore the levels this policy already holds; the
  // conflict names the level by its catalogue label, or by its raw code when the catalogue lacks
  // it.
  if (auto taken = level_taken(db, school_id, year, input.levels, id)) {
    const auto* level = classrooms::find_level(taken->first);
    http::conflict("Le niveau « " + (level ? level->label : taken->first) +
                   " » est déjà couvert par la politique « " + taken->second + " ».");
  }
  const std::string saved = save_policy(db, school_id, year, id, input);
  // The reply is read back from the store after saving, so it carries the generated ids of new
  // categories.
  json out = policy_json(*find_policy(db, saved));
  out["message"] = id ? "Politique mise à jour" : "Politique créée";
  return Reply(out, id ? 200 : 201);
}

// DELETE /api/grading-policies/{policyId}
Reply remove_policy(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& id = ctx.param("policyId");
  auto policy = find_policy(db, id);
  if (!policy) http::not_found(kPolicyNotFound);
  // The usage count is read after lock_policies, so the deletion follows the check for this school
  // and year.
  lock_policies(db, policy->school_id, policy->year_id);
  if (assessments_in_policy(db, id) > 0)
    http::conflict("La politique « " + policy->name +
                   " » est utilisée par des évaluations : elle ne peut pas être supprimée.");
  delete_policy(db, id);
  return json{{"message", "Politique supprimée"}};
}

// POST /api/grading/test-formula: the formula over values already on the scale, each of
// weight 1. A formula that parses but gives no value is valid with a null result.
Reply test_formula(RequestContext& ctx) {
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  // trim is off so the formula is parsed exactly as typed, and any error is reported against the
  // text the user sees.
  auto formula = reader.text("formula", {.label = "Formule", .max_length = 2000, .trim = false});
  std::vector<std::string> slugs;
  if (body.contains("categorySlugs") && !body["categorySlugs"].is_null()) {
    if (!body["categorySlugs"].is_array()) reader.fail("categorySlugs", "Les identifiants doivent être une liste.");
    else
      for (const auto& s : body["categorySlugs"]) {
        if (s.is_string()) slugs.push_back(s.get<std::string>());
        else reader.fail("categorySlugs", "Chaque identifiant doit être un texte.");
      }
  }
  std::map<std::string, std::vector<GradeValue>> grades;
  if (body.contains("testData") && !body["testData"].is_null()) {
    if (!body["testData"].is_object()) {
      reader.fail("testData", "Les valeurs de test doivent être données par catégorie.");
    } else {
      // Each listed value becomes a grade of weight 1; for example categorySlugs ["devoirs"],
      // testData {"devoirs": [12, 16]} and formula AVG(devoirs) give (12·1 + 16·1) / 2 = 14; a
      // testData key missing from categorySlugs is ignored by evaluate.
      for (const auto& [slug, values] : body["testData"].items()) {
        if (!values.is_array()) {
          reader.fail("testData", "Les valeurs de « " + slug + " » doivent être une liste de nombres.");
          continue;
        }
        auto& list = grades[slug];
        for (const auto& v : values) {
          // NaN and infinities are refused here, so the evaluation only ever sees finite values.
          if (!v.is_number() || !std::isfinite(v.get<double>()))
            reader.fail("testData", "Les valeurs de « " + slug + " » doivent être des nombres.");
          else list.push_back({v.get<double>(), 1.0});
        }
      }
    }
  }
  // An absent gradeScale falls back to numerical_20 below, that is a maximum of 20 for the clamp.
  auto scale = reader.one_of("gradeScale", kGradeScales, "Échelle de notation", false);
  reader.finish();
  // A formula that fails to parse is still a 200 reply, with valid false and its errors, not an
  // HTTP error.
  auto parsed = parse_formula(formula.value_or(""), slugs);
  json out = json::object();
  out["valid"] = parsed.formula.has_value();
  out["errors"] = parsed.errors;
  out["result"] = nullptr;
  if (parsed.formula)
    if (auto result = evaluate(*parsed.formula, grades, scale_max_of(scale.value_or("numerical_20"))))
      out["result"] = *result;
  return out;
}

// ---------------------------------------------------------------------------------------
// The class's policy, assessments, grades and averages

// The management of the school may read; a teacher must hold a slot of the course in the
// class for the year.
void require_course_teacher(RequestContext& ctx, store::Database& db, const std::string& classroom_id,
                            const std::string& course_id, const std::string& year_id, bool reading) {
  // Management may only read; writing needs a teaching slot for this course and class in the year,
  // whoever the caller is.
  if (reading && is_management(ctx)) return;
  if (teaches_course(db, ctx.school().membership_id, classroom_id, course_id, year_id)) return;
  http::forbidden(kNotTeaching);
}

PeriodRow period_of_school(store::Database& db, const std::optional<std::string>& period_id,
                           const std::string& school_id) {
  // A missing or empty period is a 422, while an unknown period or one of another school is a 404,
  // so periods of other schools cannot be told apart from missing ones.
  if (!period_id || period_id->empty())
    http::unprocessable("La période est requise.", json{{"errors", {{"periodId", "La période est requise."}}}});
  auto period = find_period(db, *period_id);
  if (!period || period->school_id != school_id) http::not_found(kPeriodNotFound);
  return *period;
}

// GET /api/classrooms/{id}/grading-policy: the policy covering the class in the year in
// progress (null when none does), the year's periods and the one holding the school's today.
Reply classroom_policy_read(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    const std::string& classroom_id = ctx.param("id");
    auto year = setup::current_academic_year(db);
    // Management always gets through; anyone else needs a teaching slot in the class in the year
    // in progress, and with no year in progress they are refused.
    if (!is_management(ctx) &&
        !(year && timetables::teaches_in_classroom(db, ctx.school().membership_id, classroom_id, year->id)))
      http::forbidden("Vous n'enseignez pas dans cette classe.");
    json out = json::object();
    out["policy"] = nullptr;
    out["periods"] = json::array();
    out["currentPeriodId"] = nullptr;
    if (year) {
      if (auto policy = classroom_policy(db, classroom_id, year->id)) out["policy"] = policy_json(*policy);
      const std::string today = setup::school_today(db, ctx.school().school_id);
      for (const auto& p : periods_of_year(db, ctx.school().school_id, year->id)) {
        out["periods"].push_back(
            {{"id", p.id}, {"name", p.name}, {"startDate", p.start_date}, {"endDate", p.end_date}});
        // The dates are compared as strings, so this holds only while they share one fixed-width,
        // year-first format; both ends are inclusive, and if periods overlap, the last one listed
        // wins.
        if (p.start_date <= today && today <= p.end_date) out["currentPeriodId"] = p.id;
      }
    }
    return Reply(out);
  });
}

// GET /api/courses/{courseId}/classrooms/{classroomId}/assessments?periodId
Reply list_assessments(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    const std::string& classroom_id = ctx.param("classroomId");
    const std::string& course_id = ctx.param("courseId");
    auto period = period_of_school(db, ctx.query("periodId"), ctx.school().school_id);
    // The teacher check uses the year of the requested period, so a teacher of a past year can
    // still read that year's assessments.
    require_course_teacher(ctx, db, classroom_id, course_id, period.year_id, true);
    json items = json::array();
    for (const auto& a : assessments_of(db, classroom_id, course_id, period.id)) items.push_back(assessment_json(a));
    return Reply(json{{"items", std::move(items)}});
  });
}

// The category named in a body: one of the policy covering the class in the period's year.
PolicyCategory category_of_class(store::Database& db, const std::string& classroom_id, const std::string& year_id,
                                 const std::string& category_id) {
  auto policy = classroom_policy(db, classroom_id, year_id);
  // A class on a level that no policy of the year covers cannot have assessments; its category is
  // refused with kNoPolicy.
  if (!policy) http::unprocessable(kNoPolicy);
  for (const auto& c : policy->categories)
    if (c.id == category_id) return c;
  http::unprocessable("Cette catégorie n'appartient pas à la politique de notation de la classe.",
                      json{{"errors", {{"categoryId", "Catégorie inconnue pour cette classe."}}}});
}

// POST /api/assessments
Reply create_assessment(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  // All fields are read and every problem collected before any lookup, so a bad body is reported
  // whole and touches no stored data.
  auto classroom_id = reader.text("classroomId", {.label = "Classe", .required = true, .max_length = 64});
  auto course_id = reader.text("courseId", {.label = "Matière", .required = true, .max_length = 64});
  auto period_id = reader.text("periodId", {.label = "Période", .required = true, .max_length = 64});
  auto category_id = reader.text("categoryId", {.label = "Catégorie", .required = true, .max_length = 64});
  auto membership_id = reader.text("membershipId", {.label = "Enseignant", .max_length = 64});
  auto title = reader.text("title", {.label = "Titre", .required = true, .max_length = 200,
                                     .required_message = "Le titre est requis"});
  auto date = reader.date("date", "Date", true);
  auto max_grade = read_hundredths(body, reader, "maxGrade", "La note maximale", true);
  auto coefficient = read_hundredths(body, reader, "coefficient", "Le coefficient", true);
  auto description = read_description(reader);
  if (max_grade)
    if (auto problem = max_grade_problem(*max_grade)) reader.fail("maxGrade", *problem);
  if (coefficient)
    if (auto problem = coefficient_problem(*coefficient)) reader.fail("coefficient", *problem);
  reader.finish();

  auto classroom = classrooms::find_classroom(db, *classroom_id);
  if (!classroom) http::not_found(kClassNotFound);
  // The school comes from the class named in the body, not from the path; require_school checks
  // that the caller belongs to it, which is why the route itself only asks for a signed-in user.
  const auto& me = ctx.require_school(classroom->school_id, kClassNotFound);
  // membershipId may only name the caller; the assessment is always stored under the caller's own
  // membership below.
  if (membership_id && !membership_id->empty() && *membership_id != me.membership_id)
    http::forbidden("Vous ne pouvez pas créer une évaluation au nom d'un autre enseignant.");
  if (!classrooms::find_course(*course_id)) http::not_found("Matière introuvable.");
  auto period = period_of_school(db, period_id, classroom->school_id);
  // reading is false, so management without a teaching slot cannot create assessments.
  require_course_teacher(ctx, db, classroom->id, *course_id, period.year_id, false);
  // The category must belong to the policy covering the class in the period's year, not to any
  // policy of the school.
  auto category = category_of_class(db, classroom->id, period.year_id, *category_id);

  Assessment a;
  a.school_id = classroom->school_id;
  a.classroom_id = classroom->id;
  a.course_id = *course_id;
  a.period_id = period.id;
  a.membership_id = me.membership_id;
  a.category_id = category.id;
  a.title = *title;
  a.date = *date;
  a.max_grade_hundredths = *max_grade;
  a.coefficient_hundredths = *coefficient;
  a.description = description;
  const std::string id = insert_assessment(db, a);
  // The school's version is bumped only after the insert.
  store::bump_school_version(db, classroom->school_id);
  json out = assessment_json(*find_assessment(db, id));
  out["message"] = "Évaluation créée";
  return Reply(out, 201);
}

Assessment assessment_or_404(store::Database& db, const std::string& id) {
  auto a = find_assessment(db, id);
  if (!a) http::not_found(kAssessmentNotFound);
  return *a;
}

std::string year_of_assessment(store::Database& db, const Assessment& a) {
  auto period = find_period(db, a.period_id);
  if (!period) http::not_found(kPeriodNotFound);
  return period->year_id;
}

// PATCH /api/assessments/{id}: the fields sent; a maximum below a grade already given is refused.
Reply update_assessment_route(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  auto a = assessment_or_404(db, ctx.param("id"));
  // The year comes from the assessment's period, and it is used both for the teacher check and for
  // resolving a changed category.
  const std::string year_id = year_of_assessment(db, a);
  require_course_teacher(ctx, db, a.classroom_id, a.course_id, year_id, false);
  const json& body = ctx.body_object();
  http::BodyReader reader(body);
  if (body.contains("title")) {
    auto title = reader.text("title", {.label = "Titre", .required = true, .max_length = 200,
                                       .required_message = "Le titre est requis"});
    if (title) a.title = *title;
  }
  if (body.contains("date"))
    if (auto date = reader.date("date", "Date", true)) a.date = *date;
  // Sending maxGrade or coefficient as null is refused as required, not treated as leaving it
  // unchanged.
  if (body.contains("maxGrade"))
    if (auto max = read_hundredths(body, reader, "maxGrade", "La note maximale", true)) {
      if (auto problem = max_grade_problem(*max)) reader.fail("maxGrade", *problem);
      // The new value is assigned even when it has a problem; finish() below refuses the request
      // before anything is saved.
      a.max_grade_hundredths = *max;
    }
  if (body.contains("coefficient"))
    if (auto coefficient = read_hundredths(body, reader, "coefficient", "Le coefficient", true)) {
      if (auto problem = coefficient_problem(*coefficient)) reader.fail("coefficient", *problem);
      a.coefficient_hundredths = *coefficient;
    }
  if (body.contains("description")) a.description = read_description(reader);
  std::optional<std::string> category_id;
  if (body.contains("categoryId")) category_id = reader.text("categoryId", {.label = "Catégorie", .required = true, .max_length = 64});
  reader.finish();
  // The category is only re-resolved when it changes, so an assessment whose category is still
  // stored keeps working after the class's policy changes.
  if (category_id && *category_id != a.category_id)
    a.category_id = category_of_class(db, a.classroom_id, year_id, *category_id).id;
  // The maximum is checked against existing grades after all changes are applied, so lowering
  // maxGrade from 20 to 10 fails when a grade of 12 is already stored.
  if (auto top = highest_grade(db, a.id); top && *top > a.max_grade_hundredths) {
    const std::string message = "La note maximale ne peut pas être inférieure à une note déjà saisie.";
    http::unprocessable(message, json{{"errors", {{"maxGrade", message}}}});
  }
  update_assessment(db, a);
  json out = assessment_json(assessment_or_404(db, a.id));
  out["message"] = "Évaluation modifiée";
  return out;
}

// DELETE /api/assessments/{id}: the assessment and its grades.
Reply delete_assessment_route(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  auto a = assessment_or_404(db, ctx.param("id"));
  // Deleting requires a teaching slot even for management, as every write does here.
  require_course_teacher(ctx, db, a.classroom_id, a.course_id, year_of_assessment(db, a), false);
  delete_assessment(db, a.id);
  return json{{"message", "Évaluation supprimée"}};
}

// GET /api/assessments/{id}/grades: one row per pupil of the class roster.
Reply list_grades(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    auto a = assessment_or_404(db, ctx.param("id"));
    const std::string year_id = year_of_assessment(db, a);
    require_course_teacher(ctx, db, a.classroom_id, a.course_id, year_id, true);
    std::map<std::string, GradeRecord> by_student;
    // Grades are keyed by pupil so the roster loop below can find each one; grades of pupils who
    // are no longer on the roster are not listed.
    for (auto& g : grades_of(db, a.id)) by_student.emplace(g.student_id, std::move(g));
    json items = json::array();
    for (const auto& s : timetables::classroom_students(db, a.classroom_id, year_id)) {
      auto it = by_student.find(s.student_id);
      // A pupil with no grade row still gets a line, with a null gradeId and value and isAbsent
      // false.
      const GradeRecord* g = it == by_student.end() ? nullptr : &it->second;
      items.push_back({{"studentId", s.student_id},
                       {"firstname", s.firstname},
                       {"lastname", s.lastname},
                       {"registrationId", s.registration_id},
                       {"gradeId", g ? json(g->id) : json()},
                       {"value", g ? number_or_null(g->value_hundredths) : json()},
                       {"isAbsent", g ? g->is_absent : false},
                       {"comment", g && g->comment ? json(*g->comment) : json()}});
    }
    json out = json::object();
    out["assessment"] = assessment_json(a);
    out["items"] = std::move(items);
    return Reply(out);
  });
}

// POST /api/assessments/{id}/grades {grades: [...]}: every row is checked before any is
// written; a later row for the same pupil replaces an earlier one.
Reply save_grades(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  auto a = assessment_or_404(db, ctx.param("id"));
  const std::string year_id = year_of_assessment(db, a);
  require_course_teacher(ctx, db, a.classroom_id, a.course_id, year_id, false);
  const json& body = ctx.body_object();
  if (!body.contains("grades") || !body["grades"].is_array())
    http::unprocessable("La liste des notes est requise.", json{{"errors", {{"grades", "La liste des notes est requise."}}}});
  // The roster of the assessment's class and year decides who can be graded; names are only used
  // to make the messages readable.
  std::map<std::string, std::string> roster;  // student → registration
  std::map<std::string, std::string> names;
  for (const auto& s : timetables::classroom_students(db, a.classroom_id, year_id)) {
    roster.emplace(s.student_id, s.registration_id);
    names.emplace(s.student_id, s.lastname + " " + s.firstname);
  }
  std::vector<GradeChange> changes;
  std::map<std::string, std::size_t> position;
  const json& rows = body["grades"];
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& row = rows[i];
    const std::string at = "grades[" + std::to_string(i) + "]";
    // refuse ends the request at the first bad row and names the row by its index; since
    // apply_grades is only called after the loop, one bad row means nothing is written.
    auto refuse = [&](const std::string& message) {
      http::unprocessable(message, json{{"errors", {{at, message}}}});
    };
    if (!row.is_object()) refuse("Chaque note doit être un objet.");
    if (!row.contains("studentId") || !row["studentId"].is_string()) refuse("L'élève de chaque note est requis.");
    GradeChange change;
    change.student_id = row["studentId"].get<std::string>();
    auto on_roster = roster.find(change.student_id);
    if (on_roster == roster.end()) refuse("Cet élève n'est pas inscrit dans la classe.");
    // on_roster is valid here because a pupil missing from the roster was refused just above.
    change.registration_id = on_roster->second;
    const std::string who = names[change.student_id];
    if (row.contains("isAbsent") && !row["isAbsent"].is_null()) {
      if (!row["isAbsent"].is_boolean()) refuse("L'absence doit être vraie ou fausse (" + who + ").");
      change.is_absent = row["isAbsent"].get<bool>();
    }
    // The value is only read when the pupil is not absent, so an absent row keeps no value even
    // when one is sent.
    if (row.contains("value") && !row["value"].is_null() && !change.is_absent) {
      const json& v = row["value"];
      auto h = v.is_number() ? to_hundredths(v.get<double>()) : std::nullopt;
      if (!h) refuse("La note de " + who + " doit être un nombre avec au plus deux décimales.");
      // grade_problem checks the value against the assessment's maximum; the pupil's name is
      // appended to its message.
      if (auto problem = grade_problem(h, a.max_grade_hundredths)) refuse(*problem + " (" + who + ")");
      change.value_hundredths = h;
    }
    if (row.contains("comment") && !row["comment"].is_null()) {
      if (!row["comment"].is_string()) refuse("Le commentaire doit être un texte (" + who + ").");
      std::string comment = row["comment"].get<std::string>();
      if (comment.size() > 2000) refuse("Le commentaire est trop long (" + who + ").");
      // An empty comment is stored as no comment; the length limit of 2000 counts bytes of the
      // text, not characters.
      if (!comment.empty()) change.comment = std::move(comment);
    }
    // A repeated pupil keeps its first slot and takes the later row's content; for example rows
    // A:12, B:15, A:14 give the changes A:14 and B:15, and savedCount 2.
    auto [it, fresh] = position.emplace(change.student_id, changes.size());
    if (fresh) changes.push_back(std::move(change));
    else changes[it->second] = std::move(change);
  }
  apply_grades(db, a.id, changes);
  const auto n = static_cast<std::int64_t>(changes.size());
  return json{{"savedCount", n}, {"message", std::to_string(n) + (n > 1 ? " notes enregistrées" : " note enregistrée")}};
}

// GET /api/courses/{courseId}/classrooms/{classroomId}/averages?periodId: each pupil's
// subject average with the class figures.
Reply averages(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  return db.read([&] {
    const std::string& classroom_id = ctx.param("classroomId");
    const std::string& course_id = ctx.param("courseId");
    auto period = period_of_school(db, ctx.query("periodId"), ctx.school().school_id);
    require_course_teacher(ctx, db, classroom_id, course_id, period.year_id, true);
    const auto pupils = timetables::classroom_students(db, classroom_id, period.year_id);
    std::vector<std::string> ids;
    for (const auto& p : pupils) ids.push_back(p.student_id);
    // subject_averages is given the roster's student ids in order, and its results are read back
    // by the same index, so students[i] belongs to pupils[i].
    auto result = subject_averages(db, classroom_id, course_id, period.id, ids);
    // No covering policy is answered as a 409 conflict here, where the assessment routes answer it
    // with a 422.
    if (!result) http::conflict(kNoPolicy);
    json students = json::array();
    std::optional<double> highest, lowest;
    double total = 0;
    int graded = 0;
    for (std::size_t i = 0; i < pupils.size(); ++i) {
      const auto& a = result->students[i];
      students.push_back({{"studentId", pupils[i].student_id},
                          {"firstname", pupils[i].firstname},
                          {"lastname", pupils[i].lastname},
                          {"average", a.average ? json(*a.average) : json()},
                          {"gradesCount", a.grades_count}});
      // Pupils without an average still appear in the list, but they are left out of the class
      // figures.
      if (!a.average) continue;
      ++graded;
      total += *a.average;
      highest = highest ? std::max(*highest, *a.average) : *a.average;
      lowest = lowest ? std::min(*lowest, *a.average) : *a.average;
    }
    json out = json::object();
    out["policy"] = {{"id", result->policy_id},
                     {"name", result->policy_name},
                     {"passingGrade", result->passing_grade ? json(*result->passing_grade) : json()},
                     {"scaleMax", result->scale_max}};
    // The class average is the plain mean of the pupils' averages, rounded half-up; for example
    // 12.5, null and 15 give (12.5 + 15) / 2 = 13.75, with gradedStudents 2 and totalStudents 3.
    out["statistics"] = {{"classAverage", graded ? json(round_hundredths(total / graded)) : json()},
                         {"highest", highest ? json(*highest) : json()},
                         {"lowest", lowest ? json(*lowest) : json()},
                         {"gradedStudents", graded},
                         {"totalStudents", static_cast<std::int64_t>(pupils.size())}};
    out["students"] = std::move(students);
    return Reply(out);
  });
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // The resolvers let Access::record find the school that owns a policy or an assessment from its
  // id in the path, so membership checks happen before the handlers run.
  r.resolver("grading-policy", school_of_policy);
  r.resolver("assessment", school_of_assessment);

  // Reading the policies needs management, while writing and deleting need pedagogy_manager.
  r.get("/api/schools/{schoolId}/grading-policy", Access::school(tests::management), list_policies);
  r.post("/api/schools/{schoolId}/grading-policy", Access::school(tests::pedagogy_manager), save);
  r.del("/api/grading-policies/{policyId}", Access::record(tests::pedagogy_manager, "grading-policy", "policyId"),
        remove_policy);
  // Only a signed-in user is required: the tester reads no stored data and evaluates the text and
  // values sent, and it is registered as not transactional.
  r.post("/api/grading/test-formula", Access::signed_in(), test_formula,
         {.transactional = false, .idempotent = false, .inline_handler = true});

  // The routes open to any member do their finer checks inside the handlers, through
  // is_management, teaches_in_classroom or require_course_teacher.
  r.get("/api/classrooms/{id}/grading-policy", Access::record(tests::any_member, "classroom"), classroom_policy_read);
  r.get("/api/courses/{courseId}/classrooms/{classroomId}/assessments",
        Access::record(tests::any_member, "classroom", "classroomId"), list_assessments);
  // Only a signed-in user is required, because the school is known only from the classroom in the
  // body; create_assessment checks the caller's membership through require_school.
  r.post("/api/assessments", Access::signed_in(), create_assessment);
  r.patch("/api/assessments/{id}", Access::record(tests::any_member, "assessment"), update_assessment_route);
  r.del("/api/assessments/{id}", Access::record(tests::any_member, "assessment"), delete_assessment_route);
  r.get("/api/assessments/{id}/grades", Access::record(tests::any_member, "assessment"), list_grades);
  r.post("/api/assessments/{id}/grades", Access::record(tests::any_member, "assessment"), save_grades);
  r.get("/api/courses/{courseId}/classrooms/{classroomId}/averages",
        Access::record(tests::any_member, "classroom", "classroomId"), averages);
}

}  // namespace norvane::grading
