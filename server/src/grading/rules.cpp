/*
 * Checks grading input without the database: it turns decimals into integer hundredths, tests
 * slugs, grade maxima and coefficients, and gathers every reason a policy cannot be saved into a
 * PolicyProblems value. policy_problems runs the field checks first and collects the category
 * slugs as it goes. It then hands those slugs to the formula parser, so the formula is checked
 * against the policy's own categories. grade_problem separately bounds one grade against its
 * assessment's maximum.
 */
#include "grading/rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "classrooms/catalogue.hpp"
#include "grading/formula.hpp"

namespace norvane::grading {

std::string scale_label(std::string_view grade_scale) {
  if (grade_scale == "numerical_20") return "Sur 20";
  if (grade_scale == "numerical_10") return "Sur 10";
  if (grade_scale == "competency") return "Par compétences";
  if (grade_scale == "letter") return "Lettres (A-F)";
  // A scale outside the four known ones is its own label, returned unchanged.
  return std::string(grade_scale);
}

std::optional<std::int64_t> to_hundredths(double value) {
  // Non-finite values and magnitudes over 1e12 are refused before scaling, which keeps the later
  // int64 cast in range.
  if (!std::isfinite(value) || std::fabs(value) > 1e12) return std::nullopt;
  const double scaled = value * 100.0;
  const double rounded = std::round(scaled);
  // The tolerance is relative to the scaled value, so binary error such as 0.1*100 not being
  // exactly 10 still passes. A third decimal does not: 12.345 scales to about 1234.5, roughly 0.5
  // from its rounding, and is refused, while 12.5 gives 1250.
  if (std::fabs(scaled - rounded) > 1e-6 * std::max(1.0, std::fabs(scaled))) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

double from_hundredths(std::int64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

bool is_valid_slug(std::string_view slug) {
  // An empty slug is invalid, and so is any accented letter, because its bytes fall outside the
  // three ASCII ranges.
  return !slug.empty() && std::all_of(slug.begin(), slug.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::optional<std::string> max_grade_problem(std::int64_t max_hundredths) {
  // Both bounds are inclusive: 100000 hundredths (1000) passes, 100001 is refused, and zero or a
  // negative value is refused.
  if (max_hundredths <= 0) return "La note maximale doit être supérieure à 0.";
  if (max_hundredths > kMaxGradeLimitHundredths) return "La note maximale ne peut pas dépasser 1000.";
  return std::nullopt;
}

std::optional<std::string> coefficient_problem(std::int64_t coefficient_hundredths) {
  if (coefficient_hundredths <= 0) return "Le coefficient doit être supérieur à 0.";
  if (coefficient_hundredths > kMaxCoefficientHundredths) return "Le coefficient ne peut pas dépasser 100.";
  return std::nullopt;
}

PolicyProblems policy_problems(const PolicyInput& p) {
  PolicyProblems out;
  // Problems are appended, never merged, so one field name can appear several times, for example a
  // category with both a bad slug and a bad coefficient.
  auto fail = [&](std::string field, std::string message) { out.fields.emplace_back(std::move(field), std::move(message)); };
  if (p.name.empty()) fail("name", "Le nom est requis.");
  const bool known_scale = std::find(kGradeScales.begin(), kGradeScales.end(), p.grade_scale) != kGradeScales.end();
  if (!known_scale) fail("gradeScale", "Échelle de notation inconnue.");
  if (p.categories.empty()) fail("categories", "Au moins une catégorie est requise.");
  if (p.categories.size() > kMaxCategories) fail("categories", "Une politique compte au plus 30 catégories.");

  std::vector<std::string> slugs;
  for (std::size_t i = 0; i < p.categories.size(); ++i) {
    const auto& c = p.categories[i];
    const std::string at = "categories[" + std::to_string(i) + "].";
    if (c.name.empty()) fail(at + "name", "Le nom de la catégorie est requis.");
    if (!is_valid_slug(c.slug)) {
      fail(at + "slug", "L'identifiant « " + c.slug +
                            " » ne peut contenir que des minuscules sans accent, des chiffres et « _ ».");
    } else if (is_formula_keyword(c.slug)) {
      fail(at + "slug", "L'identifiant « " + c.slug + " » est un mot réservé des formules.");
    } else if (std::find(slugs.begin(), slugs.end(), c.slug) != slugs.end()) {
      fail(at + "slug", "Les identifiants de catégories doivent être uniques (« " + c.slug + " »).");
    }
    // The slug is recorded even when rejected above, so the formula parser gets one slug per
    // category as given.
    slugs.push_back(c.slug);
    if (auto problem = max_grade_problem(c.default_max_grade_hundredths)) fail(at + "defaultMaxGrade", *problem);
    if (auto problem = coefficient_problem(c.default_coefficient_hundredths)) fail(at + "defaultCoefficient", *problem);
  }

  if (p.passing_grade_hundredths) {
    // The passing-grade bound is the scale maximum in hundredths, and both ends are accepted. The
    // message divides by 100 in integers, so any fraction of the maximum is dropped from the text.
    const auto max = static_cast<std::int64_t>(scale_max_of(p.grade_scale) * 100);
    if (*p.passing_grade_hundredths < 0 || *p.passing_grade_hundredths > max)
      fail("passingGrade", "La moyenne de passage doit être comprise entre 0 et " + std::to_string(max / 100) + ".");
  }

  for (std::size_t i = 0; i < p.levels.size(); ++i) {
    if (!classrooms::find_level(p.levels[i])) fail("levels", "Niveau inconnu : " + p.levels[i]);
    else if (std::find(p.levels.begin(), p.levels.begin() + static_cast<std::ptrdiff_t>(i), p.levels[i]) !=
             p.levels.begin() + static_cast<std::ptrdiff_t>(i))
      fail("levels", "Niveau donné deux fois : " + p.levels[i]);
  }

  // Formula errors stay separate from field problems; ok() needs both lists empty.
  out.formula_errors = parse_formula(p.formula, slugs).errors;
  return out;
}

std::optional<std::string> grade_problem(std::optional<std::int64_t> value_hundredths, std::int64_t max_hundredths) {
  // An absent value is never a problem, whatever the maximum.
  if (!value_hundredths) return std::nullopt;
  if (*value_hundredths < 0) return "Une note ne peut pas être négative.";
  // A grade equal to the maximum is accepted.
  if (*value_hundredths > max_hundredths) {
    char max[32];
    // %g drops trailing zeros: 2000 hundredths prints "20" and 1250 prints "12.5", which the loop
    // below turns into "12,5".
    std::snprintf(max, sizeof max, "%g", from_hundredths(max_hundredths));
    for (char* c = max; *c; ++c)
      if (*c == '.') *c = ',';  // French decimal comma
    return std::string("Une note ne peut pas dépasser la note maximale (") + max + ").";
  }
  return std::nullopt;
}

}  // namespace norvane::grading
