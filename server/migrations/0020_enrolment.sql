-- Enrolment and school fees: pupils (one record across years), their parents, their
-- registrations in a class for a year, the fee payments against a registration, and the
-- per-pupil installment schedules (moratoriums). What a registration owes is not stored:
-- it is the class's fees of the year (classroom_fees); what it has paid is the sum of its
-- completed payments. Numbering (matricules, receipt numbers) uses the shared counters.

CREATE TABLE students (
  id TEXT PRIMARY KEY,
  id_number TEXT NOT NULL UNIQUE,      -- matricule: 2-digit start year + 8-digit sequence
  educmaster_number TEXT UNIQUE,       -- national register number, unique when set
  lastname TEXT NOT NULL,
  firstname TEXT NOT NULL,
  match_name TEXT NOT NULL,            -- folded "lastname|firstname", for matching a returning pupil
  birth_at TEXT NOT NULL,              -- YYYY-MM-DD
  birth_in TEXT NOT NULL,
  phone TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX students_match ON students (match_name, birth_at);

-- A parent is one person across schools, known by the national identification number.
-- `school_id` is the school where the parent was first recorded.
CREATE TABLE parents (
  id TEXT PRIMARY KEY,
  npi TEXT NOT NULL UNIQUE,
  lastname TEXT NOT NULL,
  firstname TEXT NOT NULL,
  phone TEXT NOT NULL,
  email TEXT,
  has_smartphone INTEGER NOT NULL DEFAULT 0,
  school_id TEXT REFERENCES schools(id) ON DELETE SET NULL,
  user_id TEXT REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX parents_school ON parents (school_id);

CREATE TABLE student_parents (
  student_id TEXT NOT NULL REFERENCES students(id) ON DELETE CASCADE,
  parent_id TEXT NOT NULL REFERENCES parents(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (student_id, parent_id)
);
CREATE INDEX student_parents_parent ON student_parents (parent_id);

-- A class keeps its registrations: deleting a class that has some is refused.
CREATE TABLE registrations (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id),
  classroom_id TEXT NOT NULL REFERENCES classrooms(id),
  student_id TEXT NOT NULL REFERENCES students(id),
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'cancelled', 'transferred')),
  registered_on TEXT NOT NULL,         -- the school's local day of the registration
  created_at TEXT NOT NULL
);
-- At most one active registration of a pupil per year.
CREATE UNIQUE INDEX registrations_one_active
  ON registrations (student_id, academic_year_id) WHERE status = 'active';
CREATE INDEX registrations_school_year ON registrations (school_id, academic_year_id, status);
CREATE INDEX registrations_classroom ON registrations (classroom_id, academic_year_id);
CREATE INDEX registrations_student ON registrations (student_id);

-- `reference` is the receipt number, "PAY-{startYear}-{6 digits}", numbered per school
-- and year; `external_reference` is the payer's own (transaction or slip number).
CREATE TABLE payments (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  registration_id TEXT NOT NULL REFERENCES registrations(id) ON DELETE CASCADE,
  amount BIGINT NOT NULL CHECK (amount > 0),
  method TEXT NOT NULL CHECK (method IN ('cash', 'momo', 'bank_transfer', 'check')),
  reference TEXT NOT NULL,
  external_reference TEXT,
  payer TEXT,
  status TEXT NOT NULL CHECK (status IN ('pending', 'completed', 'failed', 'refunded')),
  paid_at TEXT,
  recorded_by TEXT REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX payments_reference ON payments (school_id, reference);
CREATE INDEX payments_registration ON payments (registration_id, status);
CREATE INDEX payments_school_paid ON payments (school_id, paid_at, created_at);
CREATE INDEX payments_recorder ON payments (recorded_by, paid_at);

-- A per-pupil schedule that replaces the class's for the payment reminders; it never
-- changes what is owed.
CREATE TABLE moratoriums (
  registration_id TEXT PRIMARY KEY REFERENCES registrations(id) ON DELETE CASCADE,
  reason TEXT,
  set_by TEXT REFERENCES users(id) ON DELETE SET NULL,
  set_at TEXT NOT NULL
);

CREATE TABLE moratorium_lines (
  registration_id TEXT NOT NULL REFERENCES moratoriums(registration_id) ON DELETE CASCADE,
  number INTEGER NOT NULL,
  label TEXT NOT NULL,
  amount BIGINT NOT NULL CHECK (amount >= 0),
  due_date TEXT,
  PRIMARY KEY (registration_id, number)
);
