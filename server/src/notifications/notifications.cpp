/*
 * Validates and stores new notifications, and turns a stored row into the JSON the client
 * receives. create_notification checks an optional link with is_same_origin_path before it makes a
 * UUID id and inserts the row. notification_json reads a row selected with kNotificationColumns
 * and reports `read` as whether read_at is set.
 */
#include "notifications/notifications.hpp"

#include <stdexcept>

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::notifications {

const char* const kNotificationColumns = "id, type, title, message, link, read_at, created_at";

bool is_same_origin_path(const std::string& link) {
  // An empty link, one not starting with "/", or one longer than 2000 bytes fails at once.
  if (link.empty() || link[0] != '/' || link.size() > 2000) return false;
  // "//host/x" and "/\host" are refused, while "/" alone and "/profil" pass.
  if (link.size() > 1 && (link[1] == '/' || link[1] == '\\')) return false;  // "//host" is another origin
  for (unsigned char c : link)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  return true;
}

std::string create_notification(store::Database& db, const NewNotification& n) {
  if (n.link && !is_same_origin_path(*n.link))
    throw std::invalid_argument("notification link must be a same-origin relative path");
  std::string id = crypto::uuid_v4();
  db.execute(
      "INSERT INTO notifications (id, user_id, type, title, message, link, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {id, n.user_id, n.type, n.title, n.message, n.link, n.created_at ? *n.created_at : clock::now_iso()});
  return id;
}

nlohmann::json notification_json(const store::Row& row) {
  auto link = row.optional_text("link");
  return {{"id", row.text("id")},
          {"type", row.text("type")},
          {"title", row.text("title")},
          {"message", row.text("message")},
          {"link", link ? nlohmann::json(*link) : nlohmann::json()},
          {"read", !row.is_null("read_at")},
          {"createdAt", row.text("created_at")}};
}

}  // namespace norvane::notifications
