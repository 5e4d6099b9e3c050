-- Classes of a school, their groups, and the syllabus (subjects and coefficients) of a
-- class for an academic year. Subjects come from the service's course catalogue, by id.
-- Coefficients are kept in hundredths (150 = 1.5), so that both engines store them exactly.

CREATE TABLE classrooms (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  level TEXT NOT NULL,
  series TEXT,
  section TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
-- One class per (school, level, series, section); a missing series or section counts
-- as one value, and sections compare without case ("a" is "A").
CREATE UNIQUE INDEX classrooms_identity
  ON classrooms (school_id, level, COALESCE(series, ''), LOWER(COALESCE(section, '')));

CREATE TABLE classroom_groups (
  id TEXT PRIMARY KEY,
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX classroom_groups_name ON classroom_groups (classroom_id, LOWER(name));

CREATE TABLE classroom_courses (
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  course_id TEXT NOT NULL,
  coefficient_hundredths INTEGER NOT NULL,
  optional INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL,
  PRIMARY KEY (classroom_id, academic_year_id, course_id)
);

-- The series a school offers. No row: the school follows the whole catalogue, so that
-- series added to it later are offered automatically.
CREATE TABLE school_series (
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  code TEXT NOT NULL,
  PRIMARY KEY (school_id, code)
);
