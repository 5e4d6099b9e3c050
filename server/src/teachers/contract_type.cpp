#include "teachers/contract_type.hpp"

namespace norvane::teachers {

std::optional<std::string> contract_type_of(store::Database& db, const std::string& membership_id,
                                            const std::string& academic_year_id) {
  auto row = db.query_one(
      "SELECT type FROM teacher_contracts WHERE membership_id = ? AND academic_year_id = ? "
      "AND status IN ('active', 'draft') "
      "ORDER BY CASE status WHEN 'active' THEN 0 ELSE 1 END, created_at DESC, id DESC LIMIT 1",
      {membership_id, academic_year_id});
  if (!row) return std::nullopt;
  return row->text("type");
}

}  // namespace norvane::teachers
