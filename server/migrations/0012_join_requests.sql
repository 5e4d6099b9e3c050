-- Requests of users to join a school with some roles, decided by the school's heads;
-- and the school's contact details shown on the dashboard.
CREATE TABLE join_requests (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  roles TEXT NOT NULL,                  -- role names separated by commas
  message TEXT,
  status TEXT NOT NULL DEFAULT 'pending',  -- pending, approved, rejected
  created_at TEXT NOT NULL,
  decided_at TEXT,
  decided_by TEXT REFERENCES users(id)
);
CREATE INDEX join_requests_school_status ON join_requests (school_id, status, created_at);

ALTER TABLE schools ADD COLUMN email TEXT;
ALTER TABLE schools ADD COLUMN phone1 TEXT;
ALTER TABLE schools ADD COLUMN address TEXT;
