// The user guide: a ticket (POST /api/docs/ticket) opens it in a window of its own,
// which then reads the pages with a cookie scoped to /guide.
#include "app/app.hpp"
#include "docs/guide.hpp"
#include "docs/tickets.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "util/clock.hpp"
#include "util/text.hpp"

namespace norvane::docs {

namespace {

using http::Reply;
using http::RequestContext;

// The URL ticket and the cookie session use separate purposes although both are signed with the
// same key, so neither is accepted in place of the other.
constexpr const char* kTicketPurpose = "guide-ticket";
constexpr const char* kSessionPurpose = "guide-session";
constexpr const char* kCookieName = "norvane_guide";

std::string cookie_value(const http::Request& req, const std::string& name) {
  for (auto& part : text::split(req.header("Cookie"), ';')) {
    std::string item = text::trim(part);
    // The prefix test includes "=", so a cookie whose name only begins with the wanted name does
    // not match. The result is an empty string when the cookie is absent.
    if (item.rfind(name + "=", 0) == 0) return item.substr(name.size() + 1);
  }
  return "";
}

Reply create_ticket(RequestContext& ctx) {
  // An optional JSON body is accepted (and is part of the idempotency fingerprint).
  ctx.body();
  auto& app = ctx.app;
  std::string ticket =
      sign_ticket(app.ticket_key, kTicketPurpose, ctx.user_id(), clock::now_seconds() + kGuideTicketSeconds);
  return nlohmann::json{{"url", app.settings.effective_public_url() + "/guide?ticket=" + ticket}};
}

Reply show_page(RequestContext& ctx, const std::string& slug) {
  auto& app = ctx.app;
  const std::int64_t now = clock::now_seconds();
  std::optional<std::string> reader;
  std::string set_cookie;
  // A valid query ticket is traded for a session cookie, scoped to /guide, that lasts
  // kGuideSessionSeconds. An invalid ticket falls through to the cookie check below.
  if (auto ticket = ctx.query("ticket")) {
    reader = verify_ticket(app.ticket_key, kTicketPurpose, *ticket, now);
    if (reader) {
      std::string session = sign_ticket(app.ticket_key, kSessionPurpose, *reader, now + kGuideSessionSeconds);
      set_cookie = std::string(kCookieName) + "=" + session + "; Path=/guide; Max-Age=" +
                   std::to_string(kGuideSessionSeconds) + "; HttpOnly; SameSite=Lax";
    }
  }
  if (!reader) reader = verify_ticket(app.ticket_key, kSessionPurpose, cookie_value(ctx.request, kCookieName), now);
  if (!reader) {
    // Neither a valid ticket nor a valid cookie: the refusal page is returned with a 403 status
    // and is not cached.
    Reply r = Reply::raw_body(403, guide_refusal_document(), "text/html; charset=utf-8");
    r.header("Cache-Control", "no-store");
    return r;
  }
  const auto& pages = guide_pages();
  const GuidePage* page = nullptr;
  for (const auto& p : pages)
    if (slug.empty() ? true : p.slug == slug) {
      page = &p;
      break;
    }
  if (!page) return Reply::raw_body(404, "<!doctype html><p>Page introuvable.</p>", "text/html; charset=utf-8");
  Reply r = Reply::raw_body(200, guide_document(pages, *page), "text/html; charset=utf-8");
  r.header("Cache-Control", "no-store");
  r.header("Referrer-Policy", "no-referrer");
  // The policy allows only inline styles and images from the same origin or data URLs, so no
  // script can run in the guide window.
  r.header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:");
  // The cookie is set only when a ticket was redeemed on this request.
  if (!set_cookie.empty()) r.header("Set-Cookie", set_cookie);
  return r;
}

}  // namespace

void register_routes(http::Router& r, App&) {
  r.post("/api/docs/ticket", http::Access::signed_in(), create_ticket);
  r.get("/guide", http::Access::public_route(), [](RequestContext& ctx) { return show_page(ctx, ""); });
  r.get("/guide/{page}", http::Access::public_route(),
        [](RequestContext& ctx) { return show_page(ctx, ctx.param("page")); });
}

}  // namespace norvane::docs
