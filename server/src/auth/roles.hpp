#pragma once
// Role names, their French labels and the role tests that routes and menus share.
#include <string>
#include <string_view>
#include <vector>

namespace norvane::auth {

inline constexpr std::string_view ROLE_DIRECTOR = "ROLE_DIRECTOR";
inline constexpr std::string_view ROLE_PRINCIPAL = "ROLE_PRINCIPAL";
inline constexpr std::string_view ROLE_FOUNDER = "ROLE_FOUNDER";
inline constexpr std::string_view ROLE_DEAN = "ROLE_DEAN";
inline constexpr std::string_view ROLE_ACCOUNTANT = "ROLE_ACCOUNTANT";
inline constexpr std::string_view ROLE_SECRETARY = "ROLE_SECRETARY";
inline constexpr std::string_view ROLE_SUPERVISOR = "ROLE_SUPERVISOR";
inline constexpr std::string_view ROLE_PREFECT = "ROLE_PREFECT";
inline constexpr std::string_view ROLE_CASHIER = "ROLE_CASHIER";
inline constexpr std::string_view ROLE_TEACHER = "ROLE_TEACHER";
inline constexpr std::string_view ROLE_ADMIN = "ROLE_ADMIN";

// Every role, in the order labels are shown.
const std::vector<std::string>& known_roles();
bool is_known_role(std::string_view role);
// French name of a role ("Directeur"); the role itself when unknown.
std::string role_label(std::string_view role);
// Labels of the given roles in the canonical order, without duplicates.
std::vector<std::string> role_labels(const std::vector<std::string>& roles);
// Sorted, without duplicates.
std::vector<std::string> normalize_roles(std::vector<std::string> roles);

// A role test: true when the holder has one of `roles`, or ROLE_ADMIN when admin passes.
struct RoleTest {
  std::string name;
  std::vector<std::string> roles;
  bool admin_passes = true;
  bool passes(const std::vector<std::string>& held) const;
};

namespace role_tests {
extern const RoleTest any_member;  // any role at all in the school
extern const RoleTest teacher;
extern const RoleTest director;
extern const RoleTest pedagogy_manager;
extern const RoleTest student_office;
extern const RoleTest fee_desk;
// Registrations and their ledger: the heads, the dean, the secretary, the accountant, the cashier.
extern const RoleTest registrar;
// The same without the cashier: a pupil's own schedule and register number.
extern const RoleTest registrar_office;
extern const RoleTest finance_manager;
extern const RoleTest school_staff;
extern const RoleTest session_follower;
extern const RoleTest cashier;
// The management area: any role but a teacher-only membership.
extern const RoleTest management;
}  // namespace role_tests

}  // namespace norvane::auth
