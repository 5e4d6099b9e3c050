#pragma once
// One HTTP request and its answer as the dispatcher sees them, whatever the transport
// (plain TCP or TLS): the handlers never see the HTTP library's types.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvane::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;  // upper case, as sent: GET, POST, ...
  std::string target;  // as sent: path and query, percent-encoded
  std::string path;    // percent-decoded, without the query
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  HeaderList headers;
  std::string body;
  std::string remote_address;  // the client: the peer, or the address a trusted proxy passed on
  std::chrono::steady_clock::time_point received_at = std::chrono::steady_clock::now();

  // The first header of that name (any case); empty when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
  bool has_param(std::string_view name) const;
  // The first query parameter of that name; empty when absent.
  std::string param(std::string_view name) const;
};

struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;
  // The answer is not written before this instant (a fixed floor for answers whose
  // timing must not reveal anything); the wait holds no worker.
  std::optional<std::chrono::steady_clock::time_point> not_before;
  bool close = false;  // close the connection after this answer

  void set_header(std::string name, std::string value);
  std::string header(std::string_view name) const;
};

// "a%20b+c" -> "a b c" when `plus_is_space`; invalid escapes are kept as written.
std::string percent_decode(std::string_view text, bool plus_is_space);
// Splits a target into the decoded path and query parameters.
void parse_target(const std::string& target, std::string& path,
                  std::vector<std::pair<std::string, std::string>>& query);
bool iequals(std::string_view a, std::string_view b);

}  // namespace norvane::http
