#pragma once
// The service's shared state, handed to every handler: settings (with the data
// directory), the database, the token codec, the mailer, the route table.
#include <memory>
#include <string>

#include "app/background.hpp"
#include "app/settings.hpp"
#include "auth/gateway.hpp"
#include "auth/jwt.hpp"
#include "auth/throttle.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "http/services.hpp"
#include "mail/mailer.hpp"
#include "store/database.hpp"

namespace norvane {

struct App {
  // Creates the data directory, opens the database and applies pending migrations,
  // loads (or creates once) the signing secret, and registers every route.
  explicit App(Settings settings);
  // The route table alone (no database, no secret): for listing the routes.
  struct RouteTableOnly {};
  App(Settings settings, RouteTableOnly);
  ~App();

  Settings settings;
  std::unique_ptr<store::Database> db;
  std::unique_ptr<auth::JwtCodec> jwt;
  auth::LoginThrottle throttle;
  std::unique_ptr<mail::Mailer> mailer;
  std::string ticket_key;  // signs user-guide tickets
  std::string payment_secrets_key;  // seals the schools' payment provider secrets (32 bytes)
  http::Router router;
  std::unique_ptr<auth::TokenAuthenticator> authenticator;
  auth::MembershipLookup memberships;

  // What the HTTP layer sees of the service, and how it listens.
  http::Services http_services();
  http::ServerOptions server_options() const;

  // Declared last: stopped first, after running what is queued, while the rest is alive.
  BackgroundTasks background;
};

// Every resource family's routes (modules.cpp).
void register_all_routes(http::Router& router, App& app);

// A folder (and its parents) created if needed, with mode 0700.
void make_private_dir(const std::filesystem::path& dir);
// The SQLite database file created empty if needed, and it and its side files made 0600.
void make_private_database_file(const std::filesystem::path& file);
// The database the settings name (PostgreSQL, or the SQLite file, its folder created).
std::unique_ptr<store::Database> open_settings_database(const Settings& settings);

// The signing secret: the setting when given, else DATA/secrets/jwt.key, created once
// with mode 0600.
std::string load_or_create_secret(const Settings& settings);

}  // namespace norvane
