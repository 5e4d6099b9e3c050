/*
 * Reads and writes pupils, parents, registrations, payments and moratoriums through
 * store::Database with bound parameters, and turns rows into the enrolment types. Registration
 * reads share kRegistrationSelect and kRegistrationFrom, which compute the fee totals and the
 * completed-payment sum in SQL. find_registration then reloads the full ClassCharges with
 * installments. registration_page works in two steps. filter_sql builds the WHERE clause and its
 * parameters, which status_counts also uses; one query picks the page's ids in name order and a
 * second loads only those rows. New ids come from crypto::uuid_v4, and matricules and receipt
 * numbers come from store::next_number counters.
 */
#include "enrolment/storage.hpp"

#include <unordered_map>

#include "store/shared_state.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::enrolment {

namespace {

// The aliases are the names student_from_row reads, so every query passed to it must select these
// columns.
const std::string kStudentColumns =
    "s.id AS student_id, s.id_number AS id_number, s.educmaster_number AS educmaster_number, "
    "s.lastname AS lastname, s.firstname AS firstname, s.birth_at AS birth_at, s.birth_in AS birth_in, "
    "s.phone AS phone";

Student student_from_row(const store::Row& row) {
  // The brace order must follow the field order of Student.
  return {row.text("student_id"), row.text("id_number"),     row.optional_text("educmaster_number"),
          row.text("lastname"),   row.text("firstname"),     row.text("birth_at"),
          row.text("birth_in"),   row.optional_text("phone")};
}

// One registration with its pupil, class, the class's fees of the year, what its
// completed payments add up to and whether a moratorium is set.
const std::string kRegistrationSelect =
    "SELECT r.id AS id, r.school_id AS school_id, r.academic_year_id AS academic_year_id, "
    "r.classroom_id AS classroom_id, r.status AS status, r.registered_on AS registered_on, "
    "r.created_at AS created_at, y.start_year AS year_start, " +
    kStudentColumns +
    ", c.level AS level, c.series AS series, c.section AS section, "
    "COALESCE(f.registration_fee, 0) AS registration_fee, COALESCE(f.tuition_fee, 0) AS tuition_fee, "
    "(SELECT COALESCE(SUM(p.amount), 0) FROM payments p WHERE p.registration_id = r.id "
    " AND p.status = 'completed') AS total_paid, "
    "(SELECT COUNT(*) FROM moratoriums m WHERE m.registration_id = r.id) AS moratoriums ";

// The LEFT JOIN keeps registrations of a class with no fee row, and COALESCE turns those fees into
// 0. The inner joins drop a registration whose pupil, class or year row is missing.
const std::string kRegistrationFrom =
    "FROM registrations r JOIN students s ON s.id = r.student_id JOIN classrooms c ON c.id = r.classroom_id "
    "JOIN academic_years y ON y.id = r.academic_year_id "
    "LEFT JOIN classroom_fees f ON f.classroom_id = r.classroom_id AND f.academic_year_id = r.academic_year_id ";

std::optional<std::string> first_text(store::Database& db, const std::string& sql, const store::Params& params,
                                      const char* column) {
  auto row = db.query_one(sql, params);
  // No row, or an unknown id, gives nullopt.
  if (!row) return std::nullopt;
  return row->text(column);
}

// The filters shared by the list and its counters; `with_status` adds the status one.
std::string filter_sql(store::Database& db, const RegistrationFilter& f, bool with_status, store::Params& params) {
  std::string where = "WHERE r.school_id = ? AND r.academic_year_id = ?";
  // params is replaced, not appended to. Each clause below pushes its value right after adding its
  // placeholder, so the two stay in step.
  params = {f.school_id, f.year_id};
  if (f.classroom_id) {
    where += " AND r.classroom_id = ?";
    params.emplace_back(*f.classroom_id);
  }
  if (f.level) {
    where += " AND c.level = ?";
    params.emplace_back(*f.level);
  }
  if (with_status && f.status) {
    where += " AND r.status = ?";
    params.emplace_back(*f.status);
  }
  // The search reads s and the level reads c, so callers must join students and classrooms
  // whenever these filters are set.
  if (f.search) {
    const std::string pattern = store::Database::search_pattern(*f.search);
    where += " AND (" + db.folded_contains("s.lastname || ' ' || s.firstname") + " OR " +
             db.folded_contains("s.firstname || ' ' || s.lastname") + " OR " + db.folded_contains("s.id_number") +
             " OR " + db.folded_contains("COALESCE(s.educmaster_number, '')") + ")";
    // There is one copy of the same pattern for each of the four folded_contains placeholders.
    for (int i = 0; i < 4; ++i) params.emplace_back(pattern);
  }
  return where;
}

}  // namespace

