/*
 * Builds the SQL for a school's parents from the parents, student_parents, registrations, students
 * and users tables, and runs it through store::Database. A parent counts for a school if the
 * school recorded it or if one of its children has a registration there; kOfSchool holds that test
 * and takes the school id twice. parent_list_query returns only the pieces of a ListQuery (select,
 * from_where, params, order_by), and the paging code runs them. record_parent takes a lock on the
 * NPI, then reuses or inserts the parent row and calls ensure_parent_account. That function locks
 * the parent row and either links an existing user or creates one.
 */
#include "parents/storage.hpp"

#include "auth/accounts.hpp"
#include "parents/rules.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"
#include "util/text.hpp"

namespace norvane::parents {

namespace {

// The list's columns, named as the JSON fields they become (http::row_to_json).
const std::string kParentSelect =
    "SELECT p.id AS id, p.lastname AS lastname, p.firstname AS firstname, p.email AS email, p.phone AS phone, "
    "p.npi AS npi, p.has_smartphone AS has_smartphone, p.kind AS kind, p.created_at AS created_at ";

// A parent of the school: recorded there, or linked to a pupil registered there.
const std::string kOfSchool =
    "(p.school_id = ? OR EXISTS (SELECT 1 FROM student_parents sp JOIN registrations r ON r.student_id = "
    "sp.student_id WHERE sp.parent_id = p.id AND r.school_id = ?))";

// Gives n comma-separated question marks, so n = 3 gives "?, ?, ?" and n = 0 gives an empty
// string.
std::string placeholders(std::size_t n) {
  std::string out;
  // The first mark has no leading comma: i = 0 adds "?" and each later i adds ", ?".
  for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

}  // namespace

// UNION merges the recorded school with the schools of the children's registrations and drops
// duplicates, so a school reached both ways appears once. The parent id is bound once for each
// branch. The NULL check keeps an unrecorded school out of the result.
std::vector<std::string> schools_of_parent(store::Database& db, const std::string& parent_id) {
  std::vector<std::string> out;
  for (const auto& row : db.query(
           "SELECT school_id FROM parents WHERE id = ? AND school_id IS NOT NULL "
           "UNION SELECT r.school_id AS school_id FROM student_parents sp "
           "JOIN registrations r ON r.student_id = sp.student_id WHERE sp.parent_id = ? "
           "ORDER BY school_id",
           {parent_id, parent_id}))
    out.push_back(row.text("school_id"));
  return out;
}

// kOfSchool has two placeholders after p.id, so school_id is bound twice. An unknown parent finds
// no row and gives false.
bool is_parent_of_school(store::Database& db, const std::string& parent_id, const std::string& school_id) {
  return db.query_one("SELECT p.id AS id FROM parents p WHERE p.id = ? AND " + kOfSchool,
                      {parent_id, school_id, school_id})
      .has_value();
}

// Parameters must follow the placeholder order: the two school ids of kOfSchool, then one search
// pattern for each folded_contains term.
http::ListQuery parent_list_query(store::Database& db, const std::string& school_id,
                                  const std::optional<std::string>& search) {
  http::ListQuery q;
  q.select = kParentSelect;
  q.from_where = "FROM parents p WHERE " + kOfSchool;
  q.params = {school_id, school_id};
  // Only presence is tested, so an empty search string still adds the clause.
  if (search) {
    const std::string pattern = store::Database::search_pattern(*search);
    // Both name orders are searched, so "lastname firstname" and "firstname lastname" both match.
    // COALESCE turns a missing e-mail into an empty string so that term still gets text.
    q.from_where += " AND (" + db.folded_contains("p.lastname || ' ' || p.firstname") + " OR " +
                    db.folded_contains("p.firstname || ' ' || p.lastname") + " OR " + db.folded_contains("p.phone") +
                    " OR " + db.folded_contains("COALESCE(p.email, '')") + " OR " + db.folded_contains("p.npi") + ")";
    // This five must equal the number of folded_contains terms above; adding a column means
    // raising it.
    for (int i = 0; i < 5; ++i) q.params.emplace_back(pattern);
  }
  // p.id comes last so that parents with the same names keep a fixed order from page to page.
  q.order_by = "ORDER BY LOWER(p.lastname), LOWER(p.firstname), p.id";
  return q;
}

std::optional<store::Row> find_parent(store::Database& db, const std::string& parent_id) {
  return db.query_one(kParentSelect + "FROM parents p WHERE p.id = ?", {parent_id});
}

// All parents go in one query. The IN list has one placeholder per parent id and is followed by
// the school id, which matches the order params is built in. Each row carries parent_id so the
// caller can group children by parent. A child linked to two listed parents comes back twice.
std::vector<Child> children_in_school(store::Database& db, const std::string& school_id,
                                      const std::vector<std::string>& parent_ids) {
  std::vector<Child> out;
  // With no parents the function returns before building an empty IN list.
  if (parent_ids.empty()) return out;
  store::Params params(parent_ids.begin(), parent_ids.end());
  params.emplace_back(school_id);
  for (const auto& row :
       db.query("SELECT sp.parent_id AS parent_id, s.id AS id, s.lastname AS lastname, s.firstname AS firstname "
                "FROM student_parents sp JOIN students s ON s.id = sp.student_id "
                "WHERE sp.parent_id IN (" +
                    placeholders(parent_ids.size()) +
                    ") AND EXISTS (SELECT 1 FROM registrations r WHERE r.student_id = s.id AND r.school_id = ?) "
                    "ORDER BY LOWER(s.lastname), LOWER(s.firstname), s.id",
                params))
    out.push_back({row.text("parent_id"), row.text("id"), row.text("lastname"), row.text("firstname")});
  return out;
}

// LIMIT 2 is enough for the caller to tell no match, one match and an ambiguous number. A number
// that is one pupil's id_number and another's educmaster_number gives two rows.
std::vector<Pupil> pupils_by_number(store::Database& db, const std::string& school_id, const std::string& number) {
  std::vector<Pupil> out;
  for (const auto& row : db.query(
           "SELECT s.id AS id, s.lastname AS lastname, s.firstname AS firstname, s.id_number AS id_number, "
           "s.educmaster_number AS educmaster_number FROM students s "
           "WHERE (s.id_number = ? OR s.educmaster_number = ?) "
           "AND EXISTS (SELECT 1 FROM registrations r WHERE r.student_id = s.id AND r.school_id = ?) "
           "ORDER BY s.id LIMIT 2",
           {number, number, school_id}))
    out.push_back({row.text("id"), row.text("lastname"), row.text("firstname"), row.text("id_number"),
                   row.optional_text("educmaster_number")});
  return out;
}

// Ordered by when each link was made, so the first parent linked comes first. There is no school
// filter here.
std::vector<ParentName> parents_of_pupil(store::Database& db, const std::string& student_id) {
  std::vector<ParentName> out;
  for (const auto& row :
       db.query("SELECT p.lastname AS lastname, p.firstname AS firstname FROM student_parents sp "
                "JOIN parents p ON p.id = sp.parent_id WHERE sp.student_id = ? ORDER BY sp.created_at, p.id",
                {student_id}))
    out.push_back({row.text("lastname"), row.text("firstname")});
  return out;
}

// Locks the parent row with row_lock, then links an account in this order: the one already stored,
// the one with the same NPI, or a new one.
std::string ensure_parent_account(store::Database& db, const std::string& parent_id, const std::string& mail_domain) {
  auto parent = db.query_one(
      std::string("SELECT id, npi, lastname, firstname, email, user_id FROM parents WHERE id = ?") + db.row_lock(),
      {parent_id});
  if (!parent) throw std::invalid_argument("no parent " + parent_id);
  // An existing link is returned without any lookup, so calling this again changes nothing.
  if (auto user = parent->optional_text("user_id")) return *user;
  const std::string npi = parent->text("npi");
  // One person, one account: a staff member who is also a parent keeps theirs.
  std::string user_id;
  // The account with the same NPI is linked even when its e-mail differs from the parent's.
  if (auto same = db.query_one("SELECT id FROM users WHERE npi = ?", {npi})) {
    user_id = same->text("id");
  } else {
    std::string email;
    // A missing or empty e-mail skips to the internal address.
    if (auto own = parent->optional_text("email"); own && !own->empty()) {
      // An address already used by another account (a family sharing one mailbox, a
      // staff member) is not taken over: the parent signs in with its NPI instead.
      const std::string lowered = text::to_lower_ascii(text::trim(*own));
      // The lock on the lowered address comes before the existence check, so two concurrent
      // creations sharing a mailbox cannot both claim it.
      db.lock_key("account-email:" + lowered);
      if (!db.query_one("SELECT id FROM users WHERE email = ?", {lowered})) email = lowered;
    }
    if (email.empty()) email = internal_address(parent_id, mail_domain);
    user_id = auth::create_account(
        db, {email, npi, parent->text("firstname"), parent->text("lastname"), auth::kUnusablePasswordHash});
  }
  // Storing user_id makes the next call return early at the user_id check.
  db.execute("UPDATE parents SET user_id = ? WHERE id = ?", {user_id, parent_id});
  return user_id;
}

RecordedParent record_parent(store::Database& db, const std::string& school_id, const enrolment::NewParent& parent,
                             const std::string& mail_domain, const std::string& kind) {
  // Two creations of one NPI sent together make one parent.
  db.lock_key("parent-npi:" + parent.npi);
  RecordedParent out;
  // A parent found by NPI keeps its stored fields, and those stored names are returned with
  // existed set to true. Nothing from `parent` is written.
  if (auto row = db.query_one("SELECT id, lastname, firstname FROM parents WHERE npi = ?", {parent.npi})) {
    out = {row->text("id"), true, row->text("lastname"), row->text("firstname")};
  } else {
    // A new parent gets a fresh UUID and this school as school_id, so the first branch of
    // kOfSchool matches it.
    out = {crypto::uuid_v4(), false, parent.lastname, parent.firstname};
    db.execute(
        "INSERT INTO parents (id, npi, lastname, firstname, phone, email, has_smartphone, kind, school_id, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {out.id, parent.npi, parent.lastname, parent.firstname, parent.phone, parent.email, parent.has_smartphone,
         kind, school_id, clock::now_iso()});
  }
  // This runs in both branches, so an existing parent without an account gets one. The returned
  // account id is not used.
  ensure_parent_account(db, out.id, mail_domain);
  return out;
}

// With ON CONFLICT DO NOTHING an existing pair affects zero rows, and that becomes false.
bool link_pupil(store::Database& db, const std::string& student_id, const std::string& parent_id) {
  return db.execute(
             "INSERT INTO student_parents (student_id, parent_id, created_at) VALUES (?, ?, ?) "
             "ON CONFLICT (student_id, parent_id) DO NOTHING",
             {student_id, parent_id, clock::now_iso()}) > 0;
}

// An unknown parent id affects zero rows and gives false.
bool set_smartphone(store::Database& db, const std::string& parent_id, std::optional<bool> has_smartphone) {
  return db.execute("UPDATE parents SET has_smartphone = ? WHERE id = ?", {has_smartphone, parent_id}) > 0;
}

}  // namespace norvane::parents
