#pragma once
// What a handler answers: JSON (the usual case) or raw bytes with a content type.
#include <nlohmann/json.hpp>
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

  Reply() = default;
  Reply(nlohmann::json body, int status_code = 200) : status(status_code), json(std::move(body)) {}
  static Reply raw_body(int status, std::string body, std::string content_type);
  Reply& header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

}  // namespace norvane::http
