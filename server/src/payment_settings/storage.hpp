#pragma once
// Payment providers and bank accounts of a school in the database.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::payment_settings {

struct ProviderSettings {
  bool enabled = false;
  bool sandbox = false;
  std::map<std::string, std::string> plain;   // plain fields holding a value
  std::map<std::string, std::string> sealed;  // secret fields, sealed (secret_box.hpp)
};

// The school's saved providers, by code; a provider never saved is absent.
std::map<std::string, ProviderSettings> provider_settings(store::Database& db, const std::string& school_id);
std::optional<ProviderSettings> find_provider_settings(store::Database& db, const std::string& school_id,
                                                       const std::string& provider);
// Creates or replaces the school's row of `provider`.
void save_provider_settings(store::Database& db, const std::string& school_id, const std::string& provider,
                            const ProviderSettings& settings);
// The provider's whole configuration in the clear, for the payment flows: plain fields
// and opened secrets. A secret that no longer opens under `key` (the signing secret was
// changed) is left out, as if never given.
std::map<std::string, std::string> provider_credentials(store::Database& db, const std::string& key,
                                                        const std::string& school_id, const std::string& provider);

struct BankAccount {
  std::string id;
  std::string school_id;
  std::string bank_name;
  std::string account_name;  // the holder
  std::string account_number;
  std::optional<std::string> iban;
  std::optional<std::string> bic;
};

// The school's accounts still in use, oldest first.
std::vector<BankAccount> bank_accounts(store::Database& db, const std::string& school_id);
// Answers the new account's id.
std::string insert_bank_account(store::Database& db, const BankAccount& account);
// The school of an account still in use (the access resolver): a withdrawn one is absent.
std::optional<std::string> school_of_bank_account(store::Database& db, const std::string& id);
// Withdraws the account: it stays for the payments that name it, but is no longer offered.
void withdraw_bank_account(store::Database& db, const std::string& id);

}  // namespace norvane::payment_settings
