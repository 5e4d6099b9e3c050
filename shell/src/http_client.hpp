// Small blocking HTTP client over libcurl, used by the updater from a worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvane::shell {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  long status = 0;
  std::string body;
};

class HttpClient {
 public:
  explicit HttpClient(std::string user_agent) : user_agent_(std::move(user_agent)) {}

  // Throws std::runtime_error when no answer came.
  HttpResponse get(const std::string& url, const HttpHeaders& headers) const;

  // Streams a successful (2xx) answer's body to `on_chunk`, calling `on_start` once with
  // the announced size (nullopt when unknown) before the first chunk. Throws on a
  // transport failure or a non-success status.
  void download(const std::string& url, const HttpHeaders& headers,
                const std::function<void(std::optional<uint64_t>)>& on_start,
                const std::function<void(const char*, size_t)>& on_chunk) const;

 private:
  std::string user_agent_;
};

// Makes libcurl ready; call once before any thread uses HttpClient.
void init_http();

}  // namespace norvane::shell
