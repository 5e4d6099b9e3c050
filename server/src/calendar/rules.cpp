/*
 * Checks lists of academic periods and builds ready-made schedules, both from one table of period
 * types giving each type's key, label, part name and number of parts. Dates are converted with
 * dates::day_number and compared as day numbers, and schedules are written back with
 * dates::iso_date. periods_problem answers the first problem it finds as a French message, and
 * default_schedules cuts the year once for each type in the table.
 */
#include "calendar/rules.hpp"

#include <algorithm>

#include "util/dates.hpp"
#include "util/text.hpp"

namespace norvane::calendar {

namespace {
struct TypeShape {
  const char* key;
  const char* label;
  const char* part_name;
  int parts;
};
// `parts` is the number of equal pieces default_schedules cuts a year into for that type.
constexpr TypeShape kTypes[] = {{"semester", "Semestre", "Semestre", 2}, {"trimester", "Trimestre", "Trimestre", 3}};

std::string label_of(const Period& p, std::size_t index) {
  // An unnamed period is identified by its 1-based position, a named one by its quoted name.
  return p.name.empty() ? "n° " + std::to_string(index + 1) : "« " + p.name + " »";
}
}  // namespace

const std::map<std::string, std::string>& period_types() {
  // Built once on the first call. The map orders its keys alphabetically, which puts "semester"
  // before "trimester".
  static const std::map<std::string, std::string> types = [] {
    std::map<std::string, std::string> out;
    for (const auto& t : kTypes) out[t.key] = t.label;
    return out;
  }();
  return types;
}

std::optional<std::string> periods_problem(const std::vector<Period>& periods, const std::string& year_start,
                                           const std::string& year_end) {
  const auto first_day = dates::day_number(year_start), last_day = dates::day_number(year_end);
  // Invalid year dates refuse every list, including an empty one.
  if (!first_day || !last_day) return "Les dates de l'année académique sont invalides.";
  struct Span {
    std::int64_t start, end;
    std::size_t index;
  };
  std::vector<Span> spans;
  // Checks run in input order and return at the first problem, so a later period's error appears
  // only once the earlier ones are fixed.
  for (std::size_t i = 0; i < periods.size(); ++i) {
    const Period& p = periods[i];
    if (text::trim(p.name).empty()) return "Le nom de la période n° " + std::to_string(i + 1) + " est requis.";
    if (!period_types().count(p.type)) return "Le type de la période " + label_of(p, i) + " est inconnu.";
    auto start = dates::day_number(p.start_date), end = dates::day_number(p.end_date);
    if (!start || !end) return "Les dates de la période " + label_of(p, i) + " sont invalides.";
    if (*start > *end) return "La période " + label_of(p, i) + " se termine avant de commencer.";
    if (*start < *first_day || *end > *last_day)
      return "La période " + label_of(p, i) + " sort de l'année académique.";
    spans.push_back({*start, *end, i});
  }
  // After sorting by start, any overlap shows up between neighbours: if each start comes after the
  // previous end, the ends rise too and no two periods can share a day. Ends are inclusive, so a
  // period that starts on the previous one's last day overlaps it.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  for (std::size_t k = 1; k < spans.size(); ++k)
    if (spans[k].start <= spans[k - 1].end)
      return "Les périodes " + label_of(periods[spans[k - 1].index], spans[k - 1].index) + " et " +
             label_of(periods[spans[k].index], spans[k].index) +
             " se chevauchent : une date ne peut relever que d'une seule période.";
  return std::nullopt;
}

std::map<std::string, std::vector<Period>> default_schedules(const std::string& year_start,
                                                            const std::string& year_end) {
  std::map<std::string, std::vector<Period>> out;
  const auto first = dates::day_number(year_start), last = dates::day_number(year_end);
  if (!first || !last || *last < *first) return out;
  // The day count includes both the first and the last day.
  const std::int64_t days = *last - *first + 1;
  for (const auto& t : kTypes) {
    std::vector<Period> parts;
    for (int i = 0; i < t.parts; ++i) {
      // Part i starts at first + days*i/parts, rounded down. Example: a 301-day year in trimesters
      // gets starts at offsets 0, 100 and 200 and ends at 99, 199 and the year's last day, so the
      // last part absorbs the remainder.
      const std::int64_t start = *first + days * i / t.parts;
      const std::int64_t end = i + 1 == t.parts ? *last : *first + days * (i + 1) / t.parts - 1;
      parts.push_back({std::nullopt, std::string(t.part_name) + " " + std::to_string(i + 1), t.key,
                       dates::iso_date(start), dates::iso_date(end)});
    }
    out[t.key] = parts;
  }
  return out;
}

}  // namespace norvane::calendar
