// The average formula (lexer, parser, evaluator), the conversion of stored grades to the
// policy's scale, and the grouping of a class's grades into subject averages.
#include <gtest/gtest.h>

#include <cmath>

#include "grading/averages.hpp"
#include "grading/formula.hpp"

namespace grading_rules_test {

using namespace norvane::grading;

namespace {

// A stored grade: value and maximum as typed (12.5 / 20), coefficient; absent = no value.
struct Stored {
  double value;
  double max = 20;
  double coefficient = 1;
  // When absent is true, to_scale passes no value to scaled_grade, so the value field is never
  // read for that grade.
  bool absent = false;
};

// Turns a typed number into whole hundredths by rounding to the nearest, which is the form
// scaled_grade takes. For example, 12.5 becomes 1250 and a coefficient of 1 becomes 100.
std::int64_t hundredths(double v) { return static_cast<std::int64_t>(std::llround(v * 100)); }

// These are the only category slugs the table's formulas may name. parse_formula reports any other
// word as an unknown identifier, and a slug's position in such a list is the index that
// evaluate_indexed reads.
const std::vector<std::string> kSlugs = {"interro", "devoir", "composition", "cc", "examen"};

// A case either names an expected error, and then its grades and expected value go unused, or it
// holds a formula that must parse and evaluate on its grades to expected. std::nullopt in expected
// means a null average.
struct FormulaCase {
  const char* name;
  std::string formula;
  std::map<std::string, std::vector<Stored>> grades;
  double scale_max;
  std::optional<double> expected;       // when the formula parses
  std::string error = {};               // a message expected among the errors (then no formula)
};

// The value 0 is never used, because the absent flag makes to_scale drop this grade before any
// scaling.
const Stored abs_{0, 20, 1, true};

// Expected values are already rounded to two decimals. "general" gives (13.5 + 8 + 14) / (1 + 2) =
// 35.5 / 3 ≈ 11.833, written 11.83. "technical" gives ((13.5 + 11) / 2 + 10) / 2 = 11.125, which
// half-up rounding turns into 11.13.
std::vector<FormulaCase> formula_cases() {
  return {
      // The worked check and the four example formulas.
      {"worked check", "AVG(ALL)", {{"interro", {{12}, {15}}}, {"devoir", {{8}, {14}}}}, 20, 12.25},
      {"simple", "AVG(ALL)", {{"interro", {{10}}}, {"examen", {{16}}}}, 20, 13},
      {"general", "(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))",
       {{"interro", {{12}, {15}}}, {"devoir", {{8}, {14}}}}, 20, 11.83},
      {"technical", "((AVG(interro) + devoir) / 2 + composition) / 2",
       {{"interro", {{12}, {15}}}, {"devoir", {{8}, {14}}}, {"composition", {{10}}}}, 20, 11.13},
      {"university", "AVG(cc) * 0.4 + examen * 0.6", {{"cc", {{10}, {14}}}, {"examen", {{15}}}}, 20, 13.8},
      // Grammar: precedence, left associativity, unary minus, parentheses.
      {"times before plus", "2 + 3 * AVG(interro)", {{"interro", {{1}}}}, 20, 5},
      {"parentheses first", "(2 + 3) * AVG(interro)", {{"interro", {{1}}}}, 20, 5},
      {"minus is left associative", "20 - 5 - 5 + interro * 0", {{"interro", {{1}}}}, 20, 10},
      {"division is left associative", "20 / 2 / 2 + 0 * interro", {{"interro", {{1}}}}, 20, 5},
      {"double unary minus", "--interro", {{"interro", {{7.5}}}}, 20, 7.5},
      {"minus binds tighter than times", "-2 * -interro", {{"interro", {{4}}}}, 20, 8},
      {"decimal constants", "interro * 0.5 + 1.25", {{"interro", {{10}}}}, 20, 6.25},
      // Functions and bare names.
      {"bare slug is its average", "devoir", {{"devoir", {{8}, {11}}}}, 20, 9.5},
      {"bare ALL is the average of all", "ALL", {{"interro", {{12}}}, {"devoir", {{8}}}}, 20, 10},
      {"sum", "SUM(interro)", {{"interro", {{3}, {4.5}}}}, 20, 7.5},
      {"count of ALL", "COUNT(ALL)", {{"interro", {{3}, {4}}}, {"devoir", {{1}}}}, 20, 3},
      {"each is the sum", "EACH(devoir) - SUM(devoir) + 1", {{"devoir", {{3}, {4}}}}, 20, 1},
      {"empty sum is 0", "AVG(interro) + SUM(devoir)", {{"interro", {{12}}}}, 20, 12},
      {"empty count is 0", "COUNT(devoir) + interro", {{"interro", {{12}}}}, 20, 12},
      // Weights: the coefficient weighs AVG only.
      {"weighted average", "AVG(interro)", {{"interro", {{10, 20, 1}, {16, 20, 2}}}}, 20, 14},
      {"weights leave the sum alone", "SUM(interro)", {{"interro", {{10, 20, 1}, {6, 20, 3}}}}, 20, 16},
      {"weighted ALL", "AVG(ALL)", {{"interro", {{10, 20, 3}}}, {"devoir", {{20, 20, 1}}}}, 20, 12.5},
      // Rescaling to the policy's scale.
      {"a /10 assessment in a /20 policy", "AVG(interro)", {{"interro", {{7, 10}}}}, 20, 14},
      {"mixed maximums", "AVG(ALL)", {{"interro", {{7, 10}}}, {"devoir", {{30, 40}}}}, 20, 14.5},
      {"a /20 assessment in a /10 policy", "AVG(interro)", {{"interro", {{15, 20}}}}, 10, 7.5},
      // Absent and missing grades are no data.
      {"absent left out", "AVG(interro)", {{"interro", {{12}, abs_}}}, 20, 12},
      {"absent not counted", "COUNT(interro)", {{"interro", {{12}, abs_, abs_}}}, 20, 1},
      {"only absences: no grade at all", "AVG(interro) * 0 + 5", {{"interro", {abs_}}}, 20, std::nullopt},
      // Null rules.
      {"no grade at all", "AVG(ALL)", {}, 20, std::nullopt},
      {"no grade at all, constant formula", "10", {}, 20, std::nullopt},
      {"no grade at all, count formula", "COUNT(ALL)", {}, 20, std::nullopt},
      {"null propagates through plus", "AVG(interro) + AVG(devoir)", {{"interro", {{12}}}}, 20, std::nullopt},
      {"null propagates through times", "0 * devoir + interro", {{"interro", {{12}}}}, 20, std::nullopt},
      {"null propagates through minus", "-devoir + interro", {{"interro", {{12}}}}, 20, std::nullopt},
      {"division by zero", "SUM(interro) / COUNT(devoir)", {{"interro", {{12}}}}, 20, std::nullopt},
      {"division by a zero constant", "interro / 0", {{"interro", {{12}}}}, 20, std::nullopt},
      {"division by a zero expression", "interro / (2 - 2)", {{"interro", {{12}}}}, 20, std::nullopt},
      // Clamping and rounding.
      {"clamped to the scale", "AVG(interro) * 2", {{"interro", {{15}}}}, 20, 20},
      {"clamped to the /10 scale", "AVG(interro)", {{"interro", {{14, 10}}}}, 20, 20},
      {"clamped at zero", "interro - 30", {{"interro", {{15}}}}, 20, 0},
      {"rounded down", "AVG(interro)", {{"interro", {{10}, {10}, {11}}}}, 20, 10.33},
      {"rounded up", "AVG(interro)", {{"interro", {{10}, {11}, {11}}}}, 20, 10.67},
      {"half rounds up", "AVG(interro)", {{"interro", {{12.34}, {12.35}}}}, 20, 12.35},
      {"half rounds up at the third decimal", "interro + 0.005", {{"interro", {{12}}}}, 20, 12.01},
      // Grammar errors.
      {"comma as decimal separator", "interro * 0,4", {}, 20, std::nullopt, "Utilisez le point comme séparateur décimal"},
      {"unknown word", "AVG(foo)", {}, 20, std::nullopt, "Identifiant inconnu : foo"},
      {"keywords are case-sensitive", "avg(interro)", {}, 20, std::nullopt, "Identifiant inconnu : avg"},
      {"shown keywords are not stored ones", "MOY(TOUT)", {}, 20, std::nullopt, "Identifiant inconnu : MOY"},
      {"word starting with digits", "2x", {}, 20, std::nullopt, "Identifiant inconnu : 2x"},
      {"missing closing parenthesis", "(interro + 1", {}, 20, std::nullopt, "Parenthèse fermante manquante"},
      {"stray closing parenthesis", "interro)", {}, 20, std::nullopt, "Élément inattendu : )"},
      {"function without parentheses", "AVG interro", {}, 20, std::nullopt, "AVG doit être suivi d'une parenthèse : AVG(...)"},
      {"function of an expression", "AVG(interro + devoir)", {}, 20, std::nullopt, "AVG prend exactement une catégorie ou ALL"},
      {"function of a number", "SUM(3)", {}, 20, std::nullopt, "SUM prend exactement une catégorie ou ALL"},
      {"function of a function", "COUNT(AVG(interro))", {}, 20, std::nullopt, "COUNT prend exactement une catégorie ou ALL"},
      {"dangling operator", "interro +", {}, 20, std::nullopt, "Expression incomplète"},
      {"two operands in a row", "interro devoir", {}, 20, std::nullopt, "Élément inattendu : devoir"},
      {"empty formula", "  ", {}, 20, std::nullopt, "La formule est vide"},
      {"malformed number", "interro * 1.", {}, 20, std::nullopt, "Nombre mal formé : 1."},
      {"foreign character", "interro ^ 2", {}, 20, std::nullopt, "Caractère non autorisé : ^"},
      {"no general interpreter", "__import__('os')", {}, 20, std::nullopt, "Identifiant inconnu : __import__"},
      {"too long", "interro" + std::string(494, ' ') + "", {}, 20, std::nullopt, "La formule dépasse 500 caractères"},
  };
}

// Puts the typed grades on the policy scale by the path stored grades take: values go through
// scaled_grade in hundredths, and grades it rejects, such as absences, are left out.
std::map<std::string, std::vector<GradeValue>> to_scale(const std::map<std::string, std::vector<Stored>>& grades,
                                                        double scale_max) {
  std::map<std::string, std::vector<GradeValue>> out;
  for (const auto& [slug, list] : grades)
    for (const auto& g : list) {
      // A grade of 7 out of 10 on a /20 scale is passed as 700 and 1000, and comes back as value
      // 14 with weight 1.
      auto v = scaled_grade(g.absent ? std::nullopt : std::optional(hundredths(g.value)), g.absent,
                            hundredths(g.max), hundredths(g.coefficient), scale_max);
      // This creates the slug's entry even when every grade of it is dropped. A category with only
      // absences therefore reaches evaluate as an empty list rather than as no key at all.
      out[slug];
      if (v) out[slug].push_back(*v);
    }
  return out;
}

// Error cases stop at parsing. Every other case must parse with no error at all and then evaluate
// to its expected value or to null.
TEST(FormulaRules, TableOfFormulasAndGrades) {
  for (const auto& c : formula_cases()) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_formula(c.formula, kSlugs);
    if (!c.error.empty()) {
      EXPECT_FALSE(parsed.formula.has_value());
      // The expected message only has to be among the errors, since one formula can yield several.
      // The first error, or "no error", is printed to show what came back instead.
      EXPECT_NE(std::find(parsed.errors.begin(), parsed.errors.end(), c.error), parsed.errors.end())
          << (parsed.errors.empty() ? std::string("no error") : parsed.errors.front());
      continue;
    }
    // ASSERT ends the whole test at the first formula that fails to parse, so the dereference
    // below never meets an empty optional.
    ASSERT_TRUE(parsed.formula.has_value()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    EXPECT_TRUE(parsed.errors.empty());
    auto result = evaluate(*parsed.formula, to_scale(c.grades, c.scale_max), c.scale_max);
    // Null and non-null must match first, so that the value is only read when both sides hold one.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << (result ? std::to_string(*result) : "null");
    if (c.expected) {
      // An exact double comparison only passes because the evaluator's result is already rounded
      // to two decimals. For example, 31 / 3 must come back as 10.33.
      EXPECT_DOUBLE_EQ(*result, *c.expected);
    }
  }
}

TEST(FormulaRules, Limits) {
  // Tokens: 200 is the most; "1+1+...": 2n-1 tokens.
  auto sum_of_ones = [](int n) {
    std::string f = "interro";
    for (int i = 1; i < n; ++i) f += "+1";
    return f;
  };
  // With n = 100 the formula is "interro" followed by 99 "+1" pairs, which is 1 + 2 × 99 = 199
  // tokens, just under the limit.
  EXPECT_TRUE(parse_formula(sum_of_ones(100), kSlugs).formula);  // 199 tokens
  // With n = 101 there are 201 tokens, and the token limit is then the only error reported.
  auto over = parse_formula(sum_of_ones(101), kSlugs);             // 201 tokens
  ASSERT_FALSE(over.formula);
  EXPECT_EQ(over.errors, std::vector<std::string>{"La formule compte plus de 200 éléments"});

  // Nesting: 32 levels of parentheses pass, 33 do not; unary minus nests too.
  auto nested = [](int depth) { return std::string(depth, '(') + "interro" + std::string(depth, ')'); };
  // nested(32) wraps interro in 32 opening and 32 closing parentheses, which is exactly the
  // deepest nesting allowed.
  EXPECT_TRUE(parse_formula(nested(32), kSlugs).formula);
  auto deep = parse_formula(nested(33), kSlugs);
  ASSERT_FALSE(deep.formula);
  EXPECT_EQ(deep.errors, std::vector<std::string>{"La formule est trop imbriquée (32 niveaux au plus)"});
  // Thirty-three unary minuses count as 33 nesting levels and are refused just like 33
  // parentheses.
  EXPECT_FALSE(parse_formula(std::string(33, '-') + "interro", kSlugs).formula);

  // 500 characters pass.
  EXPECT_TRUE(parse_formula("interro" + std::string(493, ' '), kSlugs).formula);

  // Every lexical fault is listed once.
  auto many = parse_formula("foo + 1,5 + bar + foo", kSlugs);
  // foo appears twice but is listed once, and the errors follow the order in which each fault
  // first appears in the text.
  EXPECT_EQ(many.errors, (std::vector<std::string>{"Identifiant inconnu : foo",
                                                    "Utilisez le point comme séparateur décimal",
                                                    "Identifiant inconnu : bar"}));
}

TEST(FormulaRules, IndexedEvaluationFollowsTheSlugOrder) {
  // The slug order given here fixes each category's index: cc is index 0 and examen is index 1.
  auto parsed = parse_formula("AVG(cc) * 0.4 + examen * 0.6", {"cc", "examen"});
  ASSERT_TRUE(parsed.formula);
  // Each GradeValue reads value then weight and is already on the /20 scale. cc averages 12 and
  // examen is 15, so 0.4 × 12 + 0.6 × 15 = 13.8.
  std::vector<std::vector<GradeValue>> grades = {{{10, 1}, {14, 1}}, {{15, 1}}};
  EXPECT_DOUBLE_EQ(*evaluate_indexed(*parsed.formula, grades, 20), 13.8);
  // A copy shares the program and gives the same answer.
  ParsedFormula copy = *parsed.formula;
  // Copying a ParsedFormula copies the pointer to its program, so both objects share one program.
  EXPECT_EQ(copy.program.get(), parsed.formula->program.get());
  // After the swap, cc averages 15 and examen averages 12, so the shared program gives 0.4 × 15 +
  // 0.6 × 12 = 13.2.
  std::swap(grades[0], grades[1]);
  EXPECT_DOUBLE_EQ(*evaluate_indexed(copy, grades, 20), 0.4 * 15 + 0.6 * 12);
}

TEST(FormulaRules, ScalesAndKeywords) {
  // Only numerical_10 yields 10 here; competency and letter get 20, as numerical_20 does.
  EXPECT_EQ(scale_max_of("numerical_20"), 20);
  EXPECT_EQ(scale_max_of("numerical_10"), 10);
  EXPECT_EQ(scale_max_of("competency"), 20);
  EXPECT_EQ(scale_max_of("letter"), 20);
  // Each listed lowercase word counts as a keyword, including the French display words moy, tout,
  // chaque, nb and somme, even though the parser accepts only the uppercase stored forms.
  for (const char* word : {"avg", "all", "moy", "tout", "chaque", "nb", "somme", "count", "each", "sum"})
    EXPECT_TRUE(is_formula_keyword(word)) << word;
  // The check is on whole words: toute, moyenne and nbr merely begin with or extend a keyword and
  // are not keywords, and neither is a slug.
  for (const char* word : {"interro", "toute", "moyenne", "nbr"}) EXPECT_FALSE(is_formula_keyword(word)) << word;
}

TEST(GradeScaleRules, StoredGradesOnThePolicyScale) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> value;
    bool absent;
    std::int64_t max, coefficient;
    double scale;
    std::optional<GradeValue> expected;
  };
  // Values, maximums and coefficients are in hundredths. The scaled value is value / max × scale,
  // and the weight is coefficient / 100: 700 / 1000 × 20 = 14 with weight 2, and 3000 / 4000 × 10
  // = 7.5 with weight 0.5. A zero value is still a grade. An absence, even with a stale value,
  // gives no grade, and so do a missing value or a zero maximum.
  const std::vector<Case> cases = {
      {"same scale", 1250, false, 2000, 100, 20, GradeValue{12.5, 1}},
      {"/10 on /20", 700, false, 1000, 200, 20, GradeValue{14, 2}},
      {"/40 on /10", 3000, false, 4000, 50, 10, GradeValue{7.5, 0.5}},
      {"zero is a grade", 0, false, 2000, 100, 20, GradeValue{0, 1}},
      {"absent", std::nullopt, true, 2000, 100, 20, std::nullopt},
      {"absent with a stale value", 1500, true, 2000, 100, 20, std::nullopt},
      {"no value", std::nullopt, false, 2000, 100, 20, std::nullopt},
      {"no maximum", 1000, false, 0, 100, 20, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = scaled_grade(c.value, c.absent, c.max, c.coefficient, c.scale);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(got->value, c.expected->value);
      EXPECT_DOUBLE_EQ(got->weight, c.expected->weight);
    }
  }
}

