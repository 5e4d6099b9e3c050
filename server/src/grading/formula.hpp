#pragma once
// The average formula of a grading policy: a small arithmetic language over the policy's
// category slugs, with the stored keywords AVG, SUM, COUNT, EACH and ALL. A hand-written
// lexer and parser turn the text into a compact postfix program once; evaluating it for a
// pupil is a loop over that program. No text is ever handed to a general interpreter.
//
//   AVG(x)           Σ w·g / Σ w over the grades of x, null when x has none
//   SUM(x), EACH(x)  Σ g (0 when x has none)
//   COUNT(x)         the number of grades of x
//   x, ALL           a bare slug or ALL means its AVG; ALL is every category together
//
// Null propagates through every operator and a division by zero gives null. A pupil with
// no grade at all has a null result; any other result is clamped to [0, scaleMax] and
// rounded half-up to 2 decimals.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::grading {

inline constexpr std::size_t kMaxFormulaLength = 500;  // characters (bytes of the stored text)
inline constexpr std::size_t kMaxFormulaTokens = 200;
inline constexpr int kMaxFormulaDepth = 32;

// One grade, its value already brought to the policy's scale, weighted by its coefficient.
struct GradeValue {
  double value;
  double weight;
};

struct CompiledFormula;

// A parsed formula: the postfix program and the slugs it reads. Copies share the program.
struct ParsedFormula {
  std::shared_ptr<const CompiledFormula> program;
  // The category slugs given at parse time, in their order: operands refer to them by
  // position, and evaluate_indexed() takes the grades in that order.
  std::vector<std::string> slugs;
};

struct ParseResult {
  std::optional<ParsedFormula> formula;
  std::vector<std::string> errors;  // French messages; empty when `formula` is set
};

ParseResult parse_formula(std::string_view stored, const std::vector<std::string>& category_slugs);

// Grades by slug (slugs that are not the policy's are ignored); the rounded result on the
// scale, or nullopt.
std::optional<double> evaluate(const ParsedFormula& formula,
                               const std::map<std::string, std::vector<GradeValue>>& grades_by_slug, double scale_max);

// The same with the grades given per category, in the order of ParsedFormula::slugs (the
// faster form for many pupils: no lookup by name).
std::optional<double> evaluate_indexed(const ParsedFormula& formula,
                                       const std::vector<std::vector<GradeValue>>& grades_by_category,
                                       double scale_max);

// The scale's maximum: 20 for numerical_20, 10 for numerical_10, 20 for competency and letter.
double scale_max_of(std::string_view grade_scale);

// Whether a word is a keyword of the language, stored (AVG...) or as shown (MOY...), in any case.
bool is_formula_keyword(std::string_view word);

// Half-up to 2 decimals, as every average is kept.
double round_hundredths(double value);

}  // namespace norvane::grading
