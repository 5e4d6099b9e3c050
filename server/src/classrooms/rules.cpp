#include "classrooms/rules.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace norvane::classrooms {

namespace {
std::string join_name(const std::string& level, const ClassIdentity& c) {
  std::string out = level;
  if (c.series && !c.series->empty()) out += " " + *c.series;
  if (c.section && !c.section->empty()) out += " " + *c.section;
  return out;
}
}  // namespace

std::string short_name(const ClassIdentity& c) { return join_name(c.level, c); }

std::string full_name(const ClassIdentity& c) {
  const Level* level = find_level(c.level);
  return join_name(level ? level->label : c.level, c);
}

std::optional<std::string> series_problem(const ClassIdentity& c, const SeriesPolicy& policy) {
  const Level* level = find_level(c.level);
  if (!level) return "Niveau inconnu : " + c.level + ".";
  if (!level->requires_series) {
    if (c.series) return "Le niveau " + level->label + " ne comporte pas de série.";
    return std::nullopt;
  }
  if (!c.series) return "La série / filière est requise pour le niveau " + level->label + ".";
  // A class keeps the series it already has at the same level, even if since disabled.
  if (policy.current && policy.current->level == c.level && policy.current->series == c.series) return std::nullopt;
  const Series* series = find_series(*c.series);
  if (!series) return "Série inconnue : " + *c.series + ".";
  if (!series_fits_level(*series, c.level))
    return "La série " + series->code + " n'est pas proposée au niveau " + level->label + ".";
  if (policy.enabled &&
      std::find(policy.enabled->begin(), policy.enabled->end(), series->code) == policy.enabled->end())
    return "La série " + series->code + " n'est pas activée pour cet établissement.";
  return std::nullopt;
}

std::optional<std::string> series_selection_problem(
    const std::vector<std::string>& codes, const std::vector<std::pair<std::string, std::int64_t>>& usage) {
  for (const auto& code : codes)
    if (!find_series(code)) return "Série inconnue : " + code + ".";
  if (codes.empty()) return std::nullopt;
  for (const auto& [code, count] : usage)
    if (count > 0 && std::find(codes.begin(), codes.end(), code) == codes.end())
      return std::to_string(count) + " classe(s) utilisent " + code + " : impossible de la retirer.";
  return std::nullopt;
}

std::optional<int> coefficient_hundredths(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 1e6) return std::nullopt;
  double scaled = value * 100.0;
  double rounded = std::round(scaled);
  if (std::fabs(scaled - rounded) > 1e-6) return std::nullopt;
  return static_cast<int>(rounded);
}

std::optional<std::string> syllabus_problem(const std::vector<SyllabusEntry>& entries) {
  std::set<std::string> seen;
  for (const auto& e : entries) {
    const Course* course = find_course(e.course_id);
    if (!course) return "Matière inconnue : " + e.course_id + ".";
    if (!seen.insert(e.course_id).second) return "La matière « " + course->name + " » figure deux fois.";
    if (e.coefficient_hundredths <= 0 || e.coefficient_hundredths > 9900)
      return "Le coefficient de « " + course->name + " » doit être supérieur à 0 et au plus 99.";
  }
  return std::nullopt;
}

std::optional<std::string> group_assignments_problem(const std::vector<GroupAssignment>& assignments,
                                                      const std::vector<std::string>& class_registrations,
                                                      const std::vector<std::string>& class_groups) {
  auto contains = [](const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  std::vector<std::string> seen;
  for (const auto& a : assignments) {
    if (!contains(class_registrations, a.registration_id)) return "Un des élèves n'est pas inscrit dans cette classe.";
    if (contains(seen, a.registration_id)) return "Un élève figure deux fois dans la répartition.";
    seen.push_back(a.registration_id);
    if (a.group_id && !contains(class_groups, *a.group_id)) return "Un des groupes n'appartient pas à cette classe.";
  }
  return std::nullopt;
}

}  // namespace norvane::classrooms
