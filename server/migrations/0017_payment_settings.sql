-- How a school takes money outside the cash desk: the online payment providers it has
-- set up, and its bank accounts for transfers.

-- One row per school and provider once the school has saved it. `config` holds the
-- provider's plain fields as a JSON object; `sealed_secrets` holds its secret fields
-- (keys, tokens) as a JSON object of sealed values, never the secrets themselves.
CREATE TABLE school_payment_providers (
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 0,
  sandbox INTEGER NOT NULL DEFAULT 0,
  config TEXT NOT NULL DEFAULT '{}',
  sealed_secrets TEXT NOT NULL DEFAULT '{}',
  updated_at TEXT NOT NULL,
  PRIMARY KEY (school_id, provider)
);

-- Payments by transfer will name the account they reached: an account is withdrawn
-- (deleted_at set), never erased.
CREATE TABLE school_bank_accounts (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  bank_name TEXT NOT NULL,
  account_name TEXT NOT NULL,
  account_number TEXT NOT NULL,
  iban TEXT,
  bic TEXT,
  created_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX school_bank_accounts_school ON school_bank_accounts (school_id, created_at);
