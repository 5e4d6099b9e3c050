#pragma once
// The program's subcommands: serve, migrate, seed-demo, create-user, backup, transfer, routes.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.hpp"

namespace norvane {
struct App;
}

namespace norvane::cli {

int serve(Settings settings);
int migrate(Settings settings);
int seed_demo(Settings settings, const std::optional<std::string>& password);

struct NewUser {
  std::string email;
  std::string npi;
  std::string firstname;
  std::string lastname;
  std::string school;  // id or exact name
  std::vector<std::string> roles;
  bool create_school = false;
  std::string city;
};
// Reads the password from `password_input` (first line).
int create_user(Settings settings, const NewUser& user, std::istream& password_input);
int backup(Settings settings, const std::string& out);

// Copies the SQLite deployment in `from` (a data directory or a .db file) into the empty
// PostgreSQL database `to`, with a progress line per table on `out`.
int transfer(const std::string& from, const std::string& to, std::ostream& out);
// Prints the route table: method, path pattern, role test, idempotency.
int routes(std::ostream& out);

// The day's maintenance, when no other instance on the database has run it today;
// answers whether this call ran it.
bool run_daily_jobs(App& app);
std::string shell_quote(const std::string& text);

// Runs the program with its arguments (main() calls this).
int run(int argc, char** argv);

}  // namespace norvane::cli
