#pragma once
// The few reads of receipts that the ledger's storage does not offer.
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::receipts {

// The school that owns a payment (the access resolver).
std::optional<std::string> school_of_payment(store::Database& db, const std::string& payment_id);
// The registration a payment belongs to.
std::optional<std::string> registration_of_payment(store::Database& db, const std::string& payment_id);
// "Firstname Lastname" of an account; nothing when the account is gone.
std::optional<std::string> user_name(store::Database& db, const std::string& user_id);

}  // namespace norvane::receipts
