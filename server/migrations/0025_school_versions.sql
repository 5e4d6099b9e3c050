-- A school's data version: advanced by every change made to the school, in the change's
-- own transaction. Answers kept in memory for a school are valid while it stays the same,
-- on every service instance sharing the database.
CREATE TABLE school_versions (
  school_id TEXT PRIMARY KEY REFERENCES schools(id) ON DELETE CASCADE,
  version BIGINT NOT NULL
);
