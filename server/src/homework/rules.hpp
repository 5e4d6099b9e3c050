#pragma once
// Exercises (homework) and punishments: the lists of punishment types and statuses with
// their French labels, and the checks of a record before it is saved. No database here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane::homework {

inline constexpr std::size_t kMaxTitleLength = 200;
inline constexpr std::size_t kMaxReasonLength = 500;
inline constexpr std::size_t kMaxDescriptionLength = 2000;
inline constexpr std::size_t kMaxCommentLength = 500;
// A detention never withholds more conduct points than this.
inline constexpr std::int64_t kMaxPoints = 100;

struct Labelled {
  std::string code;
  std::string label;
};

// warning, detention, temporary_exclusion, extra_work, other; in that order.
const std::vector<Labelled>& punishment_types();
// pending, completed, cancelled; in that order.
const std::vector<Labelled>& punishment_statuses();
std::vector<std::string> codes(const std::vector<Labelled>& list);
// The French label of a code of the list; the code itself when unknown.
std::string label_of(const std::vector<Labelled>& list, const std::string& code);

// A due date ("YYYY-MM-DD") before the date it was given on is refused; both must be real
// days. Answers the French message of the refusal.
std::optional<std::string> due_date_problem(const std::string& date, const std::optional<std::string>& due_date);

// Points are withheld only by a detention, and never negative.
std::optional<std::string> points_problem(const std::string& type, std::optional<std::int64_t> points);

}  // namespace norvane::homework
