// The caller's notifications: list, mark one read, mark all read.
#include "app/app.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/paging.hpp"
#include "notifications/notifications.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::notifications {

namespace {

using http::Reply;
using http::RequestContext;

Reply list(RequestContext& ctx) {
  auto limit = http::parse_count_parameter(ctx.query("limit"), "limit", http::kDefaultPageLimit);
  auto offset = http::parse_count_parameter(ctx.query("offset"), "offset", 0);
  if (limit < 1) http::bad_request("Le paramètre « limit » doit être un entier positif.");
  limit = std::min<std::int64_t>(limit, http::kMaxPageLimit);
  auto& db = *ctx.app.db;
  // One statement gives the page and the unread count from the same snapshot.
  auto rows = db.query(std::string("SELECT ") + kNotificationColumns +
                           ", (SELECT COUNT(*) FROM notifications u WHERE u.user_id = n.user_id AND u.read_at IS NULL)"
                           " AS unread_count FROM notifications n WHERE n.user_id = ?"
                           " ORDER BY n.created_at DESC, n.id DESC LIMIT ? OFFSET ?",
                       {ctx.user_id(), limit, offset});
  nlohmann::json items = nlohmann::json::array();
  for (const auto& row : rows) items.push_back(notification_json(row));
  std::int64_t unread = 0;
  if (!rows.empty()) unread = rows.front().integer("unread_count");
  else  // a page past the end still tells the unread count
    unread = db.query_one("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND read_at IS NULL",
                          {ctx.user_id()})->integer("n");
  return Reply(nlohmann::json{{"items", items}, {"unreadCount", unread}});
}

Reply mark_read(RequestContext& ctx) {
  const std::string& id = ctx.param("id");
  // Someone else's notification is as absent as a missing one.
  if (!crypto::is_uuid(id)) http::not_found("Notification introuvable.");
  auto& db = *ctx.app.db;
  db.execute("UPDATE notifications SET read_at = ? WHERE id = ? AND user_id = ? AND read_at IS NULL",
             {clock::now_iso(), id, ctx.user_id()});
  auto row = db.query_one(std::string("SELECT ") + kNotificationColumns +
                              " FROM notifications WHERE id = ? AND user_id = ?",
                          {id, ctx.user_id()});
  if (!row) http::not_found("Notification introuvable.");
  return notification_json(*row);
}

Reply mark_all_read(RequestContext& ctx) {
  auto updated = ctx.app.db->execute("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL",
                                     {clock::now_iso(), ctx.user_id()});
  return nlohmann::json{{"message", "Toutes les notifications ont été marquées comme lues"}, {"updated", updated}};
}

}  // namespace

void register_routes(http::Router& r, App&) {
  r.get("/api/notifications", http::Access::signed_in(), list);
  r.post("/api/notifications/read-all", http::Access::signed_in(), mark_all_read);
  r.patch("/api/notifications/{id}", http::Access::signed_in(), mark_read);
}

}  // namespace norvane::notifications
