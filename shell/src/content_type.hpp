// Content type of a served file: recognised from its bytes where they tell
// (images, HTML), otherwise from the file name's extension.
#pragma once

#include <string>
#include <string_view>

namespace norvane::shell {

// Returns the MIME type read from the leading bytes, or "" when they do not tell.
std::string sniff_content_type(std::string_view bytes);

// Returns the MIME type for the path's extension, or "" when it is unknown.
std::string content_type_from_extension(std::string_view path);

// Sniffing first, then the extension, then "application/octet-stream".
std::string content_type_for(std::string_view path, std::string_view bytes);

bool is_html_type(std::string_view content_type);

}  // namespace norvane::shell
