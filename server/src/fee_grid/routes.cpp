// The fee grid of a school: what each class owes for a year (registration fee, tuition
// and its installments), read for every class and saved for all of them at once.
#include <set>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/rules.hpp"
#include "classrooms/storage.hpp"
#include "fee_grid/rules.hpp"
#include "fee_grid/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "setup/academic_years.hpp"

namespace norvane::fee_grid {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;
namespace tests = auth::role_tests;

// Built field by field: the grid answers every class of the school, and an initializer
// list would copy every value once more.
json fees_json(const ClassroomFees& row) {
  const ClassFees& f = row.fees;
  // Stays JSON null when the class has no installments, so the client gets null rather than an
  // empty list.
  json installments = nullptr;
  if (!f.installments.empty()) {
    installments = json::array();
    for (const auto& line : f.installments) {
      json item = json::object();
      item["number"] = line.number;
      item["amount"] = line.amount;
      item["label"] = line.label;
      // A missing due date is sent as JSON null.
      item["dueDate"] = line.due_date ? json(*line.due_date) : json();
      installments.push_back(std::move(item));
    }
  }
  json out = json::object();
  out["classroomId"] = row.classroom.id;
  out["classroomFullName"] = classrooms::full_name(row.classroom.identity);
  out["level"] = row.classroom.identity.level;
  out["registrationFee"] = f.registration_fee;
  out["tuitionFee"] = f.tuition_fee;
  out["installments"] = std::move(installments);
  out["firstInstallmentMandatory"] = f.first_installment_mandatory;
  out["firstInstallmentFor"] = f.first_installment_for;
  return out;
}

// Wraps the school's fee_grid rows for the year as {"items": [...]}; read and save both answer
// with it, so a save replies in the same shape as a read.
json grid_json(RequestContext& ctx, const std::string& year_id) {
  json items = json::array();
  for (const auto& row : fee_grid(*ctx.app.db, ctx.school().school_id, year_id)) items.push_back(fees_json(row));
  json out = json::object();
  out["items"] = std::move(items);
  return out;
}

Reply read(RequestContext& ctx) {
  auto id = ctx.query("yearId");
  // A yearId that is absent or empty falls back to the current academic year; any other value must
  // name an existing year.
  auto year = id && !id->empty() ? setup::find_academic_year(*ctx.app.db, *id)
                                 : setup::current_academic_year(*ctx.app.db);
  if (!year) http::not_found("Année académique introuvable.");
  return grid_json(ctx, year->id);
}

// Readers of one entry of `fees`: a wrong type is refused with the class and field named.
[[noreturn]] void refuse(const std::string& where, const std::string& what) {
  http::unprocessable(where + " : " + what + ".");
}

// A missing or null amount counts as 0. A non-integer is refused. Negative integers pass through
// unchanged, so fees_problem is the one that refuses them.
std::int64_t amount_of(const json& item, const char* field, const std::string& where) {
  if (!item.contains(field) || item[field].is_null()) return 0;
  const json& v = item[field];
  if (!v.is_number_integer()) refuse(where, std::string(field) + " doit être un montant entier en francs");
  // Above any fee: kept above the limit (not wrapped) so that the rules refuse it.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxAmount)) return kMaxAmount + 1;
  return v.get<std::int64_t>();
}

// Returns nullopt for a missing or null field and the string otherwise, so callers can tell "not
// sent" from an empty text.
std::optional<std::string> text_of(const json& item, const char* field, const std::string& where) {
  if (!item.contains(field) || item[field].is_null()) return std::nullopt;
  if (!item[field].is_string()) refuse(where, std::string(field) + " doit être un texte");
  return item[field].get<std::string>();
}

// Only reads and type-checks the entry. Fields that are absent keep the ClassFees defaults, and
// ranges, numbering and the installment sum are left to fees_problem.
ClassFees read_fees(const json& item, const std::string& where) {
  ClassFees f;
  f.registration_fee = amount_of(item, "registrationFee", where);
  f.tuition_fee = amount_of(item, "tuitionFee", where);
  if (item.contains("firstInstallmentMandatory") && !item["firstInstallmentMandatory"].is_null()) {
    if (!item["firstInstallmentMandatory"].is_boolean()) refuse(where, "firstInstallmentMandatory doit être vrai ou faux");
    f.first_installment_mandatory = item["firstInstallmentMandatory"].get<bool>();
  }
  if (auto scope = text_of(item, "firstInstallmentFor", where)) f.first_installment_for = *scope;
  if (item.contains("installments") && !item["installments"].is_null()) {
    if (!item["installments"].is_array()) refuse(where, "installments doit être une liste de tranches ou null");
    for (const auto& line : item["installments"]) {
      if (!line.is_object()) refuse(where, "chaque tranche doit être un objet");
      if (!line.contains("number") || !line["number"].is_number_integer())
        refuse(where, "chaque tranche doit porter son numéro (number)");
      // An unsigned number above 1000 is clamped to 1000 so the signed read cannot wrap. 1000 is
      // still outside 1..count, so fees_problem refuses it.
      const std::int64_t number = line["number"].is_number_unsigned() && line["number"].get<std::uint64_t>() > 1000
                                      ? 1000
                                      : line["number"].get<std::int64_t>();
      // A missing label becomes "", which normalized later replaces with "Tranche N".
      f.installments.push_back({number, amount_of(line, "amount", where), text_of(line, "label", where).value_or(""),
                                text_of(line, "dueDate", where)});
    }
  }
  return f;
}

// Checks run in this order: yearId must be a non-empty string, the year must exist, and fees must
// be an array. Only then is each entry checked.
Reply save(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const json& body = ctx.body_object();
  if (!body.contains("yearId") || !body["yearId"].is_string() || body["yearId"].get<std::string>().empty())
    http::unprocessable("L'année académique est requise.", json{{"yearId", "L'année académique est requise."}});
  auto year = setup::find_academic_year(db, body["yearId"].get<std::string>());
  if (!year) http::not_found("Année académique introuvable.");
  if (!body.contains("fees") || !body["fees"].is_array())
    http::unprocessable("La liste des frais par classe est requise.",
                        json{{"fees", "La liste des frais par classe est requise."}});
  const std::string& school_id = ctx.school().school_id;

  // Every class is checked before anything is written: one refusal saves nothing.
  struct Checked {
    std::string classroom_id;
    ClassFees fees;
  };
  std::vector<Checked> checked;
  // Holds the classroom ids already met in this request, so a class listed twice is refused.
  std::set<std::string> seen;
  for (const auto& item : body["fees"]) {
    if (!item.is_object() || !item.contains("classroomId") || !item["classroomId"].is_string())
      http::unprocessable("Chaque ligne de frais doit indiquer sa classe (classroomId).");
    const std::string id = item["classroomId"].get<std::string>();
    auto classroom = classrooms::find_classroom(db, id);
    // An unknown id and a class of another school get the same message.
    if (!classroom || classroom->school_id != school_id)
      http::unprocessable("La classe « " + id + " » n'appartient pas à cette école.",
                          json{{"fees", "La classe « " + id + " » n'appartient pas à cette école."}});
    if (!seen.insert(id).second)
      http::unprocessable("La classe " + classrooms::full_name(classroom->identity) + " figure deux fois dans la liste.");
    // The class's full name labels every refusal from read_fees and fees_problem.
    const std::string name = classrooms::full_name(classroom->identity);
    ClassFees fees = read_fees(item, name);
    if (auto problem = fees_problem(fees, name)) http::unprocessable(*problem);
    // Normalized here, so what is stored and echoed back is the tidied form.
    checked.push_back({id, normalized(std::move(fees))});
  }
  // Reached only after every entry has passed. Classes left out of the list are not written by
  // this loop.
  for (const auto& c : checked) save_class_fees(db, school_id, c.classroom_id, year->id, c.fees);
  // The grid is read back after writing, so the client sees the stored values, not its own input.
  json answer = grid_json(ctx, year->id);
  answer["message"] = "Frais enregistres avec succes";
  return answer;
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // Any school member may read, and the reply is cached per school. Saving needs the finance
  // manager role.
  r.get("/api/schools/{schoolId}/classroom-fees", Access::school(tests::any_member), read, {.cached_per_school = true});
  r.post("/api/schools/{schoolId}/classroom-fees", Access::school(tests::finance_manager), save);
}

}  // namespace norvane::fee_grid
