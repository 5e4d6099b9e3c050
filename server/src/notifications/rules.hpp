#pragma once
// The rules of notifications that need no database.
#include <string>

namespace norvane::notifications {

// A path of this origin: starts with one "/", no scheme, no backslash, no control bytes.
// A notification's link is followed by the client, so it must never lead elsewhere.
bool is_same_origin_path(const std::string& link);

}  // namespace norvane::notifications
