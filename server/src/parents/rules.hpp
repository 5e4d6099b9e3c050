#pragma once
// Parents without database or HTTP: the kinds of parent, the service's own mail domain
// and the internal addresses of parent accounts that have no e-mail of their own.
#include <optional>
#include <string>
#include <string_view>

namespace norvane::parents {

// Stored kinds and their French labels (the list's `type`): a father or mother is a
// "Parent", another adult answering for the pupil a "Tuteur".
inline constexpr const char* kKindParent = "parent";
inline constexpr const char* kKindGuardian = "tuteur";
// The label of a stored kind; "Parent" for anything else.
std::string kind_label(std::string_view kind);
// The stored kind of a label or code sent by a client ("Parent", "tuteur", ...); nullopt
// when it is neither.
std::optional<std::string> kind_of(std::string_view text);

// The host of the service base URL, lower-case, without scheme, credentials, port or
// path: "https://ecole.norvane.bj:8443/x" -> "ecole.norvane.bj". "localhost" when the
// URL names no host.
std::string mail_domain(std::string_view base_url);

// The sign-in address of a parent account made without an e-mail: in the service's own
// domain, which the client hides ("parent-<parent id>@<domain>"), unique per parent.
std::string internal_address(std::string_view parent_id, std::string_view domain);
// An address made by internal_address() (any case); the staff's own addresses in the
// service's domain are not.
bool is_internal_address(std::string_view email, std::string_view domain);

}  // namespace norvane::parents
