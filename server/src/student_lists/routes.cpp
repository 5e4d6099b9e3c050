// Class lists: the pupils of a school class by class for a year, the list of one class as
// a PDF and the whole school as a CSV file. Every member of the school staff reads them.
#include <unordered_map>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/rules.hpp"
#include "classrooms/storage.hpp"
#include "documents/reply.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/paging.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"
#include "student_lists/class_list.hpp"
#include "student_lists/storage.hpp"
#include "util/text.hpp"

namespace norvane::student_lists {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// An absent value becomes JSON null rather than a missing key.
json optional_json(const std::optional<std::string>& v) { return v ? json(*v) : json(); }

// A parameter that is missing or only white space counts as absent; present values are trimmed.
std::optional<std::string> query_value(RequestContext& ctx, const std::string& name) {
  auto v = ctx.query(name);
  if (!v) return std::nullopt;
  std::string t = text::trim(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

// The year named by `yearId`, or the year in progress when none is named.
setup::AcademicYear year_of_request(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  auto id = query_value(ctx, "yearId");
  // Without a usable yearId the year in progress is used. When no year is in progress, the request
  // is answered as unprocessable.
  if (!id) {
    auto current = setup::current_academic_year(db);
    if (!current) http::unprocessable("Aucune année académique n'est en cours : choisissez une année.");
    return *current;
  }
  auto year = setup::find_academic_year(db, *id);
  if (!year) http::not_found("Année académique introuvable.");
  return *year;
}

// A class of the route's school; another school's class is as absent as a missing one.
classrooms::Classroom classroom_of_school(RequestContext& ctx, const std::string& id) {
  auto classroom = classrooms::find_classroom(*ctx.app.db, id);
  if (!classroom || classroom->school_id != ctx.school().school_id) http::not_found("Classe introuvable.");
  return *classroom;
}

classrooms::Classroom required_classroom(RequestContext& ctx) {
  // A blank classroomId is refused with a field error keyed classroomId, before any class lookup.
  auto id = query_value(ctx, "classroomId");
  if (!id)
    http::unprocessable("Veuillez sélectionner une classe.", json{{"classroomId", "Veuillez sélectionner une classe."}});
  return classroom_of_school(ctx, *id);
}

SchoolCard school_card(RequestContext& ctx) {
  auto school = setup::find_school(*ctx.app.db, ctx.school().school_id);
  if (!school) http::not_found("École introuvable.");
  // The school's phone1 is the phone shown on documents.
  return {school->name, school->address, school->phone1, school->email};
}

// birthAt is sent as stored, not reformatted. The parent fields become null when no parent is
// linked.
json line_json(const StudentLine& s) {
  return {{"id", s.student_id},
          {"fullname", s.fullname()},
          {"birthAt", s.birth_at},
          {"birthIn", s.birth_in},
          {"matricule", s.matricule},
          {"parentName", optional_json(s.parent_name)},
          {"parentPhone", optional_json(s.parent_phone)}};
}

Reply list(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  StudentListFilter f;
  f.school_id = ctx.school().school_id;
  // The year is resolved, and any named class is checked against the school, before the read
  // starts. A bad year or class ends the request without running the list query.
  f.year_id = year_of_request(ctx).id;
  if (auto id = query_value(ctx, "classroomId")) f.classroom_id = classroom_of_school(ctx, *id).id;
  // level and search are trimmed but otherwise passed on as given.
  f.level = query_value(ctx, "level");
  f.search = query_value(ctx, "search");
  const auto page = http::parse_page_request(ctx.query("page"), ctx.query("limit"));
  // The list query built from the filter runs through paged_list inside one read, and each row is
  // mapped to its JSON line.
  return db.read([&] {
    return http::paged_list(db, student_list_query(db, f), page,
                            [](const store::Row& row) { return line_json(student_line_from_row(row)); });
  });
}

Reply class_list_pdf(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  // The year is resolved before the class, so a bad year is reported before a missing classroomId.
  const auto year = year_of_request(ctx);
  const auto classroom = required_classroom(ctx);
  ClassListData data;
  data.school = school_card(ctx);
  data.class_name = classrooms::full_name(classroom.identity);
  data.year_label = year.label();
  data.edited_on = setup::school_today(db, ctx.school().school_id);
  data.pupils = db.read([&] {
    // The filter fields, in declaration order, are: the school, the year, this class, no level and
    // no search.
    return student_lines(db, {ctx.school().school_id, year.id, classroom.id, std::nullopt, std::nullopt});
  });
  // The stem starts with "liste-eleves-" and falls back to "classe" for a blank class name.
  return documents::pdf_reply(class_list_document(data).render(),
                              file_stem("liste-eleves-", data.class_name, "classe"));
}

Reply school_csv(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const auto year = year_of_request(ctx);
  const SchoolCard school = school_card(ctx);
  std::vector<ClassPupils> classes;
  db.read([&] {
    // The classes in the school's order (cycle and level, series, section), each with
    // its pupils by name.
    std::unordered_map<std::string, std::size_t> index;
    // Classes are listed once, in the order list_classrooms returns them. index maps each class id
    // to its slot in classes.
    for (const auto& c : classrooms::list_classrooms(db, ctx.school().school_id, "", std::nullopt, 0).items) {
      index.emplace(c.id, classes.size());
      classes.push_back({classrooms::full_name(c.identity), {}});
    }
    // All pupils of the year come from one query, already sorted by name, and are dealt into their
    // class slots in that order. A pupil whose class is not among the listed classes is left out.
    for (auto& line : student_lines(db, {ctx.school().school_id, year.id, std::nullopt, std::nullopt, std::nullopt}))
      if (auto it = index.find(line.classroom_id); it != index.end())
        classes[it->second].pupils.push_back(std::move(line));
  });
  // A blank school name gives the stem "liste-eleves-ecole".
  return documents::csv_reply(school_list_csv(classes), file_stem("liste-eleves-", school.name, "ecole"));
}

}  // namespace

// The three routes share the school-staff role test and the school taken from the path.
void register_routes(http::Router& r, App&) {
  const auth::RoleTest& staff = auth::role_tests::school_staff;
  r.get("/api/schools/{schoolId}/student-list", Access::school(staff), list);
  r.get("/api/schools/{schoolId}/student-list/export", Access::school(staff), class_list_pdf);
  r.get("/api/schools/{schoolId}/student-list/export-all", Access::school(staff), school_csv);
}

}  // namespace norvane::student_lists
