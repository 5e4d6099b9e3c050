#pragma once
// What a handler answers: JSON (the usual case) or raw bytes with a content type.
#include <chrono>
#include <nlohmann/json.hpp>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvane::http {

struct Reply {
  int status = 200;
  nlohmann::json json;
  std::optional<std::string> raw;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  // Not written before this instant: a fixed floor for answers whose timing must not
  // tell anything (the wait holds no worker).
  std::optional<std::chrono::steady_clock::time_point> not_before;
  // Run once the change has committed, and never for a change rolled back or an answer
  // replayed: what must not happen unless the change holds (sending mail).
  std::vector<std::function<void()>> after_commit;

  Reply() = default;
  Reply(nlohmann::json body, int status_code = 200) : status(status_code), json(std::move(body)) {}
  static Reply raw_body(int status, std::string body, std::string content_type);
  Reply& header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

}  // namespace norvane::http
