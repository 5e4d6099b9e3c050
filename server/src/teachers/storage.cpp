/*
 * Runs the SQL behind teachers: reading them, updating their identity, tax and profile data,
 * finding candidate accounts at registration, and numbering and creating contracts. Reads go
 * through kTeacherSelect, which keeps only memberships holding the teacher role. Each caller binds
 * the year first, because the contract-type subquery's placeholder comes before the WHERE clause,
 * then binds its own conditions. After the rows are read, the list is sorted in C++, and
 * attach_courses then fills in the courses with a second query. Contract references come from a
 * counter kept per school and per start year.
 */
#include "teachers/storage.hpp"

#include <algorithm>
#include <unordered_map>

#include "auth/roles.hpp"
#include "classrooms/catalogue.hpp"
#include "store/shared_state.hpp"
#include "store/text_fold.hpp"
#include "teachers/contract_type.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::teachers {

namespace {

// A std::string copy of the role, so it can be concatenated into kTeacherSelect and bound as a
// parameter below.
const std::string kTeacherRole(auth::ROLE_TEACHER);

// The teacher's contract type of the year is a column, so that the list stays one query.
const std::string kTeacherSelect =
    "SELECT m.id AS membership_id, u.id AS user_id, u.firstname AS firstname, u.lastname AS lastname, "
    "u.email AS email, u.phone AS phone, u.npi AS npi, p.ifu AS ifu, p.ifu_is_commercial AS ifu_is_commercial, "
    "m.created_at AS created_at, " + contract_type_subquery("m.id") + " AS contract_type "
    "FROM memberships m JOIN users u ON u.id = m.user_id "
    "LEFT JOIN teacher_profiles p ON p.user_id = u.id "
    "WHERE EXISTS (SELECT 1 FROM membership_roles r WHERE r.membership_id = m.id AND r.role = '" +
    kTeacherRole + "') ";

// Maps one kTeacherSelect row to a Teacher. Nullable columns become optionals. courses is left
// empty for attach_courses to fill.
Teacher teacher_of(const store::Row& row) {
  Teacher t;
  t.membership_id = row.text("membership_id");
  t.user_id = row.text("user_id");
  t.firstname = row.text("firstname");
  t.lastname = row.text("lastname");
  t.email = row.text("email");
  t.phone = row.optional_text("phone");
  t.npi = row.optional_text("npi");
  t.ifu = row.optional_text("ifu");
  // NULL leaves the flag unset, 0 gives false and any other integer gives true; set_tax_identifier
  // writes 1, 0 or NULL.
  if (auto flag = row.optional_integer("ifu_is_commercial")) t.ifu_is_commercial = *flag != 0;
  t.created_at = row.text("created_at");
  t.contract_type = row.optional_text("contract_type");
  return t;
}

// Each course of the catalogue with its position, to keep the catalogue's order.
std::size_t catalogue_position(const std::string& course_id) {
  const auto& all = classrooms::course_catalogue();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].id == course_id) return i;
  // A course missing from the catalogue gets all.size(), so it sorts after every known course.
  return all.size();
}

// Fills each Teacher's courses from teacher_courses joined to memberships, filtered by the
// caller's `where`, which may refer to m and must bind exactly `params`. Each name comes from the
// catalogue.
void attach_courses(store::Database& db, const std::string& where, const store::Params& params,
                    std::vector<Teacher>& teachers) {
  // An empty list returns before any query runs.
  if (teachers.empty()) return;
  // These pointers into `teachers` stay valid because the vector is not resized in this function.
  std::unordered_map<std::string, Teacher*> by_membership;
  for (auto& t : teachers) by_membership[t.membership_id] = &t;
  for (const auto& row : db.query("SELECT tc.membership_id AS membership_id, tc.course_id AS course_id "
                                  "FROM teacher_courses tc JOIN memberships m ON m.id = tc.membership_id " +
                                      where,
                                  params)) {
    auto it = by_membership.find(row.text("membership_id"));
    // A school-wide WHERE also returns courses of memberships the list left out, such as ones
    // filtered away or non-teachers; those rows are skipped.
    if (it == by_membership.end()) continue;
    const std::string course_id = row.text("course_id");
    const classrooms::Course* course = classrooms::find_course(course_id);
    // A course id missing from the catalogue is shown under its own id as its name.
    it->second->courses.push_back({course_id, course ? course->name : course_id});
  }
  // Example: with the catalogue order MATH then FR, rows read as FR, MATH end up as MATH, FR. Each
  // comparison scans the catalogue twice.
  for (auto& t : teachers)
    std::sort(t.courses.begin(), t.courses.end(), [](const TeacherCourse& a, const TeacherCourse& b) {
      return catalogue_position(a.id) < catalogue_position(b.id);
    });
}

}  // namespace

