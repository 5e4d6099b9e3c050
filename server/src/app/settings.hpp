#pragma once
// The service's settings: command-line flags and NORVANE_* environment variables.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "auth/throttle.hpp"
#include "http/server_options.hpp"

namespace norvane {

struct SmtpSettings {
  std::string url;  // smtp://host:587 or smtps://host:465
  std::string user;
  std::string password;  // never logged
  std::string from = "Norvane <no-reply@norvane.local>";
  bool configured() const { return !url.empty(); }
};

struct Settings {
  std::filesystem::path data_dir;
  std::string host = "127.0.0.1";
  int port = 8080;
  // "postgres://user:pass@host/db" or "sqlite:PATH"; empty = sqlite:DATA/norvane.db.
  std::string db_url;
  int db_pool = 0;  // PostgreSQL connections per instance; 0 = one per worker, at most 32
  std::string jwt_secret;
  std::vector<std::string> cors_origins = {"norvane://app", "http://localhost:5173", "http://127.0.0.1:5173"};
  std::string public_url;  // empty = http://HOST:PORT
  SmtpSettings smtp;
  std::filesystem::path client_dir;  // the built web client; empty = none
  int workers = 16;     // the worker pool for blocking work (database, documents)
  int io_threads = 0;   // threads reading and writing connections; 0 = one per core
  // Workers woken at once for new requests (http/worker_pool.hpp); 0 = chosen by backend.
  int eager_workers = 0;
  std::size_t max_body_bytes = 16 * 1024 * 1024;     // uploads
  std::size_t max_json_body_bytes = 1024 * 1024;     // JSON bodies, parsed whole in memory
  // HTTPS served by the service itself: a PEM certificate chain and its private key.
  std::filesystem::path tls_cert;
  std::filesystem::path tls_key;
  // Reverse proxies whose X-Forwarded-For names the client (their addresses, e.g. 127.0.0.1).
  std::vector<std::string> trusted_proxies;
  // Registers GET /api/bench/noop, the benchmark's ceiling (off in service).
  bool bench_routes = false;
  http::HttpTimeouts http_timeouts;
  bool access_log = true;
  auth::ThrottleLimits throttle;
  // Online payment providers switched off on this service (codes: payplus, kkiapay, fedapay).
  std::vector<std::string> disabled_payment_providers;

  // Reads NORVANE_DB, NORVANE_DB_POOL, NORVANE_JWT_SECRET, NORVANE_CORS_ORIGINS, NORVANE_PUBLIC_URL,
  // NORVANE_SMTP_*, NORVANE_CLIENT_DIR, NORVANE_WORKERS, NORVANE_IO_THREADS, NORVANE_MAX_BODY_BYTES,
  // NORVANE_MAX_JSON_BODY_BYTES, NORVANE_TLS_CERT, NORVANE_TLS_KEY, NORVANE_TRUSTED_PROXIES,
  // NORVANE_BENCH_ROUTES, NORVANE_ACCESS_LOG, NORVANE_DISABLED_PAYMENT_PROVIDERS.
  void load_environment();
  // The address links in mails and tickets start with (no trailing slash).
  std::string effective_public_url() const;
  // The SQLite file named by db_url; throws std::invalid_argument for other backends.
  std::filesystem::path database_path() const;
  bool uses_postgres() const;
  // The eager workers: as set, else one per core on SQLite and two per core on PostgreSQL,
  // whose workers spend part of each request waiting for the database's answer.
  int eager_worker_count() const;
  // Refuses a database URL of no known kind (std::invalid_argument).
  void check_database_url() const;
  int database_pool_size() const;
};

// The web client directory when none is given: NORVANE_CLIENT_DIR, else client/dist
// under the current directory when present, else <exe dir>/../../client/dist.
std::filesystem::path default_client_dir();

// Parses "a, b,c" into {"a","b","c"}.
std::vector<std::string> parse_origin_list(const std::string& text);

}  // namespace norvane
