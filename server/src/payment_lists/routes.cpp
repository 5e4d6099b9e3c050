// The payments of a school across its registrations, and the cashier's desk: the same
// list limited to the desk's school, with what this cashier has collected today, this
// month and this academic year, and the payments awaiting confirmation.
#include <algorithm>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/rules.hpp"
#include "enrolment/rules.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/paging.hpp"
#include "payment_lists/storage.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"
#include "util/clock.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace norvane::payment_lists {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// The statuses filter_of accepts for ?status.
const std::vector<std::string> kStatuses = {"pending", "completed", "failed", "refunded"};
constexpr int kDefaultOffsetMinutes = 60;  // UTC+1, as for a school without a readable offset

// A missing value becomes JSON null instead of an absent key, so every item has the same keys.
json optional_json(const std::optional<std::string>& v) { return v ? json(*v) : json(); }

// A parameter made only of whitespace counts as absent, so "?status=%20" adds no filter.
std::optional<std::string> non_empty(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  std::string t = text::trim(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

// Turns one row of payment_list_query into a JSON item. The column names read here must match that
// query's aliases. The optional series and section go into classrooms::full_name as they are.
json payment_row_json(const store::Row& row) {
  const std::string method = row.text("method");
  const std::string status = row.text("status");
  const std::string fullname = row.text("lastname") + " " + row.text("firstname");
  const classrooms::ClassIdentity classroom{row.text("level"), row.optional_text("series"),
                                            row.optional_text("section")};
  return {{"id", row.text("id")},
          {"reference", row.text("reference")},
          {"amount", row.integer("amount")},
          {"method", method},
          {"methodLabel", enrolment::method_label(method)},
          {"status", status},
          {"statusLabel", enrolment::payment_status_label(status)},
          {"paidAt", optional_json(row.optional_text("paid_at"))},
          {"createdAt", row.text("created_at")},
          {"payer", optional_json(row.optional_text("payer"))},
          {"externalReference", optional_json(row.optional_text("external_reference"))},
          {"registrationId", row.text("registration_id")},
          {"student", {{"fullname", fullname}, {"idNumber", row.text("id_number")}}},
          {"classroom", {{"fullName", classrooms::full_name(classroom)}}}};
}

// The filters of the query string; unknown status or method values are refused.
PaymentFilter filter_of(RequestContext& ctx, const std::string& school_id) {
  // All query parameters are checked before any query runs.
  PaymentFilter f;
  f.school_id = school_id;
  f.year_id = non_empty(ctx.query("yearId"));
  f.status = non_empty(ctx.query("status"));
  // The comparison is exact, so "Pending" is refused.
  if (f.status && std::find(kStatuses.begin(), kStatuses.end(), *f.status) == kStatuses.end())
    http::bad_request("Le statut doit être pending, completed, failed ou refunded.");
  f.method = non_empty(ctx.query("method"));
  // The method must equal one of enrolment::kPaymentMethods exactly.
  if (f.method && std::none_of(std::begin(enrolment::kPaymentMethods), std::end(enrolment::kPaymentMethods),
                               [&](const char* code) { return *f.method == code; }))
    http::bad_request("Le mode de paiement doit être cash, momo, bank_transfer ou check.");
  f.search = non_empty(ctx.query("search"));
  return f;
}

// Page and limit come from the query string, and each row goes through payment_row_json.
json payment_page(RequestContext& ctx, const PaymentFilter& f) {
  auto& db = *ctx.app.db;
  return http::paged_list(db, payment_list_query(db, f), http::parse_page_request(ctx.query("page"), ctx.query("limit")),
                          payment_row_json);
}

// The school comes from the route, whose access test already asked for the fee_desk role.
// Everything runs in one read.
Reply school_payments(RequestContext& ctx) {
  const PaymentFilter f = filter_of(ctx, ctx.school().school_id);
  auto& db = *ctx.app.db;
  return db.read([&] { return payment_page(ctx, f); });
}

// The UTC instant of local midnight starting `day` at the school's offset, as stored.
std::string local_midnight(const std::string& day, int offset_minutes) {
  // The day number times 86400 is the day's UTC midnight, and subtracting the offset moves it to
  // local midnight. With offset 60 the result is 23:00 UTC of the day before.
  return clock::iso_utc(*dates::day_number(day) * 86400 - std::int64_t{offset_minutes} * 60);
}

json tally_json(const Tally& t) { return {{"amount", t.amount}, {"count", t.count}}; }

Reply cashier_payments(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string user_id = ctx.user_id();
  // The school list, membership check, figures and page all come from the same read.
  return db.read([&]() -> Reply {
    const std::vector<SchoolRef> schools = cashier_schools(db, user_id);
    json available = json::array();
    for (const auto& s : schools) available.push_back({{"id", s.id}, {"name", s.name}});

    std::optional<SchoolRef> desk;
    // An explicit schoolId wins over the list of cashier schools.
    if (auto asked = non_empty(ctx.query("schoolId"))) {
      // The same answers as a school route: not a member → 404, a member without the
      // cashier role → 403.
      auto membership = ctx.services.memberships.membership(db, user_id, *asked);
      if (!membership) http::not_found("Établissement introuvable.");
      if (!auth::role_tests::cashier.passes(membership->roles))
        http::forbidden("Vous n'êtes pas caissier dans cet établissement.");
      desk = SchoolRef{membership->school_id, membership->school_name};
    } else if (!schools.empty()) {
      // With no schoolId the desk is the first cashier school, which cashier_schools sorts by
      // name.
      desk = schools.front();
    }
    // This is an ordinary answer, not an error. availableSchools is empty here, because this
    // branch is reached only when the user has no cashier school.
    if (!desk)
      return json{{"hasAccess", false},
                  {"message", "Vous n'êtes caissier dans aucun établissement : la caisse ne vous est pas ouverte."},
                  {"availableSchools", available}};

    // The filter is built from the resolved desk, so its school_id is always a school where the
    // caller is cashier.
    const PaymentFilter f = filter_of(ctx, desk->id);
    std::optional<setup::AcademicYear> year;
    // An explicit year must exist. Without one the current year is used, and if there is none
    // desk_stats gets an empty year id.
    if (f.year_id) {
      year = setup::find_academic_year(db, *f.year_id);
      if (!year) http::not_found("Année académique introuvable.");
    } else {
      year = setup::current_academic_year(db);
    }

    auto school = setup::find_school(db, desk->id);
    // A school that cannot be found, or whose zone has no readable offset, uses
    // kDefaultOffsetMinutes.
    const int offset = dates::utc_offset_minutes(school ? school->time_zone : "").value_or(kDefaultOffsetMinutes);
    const std::string today = setup::school_today(db, desk->id);
    // For today's date in YYYY-MM-DD form, the first 8 characters "YYYY-MM-" plus "01" give the
    // first day of the month.
    const std::string month_start = today.substr(0, 8) + "01";
    // The day and month bounds are UTC instants so they compare directly with stored timestamps.
    // The year figure is bounded by the registrations' year, not by time.
    const DeskStats stats = desk_stats(db, desk->id, user_id, local_midnight(today, offset),
                                       local_midnight(month_start, offset), year ? year->id : std::string());

    // The payment page is the base object and the desk fields are added to it. The figures ignore
    // the status, method and search filters.
    json out = payment_page(ctx, f);
    out["hasAccess"] = true;
    out["message"] = nullptr;
    out["school"] = {{"id", desk->id}, {"name", desk->name}};
    out["availableSchools"] = available;
    out["stats"] = {{"today", tally_json(stats.today)}, {"month", tally_json(stats.month)}, {"year", tally_json(stats.year)}};
    // This count covers the whole school, not only this cashier.
    out["pendingCount"] = pending_count(db, desk->id);
    return out;
  });
}

}  // namespace

void register_routes(http::Router& r, App&) {
  r.get("/api/schools/{schoolId}/payments", Access::school(auth::role_tests::fee_desk), school_payments);
  // The desk finds its school itself: the caller's first school as cashier, or the one
  // asked for, where the caller must be cashier.
  r.get("/api/cashier/payments", Access::signed_in(), cashier_payments);
}

}  // namespace norvane::payment_lists
