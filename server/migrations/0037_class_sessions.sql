-- Class sessions: one occurrence of a timetable slot on a date, held by the slot's
-- teacher, with its roll call. A joint course is one session on its host slot; the roll
-- call then holds the pupils of every class of the course. One session per slot and date.
CREATE TABLE class_sessions (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  timetable_slot_id TEXT NOT NULL REFERENCES timetable_slots(id) ON DELETE CASCADE,
  membership_id TEXT NOT NULL REFERENCES memberships(id) ON DELETE CASCADE,  -- the teacher
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,    -- the slot's class
  course_id TEXT NOT NULL,
  session_date TEXT NOT NULL,                  -- YYYY-MM-DD, the school's local date
  status TEXT NOT NULL DEFAULT 'in_progress',  -- in_progress | completed | cancelled
  lesson_content TEXT NOT NULL DEFAULT '',
  teacher_arrival_time TEXT,                   -- HH:MM, local
  teacher_departure_time TEXT,                 -- HH:MM, local
  start_time_locked INTEGER NOT NULL DEFAULT 0,
  start_check_status TEXT NOT NULL DEFAULT 'not_checked',
  started_by_membership_id TEXT REFERENCES memberships(id) ON DELETE SET NULL,
  client_id TEXT UNIQUE,                       -- the device's id of a session made offline
  completed_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (timetable_slot_id, session_date)
);
CREATE INDEX class_sessions_school_date ON class_sessions (school_id, session_date);
CREATE INDEX class_sessions_membership_date ON class_sessions (membership_id, session_date);
CREATE INDEX class_sessions_classroom_date ON class_sessions (classroom_id, session_date);

-- One mark per pupil of the roll call; a pupil without a row is not marked yet.
CREATE TABLE session_attendances (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES class_sessions(id) ON DELETE CASCADE,
  student_id TEXT NOT NULL REFERENCES students(id) ON DELETE CASCADE,
  registration_id TEXT REFERENCES registrations(id) ON DELETE SET NULL,
  status TEXT NOT NULL,                        -- present | absent | late
  late_arrival_time TEXT,                      -- HH:MM
  comment TEXT,
  updated_at TEXT NOT NULL,
  UNIQUE (session_id, student_id)
);
CREATE INDEX session_attendances_student ON session_attendances (student_id);
