// The teachers of a school: the list (and the picker's search), a teacher's identity and
// tax identifier, the courses taught, a teacher added from an existing account or a new
// one (with an optional draft contract), and the user search of the add dialog.
#include <algorithm>

#include "app/app.hpp"
#include "auth/access.hpp"
#include "auth/accounts.hpp"
#include "auth/password_reset.hpp"
#include "auth/roles.hpp"
#include "auth/throttle.hpp"
#include "classrooms/catalogue.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "setup/academic_years.hpp"
#include "store/shared_state.hpp"
#include "teachers/rules.hpp"
#include "teachers/storage.hpp"
#include "util/clock.hpp"
#include "util/text.hpp"

namespace norvane::teachers {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

// The link that opens a new teacher's account stays valid a week.
constexpr std::int64_t kWelcomeLinkSeconds = 7 * 24 * 3600;
// The user search: uses per user and window.
constexpr int kSearchesPerWindow = 60;
// Searches are limited to 60 per user per 15-minute window. The counter key is "user-search:" plus
// the caller's id, so each signed-in user has their own allowance.
constexpr std::int64_t kSearchWindowSeconds = 15 * 60;

// Refusal used when the person's membership in this school already carries the teacher role.
const char* kAlreadyTeacher = "Cet enseignant fait déjà partie de l'établissement.";
// Registration takes the phone in its local form; the stored "229" form is refused there, unlike
// in update.
const char* kPhoneRule = "Le numéro doit commencer par 01 suivi de 8 chiffres";

// An absent value becomes JSON null, so every key is always present in the answer.
json optional_json(const std::optional<std::string>& v) { return v ? json(*v) : json(); }

// The single shape of a teacher in every answer of this file. fullname is first name, a space,
// then last name. contractType is whatever contract find_teacher found for the year it was given.
json teacher_json(const Teacher& t) {
  json courses = json::array();
  for (const auto& c : t.courses) courses.push_back({{"id", c.id}, {"name", c.name}});
  json out = json::object();
  out["id"] = t.membership_id;
  out["fullname"] = t.firstname + " " + t.lastname;
  out["firstname"] = t.firstname;
  out["lastname"] = t.lastname;
  out["email"] = t.email;
  out["phone"] = optional_json(t.phone);
  out["npi"] = optional_json(t.npi);
  out["ifu"] = optional_json(t.ifu);
  out["ifuIsCommercial"] = t.ifu_is_commercial ? json(*t.ifu_is_commercial) : json();
  out["courses"] = std::move(courses);
  out["createdAt"] = t.created_at;
  out["contractType"] = optional_json(t.contract_type);
  return out;
}

// A teacher of the route's school as answered after a change: this year's contract type.
std::optional<Teacher> current_teacher(store::Database& db, const std::string& membership_id) {
  // With no current academic year, find_teacher gets nullopt instead of a year id.
  auto year = setup::current_academic_year(db);
  return find_teacher(db, membership_id, year ? std::optional<std::string>(year->id) : std::nullopt);
}

// A parameter that is missing or only whitespace counts as absent, so "?search=%20" does not
// filter anything. The value returned is trimmed.
std::optional<std::string> non_blank_query(RequestContext& ctx, const std::string& name) {
  auto v = ctx.query(name);
  if (!v) return std::nullopt;
  std::string t = text::trim(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

Reply list(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  std::optional<setup::AcademicYear> year;
  // An explicit yearId that matches no year is refused with not_found; it does not fall back to
  // the current year.
  if (auto id = non_blank_query(ctx, "yearId")) {
    year = setup::find_academic_year(db, *id);
    if (!year) http::not_found("Année académique introuvable.");
  } else {
    year = setup::current_academic_year(db);
  }
  TeacherFilter filter{non_blank_query(ctx, "search"), non_blank_query(ctx, "courseId")};
  // size() counts bytes, so the 100 limit applies to the trimmed text's bytes.
  if (filter.search && filter.search->size() > 100) http::bad_request("La recherche est trop longue.");
  // Listing and building the JSON run inside one db.read call. total is the number of items
  // returned; it is not counted separately.
  return db.read([&] {
    json items = json::array();
    for (const auto& t :
         list_teachers(db, ctx.school().school_id, year ? std::optional<std::string>(year->id) : std::nullopt, filter))
      items.push_back(teacher_json(t));
    json out = json::object();
    out["total"] = items.size();
    out["items"] = std::move(items);
    // year is null when no yearId was sent and no academic year is current.
    out["year"] = year ? json{{"id", year->id}, {"label", year->label()}} : json();
    return out;
  });
}

// value_or("") only fills the string when reading the field failed. The failure itself is recorded
// by the reader and surfaces when finish runs.
std::string required_name(http::BodyReader& body, const std::string& field, const std::string& label) {
  return body.text(field, {.label = label, .required = true, .max_length = 100}).value_or("");
}

// Identity edits require the stored phone form: "229", then "01", then 8 digits, for example
// "2290161234567". Tax keys left out of the body keep their stored values.
Reply update(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  auto teacher = current_teacher(db, ctx.param("id"));
  if (!teacher) http::not_found("Enseignant introuvable.");
  const json& sent = ctx.body_object();
  http::BodyReader body(sent);
  const std::string firstname = required_name(body, "firstname", "Prénom");
  const std::string lastname = required_name(body, "lastname", "Nom");
  auto email = body.email("email", "Email", true);
  auto phone = body.text("phone", {.label = "Téléphone", .required = true, .max_length = 20});
  if (phone && !is_stored_phone(*phone)) body.fail("phone", "Le téléphone doit être 229 suivi de 01 et de 8 chiffres.");
  // Tax handling is driven by key presence, so a body without "ifu" or "ifuIsCommercial" cannot
  // touch the tax identifier.
  const bool tax_sent = sent.contains("ifu") || sent.contains("ifuIsCommercial");
  std::optional<std::string> ifu = teacher->ifu;
  std::optional<bool> ifu_is_commercial = teacher->ifu_is_commercial;
  if (sent.contains("ifu")) {
    auto value = body.text("ifu", {.label = "IFU", .max_length = 13});
    // An empty string clears the tax identifier to nullopt instead of failing the 13-character
    // check.
    ifu = value && !value->empty() ? value : std::nullopt;
    if (ifu && !is_valid_ifu(*ifu)) body.fail("ifu", "L'IFU doit compter 13 caractères (lettres ou chiffres).");
  }
  if (sent.contains("ifuIsCommercial")) ifu_is_commercial = body.boolean("ifuIsCommercial", "Type d'IFU", false);
  body.finish();
  // The tax identifier is the founder's and the director's: others may send it back
  // unchanged, not change it.
  const bool tax_changed = tax_sent && (ifu != teacher->ifu || ifu_is_commercial != teacher->ifu_is_commercial);
  if (tax_changed && !may_manage_ifu(ctx.school().roles))
    http::forbidden("Seul un fondateur ou un directeur peut modifier l'IFU.");
  // The teacher's own user id is excluded, so keeping the current address never counts as a
  // conflict.
  if (email_taken(db, *email, teacher->user_id))
    http::conflict("Cette adresse e-mail est déjà utilisée par un autre compte.");
  update_identity(db, teacher->user_id, firstname, lastname, *email, *phone);
  if (tax_changed) set_tax_identifier(db, teacher->user_id, ifu, ifu_is_commercial);
  // The account is shown by every school where the person works: their kept answers go.
  for (const auto& school_id : schools_of_user(db, teacher->user_id))
    if (school_id != ctx.school().school_id) store::bump_school_version(db, school_id);
  // The teacher is read again so the answer reflects the new identity and tax values.
  json out = teacher_json(*current_teacher(db, teacher->membership_id));
  out["message"] = "Informations mises à jour avec succès";
  return out;
}

// Replaces the whole course set with the list sent. An empty array is accepted and passed on as an
// empty list.
Reply update_courses(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  const char* kRequired = "La liste des matières est requise.";
  if (!body.contains("courseIds") || !body["courseIds"].is_array())
    http::unprocessable(kRequired, json{{"courseIds", kRequired}});
  std::vector<std::string> ids;
  for (const auto& item : body["courseIds"]) {
    // Each entry must be a string naming a catalogue course. A non-string entry is shown through
    // dump(), so 42 gives "Matière inconnue : 42.".
    if (!item.is_string() || !classrooms::find_course(item.get<std::string>())) {
      const std::string message =
          "Matière inconnue : " + (item.is_string() ? item.get<std::string>() : item.dump()) + ".";
      http::unprocessable(message, json{{"courseIds", message}});
    }
    // Duplicates are dropped and first-seen order is kept, so ["m","p","m"] becomes ["m","p"].
    if (std::find(ids.begin(), ids.end(), item.get<std::string>()) == ids.end()) ids.push_back(item.get<std::string>());
  }
  const std::string& membership_id = ctx.param("id");
  replace_courses(db, membership_id, ids);
  json out = teacher_json(*current_teacher(db, membership_id));
  out["message"] = "Matières mises à jour";
  return out;
}

// ---- Adding a teacher ----

struct Registration {
  // phone holds the stored form with the "229" prefix, built from the local number that was typed.
  std::string firstname, lastname, email, phone, npi;
  Profile profile;
  std::optional<std::string> birth_date, gender, address;
  // Both are set only when a contract type was sent; start_date is then required.
  std::optional<std::string> contract_type, start_date;
  std::optional<std::int64_t> salary;
  // Stays empty unless a permanent contract sends paidMonths.
  std::vector<std::int64_t> paid_months;
};

// Reads and checks the whole registration body in one place, and lets finish report the failures.
// Contract fields are read only when contractType is present: for "vacataire" or "ape", salary and
// paidMonths are not read at all.
Registration read_registration(RequestContext& ctx) {
  const json& sent = ctx.body_object();
  http::BodyReader body(sent);
  Registration r;
  r.firstname = required_name(body, "firstname", "Prénom");
  r.lastname = required_name(body, "lastname", "Nom");
  r.email = body.email("email", "Email", true).value_or("");
  auto phone = body.text("phone", {.label = "Téléphone", .required = true, .max_length = 20});
  if (phone && !is_local_phone(*phone)) body.fail("phone", kPhoneRule);
  // A typed "0161234567" is kept as "2290161234567".
  if (phone) r.phone = std::string(kPhonePrefix) + *phone;
  auto npi = body.text("npi", {.label = "NPI", .required = true, .max_length = 20});
  if (npi && !http::is_valid_npi(*npi)) body.fail("npi", "Le NPI doit compter exactement 10 chiffres.");
  r.npi = npi.value_or("");
  r.profile.education_level = body.one_of("educationLevel", education_levels(), "Niveau d'études", true).value_or("");
  r.profile.diploma = body.text("diploma", {.label = "Diplôme", .required = true, .max_length = 200}).value_or("");
  r.profile.subjects =
      body.text("subjects", {.label = "Matières enseignées", .required = true, .max_length = 500}).value_or("");
  r.profile.years_of_experience =
      body.integer("yearsOfExperience", {.label = "Années d'expérience", .required = true, .min = 0, .max = 50})
          .value_or(0);
  r.birth_date = body.date("birthDate", "Date de naissance", false);
  r.gender = body.one_of("gender", {"male", "female"}, "Genre", false);
  // An empty address is treated as no address at all.
  if (auto address = body.text("address", {.label = "Adresse", .max_length = 500}); address && !address->empty())
    r.address = address;
  r.contract_type = body.one_of("contractType", contract_types(), "Type de contrat", false);
  if (r.contract_type) {
    r.start_date = body.date("startDate", "Date de début du contrat", true);
    // Salary and paid months belong to permanent contracts only.
    if (*r.contract_type == "permanent") {
      r.salary = body.money("salary", "Salaire mensuel", false);
      // An absent or null paidMonths means an empty list. [10,11,12,1] passes; [1.5] fails as a
      // non-integer; [13] and [1,1] fail in paid_months_problem.
      if (sent.contains("paidMonths") && !sent["paidMonths"].is_null()) {
        bool integers = sent["paidMonths"].is_array();
        if (integers)
          for (const auto& m : sent["paidMonths"]) {
            // A non-integer entry marks the whole list invalid, but later integer entries are
            // still collected.
            if (!m.is_number_integer()) integers = false;
            else
              r.paid_months.push_back(m.get<std::int64_t>());
          }
        if (!integers) body.fail("paidMonths", "Les mois payés sont une liste de numéros de mois.");
        else if (auto problem = paid_months_problem(r.paid_months))
          body.fail("paidMonths", *problem);
      }
    }
  }
  body.finish();
  return r;
}

// The "7 jours" in this text matches kWelcomeLinkSeconds; changing that constant leaves this
// wording stale.
std::string welcome_mail_text(const std::string& firstname, const std::string& school, const std::string& link) {
  return "Bonjour " + firstname + ",\n\n" + "Un compte Norvane a été ouvert pour vous à l'établissement " + school +
         ", où vous êtes enregistré(e) comme enseignant(e).\n" +
         "Pour l'activer, choisissez votre mot de passe en ouvrant ce lien (valable 7 jours, une seule fois) :\n\n" +
         link + "\n\n" + "Votre identifiant de connexion est votre adresse e-mail ou votre NPI.\n" +
         "Si ce lien a expiré, utilisez « Mot de passe oublié » sur la page de connexion.\n\n" + "L'équipe Norvane\n";
}

// Order matters here. The body is validated, a current year is required if a contract is asked
// for, and the person is matched. A new account gets an unusable password and a reset token, then
// the profile is ensured and the membership is found or created. Only after that is the contract
// inserted, and the welcome mail is queued.
Reply register_teacher(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  Registration r = read_registration(ctx);
  std::optional<setup::AcademicYear> year;
  if (r.contract_type) {
    year = setup::current_academic_year(db);
    if (!year) http::unprocessable("Aucune année académique n'est en cours : le contrat ne peut pas être créé.");
  }

  // Candidates are looked up by the NPI sent and by the email sent; match_person decides whether
  // they are one person, a new person, or a conflict.
  const PersonMatch match = match_person(user_by_npi(db, r.npi), user_by_email(db, r.email), r.npi);
  if (match.kind == PersonMatch::Kind::Conflict)
    http::conflict("Le NPI et l'adresse e-mail désignent deux personnes différentes. Vérifiez les informations.");
  const bool is_new = match.kind == PersonMatch::Kind::NewPerson;
  std::string user_id = match.user_id;
  std::optional<std::string> welcome_token;
  if (is_new) {
    // The unusable password hash means the account cannot be used until its holder opens the
    // welcome link and chooses a password.
    user_id = auth::create_account(db, {r.email, r.npi, r.firstname, r.lastname, auth::kUnusablePasswordHash});
    set_person_details(db, user_id, {r.phone, r.birth_date, r.gender, r.address});
    // The welcome link is a reset token valid for kWelcomeLinkSeconds (one week).
    welcome_token = auth::create_reset_token(db, user_id, kWelcomeLinkSeconds);
  }
  // An existing account keeps its identity; only a missing profile is filled in.
  ensure_profile(db, user_id, r.profile);

  std::string membership_id;
  // A member already in this school with another role, such as a director, gains the teacher role
  // on that same membership. Only an existing teacher role is a conflict.
  if (auto existing = membership_of(db, user_id, school_id)) {
    if (existing->is_teacher) http::conflict(kAlreadyTeacher);
    add_teacher_role(db, existing->id);
    membership_id = existing->id;
  } else {
    membership_id = auth::add_membership(db, user_id, school_id, {std::string(auth::ROLE_TEACHER)}, clock::now_iso());
  }

  json out = json::object();
  if (r.contract_type) {
    NewContract contract;
    contract.school_id = school_id;
    contract.membership_id = membership_id;
    // year is set whenever contract_type is, because it was required above for that case.
    contract.academic_year_id = year->id;
    contract.year_start = year->start_year;
    contract.type = *r.contract_type;
    contract.start_date = *r.start_date;
    contract.salary = r.salary;
    contract.paid_months = r.paid_months;
    out["contractReference"] = insert_contract(db, contract).reference;
  }
  out["isNewUser"] = is_new;
  out["membershipId"] = membership_id;
  out["message"] = is_new ? "Enseignant enregistré. Un lien pour choisir son mot de passe lui a été envoyé par email."
                          : "Enseignant ajouté à l'établissement.";
  Reply reply(out, 201);
  if (welcome_token) {
    mail::Mail mail{r.email, "Votre compte Norvane à " + ctx.school().school_name,
                    welcome_mail_text(r.firstname, ctx.school().school_name,
                                      ctx.app.settings.effective_public_url() + "/reset-password/" + *welcome_token)};
    // The mail is held in after_commit, then posted to the background queue. It is built only when
    // a welcome token exists, so existing accounts never receive it.
    reply.after_commit.push_back([&app = ctx.app, mail = std::move(mail)]() mutable {
      app.background.post([&app, mail = std::move(mail)] { app.mailer->send(mail); });
    });
  }
  return reply;
}

// ---- The user search of the add dialog ----

Reply search_user(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& caller = ctx.user_id();
  const auto memberships = auth::memberships_of_user(db, caller);
  // The caller must pass the management test in at least one membership of any school; the route
  // table alone lets any signed-in user reach this handler.
  if (std::none_of(memberships.begin(), memberships.end(),
                   [](const auto& m) { return tests::management.passes(m.roles); }))
    http::forbidden("La recherche d'utilisateurs est réservée à l'équipe de direction.");
  if (auto wait = auth::count_use(db, "user-search:" + caller, kSearchesPerWindow, kSearchWindowSeconds,
                                  clock::now_seconds())) {
    // The wait is rounded up to whole minutes: 60 s gives "1 minute", 61 s gives "2 minutes".
    // Retry-After keeps the exact seconds.
    const std::int64_t minutes = (*wait + 59) / 60;
    Reply r(json{{"message", "Trop de recherches. Réessayez dans " + std::to_string(minutes) + " minute" +
                                 (minutes > 1 ? "s" : "") + "."}},
            429);
    r.header("Retry-After", std::to_string(*wait));
    return r;
  }
  const std::string raw = ctx.query("identifier").value_or("");
  // A blank identifier is refused before parsing, so parse_search_identifier is only given
  // non-blank text.
  if (text::trim(raw).empty()) http::bad_request("Saisissez un NPI, une adresse e-mail ou un numéro de téléphone.");
  const SearchIdentifier id = parse_search_identifier(raw);
  return db.read([&]() -> json {
    std::optional<std::string> by_npi, by_email;
    std::vector<std::string> by_phone;
    // Lookups stop at the first hit: NPI, then email, then phone. A "01" 10-digit value is both an
    // NPI and a phone candidate, and phone lookup runs only when no account holds it as an NPI.
    if (id.npi)
      if (auto c = user_by_npi(db, *id.npi)) by_npi = c->user_id;
    if (!by_npi && id.email)
      if (auto c = user_by_email(db, *id.email)) by_email = c->user_id;
    if (!by_npi && !by_email && id.phone) by_phone = users_by_phone(db, *id.phone);
    auto user_id = pick_search_match(by_npi, by_email, by_phone);
    // Nothing found, and several accounts sharing the phone, both give found false.
    if (!user_id) return json{{"found", false}, {"user", nullptr}};
    auto row = db.query_one("SELECT id, firstname, lastname, email, phone, npi FROM users WHERE id = ?", {*user_id});
    json user = json::object();
    user["id"] = row->text("id");
    user["firstname"] = row->text("firstname");
    user["lastname"] = row->text("lastname");
    user["email"] = row->text("email");
    user["phone"] = optional_json(row->optional_text("phone"));
    user["npi"] = optional_json(row->optional_text("npi"));
    // Empty profile strings are answered as null, while yearsOfExperience is always a number; a
    // user with no profile gets teacherProfile null.
    if (auto p = profile_of(db, *user_id))
      user["teacherProfile"] = {{"educationLevel", p->education_level.empty() ? json() : json(p->education_level)},
                                {"diploma", p->diploma.empty() ? json() : json(p->diploma)},
                                {"subjects", p->subjects.empty() ? json() : json(p->subjects)},
                                {"yearsOfExperience", p->years_of_experience}};
    else
      user["teacherProfile"] = nullptr;
    return json{{"found", true}, {"user", user}};
  });
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // The "teacher" resolver finds the school of the route's {id}, which the Access::record checks
  // below depend on.
  r.resolver("teacher", school_of_teacher);

  // The list is cached per school, which is why update bumps the version of the teacher's other
  // schools.
  r.get("/api/schools/{schoolId}/teachers", Access::school(tests::management), list, {.cached_per_school = true});
  r.put("/api/teachers/{id}", Access::record(tests::pedagogy_manager, "teacher"), update);
  r.put("/api/teachers/{id}/courses", Access::record(tests::pedagogy_manager, "teacher"), update_courses);
  r.post("/api/schools/{schoolId}/register-teacher", Access::school(tests::pedagogy_manager), register_teacher);
  // Open to signed-in callers in the table; the handler lets managers of some school through.
  r.get("/api/users/search", Access::signed_in(), search_user);
}

}  // namespace norvane::teachers
