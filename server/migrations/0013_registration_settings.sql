-- How a school runs enrolment for an academic year: online registration, the
-- pre-registration requirement, fee accounting and the online registration window
-- (ISO date-times to the minute, "2026-09-01T08:00", or null). One row per school and
-- year: saving again updates it.
CREATE TABLE registration_settings (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  online_registration_enabled INTEGER NOT NULL DEFAULT 0,
  pre_registration_required INTEGER NOT NULL DEFAULT 0,
  accounting_enabled INTEGER NOT NULL DEFAULT 0,
  registration_start_at TEXT,
  registration_end_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (school_id, academic_year_id)
);

-- The documents pupils provide at registration. Applications will point at them, so a
-- removed document keeps its row with `deleted_at` set and is no longer offered.
-- `position` keeps the order they were added in.
CREATE TABLE required_documents (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT,
  is_required INTEGER NOT NULL DEFAULT 1,
  position INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX required_documents_school_year ON required_documents (school_id, academic_year_id, position);
