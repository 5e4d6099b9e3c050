// Demo timetables: a full week for every class of the first school.
#include <algorithm>
#include <map>
#include <set>

#include "classrooms/storage.hpp"
#include "payroll_settings/storage.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "teachers/contract_type.hpp"
#include "timetables/demo_week.hpp"
#include "timetables/rules.hpp"
#include "timetables/storage.hpp"

namespace norvane::timetables {

namespace {

struct Teacher {
  std::string membership_id;
  std::string email;
  std::set<std::string> courses;
  bool vacataire = false;
  int minutes = 0;  // taught so far this week
};

struct Class {
  classrooms::Classroom room;
  std::string name;  // full name
  std::vector<classrooms::Group> groups;
  std::vector<std::pair<std::string, int>> needs;  // course, lessons still to place, syllabus order
};

// Two-hour lessons start at these hours; 13:00-15:00 stays free for lunch.
const std::vector<int> kStarts = {7, 9, 11, 15, 17};
constexpr int kLesson = 120;

class WeekBuilder {
 public:
  WeekBuilder(store::Database& db, std::string school_id, std::string year_id)
      : db_(db), school_(std::move(school_id)), year_(std::move(year_id)) {
    load();
  }

  int build() {
    place_demo_teacher();
    place_group_split();
    for (auto& c : classes_) place_class(c);
    return made_;
  }

 private:
  void load() {
    for (const auto& row : db_.query(
             "SELECT m.id AS id, u.email AS email FROM memberships m JOIN users u ON u.id = m.user_id "
             "JOIN membership_roles r ON r.membership_id = m.id AND r.role = 'ROLE_TEACHER' "
             "WHERE m.school_id = ? ORDER BY u.email",
             {school_})) {
      Teacher t{row.text("id"), row.text("email"), {}, false, 0};
      for (const auto& c : db_.query("SELECT course_id FROM teacher_courses WHERE membership_id = ?", {t.membership_id}))
        t.courses.insert(c.text("course_id"));
      t.vacataire = teachers::contract_type_of(db_, t.membership_id, year_) == std::string(teachers::kVacataire);
      teachers_.push_back(std::move(t));
    }
    if (auto settings = payroll_settings::settings_of(db_, school_, year_))
      for (const auto& r : settings->settings.rates) rates_[r.level] = r.rate;
    for (auto& room : classrooms::list_classrooms(db_, school_, "", std::nullopt, 0).items) {
      Class c{room, classrooms::full_name(room.identity), classrooms::groups_of_classroom(db_, room.id), {}};
      for (const auto& e : classrooms::syllabus_of(db_, room.id, year_))
        c.needs.push_back({e.course_id, std::clamp(e.coefficient_hundredths / 100, 1, 2)});
      classes_.push_back(std::move(c));
    }
  }

  Teacher* demo_teacher() {
    for (auto& t : teachers_)
      if (t.email == kDemoTeacherEmail) return &t;
    return nullptr;
  }

  int& need(Class& c, const std::string& course) {
    static int none = 0;
    for (auto& [id, n] : c.needs)
      if (id == course) return n;
    none = 0;
    return none;
  }

  NewSlot lesson(const Teacher& t, const Class& c, const std::optional<classrooms::Group>& group, int day, int start,
                 const std::vector<const Class*>& guests = {}) const {
    NewSlot s;
    s.membership_id = t.membership_id;
    s.classroom_id = c.room.id;
    s.classroom_name = c.name;
    if (group) {
      s.group_id = group->id;
      s.group_name = group->name;
    }
    for (const auto* g : guests) s.guests.push_back({g->room.id, g->name});
    s.day = day;
    s.start = start * 60;
    s.end = start * 60 + kLesson;
    return s;
  }

  // Stores the lesson when the rules let it in; answers whether it did.
  bool place(Teacher& t, Class& c, const std::string& course, const std::optional<classrooms::Group>& group, int day,
             int start, const std::vector<Class*>& guests = {}) {
    std::vector<const Class*> guest_view(guests.begin(), guests.end());
    NewSlot s = lesson(t, c, group, day, start, guest_view);
    if (find_clash(s, week_)) return false;
    std::optional<std::int64_t> rate;
    if (t.vacataire)
      if (auto it = rates_.find(c.room.identity.level); it != rates_.end()) rate = it->second;
    NewRow row{school_, year_, t.membership_id, c.room.id, s.group_id, course, day, s.start, s.end, rate, std::nullopt};
    const std::string host = insert_slot(db_, row);
    week_.push_back({host, t.membership_id, c.room.id, c.name, s.group_id, s.group_name, std::nullopt, day, s.start,
                     s.end});
    for (auto* g : guests) {
      NewRow guest = row;
      guest.classroom_id = g->room.id;
      guest.hourly_rate.reset();
      guest.host_slot_id = host;
      const std::string id = insert_slot(db_, guest);
      week_.push_back({id, t.membership_id, g->room.id, g->name, std::nullopt, "", host, day, s.start, s.end});
      --need(*g, course);
      ++made_;
    }
    t.minutes += kLesson;
    ++made_;
    return true;
  }

