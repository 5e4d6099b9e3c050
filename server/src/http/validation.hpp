#pragma once
// Body validation with field rules and French messages. Each getter checks one field
// and records a message when it is wrong; finish() refuses the request with 422, the
// first message as `message` and every message under `errors` by field.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace norvane::http {

struct TextRule {
  std::string label{};    // French name of the field in messages; the field name when empty
  bool required = false;  // absent, null and (after trimming) empty are refused
  std::size_t min_length = 0;
  std::size_t max_length = 255;  // in characters
  bool trim = true;
  std::string required_message{};  // replaces the default message
};

struct IntegerRule {
  std::string label{};
  bool required = false;
  std::int64_t min = INT64_MIN;
  std::int64_t max = INT64_MAX;
  std::string required_message{};
};

class BodyReader {
 public:
  // `body` must be a JSON object.
  explicit BodyReader(const nlohmann::json& body);
  // The reader keeps a reference: a temporary body would dangle.
  explicit BodyReader(nlohmann::json&& body) = delete;

  std::optional<std::string> text(const std::string& field, const TextRule& rule = {});
  std::optional<std::int64_t> integer(const std::string& field, const IntegerRule& rule = {});
  // A whole number of francs, zero or more.
  std::optional<std::int64_t> money(const std::string& field, const std::string& label, bool required);
  std::optional<bool> boolean(const std::string& field, const std::string& label, bool required);
  // "YYYY-MM-DD", a real calendar day.
  std::optional<std::string> date(const std::string& field, const std::string& label, bool required);
  // A record id (UUID).
  std::optional<std::string> id(const std::string& field, const std::string& label, bool required);
  std::optional<std::string> one_of(const std::string& field, const std::vector<std::string>& allowed,
                                    const std::string& label, bool required);
  // An e-mail address (text without spaces, one "@", a dot in the domain part), lower-cased.
  std::optional<std::string> email(const std::string& field, const std::string& label, bool required);

  bool has(const std::string& field) const;
  // Records a message of a rule of the handler's own.
  void fail(const std::string& field, std::string message);
  bool ok() const { return errors_.empty(); }
  // Throws ApiError 422 when any rule failed.
  void finish() const;

 private:
  const nlohmann::json* present(const std::string& field, bool required, const std::string& label,
                                const std::string& required_message = {});
  const nlohmann::json& body_;
  nlohmann::json errors_ = nlohmann::json::object();
  std::string first_message_;
};

// Pure checks shared with other rules.
bool is_valid_email(const std::string& text);
bool is_valid_npi(const std::string& text);  // exactly 10 digits
bool is_valid_iso_date(const std::string& text);
bool has_control_characters(const std::string& text);  // C0 controls other than tab and newlines

}  // namespace norvane::http
