#pragma once
// The receipt of a payment, without database or HTTP: the ledger figures as they stood
// right after the payment, its local date and time, and the A5 document drawn from them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/pdf.hpp"

namespace norvane::receipts {

// One payment of a registration as the ledger orders them.
struct LedgerPayment {
  std::string id;
  std::int64_t amount = 0;
  std::string status;                  // pending, completed, failed, refunded
  std::optional<std::string> paid_at;  // ISO UTC; the recording time counts when unset
  std::string created_at;              // ISO UTC
};

struct FiguresAfter {
  std::int64_t total_due = 0;
  std::int64_t total_paid = 0;  // completed payments up to and including this one
  std::int64_t remaining = 0;   // never below 0
};

// The figures right after payment `payment_id`: payments are taken in payment-time
// order (the recording time when unset, then the recording time, then the id), and the
// completed ones up to and including `payment_id` are counted. Nothing when the
// payment is not among `payments`.
std::optional<FiguresAfter> figures_after(std::int64_t total_due, const std::vector<LedgerPayment>& payments,
                                          const std::string& payment_id);

// "16/12/2026 à 09:05": the instant (ISO UTC, as stored) on the school's clock at
// `utc_offset` ("+01:00"; an unreadable offset counts as UTC+1). Nothing when the
// instant is unreadable.
std::optional<std::string> local_date_time(std::string_view iso_utc, std::string_view utc_offset);

// Everything a receipt shows, already read and labelled.
struct ReceiptData {
  std::string school_name;
  std::optional<std::string> school_email, school_phone, school_address;
  std::string reference;
  std::string paid_on;  // local date and time
  std::string pupil_fullname, pupil_matricule;
  std::string class_name, year_label;
  std::int64_t amount = 0;
  std::string method_label;
  std::optional<std::string> payer, external_reference;
  FiguresAfter figures;
  std::optional<std::string> recorded_by;  // the recorder's name
};

// The A5 receipt: the school and its contact lines, "Reçu N° …", the pupil, the amount in
// figures and in words, the payment's details and the balance after it.
documents::Document receipt_document(const ReceiptData& data);

}  // namespace norvane::receipts
