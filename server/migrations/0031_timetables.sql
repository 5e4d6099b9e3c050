-- The weekly timetable: recurring slots of one teacher teaching one course to a class, or
-- to one of its groups, for an academic year. A joint course is a host slot plus one
-- guest slot per guest class pointing at it. Deletion is soft (deleted_at), so that past
-- sessions and payroll keep the slot they were held in; lists read live slots only.
CREATE TABLE timetable_slots (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  academic_year_id TEXT NOT NULL REFERENCES academic_years(id) ON DELETE CASCADE,
  membership_id TEXT NOT NULL REFERENCES memberships(id) ON DELETE CASCADE,
  classroom_id TEXT NOT NULL REFERENCES classrooms(id) ON DELETE CASCADE,
  group_id TEXT REFERENCES classroom_groups(id) ON DELETE SET NULL,
  course_id TEXT NOT NULL,              -- the course catalogue's id
  day_of_week INTEGER NOT NULL,         -- 1 Monday ... 7 Sunday
  start_minute INTEGER NOT NULL,        -- minutes since midnight, local time
  end_minute INTEGER NOT NULL,
  hourly_rate BIGINT,                   -- whole FCFA, vacataire teachers only
  host_slot_id TEXT REFERENCES timetable_slots(id) ON DELETE CASCADE,  -- set on a guest slot
  deleted_at TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX timetable_slots_membership ON timetable_slots (membership_id, academic_year_id, day_of_week);
CREATE INDEX timetable_slots_classroom ON timetable_slots (classroom_id, academic_year_id, day_of_week);
CREATE INDEX timetable_slots_host ON timetable_slots (host_slot_id);
CREATE INDEX timetable_slots_group ON timetable_slots (group_id);
