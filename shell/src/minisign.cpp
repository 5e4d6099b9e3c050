/*
 * Parses minisign public keys and signature files into fixed-size byte records and checks data or
 * files against them with libsodium's Ed25519. Parsing trims the text, base64-decodes the whole
 * file when it does not already begin with the "untrusted comment:" header, splits it into
 * non-empty lines, then decodes and size-checks the key or signature lines. Every verification
 * path first compares key ids and checks the global signature over the signature bytes plus the
 * trusted comment. Only then does it check the message signature, either over the raw data or over
 * its BLAKE2b-512 hash. ensure_sodium runs before libsodium is used.
 */
#include "minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace norvane::shell {
namespace {

// Only a negative result is a failure; a repeated sodium_init returns 1, so each entry point can
// call this without tracking whether it already ran.
void ensure_sodium() {
  if (sodium_init() < 0) throw SignatureError("libsodium could not be initialised");
}

// Strips spaces, tabs, CR and LF at both ends; empty or all-whitespace input gives "". Example: "
// ab \n" gives start 2 and end 3, so the result is "ab".
std::string trim(std::string_view s) {
  size_t start = s.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return "";
  size_t end = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(start, end - start + 1));
}

// A buffer as long as the text is always large enough, since base64 decodes to at most three
// quarters of its length. Whitespace inside the text is skipped, and because no end pointer is
// asked for, the whole text must decode or this throws.
std::vector<unsigned char> base64_decode(std::string_view text) {
  ensure_sodium();
  std::vector<unsigned char> out(text.size());
  size_t out_len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &out_len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw SignatureError("invalid base64 text");
  }
  // Shrinks the buffer from the text's length to the bytes actually decoded.
  out.resize(out_len);
  return out;
}

// Blank lines are dropped, so callers index lines[0], lines[1]… by non-empty lines only.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (!t.empty()) lines.push_back(t);
  }
  return lines;
}

// The file's text, whether given as is or as the base64 text of the file.
std::string file_text(std::string_view text) {
  std::string t = trim(text);
  // Text that already starts with the header is used unchanged; anything else must be the base64
  // of the whole file, or decoding throws.
  if (t.rfind("untrusted comment:", 0) == 0) return t;
  auto decoded = base64_decode(t);
  return std::string(decoded.begin(), decoded.end());
}

}  // namespace

// A single line of exactly 56 characters is taken as the bare key line, because 42 bytes encode to
// 42 / 3 × 4 = 56 base64 characters. Any other input must be a file with the header first and the
// key line second.
MinisignPublicKey parse_minisign_public_key(std::string_view text) {
  std::string t = trim(text);
  std::string key_line;
  if (t.size() == 56 && t.find('\n') == std::string::npos) {
    key_line = t;
  } else {
    auto lines = lines_of(file_text(t));
    if (lines.size() < 2 || lines[0].rfind("untrusted comment:", 0) != 0) {
      throw SignatureError("not a minisign public key");
    }
    key_line = lines[1];
  }
  auto bytes = base64_decode(key_line);
  // 42 bytes = 2-byte algorithm tag "Ed" + 8-byte key id + 32-byte Ed25519 key, matching the
  // offsets 2 and 10 copied below.
  if (bytes.size() != 42 || bytes[0] != 'E' || bytes[1] != 'd') throw SignatureError("not an Ed25519 minisign public key");
  MinisignPublicKey key;
  std::copy_n(bytes.begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes.begin() + 10, 32, key.key.begin());
  return key;
}

// Needs at least four non-empty lines: the header, the signature line, the trusted comment line
// and the global signature line. Any further lines are ignored.
MinisignSignature parse_minisign_signature(std::string_view text) {
  auto lines = lines_of(file_text(text));
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0) {
    throw SignatureError("not a minisign signature");
  }
  auto bytes = base64_decode(lines[1]);
  // 74 bytes = 2-byte tag + 8-byte key id + 64-byte signature. A lowercase 'd' marks a signature
  // over the raw data; 'D' marks one over its hash.
  if (bytes.size() != 74 || bytes[0] != 'E' || (bytes[1] != 'd' && bytes[1] != 'D')) {
    throw SignatureError("unsupported minisign signature algorithm");
  }
  MinisignSignature sig;
  sig.prehashed = bytes[1] == 'D';
  std::copy_n(bytes.begin() + 2, 8, sig.key_id.begin());
  std::copy_n(bytes.begin() + 10, 64, sig.signature.begin());
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (lines[2].rfind(kTrusted, 0) != 0) throw SignatureError("minisign signature has no trusted comment");
  sig.trusted_comment = lines[2].substr(kTrusted.size());
  auto global = base64_decode(lines[3]);
  if (global.size() != 64) throw SignatureError("minisign global signature has the wrong size");
  std::copy_n(global.begin(), 64, sig.global_signature.begin());
  return sig;
}

namespace {

// The key-id mismatch is reported before any cryptography runs. The global signature covers the 64
// signature bytes followed by the trusted comment, so altering the comment or pairing it with
// another signature makes this check fail.
void check_key_and_comment(const MinisignPublicKey& key, const MinisignSignature& signature) {
  if (key.key_id != signature.key_id) throw SignatureError("signed with another key");
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  signed_comment += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0) {
    throw SignatureError("the trusted comment's signature does not verify");
  }
}

void check_message(const MinisignPublicKey& key, const MinisignSignature& signature, const unsigned char* msg,
                   size_t len) {
  if (crypto_sign_verify_detached(signature.signature.data(), msg, len, key.key.data()) != 0) {
    throw SignatureError("signature does not verify");
  }
}

}  // namespace

// The comment check runs before the message check in both branches. The prehashed branch hashes
// with unkeyed BLAKE2b at its 64-byte maximum length and verifies the signature over that hash.
void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data) {
  ensure_sodium();
  check_key_and_comment(key, signature);
  if (signature.prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    check_message(key, signature, hash, sizeof hash);
  } else {
    check_message(key, signature, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  }
}

// Legacy signatures need the whole file in memory, so that branch reads it fully and hands it to
// verify_minisign, which does its own comment check. Prehashed signatures are streamed through the
// hash in 64 KiB chunks.
void verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                          const std::filesystem::path& path) {
  ensure_sodium();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SignatureError("cannot read " + path.string());
  if (!signature.prehashed) {
    std::ostringstream all;
    all << in.rdbuf();
    verify_minisign(key, signature, all.str());
    return;
  }
  check_key_and_comment(key, signature);
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> buf(1 << 16);
  // The last read may be short and set failbit; gcount still holds its byte count, so that partial
  // chunk is hashed before the loop ends.
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buf.data()),
                              static_cast<unsigned long long>(in.gcount()));
  }
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, hash, sizeof hash);
  check_message(key, signature, hash, sizeof hash);
}

}  // namespace norvane::shell
