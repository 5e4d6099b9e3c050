/*
 * String rules for parents with no database or HTTP: the two stored kinds and their labels, the
 * mail domain taken from the base URL, and the internal addresses of parent accounts. mail_domain
 * gives the domain that internal_address builds into each address and that is_internal_address
 * compares against.
 */
#include "parents/rules.hpp"

#include "util/text.hpp"

namespace norvane::parents {

std::string kind_label(std::string_view kind) { return kind == kKindGuardian ? "Tuteur" : "Parent"; }

std::optional<std::string> kind_of(std::string_view text) {
  // "Parent", " TUTEUR " and "tuteur" are recognised; "mère" gives nullopt.
  const std::string t = text::to_lower_ascii(text::trim(text));
  if (t == kKindParent) return std::string(kKindParent);
  if (t == kKindGuardian) return std::string(kKindGuardian);
  return std::nullopt;
}

std::string mail_domain(std::string_view base_url) {
  std::string_view rest = base_url;
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    // An IPv6 literal keeps its brackets, as a mail domain literal does.
    rest = rest.substr(0, rest.find(']') == std::string_view::npos ? rest.size() : rest.find(']') + 1);
  } else {
    // Without brackets the port is cut at the first ':', so "ecole.bj:8443" gives "ecole.bj".
    rest = rest.substr(0, rest.find(':'));
  }
  // The host is lower-cased and trailing dots are dropped, so "Ecole.BJ." gives "ecole.bj".
  std::string host = text::to_lower_ascii(rest);
  while (!host.empty() && host.back() == '.') host.pop_back();
  return host.empty() ? "localhost" : host;
}

std::string internal_address(std::string_view parent_id, std::string_view domain) {
  // The id is lower-cased so the address is the same whatever case the id arrives in.
  return "parent-" + text::to_lower_ascii(parent_id) + "@" + std::string(domain);
}

bool is_internal_address(std::string_view email, std::string_view domain) {
  const auto at = email.rfind('@');
  if (at == std::string_view::npos) return false;
  return text::to_lower_ascii(email.substr(0, 7)) == "parent-" &&
         text::to_lower_ascii(email.substr(at + 1)) == text::to_lower_ascii(domain);
}

}  // namespace norvane::parents
