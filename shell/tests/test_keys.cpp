/*
 * Shared test helpers: temporary folders, whole-file reads and writes, and base64 through
 * libsodium. They also make key pairs and signatures by running the real minisign tool, found at
 * NV_MINISIGN, through the shell, and any non-zero exit becomes std::runtime_error.
 */
#include "test_keys.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace norvane::shell::testing {
namespace fs = std::filesystem;

fs::path make_temp_dir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp fills the six X characters in place, so the buffer returned afterwards names the
  // folder it created.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string base64(const std::string& bytes) {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length includes room for a terminating NUL; cutting at the first NUL leaves just
  // the base64 text.
  out.resize(out.find('\0'));
  return out;
}

static void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("command failed: " + command);
}

KeyPair make_key_pair(const fs::path& dir, const std::string& name) {
  KeyPair key{dir / (name + ".pub"), dir / (name + ".key"), ""};
  // -G makes a key pair, -W leaves the secret key without a password, and -f overwrites files
  // already there, so names can be reused within one folder.
  run(std::string(NV_MINISIGN) + " -G -W -f -p '" + key.public_file.string() + "' -s '" + key.secret_file.string() +
      "' >/dev/null");
  key.public_base64 = base64(read_file(key.public_file));
  return key;
}

std::string sign_file(const KeyPair& key, const fs::path& file, bool legacy, const std::string& trusted_comment) {
  // The comment goes inside single quotes on the shell command line, so a quote in it would end
  // the argument early.
  if (trusted_comment.find('\'') != std::string::npos) throw std::invalid_argument("quote in trusted comment");
  const fs::path sig = file.string() + ".minisig";
  run(std::string(NV_MINISIGN) + " -S " + (legacy ? "-l " : "") + "-s '" + key.secret_file.string() + "' -m '" +
      file.string() + "' -x '" + sig.string() + "' -t '" + trusted_comment + "' </dev/null >/dev/null");
  return read_file(sig);
}

}  // namespace norvane::shell::testing
