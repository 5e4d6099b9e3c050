#pragma once
// The rules of grading policies, assessments and grades that need no database: what a
// policy must hold to be saved, numbers kept in hundredths, the bounds of a grade.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvane::grading {

inline const std::vector<std::string> kGradeScales = {"numerical_20", "numerical_10", "competency", "letter"};
inline constexpr std::size_t kMaxCategories = 30;
inline constexpr std::int64_t kMaxGradeLimitHundredths = 100000;     // a maximum grade of 1000 at most
inline constexpr std::int64_t kMaxCoefficientHundredths = 10000;     // a coefficient of 100 at most

// "numerical_20" → "Sur 20"...
std::string scale_label(std::string_view grade_scale);

// A number with at most two decimals, in hundredths; nullopt when it is not finite, has
// more decimals or is beyond ±10^12.
std::optional<std::int64_t> to_hundredths(double value);
// Hundredths as the answers give them: 1250 → 12.5.
double from_hundredths(std::int64_t hundredths);

// A slug: lower-case letters, digits and "_" only (^[a-z0-9_]+$).
bool is_valid_slug(std::string_view slug);

struct CategoryInput {
  std::optional<std::string> id;
  std::string name;
  std::string slug;
  std::int64_t default_max_grade_hundredths = 0;
  std::int64_t default_coefficient_hundredths = 0;
};

struct PolicyInput {
  std::string name;
  std::string grade_scale;
  std::string formula;
  std::optional<std::int64_t> passing_grade_hundredths;
  std::vector<CategoryInput> categories;
  std::vector<std::string> levels;
};

// Why a policy cannot be saved, field by field ("name", "gradeScale", "categories",
// "categories[1].slug", "passingGrade", "levels", "formula"), and the parser's messages
// about the formula. Empty when it can be saved.
struct PolicyProblems {
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<std::string> formula_errors;
  bool ok() const { return fields.empty() && formula_errors.empty(); }
};
PolicyProblems policy_problems(const PolicyInput& policy);

// Why a grade cannot be stored against an assessment whose maximum is `max_hundredths`,
// or nullopt. A null value is always fine (absent, or the grade removed).
std::optional<std::string> grade_problem(std::optional<std::int64_t> value_hundredths, std::int64_t max_hundredths);

// Why an assessment's maximum or coefficient is refused, or nullopt.
std::optional<std::string> max_grade_problem(std::int64_t max_hundredths);
std::optional<std::string> coefficient_problem(std::int64_t coefficient_hundredths);

}  // namespace norvane::grading
