/*
 * Builds the SQL for class lists from one shared SELECT, FROM/WHERE and ORDER BY. These serve both
 * as a paged ListQuery and as a plain query without paging. from_where grows the WHERE clause from
 * the optional filters and fills the parameter list in the same order as its placeholders.
 * student_line_from_row turns each row into a StudentLine.
 */
#include "student_lists/storage.hpp"

namespace norvane::student_lists {

namespace {

// One parent per pupil, the first linked (then by id, so that the choice is stable).
const std::string kFirstParent =
    "FROM student_parents sp JOIN parents p ON p.id = sp.parent_id WHERE sp.student_id = s.id "
    "ORDER BY sp.created_at, p.id LIMIT 1";

// The parent's name and phone come from two correlated subqueries that share kFirstParent's
// ordering, so both describe the same parent. With no linked parent, both are NULL.
const std::string kSelect =
    "SELECT s.id AS student_id, r.classroom_id AS classroom_id, s.lastname AS lastname, s.firstname AS firstname, "
    "s.birth_at AS birth_at, s.birth_in AS birth_in, s.id_number AS id_number, "
    "(SELECT p.lastname || ' ' || p.firstname " +
    kFirstParent + ") AS parent_name, (SELECT p.phone " + kFirstParent + ") AS parent_phone ";

// Names are compared lower-cased. id_number and then the registration id break ties, so the order,
// and with it paging, is stable.
const std::string kOrder = "ORDER BY LOWER(s.lastname), LOWER(s.firstname), s.id_number, r.id";

std::string from_where(store::Database& db, const StudentListFilter& f, store::Params& params) {
  std::string sql =
      "FROM registrations r JOIN students s ON s.id = r.student_id JOIN classrooms c ON c.id = r.classroom_id "
      "WHERE r.school_id = ? AND r.academic_year_id = ? AND r.status = 'active'";
  // params is replaced, not appended to, so the list always starts with the school and then the
  // year.
  params = {f.school_id, f.year_id};
  if (f.classroom_id) {
    sql += " AND r.classroom_id = ?";
    params.emplace_back(*f.classroom_id);
  }
  if (f.level) {
    sql += " AND c.level = ?";
    params.emplace_back(*f.level);
  }
  if (f.search) {
    const std::string pattern = store::Database::search_pattern(*f.search);
    sql += " AND (" + db.folded_contains("s.lastname || ' ' || s.firstname") + " OR " +
           db.folded_contains("s.firstname || ' ' || s.lastname") + " OR " + db.folded_contains("s.id_number") + ")";
    // One pattern goes in for each folded_contains fragment, in order: "last first", then "first
    // last", then the id number.
    for (int i = 0; i < 3; ++i) params.emplace_back(pattern);
  }
  return sql;
}

}  // namespace

http::ListQuery student_list_query(store::Database& db, const StudentListFilter& f) {
  http::ListQuery q;
  q.select = kSelect;
  q.from_where = from_where(db, f, q.params);
  q.order_by = kOrder;
  return q;
}

// Fields are filled by position: id_number fills matricule, and the two parent columns stay
// optional.
StudentLine student_line_from_row(const store::Row& row) {
  return {row.text("student_id"),
          row.text("classroom_id"),
          row.text("lastname"),
          row.text("firstname"),
          row.text("birth_at"),
          row.text("birth_in"),
          row.text("id_number"),
          row.optional_text("parent_name"),
          row.optional_text("parent_phone")};
}

std::vector<StudentLine> student_lines(store::Database& db, const StudentListFilter& f) {
  store::Params params;
  const std::string where = from_where(db, f, params);
  std::vector<StudentLine> out;
  // This uses the same SELECT, filters and order as the paged list, with no limit.
  for (const auto& row : db.query(kSelect + where + " " + kOrder, params)) out.push_back(student_line_from_row(row));
  return out;
}

}  // namespace norvane::student_lists
