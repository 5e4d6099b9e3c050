/*
 * Reads and writes the timetable_slots table, plus the member and pupil rows the timetable needs,
 * through store::Database with ? placeholders bound in order. The slot lists share one SELECT with
 * its joins and one ORDER BY: slots() runs them and slot_from maps each row into a SlotRow.
 * live_slots_of_day runs its own narrower query into the WeekSlot values that find_clash reads. A
 * slot is live while deleted_at is NULL, and deleting only sets that column. Per the header's
 * locking rule, a caller takes lock_school_timetable, then live_slots_of_day, then insert_slot,
 * all in one transaction.
 */
#include "timetables/storage.hpp"

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::timetables {

namespace {
// Builds the comma-separated ? list of an IN clause: n = 3 gives "?, ?, ?", and n = 0 gives the
// empty string.
std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

// Ends with a space so a WHERE clause can be appended directly; the groups join is a LEFT JOIN so
// whole-class slots, whose group_id is NULL, still come back.
const char* const kSlotSelect =
    "SELECT t.id AS id, t.membership_id AS membership_id, u.firstname AS firstname, u.lastname AS lastname, "
    "t.classroom_id AS classroom_id, c.level AS level, c.series AS series, c.section AS section, "
    "t.group_id AS group_id, g.name AS group_name, t.course_id AS course_id, t.day_of_week AS day_of_week, "
    "t.start_minute AS start_minute, t.end_minute AS end_minute, t.hourly_rate AS hourly_rate, "
    "t.host_slot_id AS host_slot_id, t.deleted_at AS deleted_at "
    "FROM timetable_slots t JOIN classrooms c ON c.id = t.classroom_id "
    "JOIN memberships m ON m.id = t.membership_id JOIN users u ON u.id = m.user_id "
    "LEFT JOIN classroom_groups g ON g.id = t.group_id ";
// Sorts by day, then by hours, with id last, so two slots at identical hours still come back in a
// fixed order.
const char* const kSlotOrder = " ORDER BY t.day_of_week, t.start_minute, t.end_minute, t.id";

SlotRow slot_from(const store::Row& row) {
  SlotRow s;
  s.id = row.text("id");
  s.membership_id = row.text("membership_id");
  s.teacher_name = row.text("firstname") + " " + row.text("lastname");
  s.classroom_id = row.text("classroom_id");
  s.classroom = {row.text("level"), row.optional_text("series"), row.optional_text("section")};
  s.group_id = row.optional_text("group_id");
  // A NULL group name, as on a whole-class slot, becomes "", the same convention WeekSlot uses.
  s.group_name = row.optional_text("group_name").value_or("");
  s.course_id = row.text("course_id");
  s.day = static_cast<int>(row.integer("day_of_week"));
  s.start = static_cast<int>(row.integer("start_minute"));
  s.end = static_cast<int>(row.integer("end_minute"));
  s.hourly_rate = row.optional_integer("hourly_rate");
  s.host_slot_id = row.optional_text("host_slot_id");
  // deleted is read from the column rather than filtered out, so a caller with no deleted_at
  // condition, such as find_slot, gets deleted slots marked true.
  s.deleted = !row.is_null("deleted_at");
  return s;
}

std::vector<SlotRow> slots(store::Database& db, const std::string& where, const store::Params& params) {
  std::vector<SlotRow> out;
  // The where text is pasted between the shared SELECT and the ORDER BY, so it must start with
  // WHERE and its ? marks must match params in order.
  for (const auto& row : db.query(std::string(kSlotSelect) + where + kSlotOrder, params)) out.push_back(slot_from(row));
  return out;
}
}  // namespace

std::optional<std::string> school_of_slot(store::Database& db, const std::string& slot_id) {
  auto row = db.query_one("SELECT school_id FROM timetable_slots WHERE id = ?", {slot_id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

std::optional<std::string> school_of_membership(store::Database& db, const std::string& membership_id) {
  auto row = db.query_one("SELECT school_id FROM memberships WHERE id = ?", {membership_id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

std::optional<Member> find_member(store::Database& db, const std::string& membership_id) {
  auto row = db.query_one(
      "SELECT m.id AS id, m.school_id AS school_id, m.user_id AS user_id, u.firstname AS firstname, "
      "u.lastname AS lastname FROM memberships m JOIN users u ON u.id = m.user_id WHERE m.id = ?",
      {membership_id});
  if (!row) return std::nullopt;
  Member m{row->text("id"), row->text("school_id"), row->text("user_id"), row->text("firstname"),
           row->text("lastname"), {}};
  // Roles come from a second query, sorted by name; a member with no role rows gets an empty list.
  for (const auto& r : db.query("SELECT role FROM membership_roles WHERE membership_id = ? ORDER BY role", {m.id}))
    m.roles.push_back(r.text("role"));
  return m;
}

void lock_school_timetable(store::Database& db, const std::string& school_id) {
  // The lock key includes the school id, so only timetable changes within the same school wait on
  // each other.
  db.lock_key("timetable:" + school_id);
}

std::vector<WeekSlot> live_slots_of_day(store::Database& db, const std::string& year_id, int day,
                                        const std::string& membership_id,
                                        const std::vector<std::string>& classroom_ids) {
  // Parameters follow the ? marks in order: year, day, membership, then one per class id in the IN
  // list.
  store::Params params = {year_id, day, membership_id};
  for (const auto& id : classroom_ids) params.push_back(id);
  std::vector<WeekSlot> out;
  // The OR returns the teacher's slots in any class plus every slot of the listed classes, guest
  // slots included; find_clash separates the two sets itself.
  for (const auto& row : db.query(
           "SELECT t.id AS id, t.membership_id AS membership_id, t.classroom_id AS classroom_id, c.level AS level, "
           "c.series AS series, c.section AS section, t.group_id AS group_id, g.name AS group_name, "
           "t.host_slot_id AS host_slot_id, t.day_of_week AS day_of_week, t.start_minute AS start_minute, "
           "t.end_minute AS end_minute "
           "FROM timetable_slots t JOIN classrooms c ON c.id = t.classroom_id "
           "LEFT JOIN classroom_groups g ON g.id = t.group_id "
           "WHERE t.academic_year_id = ? AND t.day_of_week = ? AND t.deleted_at IS NULL "
           "AND (t.membership_id = ? OR t.classroom_id IN (" +
               placeholders(classroom_ids.size()) + ")) ORDER BY t.start_minute, t.id",
           params)) {
    WeekSlot s;
    s.id = row.text("id");
    s.membership_id = row.text("membership_id");
    s.classroom_id = row.text("classroom_id");
    s.classroom_name =
        classrooms::full_name({row.text("level"), row.optional_text("series"), row.optional_text("section")});
    s.group_id = row.optional_text("group_id");
    s.group_name = row.optional_text("group_name").value_or("");
    s.host_slot_id = row.optional_text("host_slot_id");
    s.day = static_cast<int>(row.integer("day_of_week"));
    s.start = static_cast<int>(row.integer("start_minute"));
    s.end = static_cast<int>(row.integer("end_minute"));
    out.push_back(std::move(s));
  }
  return out;
}

std::string insert_slot(store::Database& db, const NewRow& r) {
  // The id is generated here and returned, and a guest row of a joint course carries it in
  // host_slot_id, which joint_course_slots and delete_slot match on.
  const std::string id = crypto::uuid_v4();
  db.execute(
      "INSERT INTO timetable_slots (id, school_id, academic_year_id, membership_id, classroom_id, group_id, course_id, "
      "day_of_week, start_minute, end_minute, hourly_rate, host_slot_id, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, r.school_id, r.year_id, r.membership_id, r.classroom_id, r.group_id, r.course_id, r.day, r.start, r.end,
       r.hourly_rate, r.host_slot_id, clock::now_iso()});
  return id;
}

std::optional<SlotRow> find_slot(store::Database& db, const std::string& id) {
  // There is no deleted_at filter, so a deleted slot is still found, with deleted set to true.
  auto found = slots(db, "WHERE t.id = ?", {id});
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<SlotRow> teacher_slots(store::Database& db, const std::string& membership_id, const std::string& year_id,
                                   bool hosts_only) {
  // hosts_only adds host_slot_id IS NULL, which leaves one row per joint course for this teacher.
  return slots(db,
               std::string("WHERE t.membership_id = ? AND t.academic_year_id = ? AND t.deleted_at IS NULL") +
                   (hosts_only ? " AND t.host_slot_id IS NULL" : ""),
               {membership_id, year_id});
}

std::vector<SlotRow> classroom_slots(store::Database& db, const std::string& classroom_id,
                                     const std::string& year_id) {
  return slots(db, "WHERE t.classroom_id = ? AND t.academic_year_id = ? AND t.deleted_at IS NULL",
               {classroom_id, year_id});
}

std::vector<SlotRow> joint_course_slots(store::Database& db, const std::vector<std::string>& host_ids) {
  // Returns early so the query never contains an empty IN () list.
  if (host_ids.empty()) return {};
  store::Params params;
  for (const auto& id : host_ids) params.push_back(id);
  // Each id is pushed twice because the same ? list appears in both IN clauses: {h1, h2} binds h1,
  // h2, h1, h2.
  for (const auto& id : host_ids) params.push_back(id);
  const std::string in = placeholders(host_ids.size());
  // Host rows match by their own id, and their guest rows match by host_slot_id.
  return slots(db, "WHERE t.deleted_at IS NULL AND (t.id IN (" + in + ") OR t.host_slot_id IN (" + in + "))",
               params);
}

void delete_slot(store::Database& db, const SlotRow& slot) {
  const std::string now = clock::now_iso();
  // The choice comes from slot.host_slot_id as passed in, not re-read: a guest row is deleted
  // alone, while a host also takes every live guest pointing to it.
  if (slot.host_slot_id)
    db.execute("UPDATE timetable_slots SET deleted_at = ? WHERE id = ? AND deleted_at IS NULL", {now, slot.id});
  else
    db.execute("UPDATE timetable_slots SET deleted_at = ? WHERE (id = ? OR host_slot_id = ?) AND deleted_at IS NULL",
               {now, slot.id, slot.id});
}

bool teaches_in_classroom(store::Database& db, const std::string& membership_id, const std::string& classroom_id,
                          const std::string& year_id) {
  // LIMIT 1 because only whether a row exists matters.
  return db
      .query_one(
          "SELECT id FROM timetable_slots WHERE membership_id = ? AND classroom_id = ? AND academic_year_id = ? "
          "AND deleted_at IS NULL LIMIT 1",
          {membership_id, classroom_id, year_id})
      .has_value();
}

std::vector<ClassStudent> classroom_students(store::Database& db, const std::string& classroom_id,
                                             const std::string& year_id) {
  std::vector<ClassStudent> out;
  // The LEFT JOIN keeps pupils who belong to no group, with group_id nullopt; a registration in
  // several groups comes back once per group, and r.id ends the sort so namesakes keep a fixed
  // order.
  for (const auto& row : db.query(
           "SELECT s.id AS student_id, s.firstname AS firstname, s.lastname AS lastname, r.id AS registration_id, "
           "s.id_number AS id_number, gm.group_id AS group_id "
           "FROM registrations r JOIN students s ON s.id = r.student_id "
           "LEFT JOIN classroom_group_members gm ON gm.registration_id = r.id "
           "WHERE r.classroom_id = ? AND r.academic_year_id = ? AND r.status = 'active' "
           "ORDER BY s.lastname, s.firstname, r.id",
           {classroom_id, year_id}))
    out.push_back({row.text("student_id"), row.text("firstname"), row.text("lastname"), row.text("registration_id"),
                   row.text("id_number"), row.optional_text("group_id")});
  return out;
}

}  // namespace norvane::timetables