std::optional<std::string> school_of_registration(store::Database& db, const std::string& registration_id) {
  return first_text(db, "SELECT school_id FROM registrations WHERE id = ?", {registration_id}, "school_id");
}

std::optional<std::string> school_of_student(store::Database& db, const std::string& student_id) {
  // This returns the school of the registration in the latest year. Ties are broken by the newest
  // created_at, then by id.
  return first_text(db,
                    "SELECT r.school_id AS school_id FROM registrations r "
                    "JOIN academic_years y ON y.id = r.academic_year_id WHERE r.student_id = ? "
                    "ORDER BY y.start_year DESC, r.created_at DESC, r.id LIMIT 1",
                    {student_id}, "school_id");
}

ClassCharges class_charges(store::Database& db, const std::string& classroom_id, const std::string& year_id) {
  ClassCharges out;
  auto row = db.query_one(
      "SELECT registration_fee, tuition_fee FROM classroom_fees WHERE classroom_id = ? AND academic_year_id = ?",
      {classroom_id, year_id});
  // With no fee row the charges stay zero and installment rows are not read.
  if (!row) return out;
  out.registration_fee = row->integer("registration_fee");
  out.tuition_fee = row->integer("tuition_fee");
  for (const auto& line : db.query("SELECT number, amount, label, due_date FROM classroom_fee_installments "
                                   "WHERE classroom_id = ? AND academic_year_id = ? ORDER BY number",
                                   {classroom_id, year_id}))
    out.installments.push_back(
        {line.integer("number"), line.integer("amount"), line.text("label"), line.optional_text("due_date")});
  return out;
}

std::optional<Student> find_student(store::Database& db, const std::string& id) {
  auto row = db.query_one("SELECT " + kStudentColumns + " FROM students s WHERE s.id = ?", {id});
  if (!row) return std::nullopt;
  return student_from_row(*row);
}

std::optional<Student> student_by_educmaster(store::Database& db, const std::string& number) {
  // If several pupils share the number, the database's first row is returned.
  auto row = db.query_one("SELECT " + kStudentColumns + " FROM students s WHERE s.educmaster_number = ?", {number});
  if (!row) return std::nullopt;
  return student_from_row(*row);
}

std::optional<Student> returning_student(store::Database& db, const std::string& school_id, const NewStudent& s) {
  // A pupil matches on match_key, birth date, a stored number that is either null or equal to the
  // given one, and an existing registration at this school. The oldest pupil wins.
  auto row =
      db.query_one("SELECT " + kStudentColumns +
                       " FROM students s WHERE s.match_name = ? AND s.birth_at = ? "
                       "AND (s.educmaster_number IS NULL OR s.educmaster_number = ?) "
                       "AND EXISTS (SELECT 1 FROM registrations r WHERE r.student_id = s.id AND r.school_id = ?) "
                       "ORDER BY s.created_at, s.id LIMIT 1",
                   {match_key(s.lastname, s.firstname), s.birth_at, s.educmaster_number.value_or(""), school_id});
  if (!row) return std::nullopt;
  return student_from_row(*row);
}

Student insert_student(store::Database& db, const NewStudent& s, std::int64_t start_year) {
  // The counter is one global "student-matricule" sequence, not one per school or year. The year
  // only sets the two-digit prefix, and matricule throws past 99,999,999 before anything is
  // inserted.
  Student out{crypto::uuid_v4(),   matricule(start_year, store::next_number(db, "student-matricule")),
              s.educmaster_number, s.lastname,
              s.firstname,         s.birth_at,
              s.birth_in,          s.phone};
  db.execute(
      "INSERT INTO students (id, id_number, educmaster_number, lastname, firstname, match_name, birth_at, birth_in, "
      "phone, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {out.id, out.id_number, out.educmaster_number, out.lastname, out.firstname, match_key(s.lastname, s.firstname),
       out.birth_at, out.birth_in, out.phone, clock::now_iso()});
  return out;
}

