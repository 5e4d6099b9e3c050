-- Teachers: a teacher is a membership of a school holding ROLE_TEACHER. The person's
-- contact and identity live on the account; the teaching profile and the tax identifier
-- follow the person from school to school; the courses taught are per school.

ALTER TABLE users ADD COLUMN phone TEXT;        -- "229" + 10 local digits
ALTER TABLE users ADD COLUMN birth_date TEXT;   -- YYYY-MM-DD
ALTER TABLE users ADD COLUMN gender TEXT;       -- male | female
ALTER TABLE users ADD COLUMN address TEXT;
CREATE INDEX users_phone ON users (phone);

CREATE TABLE teacher_profiles (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  education_level TEXT,                 -- bac | bac+2 | licence | master | doctorat
  diploma TEXT,
  subjects TEXT,                        -- free text, as the teacher wrote it
  years_of_experience INTEGER,
  ifu TEXT,                             -- 13-character tax identifier
  ifu_is_commercial INTEGER,            -- 1 commercial, 0 not, NULL unknown
  updated_at TEXT NOT NULL
);

CREATE TABLE teacher_courses (
  membership_id TEXT NOT NULL REFERENCES memberships(id) ON DELETE CASCADE,
  course_id TEXT NOT NULL,              -- the course catalogue's id
  PRIMARY KEY (membership_id, course_id)
);

-- Employment contracts of a school's teachers, one academic year each. Salary in whole
-- FCFA (permanent contracts); paid months as comma-separated month numbers in the order
-- chosen ("10,11,12,1").
CREATE TABLE teacher_contracts (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  membership_id TEXT NOT NULL REFERENCES memberships(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  reference TEXT NOT NULL UNIQUE,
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
CREATE INDEX teacher_contracts_membership ON teacher_contracts (membership_id, academic_year_id);
CREATE INDEX teacher_contracts_school_year ON teacher_contracts (school_id, academic_year_id);
