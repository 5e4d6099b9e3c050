/*
 * Checks that a notification link stays on this service's origin, with no database involved.
 */
#include "notifications/rules.hpp"

namespace norvane::notifications {

bool is_same_origin_path(const std::string& link) {
  if (link.empty() || link[0] != '/' || link.size() > 2000) return false;
  if (link.size() > 1 && (link[1] == '/' || link[1] == '\\')) return false;  // "//host" is another origin
  for (unsigned char c : link)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  return true;
}

}  // namespace norvane::notifications