bool educmaster_taken(store::Database& db, const std::string& number, const std::string& student_id) {
  // The pupil's own row is excluded, so keeping an unchanged number is not a conflict.
  return db.query_one("SELECT id FROM students WHERE educmaster_number = ? AND id <> ?", {number, student_id})
      .has_value();
}

void set_educmaster_number(store::Database& db, const std::string& student_id,
                           const std::optional<std::string>& number) {
  db.execute("UPDATE students SET educmaster_number = ? WHERE id = ?", {number, student_id});
  // The number shows in every school that has registered the pupil, not only in the one
  // the route resolved: the answers they keep must go too.
  for (const auto& row :
       db.query("SELECT DISTINCT school_id FROM registrations WHERE student_id = ?", {student_id}))
    store::bump_school_version(db, row.text("school_id"));
}

std::string parent_by_npi_or_new(store::Database& db, const std::string& school_id, const NewParent& p) {
  // A parent is found by npi in any school. An existing parent's details are left as they are, and
  // school_id is only set when the parent is created.
  if (auto id = first_text(db, "SELECT id FROM parents WHERE npi = ?", {p.npi}, "id")) return *id;
  const std::string id = crypto::uuid_v4();
  db.execute(
      "INSERT INTO parents (id, npi, lastname, firstname, phone, email, has_smartphone, school_id, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, p.npi, p.lastname, p.firstname, p.phone, p.email, p.has_smartphone, school_id, clock::now_iso()});
  return id;
}

void link_parent(store::Database& db, const std::string& student_id, const std::string& parent_id) {
  // ON CONFLICT makes a repeated link a no-op.
  db.execute(
      "INSERT INTO student_parents (student_id, parent_id, created_at) VALUES (?, ?, ?) "
      "ON CONFLICT (student_id, parent_id) DO NOTHING",
      {student_id, parent_id, clock::now_iso()});
}

std::optional<ActiveRegistration> active_registration(store::Database& db, const std::string& student_id,
                                                      const std::string& year_id) {
  // Only active registrations count. If several match, query_one's first row is used.
  auto row = db.query_one(
      "SELECT r.id AS id, r.school_id AS school_id, c.level AS level, c.series AS series, c.section AS section "
      "FROM registrations r JOIN classrooms c ON c.id = r.classroom_id "
      "WHERE r.student_id = ? AND r.academic_year_id = ? AND r.status = 'active'",
      {student_id, year_id});
  if (!row) return std::nullopt;
  return ActiveRegistration{row->text("id"),
                            row->text("school_id"),
                            {row->text("level"), row->optional_text("series"), row->optional_text("section")}};
}

std::string insert_registration(store::Database& db, const std::string& school_id, const std::string& year_id,
                                const std::string& classroom_id, const std::string& student_id,
                                const std::string& registered_on) {
  const std::string id = crypto::uuid_v4();
  // Every registration is created with the 'active' status.
  db.execute(
      "INSERT INTO registrations (id, school_id, academic_year_id, classroom_id, student_id, status, registered_on, "
      "created_at) VALUES (?, ?, ?, ?, ?, 'active', ?, ?)",
      {id, school_id, year_id, classroom_id, student_id, registered_on, clock::now_iso()});
  return id;
}

// The charges built here carry totals only and no installments.
Registration registration_from_list_row(const store::Row& row) {
  Registration r;
  r.id = row.text("id");
  r.school_id = row.text("school_id");
  r.year_id = row.text("academic_year_id");
  r.classroom_id = row.text("classroom_id");
  r.status = row.text("status");
  r.registered_on = row.text("registered_on");
  r.created_at = row.text("created_at");
  r.year_start = row.integer("year_start");
  r.student = student_from_row(row);
  r.classroom = {row.text("level"), row.optional_text("series"), row.optional_text("section")};
  r.charges.registration_fee = row.integer("registration_fee");
  r.charges.tuition_fee = row.integer("tuition_fee");
  r.total_paid = row.integer("total_paid");
  r.has_moratorium = row.integer("moratoriums") > 0;
  return r;
}

std::optional<Registration> find_registration(store::Database& db, const std::string& id) {
  auto row = db.query_one(kRegistrationSelect + kRegistrationFrom + "WHERE r.id = ?", {id});
  if (!row) return std::nullopt;
  Registration r = registration_from_list_row(*row);
  // The charges are reloaded to get the installments, and the fee amounts are read again from
  // classroom_fees.
  r.charges = class_charges(db, r.classroom_id, r.year_id);
  return r;
}

std::vector<Payment> payments_of(store::Database& db, const std::string& registration_id) {
  std::vector<Payment> out;
  // Newest payments come first, with created_at standing in for a missing paid_at. id breaks the
  // remaining ties so the order is stable.
  for (const auto& row :
       db.query("SELECT id, registration_id, reference, method, status, created_at, amount, external_reference, payer, "
                "paid_at, recorded_by FROM payments WHERE registration_id = ? "
                "ORDER BY COALESCE(paid_at, created_at) DESC, created_at DESC, id",
                {registration_id}))
    out.push_back({row.text("id"), row.text("registration_id"), row.text("reference"), row.text("method"),
                   row.text("status"), row.text("created_at"), row.integer("amount"),
                   row.optional_text("external_reference"), row.optional_text("payer"), row.optional_text("paid_at"),
                   row.optional_text("recorded_by")});
  return out;
}

Payment insert_payment(store::Database& db, const Registration& r, const NewPayment& p) {
  // The counter is keyed by school and start year, so receipt numbers restart each school year.
  // receipt_reference throws past 999,999.
  const std::int64_t number =
      store::next_number(db, "payment-receipt:" + r.school_id + ":" + std::to_string(r.year_start));
  Payment out{crypto::uuid_v4(),
              r.id,
              receipt_reference(r.year_start, number),
              p.method,
              p.status,
              clock::now_iso(),
              p.amount,
              p.external_reference,
              p.payer,
              p.paid_at,
              p.recorded_by};
  // school_id is stored on the payment row, although Payment itself does not carry it.
  db.execute(
      "INSERT INTO payments (id, school_id, registration_id, amount, method, reference, external_reference, payer, "
      "status, paid_at, recorded_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {out.id, r.school_id, r.id, out.amount, out.method, out.reference, out.external_reference, out.payer, out.status,
       out.paid_at, out.recorded_by, out.created_at});
  return out;
}

