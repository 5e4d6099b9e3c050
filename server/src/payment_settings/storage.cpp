/*
 * Reads and writes a school's payment provider rows and bank accounts through store::Database. A
 * provider row keeps its plain fields and its sealed secrets as two JSON object columns, which
 * text_map parses back leniently. save_provider_settings upserts the whole row, so callers pass
 * the complete merged settings. provider_credentials joins the plain fields with the secrets
 * opened under the given key. Bank accounts are withdrawn by stamping deleted_at, and both account
 * reads here filter on deleted_at IS NULL.
 */
#include "payment_settings/storage.hpp"

#include <nlohmann/json.hpp>

#include "payment_settings/secret_box.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::payment_settings {

namespace {
// Parses without exceptions, so malformed or non-object text yields an empty map. Non-string
// members are dropped: {"a":"x","b":3} gives {a: "x"}.
std::map<std::string, std::string> text_map(const std::string& stored) {
  std::map<std::string, std::string> out;
  auto parsed = nlohmann::json::parse(stored, nullptr, false);
  if (!parsed.is_object()) return out;
  for (const auto& [name, value] : parsed.items())
    if (value.is_string()) out[name] = value.get<std::string>();
  return out;
}

// Fields follow ProviderSettings' order: enabled, sandbox, plain from config, then sealed from
// sealed_secrets.
ProviderSettings from_row(const store::Row& row) {
  return {row.boolean("enabled"), row.boolean("sandbox"), text_map(row.text("config")),
          text_map(row.text("sealed_secrets"))};
}

// Shared by both provider SELECTs so that from_row always finds the columns it reads.
const char* kProviderColumns = "provider, enabled, sandbox, config, sealed_secrets";

BankAccount account_from_row(const store::Row& row) {
  return {row.text("id"),           row.text("school_id"),       row.text("bank_name"), row.text("account_name"),
          row.text("account_number"), row.optional_text("iban"), row.optional_text("bic")};
}
}  // namespace

// Keyed by the provider column, which ProviderSettings itself does not carry.
std::map<std::string, ProviderSettings> provider_settings(store::Database& db, const std::string& school_id) {
  std::map<std::string, ProviderSettings> out;
  for (const auto& row : db.query(std::string("SELECT ") + kProviderColumns +
                                      " FROM school_payment_providers WHERE school_id = ?",
                                  {school_id}))
    out.emplace(row.text("provider"), from_row(row));
  return out;
}

std::optional<ProviderSettings> find_provider_settings(store::Database& db, const std::string& school_id,
                                                       const std::string& provider) {
  auto row = db.query_one(std::string("SELECT ") + kProviderColumns +
                              " FROM school_payment_providers WHERE school_id = ? AND provider = ?",
                          {school_id, provider});
  if (!row) return std::nullopt;
  return from_row(*row);
}

void save_provider_settings(store::Database& db, const std::string& school_id, const std::string& provider,
                            const ProviderSettings& s) {
  // Upsert on (school_id, provider): a first save inserts and later saves overwrite every column.
  // A partial ProviderSettings would therefore erase stored values. updated_at is stamped on each
  // save.
  db.execute(
      "INSERT INTO school_payment_providers (school_id, provider, enabled, sandbox, config, sealed_secrets, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (school_id, provider) DO UPDATE SET "
      "enabled = excluded.enabled, sandbox = excluded.sandbox, config = excluded.config, "
      "sealed_secrets = excluded.sealed_secrets, updated_at = excluded.updated_at",
      {school_id, provider, s.enabled, s.sandbox, nlohmann::json(s.plain).dump(), nlohmann::json(s.sealed).dump(),
       clock::now_iso()});
}

std::map<std::string, std::string> provider_credentials(store::Database& db, const std::string& key,
                                                        const std::string& school_id, const std::string& provider) {
  // An unsaved provider gives an empty map.
  auto stored = find_provider_settings(db, school_id, provider);
  if (!stored) return {};
  auto out = stored->plain;
  // An opened secret overwrites a plain entry of the same name, and a secret that fails to open is
  // skipped without error.
  for (const auto& [name, sealed] : stored->sealed)
    if (auto value = open(key, sealed)) out[name] = *value;
  return out;
}

std::vector<BankAccount> bank_accounts(store::Database& db, const std::string& school_id) {
  std::vector<BankAccount> out;
  // Ordering by created_at and then id keeps accounts created at the same instant in a stable
  // order.
  for (const auto& row : db.query(
           "SELECT id, school_id, bank_name, account_name, account_number, iban, bic FROM school_bank_accounts "
           "WHERE school_id = ? AND deleted_at IS NULL ORDER BY created_at, id",
           {school_id}))
    out.push_back(account_from_row(row));
  return out;
}

std::string insert_bank_account(store::Database& db, const BankAccount& a) {
  // a.id is ignored; the row gets a fresh UUID, which is returned to the caller.
  const std::string id = crypto::uuid_v4();
  db.execute(
      "INSERT INTO school_bank_accounts (id, school_id, bank_name, account_name, account_number, iban, bic, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {id, a.school_id, a.bank_name, a.account_name, a.account_number, a.iban, a.bic, clock::now_iso()});
  return id;
}

std::optional<std::string> school_of_bank_account(store::Database& db, const std::string& id) {
  auto row = db.query_one("SELECT school_id FROM school_bank_accounts WHERE id = ? AND deleted_at IS NULL", {id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

// Only stamps an account not yet withdrawn, so withdrawing twice keeps the first deleted_at, and
// an unknown id changes nothing.
void withdraw_bank_account(store::Database& db, const std::string& id) {
  db.execute("UPDATE school_bank_accounts SET deleted_at = ? WHERE id = ? AND deleted_at IS NULL",
             {clock::now_iso(), id});
}

}  // namespace norvane::payment_settings
