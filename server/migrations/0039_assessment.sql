-- Assessment: grading policies, assessments and their grades, report cards, exercises
-- and their completions, punishments. Grades, maximums, coefficients and averages are
-- kept in hundredths (1250 = 12.5), so that both engines store them exactly.

-- How the grades of a subject become a period average, for the levels a policy covers,
-- in one school and academic year.
CREATE TABLE grading_policies (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  grade_scale TEXT NOT NULL,                   -- numerical_20 | numerical_10 | competency | letter
  formula TEXT NOT NULL,                       -- stored keywords: AVG, SUM, COUNT, EACH, ALL
  passing_grade_hundredths INTEGER,            -- NULL: no pass mark
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX grading_policies_school_year ON grading_policies (school_id, academic_year_id);

-- A level is covered by at most one policy of a school and year: the unique key holds it
-- under races, the service names the other policy in its refusal.
CREATE TABLE grading_policy_levels (
  policy_id TEXT NOT NULL REFERENCES grading_policies(id) ON DELETE CASCADE,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  level TEXT NOT NULL,
  PRIMARY KEY (policy_id, level),
  UNIQUE (school_id, academic_year_id, level)
);

-- Slugs are unique within a policy; the service checks it (a unique key would refuse two
-- categories swapping their slugs within one save).
CREATE TABLE assessment_categories (
  id TEXT PRIMARY KEY,
  policy_id TEXT NOT NULL REFERENCES grading_policies(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  slug TEXT NOT NULL,
  default_max_grade_hundredths INTEGER NOT NULL,
  default_coefficient_hundredths INTEGER NOT NULL,
  position INTEGER NOT NULL
);
CREATE INDEX assessment_categories_policy ON assessment_categories (policy_id, position);

-- An assessment given by a teacher for one course, class and period. Its category keeps
-- the category (and so the policy) from being dropped while the assessment exists.
CREATE TABLE assessments (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,
  course_id TEXT NOT NULL,
  academic_period_id TEXT NOT NULL REFERENCES academic_periods(id) ON DELETE CASCADE,
  category_id TEXT NOT NULL REFERENCES assessment_categories(id),
  membership_id TEXT NOT NULL REFERENCES memberships(id) ON DELETE CASCADE,  -- the teacher
  title TEXT NOT NULL,
  assessment_date TEXT NOT NULL,               -- YYYY-MM-DD
  max_grade_hundredths INTEGER NOT NULL,
  coefficient_hundredths INTEGER NOT NULL,
  description TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX assessments_class_course_period ON assessments (classroom_id, course_id, academic_period_id);
CREATE INDEX assessments_category ON assessments (category_id);

-- One grade per pupil and assessment. An absent pupil has a row with a NULL value; a pupil
-- without a row has no grade.
CREATE TABLE grades (
  id TEXT PRIMARY KEY,
  assessment_id TEXT NOT NULL REFERENCES assessments(id) ON DELETE CASCADE,
  student_id TEXT NOT NULL REFERENCES students(id) ON DELETE CASCADE,
  registration_id TEXT REFERENCES registrations(id) ON DELETE SET NULL,
  value_hundredths INTEGER,
  is_absent INTEGER NOT NULL DEFAULT 0,
  comment TEXT,
  updated_at TEXT NOT NULL,
  UNIQUE (assessment_id, student_id)
);
CREATE INDEX grades_student ON grades (student_id);

-- A pupil's report card for a class and period: the figures computed at generation, kept
-- as they were when published. Names are kept so that a card outlives its pupil's record.
CREATE TABLE report_cards (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,
  academic_period_id TEXT NOT NULL REFERENCES academic_periods(id) ON DELETE CASCADE,
  student_id TEXT REFERENCES students(id) ON DELETE SET NULL,
  lastname TEXT NOT NULL,
  firstname TEXT NOT NULL,
  general_average_hundredths INTEGER,
  scale_max INTEGER NOT NULL,
  rank INTEGER,
  ranked_count INTEGER,
  mention_label TEXT,
  absences_count INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'draft',        -- draft | published
  general_appreciation TEXT,
  computed_at TEXT NOT NULL,
  published_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (classroom_id, academic_period_id, student_id)
);
CREATE INDEX report_cards_school ON report_cards (school_id, classroom_id, academic_period_id);

-- One line per subject of the class's syllabus, in its order.
CREATE TABLE report_card_lines (
  id TEXT PRIMARY KEY,
  report_card_id TEXT NOT NULL REFERENCES report_cards(id) ON DELETE CASCADE,
  course_id TEXT NOT NULL,
  course_name TEXT NOT NULL,
  optional INTEGER NOT NULL DEFAULT 0,
  coefficient_hundredths INTEGER NOT NULL,
  average_hundredths INTEGER,                  -- NULL: no grade on the period
  rank INTEGER,
  class_average_hundredths INTEGER,
  appreciation TEXT,
  teacher_name TEXT,
  position INTEGER NOT NULL
);
CREATE INDEX report_card_lines_card ON report_card_lines (report_card_id, position);

-- Exercises (homework) given to a class for a course and period, and which pupils did them.
CREATE TABLE exercises (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,
  course_id TEXT NOT NULL,
  academic_period_id TEXT NOT NULL REFERENCES academic_periods(id) ON DELETE CASCADE,
  membership_id TEXT NOT NULL REFERENCES memberships(id) ON DELETE CASCADE,  -- the teacher
  title TEXT NOT NULL,
  description TEXT,
  exercise_date TEXT NOT NULL,                 -- YYYY-MM-DD, given on
  due_date TEXT,                               -- YYYY-MM-DD
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX exercises_class_course_period ON exercises (classroom_id, course_id, academic_period_id);

CREATE TABLE exercise_completions (
  id TEXT PRIMARY KEY,
  exercise_id TEXT NOT NULL REFERENCES exercises(id) ON DELETE CASCADE,
  student_id TEXT NOT NULL REFERENCES students(id) ON DELETE CASCADE,
  registration_id TEXT REFERENCES registrations(id) ON DELETE SET NULL,
  is_completed INTEGER NOT NULL DEFAULT 0,
  completed_at TEXT,
  comment TEXT,
  updated_at TEXT NOT NULL,
  UNIQUE (exercise_id, student_id)
);

-- Disciplinary measures given by a teacher to a pupil of one of their classes.
CREATE TABLE punishments (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,
  course_id TEXT,
  student_id TEXT NOT NULL REFERENCES students(id) ON DELETE CASCADE,
  membership_id TEXT NOT NULL REFERENCES memberships(id) ON DELETE CASCADE,  -- the teacher
  type TEXT NOT NULL,                          -- warning | detention | temporary_exclusion | extra_work | other
  status TEXT NOT NULL DEFAULT 'pending',      -- pending | completed | cancelled
  reason TEXT NOT NULL,
  description TEXT,
  punishment_date TEXT NOT NULL,               -- YYYY-MM-DD
  due_date TEXT,
  points_to_deduct INTEGER,                    -- detentions only
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX punishments_class_teacher ON punishments (classroom_id, membership_id);
