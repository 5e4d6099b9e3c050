-- How a school pays its teachers for a year. Decimals are kept in hundredths so that
-- both engines store them exactly: a coefficient of 1.5 is 150, a tax rate of 12.35 %
-- is 1235. Null fields were left empty by the school. One row per school and year.
CREATE TABLE payroll_settings (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  extra_session_coefficient_hundredths INTEGER,
  payroll_generation_day INTEGER,
  calculation_period TEXT NOT NULL DEFAULT 'monthly',
  tax_rate_hundredths INTEGER,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (school_id, academic_year_id)
);

-- The default hourly rate of each level, in whole FCFA; every save replaces the list.
CREATE TABLE payroll_hourly_rates (
  payroll_settings_id TEXT NOT NULL REFERENCES payroll_settings(id) ON DELETE CASCADE,
  level TEXT NOT NULL,
  rate INTEGER NOT NULL,
  PRIMARY KEY (payroll_settings_id, level)
);
