#pragma once
// Cross-origin requests: origins on the allow-list get the CORS headers, others none.
#include <string>
#include <utility>
#include <vector>

namespace norvane::http {

class CorsPolicy {
 public:
  explicit CorsPolicy(std::vector<std::string> allowed_origins) : allowed_(std::move(allowed_origins)) {}
  bool allows(const std::string& origin) const;
  // Headers for an answer to a request from `origin` (none when it is not allowed).
  std::vector<std::pair<std::string, std::string>> answer_headers(const std::string& origin) const;
  // Headers for a preflight (OPTIONS) from `origin` (none when it is not allowed).
  std::vector<std::pair<std::string, std::string>> preflight_headers(const std::string& origin) const;

 private:
  std::vector<std::string> allowed_;
};

}  // namespace norvane::http