  // The demo teacher: a lesson ending at 19:00 every day from Monday to Saturday (the
  // Saturday one a joint course of two classes of one level), and three mornings: 18 hours.
  void place_demo_teacher() {
    Teacher* t = demo_teacher();
    if (!t) return;
    // Without courses of their own yet, the demo teacher teaches mathematics, which every
    // class follows.
    if (t->courses.empty()) t->courses.insert("MATH");
    // The demo teacher teaches the upper classes: they are taken from the last one.
    std::vector<Class*> upper;
    for (auto it = classes_.rbegin(); it != classes_.rend(); ++it) upper.push_back(&*it);
    // The joint course first: two classes of one level that both follow one of the courses.
    for (std::size_t i = 0; i < upper.size() && !joint_made_; ++i)
      for (std::size_t j = i + 1; j < upper.size() && !joint_made_; ++j) {
        if (upper[i]->room.identity.level != upper[j]->room.identity.level) continue;
        for (const auto& course : t->courses)
          if (need(*upper[i], course) > 0 && need(*upper[j], course) > 0 &&
              place(*t, *upper[i], course, std::nullopt, 6, 17, {upper[j]})) {
            --need(*upper[i], course);
            joint_made_ = true;
            break;
          }
      }
    std::vector<std::pair<int, int>> times;  // day, start hour
    for (int day = 1; day <= 6; ++day)
      if (!(joint_made_ && day == 6)) times.push_back({day, 17});
    for (int day : {1, 3, 5}) times.push_back({day, 9});
    for (auto [day, start] : times) {
      bool done = false;
      for (Class* c : upper) {
        for (const auto& course : t->courses)
          if (need(*c, course) > 0 && place(*t, *c, course, std::nullopt, day, start)) {
            --need(*c, course);
            done = true;
            break;
          }
        if (done) break;
      }
    }
  }

  // Teachers of the course other than the demo teacher, the least busy first.
  std::vector<Teacher*> teachers_of(const std::string& course) {
    std::vector<Teacher*> out;
    for (auto& t : teachers_)
      if (t.email != kDemoTeacherEmail && t.courses.count(course)) out.push_back(&t);
    std::stable_sort(out.begin(), out.end(), [](const Teacher* a, const Teacher* b) { return a->minutes < b->minutes; });
    return out;
  }

  // The last class with two groups (the final year's language groups) has them taught in
  // parallel by two teachers, once.
  void place_group_split() {
    for (auto it = classes_.rbegin(); it != classes_.rend(); ++it) {
      Class& c = *it;
      if (c.groups.size() < 2) continue;
      for (auto& [course, n] : c.needs) {
        if (n <= 0) continue;
        auto who = teachers_of(course);
        if (who.size() < 2) continue;
        for (int day = 2; day <= 6; ++day)
          for (int start : kStarts) {
            NewSlot a = lesson(*who[0], c, c.groups[0], day, start), b = lesson(*who[1], c, c.groups[1], day, start);
            if (find_clash(a, week_) || find_clash(b, week_)) continue;
            place(*who[0], c, course, c.groups[0], day, start);
            place(*who[1], c, course, c.groups[1], day, start);
            --n;
            return;
          }
      }
    }
  }

  // The class's remaining lessons, spread over the week: lesson k tries day k first, and
  // a course already taught that day is placed elsewhere when it can be.
  void place_class(Class& c) {
    int k = 0;
    for (auto& [course, n] : c.needs)
      for (; n > 0; --n, ++k) {
        bool placed = false;
        for (int pass = 0; pass < 2 && !placed; ++pass)
          for (int d = 0; d < 6 && !placed; ++d) {
            const int day = (k + d) % 6 + 1;
            if (pass == 0 && taught_on(c, course, day)) continue;
            for (int start : kStarts) {
              for (Teacher* t : teachers_of(course))
                if (place(*t, c, course, std::nullopt, day, start)) {
                  placed = true;
                  taught_[{c.room.id, course}].insert(day);
                  break;
                }
              if (placed) break;
            }
          }
      }
  }

  bool taught_on(const Class& c, const std::string& course, int day) {
    auto it = taught_.find({c.room.id, course});
    return it != taught_.end() && it->second.count(day);
  }

  store::Database& db_;
  std::string school_, year_;
  std::vector<Teacher> teachers_;
  std::vector<Class> classes_;
  std::map<std::string, std::int64_t> rates_;
  std::vector<WeekSlot> week_;
  std::map<std::pair<std::string, std::string>, std::set<int>> taught_;
  bool joint_made_ = false;
  int made_ = 0;
};

void seed_timetables(seed::DemoRun& run) {
  auto year = setup::current_academic_year(run.db);
  if (!year) return;
  seed_school_week(run.db, seed::demo_school_id(run.db, seed::kFirstSchoolName), year->id);
}

}  // namespace

int seed_school_week(store::Database& db, const std::string& school_id, const std::string& year_id) {
  return WeekBuilder(db, school_id, year_id).build();
}

void register_seed(seed::SeedPlan& plan) {
  plan.add({"timetables", {"accounts", "classrooms", "payroll-settings", "teachers"}, seed_timetables});
}

}  // namespace norvane::timetables
