/*
 * Holds the role table and the named role tests. kRoles gives each role its French label and the
 * canonical display order, and the lookups walk it linearly. Each RoleTest lists the roles that
 * pass and whether ROLE_ADMIN also passes. The role_tests objects are built during static
 * initialisation; any_member takes its list from known_roles(), which is itself built on first
 * call.
 */
#include "auth/roles.hpp"

#include <algorithm>

namespace norvane::auth {

namespace {
struct RoleInfo {
  std::string_view role;
  std::string_view label;
};
// Canonical order: heads first, then the offices, then teaching.
constexpr RoleInfo kRoles[] = {
    {ROLE_DIRECTOR, "Directeur"},     {ROLE_PRINCIPAL, "Principal"},   {ROLE_FOUNDER, "Fondateur"},
    {ROLE_DEAN, "Censeur"},           {ROLE_ACCOUNTANT, "Comptable"},  {ROLE_SECRETARY, "Secrétaire"},
    {ROLE_SUPERVISOR, "Surveillant"}, {ROLE_PREFECT, "Préfet"},        {ROLE_CASHIER, "Caissier"},
    {ROLE_TEACHER, "Enseignant"},     {ROLE_ADMIN, "Administrateur"},
};

// Turns the string_view constants into the owned strings that RoleTest keeps.
std::vector<std::string> list(std::initializer_list<std::string_view> roles) {
  return {roles.begin(), roles.end()};
}
}  // namespace

const std::vector<std::string>& known_roles() {
  // Built once from kRoles, so it follows the label order and includes ROLE_ADMIN.
  static const std::vector<std::string> roles = [] {
    std::vector<std::string> out;
    for (const auto& r : kRoles) out.emplace_back(r.role);
    return out;
  }();
  return roles;
}

bool is_known_role(std::string_view role) {
  for (const auto& r : kRoles)
    if (r.role == role) return true;
  return false;
}

std::string role_label(std::string_view role) {
  for (const auto& r : kRoles)
    if (r.role == role) return std::string(r.label);
  // An unknown role is shown under its raw name.
  return std::string(role);
}

std::vector<std::string> role_labels(const std::vector<std::string>& roles) {
  std::vector<std::string> out;
  // Walking kRoles instead of the input gives canonical order and drops repeated known roles:
  // {ROLE_TEACHER, ROLE_DIRECTOR, ROLE_TEACHER} yields {"Directeur", "Enseignant"}.
  for (const auto& r : kRoles)
    if (std::find(roles.begin(), roles.end(), r.role) != roles.end()) out.emplace_back(r.label);
  for (const auto& role : roles)
    if (!is_known_role(role) && std::find(out.begin(), out.end(), role) == out.end()) out.push_back(role);
  return out;
}

std::vector<std::string> normalize_roles(std::vector<std::string> roles) {
  // Lexicographic order, not kRoles order: {ROLE_TEACHER, ROLE_DIRECTOR, ROLE_TEACHER} becomes
  // {ROLE_DIRECTOR, ROLE_TEACHER}.
  std::sort(roles.begin(), roles.end());
  roles.erase(std::unique(roles.begin(), roles.end()), roles.end());
  return roles;
}

bool RoleTest::passes(const std::vector<std::string>& held) const {
  for (const auto& role : held) {
    // ROLE_ADMIN passes here only when admin_passes is set; an empty held list always fails.
    if (admin_passes && role == ROLE_ADMIN) return true;
    if (std::find(roles.begin(), roles.end(), role) != roles.end()) return true;
  }
  return false;
}

namespace role_tests {
// Expands to the three head roles in each list below and is undefined after the last one.
#define HEADS ROLE_DIRECTOR, ROLE_PRINCIPAL, ROLE_FOUNDER
const RoleTest any_member{"any_member", known_roles(), true};
// Here and for cashier admin_passes is false, so an administrator without the role itself fails.
const RoleTest teacher{"isTeacher", list({ROLE_TEACHER}), false};
const RoleTest director{"isDirector", list({HEADS}), true};
const RoleTest pedagogy_manager{"isPedagogyManager", list({HEADS, ROLE_DEAN}), true};
const RoleTest student_office{"isStudentOffice", list({HEADS, ROLE_DEAN, ROLE_SECRETARY}), true};
const RoleTest fee_desk{"isFeeDesk", list({HEADS, ROLE_ACCOUNTANT, ROLE_SECRETARY, ROLE_CASHIER}), true};
const RoleTest registrar{"canSeeRegistrations",
                         list({HEADS, ROLE_DEAN, ROLE_SECRETARY, ROLE_ACCOUNTANT, ROLE_CASHIER}), true};
const RoleTest registrar_office{"canManageRegistrations", list({HEADS, ROLE_DEAN, ROLE_SECRETARY, ROLE_ACCOUNTANT}),
                                true};
const RoleTest finance_manager{"isFinanceManager", list({HEADS, ROLE_ACCOUNTANT}), true};
const RoleTest school_staff{"isSchoolStaff",
                            list({HEADS, ROLE_DEAN, ROLE_ACCOUNTANT, ROLE_SECRETARY, ROLE_SUPERVISOR, ROLE_PREFECT}),
                            true};
const RoleTest session_follower{"isSessionFollower", list({HEADS, ROLE_DEAN, ROLE_SUPERVISOR, ROLE_PREFECT}), true};
const RoleTest cashier{"isCashier", list({ROLE_CASHIER}), false};
// A membership holding only ROLE_TEACHER fails this test, while a teacher who also holds
// ROLE_DIRECTOR passes.
const RoleTest management{"management",
                          list({HEADS, ROLE_DEAN, ROLE_ACCOUNTANT, ROLE_SECRETARY, ROLE_SUPERVISOR,
                                ROLE_PREFECT, ROLE_CASHIER}),
                          true};
#undef HEADS
}  // namespace role_tests

}  // namespace norvane::auth
