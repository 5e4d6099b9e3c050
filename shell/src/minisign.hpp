// Verification of minisign signatures with libsodium: Ed25519 over the file
// ("Ed", legacy) or over its BLAKE2b-512 hash ("ED", prehashed), plus the global
// signature that binds the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace norvane::shell {

struct SignatureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};
};

// Accepts the public-key file, the base64 text of that file, or the bare key line.
MinisignPublicKey parse_minisign_public_key(std::string_view text);

// Accepts the signature file or the base64 text of that file.
MinisignSignature parse_minisign_signature(std::string_view text);

// Throws SignatureError unless `signature` is a valid signature of `data` by `key`.
void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data);

// Same for a file on disk, read in chunks when the signature is prehashed.
void verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                          const std::filesystem::path& path);

}  // namespace norvane::shell
