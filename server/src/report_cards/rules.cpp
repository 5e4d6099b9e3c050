/*
 * Integer arithmetic behind the report-card figures: half-up division, competition ranks, means of
 * the present values, the general average, the mention and French number formatting. class_figures
 * drives the rest: for each subject it ranks the pupils and takes the class mean, then builds each
 * pupil's weighted list, general average and mention, and last ranks the general averages. Every
 * value is in hundredths, so each division goes through the one rounding rule and ties compare
 * exactly.
 */
#include "report_cards/rules.hpp"

namespace norvane::report_cards {

namespace {
// n / d rounded half up, for n ≥ 0 and d > 0.
Hundredths divide_rounded(std::int64_t n, std::int64_t d) { return (2 * n + d) / (2 * d); }

// weighted is coefficient hundredths times average hundredths, so dividing by the summed
// coefficients gives hundredths again: coefficients 200 and 100 with averages 1000 and 1300 give
// 330000 / 300 = 1100.
struct Sum {
  std::int64_t weighted = 0;  // Σ coefficient × average (hundredths²)
  std::int64_t weights = 0;   // Σ coefficient
  void add(const WeightedAverage& s) {
    weighted += s.coefficient * *s.average;
    weights += s.coefficient;
  }
  std::optional<Hundredths> value() const {
    // A total weight of zero means no subject counted, so there is no average rather than a
    // division by zero.
    if (weights <= 0) return std::nullopt;
    return divide_rounded(weighted, weights);
  }
};
}  // namespace

// Each present value is compared with every other, so the cost grows with the square of the
// pupils; {1500, 1200, 1500, none} gives ranks 1, 3, 1 and none.
std::vector<std::optional<int>> competition_ranks(const std::vector<std::optional<Hundredths>>& values) {
  std::vector<std::optional<int>> ranks(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i]) continue;
    int above = 0;
    for (const auto& other : values)
      if (other && *other > *values[i]) ++above;
    ranks[i] = above + 1;
  }
  return ranks;
}

std::optional<Hundredths> mean_of(const std::vector<std::optional<Hundredths>>& values) {
  std::int64_t sum = 0, count = 0;
  for (const auto& v : values)
    if (v) {
      sum += *v;
      ++count;
    }
  if (count == 0) return std::nullopt;
  return divide_rounded(sum, count);
}

std::optional<Hundredths> general_average(const std::vector<WeightedAverage>& subjects) {
  Sum compulsory;
  for (const auto& s : subjects)
    if (s.average && !s.optional && s.coefficient > 0) compulsory.add(s);
  const auto base = compulsory.value();
  // Each optional subject is compared on its own with the compulsory base, not with the running
  // total, and only when strictly above it; with no base every graded optional subject is added.
  Sum all = compulsory;
  for (const auto& s : subjects)
    if (s.average && s.optional && s.coefficient > 0 && (!base || *s.average > *base)) all.add(s);
  return all.value();
}

std::optional<std::string> mention(std::optional<Hundredths> average, int scale_max) {
  if (!average || scale_max <= 0) return std::nullopt;
  // average / scale_max ≥ threshold / 20, in integers.
  const std::int64_t on_twenty = *average * 20;
  // Read on a scale of 10, an average of 800 gives 16000 ≥ 16 × 100 × 10 = 16000, so "Très bien".
  auto at_least = [&](int threshold) { return on_twenty >= static_cast<std::int64_t>(threshold) * 100 * scale_max; };
  if (at_least(16)) return "Très bien";
  if (at_least(14)) return "Bien";
  if (at_least(12)) return "Assez bien";
  if (at_least(10)) return "Passable";
  return "Insuffisant";
}

ClassFigures class_figures(const std::vector<SubjectInput>& subjects, std::size_t pupils, int scale_max) {
  ClassFigures out;
  out.pupils.resize(pupils);
  for (auto& p : out.pupils) p.lines.resize(subjects.size());
  for (std::size_t s = 0; s < subjects.size(); ++s) {
    const auto& averages = subjects[s].averages;
    const auto ranks = competition_ranks(averages);
    const auto class_average = mean_of(averages);
    // A subject whose averages vector is shorter than the pupil count leaves the later pupils'
    // lines with no average, rank or class average.
    for (std::size_t i = 0; i < pupils && i < averages.size(); ++i)
      out.pupils[i].lines[s] = {averages[i], ranks[i], class_average};
  }
  std::vector<std::optional<Hundredths>> generals(pupils);
  for (std::size_t i = 0; i < pupils; ++i) {
    auto& p = out.pupils[i];
    std::vector<WeightedAverage> weighted;
    weighted.reserve(subjects.size());
    for (std::size_t s = 0; s < subjects.size(); ++s) {
      weighted.push_back({subjects[s].coefficient, p.lines[s].average, subjects[s].optional});
      // A pupil is graded as soon as one subject has an average, even one whose coefficient is
      // zero and so weighs nothing in the general average.
      if (p.lines[s].average) p.graded = true;
    }
    p.general_average = general_average(weighted);
    p.mention = mention(p.general_average, scale_max);
    generals[i] = p.general_average;
    if (p.general_average) ++out.ranked_count;
  }
  // Ranks come from the general averages already rounded to the hundredth, so pupils equal after
  // rounding share a rank.
  const auto ranks = competition_ranks(generals);
  for (std::size_t i = 0; i < pupils; ++i) out.pupils[i].rank = ranks[i];
  return out;
}

std::string french_decimal(Hundredths value) {
  const bool negative = value < 0;
  const std::int64_t v = negative ? -value : value;
  std::string cents = std::to_string(v % 100);
  if (cents.size() < 2) cents = "0" + cents;
  return (negative ? "-" : "") + std::to_string(v / 100) + "," + cents;
}

std::string french_coefficient(Hundredths value) {
  std::string text = french_decimal(value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == ',') text.pop_back();
  return text;
}

}  // namespace norvane::report_cards
