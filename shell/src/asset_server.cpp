/*
 * Turns a web-view request path into an answer from the embedded table. The path loses its query,
 * fragment, escapes and outer slashes, and is then found by binary search; on a miss it is tried
 * as "{path}.html", then "{path}/index.html", then "/index.html". The entry found is
 * Brotli-decompressed and typed from its bytes or name, and HTML answers carry the configured
 * policy.
 */
#include "asset_server.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

#include "content_type.hpp"

namespace norvane::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string normalise_request_path(std::string_view request_path) {
  const size_t cut = request_path.find_first_of("?#");
  if (cut != std::string_view::npos) request_path = request_path.substr(0, cut);
  std::string decoded;
  decoded.reserve(request_path.size());
  for (size_t i = 0; i < request_path.size(); ++i) {
    // An escape needs two characters after the "%", otherwise it is copied as it is: "a%20b" gives
    // "a b", while "%zz" and a trailing "%4" stay literal.
    if (request_path[i] == '%' && i + 2 < request_path.size()) {
      const int hi = hex_value(request_path[i + 1]);
      const int lo = hex_value(request_path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        decoded += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    decoded += request_path[i];
  }
  // Trimming runs after decoding, so "/%2Fa/" and "//a" both become "a"; a path of only slashes
  // gives "", which answer() maps to the entry document.
  size_t start = decoded.find_first_not_of('/');
  if (start == std::string::npos) return "";
  size_t end = decoded.find_last_not_of('/');
  return decoded.substr(start, end - start + 1);
}

AssetServer::AssetServer(const EmbeddedTable& table, std::string content_security_policy, DebugLog debug_log)
    : table_(table), csp_(std::move(content_security_policy)), debug_log_(std::move(debug_log)) {}

const EmbeddedFile* AssetServer::find(std::string_view table_path) const {
  const EmbeddedFile* begin = table_.files;
  const EmbeddedFile* end = table_.files + table_.count;
  // Relies on the table being sorted in the same byte-wise string_view order; lower_bound yields
  // the first entry not below the path, so equality is still checked.
  const EmbeddedFile* it = std::lower_bound(
      begin, end, table_path, [](const EmbeddedFile& f, std::string_view p) { return std::string_view(f.path) < p; });
  if (it != end && std::string_view(it->path) == table_path) return it;
  return nullptr;
}

std::string AssetServer::read(const EmbeddedFile& file) const {
  // Sized from the recorded length; out_size goes in as capacity and comes back as bytes written,
  // and any shortfall counts as corruption.
  std::string out(file.size, '\0');
  size_t out_size = out.size();
  const auto result = BrotliDecoderDecompress(file.compressed_size, table_.blob + file.offset, &out_size,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.size) {
    throw std::runtime_error(std::string("corrupt embedded file ") + file.path);
  }
  return out;
}

AssetAnswer AssetServer::answer(std::string_view request_path) const {
  std::string path = normalise_request_path(request_path);
  if (path.empty()) path = "index.html";

  // Table paths keep the leading "/" that normalising removed; for "settings" the tries are
  // "/settings", "/settings.html", "/settings/index.html", "/index.html".
  const EmbeddedFile* file = find("/" + path);
  if (!file) {
    if (debug_log_) debug_log_("Asset `" + path + "` not found; fallback to " + path + ".html");
    file = find("/" + path + ".html");
  }
  if (!file) {
    if (debug_log_) debug_log_("Asset `" + path + "` not found; fallback to " + path + "/index.html");
    file = find("/" + path + "/index.html");
  }
  if (!file) {
    if (debug_log_) debug_log_("Asset `" + path + "` not found; fallback to index.html");
    file = find("/index.html");
  }

  AssetAnswer answer;
  if (!file) {
    answer.status = 404;
    answer.content_type = "text/plain";
    answer.body = "Not found";
    return answer;
  }
  answer.status = 200;
  answer.served_path = file->path;
  answer.body = read(*file);
  answer.content_type = content_type_for(answer.served_path, answer.body);
  // Sniffing decides before the name, so an entry whose bytes open like HTML gets the policy
  // whatever its extension.
  if (is_html_type(answer.content_type)) answer.content_security_policy = csp_;
  return answer;
}

}  // namespace norvane::shell
