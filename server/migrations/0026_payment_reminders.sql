-- Payment reminders: the log of what was reminded, so that each due date of a
-- registration's schedule line is reminded at most once, and the claim of each school's
-- daily run, so that one service instance only runs it when several share the database.

-- One row per reminder sent: the line is known by its label and its due date (a new due
-- date, from a moratorium for instance, is a new reminder).
CREATE TABLE payment_reminders_sent (
  id TEXT PRIMARY KEY,
  registration_id TEXT NOT NULL REFERENCES registrations(id) ON DELETE CASCADE,
  line_label TEXT NOT NULL,
  due_date TEXT NOT NULL,              -- YYYY-MM-DD
  amount BIGINT NOT NULL,              -- what remained of the line when reminded
  sent_at TEXT NOT NULL,
  UNIQUE (registration_id, line_label, due_date)
);

-- The daily run of a school on its local day: the instance that inserts the row runs it.
CREATE TABLE payment_reminder_runs (
  school_id TEXT NOT NULL REFERENCES schools(id) ON DELETE CASCADE,
  day TEXT NOT NULL,                   -- YYYY-MM-DD, the school's local day
  started_at TEXT NOT NULL,
  sent BIGINT NOT NULL DEFAULT 0,      -- reminders sent by that run
  PRIMARY KEY (school_id, day)
);
