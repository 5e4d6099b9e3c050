#include "app/app.hpp"

#include <sys/stat.h>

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

std::unique_ptr<store::Database> open_settings_database(const Settings& settings) {
  if (settings.uses_postgres()) return store::open_database(settings.db_url, "", settings.database_pool_size());
  auto db_path = settings.database_path();
  if (db_path.has_parent_path()) std::filesystem::create_directories(db_path.parent_path());
  return store::Database::open_sqlite(db_path.string());
}

App::App(Settings s) : settings(std::move(s)), throttle(settings.throttle) {
  crypto::initialize();
  std::filesystem::create_directories(settings.data_dir);
  db = open_settings_database(settings);
  store::migrate(*db);
  std::string secret = load_or_create_secret(settings);
  jwt = std::make_unique<auth::JwtCodec>(secret);
  // A key of its own for guide tickets, derived so that one secret is enough to keep.
  ticket_key = crypto::hmac_sha256(secret, "norvane guide tickets");
  mailer = mail::make_mailer(settings);
  register_all_routes(router, *this);
}

App::App(Settings s, RouteTableOnly) : settings(std::move(s)), throttle(settings.throttle) {
  register_all_routes(router, *this);
}

App::~App() = default;

}  // namespace norvane
