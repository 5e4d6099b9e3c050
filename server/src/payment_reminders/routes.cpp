// The payment reminders of a school, sent now from the fee settings (the daily run at
// 07:00 school time is the scheduler of run.hpp).
#include "app/app.hpp"
#include "auth/roles.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "payment_reminders/rules.hpp"
#include "payment_reminders/run.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"

namespace norvane::payment_reminders {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// POST {yearId}: the year in progress when absent. Runs in the request's transaction;
// the e-mails leave once it has committed, after the answer, in the background.
Reply send_now(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  http::BodyReader body(ctx.body_object());
  auto year_id = body.text("yearId", {.label = "Année académique", .max_length = 100});
  body.finish();
  std::optional<setup::AcademicYear> year;
  if (year_id && !year_id->empty()) {
    year = setup::find_academic_year(db, *year_id);
    if (!year) http::not_found("Année académique introuvable.");
  } else {
    year = setup::current_academic_year(db);
    if (!year) http::unprocessable("Aucune année académique n'est en cours : choisissez une année.");
  }
  const std::string& school_id = ctx.school().school_id;
  RunResult result = remind_school(db, school_id, year->id, setup::school_today(db, school_id));
  Reply reply(json{{"message", sent_message(result.sent)}, {"sent", result.sent}});
  if (!result.mails.empty())
    reply.after_commit.push_back([&app = ctx.app, mails = std::move(result.mails)]() mutable {
      app.background.post([&app, mails = std::move(mails)] {
        for (const auto& m : mails) app.mailer->send(m);
      });
    });
  return reply;
}

}  // namespace

void register_routes(http::Router& r, App&) {
  // The fee settings are the direction's: the heads (and the administrator).
  r.post("/api/schools/{schoolId}/payment-reminders/send", Access::school(auth::role_tests::director), send_now);
}

}  // namespace norvane::payment_reminders
