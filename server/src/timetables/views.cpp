/*
 * Turns timetable slot rows into the JSON lists of the teacher screen, the class week and the
 * teacher dashboard. Each list reads its rows, groups the slots that share a joint-course key,
 * then builds every row through slot_item and adds its own extra fields. A joint course is a key
 * with at least two slots, and partners lists the other slots of that key, host slots before guest
 * slots. DashboardWeeks::week keeps the dashboard's serialised text and figures per membership and
 * year, guarded by mutex_, and reuses them only while the school's stamp version is unchanged.
 */
#include "timetables/views.hpp"

#include <map>

#include "classrooms/catalogue.hpp"
#include "store/shared_state.hpp"

namespace norvane::timetables {

namespace {
using nlohmann::json;

// An unknown course still gets a name, its id. The code field appears only when asked for, and is
// null for an unknown course.
json course_json(const std::string& course_id, bool with_code) {
  const classrooms::Course* course = classrooms::find_course(course_id);
  json out = json::object();
  out["id"] = course_id;
  out["name"] = course ? course->name : course_id;
  if (with_code) out["code"] = course ? json(course->code) : json();
  return out;
}

json group_json(const SlotRow& s) {
  // The field is null rather than absent when the slot has no group.
  if (!s.group_id) return nullptr;
  return {{"id", *s.group_id}, {"name", s.group_name}};
}

// The slots of each joint course among `rows`, by the course's host slot id; a slot
// alone in its course is no joint course.
std::map<std::string, std::vector<SlotRow>> joint_courses(store::Database& db, const std::vector<SlotRow>& rows) {
  std::vector<std::string> keys;
  // One key per row, duplicates included.
  for (const auto& s : rows) keys.push_back(s.joint_key());
  std::map<std::string, std::vector<SlotRow>> out;
  // No rows means no query at all.
  if (keys.empty()) return out;
  for (auto& s : joint_course_slots(db, keys)) out[s.joint_key()].push_back(std::move(s));
  // A key with a single slot is a plain lesson, so it is dropped and partners finds nothing for
  // it.
  std::erase_if(out, [](const auto& entry) { return entry.second.size() < 2; });
  return out;
}

// The other classes of the slot's joint course, host first; empty when it has none.
std::vector<const SlotRow*> partners(const std::map<std::string, std::vector<SlotRow>>& courses, const SlotRow& s) {
  // The pointers point into `courses`, which must outlive the result.
  std::vector<const SlotRow*> out;
  auto it = courses.find(s.joint_key());
  if (it == courses.end()) return out;
  for (const auto& other : it->second)
    if (other.id != s.id && !other.host_slot_id) out.push_back(&other);
  // The second pass adds the guest slots, so hosts come first whatever the query order. Both
  // passes skip the slot itself by id.
  for (const auto& other : it->second)
    if (other.id != s.id && other.host_slot_id) out.push_back(&other);
  return out;
}

json partner_classes(const std::vector<const SlotRow*>& others) {
  json with = json::array();
  for (const auto* o : others) with.push_back({{"id", o->classroom_id}, {"fullName", classrooms::full_name(o->classroom)}});
  return with;
}

json joint_json(const std::map<std::string, std::vector<SlotRow>>& courses, const SlotRow& s) {
  auto others = partners(courses, s);
  if (others.empty()) return nullptr;
  // isGuest is true when this slot hangs off a host slot.
  return {{"with", partner_classes(others)}, {"isGuest", s.host_slot_id.has_value()}};
}

void add_times(json& out, const SlotRow& s) {
  out["dayOfWeek"] = s.day;
  out["dayOfWeekLabel"] = day_label(s.day);
  out["startTime"] = format_time(s.start);
  out["endTime"] = format_time(s.end);
}
}  // namespace

json classroom_json(const std::string& id, const classrooms::ClassIdentity& c) {
  json out = json::object();
  out["id"] = id;
  out["name"] = classrooms::short_name(c);
  out["fullName"] = classrooms::full_name(c);
  return out;
}

namespace {
// The fields every list of slots shares: id, day and times, class, course and group.
json slot_item(const SlotRow& s, bool course_code) {
  json item = json::object();
  item["id"] = s.id;
  add_times(item, s);
  item["classroom"] = classroom_json(s.classroom_id, s.classroom);
  item["course"] = course_json(s.course_id, course_code);
  item["group"] = group_json(s);
  return item;
}
}  // namespace

json teacher_items(store::Database& db, const std::string& membership_id, const std::string& year_id) {
  auto rows = teacher_slots(db, membership_id, year_id, false);
  auto courses = joint_courses(db, rows);
  json items = json::array();
  for (const auto& s : rows) {
    json item = slot_item(s, false);
    // The rate is sent as text, or as null when it is unset.
    item["hourlyRate"] = s.hourly_rate ? json(std::to_string(*s.hourly_rate)) : json();
    item["joint"] = joint_json(courses, s);
    items.push_back(std::move(item));
  }
  return items;
}

json classroom_items(store::Database& db, const std::string& classroom_id, const std::string& year_id) {
  auto rows = classroom_slots(db, classroom_id, year_id);
  auto courses = joint_courses(db, rows);
  json items = json::array();
  for (const auto& s : rows) {
    json item = slot_item(s, false);
    item["teacher"] = {{"fullname", s.teacher_name}};
    // jointWith is an empty array for a plain lesson, where the teacher list gives null.
    item["jointWith"] = partner_classes(partners(courses, s));
    items.push_back(std::move(item));
  }
  return items;
}

namespace {
// Past this many weeks kept, the whole map is emptied (a week is cheap to read again).
constexpr std::size_t kKeptWeeksLimit = 20000;

json read_dashboard_items(store::Database& db, const std::string& membership_id, const std::string& year_id,
                          std::vector<dashboard::TimetableSlot>& figures) {
  auto rows = teacher_slots(db, membership_id, year_id, true);
  auto courses = joint_courses(db, rows);
  json items = json::array();
  for (const auto& s : rows) {
    const double hours = hours_between(s.start, s.end);
    json item = slot_item(s, true);
    item["hoursNumber"] = hours;
    item["joint"] = joint_json(courses, s);
    items.push_back(std::move(item));
    // Figures are appended in the same order as the items, one per row, with the same hours.
    figures.push_back({s.classroom_id, s.course_id, hours});
  }
  return items;
}
}  // namespace

DashboardWeeks::Week DashboardWeeks::week(store::Database& db, const std::string& school_id,
                                          const std::string& membership_id, const std::string& year_id) {
  auto read = [&] {
    Week w;
    w.text = std::make_shared<const std::string>(read_dashboard_items(db, membership_id, year_id, w.figures)
                                                    .dump(-1, ' ', false, json::error_handler_t::replace));
    return w;
  };
  auto stamp = store::school_stamp(db, school_id);
  // Without a stamp there is no version to check against, so the week is read each time and
  // nothing is kept.
  if (!stamp) return read();
  // The newline keeps pairs apart: "ab" with "c" and "a" with "bc" give different keys.
  const std::string key = membership_id + '\n' + year_id;
  {
    std::lock_guard lock(mutex_);
    auto it = kept_.find(key);
    if (it != kept_.end() && it->second.version == stamp->version) return it->second.week;
  }
  // The read runs outside the lock, so two requests for one key may both read, and the later store
  // wins.
  Week w = read();
  std::lock_guard lock(mutex_);
  // At the limit the whole map is emptied rather than one entry evicted.
  if (kept_.size() >= kKeptWeeksLimit) kept_.clear();
  kept_[key] = {stamp->version, w};
  return w;
}

}  // namespace norvane::timetables
