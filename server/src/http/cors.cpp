/*
 * Builds CORS headers from an exact allow-list; both header builders call allows first, so an
 * unlisted origin gets an empty header list.
 */
#include "http/cors.hpp"

#include <algorithm>

namespace norvane::http {

bool CorsPolicy::allows(const std::string& origin) const {
  // Exact, case-sensitive match; an empty Origin never passes, even if the list holds an empty
  // string.
  return !origin.empty() && std::find(allowed_.begin(), allowed_.end(), origin) != allowed_.end();
}

std::vector<std::pair<std::string, std::string>> CorsPolicy::answer_headers(const std::string& origin) const {
  if (!allows(origin)) return {};
  // The origin is echoed rather than *, so Vary: Origin keeps caches from serving this answer to
  // another origin.
  return {{"Access-Control-Allow-Origin", origin},
          {"Vary", "Origin"},
          {"Access-Control-Expose-Headers", "Content-Disposition, Retry-After"}};
}

std::vector<std::pair<std::string, std::string>> CorsPolicy::preflight_headers(const std::string& origin) const {
  if (!allows(origin)) return {};
  return {{"Access-Control-Allow-Origin", origin},
          {"Vary", "Origin"},
          {"Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS"},
          {"Access-Control-Allow-Headers", "Authorization, Content-Type, Accept, X-Idempotency-Key, X-Device-Token"},
          {"Access-Control-Max-Age", "600"}};
}

}  // namespace norvane::http
