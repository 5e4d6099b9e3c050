#include "classrooms/storage.hpp"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "util/clock.hpp"
#include "util/crypto.hpp"
#include "util/text.hpp"

namespace norvane::classrooms {

namespace {
const std::string kColumns = "id, school_id, level, series, section";
// The live timetable slots of the group `g` (deleted ones keep their group for history).
constexpr const char* kLiveSlotCount =
    "(SELECT COUNT(*) FROM timetable_slots t WHERE t.group_id = g.id AND t.deleted_at IS NULL) AS slots";

Classroom from_row(const store::Row& row) {
  return {row.text("id"), row.text("school_id"),
          {row.text("level"), row.optional_text("series"), row.optional_text("section")}};
}

// Position of a level in the catalogue: classes list by cycle and level, not by code.
std::size_t level_rank(const std::string& level) {
  const auto& all = levels();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].code == level) return i;
  return all.size();
}

std::optional<std::string> school_of(store::Database& db, const std::string& sql, const std::string& id) {
  auto row = db.query_one(sql, {id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}
}  // namespace

std::optional<Classroom> find_classroom(store::Database& db, const std::string& id) {
  auto row = db.query_one("SELECT " + kColumns + " FROM classrooms WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return from_row(*row);
}

std::optional<std::string> school_of_classroom(store::Database& db, const std::string& classroom_id) {
  return school_of(db, "SELECT school_id FROM classrooms WHERE id = ?", classroom_id);
}

std::optional<std::string> school_of_group(store::Database& db, const std::string& group_id) {
  return school_of(db,
                   "SELECT c.school_id AS school_id FROM classroom_groups g JOIN classrooms c ON c.id = g.classroom_id "
                   "WHERE g.id = ?",
                   group_id);
}

ClassroomPage list_classrooms(store::Database& db, const std::string& school_id, const std::string& search,
                              std::optional<std::int64_t> limit, std::int64_t offset) {
  // A school has tens of classes: they are ordered and filtered here, by the names the
  // user sees, rather than by SQL on codes.
  std::vector<Classroom> all;
  for (const auto& row : db.query("SELECT " + kColumns + " FROM classrooms WHERE school_id = ?", {school_id}))
    all.push_back(from_row(row));
  const std::string needle = text::to_lower_ascii(text::trim(search));
  if (!needle.empty())
    std::erase_if(all, [&](const Classroom& c) {
      return text::to_lower_ascii(short_name(c.identity)).find(needle) == std::string::npos &&
             text::to_lower_ascii(full_name(c.identity)).find(needle) == std::string::npos;
    });
  // Sorted by a key computed once per class: the comparison runs n log n times.
  using SortKey = std::tuple<std::size_t, std::string_view, std::string_view, std::string_view, std::string_view>;
  std::vector<std::pair<SortKey, std::size_t>> order;
  order.reserve(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& c = all[i];
    order.push_back({{level_rank(c.identity.level), c.identity.level,
                      c.identity.series ? std::string_view(*c.identity.series) : std::string_view(),
                      c.identity.section ? std::string_view(*c.identity.section) : std::string_view(), c.id},
                     i});
  }
  std::sort(order.begin(), order.end());
  ClassroomPage page;
  page.total = static_cast<std::int64_t>(all.size());
  const auto first = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(offset, 0)), all.size());
  const auto last = limit ? std::min<std::size_t>(first + static_cast<std::size_t>(*limit), all.size()) : all.size();
  page.items.reserve(last - first);
  for (std::size_t k = first; k < last; ++k) page.items.push_back(std::move(all[order[k].second]));
  return page;
}

bool identity_taken(store::Database& db, const std::string& school_id, const ClassIdentity& c,
                    const std::optional<std::string>& except_id) {
  return db
      .query_one(
          "SELECT id FROM classrooms WHERE school_id = ? AND level = ? AND COALESCE(series, '') = ? "
          "AND LOWER(COALESCE(section, '')) = LOWER(?) AND id <> ?",
          {school_id, c.level, c.series.value_or(""), c.section.value_or(""), except_id.value_or("")})
      .has_value();
}

