/*
 * Builds the program's settings from build information plus an optional service URL override. The
 * service URL is trimmed, checked and stripped of trailing slashes. The updater endpoint is
 * derived from it, and its origin is copied unescaped into the content security policy. That is
 * why normalise_service_url refuses characters that would break the policy text.
 */
#include "settings.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace norvane::shell {
namespace {

constexpr std::string_view kFontFileHost = "https://fonts.gstatic.com";
constexpr std::string_view kFontStyleHost = "https://fonts.googleapis.com";

}  // namespace

std::string normalise_service_url(std::string_view url) {
  std::string text(url);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t scheme_len = 0;
  if (lower.rfind("http://", 0) == 0) scheme_len = 7;
  if (lower.rfind("https://", 0) == 0) scheme_len = 8;
  // The scheme is matched without regard to case, but the returned URL keeps the original case.
  if (scheme_len == 0) throw std::invalid_argument("service URL must start with http:// or https://: " + text);
  const size_t host_end = text.find_first_of("/?#", scheme_len);
  const std::string host = text.substr(scheme_len, host_end == std::string::npos ? std::string::npos : host_end - scheme_len);
  if (host.empty() || host.find_first_of(" \"'<>\\;") != std::string::npos) {
    throw std::invalid_argument("service URL has no valid host: " + text);
  }
  // A space, quote or semicolon would end a source or a directive in the policy. A query or
  // fragment would be carried into the updater endpoint.
  if (text.find_first_of("?# \"';") != std::string::npos) {
    throw std::invalid_argument("service URL must not carry a query, fragment, quote or space: " + text);
  }
  while (text.size() > scheme_len && text.back() == '/') text.pop_back();
  return text;
}

std::string url_origin(std::string_view url) {
  const size_t scheme_end = url.find("://");
  // Without "://" the input is returned whole. If no '/' follows the host, the whole URL is the
  // origin.
  if (scheme_end == std::string_view::npos) return std::string(url);
  const size_t path_start = url.find('/', scheme_end + 3);
  return std::string(url.substr(0, path_start));
}

std::string content_security_policy(std::string_view service_base_url) {
  const std::string service = url_origin(service_base_url);
  std::string csp;
  csp += "default-src 'self'; ";
  csp += "connect-src 'self' " + service + "; ";
  csp += "font-src 'self' data: " + std::string(kFontFileHost) + "; ";
  csp += "img-src 'self' data: blob: " + service + "; ";
  csp += "script-src 'self'; ";
  csp += "style-src 'self' 'unsafe-inline' " + std::string(kFontStyleHost);
  return csp;
}

AppSettings make_settings(const BuildInfo& info, const char* service_url_override) {
  AppSettings settings;
  settings.version = std::string(info.version);
  // An empty override counts as unset, so the build's default URL is used.
  const bool overridden = service_url_override != nullptr && *service_url_override != '\0';
  settings.service_base_url =
      normalise_service_url(overridden ? std::string_view(service_url_override) : info.default_service_url);
  settings.dev_server_url = std::string(info.dev_server_url);
  // Built from the normalised base, which has no trailing slash.
  settings.updater_endpoint = settings.service_base_url + "/releases/latest.json";
  settings.release_public_key = std::string(info.release_public_key);
  settings.content_security_policy = content_security_policy(settings.service_base_url);
  settings.test_hooks = info.test_hooks;
  return settings;
}

}  // namespace norvane::shell
