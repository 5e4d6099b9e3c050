#pragma once
// Refusals: thrown by handlers and helpers, answered as {"message": "<French>"}.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace norvane::http {

class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string message, nlohmann::json extra = nullptr)
      : std::runtime_error(message), status_(status), message_(std::move(message)), extra_(std::move(extra)) {}
  int status() const { return status_; }
  const std::string& message() const { return message_; }
  // The answer body: {"message": ...} plus any extra fields (e.g. "errors").
  nlohmann::json body() const;

 private:
  int status_;
  std::string message_;
  nlohmann::json extra_;
};

[[noreturn]] void bad_request(std::string message);
[[noreturn]] void unauthorized(std::string message = "Session expirée ou invalide. Veuillez vous reconnecter.");
[[noreturn]] void forbidden(std::string message = "Vous n'avez pas les droits nécessaires pour cette action.");
[[noreturn]] void not_found(std::string message = "Ressource introuvable.");
[[noreturn]] void conflict(std::string message);
[[noreturn]] void unprocessable(std::string message, nlohmann::json errors = nullptr);

}  // namespace norvane::http
