// The installation the program runs from: may it replace itself, and how.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace norvane::shell {

// The running program's file (resolved through /proc/self/exe).
std::filesystem::path current_executable();

// True when `program` names a file listed by one of the system package manager's
// file lists in `dpkg_info_dir` (one "*.list" file per installed package).
bool installed_by_package_manager(const std::filesystem::path& program,
                                  const std::filesystem::path& dpkg_info_dir = "/var/lib/dpkg/info");

// A self-contained installation the user can replace: the file and its folder are
// writable by this user, and no system package owns the file.
bool can_self_update(const std::filesystem::path& program,
                     const std::filesystem::path& dpkg_info_dir = "/var/lib/dpkg/info");

// A new, empty, private temporary file in the same folder as `target` (so that the
// final rename is atomic). The caller removes it on failure.
std::filesystem::path make_temp_beside(const std::filesystem::path& target);

// Gives `replacement` the permissions of `target`, flushes it to disk and renames
// it over `target` in one step: readers see the old file or the new one, never a mix.
void replace_file_atomically(const std::filesystem::path& replacement, const std::filesystem::path& target);

// Ends this process image and starts `program` in its place with the same arguments.
// Returns only on failure.
[[noreturn]] void restart_process(const std::filesystem::path& program, const std::vector<std::string>& argv);

}  // namespace norvane::shell
