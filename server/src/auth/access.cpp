#include "auth/access.hpp"

#include <algorithm>
#include <map>

#include "auth/roles.hpp"

namespace norvane::auth {

std::optional<SchoolAccess> membership_in_school(store::Database& db, const std::string& user_id,
                                                 const std::string& school_id) {
  auto rows = db.query(
      "SELECT m.id AS membership_id, s.id AS school_id, s.name AS school_name, r.role AS role, "
      "s.time_zone AS time_zone, v.version AS version "
      "FROM memberships m JOIN schools s ON s.id = m.school_id "
      "LEFT JOIN membership_roles r ON r.membership_id = m.id "
      "LEFT JOIN school_versions v ON v.school_id = s.id "
      "WHERE m.user_id = ? AND m.school_id = ?",
      {user_id, school_id});
  if (rows.empty()) return std::nullopt;
  SchoolAccess out;
  out.school_id = rows[0].text("school_id");
  out.school_name = rows[0].text("school_name");
  out.membership_id = rows[0].text("membership_id");
  out.school_version = rows[0].is_null("version") ? 0 : rows[0].integer("version");
  out.time_zone = rows[0].text("time_zone");
  for (const auto& row : rows)
    if (auto role = row.optional_text("role")) out.roles.push_back(*role);
  out.roles = normalize_roles(std::move(out.roles));
  return out;
}

std::vector<SchoolAccess> memberships_of_user(store::Database& db, const std::string& user_id) {
  auto rows = db.query(
      "SELECT m.id AS membership_id, s.id AS school_id, s.name AS school_name, r.role AS role "
      "FROM memberships m JOIN schools s ON s.id = m.school_id "
      "LEFT JOIN membership_roles r ON r.membership_id = m.id "
      "WHERE m.user_id = ? ORDER BY m.created_at, s.name, s.id, r.role",
      {user_id});
  std::vector<SchoolAccess> out;
  for (const auto& row : rows) {
    if (out.empty() || out.back().membership_id != row.text("membership_id")) {
      out.emplace_back();
      out.back().school_id = row.text("school_id");
      out.back().school_name = row.text("school_name");
      out.back().membership_id = row.text("membership_id");
    }
    if (auto role = row.optional_text("role")) out.back().roles.push_back(*role);
  }
  for (auto& m : out) m.roles = normalize_roles(std::move(m.roles));
  return out;
}

std::vector<std::string> roles_of_user(store::Database& db, const std::string& user_id) {
  // A user holds a handful of roles: sorting them and dropping repeats here spares the
  // database a sort and a de-duplication on one of the most frequent reads.
  auto rows = db.query(
      "SELECT r.role AS role FROM memberships m "
      "JOIN membership_roles r ON r.membership_id = m.id WHERE m.user_id = ?",
      {user_id});
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(row.text("role"));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace norvane::auth
