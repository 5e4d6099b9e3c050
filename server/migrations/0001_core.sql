-- Schools, accounts and their memberships, academic years, sign-in tokens,
-- notifications and the idempotency records of replayed changes.
-- Portable SQL: text ids (UUIDs), INTEGER for counts, money and flags (0/1),
-- ISO 8601 text for dates ("YYYY-MM-DD") and instants ("YYYY-MM-DDTHH:MM:SSZ", UTC).

CREATE TABLE schools (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  city TEXT,
  time_zone TEXT NOT NULL DEFAULT '+01:00',
  created_at TEXT NOT NULL
);

CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,          -- stored lower-case
  npi TEXT UNIQUE,                     -- 10 digits, optional
  password_hash TEXT NOT NULL,         -- argon2id, libsodium string form
  firstname TEXT NOT NULL,
  lastname TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE memberships (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  UNIQUE (user_id, school_id)
);
CREATE INDEX memberships_school ON memberships(school_id);

CREATE TABLE membership_roles (
  membership_id TEXT NOT NULL REFERENCES memberships(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  PRIMARY KEY (membership_id, role)
);

CREATE TABLE academic_years (
  id TEXT PRIMARY KEY,
  start_year INTEGER NOT NULL UNIQUE,
  end_year INTEGER NOT NULL,
  start_date TEXT NOT NULL,
  end_date TEXT NOT NULL,
  in_progress INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);

-- Refresh tokens are stored as SHA-256 hashes; a family is one sign-in and its rotations.
CREATE TABLE refresh_tokens (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  family_id TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  expires_at TEXT NOT NULL,
  used_at TEXT,
  revoked_at TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX refresh_tokens_family ON refresh_tokens(family_id);
CREATE INDEX refresh_tokens_user ON refresh_tokens(user_id);

CREATE TABLE password_reset_tokens (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL UNIQUE,
  expires_at TEXT NOT NULL,
  used_at TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX password_reset_tokens_user ON password_reset_tokens(user_id);

CREATE TABLE notifications (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  title TEXT NOT NULL,
  message TEXT NOT NULL,
  link TEXT,                           -- same-origin relative path or NULL
  read_at TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX notifications_user_created ON notifications(user_id, created_at);

-- Answers of changes sent with X-Idempotency-Key, replayed for a repeat of the key.
CREATE TABLE idempotency_records (
  user_id TEXT NOT NULL,
  idempotency_key TEXT NOT NULL,
  request_hash TEXT NOT NULL,
  status INTEGER NOT NULL,
  body TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (user_id, idempotency_key)
);
CREATE INDEX idempotency_records_created ON idempotency_records(created_at);
