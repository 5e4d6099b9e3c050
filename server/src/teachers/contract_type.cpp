/*
 * Answers a teacher's contract type for a year, taken from an active or draft contract: active
 * first, then the newest by created_at and id. The rule exists once as SQL text, which
 * contract_type_of runs alone and other queries embed.
 */
#include "teachers/contract_type.hpp"

namespace norvane::teachers {

std::string contract_type_subquery(const std::string& membership_column) {
  return "(SELECT c.type FROM teacher_contracts c WHERE c.membership_id = " + membership_column +
         " AND c.academic_year_id = ? AND c.status IN ('active', 'draft') "
         "ORDER BY CASE c.status WHEN 'active' THEN 0 ELSE 1 END, c.created_at DESC, c.id DESC LIMIT 1)";
}

std::optional<std::string> contract_type_of(store::Database& db, const std::string& membership_id,
                                            const std::string& academic_year_id) {
  // Passing "?" as the column makes the membership the first placeholder and the year the second.
  // No live contract yields NULL, which comes back as nothing.
  auto row = db.query_one("SELECT " + contract_type_subquery("?") + " AS type", {membership_id, academic_year_id});
  if (!row) return std::nullopt;
  return row->optional_text("type");
}

}  // namespace norvane::teachers
