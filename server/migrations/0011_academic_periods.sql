-- How each school cuts an academic year into periods (trimesters, semesters). Periods
-- of one school and year never share a day; the service checks it on every save.
CREATE TABLE academic_periods (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  start_date TEXT NOT NULL,
  end_date TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX academic_periods_school_year ON academic_periods (school_id, academic_year_id, start_date);