std::optional<Moratorium> moratorium_of(store::Database& db, const std::string& registration_id) {
  auto row = db.query_one(
      "SELECT m.reason AS reason, m.set_at AS set_at, u.firstname AS firstname, u.lastname AS lastname "
      "FROM moratoriums m LEFT JOIN users u ON u.id = m.set_by WHERE m.registration_id = ?",
      {registration_id});
  if (!row) return std::nullopt;
  Moratorium m;
  m.reason = row->optional_text("reason");
  m.set_at = row->text("set_at");
  // set_by is filled only when the user row still exists. A missing first name leaves a leading
  // space before the last name.
  if (!row->is_null("lastname")) m.set_by = row->optional_text("firstname").value_or("") + " " + row->text("lastname");
  // The lines come back in their stored number order, which is the order given to save_moratorium.
  for (const auto& line :
       db.query("SELECT label, amount, due_date FROM moratorium_lines WHERE registration_id = ? ORDER BY number",
                {registration_id}))
    m.lines.push_back({line.text("label"), line.integer("amount"), line.optional_text("due_date")});
  return m;
}

void save_moratorium(store::Database& db, const std::string& registration_id, const std::vector<ScheduleLine>& lines,
                     const std::optional<std::string>& reason, const std::string& user_id) {
  // Saving replaces the old moratorium: its header and lines are deleted first, and line numbers
  // restart at 1.
  remove_moratorium(db, registration_id);
  db.execute("INSERT INTO moratoriums (registration_id, reason, set_by, set_at) VALUES (?, ?, ?, ?)",
             {registration_id, reason, user_id, clock::now_iso()});
  int number = 0;
  for (const auto& line : lines)
    db.execute("INSERT INTO moratorium_lines (registration_id, number, label, amount, due_date) VALUES (?, ?, ?, ?, ?)",
               {registration_id, ++number, line.label, line.amount, line.due_date});
}

void remove_moratorium(store::Database& db, const std::string& registration_id) {
  // The lines are deleted first, then the moratorium row.
  db.execute("DELETE FROM moratorium_lines WHERE registration_id = ?", {registration_id});
  db.execute("DELETE FROM moratoriums WHERE registration_id = ?", {registration_id});
}