TEST(GradeScaleRules, GroupingByCourseAndPupil) {
  ClassPolicy policy;
  policy.scale_max = 20;
  // Grades are matched to a category by its first field, the id. This is why the cat-other grade
  // below belongs to no category of this policy.
  policy.categories = {{"cat-i", "Interrogation", "interro", 2000, 100}, {"cat-d", "Devoir", "devoir", 2000, 100}};
  policy.formula = parse_formula("(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))", {"interro", "devoir"}).formula;
  ASSERT_TRUE(policy.formula);
  // The fields are course, student, category id, then value, absent flag, maximum and coefficient
  // in hundredths, as scaled_grade takes them.
  const std::vector<StoredGrade> grades = {
      {"MATH", "ana", "cat-i", 1200, false, 2000, 100}, {"MATH", "ana", "cat-i", 750, false, 1000, 100},
      {"MATH", "ana", "cat-d", 800, false, 2000, 100},  {"MATH", "ana", "cat-d", 1400, false, 2000, 100},
      {"MATH", "bob", "cat-i", std::nullopt, true, 2000, 100},
      {"MATH", "bob", "cat-d", 1000, false, 2000, 100},  // no interro: AVG null, the whole formula null
      {"MATH", "eve", "cat-i", 1500, false, 2000, 100},   // eve is not on the roster
      {"MATH", "ana", "cat-other", 2000, false, 2000, 100},  // another policy's category
      {"FRA", "bob", "cat-i", 1100, false, 2000, 100},
  };
  // cid is on the roster but has no grade at all, while eve has a grade but is not on the roster.
  auto out = averages_from_grades(policy, grades, {"ana", "bob", "cid"});
  // The result has one entry per course found in the grades, here MATH and FRA.
  ASSERT_EQ(out.size(), 2u);
  const auto& math = out.at("MATH");
  // Rows follow the roster order (ana, bob, cid), with one row per roster pupil, whether or not
  // the pupil has grades.
  ASSERT_EQ(math.size(), 3u);
  EXPECT_EQ(math[0].student_id, "ana");
  // ana's 7.5 out of 10 becomes 15, so interro averages 13.5, and (13.5 + 8 + 14) / 3 rounds to
  // 11.83. Her cat-other grade is left out of the count of 4.
  EXPECT_DOUBLE_EQ(*math[0].average, 11.83);  // interro (12 + 15) / 2, devoirs 8 and 14
  EXPECT_EQ(math[0].grades_count, 4);
  // bob's only interro is absent, so AVG(interro) is null and so is his average, yet his devoir
  // still counts as one grade.
  EXPECT_FALSE(math[1].average);
  EXPECT_EQ(math[1].grades_count, 1);
  // cid has no grade, so his average is null and his count is 0.
  EXPECT_FALSE(math[2].average);
  EXPECT_EQ(math[2].grades_count, 0);
  const auto& fra = out.at("FRA");
  // ana has no FRA grade, so her FRA average is null.
  EXPECT_FALSE(fra[0].average);
  // bob has interro 11 and no devoir in FRA. Since an empty sum and an empty count are both 0, the
  // formula gives (11 + 0) / (1 + 0) = 11.
  EXPECT_DOUBLE_EQ(*fra[1].average, 11);
}

}  // namespace

}  // namespace grading_rules_test
