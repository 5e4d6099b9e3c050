/*
 * Holds the code and French label tables for punishment types and statuses, lookups over them, and
 * two checks that return a French refusal message, or nullopt when the record passes. Each table
 * is a function-local static built on first call and returned by reference, so a caller may keep
 * that reference. Each check stops at its first failing test, so it returns a single message.
 */
#include "homework/rules.hpp"

#include "util/dates.hpp"

namespace norvane::homework {

const std::vector<Labelled>& punishment_types() {
  static const std::vector<Labelled> all = {{"warning", "Avertissement"},
                                            {"detention", "Retenue"},
                                            {"temporary_exclusion", "Exclusion temporaire"},
                                            {"extra_work", "Travail supplémentaire"},
                                            {"other", "Autre"}};
  return all;
}

const std::vector<Labelled>& punishment_statuses() {
  static const std::vector<Labelled> all = {
      {"pending", "En attente"}, {"completed", "Effectuée"}, {"cancelled", "Annulée"}};
  return all;
}

std::vector<std::string> codes(const std::vector<Labelled>& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const auto& item : list) out.push_back(item.code);
  return out;
}

std::string label_of(const std::vector<Labelled>& list, const std::string& code) {
  for (const auto& item : list)
    if (item.code == code) return item.label;
  // An unknown code falls back to itself: label_of(punishment_types(), "foo") gives "foo".
  return code;
}

std::optional<std::string> due_date_problem(const std::string& date, const std::optional<std::string>& due_date) {
  const auto given = dates::day_number(date);
  if (!given) return "La date n'est pas une date valide.";
  // The date is checked even when there is no due date. A due date equal to the date passes,
  // because only a strictly earlier day is refused.
  if (!due_date) return std::nullopt;
  const auto due = dates::day_number(*due_date);
  if (!due) return "La date limite n'est pas une date valide.";
  if (*due < *given) return "La date limite ne peut pas précéder la date.";
  return std::nullopt;
}

std::optional<std::string> points_problem(const std::string& type, std::optional<std::int64_t> points) {
  // Absent points pass for any type. Range is checked before type, so -5 on a warning gets the
  // sign message. Any present value, even 0, on a warning is refused by the last test.
  if (!points) return std::nullopt;
  if (*points < 0) return "Les points à retenir doivent être positifs ou nuls.";
  if (*points > kMaxPoints) return "Une retenue retient au plus " + std::to_string(kMaxPoints) + " points.";
  if (type != "detention") return "Seule une retenue peut retenir des points.";
  return std::nullopt;
}

}  // namespace norvane::homework
