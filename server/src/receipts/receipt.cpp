/*
 * Builds the figures and the A5 PDF of a payment receipt. figures_after replays the ledger up to
 * one payment to show the balance as it stood just after that payment. local_date_time turns a
 * stored UTC instant into local "DD/MM/YYYY à HH:MM" text. receipt_document lays out the school,
 * pupil, payment and balance sections from a ReceiptData whose fields are already filled.
 */
#include "receipts/receipt.hpp"

#include <algorithm>
#include <cstdio>

#include "documents/text.hpp"
#include "util/clock.hpp"
#include "util/dates.hpp"

namespace norvane::receipts {

namespace {
// This offset applies when the given offset text cannot be read.
constexpr int kDefaultOffsetMinutes = 60;  // UTC+1, as for a school's "today"

// A payment's instant is when it was paid, or when it was recorded if it has no paid time.
const std::string& instant_of(const LedgerPayment& p) { return p.paid_at ? *p.paid_at : p.created_at; }

bool before(const LedgerPayment& a, const LedgerPayment& b) {
  // Ties on the instant fall back to creation time and then to id, so of two distinct payments
  // exactly one comes first.
  if (instant_of(a) != instant_of(b)) return instant_of(a) < instant_of(b);
  if (a.created_at != b.created_at) return a.created_at < b.created_at;
  return a.id < b.id;
}

std::string value_or_dash(const std::optional<std::string>& v) { return v && !v->empty() ? *v : "—"; }
}  // namespace

std::optional<FiguresAfter> figures_after(std::int64_t total_due, const std::vector<LedgerPayment>& payments,
                                          const std::string& payment_id) {
  auto it = std::find_if(payments.begin(), payments.end(), [&](const auto& p) { return p.id == payment_id; });
  // An unknown payment id gives no figures.
  if (it == payments.end()) return std::nullopt;
  const LedgerPayment& self = *it;
  FiguresAfter out;
  out.total_due = total_due;
  for (const auto& p : payments)
    if (p.status == "completed" && (p.id == self.id || before(p, self))) out.total_paid += p.amount;
  // Clamped at zero when payments exceed the amount due.
  out.remaining = std::max<std::int64_t>(0, total_due - out.total_paid);
  return out;
}

std::optional<std::string> local_date_time(std::string_view iso_utc, std::string_view utc_offset) {
  auto epoch = clock::parse_iso_utc(iso_utc);
  if (!epoch) return std::nullopt;
  // The offset in minutes is turned into seconds and shifts the epoch before it is split into day
  // and time of day.
  const std::int64_t local =
      *epoch + std::int64_t{dates::utc_offset_minutes(utc_offset).value_or(kDefaultOffsetMinutes)} * 60;
  std::int64_t day = local / 86400, seconds = local % 86400;
  // Integer division truncates toward zero, so a negative instant leaves a negative remainder.
  // This step moves it to the previous day: -60 seconds becomes day -1 at 86340 seconds, which is
  // 23:59.
  if (seconds < 0) {
    seconds += 86400;
    --day;
  }
  const std::string iso = dates::iso_date(day);  // YYYY-MM-DD
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60));
  // The ISO date's parts are reordered into day/month/year.
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " à " + time;
}

documents::Document receipt_document(const ReceiptData& d) {
  using namespace documents;
  Document doc(PageSize::A5Portrait, Margins{12, 12, 12, 12});
  // Contact holds up to two lines: the address, then phone and e-mail joined by a dash. Each part
  // appears only when present and non-empty.
  std::vector<std::string> contact;
  if (d.school_address && !d.school_address->empty()) contact.push_back(*d.school_address);
  std::string reach;
  if (d.school_phone && !d.school_phone->empty()) reach = "Tél. : " + *d.school_phone;
  if (d.school_email && !d.school_email->empty())
    reach += (reach.empty() ? "" : " — ") + ("E-mail : " + *d.school_email);
  if (!reach.empty()) contact.push_back(reach);
  doc.header({d.school_name, contact, "Reçu N° " + d.reference, "Payé le " + d.paid_on});

  doc.heading("Élève");
  doc.key_values({{"Nom & prénom", d.pupil_fullname, true},
                  {"Matricule", d.pupil_matricule},
                  {"Classe", d.class_name},
                  {"Année académique", d.year_label}});
  doc.space(3);
  doc.heading("Paiement");
  // The amount appears both in figures and in words.
  doc.key_values({{"Montant", format_fcfa(d.amount), true},
                  {"En lettres", fcfa_in_words(d.amount)},
                  {"Mode de paiement", d.method_label},
                  {"Payé par", value_or_dash(d.payer)},
                  {"Référence externe", value_or_dash(d.external_reference)}});
  doc.space(3);
  doc.heading("Situation après ce paiement");
  doc.key_values({{"Total dû", format_fcfa(d.figures.total_due)},
                  {"Total payé", format_fcfa(d.figures.total_paid)},
                  {"Reste à payer", format_fcfa(d.figures.remaining), true}});
  doc.space(4);
  // A missing or empty recorder shows as a dash, as do the payer and the external reference above.
  doc.paragraph("Enregistré par : " + value_or_dash(d.recorded_by), TextStyle{9, false, true});
  doc.footer_note("Reçu N° " + d.reference + " — " + d.school_name);
  doc.pdf_title("Reçu N° " + d.reference);
  return doc;
}

}  // namespace norvane::receipts
