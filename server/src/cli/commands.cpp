#include "cli/commands.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/app.hpp"
#include "auth/accounts.hpp"
#include "auth/passwords.hpp"
#include "auth/roles.hpp"
#include "http/idempotency.hpp"
#include "http/server.hpp"
#include "http/validation.hpp"
#include "payment_reminders/run.hpp"
#include "seed/demo.hpp"
#include "store/migrations.hpp"
#include "store/shared_state.hpp"
#include "store/transfer.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"
#include "util/text.hpp"

namespace norvane::cli {

namespace {

// Old idempotency records, dead tokens and ended throttle windows are dropped once a day.
void purge_expired(App& app) {
  auto& db = *app.db;
  http::purge_answers(db);
  std::string month_ago = clock::iso_utc(clock::now_seconds() - 30 * 86400);
  db.write([&] {
    db.execute("DELETE FROM refresh_tokens WHERE expires_at < ? OR revoked_at < ?", {month_ago, month_ago});
    db.execute("DELETE FROM password_reset_tokens WHERE expires_at < ?", {month_ago});
    db.execute("DELETE FROM job_runs WHERE day < ?", {month_ago.substr(0, 10)});
  });
  app.throttle.purge(db, clock::now_seconds());
}

}  // namespace

bool run_daily_jobs(App& app) {
  try {
    // However many instances share the database, one of them runs the day's jobs.
    if (!store::claim_daily_run(*app.db, "maintenance", clock::now_iso().substr(0, 10))) return false;
    purge_expired(app);
    return true;
  } catch (const std::exception& e) {
    std::cerr << "maintenance: " << e.what() << "\n";
    return false;
  }
}

int serve(Settings settings) {
  // Signals are taken by one thread (sigwait) so that the workers never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  App app(std::move(settings));
  http::HttpServer server(app.http_services(), app.server_options());
  int port = server.bind(app.settings.host, app.settings.port);
  std::cerr << "norvane: listening on " << (app.settings.tls_cert.empty() ? "http" : "https") << "://"
            << app.settings.host << ":" << port << " (data: " << app.settings.data_dir.string()
            << ", database: " << app.db->engine_name() << ", client: "
            << (app.settings.client_dir.empty() ? std::string("none") : app.settings.client_dir.string()) << ")\n";

  if (app.settings.public_url.empty() && (app.settings.host == "0.0.0.0" || app.settings.host == "::"))
    std::cerr << "norvane: warning: NORVANE_PUBLIC_URL is not set; reset and guide links will use "
              << app.settings.effective_public_url() << "\n";
  std::atomic<bool> stopping{false};
  std::atomic<bool> run_finished{false};
  std::mutex maintenance_mutex;
  std::condition_variable maintenance_wake;
  std::thread maintenance([&] {
    std::unique_lock lock(maintenance_mutex);
    do {
      lock.unlock();
      run_daily_jobs(app);
      lock.lock();
    } while (!maintenance_wake.wait_for(lock, std::chrono::hours(1), [&] { return stopping.load(); }));
  });
  // The payment reminders at 07:00 school time, on a thread of their own: a run due at
  // start-up does not hold the listening.
  payment_reminders::DailyScheduler reminders(app);
  reminders.start();
  std::thread signal_waiter([&] {
    int received = 0;
    sigwait(&signals, &received);
    if (!run_finished) std::cerr << "norvane: stopping (signal " << received << "), finishing requests in flight\n";
    {
      std::lock_guard lock(maintenance_mutex);
      stopping = true;
    }
    maintenance_wake.notify_all();
    // A signal may come before listening has started.
    while (!server.running() && !run_finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.stop();
  });
  server.run();
  run_finished = true;
  if (!stopping) pthread_kill(signal_waiter.native_handle(), SIGTERM);  // run() ended by itself
  signal_waiter.join();
  maintenance.join();
  reminders.stop();
  std::cerr << "norvane: stopped\n";
  return 0;
}

int migrate(Settings settings) {
  crypto::initialize();
  std::filesystem::create_directories(settings.data_dir);
  auto db = open_settings_database(settings);
  auto applied = store::migrate(*db);
  if (applied.empty()) std::cout << "Base de données à jour : aucune migration à appliquer.\n";
  for (const auto& name : applied) std::cout << "Migration appliquée : " << name << "\n";
  return 0;
}

int seed_demo(Settings settings, const std::optional<std::string>& password) {
  if (password) {
    if (auto problem = auth::new_password_problem(*password)) {
      std::cerr << problem.value() << "\n";
      return 2;
    }
  }
  App app(std::move(settings));
  auto result = seed::seed_demo(*app.db, password);
  if (!result.created) {
    std::cout << "La base contient déjà des données : la démonstration n'a pas été créée (rien n'a changé).\n";
    return 0;
  }
  std::cout << "Démonstration créée : « " << seed::kFirstSchoolName << " » et « " << seed::kSecondSchoolName
            << " », années 2025-2026 et 2026-2027 (en cours).\n";
  if (password) {
    std::cout << "Tous les comptes de démonstration ont le mot de passe donné.\n";
    for (const auto& a : result.accounts) std::cout << "  " << a.email << "\n";
    return 0;
  }
  // Random passwords are shown once and kept in a file readable by this user only.
  auto file = app.settings.data_dir / "demo-accounts.txt";
  {
    std::ofstream out(file, std::ios::trunc);
    ::chmod(file.c_str(), 0600);
    for (const auto& a : result.accounts) {
      std::string roles;
      for (const auto& r : a.roles) roles += (roles.empty() ? "" : ",") + r;
      out << a.email << "  " << a.password << "  " << roles << "\n";
    }
  }
  ::chmod(file.c_str(), 0600);
  std::cout << "Comptes de démonstration (mots de passe écrits aussi dans " << file.string() << ") :\n";
  for (const auto& a : result.accounts) std::cout << "  " << a.email << "  " << a.password << "\n";
  return 0;
}

int create_user(Settings settings, const NewUser& u, std::istream& password_input) {
  std::string email = text::to_lower_ascii(text::trim(u.email));
  if (!http::is_valid_email(email)) {
    std::cerr << "Adresse e-mail invalide : " << u.email << "\n";
    return 2;
  }
  if (!u.npi.empty() && !http::is_valid_npi(u.npi)) {
    std::cerr << "Le NPI doit compter exactement 10 chiffres.\n";
    return 2;
  }
  if (text::trim(u.firstname).empty() || text::trim(u.lastname).empty()) {
    std::cerr << "Le prénom et le nom sont requis.\n";
    return 2;
  }
  if (u.roles.empty()) {
    std::cerr << "Au moins un rôle est requis (--roles).\n";
    return 2;
  }
  for (const auto& role : u.roles)
    if (!auth::is_known_role(role)) {
      std::cerr << "Rôle inconnu : " << role << "\n";
      return 2;
    }
  std::string password;
  std::getline(password_input, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (auto problem = auth::new_password_problem(password)) {
    std::cerr << *problem << " (mot de passe lu sur l'entrée standard)\n";
    return 2;
  }
  App app(std::move(settings));
  auto& db = *app.db;
  std::string hash = auth::hash_password(password);
  int status = 0;
  db.write([&] {
    auto school = db.query_one("SELECT id, name FROM schools WHERE id = ? OR name = ? ORDER BY id LIMIT 1",
                               {u.school, u.school});
    std::string school_id;
    std::string now = clock::now_iso();
    if (school) {
      school_id = school->text("id");
    } else if (u.create_school) {
      school_id = crypto::uuid_v4();
      db.execute("INSERT INTO schools (id, name, city, created_at) VALUES (?, ?, ?, ?)",
                 {school_id, u.school, u.city.empty() ? std::optional<std::string>() : u.city, now});
      std::cout << "Établissement créé : " << u.school << " (" << school_id << ")\n";
    } else {
      std::cerr << "Établissement introuvable : " << u.school << " (ajoutez --create-school pour le créer)\n";
      status = 2;
      return;
    }
    const std::optional<std::string> npi = u.npi.empty() ? std::optional<std::string>() : u.npi;
    if (auth::account_exists(db, email, npi)) {
      std::cerr << "Un compte existe déjà avec cet e-mail ou ce NPI.\n";
      status = 2;
      return;
    }
    std::string user_id = auth::create_account(db, {email, npi, u.firstname, u.lastname, hash});
    auth::add_membership(db, user_id, school_id, u.roles, now);
    std::cout << "Compte créé : " << email << " (" << user_id << ")\n";
  });
  return status;
}

int backup(Settings settings, const std::string& out) {
  crypto::initialize();
  if (settings.uses_postgres()) {
    // A PostgreSQL database is copied by its own tool, consistently while the service runs.
    std::cout << "La base est sur PostgreSQL : sauvegardez-la avec pg_dump (le mot de passe est lu dans ~/.pgpass "
                 "ou PGPASSWORD), par exemple :\n"
              << "  pg_dump --format=custom --file=" << shell_quote(out) << " "
              << shell_quote(store::without_password(settings.db_url)) << "\n"
              << "Restauration : pg_restore --clean --if-exists --dbname=URL " << shell_quote(out) << "\n";
    return 0;
  }
  auto path = settings.database_path();
  if (!std::filesystem::exists(path)) {
    std::cerr << "Aucune base de données à sauvegarder : " << path.string() << "\n";
    return 2;
  }
  auto db = store::Database::open_sqlite(path.string());
  std::filesystem::path target(out);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  // Written beside the target, then renamed: a reader never sees half a backup.
  auto partial = target;
  partial += ".partial";
  std::filesystem::remove(partial);
  db->backup_to(partial.string());
  ::chmod(partial.c_str(), 0600);
  std::filesystem::rename(partial, target);
  std::cout << "Sauvegarde écrite : " << target.string() << "\n";
  return 0;
}

int transfer(const std::string& from, const std::string& to, std::ostream& out) {
  crypto::initialize();
  std::filesystem::path source_path(from);
  if (std::filesystem::is_directory(source_path)) source_path /= "norvane.db";
  if (!std::filesystem::is_regular_file(source_path)) {
    std::cerr << "Aucune base SQLite à transférer : " << source_path.string() << "\n";
    return 2;
  }
  if (!store::is_postgres_url(to)) {
    std::cerr << "La cible doit être une base PostgreSQL (--to postgres://UTILISATEUR@HÔTE/BASE).\n";
    return 2;
  }
  auto source = store::Database::open_sqlite(source_path.string());
  auto target = store::open_database(to, "", 2);
  out << "Transfert de " << source_path.string() << " vers " << store::without_password(to) << "\n";
  try {
    auto checks = store::transfer(*source, *target, [&](const std::string& line) { out << "  " << line << "\n" << std::flush; });
    std::int64_t rows = 0;
    for (const auto& c : checks) rows += c.rows;
    out << "Transfert terminé : " << checks.size() << " tables, " << rows
        << " lignes ; nombres de lignes et totaux identiques des deux côtés.\n";
    return 0;
  } catch (const store::TransferRefused& e) {
    std::cerr << "Transfert refusé : " << e.what() << "\n";
    return 2;
  }
}

int routes(std::ostream& out) {
  Settings settings;
  App app(settings, App::RouteTableOnly{});
  std::vector<const http::Route*> sorted;
  for (const auto& r : app.router.routes()) sorted.push_back(r.get());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const http::Route* a, const http::Route* b) { return a->pattern < b->pattern; });
  for (const auto* r : sorted) {
    const std::string access = r->access.describe();
    // A change is idempotent when it honours X-Idempotency-Key; reads change nothing.
    std::string idempotent = !r->is_mutation() ? "read"
                             : (r->options.transactional && r->options.idempotent) ? "idempotent"
                                                                                  : "not-idempotent";
    char line[512];
    std::snprintf(line, sizeof line, "%-7s %-52s %-40s %s\n", r->method.c_str(), r->pattern.c_str(), access.c_str(),
                  idempotent.c_str());
    out << line;
  }
  return 0;
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int run(int argc, char** argv) {
  CLI::App program{"Norvane: the school-management service"};
  program.require_subcommand(1);
  Settings settings;
  std::string data_dir, db_url, client_dir;

  auto add_common = [&](CLI::App* cmd) {
    cmd->add_option("--data", data_dir, "Data directory (database, uploads, outbox, secrets)")->required();
    cmd->add_option("--db", db_url,
                    "Database: postgres://USER:PASSWORD@HOST/NAME or sqlite:PATH (default DATA/norvane.db; "
                    "also NORVANE_DB)");
  };

  auto* serve_cmd = program.add_subcommand("serve", "Serve the API and the web client");
  add_common(serve_cmd);
  serve_cmd->add_option("--host", settings.host, "Address to listen on")->capture_default_str();
  serve_cmd->add_option("--port", settings.port, "Port to listen on (0: any free port)")->capture_default_str();
  serve_cmd->add_option("--client", client_dir, "Directory of the built web client");
  serve_cmd->add_option("--tls-cert", settings.tls_cert, "Serve HTTPS with this PEM certificate chain");
  serve_cmd->add_option("--tls-key", settings.tls_key, "Private key (PEM) of the HTTPS certificate");

  auto* migrate_cmd = program.add_subcommand("migrate", "Apply pending database migrations");
  add_common(migrate_cmd);

  std::optional<std::string> demo_password;
  auto* seed_cmd = program.add_subcommand("seed-demo", "Create the demo schools and accounts on an empty database");
  add_common(seed_cmd);
  seed_cmd->add_option("--password", demo_password, "Password for every demo account (random otherwise)");

  NewUser new_user;
  std::string roles;
  auto* user_cmd = program.add_subcommand("create-user", "Create an account (password read from standard input)");
  add_common(user_cmd);
  user_cmd->add_option("--email", new_user.email, "E-mail address")->required();
  user_cmd->add_option("--npi", new_user.npi, "National identification number (10 digits)");
  user_cmd->add_option("--firstname", new_user.firstname, "First name")->required();
  user_cmd->add_option("--lastname", new_user.lastname, "Last name")->required();
  user_cmd->add_option("--school", new_user.school, "School id or exact name")->required();
  user_cmd->add_option("--roles", roles, "Roles in that school, comma-separated (ROLE_DIRECTOR,...)")->required();
  user_cmd->add_flag("--create-school", new_user.create_school, "Create the school when no school has that name");
  user_cmd->add_option("--city", new_user.city, "City of a school created with --create-school");

  std::string backup_out;
  auto* backup_cmd = program.add_subcommand("backup", "Write a consistent copy of the live database");
  add_common(backup_cmd);
  backup_cmd->add_option("--out", backup_out, "Backup file to write")->required();

  std::string transfer_from, transfer_to;
  auto* transfer_cmd =
      program.add_subcommand("transfer", "Copy a SQLite deployment into an empty PostgreSQL database, then check it");
  transfer_cmd->add_option("--from", transfer_from, "Data directory (or .db file) of the SQLite deployment")->required();
  transfer_cmd->add_option("--to", transfer_to, "PostgreSQL URL: postgres://USER:PASSWORD@HOST/NAME")->required();

  auto* routes_cmd = program.add_subcommand("routes", "Print the route table: method, path, role test, idempotency");

  try {
    program.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return program.exit(e);
  }

  if (*routes_cmd) return routes(std::cout);
  try {
    if (*transfer_cmd) return transfer(transfer_from, transfer_to, std::cout);
    settings.load_environment();
    settings.data_dir = data_dir;
    if (!db_url.empty()) settings.db_url = db_url;
    settings.check_database_url();  // refuses unsupported URLs before anything else
    if (*serve_cmd) {
      settings.client_dir = client_dir.empty() ? default_client_dir() : std::filesystem::path(client_dir);
      return serve(std::move(settings));
    }
    if (*migrate_cmd) return migrate(std::move(settings));
    if (*seed_cmd) return seed_demo(std::move(settings), demo_password);
    if (*user_cmd) {
      for (auto& r : text::split(roles, ','))
        if (!text::trim(r).empty()) new_user.roles.push_back(text::trim(r));
      return create_user(std::move(settings), new_user, std::cin);
    }
    if (*backup_cmd) return backup(std::move(settings), backup_out);
  } catch (const std::exception& e) {
    std::cerr << "norvane-server: " << e.what() << "\n";
    return 1;
  }
  return 1;
}

}  // namespace norvane::cli
