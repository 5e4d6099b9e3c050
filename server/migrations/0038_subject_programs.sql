-- Programmes: for a class, a course and a year, chapters and their sub-items in order,
-- with an expected duration per chapter in whole hours. Sessions record the leaves they
-- covered; progress and pacing are derived from those ticks and the sessions' times.
CREATE TABLE subject_programs (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,
  course_id TEXT NOT NULL,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  description TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (classroom_id, course_id, academic_year_id)
);

CREATE TABLE program_items (
  id TEXT PRIMARY KEY,
  program_id TEXT NOT NULL REFERENCES subject_programs(id) ON DELETE CASCADE,
  parent_id TEXT REFERENCES program_items(id) ON DELETE CASCADE,  -- NULL for a chapter
  title TEXT NOT NULL,
  position INTEGER NOT NULL,                   -- order among its siblings
  expected_duration_hours INTEGER,             -- chapters only; NULL when not set
  created_at TEXT NOT NULL
);
CREATE INDEX program_items_program ON program_items (program_id, parent_id, position);

CREATE TABLE session_program_items (
  session_id TEXT NOT NULL REFERENCES class_sessions(id) ON DELETE CASCADE,
  item_id TEXT NOT NULL REFERENCES program_items(id) ON DELETE CASCADE,
  PRIMARY KEY (session_id, item_id)
);
CREATE INDEX session_program_items_item ON session_program_items (item_id);
