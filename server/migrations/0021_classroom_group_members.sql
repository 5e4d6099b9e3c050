-- Which group of its class a pupil follows: at most one group per registration. A pupil
-- without a row follows the whole class only. Deleting the group, or the registration,
-- takes the row with it.
CREATE TABLE classroom_group_members (
  registration_id TEXT PRIMARY KEY REFERENCES registrations(id) ON DELETE CASCADE,
  group_id TEXT NOT NULL REFERENCES classroom_groups(id) ON DELETE CASCADE
);
CREATE INDEX classroom_group_members_group ON classroom_group_members (group_id);
