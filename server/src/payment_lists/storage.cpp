/*
 * Builds the SQL for the payment list and the cashier desk figures. payment_list_query adds one
 * condition and one parameter for each filter that is set, keeping the parameters in placeholder
 * order; the paging code runs the query. cashier_schools, desk_stats and pending_count each run a
 * single query.
 */
#include "payment_lists/storage.hpp"

namespace norvane::payment_lists {

http::ListQuery payment_list_query(store::Database& db, const PaymentFilter& f) {
  http::ListQuery q;
  q.select =
      "SELECT p.id AS id, p.registration_id AS registration_id, p.reference AS reference, p.amount AS amount, "
      "p.method AS method, p.status AS status, p.paid_at AS paid_at, p.created_at AS created_at, p.payer AS payer, "
      "p.external_reference AS external_reference, s.lastname AS lastname, s.firstname AS firstname, "
      "s.id_number AS id_number, c.level AS level, c.series AS series, c.section AS section ";
  q.from_where =
      "FROM payments p JOIN registrations r ON r.id = p.registration_id JOIN students s ON s.id = r.student_id "
      "JOIN classrooms c ON c.id = r.classroom_id WHERE p.school_id = ?";
  q.params = {f.school_id};
  // The year filter applies to the registration's year, not to the payment date.
  if (f.year_id) {
    q.from_where += " AND r.academic_year_id = ?";
    q.params.emplace_back(*f.year_id);
  }
  if (f.status) {
    q.from_where += " AND p.status = ?";
    q.params.emplace_back(*f.status);
  }
  if (f.method) {
    q.from_where += " AND p.method = ?";
    q.params.emplace_back(*f.method);
  }
  if (f.search) {
    const std::string pattern = store::Database::search_pattern(*f.search);
    const char* columns[] = {"p.reference",
                             "COALESCE(p.external_reference, '')",
                             "COALESCE(p.payer, '')",
                             "s.lastname || ' ' || s.firstname",
                             "s.firstname || ' ' || s.lastname",
                             "s.id_number"};
    std::string any;
    // Each column adds one folded_contains term and one pattern, so terms and parameters stay
    // paired.
    for (const char* column : columns) {
      any += (any.empty() ? "" : " OR ") + db.folded_contains(column);
      q.params.emplace_back(pattern);
    }
    q.from_where += " AND (" + any + ")";
  }
  // paid_at is used when set, else created_at. p.id breaks ties so paging stays stable.
  q.order_by = "ORDER BY COALESCE(p.paid_at, p.created_at) DESC, p.created_at DESC, p.id";
  return q;
}

std::vector<SchoolRef> cashier_schools(store::Database& db, const std::string& user_id) {
  std::vector<SchoolRef> out;
  // The cashier role is matched by its name, 'ROLE_CASHIER', in membership_roles.
  for (const auto& row : db.query("SELECT sc.id AS id, sc.name AS name FROM memberships m "
                                  "JOIN membership_roles mr ON mr.membership_id = m.id "
                                  "JOIN schools sc ON sc.id = m.school_id "
                                  "WHERE m.user_id = ? AND mr.role = 'ROLE_CASHIER' ORDER BY sc.name, sc.id",
                                  {user_id}))
    out.push_back({row.text("id"), row.text("name")});
  return out;
}

DeskStats desk_stats(store::Database& db, const std::string& school_id, const std::string& user_id,
                     const std::string& today_from, const std::string& month_from, const std::string& year_id) {
  // One pass with conditional sums. COALESCE gives 0 when no payment matches. The parameters go
  // today twice, month twice, year twice, then school and user.
  auto row = db.query_one(
      "SELECT "
      "COALESCE(SUM(CASE WHEN COALESCE(p.paid_at, p.created_at) >= ? THEN p.amount ELSE 0 END), 0) AS today_amount, "
      "COALESCE(SUM(CASE WHEN COALESCE(p.paid_at, p.created_at) >= ? THEN 1 ELSE 0 END), 0) AS today_count, "
      "COALESCE(SUM(CASE WHEN COALESCE(p.paid_at, p.created_at) >= ? THEN p.amount ELSE 0 END), 0) AS month_amount, "
      "COALESCE(SUM(CASE WHEN COALESCE(p.paid_at, p.created_at) >= ? THEN 1 ELSE 0 END), 0) AS month_count, "
      "COALESCE(SUM(CASE WHEN r.academic_year_id = ? THEN p.amount ELSE 0 END), 0) AS year_amount, "
      "COALESCE(SUM(CASE WHEN r.academic_year_id = ? THEN 1 ELSE 0 END), 0) AS year_count "
      "FROM payments p JOIN registrations r ON r.id = p.registration_id "
      "WHERE p.school_id = ? AND p.recorded_by = ? AND p.status = 'completed'",
      {today_from, today_from, month_from, month_from, year_id, year_id, school_id, user_id});
  // An aggregate without GROUP BY always gives exactly one row.
  return {{row->integer("today_amount"), row->integer("today_count")},
          {row->integer("month_amount"), row->integer("month_count")},
          {row->integer("year_amount"), row->integer("year_count")}};
}

std::int64_t pending_count(store::Database& db, const std::string& school_id) {
  // COUNT(*) always gives one row, and the answer is 0 when nothing is pending.
  return db.query_one("SELECT COUNT(*) AS n FROM payments WHERE school_id = ? AND status = 'pending'", {school_id})
      ->integer("n");
}

}  // namespace norvane::payment_lists
