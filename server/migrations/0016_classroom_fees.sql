-- What a class's pupils owe for an academic year: the registration fee, the tuition and
-- how the tuition is split into installments (at most four, numbered from 1, adding up
-- to the tuition). Money is whole CFA francs. A class without a row owes nothing yet.

CREATE TABLE classroom_fees (
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  registration_fee BIGINT NOT NULL DEFAULT 0,
  tuition_fee BIGINT NOT NULL DEFAULT 0,
  -- Installment 1 must be paid at registration, by every pupil ('all') or by new
  -- pupils only ('new_only').
  first_installment_mandatory INTEGER NOT NULL DEFAULT 0,
  first_installment_for TEXT NOT NULL DEFAULT 'all',
  updated_at TEXT NOT NULL,
  PRIMARY KEY (classroom_id, academic_year_id)
);
CREATE INDEX classroom_fees_school_year ON classroom_fees (school_id, academic_year_id);

CREATE TABLE classroom_fee_installments (
  classroom_id TEXT NOT NULL,
  academic_year_id TEXT NOT NULL,
  number INTEGER NOT NULL,
  amount BIGINT NOT NULL,
  label TEXT NOT NULL,
  due_date TEXT,
  PRIMARY KEY (classroom_id, academic_year_id, number),
  FOREIGN KEY (classroom_id, academic_year_id)
    REFERENCES classroom_fees (classroom_id, academic_year_id) ON DELETE CASCADE
);
