// The payment state of a class as an A4 landscape PDF: for each pupil with an active
// registration, what is due, paid and left, the installments with those that are late,
// and the parent's contact, with a totals row. Read by those who work on registrations.
#include <unordered_map>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/rules.hpp"
#include "classrooms/storage.hpp"
#include "documents/reply.hpp"
#include "enrolment/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "payment_report/statement.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"
#include "student_lists/storage.hpp"
#include "util/text.hpp"

namespace norvane::payment_report {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Trims the value, and treats a missing, empty or whitespace-only parameter as absent.
std::optional<std::string> query_value(RequestContext& ctx, const std::string& name) {
  auto v = ctx.query(name);
  if (!v) return std::nullopt;
  std::string t = text::trim(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

// The active registrations of the class for the year, by name, with what their completed
// payments add up to.
std::vector<enrolment::Registration> class_registrations(store::Database& db, const std::string& school_id,
                                                         const std::string& year_id, const std::string& classroom_id) {
  enrolment::RegistrationFilter f;
  f.school_id = school_id;
  f.year_id = year_id;
  f.classroom_id = classroom_id;
  // Only active registrations appear in the report.
  f.status = "active";
  const http::ListQuery q = enrolment::registration_list_query(db, f);
  std::vector<enrolment::Registration> out;
  // A space separates the filter from the ORDER BY clause, and the list query's order is kept.
  for (const auto& row : db.query(q.select + q.from_where + " " + q.order_by, q.params))
    out.push_back(enrolment::registration_from_list_row(row));
  return out;
}

Reply payment_report(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  const auto classroom_id = query_value(ctx, "classroomId");
  // The later *classroom_id relies on unprocessable not returning.
  if (!classroom_id)
    http::unprocessable("Veuillez sélectionner une classe.", json{{"classroomId", "Veuillez sélectionner une classe."}});
  std::optional<setup::AcademicYear> year;
  // An explicit yearId must exist (not found otherwise). Without one the current year is used, and
  // having none in progress is unprocessable.
  if (auto id = query_value(ctx, "yearId")) {
    year = setup::find_academic_year(db, *id);
    if (!year) http::not_found("Année académique introuvable.");
  } else {
    year = setup::current_academic_year(db);
    if (!year) http::unprocessable("Aucune année académique n'est en cours : choisissez une année.");
  }
  auto classroom = classrooms::find_classroom(db, *classroom_id);
  // A class of another school answers the same not-found as a missing class.
  if (!classroom || classroom->school_id != school_id) http::not_found("Classe introuvable.");
  auto school = setup::find_school(db, school_id);
  if (!school) http::not_found("École introuvable.");

  ReportData data;
  data.school = {school->name, school->address, school->phone1, school->email};
  data.class_name = classrooms::full_name(classroom->identity);
  data.year_label = year->label();
  // The school's local day decides which installments count as late.
  data.today = setup::school_today(db, school_id);
  // The charges, contacts and registrations are all read inside this one db.read call.
  db.read([&] {
    // Every pupil of a class owes the class's fees of the year.
    const enrolment::ClassCharges charges = enrolment::class_charges(db, classroom->id, year->id);
    std::unordered_map<std::string, student_lists::StudentLine> contacts;
    for (auto& line : student_lists::student_lines(db, {school_id, year->id, classroom->id, {}, {}}))
      contacts.emplace(line.student_id, std::move(line));
    for (const auto& r : class_registrations(db, school_id, year->id, classroom->id)) {
      std::optional<std::vector<enrolment::ScheduleLine>> moratorium;
      // moratorium_of is queried only when the registration says it has one. If it finds none, the
      // class schedule applies.
      if (r.has_moratorium)
        if (auto m = enrolment::moratorium_of(db, r.id)) moratorium = m->lines;
      ReportPupil pupil;
      pupil.fullname = r.student.fullname();
      pupil.matricule = r.student.id_number;
      pupil.statement = pupil_statement(charges, r.registered_on, moratorium, r.total_paid, data.today);
      // A pupil without a contact line keeps empty parent fields, which the document shows as a
      // dash.
      if (auto it = contacts.find(r.student.id); it != contacts.end()) {
        pupil.parent_name = it->second.parent_name;
        pupil.parent_phone = it->second.parent_phone;
      }
      data.pupils.push_back(std::move(pupil));
    }
  });
  return documents::pdf_reply(payment_report_document(data).render(),
                              student_lists::file_stem("etat-paiement-", data.class_name, "classe"));
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // Restricted to the registrar role test within the school.
  r.get("/api/schools/{schoolId}/registrations/payment-report", Access::school(auth::role_tests::registrar),
        payment_report);
}

}  // namespace norvane::payment_report
