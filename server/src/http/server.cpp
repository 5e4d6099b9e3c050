#include "http/server.hpp"

#include <unistd.h>

#include <chrono>
#include <iostream>

#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/idempotency.hpp"
#include "http/route_access.hpp"
#include "store/shared_state.hpp"
#include "util/clock.hpp"
#include "util/dates.hpp"
#include "util/crypto.hpp"

namespace norvane::http {

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

nlohmann::json message(const std::string& text) { return {{"message", text}}; }

std::string dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

bool is_json_content_type(const std::string& type) {
  if (type.empty()) return true;  // a body without a declared type is read as JSON
  std::string base = type.substr(0, type.find(';'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (auto& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return base == "application/json" || base == "application/ld+json" ||
         (base.rfind("application/", 0) == 0 && base.size() > 5 && base.ends_with("+json"));
}

// Carries a non-2xx answer out of a write transaction, which is rolled back.
struct RollbackWith {
  Reply reply;
};

void write_log_line(const Request& req, int status) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - req.received_at)
                .count();
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.2fms", us / 1000.0);
  std::string line = clock::now_iso() + " " + req.method + " " + loggable_path(req.path) + " " +
                     std::to_string(status) + " " + duration + "\n";
  // One write per line: lines from concurrent workers never interleave, and no lock is taken.
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
}

// A change that manages its own transactions advances the school's version after them.
void db_write_bump(store::Database& db, const std::string& school_id) {
  db.write([&] { store::bump_school_version(db, school_id); });
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) (out += p) += ',';
  return out;
}

}  // namespace

