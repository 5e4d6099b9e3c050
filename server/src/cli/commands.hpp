#pragma once
// The program's subcommands: serve, migrate, seed-demo, create-user, backup.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.hpp"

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

// Runs the program with its arguments (main() calls this).
int run(int argc, char** argv);

}  // namespace norvane::cli