http::ListQuery registration_list_query(store::Database& db, const RegistrationFilter& f) {
  http::ListQuery q;
  q.select = kRegistrationSelect;
  // filter_sql fills q.params in the same order as the placeholders in from_where.
  q.from_where = kRegistrationFrom + filter_sql(db, f, true, q.params);
  // The ids end the ordering so that pages are deterministic. registration_page uses the same
  // order.
  q.order_by = "ORDER BY LOWER(s.lastname), LOWER(s.firstname), s.id, r.id";
  return q;
}

StatusCounts status_counts(store::Database& db, const RegistrationFilter& f) {
  store::Params params;
  // The status filter is left out so that every status gets counted.
  const std::string where = filter_sql(db, f, false, params);
  // Every registration has its pupil and its class: they are joined only when a filter
  // reads them, so that the plain counters are a range of the (school, year, status) index.
  std::string from = "FROM registrations r";
  if (f.search) from += " JOIN students s ON s.id = r.student_id";
  if (f.level) from += " JOIN classrooms c ON c.id = r.classroom_id";
  StatusCounts out;
  for (const auto& row : db.query("SELECT r.status AS status, COUNT(*) AS n " + from + " " + where + " GROUP BY r.status",
                                  params)) {
    const std::string status = row.text("status");
    const std::int64_t n = row.integer("n");
    // total also counts statuses other than the three named below.
    out.total += n;
    if (status == "active") out.active = n;
    if (status == "cancelled") out.cancelled = n;
    if (status == "transferred") out.transferred = n;
  }
  return out;
}

RegistrationPage registration_page(store::Database& db, const RegistrationFilter& f, const http::PageRequest& page) {
  RegistrationPage out;
  out.counts = status_counts(db, f);
  // An unknown status gives 0, so the early return below sends back the counts with no items.
  out.total = !f.status                  ? out.counts.total
              : *f.status == "active"    ? out.counts.active
              : *f.status == "cancelled" ? out.counts.cancelled
              : *f.status == "transferred" ? out.counts.transferred
                                           : 0;
  // An offset at or past the total returns only the counts.
  if (page.offset() >= out.total) return out;

  // The ids of the page. The whole year of the school (or its active registrations) is
  // read in name order from the pupils' name index, each pupil's registrations found by
  // its own index (CROSS JOIN keeps that nesting on SQLite); a narrower filter starts from
  // the registrations it selects and sorts them.
  store::Params params;
  const std::string where = filter_sql(db, f, true, params);
  // A status of 'active' still counts as whole year, because that filter reads only r.
  const bool whole_year = !f.classroom_id && !f.level && !f.search && (!f.status || *f.status == "active");
  const std::string from =
      whole_year ? "FROM students s CROSS JOIN registrations r " + where + " AND r.student_id = s.id"
                 : "FROM registrations r JOIN students s ON s.id = r.student_id JOIN classrooms c ON c.id = r.classroom_id " +
                       where;
  // LIMIT and OFFSET are bound after the filter values, matching the placeholder order.
  params.emplace_back(page.limit);
  params.emplace_back(page.offset());
  std::vector<std::string> ids;
  for (const auto& row :
       db.query("SELECT r.id AS id " + from + " ORDER BY LOWER(s.lastname), LOWER(s.firstname), s.id, r.id LIMIT ? OFFSET ?",
                params))
    ids.push_back(row.text("id"));
  if (ids.empty()) return out;

  // Then everything the page shows, for those rows only.
  std::string marks;
  store::Params id_params;
  for (const auto& id : ids) {
    // One placeholder is added per id.
    marks += marks.empty() ? "?" : ", ?";
    id_params.emplace_back(id);
  }
  std::unordered_map<std::string, Registration> found;
  // IN returns rows in no fixed order. The map and the loop below restore the page's name order,
  // and ids missing from this read are dropped.
  for (const auto& row : db.query(kRegistrationSelect + kRegistrationFrom + "WHERE r.id IN (" + marks + ")", id_params)) {
    Registration r = registration_from_list_row(row);
    found.emplace(r.id, std::move(r));
  }
  for (const auto& id : ids)
    if (auto it = found.find(id); it != found.end()) out.items.push_back(std::move(it->second));
  return out;
}

}  // namespace norvane::enrolment
