#pragma once
// Uploaded files: what may be shown inline.
#include <string_view>

namespace norvane::uploads {

// The content type of a file that may be shown inline (PDF, PNG, JPEG, by their first
// bytes), or nullptr: everything else is served as a sandboxed download.
const char* inline_type(std::string_view content);

}  // namespace norvane::uploads
