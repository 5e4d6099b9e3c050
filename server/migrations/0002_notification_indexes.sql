-- The notification list reads a user's rows newest first with the id as tie-break, and
-- counts the unread ones: both are answered from an index, without sorting.
DROP INDEX notifications_user_created;
CREATE INDEX notifications_user_created_id ON notifications(user_id, created_at, id);
CREATE INDEX notifications_unread ON notifications(user_id) WHERE read_at IS NULL;
