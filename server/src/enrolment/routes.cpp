// Registrations of pupils in the classes of a school, their fee ledger (summary and
// schedule), the per-pupil schedule (moratorium) and the pupil's register number.
#include <algorithm>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/storage.hpp"
#include "enrolment/rules.hpp"
#include "enrolment/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/paging.hpp"
#include "http/validation.hpp"
#include "parents/parent_block.hpp"
#include "parents/rules.hpp"
#include "parents/storage.hpp"
#include "registration_settings/storage.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"
#include "util/clock.hpp"
#include "util/text.hpp"

namespace norvane::enrolment {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Who works on registrations and their ledger (the heads, the dean, the secretary, the
// accountant and the cashier), and who manages a pupil's schedule and register number
// (the same without the cashier).
const auth::RoleTest& kRegistrar = auth::role_tests::registrar;
const auth::RoleTest& kRegistrarOffice = auth::role_tests::registrar_office;

// These are the only values the list route accepts for its status filter; any other value gets a
// 400 before any query runs.
const std::vector<std::string> kStatuses = {"active", "cancelled", "transferred"};

// An absent value becomes JSON null, so the key is still present in the reply rather than missing.
json optional_json(const std::optional<std::string>& v) { return v ? json(*v) : json(); }

// The phone and Educmaster number come out as null when unset; fullname is whatever
// Student::fullname builds.
json student_json(const Student& s) {
  return {{"id", s.id},
          {"lastname", s.lastname},
          {"firstname", s.firstname},
          {"fullname", s.fullname()},
          {"idNumber", s.id_number},
          {"educmasterNumber", optional_json(s.educmaster_number)},
          {"birthAt", s.birth_at},
          {"birthIn", s.birth_in},
          {"phone", optional_json(s.phone)}};
}

// This is a compact classroom reference whose display name is built from the identity by
// classrooms::full_name.
json classroom_ref(const std::string& id, const classrooms::ClassIdentity& c) {
  return {{"id", id}, {"fullName", classrooms::full_name(c)}, {"level", c.level}};
}

// The progress field is null when the balance carries no progress value.
json progress_json(const Balance& b) { return b.progress ? json(*b.progress) : json(); }

json registration_json(const Registration& r) {
  // Fees, paid and remaining are recomputed from the charges and total_paid on every call, so the
  // figures always follow the current charges.
  const Balance b = balance_of_paid(total_fee(r.charges), r.total_paid);
  return {{"id", r.id},
          {"student", student_json(r.student)},
          {"classroom", classroom_ref(r.classroom_id, r.classroom)},
          {"yearId", r.year_id},
          {"fees", b.total_fee},
          {"totalPaid", b.total_paid},
          {"remaining", b.remaining},
          {"progress", progress_json(b)},
          {"status", r.status},
          {"hasCustomSchedule", r.has_moratorium},
          {"registeredOn", r.registered_on},
          {"createdAt", r.created_at}};
}

// Labels are added next to the method and status codes, so clients show them without translating
// the codes.
json payment_json(const Payment& p) {
  return {{"id", p.id},
          {"reference", p.reference},
          {"amount", p.amount},
          {"method", p.method},
          {"methodLabel", method_label(p.method)},
          {"status", p.status},
          {"statusLabel", payment_status_label(p.status)},
          {"paidAt", optional_json(p.paid_at)},
          {"createdAt", p.created_at},
          {"payer", optional_json(p.payer)},
          {"externalReference", optional_json(p.external_reference)}};
}

// The due date is null when the line has none.
json line_json(const ScheduleLine& l) {
  return {{"label", l.label}, {"amount", l.amount}, {"dueDate", optional_json(l.due_date)}};
}

json lines_json(const std::vector<ScheduleLine>& lines) {
  json out = json::array();
  for (const auto& l : lines) out.push_back(line_json(l));
  return out;
}

// With no id, or an empty one, the current year is used, and the request fails with 422 when no
// year is current. An unknown id fails with 404. The dereferences that follow rely on these error
// helpers not returning.
setup::AcademicYear year_of_request(RequestContext& ctx, const std::optional<std::string>& id) {
  if (!id || id->empty()) {
    auto current = setup::current_academic_year(*ctx.app.db);
    if (!current) http::unprocessable("Aucune année académique n'est en cours : choisissez une année.");
    return *current;
  }
  auto year = setup::find_academic_year(*ctx.app.db, *id);
  if (!year) http::not_found("Année académique introuvable.");
  return *year;
}

// The registration is taken from the path parameter "id", and the request fails with 404 when it
// does not exist.
Registration registration_of_path(RequestContext& ctx) {
  auto r = find_registration(*ctx.app.db, ctx.param("id"));
  if (!r) http::not_found("Inscription introuvable.");
  return *r;
}

// An empty string counts as absent, so "?yearId=" behaves like no yearId at all and falls back to
// the current year.
std::optional<std::string> non_empty(const std::optional<std::string>& v) {
  if (!v || v->empty()) return std::nullopt;
  return v;
}

Reply list(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  RegistrationFilter f;
  f.school_id = ctx.school().school_id;
  // The year is resolved first, so a school with no current year and no yearId in the query gets a
  // 422 even when other filters are valid.
  f.year_id = year_of_request(ctx, non_empty(ctx.query("yearId"))).id;
  f.classroom_id = non_empty(ctx.query("classroomId"));
  f.level = non_empty(ctx.query("level"));
  f.status = non_empty(ctx.query("status"));
  if (f.status && std::find(kStatuses.begin(), kStatuses.end(), *f.status) == kStatuses.end())
    http::bad_request("Le statut doit être active, cancelled ou transferred.");
  // The search text is trimmed, and whitespace-only text is ignored rather than matched.
  if (auto search = ctx.query("search"); search && !text::trim(*search).empty()) f.search = text::trim(*search);
  auto page = http::parse_page_request(ctx.query("page"), ctx.query("limit"));
  // The page of registrations and the per-status counts are built inside one db.read call, and the
  // JSON built there is the reply.
  return db.read([&] {
    const RegistrationPage p = registration_page(db, f, page);
    json items = json::array();
    for (const auto& r : p.items) items.push_back(registration_json(r));
    const StatusCounts& c = p.counts;
    return json{{"items", std::move(items)},
                {"view", http::page_view(p.total, page)},
                {"statusCounts",
                 {{"total", c.total}, {"active", c.active}, {"cancelled", c.cancelled}, {"transferred", c.transferred}}}};
  });
}

// The pupil named by the registration form: an existing one when the register number
// or the name and birth date of a pupil already registered here match, else a new one.
Student pupil_for(RequestContext& ctx, const NewStudent& sent, const setup::AcademicYear& year) {
  // Lookup order: first the Educmaster number, then a pupil already registered in this school by
  // name and birth date, else a new pupil dated to the request year's start year.
  auto& db = *ctx.app.db;
  // Two registrations of the same new pupil sent together must not make two pupils:
  // creations of one name and birth date (and of one register number) wait for each other.
  db.lock_key("student-match:" + match_key(sent.lastname, sent.firstname) + "\n" + sent.birth_at);
  // The number lock comes after the name lock, in the same order on every request, and makes two
  // creations carrying one number wait for each other too.
  if (sent.educmaster_number) db.lock_key("student-educmaster:" + *sent.educmaster_number);
  std::optional<Student> found;
  // A match on the Educmaster number wins over a name match.
  if (sent.educmaster_number) found = student_by_educmaster(db, *sent.educmaster_number);
  if (!found) found = returning_student(db, ctx.school().school_id, sent);
  if (!found) return insert_student(db, sent, year.start_year);
  // A matched pupil without a number receives the one sent. A pupil who already has a different
  // number keeps it, and the sent one is dropped.
  if (sent.educmaster_number && !found->educmaster_number) {
    set_educmaster_number(db, found->id, sent.educmaster_number);
    found->educmaster_number = sent.educmaster_number;
  }
  return *found;
}

// Field failures are collected by BodyReader. The year, classroom and pupil are looked up only
// after the body has passed its checks.
Reply create(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  http::BodyReader body(ctx.body_object());
  auto year_id = body.text("yearId", {.label = "Année académique", .max_length = 64});
  auto classroom_id = body.text(
      "classroomId",
      {.label = "Classe", .required = true, .max_length = 64, .required_message = "Veuillez sélectionner une classe"});
  // Names must be non-empty, at most 100 long, and at least 2 code points long. "É" is two bytes
  // but one code point, so it fails, while "Lé" passes.
  auto name = [&](const char* field, const char* label, const char* message) {
    auto v = body.text(field, {.label = label, .required = true, .max_length = 100, .required_message = message});
    if (v && text::utf8_length(*v) < 2) {
      body.fail(field, message);
      return std::optional<std::string>();
    }
    return v;
  };
  auto lastname = name("lastname", "Nom", "Le nom doit contenir au moins 2 caractères");
  auto firstname = name("firstname", "Prénom", "Le prénom doit contenir au moins 2 caractères");
  auto birth_at = body.date("birthAt", "Date de naissance", true);
  // The birth place goes through the same rule, so a one-character place fails with the "required"
  // message.
  auto birth_in = name("birthIn", "Lieu de naissance", "Le lieu de naissance est requis");
  auto phone = body.text("phone", {.label = "Téléphone", .max_length = 30});
  auto educmaster = body.text("educmasterNumber", {.label = "Numéro Educmaster", .max_length = 30});
  // The format check runs only on a non-empty number; an empty one is later treated as absent.
  if (educmaster && !educmaster->empty() && !is_valid_educmaster_number(*educmaster))
    body.fail("educmasterNumber", "Le numéro Educmaster ne peut contenir que des lettres, des chiffres et des tirets.");
  // The parent block comes whole or not at all.
  const bool with_parent =
      body.has("npiNumber") || body.has("parentLastname") || body.has("parentFirstname") || body.has("parentPhone");
  // The parent block is read only when any of the four parent keys is present; read_parent_block
  // then handles the rest of that block.
  std::optional<NewParent> parent;
  if (with_parent) parent = parents::read_parent_block(body);
  // This call comes after every read, including the parent block's.
  body.finish();

  const auto year = year_of_request(ctx, non_empty(year_id));
  auto classroom = classrooms::find_classroom(db, *classroom_id);
  // A classroom of another school gets the same 404 as a missing one.
  if (!classroom || classroom->school_id != school_id) http::not_found("Classe introuvable.");

  // An empty phone or Educmaster number becomes absent here, so nothing empty is stored.
  NewStudent sent{*lastname, *firstname, *birth_at, *birth_in, non_empty(phone), non_empty(educmaster)};
  Student pupil = pupil_for(ctx, sent, year);
  // A pupil has at most one active registration per year across all schools. Only the message
  // differs, depending on whether the existing one is in this school.
  if (auto active = active_registration(db, pupil.id, year.id)) {
    if (active->school_id == school_id)
      http::conflict("Cet élève est déjà inscrit pour l'année " + year.label() + " (" +
                     classrooms::full_name(active->classroom) + ").");
    http::conflict("Cet élève a déjà une inscription active pour l'année " + year.label() +
                   " dans un autre établissement.");
  }
  // The registration is dated the school's today, not a date taken from the request.
  const std::string id =
      insert_registration(db, school_id, year.id, classroom->id, pupil.id, setup::school_today(db, school_id));
  // The same recording as the parents' own form: matched by NPI, else new with its account.
  if (parent)
    link_parent(db, pupil.id,
                parents::record_parent(db, school_id, *parent,
                                       parents::mail_domain(ctx.app.settings.effective_public_url()))
                    .id);
  // The registration is read back so the reply has the same joined fields (student, classroom,
  // charges) as the list.
  return Reply(registration_json(*find_registration(db, id)), 201);
}

// This is declared ahead because payment_summary uses it before its definition further down.
json summary_json(const Registration& r, const std::vector<Payment>& payments);

Reply payment_summary(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const Registration r = registration_of_path(ctx);
  return json{{"registration", registration_json(r)}, {"summary", summary_json(r, payments_of(db, r.id))}};
}

Reply read_schedule(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const Registration r = registration_of_path(ctx);
  const auto moratorium = moratorium_of(db, r.id);
  const std::int64_t fee = total_fee(r.charges);
  // The class installments, built from the charges and registration date, apply unless moratorium
  // lines replace them. allocate then spreads total_paid over that schedule into paid and unpaid
  // per line.
  const auto schedule =
      derived_schedule(r.charges, r.registered_on, moratorium ? std::optional(moratorium->lines) : std::nullopt);
  json lines = json::array();
  for (const auto& a : allocate(schedule, r.total_paid)) {
    json line = line_json(a.line);
    line["paid"] = a.paid;
    line["unpaid"] = a.unpaid;
    lines.push_back(line);
  }
  // Both the class and the custom installments are returned next to the effective lines. reason,
  // setBy and setAt are null without a moratorium.
  return json{{"totalFee", fee},
              {"totalPaid", r.total_paid},
              {"remaining", balance_of_paid(fee, r.total_paid).remaining},
              {"classInstallments", lines_json(class_schedule(r.charges, r.registered_on))},
              {"customInstallments", moratorium ? lines_json(moratorium->lines) : json::array()},
              {"hasCustomSchedule", moratorium.has_value()},
              {"reason", moratorium ? optional_json(moratorium->reason) : json()},
              {"setBy", moratorium ? optional_json(moratorium->set_by) : json()},
              {"setAt", moratorium ? json(moratorium->set_at) : json()},
              {"lines", lines}};
}

// "installments": null deletes the moratorium even on a registration that is no longer active,
// because the status check comes only after. A missing key is a 422.
Reply save_schedule(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const Registration r = registration_of_path(ctx);
  const json& body = ctx.body_object();
  if (!body.contains("installments"))
    http::unprocessable("Les tranches sont requises.", json{{"installments", "Les tranches sont requises."}});
  if (body["installments"].is_null()) {
    remove_moratorium(db, r.id);
    return json{{"message", "Échéancier personnalisé supprimé"}};
  }
  // Only saving new lines requires an active registration.
  if (r.status != "active") http::unprocessable("Cette inscription n'est pas active.");
  if (!body["installments"].is_array()) http::unprocessable("Les tranches doivent être une liste.");
  std::vector<ScheduleLine> lines;
  for (const auto& item : body["installments"]) {
    const std::string which = "la tranche " + std::to_string(lines.size() + 1);
    // The amount must be a JSON integer, so 1500.5 or "1500" is rejected with the position of the
    // line in the message.
    if (!item.is_object() || !item.contains("amount") || !item["amount"].is_number_integer())
      http::unprocessable("Le montant de " + which + " doit être un nombre entier de francs.");
    ScheduleLine line;
    line.amount = item["amount"].get<std::int64_t>();
    if (item.contains("label") && !item["label"].is_null()) {
      if (!item["label"].is_string()) http::unprocessable("Le libellé de " + which + " doit être un texte.");
      line.label = text::trim(item["label"].get<std::string>());
    }
    // A missing or blank label becomes "Tranche n", with n counted from 1 in list order.
    if (line.label.empty()) line.label = "Tranche " + std::to_string(lines.size() + 1);
    if (item.contains("dueDate") && !item["dueDate"].is_null()) {
      if (!item["dueDate"].is_string()) http::unprocessable("L'échéance de " + which + " doit être une date.");
      // An empty dueDate string leaves the line without a due date instead of storing "".
      if (!item["dueDate"].get<std::string>().empty()) line.due_date = item["dueDate"].get<std::string>();
    }
    lines.push_back(std::move(line));
  }
  std::optional<std::string> reason;
  if (body.contains("reason") && !body["reason"].is_null()) {
    if (!body["reason"].is_string()) http::unprocessable("Le motif doit être un texte.");
    reason = text::trim(body["reason"].get<std::string>());
    // A whitespace-only reason is stored as no reason.
    if (reason->empty()) reason.reset();
    else if (http::has_control_characters(*reason))
      http::unprocessable("Le motif contient des caractères non autorisés.");
  }
  // The lines are checked against the registration's total fee and the reason; any problem found
  // becomes the 422 message.
  if (auto problem = moratorium_problem(lines, total_fee(r.charges), reason)) http::unprocessable(*problem);
  save_moratorium(db, r.id, lines, reason, ctx.user_id());
  return json{{"message", "Échéancier enregistré"}};
}

// The methods a school takes for a year: every desk method once it keeps its accounts
// on the platform ("suivi comptable"), none before.
std::vector<std::string> offered_methods(store::Database& db, const std::string& school_id,
                                         const std::string& year_id) {
  // With no settings for this school and year, or with accounting off, no method is offered at
  // all.
  auto settings = registration_settings::settings_of(db, school_id, year_id);
  if (!settings || !settings->settings.accounting_enabled) return {};
  // Every method in kPaymentMethods is offered, in its listed order.
  return {std::begin(kPaymentMethods), std::end(kPaymentMethods)};
}

// The list is empty while accounting is off for the year, which tells clients there is no desk to
// show.
Reply payment_methods(RequestContext& ctx) {
  const auto year = year_of_request(ctx, non_empty(ctx.query("yearId")));
  json methods = json::array();
  for (const auto& code : offered_methods(*ctx.app.db, ctx.school().school_id, year.id))
    methods.push_back({{"method", code}, {"label", method_label(code)}});
  return json{{"methods", methods}};
}

json summary_json(const Registration& r, const std::vector<Payment>& payments) {
  const Balance b = balance_of_paid(total_fee(r.charges), r.total_paid);
  json list = json::array();
  for (const auto& p : payments) list.push_back(payment_json(p));
  return {{"totalFee", b.total_fee},      {"totalPaid", b.total_paid},   {"remaining", b.remaining},
          {"progress", progress_json(b)}, {"isFullyPaid", b.fully_paid}, {"payments", list}};
}

// A desk payment: completed at once, numbered in the same transaction, never above what
// remains (a payment replayed from an offline queue against a balance that moved meanwhile
// cannot over-collect). Concurrent payments of one registration run one after the other.
Reply record_payment(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  http::BodyReader body(ctx.body_object());
  auto amount = body.integer("amount", {.label = "Montant", .required = true, .required_message = "Montant requis"});
  auto method = body.text("method", {.label = "Méthode de paiement",
                                     .required = true,
                                     .max_length = 30,
                                     .required_message = "Methode de paiement requise"});
  auto payer = body.text("payer", {.label = "Payé par", .max_length = 150});
  auto reference = body.text("reference", {.label = "Référence externe", .max_length = 100});
  // The body is checked before the lock is taken, so invalid requests never wait on it.
  body.finish();

  // The lock is keyed by the path id and taken before the registration is read, so the balance
  // checked below cannot change before the insert.
  db.lock_key("registration-payments:" + ctx.param("id"));
  const Registration r = registration_of_path(ctx);
  if (r.status != "active") http::unprocessable("Cette inscription n'est pas active : aucun paiement n'est possible.");
  // The methods come from the registration's own school and year, not from the request's query.
  const auto offered = offered_methods(db, r.school_id, r.year_id);
  if (offered.empty())
    http::unprocessable(
        "Le suivi comptable n'est pas activé pour cette année. Activez « Suivi comptable » dans Paramètres > "
        "Inscriptions pour encaisser les scolarités.");
  if (std::find(offered.begin(), offered.end(), *method) == offered.end())
    http::unprocessable("Cette méthode de paiement n'est pas proposée par l'école.",
                        json{{"method", "Méthode de paiement inconnue."}});
  // The remaining balance comes from the locked read. With a fee of 150000 and 100000 already
  // paid, 50000 remains, so an amount of 60000 is refused.
  const Balance before = balance_of_paid(total_fee(r.charges), r.total_paid);
  if (auto problem = payment_amount_problem(*amount, before.remaining))
    http::unprocessable(*problem, json{{"amount", *problem}});

  NewPayment p;
  p.amount = *amount;
  p.method = *method;
  p.status = "completed";
  p.payer = non_empty(payer);
  p.external_reference = non_empty(reference);
  // paid_at is the server's current time, whatever time the client recorded.
  p.paid_at = clock::now_iso();
  p.recorded_by = ctx.user_id();
  const Payment payment = insert_payment(db, r, p);
  // The summary uses a copy with the new amount added instead of a second registration read; the
  // payment list is read again and includes the new payment.
  Registration after = r;
  after.total_paid += payment.amount;
  return Reply(json{{"payment", payment_json(payment)}, {"summary", summary_json(after, payments_of(db, r.id))}}, 201);
}

// An absent, null or blank number clears the pupil's Educmaster number.
Reply update_number(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  auto student = find_student(db, ctx.param("id"));
  if (!student) http::not_found("Élève introuvable.");
  const json& body = ctx.body_object();
  std::optional<std::string> number;
  if (body.contains("educmasterNumber") && !body["educmasterNumber"].is_null()) {
    if (!body["educmasterNumber"].is_string()) http::unprocessable("Le numéro Educmaster doit être un texte.");
    number = text::trim(body["educmasterNumber"].get<std::string>());
    if (number->empty()) number.reset();
  }
  if (number && !is_valid_educmaster_number(*number))
    http::unprocessable(
        "Le numéro Educmaster ne peut contenir que des lettres, des chiffres et des tirets (30 au plus).",
        json{{"educmasterNumber", "Numéro Educmaster invalide."}});
  // educmaster_taken excludes this pupil, so sending back the pupil's own number passes.
  if (number && educmaster_taken(db, *number, student->id))
    http::conflict("Ce numéro Educmaster est déjà attribué à un autre élève.");
  set_educmaster_number(db, student->id, number);
  student->educmaster_number = number;
  return json{{"message", "Numéro Educmaster mis à jour"}, {"student", student_json(*student)}};
}

}  // namespace

// Each resolver is registered under the name that Access::record uses below, so record routes can
// find the school of a registration or student before the role check.
void register_routes(http::Router& r, App&) {
  r.resolver("registration", school_of_registration);
  r.resolver("student", school_of_student);

  // The list reply may be cached per school.
  r.get("/api/schools/{schoolId}/registrations", Access::school(kRegistrar), list, {.cached_per_school = true});
  r.post("/api/schools/{schoolId}/registrations", Access::school(kRegistrar), create);
  r.get("/api/registrations/{id}/payment-summary", Access::record(kRegistrar, "registration"), payment_summary);
  r.get("/api/registrations/{id}/schedule", Access::record(kRegistrar, "registration"), read_schedule);
  // Writing a schedule or a register number uses the narrower kRegistrarOffice test, unlike the
  // other registration routes.
  r.put("/api/registrations/{id}/schedule", Access::record(kRegistrarOffice, "registration"), save_schedule);
  r.post("/api/registrations/{id}/payments", Access::record(kRegistrar, "registration"), record_payment);
  r.get("/api/schools/{schoolId}/payment-methods", Access::school(kRegistrar), payment_methods);
  r.put("/api/students/{id}/update-number", Access::record(kRegistrarOffice, "student"), update_number);
}

}  // namespace norvane::enrolment
