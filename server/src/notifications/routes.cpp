// The caller's notifications: list, mark one read, mark all read.
#include "app/app.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/paging.hpp"
#include "notifications/storage.hpp"
#include "util/crypto.hpp"

namespace norvane::notifications {

namespace {

using http::Reply;
using http::RequestContext;

// {id, type, title, message, link, read, createdAt}
nlohmann::json to_json(const Notification& n) {
  // A missing link becomes JSON null, and `read` is already a boolean on Notification.
  return {{"id", n.id},
          {"type", n.type},
          {"title", n.title},
          {"message", n.message},
          {"link", n.link ? nlohmann::json(*n.link) : nlohmann::json()},
          {"read", n.read},
          {"createdAt", n.created_at}};
}

Reply list(RequestContext& ctx) {
  // Without `limit` or `offset` the defaults are kDefaultPageLimit and 0.
  auto limit = http::parse_count_parameter(ctx.query("limit"), "limit", http::kDefaultPageLimit);
  auto offset = http::parse_count_parameter(ctx.query("offset"), "offset", 0);
  // A limit of 0 or less is refused with 400, and a larger one is cut to kMaxPageLimit rather than
  // refused.
  if (limit < 1) http::bad_request("Le paramètre « limit » doit être un entier positif.");
  limit = std::min<std::int64_t>(limit, http::kMaxPageLimit);
  auto page = notifications_of_user(*ctx.app.db, ctx.user_id(), limit, offset);
  nlohmann::json items = nlohmann::json::array();
  for (const auto& n : page.items) items.push_back(to_json(n));
  // unreadCount counts all the user's unread notifications, not only those on this page.
  return Reply(nlohmann::json{{"items", items}, {"unreadCount", page.unread_count}});
}

Reply read_one(RequestContext& ctx) {
  const std::string& id = ctx.param("id");
  // Someone else's notification is as absent as a missing one.
  if (!crypto::is_uuid(id)) http::not_found("Notification introuvable.");
  // mark_read matches on both id and user, so another user's id yields nullopt. An already read
  // notification is answered unchanged.
  auto n = mark_read(*ctx.app.db, ctx.user_id(), id);
  if (!n) http::not_found("Notification introuvable.");
  return to_json(*n);
}

Reply read_all(RequestContext& ctx) {
  auto updated = mark_all_read(*ctx.app.db, ctx.user_id());
  // `updated` is the number of rows changed, which is 0 when nothing was unread.
  return nlohmann::json{{"message", "Toutes les notifications ont été marquées comme lues"}, {"updated", updated}};
}

}  // namespace

// Each route needs only a signed-in user, with no school, and acts on ctx.user_id().
void register_routes(http::Router& r, App&) {
  r.get("/api/notifications", http::Access::signed_in(), list);
  r.post("/api/notifications/read-all", http::Access::signed_in(), read_all);
  r.patch("/api/notifications/{id}", http::Access::signed_in(), read_one);
}

}  // namespace norvane::notifications