// Appends each optional filter to kTeacherSelect and pushes its parameters in the order its
// placeholders appear in the SQL.
std::vector<Teacher> list_teachers(store::Database& db, const std::string& school_id,
                                   const std::optional<std::string>& year_id, const TeacherFilter& filter) {
  std::string sql = kTeacherSelect + "AND m.school_id = ?";
  // year_id goes first because the contract-type subquery's placeholder comes before `m.school_id
  // = ?`.
  store::Params params = {year_id, school_id};
  if (filter.course_id) {
    sql += " AND EXISTS (SELECT 1 FROM teacher_courses tc WHERE tc.membership_id = m.id AND tc.course_id = ?)";
    params.emplace_back(*filter.course_id);
  }
  if (filter.search) {
    // The pattern is built once and bound to each of the five conditions below.
    const std::string pattern = store::Database::search_pattern(*filter.search);
    // Both name orders are tried, so "Dupont Jean" and "Jean Dupont" both match. COALESCE makes a
    // NULL phone or NPI compare as empty text.
    sql += " AND (" + db.folded_contains("u.lastname || ' ' || u.firstname") + " OR " +
           db.folded_contains("u.firstname || ' ' || u.lastname") + " OR " + db.folded_contains("u.email") + " OR " +
           db.folded_contains("COALESCE(u.phone, '')") + " OR " + db.folded_contains("COALESCE(u.npi, '')") + ")";
    // Five binds, one for each folded_contains above; the two counts must stay equal.
    for (int i = 0; i < 5; ++i) params.emplace_back(pattern);
  }
  std::vector<Teacher> out;
  for (const auto& row : db.query(sql, params)) out.push_back(teacher_of(row));
  // Sorted here rather than in SQL, so that both engines give the same order whatever the
  // database's collation: last name, then first name, case and accents folded.
  struct Key {
    std::string last, first;
  };
  // Each key is folded once per teacher and paired with its row index, so the sort does no folding
  // and each Teacher is moved only once.
  std::vector<std::pair<Key, std::size_t>> keys;
  for (std::size_t i = 0; i < out.size(); ++i)
    keys.push_back({{store::fold_text(out[i].lastname), store::fold_text(out[i].firstname)}, i});
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first.last != b.first.last) return a.first.last < b.first.last;
    if (a.first.first != b.first.first) return a.first.first < b.first.first;
    // Breaking ties on membership_id makes the order total, so two teachers with the same folded
    // names keep a fixed order.
    return out[a.second].membership_id < out[b.second].membership_id;
  });
  std::vector<Teacher> sorted;
  sorted.reserve(out.size());
  // The moved-from entries are dropped when `out` is replaced.
  for (auto& [key, i] : keys) sorted.push_back(std::move(out[i]));
  out = std::move(sorted);
  // Runs after sorting. It fetches the courses of the whole school and keeps only those of the
  // listed memberships.
  attach_courses(db, "WHERE m.school_id = ?", {school_id}, out);
  return out;
}

