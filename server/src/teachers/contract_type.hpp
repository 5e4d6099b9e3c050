#pragma once
// The contract type that governs how a teacher is paid in a year: the active contract's,
// else the latest draft's. Payroll, the teacher list and the timetable's hourly rates all
// read it from here.
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::teachers {

inline constexpr const char* kPermanent = "permanent";
inline constexpr const char* kVacataire = "vacataire";
inline constexpr const char* kApe = "ape";

// The rule as a scalar subquery on `membership_column`, with one placeholder for the year,
// so that a list of teachers reads each one's type in the same query.
std::string contract_type_subquery(const std::string& membership_column);

// "permanent", "vacataire", "ape", or nothing when the teacher has no live contract that year.
std::optional<std::string> contract_type_of(store::Database& db, const std::string& membership_id,
                                            const std::string& academic_year_id);

}  // namespace norvane::teachers
