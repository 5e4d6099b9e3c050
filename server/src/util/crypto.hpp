#pragma once
// Randomness, hashing and encodings used for ids, tokens and signatures.
#include <string>
#include <string_view>

namespace norvane::crypto {

// Must be called once before any other function here (libsodium).
void initialize();

std::string random_bytes(std::size_t count);
// A random token of `bytes` bytes, base64url without padding.
std::string random_token(std::size_t bytes = 32);
// Lower-case RFC 4122 version 4 UUID.
std::string uuid_v4();
bool is_uuid(std::string_view text);

std::string sha256_hex(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view data);  // raw 32 bytes

std::string base64url_encode(std::string_view data);
// Empty optional-like: returns false when the text is not valid base64url.
bool base64url_decode(std::string_view text, std::string& out);

bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace norvane::crypto
