#include "http/server.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iostream>

#include "app/app.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/idempotency.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::http {

namespace {

thread_local std::chrono::steady_clock::time_point request_started{};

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

void write_log_line(const httplib::Request& req, const httplib::Response& res) {
  std::string duration = "-";
  if (request_started.time_since_epoch().count() != 0) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - request_started)
                  .count();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2fms", us / 1000.0);
    duration = buffer;
    request_started = {};
  }
  std::string line = clock::now_iso() + " " + req.method + " " + loggable_path(req.path) + " " +
                     std::to_string(res.status) + " " + duration + "\n";
  // One write per line: lines from concurrent workers never interleave, and no lock is taken.
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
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

HttpServer::HttpServer(App& app)
    : app_(app), cors_(app.settings.cors_origins), site_(app.settings.client_dir) {
  int workers = app.settings.workers;
  server_.new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
  // Without TCP_NODELAY, Nagle and delayed acknowledgements hold keep-alive answers for tens of ms.
  server_.set_tcp_nodelay(true);
  server_.set_keep_alive_max_count(100000);
  server_.set_keep_alive_timeout(5);
  server_.set_read_timeout(10);
  server_.set_write_timeout(10);
  server_.set_payload_max_length(app.settings.max_body_bytes);

  server_.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    request_started = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.Put(".*", handler);
  server_.Patch(".*", handler);
  server_.Delete(".*", handler);
  server_.Options(".*", handler);

  // Answers httplib makes itself (body too large, unreadable request) become JSON too.
  server_.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    std::string text = res.status == 413 ? "La requête est trop volumineuse."
                       : res.status == 404 ? "Ressource introuvable."
                                           : "Requête invalide.";
    for (auto& [k, v] : cors_.answer_headers(req.get_header_value("Origin"))) res.set_header(k, v);
    res.set_content(dump(message(text)), "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));
  server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(dump(message("Erreur interne du serveur.")), "application/json; charset=utf-8");
  });
  if (app.settings.access_log) server_.set_logger(write_log_line);
  // Remember the listening socket: bind() widens its accept backlog afterwards.
  server_.set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listening_socket_ = sock;
  });
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::bind(const std::string& host, int port) {
  int bound = port;
  if (port == 0) {
    bound = server_.bind_to_any_port(host);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host);
  } else if (!server_.bind_to_port(host, port)) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  }
  // The packaged library listens with a backlog of 5: a burst of new connections (a
  // school's machines reconnecting together) overflows it, and each dropped connection
  // waits a second for its retry. Listening again on the same socket widens the queue.
  if (listening_socket_ >= 0) ::listen(listening_socket_, SOMAXCONN);
  return bound;
}

void HttpServer::run() { server_.listen_after_bind(); }

void HttpServer::stop() {
  if (server_.is_running()) server_.stop();
}

void HttpServer::handle(const httplib::Request& req, httplib::Response& res) {
  const std::string origin = req.get_header_value("Origin");
  res.set_header("X-Content-Type-Options", "nosniff");
  if (req.method == "OPTIONS") {
    auto headers = cors_.preflight_headers(origin);
    for (auto& [k, v] : headers) res.set_header(k, v);
    res.status = 204;
    return;
  }
  for (auto& [k, v] : cors_.answer_headers(origin)) res.set_header(k, v);

  Reply reply = dispatch(req);
  res.status = reply.status;
  for (auto& [k, v] : reply.headers) res.set_header(k, v);
  // The body is moved in rather than copied (set_content copies).
  res.body = reply.raw ? std::move(*reply.raw) : dump(reply.json);
  res.set_header("Content-Type", reply.raw ? reply.content_type : std::string("application/json; charset=utf-8"));
}

void HttpServer::authenticate(RequestContext& ctx) {
  std::string header = ctx.header("Authorization");
  if (header.size() > 7 && (starts_with(header, "Bearer ") || starts_with(header, "bearer "))) {
    if (auto claims = app_.jwt->decode(std::string_view(header).substr(7), clock::now_seconds())) {
      ctx.set_caller({claims->sub, std::move(*claims)});
      return;
    }
  }
  // Public routes ignore a missing or stale token; the others refuse it.
  if (ctx.route.access.kind != Access::Kind::Public) unauthorized();
}

Reply HttpServer::dispatch(const httplib::Request& req) {
  try {
    auto match = app_.router.match(req.method, req.path);
    if (!match) {
      bool api = starts_with(req.path, "/api/") || req.path == "/api";
      bool uploads = starts_with(req.path, "/uploads/");
      if (!api && !uploads && (req.method == "GET" || req.method == "HEAD")) return site_.serve(req.path);
      return Reply(message("Ressource introuvable."), 404);
    }
    RequestContext ctx(app_, req, *match->route, std::move(match->params));
    authenticate(ctx);
    if (match->route->is_mutation() && !req.body.empty() &&
        !is_json_content_type(req.get_header_value("Content-Type")))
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

Reply HttpServer::run_route(RequestContext& ctx) {
  const Route& route = ctx.route;
  // A school route that answered without checking the caller's membership is a fault
  // of that handler: refuse rather than leak another school's data.
  auto checked = [&](Reply reply) {
    if (route.access.kind == Access::Kind::School && !ctx.access_checked() && reply.status < 400) {
      std::cerr << "error: " << route.method << " " << route.pattern << " answered without an access check\n";
      return Reply(message("Erreur interne du serveur."), 500);
    }
    return reply;
  };
  if (!route.is_mutation() || !route.options.transactional) return checked(route.handler(ctx));

  const std::string key = ctx.header("X-Idempotency-Key");
  const bool use_key = !key.empty() && route.options.idempotent;
  std::string fingerprint;
  if (use_key) {
    if (!is_valid_idempotency_key(key)) bad_request("L'en-tête X-Idempotency-Key est invalide.");
    fingerprint = request_fingerprint(route.method, ctx.request.target, dump(ctx.body()));
  }
  const std::string scope = ctx.signed_in() ? ctx.user_id() : std::string("anonymous");
  auto& db = *app_.db;
  try {
    // The change, its checks and its idempotency record commit together. Writers are
    // serialised, so a duplicate sent concurrently waits here and then finds the answer.
    return db.write([&]() -> Reply {
      if (use_key) {
        if (auto stored = find_answer(db, scope, key)) {
          if (stored->request_hash != fingerprint)
            unprocessable("Cette clé d'idempotence a déjà servi pour une autre requête.");
          ctx.mark_access_checked();
          Reply replay(nlohmann::json::parse(stored->body), stored->status);
          replay.header("Idempotent-Replayed", "true");
          return replay;
        }
      }
      Reply reply = checked(route.handler(ctx));
      if (reply.status < 200 || reply.status >= 300) throw RollbackWith{std::move(reply)};
      if (use_key && !reply.raw) store_answer(db, scope, key, {fingerprint, reply.status, dump(reply.json)});
      return reply;
    });
  } catch (RollbackWith& r) {
    return std::move(r.reply);
  }
}

}  // namespace norvane::http
