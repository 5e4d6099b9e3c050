/*
 * Builds refusal bodies and the throwing helpers, each of which maps one status code to an
 * ApiError.
 */
#include "http/errors.hpp"

namespace norvane::http {

nlohmann::json ApiError::body() const {
  nlohmann::json out = nlohmann::json::object();
  // Extra fields are kept only when they form an object; message is written last, so it replaces
  // any "message" key in them.
  if (extra_.is_object()) out = extra_;
  out["message"] = message_;
  return out;
}

void bad_request(std::string message) { throw ApiError(400, std::move(message)); }
void unauthorized(std::string message) { throw ApiError(401, std::move(message)); }
void forbidden(std::string message) { throw ApiError(403, std::move(message)); }
void not_found(std::string message) { throw ApiError(404, std::move(message)); }
void conflict(std::string message) { throw ApiError(409, std::move(message)); }
void unprocessable(std::string message, nlohmann::json errors) {
  nlohmann::json extra = nullptr;
  // Without errors the body holds only the message.
  if (!errors.is_null()) extra = {{"errors", std::move(errors)}};
  throw ApiError(422, std::move(message), std::move(extra));
}

}  // namespace norvane::http
