/*
 * Serves the built web client from root_ for requests no route claims. resolve_under maps a URL
 * path to a regular file inside the root, file_reply reads that file whole, and content_type_for
 * picks its type by extension. When index.html is absent, serve answers a placeholder page
 * instead. A missing file under /assets/ gets a plain 404, and any other missing path gets
 * index.html.
 */
#include "http/static_files.hpp"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "util/text.hpp"

namespace norvane::http {

std::string content_type_for(const std::filesystem::path& file) {
  static const std::unordered_map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},          {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},              {".png", "image/png"},
      {".jpg", "image/jpeg"},                 {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},                {".gif", "image/gif"},
      {".ico", "image/x-icon"},               {".woff", "font/woff"},
      {".woff2", "font/woff2"},               {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},  {".pdf", "application/pdf"},
      {".csv", "text/csv; charset=utf-8"},    {".map", "application/json"},
      {".wasm", "application/wasm"},          {".xml", "application/xml"},
  };
  // The extension is lowercased, so ".PNG" matches. A file with no extension or an unlisted one
  // gets application/octet-stream.
  auto it = types.find(text::to_lower_ascii(file.extension().string()));
  return it == types.end() ? "application/octet-stream" : it->second;
}

std::optional<std::filesystem::path> resolve_under(const std::filesystem::path& root, const std::string& url_path) {
  if (url_path.find('\0') != std::string::npos || url_path.find('\\') != std::string::npos) return std::nullopt;
  std::filesystem::path relative;
  for (const auto& segment : text::split(url_path, '/')) {
    // Empty and "." segments are dropped, so "/a//./b.js" gives "a/b.js". Any ".." refuses the
    // whole path.
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return std::nullopt;
    relative /= segment;
  }
  // "/" resolves to nothing, so serve falls back to index.html.
  if (relative.empty()) return std::nullopt;
  std::error_code ec;
  auto base = std::filesystem::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  auto full = std::filesystem::weakly_canonical(base / relative, ec);
  if (ec) return std::nullopt;
  // The canonical full path must begin with every component of the canonical root. A symlink
  // leading outside the root is therefore refused.
  auto [root_end, _] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (root_end != base.end()) return std::nullopt;
  if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  return full;
}

std::optional<Reply> file_reply(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return Reply::raw_body(200, content.str(), content_type_for(file));
}

namespace {
const char* kNotBuiltPage =
    "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Norvane</title></head>"
    "<body style=\"font-family:sans-serif;margin:3rem\"><h1>Norvane</h1>"
    "<p>Le service fonctionne, mais le client web n'est pas construit.</p>"
    "<p>Construisez-le avec <code>make build</code>, puis rechargez cette page. "
    "L'API reste disponible sous <code>/api/</code>.</p></body></html>";

// Hashed build assets never change under the same name; everything else is revalidated.
std::string cache_policy(const std::string& path) {
  if (path.rfind("/assets/", 0) == 0) return "public, max-age=31536000, immutable";
  return "no-cache";
}
}  // namespace

Reply StaticSite::serve(const std::string& path) const {
  std::error_code ec;
  if (root_.empty() || !std::filesystem::is_regular_file(root_ / "index.html", ec)) {
    // The placeholder page answers 200 only at "/"; every other path gets the same page with 404.
    Reply r = Reply::raw_body(path == "/" ? 200 : 404, kNotBuiltPage, "text/html; charset=utf-8");
    r.header("Cache-Control", "no-cache");
    return r;
  }
  if (auto file = resolve_under(root_, path)) {
    if (auto reply = file_reply(*file)) {
      reply->header("Cache-Control", cache_policy(path));
      return *reply;
    }
  }
  // A missing hashed asset is a real 404: answering index.html would hand HTML to a script tag.
  if (path.rfind("/assets/", 0) == 0) {
    Reply r = Reply::raw_body(404, "Not found", "text/plain; charset=utf-8");
    return r;
  }
  auto index = file_reply(root_ / "index.html");
  // Reached when index.html passed the earlier check but could not be opened now.
  if (!index) return Reply::raw_body(404, "Not found", "text/plain; charset=utf-8");
  index->header("Cache-Control", "no-cache");
  return *index;
}

}  // namespace norvane::http
