#include "app/settings.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "store/database.hpp"
#include "util/text.hpp"

namespace norvane {

namespace {
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}
}  // namespace

std::vector<std::string> parse_origin_list(const std::string& list) {
  std::vector<std::string> out;
  for (auto& part : text::split(list, ',')) {
    std::string origin = text::trim(part);
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    if (!origin.empty()) out.push_back(origin);
  }
  return out;
}

void Settings::load_environment() {
  if (auto v = env("NORVANE_DB")) db_url = v;
  if (auto v = env("NORVANE_DB_POOL")) db_pool = std::max(1, std::atoi(v));
  if (auto v = env("NORVANE_JWT_SECRET")) jwt_secret = v;
  if (auto v = env("NORVANE_CORS_ORIGINS")) cors_origins = parse_origin_list(v);
  if (auto v = env("NORVANE_PUBLIC_URL")) public_url = v;
  if (auto v = env("NORVANE_SMTP_URL")) smtp.url = v;
  if (auto v = env("NORVANE_SMTP_USER")) smtp.user = v;
  if (auto v = env("NORVANE_SMTP_PASSWORD")) smtp.password = v;
  if (auto v = env("NORVANE_SMTP_FROM")) smtp.from = v;
  if (auto v = env("NORVANE_WORKERS")) workers = std::max(2, std::atoi(v));
  if (auto v = env("NORVANE_IO_THREADS")) io_threads = std::max(0, std::atoi(v));
  if (auto v = env("NORVANE_EAGER_WORKERS")) eager_workers = std::max(0, std::atoi(v));
  if (auto v = env("NORVANE_MAX_BODY_BYTES")) max_body_bytes = std::max<long long>(1024, std::atoll(v));
  if (auto v = env("NORVANE_MAX_JSON_BODY_BYTES")) max_json_body_bytes = std::max<long long>(1024, std::atoll(v));
  // The command line's --tls-cert and --tls-key win over the environment.
  if (auto v = env("NORVANE_TLS_CERT"); v && tls_cert.empty()) tls_cert = v;
  if (auto v = env("NORVANE_TLS_KEY"); v && tls_key.empty()) tls_key = v;
  if (auto v = env("NORVANE_TRUSTED_PROXIES")) trusted_proxies = parse_origin_list(v);
  if (auto v = env("NORVANE_BENCH_ROUTES")) bench_routes = std::string(v) == "1";
  if (auto v = env("NORVANE_ACCESS_LOG")) access_log = std::string(v) != "0" && std::string(v) != "off";
  if (auto v = env("NORVANE_DISABLED_PAYMENT_PROVIDERS")) {
    disabled_payment_providers.clear();
    for (const auto& part : text::split(v, ','))
      if (auto code = text::to_lower_ascii(text::trim(part)); !code.empty()) disabled_payment_providers.push_back(code);
  }
}

std::string Settings::effective_public_url() const {
  std::string url = public_url.empty() ? "http://" + host + ":" + std::to_string(port) : public_url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::filesystem::path Settings::database_path() const {
  if (db_url.empty()) return data_dir / "norvane.db";
  if (db_url.rfind("sqlite:", 0) == 0) {
    std::string path = db_url.substr(7);
    if (path.rfind("//", 0) == 0) path = path.substr(2);
    if (path.empty()) throw std::invalid_argument("--db sqlite:PATH needs a path");
    return path;
  }
  if (uses_postgres()) throw std::invalid_argument("the database is PostgreSQL, not a SQLite file");
  throw std::invalid_argument("unknown database URL (expected postgres://... or sqlite:PATH)");
}

bool Settings::uses_postgres() const { return store::is_postgres_url(db_url); }

int Settings::eager_worker_count() const {
  if (eager_workers > 0) return eager_workers;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return uses_postgres() ? 2 * cores : cores;
}

void Settings::check_database_url() const {
  if (!uses_postgres()) database_path();
}

int Settings::database_pool_size() const { return db_pool > 0 ? db_pool : std::clamp(workers, 1, 32); }

std::filesystem::path default_client_dir() {
  if (auto v = env("NORVANE_CLIENT_DIR")) return v;
  std::error_code ec;
  auto local = std::filesystem::current_path(ec) / "client" / "dist";
  if (!ec && std::filesystem::is_directory(local, ec)) return local;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path() / ".." / ".." / "client" / "dist";
  return local;
}

}  // namespace norvane