std::string insert_classroom(store::Database& db, const std::string& school_id, const ClassIdentity& c) {
  const std::string id = crypto::uuid_v4(), now = clock::now_iso();
  db.execute(
      "INSERT INTO classrooms (id, school_id, level, series, section, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {id, school_id, c.level, c.series, c.section, now, now});
  return id;
}

void update_classroom(store::Database& db, const std::string& id, const ClassIdentity& c) {
  db.execute("UPDATE classrooms SET level = ?, series = ?, section = ?, updated_at = ? WHERE id = ?",
             {c.level, c.series, c.section, clock::now_iso(), id});
}

std::optional<std::string> deletion_blocker(store::Database& db, const std::string& classroom_id) {
  if (db.query_one("SELECT id FROM registrations WHERE classroom_id = ? LIMIT 1", {classroom_id}))
    return "Cette classe a des élèves inscrits : elle ne peut pas être supprimée.";
  // Grades and report cards are the school's record of a class: never deleted along with it.
  if (db.query_one("SELECT id FROM assessments WHERE classroom_id = ? LIMIT 1", {classroom_id}))
    return "Cette classe a des évaluations : elle ne peut pas être supprimée.";
  if (db.query_one("SELECT id FROM report_cards WHERE classroom_id = ? LIMIT 1", {classroom_id}))
    return "Cette classe a des bulletins : elle ne peut pas être supprimée.";
  if (db.query_one("SELECT id FROM timetable_slots WHERE classroom_id = ? AND deleted_at IS NULL LIMIT 1",
                   {classroom_id}))
    return "Cette classe a des créneaux d'emploi du temps : supprimez-les avant de supprimer la classe.";
  return std::nullopt;
}

void delete_classroom(store::Database& db, const std::string& id) {
  db.execute("DELETE FROM classroom_courses WHERE classroom_id = ?", {id});
  db.execute("DELETE FROM classroom_groups WHERE classroom_id = ?", {id});
  db.execute("DELETE FROM classroom_fees WHERE classroom_id = ?", {id});  // installments follow
  db.execute("DELETE FROM classrooms WHERE id = ?", {id});
}

std::vector<std::string> series_in_use(store::Database& db, const std::string& school_id) {
  std::vector<std::string> out;
  for (const auto& row : db.query(
           "SELECT DISTINCT series FROM classrooms WHERE school_id = ? AND series IS NOT NULL ORDER BY series",
           {school_id}))
    out.push_back(row.text("series"));
  return out;
}

std::optional<std::vector<std::string>> enabled_series(store::Database& db, const std::string& school_id) {
  std::vector<std::string> codes;
  for (const auto& row : db.query("SELECT code FROM school_series WHERE school_id = ? ORDER BY code", {school_id}))
    codes.push_back(row.text("code"));
  if (codes.empty()) return std::nullopt;
  return codes;
}

void set_enabled_series(store::Database& db, const std::string& school_id, const std::vector<std::string>& codes) {
  db.execute("DELETE FROM school_series WHERE school_id = ?", {school_id});
  for (const auto& code : codes)
    db.execute("INSERT INTO school_series (school_id, code) VALUES (?, ?)", {school_id, code});
}

std::vector<std::pair<std::string, std::int64_t>> series_usage(store::Database& db, const std::string& school_id) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (const auto& row : db.query(
           "SELECT series, COUNT(*) AS n FROM classrooms WHERE school_id = ? AND series IS NOT NULL "
           "GROUP BY series ORDER BY series",
           {school_id}))
    out.emplace_back(row.text("series"), row.integer("n"));
  return out;
}

std::vector<Group> groups_of_classroom(store::Database& db, const std::string& classroom_id) {
  std::vector<Group> out;
  for (const auto& row : db.query("SELECT g.id AS id, g.classroom_id AS classroom_id, g.name AS name, " +
                                      std::string(kLiveSlotCount) +
                                      " FROM classroom_groups g WHERE g.classroom_id = ? ORDER BY LOWER(g.name), g.id",
                                  {classroom_id}))
    out.push_back({row.text("id"), row.text("classroom_id"), row.text("name"), row.integer("slots")});
  return out;
}

std::optional<Group> find_group(store::Database& db, const std::string& id) {
  auto row = db.query_one("SELECT g.id AS id, g.classroom_id AS classroom_id, g.name AS name, " +
                              std::string(kLiveSlotCount) + " FROM classroom_groups g WHERE g.id = ?",
                          {id});
  if (!row) return std::nullopt;
  return Group{row->text("id"), row->text("classroom_id"), row->text("name"), row->integer("slots")};
}

bool group_name_taken(store::Database& db, const std::string& classroom_id, const std::string& name,
                      const std::optional<std::string>& except_id) {
  return db
      .query_one("SELECT id FROM classroom_groups WHERE classroom_id = ? AND LOWER(name) = LOWER(?) AND id <> ?",
                 {classroom_id, name, except_id.value_or("")})
      .has_value();
}

std::string insert_group(store::Database& db, const std::string& classroom_id, const std::string& name) {
  const std::string id = crypto::uuid_v4();
  db.execute("INSERT INTO classroom_groups (id, classroom_id, name, created_at) VALUES (?, ?, ?, ?)",
             {id, classroom_id, name, clock::now_iso()});
  return id;
}

void rename_group(store::Database& db, const std::string& id, const std::string& name) {
  db.execute("UPDATE classroom_groups SET name = ? WHERE id = ?", {name, id});
}

void delete_group(store::Database& db, const std::string& id) {
  // Its pupils go back to following the whole class only.
  db.execute("DELETE FROM classroom_group_members WHERE group_id = ?", {id});
  db.execute("DELETE FROM classroom_groups WHERE id = ?", {id});
}

std::vector<SyllabusEntry> syllabus_of(store::Database& db, const std::string& classroom_id,
                                       const std::string& year_id) {
  std::vector<SyllabusEntry> out;
  for (const auto& row : db.query(
           "SELECT course_id, coefficient_hundredths, optional FROM classroom_courses "
           "WHERE classroom_id = ? AND academic_year_id = ? ORDER BY sort_order, course_id",
           {classroom_id, year_id}))
    out.push_back({row.text("course_id"), static_cast<int>(row.integer("coefficient_hundredths")),
                   row.boolean("optional")});
  return out;
}

void replace_syllabus(store::Database& db, const std::string& classroom_id, const std::string& year_id,
                      const std::vector<SyllabusEntry>& entries) {
  db.execute("DELETE FROM classroom_courses WHERE classroom_id = ? AND academic_year_id = ?", {classroom_id, year_id});
  int order = 0;
  for (const auto& e : entries)
    db.execute(
        "INSERT INTO classroom_courses (classroom_id, academic_year_id, course_id, coefficient_hundredths, optional, "
        "sort_order) VALUES (?, ?, ?, ?, ?, ?)",
        {classroom_id, year_id, e.course_id, e.coefficient_hundredths, e.optional, order++});
}

}  // namespace norvane::classrooms
