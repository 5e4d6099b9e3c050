// The checks of exercises and punishments before they are saved.
#include <gtest/gtest.h>

#include "homework/rules.hpp"

namespace homework_rules_test {

using namespace norvane::homework;

TEST(HomeworkRules, DueDatesAndPoints) {
  struct DueCase {
    const char* date;
    std::optional<std::string> due;
    bool refused;
  };
  // A due date on or after the given date passes, and one a day earlier fails, also across a month
  // end (2026-03-01 against 2026-02-28); an impossible date such as February 30 or month 13 is
  // refused whether it is the given date or the due date; no due date at all passes.
  const std::vector<DueCase> dues = {
      {"2026-03-10", std::nullopt, false},      {"2026-03-10", "2026-03-10", false},
      {"2026-03-10", "2026-03-11", false},      {"2026-03-10", "2026-03-09", true},
      {"2026-03-01", "2026-02-28", true},       {"2026-02-30", std::nullopt, true},
      {"2026-03-10", "2026-13-01", true},
  };
  // Only whether a problem comes back is compared, so the wording of the message can change
  // without breaking this loop; the streamed date and due date (or "-" when there is none) name
  // the failing case.
  for (const auto& c : dues)
    EXPECT_EQ(due_date_problem(c.date, c.due).has_value(), c.refused) << c.date << " / " << c.due.value_or("-");

  struct PointsCase {
    const char* type;
    std::optional<std::int64_t> points;
    bool refused;
  };
  // A detention may carry no points, 0 or 5 but not -5 or 101, a warning may carry no points at
  // all, and extra_work is refused even with 0.
  const std::vector<PointsCase> points = {
      {"detention", std::nullopt, false}, {"detention", 0, false},   {"detention", 5, false},
      {"detention", -5, true},            {"detention", 101, true},  {"warning", std::nullopt, false},
      {"warning", 2, true},               {"extra_work", 0, true},
  };
  // -999 is printed only when the case has no points.
  for (const auto& c : points)
    EXPECT_EQ(points_problem(c.type, c.points).has_value(), c.refused) << c.type << " " << c.points.value_or(-999);
}

// label_of maps a stored code to its French display label, from either list.
TEST(HomeworkRules, LabelsOfTypesAndStatuses) {
  EXPECT_EQ(label_of(punishment_types(), "temporary_exclusion"), "Exclusion temporaire");
  EXPECT_EQ(label_of(punishment_types(), "extra_work"), "Travail supplémentaire");
  EXPECT_EQ(label_of(punishment_statuses(), "completed"), "Effectuée");
  EXPECT_EQ(label_of(punishment_statuses(), "pending"), "En attente");
  // The type list holds five codes, so adding or removing a type breaks this count.
  EXPECT_EQ(codes(punishment_types()).size(), 5u);
}

}  // namespace homework_rules_test
