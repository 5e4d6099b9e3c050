#include "notifications/storage.hpp"

#include <stdexcept>

#include "notifications/rules.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::notifications {

namespace {
const std::string kColumns = "id, type, title, message, link, read_at, created_at";

Notification from_row(const store::Row& row) {
  return {row.text("id"),   row.text("type"),          row.text("title"), row.text("message"),
          row.optional_text("link"), !row.is_null("read_at"), row.text("created_at")};
}
}  // namespace

std::string create_notification(store::Database& db, const NewNotification& n) {
  if (n.link && !is_same_origin_path(*n.link))
    throw std::invalid_argument("notification link must be a same-origin relative path");
  std::string id = crypto::uuid_v4();
  db.execute(
      "INSERT INTO notifications (id, user_id, type, title, message, link, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {id, n.user_id, n.type, n.title, n.message, n.link, n.created_at ? *n.created_at : clock::now_iso()});
  return id;
}

NotificationPage notifications_of_user(store::Database& db, const std::string& user_id, std::int64_t limit,
                                       std::int64_t offset) {
  // One statement gives the page and the unread count from the same snapshot.
  // The count names the user itself rather than the outer row, so that it is counted
  // once per statement, not once per row of the page.
  auto rows = db.query("SELECT " + kColumns +
                           ", (SELECT COUNT(*) FROM notifications u WHERE u.user_id = ? AND u.read_at IS NULL)"
                           " AS unread_count FROM notifications n WHERE n.user_id = ?"
                           " ORDER BY n.created_at DESC, n.id DESC LIMIT ? OFFSET ?",
                       {user_id, user_id, limit, offset});
  NotificationPage page;
  for (const auto& row : rows) page.items.push_back(from_row(row));
  if (!rows.empty()) page.unread_count = rows.front().integer("unread_count");
  else  // a page past the end still tells the unread count
    page.unread_count = db.query_one("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND read_at IS NULL",
                                     {user_id})->integer("n");
  return page;
}

std::optional<Notification> mark_read(store::Database& db, const std::string& user_id, const std::string& id) {
  db.execute("UPDATE notifications SET read_at = ? WHERE id = ? AND user_id = ? AND read_at IS NULL",
             {clock::now_iso(), id, user_id});
  auto row = db.query_one("SELECT " + kColumns + " FROM notifications WHERE id = ? AND user_id = ?", {id, user_id});
  if (!row) return std::nullopt;
  return from_row(*row);
}

std::int64_t mark_all_read(store::Database& db, const std::string& user_id) {
  return db.execute("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL",
                    {clock::now_iso(), user_id});
}

}  // namespace norvane::notifications
