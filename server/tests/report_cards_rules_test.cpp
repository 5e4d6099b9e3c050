// Report-card figures: ranks with ties, the weighted general average with ungraded and
// optional subjects, mentions on the /20 equivalent, and a whole small class.
#include <gtest/gtest.h>

#include "report_cards/rules.hpp"

namespace report_cards_rules_test {

using namespace norvane::report_cards;
using Opt = std::optional<Hundredths>;
using Rank = std::optional<int>;

// Ranking is competition style: equal values share the best place and the next distinct value
// skips the places they used, so {1600, 1400, 1400, 1000} gives 1, 2, 2, 4. A missing value gets
// no rank and takes no place, so in the second case 1000 is third behind the two 1400s. An empty
// list gives an empty list.
TEST(ReportCardRules, CompetitionRanksShareTiesAndSkip) {
  struct Case {
    std::vector<Opt> values;
    std::vector<Rank> ranks;
  };
  const std::vector<Case> cases = {
      {{1600, 1400, 1400, 1000}, {1, 2, 2, 4}},
      {{1000, std::nullopt, 1400, 1400}, {3, std::nullopt, 1, 1}},
      {{std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}},
      {{1250, 1249, 1250}, {1, 3, 1}},
      {{}, {}},
  };
  // In the fourth case the two 1250s are both first, and 1249 is third rather than second.
  for (const auto& c : cases) EXPECT_EQ(competition_ranks(c.values), c.ranks);

  // Missing values are left out of the mean instead of counting as zero: (1000 + 1001) / 2 =
  // 1000.5, which rounds half up to 1001.
  EXPECT_EQ(mean_of({1000, std::nullopt, 1001}), Opt(1001));  // 1000.5 rounds up
  EXPECT_EQ(mean_of({1000, 1000, 1001}), Opt(1000));          // 1000.33
  // With no value at all there is no mean, rather than a division by zero.
  EXPECT_EQ(mean_of({std::nullopt}), std::nullopt);
}

// Coefficients are given in hundredths, so 400 is 4 and 150 is 1.5. With decimals: (1.5 × 1000 +
// 0.5 × 1400) / 2 = 1100. An optional subject is added only when it is strictly above the average
// of the other subjects. When nothing else is graded it counts like an ordinary subject, which is
// why the ninth case gives 800.
TEST(ReportCardRules, GeneralAverageWithdrawsUngradedAndCountsOptionalOnlyInFavour) {
  struct Case {
    const char* what;
    std::vector<WeightedAverage> subjects;
    Opt expected;
  };
  const std::vector<Case> cases = {
      {"weighted", {{400, 1200}, {200, 900}}, 1100},
      {"coefficients with decimals", {{150, 1000}, {50, 1400}}, 1100},
      {"an ungraded subject withdraws its coefficient", {{400, 1200}, {300, std::nullopt}}, 1200},
      {"nothing graded", {{400, std::nullopt}, {100, std::nullopt, true}}, std::nullopt},
      {"rounded half up", {{100, 1000}, {100, 1001}}, 1001},
      {"an optional subject above the average counts", {{200, 1000}, {100, 1600, true}}, 1200},
      {"an optional subject below the average does not", {{200, 1000}, {100, 400, true}}, 1000},
      {"an optional subject equal to the average does not", {{200, 1000}, {100, 1000, true}}, 1000},
      {"only optional subjects count as ordinary ones", {{200, std::nullopt}, {100, 800, true}}, 800},
      {"a zero coefficient is left out", {{0, 2000}, {100, 1000}}, 1000},
  };
  for (const auto& c : cases) EXPECT_EQ(general_average(c.subjects), c.expected) << c.what;
}

// The mention is chosen on the /20 equivalent, with lower bounds of 16, 14, 12 and 10 counted as
// reached. On scale 10 the average is doubled: 800 becomes 1600 (Très bien), 700 becomes 1400
// (Bien), and 499 becomes 998 (Insuffisant).
TEST(ReportCardRules, MentionsOnTheTwentyEquivalent) {
  struct Case {
    Opt average;
    int scale;
    std::optional<std::string> mention;
  };
  const std::vector<Case> cases = {
      {1600, 20, "Très bien"}, {1599, 20, "Bien"},        {1400, 20, "Bien"},
      {1200, 20, "Assez bien"}, {1199, 20, "Passable"},   {1000, 20, "Passable"},
      {999, 20, "Insuffisant"}, {0, 20, "Insuffisant"},   {800, 10, "Très bien"},
      {700, 10, "Bien"},        {499, 10, "Insuffisant"}, {std::nullopt, 20, std::nullopt},
  };
  // value_or(-1) only makes a missing average printable in the failure message.
  for (const auto& c : cases)
    EXPECT_EQ(mention(c.average, c.scale), c.mention) << c.average.value_or(-1) << " / " << c.scale;
}

TEST(ReportCardRules, AWholeClass) {
  // Four pupils; maths (coef 4), French (coef 2, pupil 3 ungraded), an optional subject
  // (coef 1) only pupil 0 took, and a subject nobody was graded in.
  const std::vector<SubjectInput> subjects = {
      {"MATH", 400, false, {1400, 1000, 1400, std::nullopt}},
      {"FRA", 200, false, {1000, 1600, 1400, std::nullopt}},
      {"LV2", 100, true, {1800, std::nullopt, std::nullopt, std::nullopt}},
      {"EPS", 100, false, {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
  };
  // The arguments are the subjects, the number of pupils (4) and the scale (20). Each subject
  // holds one grade slot per pupil, in pupil order.
  const auto figures = class_figures(subjects, 4, 20);
  ASSERT_EQ(figures.pupils.size(), 4u);
  // (4×14 + 2×10) / 6 = 12.67 compulsory; the optional 18 is above it: (76 + 18) / 7 = 13.43.
  EXPECT_EQ(figures.pupils[0].general_average, Opt(1343));
  // Pupil 1 did not take the optional subject: (4 × 10 + 2 × 16) / 6 = 12.00.
  EXPECT_EQ(figures.pupils[1].general_average, Opt(1200));  // (40 + 32) / 6
  // (4 × 14 + 2 × 14) / 6 = 14.00.
  EXPECT_EQ(figures.pupils[2].general_average, Opt(1400));
  // Pupil 3 has no grade anywhere, so there is no average, no rank and graded is false. This is
  // why ranked_count is 3 and not 4.
  EXPECT_EQ(figures.pupils[3].general_average, std::nullopt);
  EXPECT_EQ(figures.ranked_count, 3);
  // General ranks follow the averages 1400, 1343 and 1200. The ungraded pupil takes no place.
  EXPECT_EQ(figures.pupils[0].rank, Rank(2));
  EXPECT_EQ(figures.pupils[1].rank, Rank(3));
  EXPECT_EQ(figures.pupils[2].rank, Rank(1));
  EXPECT_EQ(figures.pupils[3].rank, std::nullopt);
  EXPECT_FALSE(figures.pupils[3].graded);
  EXPECT_EQ(figures.pupils[2].mention, std::optional<std::string>("Bien"));
  // Maths: 14, 10, 14 → ranks 1, 3, 1; class average 12.67.
  EXPECT_EQ(figures.pupils[0].lines[0].rank, Rank(1));
  EXPECT_EQ(figures.pupils[1].lines[0].rank, Rank(3));
  EXPECT_EQ(figures.pupils[2].lines[0].rank, Rank(1));
  // The class average counts only graded pupils: (1400 + 1000 + 1400) / 3 = 1266.67, which rounds
  // to 1267.
  EXPECT_EQ(figures.pupils[0].lines[0].class_average, Opt(1267));
  // Nobody was graded in the fourth subject, so it has no class average.
  EXPECT_EQ(figures.pupils[3].lines[3].class_average, std::nullopt);
  EXPECT_EQ(figures.pupils[3].lines[0].rank, std::nullopt);
}

// french_decimal always prints two decimals after a comma. french_coefficient drops trailing zeros
// and the comma when nothing is left, so 1250 gives "12,50" and "12,5", and 200 gives "2,00" and
// "2".
TEST(ReportCardRules, FrenchNumbers) {
  struct Case {
    Hundredths value;
    const char* decimal;
    const char* coefficient;
  };
  const std::vector<Case> cases = {
      {1250, "12,50", "12,5"}, {200, "2,00", "2"}, {75, "0,75", "0,75"}, {5, "0,05", "0,05"}, {0, "0,00", "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(french_decimal(c.value), c.decimal);
    EXPECT_EQ(french_coefficient(c.value), c.coefficient);
  }
}

}  // namespace report_cards_rules_test
