/*
 * Builds the HTTP replies for document downloads. pdf_reply and csv_reply both go through
 * document_reply, which wraps the body in a 200 reply with the given content type, adds the
 * extension when the name lacks it, and sets the Content-Disposition, no-store and nosniff
 * headers. content_disposition cleans the name once and writes it twice: as a plain ASCII fallback
 * and as a percent-encoded UTF-8 name.
 */
#include "documents/reply.hpp"

#include "documents/text.hpp"
#include "util/text.hpp"

namespace norvane::documents {

namespace {

// RFC 5987 attr-char: letters, digits and !#$&+-.^_`|~ stay; every other byte is %XX.
std::string percent_encode(std::string_view s) {
  // Each byte becomes two hex digits, high nibble then low: "é" is the UTF-8 bytes 0xC3 0xA9,
  // which gives "%C3%A9".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reading bytes as unsigned char keeps c >> 4 in 0..15 for bytes at or above 0x80, so kHex is
  // never indexed out of range.
  for (unsigned char c : s) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string with_extension(std::string_view name, std::string_view extension) {
  std::string n(name);
  // The test runs on a lowercased copy, so "Recu.PDF" is not given a second ".pdf", while the
  // returned name keeps its own case.
  std::string lower = text::to_lower_ascii(n);
  if (lower.size() < extension.size() ||
      lower.compare(lower.size() - extension.size(), extension.size(), extension) != 0)
    n += extension;
  return n;
}

http::Reply document_reply(std::string body, std::string_view file_name, std::string_view extension,
                           std::string content_type) {
  http::Reply r = http::Reply::raw_body(200, std::move(body), std::move(content_type));
  r.header("Content-Disposition", content_disposition(with_extension(file_name, extension)));
  r.header("Cache-Control", "no-store");
  r.header("X-Content-Type-Options", "nosniff");
  return r;
}

}  // namespace

std::string content_disposition(std::string_view file_name) {
  // ascii_file_name cleans the already-cleaned name again, so both header forms start from the
  // same text.
  std::string safe = safe_file_name(file_name);
  // Both names come out of the sanitiser: no quote, backslash or control character is
  // left to break out of the quoted string or the header.
  return "attachment; filename=\"" + ascii_file_name(safe) + "\"; filename*=UTF-8''" + percent_encode(safe);
}

http::Reply pdf_reply(std::string pdf, std::string_view file_name) {
  return document_reply(std::move(pdf), file_name, ".pdf", "application/pdf");
}

http::Reply csv_reply(std::string csv, std::string_view file_name) {
  return document_reply(std::move(csv), file_name, ".csv", "text/csv; charset=utf-8");
}

}  // namespace norvane::documents
