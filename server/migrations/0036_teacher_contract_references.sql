-- Contract references are numbered per school and year ("CT-2025-0001"), like receipt
-- numbers: two schools both have a first contract, so the reference is unique within its
-- school only. The table is rebuilt to drop the column's system-wide uniqueness (SQLite
-- cannot drop a column constraint in place).
CREATE TABLE teacher_contracts_rebuilt (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  membership_id TEXT NOT NULL REFERENCES memberships(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  reference TEXT NOT NULL,
  type TEXT NOT NULL,                   -- permanent | vacataire | ape
  status TEXT NOT NULL DEFAULT 'draft', -- draft | active | terminated | expired
  start_date TEXT NOT NULL,
  end_date TEXT,
  salary BIGINT,
  paid_months TEXT,
  notes TEXT,
  termination_reason TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
INSERT INTO teacher_contracts_rebuilt (id, school_id, membership_id, academic_year_id, reference, type, status,
  start_date, end_date, salary, paid_months, notes, termination_reason, created_at, updated_at)
SELECT id, school_id, membership_id, academic_year_id, reference, type, status,
  start_date, end_date, salary, paid_months, notes, termination_reason, created_at, updated_at
FROM teacher_contracts;
DROP TABLE teacher_contracts;
ALTER TABLE teacher_contracts_rebuilt RENAME TO teacher_contracts;
CREATE UNIQUE INDEX teacher_contracts_reference ON teacher_contracts (school_id, reference);
CREATE INDEX teacher_contracts_membership ON teacher_contracts (membership_id, academic_year_id);
CREATE INDEX teacher_contracts_school_year ON teacher_contracts (school_id, academic_year_id);
