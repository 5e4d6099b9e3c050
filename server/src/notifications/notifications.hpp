#pragma once
// Notifications: written by the features that cause them, read by their recipient.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/database.hpp"

namespace norvane::notifications {

struct NewNotification {
  std::string user_id;
  std::string type;   // e.g. "payment_due_reminder"
  std::string title;
  std::string message;
  std::optional<std::string> link;  // a same-origin relative path ("/notifications")
  std::optional<std::string> created_at;  // defaults to now
};

// A path of this origin: starts with one "/", no scheme, no backslash, no control bytes.
bool is_same_origin_path(const std::string& link);

// Stores it and answers its id; throws std::invalid_argument for a link that is not a
// same-origin relative path.
std::string create_notification(store::Database& db, const NewNotification& n);

// {id, type, title, message, link, read, createdAt}
nlohmann::json notification_json(const store::Row& row);
extern const char* const kNotificationColumns;

}  // namespace norvane::notifications
