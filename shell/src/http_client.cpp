/*
 * Performs blocking HTTP GETs with libcurl's easy interface, each call on its own handle that
 * CurlHandle frees on every exit, with common options set by prepare(). get() collects the whole
 * body into a string. download() streams it through stream_body, where DownloadState checks the
 * status once and calls on_start before forwarding chunks; any failure becomes a zero return that
 * makes libcurl abort.
 */
#include "http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace norvane::shell {
namespace {

struct CurlHandle {
  // May be null; prepare() checks it before any option is set.
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    if (headers) curl_slist_free_all(headers);
    if (curl) curl_easy_cleanup(curl);
  }
};

void prepare(CurlHandle& h, const std::string& url, const HttpHeaders& headers, const std::string& user_agent) {
  if (!h.curl) throw std::runtime_error("libcurl could not start");
  for (const auto& [name, value] : headers) {
    // A name may hold no colon and neither part a line break, so each pair yields exactly one
    // header line.
    if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      throw std::runtime_error("invalid request header " + name);
    }
    h.headers = curl_slist_append(h.headers, (name + ": " + value).c_str());
  }
  curl_easy_setopt(h.curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers);
  curl_easy_setopt(h.curl, CURLOPT_USERAGENT, user_agent.c_str());
  // At most five redirects, and the first URL and every redirect target are limited to http and
  // https.
  curl_easy_setopt(h.curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h.curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h.curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h.curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT, 15L);
  // Timeouts then work without signals, which libcurl needs when it runs off the main thread.
  curl_easy_setopt(h.curl, CURLOPT_NOSIGNAL, 1L);
  // Give up on a stalled transfer (under 1 byte/s for 60 s) rather than hang forever.
  curl_easy_setopt(h.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h.curl, CURLOPT_LOW_SPEED_TIME, 60L);
}

struct DownloadState {
  CURL* curl;
  const std::function<void(std::optional<uint64_t>)>* on_start;
  const std::function<void(const char*, size_t)>* on_chunk;
  bool started = false;
  long status = 0;
  std::exception_ptr error;

  bool start() {
    // Later calls return the first verdict without calling on_start again.
    if (started) return status >= 200 && status < 300;
    started = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A non-2xx answer never reaches on_start or on_chunk; returning false aborts the transfer.
    if (status < 200 || status >= 300) return false;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    (*on_start)(length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt);
    return true;
  }
};

size_t append_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Exceptions must not cross libcurl's C frames, so they are stored for download() to rethrow, and
// returning 0 stops libcurl with a write error.
size_t stream_body(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<DownloadState*>(user);
  try {
    if (!state->start()) return 0;
    (*state->on_chunk)(data, size * count);
    return size * count;
  } catch (...) {
    state->error = std::current_exception();
    return 0;
  }
}

}  // namespace

void init_http() { curl_global_init(CURL_GLOBAL_DEFAULT); }

HttpResponse HttpClient::get(const std::string& url, const HttpHeaders& headers) const {
  CurlHandle h;
  prepare(h, url, headers, user_agent_);
  HttpResponse response;
  curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &response.body);
  // A whole-request limit of 60 s here; download() has only the low-speed limit, so a large file
  // may take longer.
  curl_easy_setopt(h.curl, CURLOPT_TIMEOUT, 60L);
  CURLcode code = curl_easy_perform(h.curl);
  if (code != CURLE_OK) throw std::runtime_error("request to " + url + " failed: " + curl_easy_strerror(code));
  // Any status is returned, including 4xx and 5xx; judging it is left to the caller.
  curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

void HttpClient::download(const std::string& url, const HttpHeaders& headers,
                          const std::function<void(std::optional<uint64_t>)>& on_start,
                          const std::function<void(const char*, size_t)>& on_chunk) const {
  CurlHandle h;
  prepare(h, url, headers, user_agent_);
  DownloadState state{h.curl, &on_start, &on_chunk, false, 0, nullptr};
  curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, stream_body);
  curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &state);
  CURLcode code = curl_easy_perform(h.curl);
  // A stored callback exception takes precedence over libcurl's write error.
  if (state.error) std::rethrow_exception(state.error);
  // A 2xx answer with an empty body never calls the write function, so start() runs here to read
  // the status and still call on_start.
  if (code == CURLE_OK && !state.started && !state.start()) code = CURLE_WRITE_ERROR;
  // A bad status is reported before the transport code, so a 404 reads as "answered HTTP 404"
  // rather than as a write error.
  if (state.status != 0 && (state.status < 200 || state.status >= 300)) {
    throw std::runtime_error("download of " + url + " answered HTTP " + std::to_string(state.status));
  }
  if (code != CURLE_OK) throw std::runtime_error("download of " + url + " failed: " + curl_easy_strerror(code));
}

}  // namespace norvane::shell
