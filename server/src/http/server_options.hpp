#pragma once
// How the HTTP server listens and what it accepts, filled from the service's settings.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace norvane::http {

// What a connection may take of the service's time (see http/server.hpp).
struct HttpTimeouts {
  int header_ms = 10000;       // headers complete, from opening or from the previous answer
  int idle_ms = 5000;          // a keep-alive connection waiting for its next request
  int write_ms = 10000;        // an answer taken by the client
  int body_window_ms = 10000;  // a body must bring at least `body_window_bytes` per window
  std::size_t body_window_bytes = 10 * 1024;
};

struct ServerOptions {
  int workers = 16;    // the worker pool for blocking work (database, documents)
  int eager_workers = 0;  // of those, woken at once for new work; 0 = one per core (http/worker_pool.hpp)
  int io_threads = 0;  // threads reading and writing connections; 0 = one per core
  std::size_t max_body_bytes = 16 * 1024 * 1024;  // uploads
  std::size_t max_json_body_bytes = 1024 * 1024;  // JSON bodies, parsed whole in memory
  std::filesystem::path tls_cert;                 // HTTPS when both are given
  std::filesystem::path tls_key;
  std::filesystem::path client_dir;  // the built web client, served for non-API paths
  std::vector<std::string> cors_origins;
  std::vector<std::string> trusted_proxies;  // whose X-Forwarded-For names the client
  HttpTimeouts timeouts;
  bool access_log = true;
  std::size_t answer_cache_bytes = 64u << 20;  // answers kept per school (http/answer_cache.hpp)
};

}  // namespace norvane::http
