// Answers the web view's requests to the application's origin from the embedded
// table only: exact path, then "{path}.html", then "{path}/index.html", then the
// entry document, so every route of the single-page application can be reloaded.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "embedded_table.hpp"

namespace norvane::shell {

struct AssetAnswer {
  int status = 404;
  std::string body;
  std::string content_type;
  std::string content_security_policy;  // set on HTML answers only
  std::string served_path;              // the table entry that answered
};

class AssetServer {
 public:
  using DebugLog = std::function<void(const std::string&)>;

  AssetServer(const EmbeddedTable& table, std::string content_security_policy, DebugLog debug_log = {});

  AssetAnswer answer(std::string_view request_path) const;

  // Exact lookup of a table path ("/index.html").
  const EmbeddedFile* find(std::string_view table_path) const;
  // Decompressed bytes of an entry; throws on corrupt data.
  std::string read(const EmbeddedFile& file) const;

  const EmbeddedTable& table() const { return table_; }

 private:
  const EmbeddedTable& table_;
  std::string csp_;
  DebugLog debug_log_;
};

// "/a%20b/c?x=1#top" -> "a b/c": no query, no fragment, no leading slash.
std::string normalise_request_path(std::string_view request_path);

}  // namespace norvane::shell
