// The parents of a school: the list with their children in the school, the smartphone
// flag, a pupil found by number, a further child linked to a parent, and a new parent
// recorded for a pupil of the school (with its account).
#include <unordered_map>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/json_rows.hpp"
#include "http/paging.hpp"
#include "http/validation.hpp"
#include "parents/parent_block.hpp"
#include "parents/rules.hpp"
#include "parents/storage.hpp"
#include "util/text.hpp"

namespace norvane::parents {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// The heads, the dean and the secretary (and the administrator).
const auth::RoleTest& kStudentOffice = auth::role_tests::student_office;

// Used both as the overall message and as the studentNumber field error by link_child and create.
const char* kNoPupil = "Aucun élève trouvé avec ce numéro dans cette école.";

// The host of the public URL, which record_parent receives as the domain for parents' internal
// sign-in addresses.
std::string domain_of(RequestContext& ctx) { return mail_domain(ctx.app.settings.effective_public_url()); }

// A parent row as the list answers it; `students` is filled by attach_children.
json parent_json(const store::Row& row) {
  json out = http::row_to_json(row, {"has_smartphone"});
  // The stored kind is replaced by its label under "type": "tuteur" becomes "Tuteur", and anything
  // else becomes "Parent".
  out["type"] = kind_label(row.text("kind"));
  out.erase("kind");
  out["students"] = json::array();
  return out;
}

// Puts each parent's children in the school under `students`, with one query.
void attach_children(store::Database& db, const std::string& school_id, json& parents) {
  // The children of all listed parents come from one children_in_school call rather than one call
  // per parent.
  std::vector<std::string> ids;
  for (const auto& p : parents) ids.push_back(p["id"].get<std::string>());
  // The map holds pointers into the elements of `parents`, so items must not be added or removed
  // while it is in use. A child whose parent_id is not in the list makes .at throw.
  std::unordered_map<std::string, json*> by_id;
  for (auto& p : parents) by_id[p["id"].get<std::string>()] = &p;
  for (const auto& c : children_in_school(db, school_id, ids))
    (*by_id.at(c.parent_id))["students"].push_back(
        {{"id", c.id}, {"lastname", c.lastname}, {"firstname", c.firstname}});
}

// The same child shape as attach_children, for a single parent.
json students_json(store::Database& db, const std::string& school_id, const std::string& parent_id) {
  json students = json::array();
  for (const auto& c : children_in_school(db, school_id, {parent_id}))
    students.push_back({{"id", c.id}, {"lastname", c.lastname}, {"firstname", c.firstname}});
  return students;
}

json one_parent_json(store::Database& db, const std::string& school_id, const std::string& parent_id) {
  // The parent is wrapped in an array so attach_children can fill its students the same way the
  // list does.
  json list = json::array({parent_json(*find_parent(db, parent_id))});
  attach_children(db, school_id, list);
  return list[0];
}

// The one pupil of the school with this matricule or Educmaster number: nullopt when
// none, 409 when the number names two pupils.
std::optional<Pupil> pupil_of_number(store::Database& db, const std::string& school_id, const std::string& number) {
  auto found = pupils_by_number(db, school_id, number);
  // Two matches answer 409, and no match answers nullopt, which callers turn into their own error.
  if (found.size() > 1)
    http::conflict(
        "Plusieurs élèves de cette école correspondent à ce numéro. Utilisez le numéro matricule de l'élève.");
  if (found.empty()) return std::nullopt;
  return found.front();
}

Reply list(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  std::optional<std::string> search;
  // A blank or whitespace-only search is treated as no search; any other value is trimmed.
  if (auto s = ctx.query("search"); s && !text::trim(*s).empty()) search = text::trim(*s);
  auto page = http::parse_page_request(ctx.query("page"), ctx.query("limit"));
  // The page query and the children query both run inside the one db.read call.
  return db.read([&] {
    json out = http::paged_list(db, parent_list_query(db, school_id, search), page, parent_json);
    // Only the parents on the current page get their children.
    attach_children(db, school_id, out["items"]);
    return out;
  });
}

// Only the smartphone flag changes here: true, false or null (unknown).
Reply update(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  // Any other field is refused with 422 naming that field, even when hasSmartphone is also
  // present, as in {"hasSmartphone": true, "x": 1}.
  for (const auto& [field, value] : body.items())
    if (field != "hasSmartphone")
      http::unprocessable("Seule l'information « smartphone » d'un parent peut être modifiée ici.",
                          json{{field, "Ce champ ne peut pas être modifié."}});
  if (!body.contains("hasSmartphone"))
    http::unprocessable("Indiquez si le parent possède un smartphone.",
                        json{{"hasSmartphone", "Ce champ est requis (vrai, faux ou null)."}});
  const json& value = body["hasSmartphone"];
  // Only JSON true, false or null are accepted, so "true" or 1 are refused.
  if (!value.is_null() && !value.is_boolean())
    http::unprocessable("Le smartphone doit valoir vrai, faux ou null (inconnu).",
                        json{{"hasSmartphone", "Valeur vrai, faux ou null attendue."}});
  const std::string& parent_id = ctx.param("parentId");
  // null is stored as unknown (nullopt).
  set_smartphone(db, parent_id, value.is_null() ? std::nullopt : std::optional<bool>(value.get<bool>()));
  // The answer lists only the parent's children in the caller's school.
  json out = one_parent_json(db, ctx.school().school_id, parent_id);
  out["message"] = "Information mise à jour";
  return out;
}

Reply search_pupil(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  // A missing q becomes "" and is refused with 400.
  const std::string number = text::trim(ctx.query("q").value_or(""));
  if (number.empty()) http::bad_request("Saisissez un numéro matricule ou Educmaster.");
  return db.read([&]() -> json {
    auto pupil = pupil_of_number(db, ctx.school().school_id, number);
    // An unknown number is a 200 answer with found false, not a 404.
    if (!pupil) return json{{"found", false}, {"student", nullptr}};
    json parents = json::array();
    for (const auto& p : parents_of_pupil(db, pupil->id))
      parents.push_back({{"lastname", p.lastname}, {"firstname", p.firstname}});
    return json{{"found", true},
                {"student",
                 {{"id", pupil->id},
                  {"lastname", pupil->lastname},
                  {"firstname", pupil->firstname},
                  {"idNumber", pupil->id_number},
                  {"educmasterNumber", pupil->educmaster_number ? json(*pupil->educmaster_number) : json()},
                  {"parents", parents}}}};
  });
}

// studentNumber is the only field of link_child's body, and finish() ends the reading before the
// number is used.
std::string required_number(http::BodyReader& body) {
  auto number = body.text("studentNumber", {.label = "Numéro de l'élève",
                                            .required = true,
                                            .max_length = 30,
                                            .required_message = "Le numéro matricule ou Educmaster est requis"});
  body.finish();
  return *number;
}

Reply link_child(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  const std::string& parent_id = ctx.param("parentId");
  http::BodyReader body(ctx.body_object());
  const std::string number = required_number(body);
  // The body is validated first; a parent not in this school then answers 404.
  if (!is_parent_of_school(db, parent_id, school_id)) http::not_found("Parent introuvable.");
  auto pupil = pupil_of_number(db, school_id, number);
  if (!pupil) http::unprocessable(kNoPupil, json{{"studentNumber", kNoPupil}});
  // link_pupil answers false when the link already existed; both cases answer 200, with different
  // messages.
  const bool linked = link_pupil(db, pupil->id, parent_id);
  const std::string name = pupil->lastname + " " + pupil->firstname;
  return json{{"students", students_json(db, school_id, parent_id)},
              {"message", linked ? name + " a été rattaché(e) à ce parent."
                                 : name + " est déjà rattaché(e) à ce parent."}};
}

Reply create(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& school_id = ctx.school().school_id;
  http::BodyReader body(ctx.body_object());
  // The number, the parent block and parentType are all read before finish(), so their field
  // errors come back together.
  auto number = body.text("studentNumber", {.label = "Numéro de l'élève",
                                            .required = true,
                                            .max_length = 30,
                                            .required_message = "Le numéro matricule ou Educmaster est requis"});
  auto sent_parent = read_parent_block(body);
  std::string kind = kKindParent;
  // parentType is optional: absent or empty means "parent". kind_of ignores case and surrounding
  // spaces, so " Tuteur " gives "tuteur".
  if (auto t = body.text("parentType", {.label = "Type de parent", .max_length = 20}); t && !t->empty()) {
    if (auto k = kind_of(*t)) kind = *k;
    else body.fail("parentType", "Le type de parent doit être « Parent » ou « Tuteur ».");
  }
  body.finish();

  auto pupil = pupil_of_number(db, school_id, *number);
  if (!pupil) http::unprocessable(kNoPupil, json{{"studentNumber", kNoPupil}});
  // `existed` separates a parent already known by NPI (answered 200) from a newly recorded one
  // (answered 201).
  const RecordedParent parent =
      record_parent(db, school_id, *sent_parent, domain_of(ctx), kind);
  link_pupil(db, pupil->id, parent.id);
  const std::string pupil_name = pupil->lastname + " " + pupil->firstname;
  json out = one_parent_json(db, school_id, parent.id);
  if (parent.existed) {
    out["message"] = "Un parent avec ce NPI existe déjà (" + parent.lastname + " " + parent.firstname +
                     ") : il a été rattaché à " + pupil_name + ", sans modifier ses informations.";
    return Reply(out, 200);
  }
  out["message"] = parent.lastname + " " + parent.firstname + " a été enregistré(e) et rattaché(e) à " + pupil_name +
                   ". Son compte sera activé quand il choisira un mot de passe (« Mot de passe oublié »).";
  return Reply(out, 201);
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // Registers schools_of_parent under "parent", the name that the PATCH route's Access::record
  // uses to check a route that has no schoolId.
  r.shared_resolver("parent", schools_of_parent);

  r.get("/api/schools/{schoolId}/parents", Access::school(kStudentOffice), list);
  r.post("/api/schools/{schoolId}/parents", Access::school(kStudentOffice), create);
  r.post("/api/schools/{schoolId}/parents/{parentId}/students", Access::school(kStudentOffice), link_child);
  r.get("/api/schools/{schoolId}/students/search", Access::school(kStudentOffice), search_pupil);
  r.patch("/api/parents/{parentId}", Access::record(kStudentOffice, "parent", "parentId"), update);
}

}  // namespace norvane::parents
