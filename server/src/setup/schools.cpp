#include "setup/schools.hpp"

namespace norvane::setup {

std::optional<School> find_school(store::Database& db, const std::string& school_id) {
  auto row = db.query_one("SELECT id, name, city, time_zone FROM schools WHERE id = ?", {school_id});
  if (!row) return std::nullopt;
  return School{row->text("id"), row->text("name"), row->optional_text("city"), row->text("time_zone")};
}

}  // namespace norvane::setup
