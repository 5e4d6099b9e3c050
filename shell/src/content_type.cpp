/*
 * Works out a MIME type for a served file. Leading bytes are checked first against fixed
 * signatures and an HTML opening; only when they say nothing does the extension table decide, and
 * content_type_for falls back to a generic binary type. is_html_type is the test the asset server
 * uses before attaching its security policy.
 */
#include "content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace norvane::shell {
namespace {

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

// Only the text is lowered, so every prefix passed in must already be lowercase.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool looks_like_html(std::string_view bytes) {
  // A UTF-8 byte order mark and leading whitespace are skipped, so "\n  <!DOCTYPE html>" still
  // counts as HTML.
  if (starts_with(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front()))) bytes.remove_prefix(1);
  return starts_with_ci(bytes, "<!doctype html") || starts_with_ci(bytes, "<html");
}

}  // namespace

std::string sniff_content_type(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return "image/gif";
  // The second tag sits at offset 8, so 12 bytes are required before reading it.
  if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  // Signatures with NUL bytes need the sv suffix; built from a plain char pointer they would end
  // at the first NUL.
  if (starts_with(bytes, "\x00\x00\x01\x00"sv)) return "image/x-icon";
  if (starts_with(bytes, "wOF2")) return "font/woff2";
  if (starts_with(bytes, "wOFF")) return "font/woff";
  if (starts_with(bytes, "%PDF-")) return "application/pdf";
  if (looks_like_html(bytes)) return "text/html";
  return "";
}

std::string content_type_from_extension(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
      {".pdf", "application/pdf"},
  }};
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // Only a dot in the last segment counts: "/a.b/c" has no extension, and "/x.tar.gz" gives ".gz".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext(path.substr(dot));
  // Lowered so "/Logo.PNG" matches ".png".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [known, type] : kTypes) {
    if (ext == known) return std::string(type);
  }
  return "";
}

std::string content_type_for(std::string_view path, std::string_view bytes) {
  // Bytes win over the name: a ".txt" whose content starts with "<html" is served as text/html.
  if (auto sniffed = sniff_content_type(bytes); !sniffed.empty()) return sniffed;
  if (auto by_name = content_type_from_extension(path); !by_name.empty()) return by_name;
  return "application/octet-stream";
}

bool is_html_type(std::string_view content_type) {
  // Parameters are dropped, so "text/html; charset=utf-8" counts; the comparison is
  // case-sensitive.
  return content_type.substr(0, content_type.find(';')) == "text/html";
}

}  // namespace norvane::shell