// Uses the same SELECT restricted to one membership. Gives nullopt for an unknown id or for a
// membership without the teacher role. The school is not checked here.
std::optional<Teacher> find_teacher(store::Database& db, const std::string& membership_id,
                                    const std::optional<std::string>& year_id) {
  auto row = db.query_one(kTeacherSelect + "AND m.id = ?", {year_id, membership_id});
  if (!row) return std::nullopt;
  // Wrapped in a vector so attach_courses can be reused.
  std::vector<Teacher> one = {teacher_of(*row)};
  attach_courses(db, "WHERE m.id = ?", {membership_id}, one);
  return one.front();
}

// The join on the role makes a membership without the teacher role return no row.
std::optional<std::string> school_of_teacher(store::Database& db, const std::string& membership_id) {
  auto row = db.query_one(
      "SELECT m.school_id AS school_id FROM memberships m JOIN membership_roles r ON r.membership_id = m.id "
      "WHERE m.id = ? AND r.role = ?",
      {membership_id, kTeacherRole});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

bool email_taken(store::Database& db, const std::string& email, const std::string& user_id) {
  // Excluding the user's own id means keeping one's current e-mail is not reported as taken.
  return db.query_one("SELECT id FROM users WHERE email = ? AND id <> ?", {email, user_id}).has_value();
}

void update_identity(store::Database& db, const std::string& user_id, const std::string& firstname,
                     const std::string& lastname, const std::string& email, const std::string& phone) {
  // All four fields are overwritten, so the caller passes the current values of fields it does not
  // change.
  db.execute("UPDATE users SET firstname = ?, lastname = ?, email = ?, phone = ?, updated_at = ? WHERE id = ?",
             {firstname, lastname, email, phone, clock::now_iso(), user_id});
}

void set_tax_identifier(store::Database& db, const std::string& user_id, const std::optional<std::string>& ifu,
                        const std::optional<bool>& is_commercial) {
  // nullopt becomes NULL, true becomes 1 and false becomes 0.
  store::Value flag = is_commercial ? store::Value(*is_commercial ? 1 : 0) : store::Value();
  // Upsert: with no profile, this creates a row holding only the tax fields. Otherwise it
  // overwrites just ifu, ifu_is_commercial and updated_at, leaving education data as it was.
  db.execute(
      "INSERT INTO teacher_profiles (user_id, ifu, ifu_is_commercial, updated_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (user_id) DO UPDATE SET ifu = excluded.ifu, ifu_is_commercial = excluded.ifu_is_commercial, "
      "updated_at = excluded.updated_at",
      {user_id, ifu, flag, clock::now_iso()});
}

std::vector<std::string> schools_of_user(store::Database& db, const std::string& user_id) {
  std::vector<std::string> out;
  // Ordered by school_id so the list comes back in a stable order.
  for (const auto& row : db.query("SELECT school_id FROM memberships WHERE user_id = ? ORDER BY school_id", {user_id}))
    out.push_back(row.text("school_id"));
  return out;
}

void replace_courses(store::Database& db, const std::string& membership_id,
                     const std::vector<std::string>& course_ids) {
  // Delete then insert: an empty course_ids clears all the courses. These are separate statements,
  // so only a surrounding transaction keeps them together.
  db.execute("DELETE FROM teacher_courses WHERE membership_id = ?", {membership_id});
  for (const auto& id : course_ids)
    db.execute("INSERT INTO teacher_courses (membership_id, course_id) VALUES (?, ?)", {membership_id, id});
}

std::optional<Candidate> user_by_npi(store::Database& db, const std::string& npi) {
  auto row = db.query_one("SELECT id, npi FROM users WHERE npi = ?", {npi});
  if (!row) return std::nullopt;
  return Candidate{row->text("id"), row->optional_text("npi")};
}

std::optional<Candidate> user_by_email(store::Database& db, const std::string& email) {
  auto row = db.query_one("SELECT id, npi FROM users WHERE email = ?", {email});
  if (!row) return std::nullopt;
  return Candidate{row->text("id"), row->optional_text("npi")};
}

std::vector<std::string> users_by_phone(store::Database& db, const std::string& stored_phone) {
  std::vector<std::string> out;
  // Two rows are enough to tell no match, exactly one, or several accounts sharing the phone.
  for (const auto& row : db.query("SELECT id FROM users WHERE phone = ? ORDER BY id LIMIT 2", {stored_phone}))
    out.push_back(row.text("id"));
  return out;
}

void set_person_details(store::Database& db, const std::string& user_id, const PersonDetails& details) {
  // Unlike update_identity, this leaves updated_at untouched.
  db.execute("UPDATE users SET phone = ?, birth_date = ?, gender = ?, address = ? WHERE id = ?",
             {details.phone, details.birth_date, details.gender, details.address, user_id});
}

void ensure_profile(store::Database& db, const std::string& user_id, const Profile& profile) {
  // DO NOTHING keeps any existing row, including one that set_tax_identifier created without
  // education data, so calling that first leaves these fields unfilled.
  db.execute(
      "INSERT INTO teacher_profiles (user_id, education_level, diploma, subjects, years_of_experience, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_id) DO NOTHING",
      {user_id, profile.education_level, profile.diploma, profile.subjects, profile.years_of_experience,
       clock::now_iso()});
}

std::optional<Profile> profile_of(store::Database& db, const std::string& user_id) {
  auto row = db.query_one(
      "SELECT education_level, diploma, subjects, years_of_experience FROM teacher_profiles WHERE user_id = ?",
      {user_id});
  if (!row) return std::nullopt;
  // NULL columns become "" and 0, so a Profile cannot tell NULL apart from empty.
  return Profile{row->optional_text("education_level").value_or(""), row->optional_text("diploma").value_or(""),
                 row->optional_text("subjects").value_or(""), row->optional_integer("years_of_experience").value_or(0)};
}

std::optional<SchoolMembership> membership_of(store::Database& db, const std::string& user_id,
                                              const std::string& school_id) {
  // The COUNT subquery answers 0 when the role is missing, so one query gives both the membership
  // and its teacher flag. No membership in that school gives nullopt.
  auto row = db.query_one(
      "SELECT m.id AS id, (SELECT COUNT(*) FROM membership_roles r WHERE r.membership_id = m.id AND r.role = ?) "
      "AS teacher FROM memberships m WHERE m.user_id = ? AND m.school_id = ?",
      {kTeacherRole, user_id, school_id});
  if (!row) return std::nullopt;
  return SchoolMembership{row->text("id"), row->integer("teacher") > 0};
}

void add_teacher_role(store::Database& db, const std::string& membership_id) {
  // Nothing here checks for an existing role; membership_of's is_teacher tells whether one is
  // there.
  db.execute("INSERT INTO membership_roles (membership_id, role) VALUES (?, ?)", {membership_id, kTeacherRole});
}

std::string next_contract_reference(store::Database& db, const std::string& school_id, std::int64_t start_year) {
  // Example: school S in 2025 uses the counter "teacher-contract:S:2025", whose numbers run apart
  // from other schools' and years'; contract_reference formats the number.
  const std::int64_t number =
      store::next_number(db, "teacher-contract:" + school_id + ":" + std::to_string(start_year));
  return contract_reference(start_year, number);
}

CreatedContract insert_contract(store::Database& db, const NewContract& c) {
  CreatedContract out{crypto::uuid_v4(), next_contract_reference(db, c.school_id, c.year_start)};
  // One timestamp is used for both created_at and updated_at.
  const std::string now = clock::now_iso();
  std::optional<std::string> months;
  // No paid months is stored as NULL rather than empty text.
  if (!c.paid_months.empty()) months = paid_months_text(c.paid_months);
  db.execute(
      "INSERT INTO teacher_contracts (id, school_id, membership_id, academic_year_id, reference, type, status, "
      "start_date, end_date, salary, paid_months, notes, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {out.id, c.school_id, c.membership_id, c.academic_year_id, out.reference, c.type, c.status, c.start_date,
       c.end_date, c.salary, months, c.notes, now, now});
  return out;
}

}  // namespace norvane::teachers
