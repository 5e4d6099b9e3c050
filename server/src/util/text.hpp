#pragma once
// Small text helpers (UTF-8 aware where it matters).
#include <string>
#include <string_view>
#include <vector>

namespace norvane::text {

std::string trim(std::string_view s);
std::string to_lower_ascii(std::string_view s);
std::vector<std::string> split(std::string_view s, char separator);
// Number of code points; invalid UTF-8 counts each stray byte once.
std::size_t utf8_length(std::string_view s);
bool is_valid_utf8(std::string_view s);
bool is_all_digits(std::string_view s);
// snake_case to camelCase ("start_year" -> "startYear").
std::string camel_case(std::string_view snake);
// Text made safe for HTML content and attribute values.
std::string escape_html(std::string_view s);

}  // namespace norvane::text
