#pragma once
// The HTTP server: cpp-httplib with a worker per keep-alive connection, every request
// going through one dispatcher (CORS, routing, authentication, idempotency,
// transactions, refusals as JSON, the request log).
#include <httplib.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "http/cors.hpp"
#include "http/router.hpp"
#include "http/services.hpp"
#include "http/static_files.hpp"

namespace norvane::http {

// How the server listens and what it accepts (from the service's settings).
struct ServerOptions {
  int workers = 8;
  std::size_t max_body_bytes = 0;
  std::filesystem::path client_dir;  // the built web client, served for non-API paths
  std::vector<std::string> cors_origins;
  bool access_log = false;
};

class HttpServer {
 public:
  HttpServer(Services services, ServerOptions options);
  ~HttpServer();

  // Binds the listening socket; port 0 picks a free port. Answers the port bound.
  int bind(const std::string& host, int port);
  // Serves until stop(); in-flight requests finish before it returns.
  void run();
  void stop();
  bool running() const { return server_.is_running(); }

  // One request through the whole pipeline (also used by tests without sockets).
  void handle(const httplib::Request& request, httplib::Response& response);

 private:
  Reply dispatch(const httplib::Request& request);
  Reply run_route(class RequestContext& ctx);
  void authenticate(RequestContext& ctx);

  Services services_;
  ServerOptions options_;
  httplib::Server server_;
  int listening_socket_ = -1;
  CorsPolicy cors_;
  StaticSite site_;
};

// The path as logged: secret parts of known paths are masked, control bytes replaced.
std::string loggable_path(const std::string& path);

}  // namespace norvane::http
