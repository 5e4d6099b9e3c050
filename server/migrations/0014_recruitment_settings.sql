-- Online recruitment of teachers for a school and year: whether it is open, its window
-- (ISO date-times to the minute, or null), a cap on applications (null: none) and the
-- welcome text of the public page. One row per school and year.
CREATE TABLE teacher_recruitment_settings (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  recruitment_enabled INTEGER NOT NULL DEFAULT 0,
  recruitment_start_at TEXT,
  recruitment_end_at TEXT,
  max_applications INTEGER,
  welcome_message TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (school_id, academic_year_id)
);

-- The documents teacher candidates provide; removed ones keep their row (`deleted_at`)
-- for the applications that point at them. `position` keeps the order they were added in.
CREATE TABLE teacher_required_documents (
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
CREATE INDEX teacher_required_documents_school_year
  ON teacher_required_documents (school_id, academic_year_id, position);
