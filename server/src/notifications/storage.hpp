#pragma once
// Notifications in the database: written by the features that cause them, read and
// marked read by their recipient only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::notifications {

struct NewNotification {
  std::string user_id;
  std::string type;  // e.g. "payment_due_reminder"
  std::string title;
  std::string message;
  std::optional<std::string> link;        // a same-origin relative path ("/notifications")
  std::optional<std::string> created_at;  // defaults to now
};

struct Notification {
  std::string id;
  std::string type;
  std::string title;
  std::string message;
  std::optional<std::string> link;
  bool read = false;
  std::string created_at;
};

// Stores it and answers its id; throws std::invalid_argument for a link that is not a
// same-origin relative path.
std::string create_notification(store::Database& db, const NewNotification& n);

struct NotificationPage {
  std::vector<Notification> items;  // newest first
  std::int64_t unread_count = 0;
};
// One page of the user's notifications, and their unread count from the same snapshot.
NotificationPage notifications_of_user(store::Database& db, const std::string& user_id, std::int64_t limit,
                                       std::int64_t offset);

// Marks one of the user's notifications read (once) and answers it; nullopt when the
// user has no such notification, someone else's included.
std::optional<Notification> mark_read(store::Database& db, const std::string& user_id, const std::string& id);
// Marks all the user's unread notifications read; answers how many.
std::int64_t mark_all_read(store::Database& db, const std::string& user_id);

}  // namespace norvane::notifications