std::string loggable_path(const std::string& path) {
  std::string out = path.size() > 300 ? path.substr(0, 300) + "…" : path;
  for (const char* secret_prefix : {"/reset-password/"}) {
    if (starts_with(out, secret_prefix)) out = std::string(secret_prefix) + "…";
  }
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

void HttpServer::add_common_headers(Response& res, const std::string& origin) const {
  res.set_header("X-Content-Type-Options", "nosniff");
  for (auto& [k, v] : cors_.answer_headers(origin)) res.set_header(k, v);
}

Response HttpServer::refusal(int status, const std::string& text, const std::string& origin) const {
  Response res;
  res.status = status;
  add_common_headers(res, origin);
  res.set_header("Content-Type", "application/json; charset=utf-8");
  res.body = dump(message(text));
  return res;
}

Response HttpServer::handle(const Request& req) {
  Response res;
  const std::string origin = req.header("Origin");
  if (req.method == "OPTIONS") {
    res.set_header("X-Content-Type-Options", "nosniff");
    for (auto& [k, v] : cors_.preflight_headers(origin)) res.set_header(k, v);
    res.status = 204;
  } else {
    add_common_headers(res, origin);
    Reply reply = dispatch(req);
    res.status = reply.status;
    for (auto& [k, v] : reply.headers) {
      if (iequals(k, "Set-Cookie")) res.headers.emplace_back(k, v);
      else res.set_header(k, v);
    }
    // The body is moved in rather than copied.
    res.body = reply.raw ? std::move(*reply.raw) : dump(reply.json);
    res.set_header("Content-Type",
                   reply.raw ? reply.content_type : std::string("application/json; charset=utf-8"));
    res.not_before = reply.not_before;
  }
  if (options_.access_log) write_log_line(req, res.status);
  return res;
}

void HttpServer::authenticate(RequestContext& ctx) {
  std::string header = ctx.header("Authorization");
  if (header.size() > 7 && (starts_with(header, "Bearer ") || starts_with(header, "bearer "))) {
    if (auto caller = services_.authenticator.caller_of(std::string_view(header).substr(7))) {
      ctx.set_caller(std::move(*caller));
      return;
    }
  }
  // Public routes ignore a missing or stale token; the others refuse it.
  if (ctx.route.access.kind != Access::Kind::Public) unauthorized();
}

Reply HttpServer::dispatch(const Request& req) {
  try {
    auto match = services_.router.match(req.method, req.path);
    if (!match) {
      bool api = starts_with(req.path, "/api/") || req.path == "/api";
      bool uploads = starts_with(req.path, "/uploads/");
      if (!api && !uploads && (req.method == "GET" || req.method == "HEAD")) return site_.serve(req.path);
      return Reply(message("Ressource introuvable."), 404);
    }
    RequestContext ctx(services_, req, *match->route, std::move(match->params));
    authenticate(ctx);
    if (match->route->is_mutation() && !req.body.empty() &&
        !is_json_content_type(req.header("Content-Type")) && !match->route->options.uploads)
      bad_request("Le corps de la requête doit être du JSON (application/json ou application/ld+json).");
    return run_route(ctx);
  } catch (const ApiError& e) {
    Reply r(e.body(), e.status());
    return r;
  } catch (const store::DatabaseError& e) {
    if (e.is_unique_violation()) return Reply(message("Cet enregistrement existe déjà."), 409);
    // Given up against concurrent changes even after the retries: the client may send it again.
    if (e.is_retryable())
      return Reply(message("Trop de modifications simultanées : la modification n'a pas été enregistrée. Réessayez."), 409);
    std::cerr << "error: " << req.method << " " << loggable_path(req.path) << ": database: " << e.what() << "\n";
    return Reply(message("Erreur interne du serveur."), 500);
  } catch (const std::exception& e) {
    std::cerr << "error: " << req.method << " " << loggable_path(req.path) << ": " << e.what() << "\n";
    return Reply(message("Erreur interne du serveur."), 500);
  } catch (...) {
    std::cerr << "error: " << req.method << " " << loggable_path(req.path) << ": unknown exception\n";
    return Reply(message("Erreur interne du serveur."), 500);
  }
}

namespace {
// The reply of a change that has committed: its after-commit work runs now.
Reply committed(Reply reply) {
  for (auto& work : reply.after_commit) {
    try {
      work();
    } catch (const std::exception& e) {
      std::cerr << "error: after commit: " << e.what() << "\n";
    }
  }
  reply.after_commit.clear();
  return reply;
}
}  // namespace

Reply HttpServer::run_route(RequestContext& ctx) {
  const Route& route = ctx.route;
  // The declared access holds before any handler runs, on reads and changes alike.
  enforce_route_access(ctx, services_.router);
  if (!route.is_mutation())
    return committed(route.options.cached_per_school ? run_cached_read(ctx) : route.handler(ctx));
  if (!route.options.transactional) {
    Reply reply = route.handler(ctx);
    if (ctx.has_school() && reply.status >= 200 && reply.status < 300)
      db_write_bump(services_.db, ctx.school().school_id);
    return committed(std::move(reply));
  }

  const std::string key = ctx.header("X-Idempotency-Key");
  const bool use_key = !key.empty() && route.options.idempotent;
  std::string fingerprint;
  if (use_key) {
    if (!is_valid_idempotency_key(key)) bad_request("L'en-tête X-Idempotency-Key est invalide.");
    fingerprint = request_fingerprint(route.method, ctx.request.target, dump(ctx.body()));
  }
  const std::string scope = ctx.signed_in() ? ctx.user_id() : std::string("anonymous");
  auto& db = services_.db;
  try {
    // The change, its checks and its idempotency record commit together. Writers are
    // serialised, so a duplicate sent concurrently waits here and then finds the answer.
    return committed(db.write([&]() -> Reply {
      if (use_key) {
        if (auto stored = find_answer(db, scope, key)) {
          if (stored->request_hash != fingerprint)
            unprocessable("Cette clé d'idempotence a déjà servi pour une autre requête.");
          Reply replay(nlohmann::json::parse(stored->body), stored->status);
          replay.header("Idempotent-Replayed", "true");
          return replay;
        }
      }
      Reply reply = route.handler(ctx);
      if (reply.status < 200 || reply.status >= 300) throw RollbackWith{std::move(reply)};
      if (use_key && !reply.raw) store_answer(db, scope, key, {fingerprint, reply.status, dump(reply.json)});
      // Last, so that the school's version row is held only until the commit.
      if (ctx.has_school()) store::bump_school_version(db, ctx.school().school_id);
      return reply;
    }));
  } catch (RollbackWith& r) {
    return std::move(r.reply);
  }
}

// A read kept per school. The school's version and day come with the caller's membership,
// read before the handler's data, so an answer made while a change commits is stored
// under the older version and never outlives it.
Reply HttpServer::run_cached_read(RequestContext& ctx) {
  const Membership& school = ctx.school();
  const std::string key = ctx.route.pattern + '\n' + school.school_id + '\n' + join(school.roles) + '\n' +
                          dates::local_date(school.time_zone, clock::now_seconds()) + '\n' + ctx.request.target;
  if (auto kept = answers_.find(key, school.school_version)) {
    Reply reply = Reply::raw_body(kept->status, std::move(kept->body), std::move(kept->content_type));
    reply.headers = std::move(kept->headers);
    return reply;
  }
  Reply reply = ctx.route.handler(ctx);
  if (reply.status != 200) return reply;
  // Kept as the bytes that go out, which the next callers get without any JSON work.
  if (!reply.raw) {
    reply.raw = dump(reply.json);
    reply.content_type = "application/json; charset=utf-8";
  }
  answers_.store(key, school.school_version, {reply.status, *reply.raw, reply.content_type, reply.headers});
  return reply;
}

}  // namespace norvane::http
