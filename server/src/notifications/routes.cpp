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
  return db.read([&] {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& row :
         db.query(std::string("SELECT ") + kNotificationColumns +
                      " FROM notifications WHERE user_id = ? ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?",
                  {ctx.user_id(), limit, offset}))
      items.push_back(notification_json(row));
    auto unread = db.query_one("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND read_at IS NULL",
                               {ctx.user_id()});
    return Reply(nlohmann::json{{"items", items}, {"unreadCount", unread->integer("n")}});
  });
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
