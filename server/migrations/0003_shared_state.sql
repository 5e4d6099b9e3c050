-- State that several service instances on one database must share.

-- Numbering (receipt numbers, matricules...): one row per sequence, advanced by an atomic
-- update in the transaction that creates the numbered record, so that a number is never
-- skipped (a rolled-back creation gives its number back) nor given twice.
CREATE TABLE counters (
  name TEXT PRIMARY KEY,
  value BIGINT NOT NULL
);

-- Sign-in throttling: attempts counted per key (an account, an unknown identifier, a
-- client address) within a window that starts at the first counted attempt.
CREATE TABLE login_attempts (
  throttle_key TEXT PRIMARY KEY,
  attempts BIGINT NOT NULL,
  window_start BIGINT NOT NULL         -- Unix seconds
);
CREATE INDEX login_attempts_window ON login_attempts(window_start);

-- Daily jobs: the instance that records (job, day) first runs it that day; the others skip.
CREATE TABLE job_runs (
  job TEXT NOT NULL,
  day TEXT NOT NULL,                   -- YYYY-MM-DD, UTC
  started_at TEXT NOT NULL,
  PRIMARY KEY (job, day)
);
