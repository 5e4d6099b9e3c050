#pragma once
// The HTTP server: Boost.Beast on Asio, one I/O thread per core reading and writing
// every connection asynchronously, and a bounded pool of workers for the blocking work
// (database, documents). Every request goes through one dispatcher (CORS, routing,
// authentication, idempotency, transactions, refusals as JSON, the request log).
//
// What a connection may cost is bounded whatever the client does: headers are capped at
// 16 KB and must arrive within 10 s, bodies are counted as they arrive (chunked too) and
// refused with 413 as soon as they pass the route's limit, a body must keep a minimum
// rate, idle keep-alive connections close after 5 s, and a slow client never holds a
// worker. Pipelined requests are answered in order.
#include <memory>
#include <string>

#include "http/answer_cache.hpp"
#include "http/cors.hpp"
#include "http/request.hpp"
#include "http/router.hpp"
#include "http/server_options.hpp"
#include "http/services.hpp"
#include "http/static_files.hpp"

namespace norvane::http {

class HttpServer {
 public:
  HttpServer(Services services, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;

  // Binds the listening socket; port 0 picks a free port. Answers the port bound.
  // Serves HTTPS when the settings name a certificate and a key.
  int bind(const std::string& host, int port);
  // Serves until stop(); in-flight requests finish before it returns.
  void run();
  void stop();
  bool running() const;

  // One request through the whole pipeline (the transport calls it on a worker).
  Response handle(const Request& request);
  // An answer the transport makes itself (malformed or too large requests): the same
  // JSON {message} and headers as the dispatcher's.
  Response refusal(int status, const std::string& message, const std::string& origin) const;

  struct Transport;  // the connections (transport.cpp)

 private:
  Reply dispatch(const Request& request);
  Reply run_route(class RequestContext& ctx);
  Reply run_cached_read(RequestContext& ctx);
  void authenticate(RequestContext& ctx);
  void add_common_headers(Response& response, const std::string& origin) const;

  Services services_;
  ServerOptions options_;
  CorsPolicy cors_;
  StaticSite site_;
  AnswerCache answers_;
  std::unique_ptr<Transport> transport_;
};

// The path as logged: secret parts of known paths are masked, control bytes replaced.
std::string loggable_path(const std::string& path);

}  // namespace norvane::http
