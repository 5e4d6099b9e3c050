// Throwaway minisign key pairs and signatures made with the real minisign tool.
#pragma once

#include <filesystem>
#include <string>

namespace norvane::shell::testing {

std::filesystem::path make_temp_dir(const std::string& prefix);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

struct KeyPair {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;
  std::string public_base64;  // base64 text of the public-key file, as compiled into the program
};

KeyPair make_key_pair(const std::filesystem::path& dir, const std::string& name);

// Signs `file` and returns the signature file's text; `legacy` signs the file itself
// ("Ed") instead of its BLAKE2b-512 hash ("ED"). `trusted_comment` goes into the
// signature (no single quotes in it).
std::string sign_file(const KeyPair& key, const std::filesystem::path& file, bool legacy = false,
                      const std::string& trusted_comment = "norvane test");

std::string base64(const std::string& bytes);

}  // namespace norvane::shell::testing
