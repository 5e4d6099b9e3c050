// Demo classes: the first school runs from primary to the final year of secondary
// school, two classes split into groups, every class with this year's syllabus; the
// second school stays small.
#include "classrooms/catalogue.hpp"
#include "classrooms/group_members.hpp"
#include "classrooms/storage.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"

namespace norvane::classrooms {

namespace {
struct DemoClass {
  const char* level;
  const char* series;  // nullptr: none
  const char* section;
  std::vector<std::string> groups;
};

void add_classes(seed::DemoRun& run, const std::string& school_id, const std::vector<DemoClass>& classes,
                 const std::optional<setup::AcademicYear>& year) {
  for (const auto& d : classes) {
    ClassIdentity identity{d.level, d.series ? std::optional<std::string>(d.series) : std::nullopt,
                           std::optional<std::string>(d.section)};
    auto id = insert_classroom(run.db, school_id, identity);
    for (const auto& g : d.groups) insert_group(run.db, id, g);
    if (!year) continue;
    std::vector<SyllabusEntry> syllabus;
    for (const auto& line : level_template(d.level))
      syllabus.push_back({line.course_id, line.coefficient_hundredths, line.optional});
    replace_syllabus(run.db, id, year->id, syllabus);
  }
}

void seed_classes(seed::DemoRun& run) {
  auto year = setup::current_academic_year(run.db);
  add_classes(run, seed::demo_school_id(run.db, seed::kFirstSchoolName),
              {{"CI", nullptr, "A", {}},
               {"CP", nullptr, "A", {}},
               {"CE1", nullptr, "A", {}},
               {"CE2", nullptr, "A", {}},
               {"CM1", nullptr, "A", {}},
               {"CM2", nullptr, "A", {}},
               {"6e", nullptr, "A", {"Groupe 1", "Groupe 2"}},
               {"6e", nullptr, "B", {}},
               {"5e", nullptr, "A", {}},
               {"4e", nullptr, "A", {}},
               {"3e", nullptr, "A", {}},
               {"2nde", "C", "1", {}},
               {"2nde", "D", "1", {}},
               {"1ere", "D", "1", {}},
               {"Tle", "A2", "1", {}},
               {"Tle", "D", "1", {"Groupe Espagnol", "Groupe Allemand"}}},
              year);
  add_classes(run, seed::demo_school_id(run.db, seed::kSecondSchoolName),
              {{"6e", nullptr, "A", {}}, {"5e", nullptr, "A", {}}, {"Tle", "D", "1", {}}}, year);
}
// The first school's 6e A follows its two groups for some lessons: its pupils alternate
// between them, but for the last one, who follows the whole class only.
void seed_group_members(seed::DemoRun& run) {
  auto year = setup::current_academic_year(run.db);
  if (!year) return;
  const std::string school = seed::demo_school_id(run.db, seed::kFirstSchoolName);
  for (const auto& c : list_classrooms(run.db, school, "", std::nullopt, 0).items) {
    auto groups = groups_of_classroom(run.db, c.id);
    if (c.identity.level != "6e" || c.identity.section != "A" || groups.size() < 2) continue;
    auto pupils = group_students(run.db, c.id, year->id);
    std::vector<GroupAssignment> assignments;
    for (std::size_t i = 0; i + 1 < pupils.size(); ++i)
      assignments.push_back({pupils[i].registration_id, groups[i % 2].id});
    assign_groups(run.db, assignments);
  }
}
}  // namespace

void register_seed(seed::SeedPlan& plan) {
  plan.add({"classrooms", {"schools", "academic-years"}, seed_classes});
  plan.add({"classroom-group-members", {"classrooms", "enrolment"}, seed_group_members});
}

}  // namespace norvane::classrooms
