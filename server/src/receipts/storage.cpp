/*
 * Single-row lookups by id for the receipt route: the school that owns a payment (for the access
 * check), the registration a payment belongs to, and an account's first and last name joined with
 * a space. Each answers nothing when no row matches.
 */
#include "receipts/storage.hpp"

namespace norvane::receipts {

std::optional<std::string> school_of_payment(store::Database& db, const std::string& payment_id) {
  auto row = db.query_one("SELECT school_id FROM payments WHERE id = ?", {payment_id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

std::optional<std::string> registration_of_payment(store::Database& db, const std::string& payment_id) {
  auto row = db.query_one("SELECT registration_id FROM payments WHERE id = ?", {payment_id});
  if (!row) return std::nullopt;
  return row->text("registration_id");
}

std::optional<std::string> user_name(store::Database& db, const std::string& user_id) {
  auto row = db.query_one("SELECT firstname, lastname FROM users WHERE id = ?", {user_id});
  if (!row) return std::nullopt;
  return row->text("firstname") + " " + row->text("lastname");
}

}  // namespace norvane::receipts
