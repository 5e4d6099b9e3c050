/*
 * Lets the running program replace its own file and start again. current_executable finds the
 * file, and can_self_update checks that this user may overwrite it and that no system package
 * lists it. make_temp_beside and replace_file_atomically work as a pair: the temporary file must
 * sit in the target's folder because rename is atomic only within one file system. restart_process
 * then runs the new file in place of this process.
 */
#include "self_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace norvane::shell {
namespace fs = std::filesystem;

fs::path current_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::system_error(ec, "cannot resolve the running program");
  std::string text = exe.string();
  constexpr std::string_view kDeleted = " (deleted)";
  // When the running file has been replaced or removed, the kernel's link ends in " (deleted)".
  // Stripping it gives back the installed path: "/opt/app/norvane (deleted)" becomes
  // "/opt/app/norvane".
  if (text.size() > kDeleted.size() && text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return text;
}

bool installed_by_package_manager(const fs::path& program, const fs::path& dpkg_info_dir) {
  std::error_code ec;
  // Both sides are canonicalised, so a symlinked or relative path still matches the absolute entry
  // that the package listed.
  const fs::path wanted = fs::weakly_canonical(program, ec);
  const std::string name = program.filename().string();
  if (!fs::is_directory(dpkg_info_dir, ec)) return false;
  for (const auto& entry : fs::directory_iterator(dpkg_info_dir, ec)) {
    // Each installed package has one .list file with one path per line. Other files in the folder
    // are skipped.
    if (entry.path().extension() != ".list") continue;
    std::ifstream list(entry.path());
    std::string line;
    while (std::getline(list, line)) {
      // Cheap filter first: only lines ending with the program's file name.
      if (line.size() < name.size() || line.compare(line.size() - name.size(), name.size(), name) != 0) continue;
      if (line == program.string()) return true;
      std::error_code canon_ec;
      // The error test stops a line that cannot be resolved from matching by accident.
      if (fs::weakly_canonical(line, canon_ec) == wanted && !canon_ec) return true;
    }
  }
  return false;
}

bool can_self_update(const fs::path& program, const fs::path& dpkg_info_dir) {
  std::error_code ec;
  if (!fs::is_regular_file(program, ec)) return false;
  if (::access(program.c_str(), W_OK) != 0) return false;
  // The temporary file is created in the folder and the rename happens there, so the folder needs
  // write and search access as well.
  if (::access(program.parent_path().c_str(), W_OK | X_OK) != 0) return false;
  return !installed_by_package_manager(program, dpkg_info_dir);
}

fs::path make_temp_beside(const fs::path& target) {
  // The leading dot hides the file, and mkstemp fills in the six X's in place, giving for example
  // "/opt/app/.norvane.update-a1B2c3".
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create a file beside " + target.string());
  ::close(fd);
  return pattern;
}

void replace_file_atomically(const fs::path& replacement, const fs::path& target) {
  struct stat target_stat {};
  // Falls back to 0755 when the target is missing. Otherwise only the target's permission bits are
  // copied, not its file type.
  mode_t mode = 0755;
  if (::stat(target.c_str(), &target_stat) == 0) mode = target_stat.st_mode & 07777;
  int fd = ::open(replacement.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + replacement.string());
  // The new contents are synced before any name points at them. errno is saved because close may
  // overwrite it.
  const bool ok = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  if (!ok) throw std::system_error(saved, std::generic_category(), "cannot prepare " + replacement.string());
  if (::rename(replacement.c_str(), target.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot replace " + target.string());
  }
  // Make the rename itself durable.
  int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or sync the folder is ignored, since the replacement has already happened.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void restart_process(const fs::path& program, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // execv wants non-const pointers and an array that ends with a null pointer. The strings stay
  // alive for the call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  // execv returns only on failure, so reaching this line means the old image is still running.
  throw std::system_error(errno, std::generic_category(), "cannot restart " + program.string());
}

}  // namespace norvane::shell
