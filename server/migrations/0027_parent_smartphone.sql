-- Parents: whether a parent has a smartphone may be unknown (NULL), and a parent is of a
-- kind: 'parent' (father, mother) or 'tuteur' (another adult answering for the pupil).
-- A column cannot lose NOT NULL portably, so the flag moves to a new nullable column
-- under the same name.
ALTER TABLE parents ADD COLUMN smartphone_flag INTEGER;
UPDATE parents SET smartphone_flag = has_smartphone;
ALTER TABLE parents DROP COLUMN has_smartphone;
ALTER TABLE parents RENAME COLUMN smartphone_flag TO has_smartphone;
ALTER TABLE parents ADD COLUMN kind TEXT NOT NULL DEFAULT 'parent';
-- The parent record of an account (sign-in refuses parent-only accounts).
CREATE INDEX parents_user ON parents (user_id);
