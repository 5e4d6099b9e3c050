// Payment receipts: the A5 PDF of a completed payment, with the ledger as it stood right
// after it.
#include <algorithm>

#include "app/app.hpp"
#include "auth/roles.hpp"
#include "classrooms/rules.hpp"
#include "documents/reply.hpp"
#include "enrolment/rules.hpp"
#include "enrolment/storage.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "receipts/receipt.hpp"
#include "receipts/storage.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"

namespace norvane::receipts {

namespace {

using http::Access;
using http::Reply;
using http::RequestContext;

// Builds the receipt of one payment. The payment id leads to its registration, whose full payment
// list is loaded so the ledger can be recomputed up to this payment, and the registration leads to
// the school, which gives the contact lines and the clock for the date. Each missing piece calls
// an http error helper. Only a completed payment gets a receipt: any other status answers a
// conflict that names the status label.
Reply receipt(RequestContext& ctx) {
  auto& db = *ctx.app.db;
  const std::string& payment_id = ctx.param("paymentId");
  auto registration_id = registration_of_payment(db, payment_id);
  if (!registration_id) http::not_found("Paiement introuvable.");
  auto registration = enrolment::find_registration(db, *registration_id);
  if (!registration) http::not_found("Inscription introuvable.");

  // The payment is found again in its registration's list because figures_after needs that whole
  // list anyway, and this record carries the method, payer and reference.
  const auto payments = enrolment::payments_of(db, *registration_id);
  auto it = std::find_if(payments.begin(), payments.end(), [&](const auto& p) { return p.id == payment_id; });
  if (it == payments.end()) http::not_found("Paiement introuvable.");
  const enrolment::Payment& payment = *it;
  if (payment.status != "completed")
    http::conflict("Seul un paiement effectué a un reçu : ce paiement est « " +
                   enrolment::payment_status_label(payment.status) + " ».");

  // Every payment is copied, whatever its status; figures_after orders them itself and counts only
  // the completed ones.
  std::vector<LedgerPayment> ledger;
  ledger.reserve(payments.size());
  for (const auto& p : payments) ledger.push_back({p.id, p.amount, p.status, p.paid_at, p.created_at});

  auto school = setup::find_school(db, registration->school_id);
  if (!school) http::not_found("École introuvable.");
  // A missing academic year is not an error: the label is built from the registration's start year
  // instead, so 2026 gives "2026-2027".
  auto year = setup::find_academic_year(db, registration->year_id);

  ReceiptData data;
  data.school_name = school->name;
  data.school_email = school->email;
  data.school_phone = school->phone1;
  data.school_address = school->address;
  data.reference = payment.reference;
  // The instant shown is paid_at, or the recording time when that is unset. When local_date_time
  // cannot read it, the stored ISO text is printed as it is rather than failing the receipt.
  data.paid_on = local_date_time(payment.paid_at.value_or(payment.created_at), school->time_zone)
                     .value_or(payment.paid_at.value_or(payment.created_at));
  data.pupil_fullname = registration->student.fullname();
  data.pupil_matricule = registration->student.id_number;
  data.class_name = classrooms::full_name(registration->classroom);
  data.year_label = year
                        ? year->label()
                        : std::to_string(registration->year_start) + "-" + std::to_string(registration->year_start + 1);
  data.amount = payment.amount;
  data.method_label = enrolment::method_label(payment.method);
  data.payer = payment.payer;
  data.external_reference = payment.external_reference;
  // Dereferenced without a check because payment.id was taken from this same list, so
  // figures_after finds it.
  data.figures = *figures_after(enrolment::total_fee(registration->charges), ledger, payment.id);
  // When the recorder's account is gone, user_name gives nothing and recorded_by stays unset.
  if (payment.recorded_by) data.recorded_by = user_name(db, *payment.recorded_by);

  return documents::pdf_reply(receipt_document(data).render(), "recu-" + payment.reference);
}

}  // namespace

// The "payment" resolver turns the paymentId route parameter into its school with
// school_of_payment, and the registrar test is checked against that school.
void register_routes(http::Router& r, App&) {
  r.resolver("payment", school_of_payment);
  r.get("/api/payments/{paymentId}/receipt", Access::record(auth::role_tests::registrar, "payment", "paymentId"),
        receipt);
}

}  // namespace norvane::receipts
