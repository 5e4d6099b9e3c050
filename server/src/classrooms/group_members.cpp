/*
 * Reads and writes which group each pupil of a class follows, keyed by registration.
 * group_students joins the class's active registrations for a year to their student names and to
 * their optional group membership. assign_groups turns each assignment into one statement: an
 * upsert when a group is given, a delete when it is not. Callers validate assignments against
 * group_students' output before writing.
 */
#include "classrooms/group_members.hpp"

namespace norvane::classrooms {

std::vector<GroupStudent> group_students(store::Database& db, const std::string& classroom_id,
                                         const std::string& year_id) {
  std::vector<GroupStudent> out;
  // The LEFT JOIN keeps pupils without a group, whose group_id is then empty. Ties on name fall
  // back to the registration id, so the order stays stable.
  for (const auto& row : db.query(
           "SELECT r.id AS registration_id, m.group_id AS group_id, s.lastname AS lastname, s.firstname AS firstname "
           "FROM registrations r JOIN students s ON s.id = r.student_id "
           "LEFT JOIN classroom_group_members m ON m.registration_id = r.id "
           "WHERE r.classroom_id = ? AND r.academic_year_id = ? AND r.status = 'active' "
           "ORDER BY s.lastname, s.firstname, r.id",
           {classroom_id, year_id}))
    out.push_back({row.text("registration_id"), row.optional_text("group_id"),
                   row.text("lastname") + " " + row.text("firstname")});
  return out;
}

void assign_groups(store::Database& db, const std::vector<GroupAssignment>& assignments) {
  for (const auto& a : assignments) {
    // ON CONFLICT (registration_id) keeps one membership row per registration, so assigning a new
    // group moves the pupil. An empty group_id deletes the row, leaving the pupil with the whole
    // class only.
    if (a.group_id)
      db.execute(
          "INSERT INTO classroom_group_members (registration_id, group_id) VALUES (?, ?) "
          "ON CONFLICT (registration_id) DO UPDATE SET group_id = excluded.group_id",
          {a.registration_id, *a.group_id});
    else
      db.execute("DELETE FROM classroom_group_members WHERE registration_id = ?", {a.registration_id});
  }
}

}  // namespace norvane::classrooms
