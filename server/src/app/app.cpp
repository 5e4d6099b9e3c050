#include "app/app.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "store/migrations.hpp"
#include "util/crypto.hpp"
#include "util/text.hpp"

namespace norvane {

std::string load_or_create_secret(const Settings& settings) {
  if (!settings.jwt_secret.empty()) {
    if (settings.jwt_secret.size() < 32)
      throw std::invalid_argument("NORVANE_JWT_SECRET must hold at least 32 characters");
    return settings.jwt_secret;
  }
  auto dir = settings.data_dir / "secrets";
  auto file = dir / "jwt.key";
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
  if (std::filesystem::exists(file)) {
    std::ifstream in(file);
    std::string secret;
    std::getline(in, secret);
    secret = text::trim(secret);
    if (secret.size() >= 32) return secret;
    throw std::runtime_error("the secret in " + file.string() + " is too short");
  }
  std::string secret = crypto::random_token(48);
  auto tmp = dir / "jwt.key.tmp";
  {
    std::ofstream out(tmp);
    out << secret << "\n";
  }
  ::chmod(tmp.c_str(), 0600);
  std::filesystem::rename(tmp, file);
  return secret;
}

void make_private_dir(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
}

void make_private_database_file(const std::filesystem::path& file) {
  // Created here with mode 0600 when absent (SQLite gives its WAL and shared-memory files
  // the mode of the database file); an existing file is made private too.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    auto side = file.string() + suffix;
    if (std::filesystem::exists(side)) ::chmod(side.c_str(), 0600);
  }
}

std::unique_ptr<store::Database> open_settings_database(const Settings& settings) {
  if (settings.uses_postgres()) return store::open_database(settings.db_url, "", settings.database_pool_size());
  auto db_path = settings.database_path();
  if (db_path.has_parent_path()) std::filesystem::create_directories(db_path.parent_path());
  make_private_database_file(db_path);
  return store::Database::open_sqlite(db_path.string());
}

App::App(Settings s) : settings(std::move(s)), throttle(settings.throttle) {
  crypto::initialize();
  // School data is private to the service's user: 0700 folders, 0600 files.
  std::filesystem::create_directories(settings.data_dir);
  for (const char* sub : {"uploads", "outbox", "secrets"}) make_private_dir(settings.data_dir / sub);
  db = open_settings_database(settings);
  store::migrate(*db);
  std::string secret = load_or_create_secret(settings);
  jwt = std::make_unique<auth::JwtCodec>(secret);
  authenticator = std::make_unique<auth::TokenAuthenticator>(*jwt);
  // A key of its own for guide tickets, derived so that one secret is enough to keep.
  ticket_key = crypto::hmac_sha256(secret, "norvane guide tickets");
  payment_secrets_key = crypto::hmac_sha256(secret, "norvane payment provider secrets");
  mailer = mail::make_mailer(settings);
  register_all_routes(router, *this);
}

App::App(Settings s, RouteTableOnly) : settings(std::move(s)), throttle(settings.throttle) {
  register_all_routes(router, *this);
}

App::~App() = default;

http::Services App::http_services() { return {*this, *db, router, *authenticator, memberships}; }

http::ServerOptions App::server_options() const {
  http::ServerOptions o;
  o.workers = settings.workers;
  o.io_threads = settings.io_threads;
  o.eager_workers = settings.eager_worker_count();
  o.max_body_bytes = settings.max_body_bytes;
  o.max_json_body_bytes = settings.max_json_body_bytes;
  o.tls_cert = settings.tls_cert;
  o.tls_key = settings.tls_key;
  o.client_dir = settings.client_dir;
  o.cors_origins = settings.cors_origins;
  o.trusted_proxies = settings.trusted_proxies;
  o.timeouts = settings.http_timeouts;
  o.access_log = settings.access_log;
  return o;
}

}  // namespace norvane
