#pragma once
// Report-card figures, computed from the subject averages of every pupil of a class for
// a period: subject ranks and class averages, the general average, the class rank and
// the mention. Pure: no database, no HTTP. Averages are whole hundredths (1250 = 12.50)
// on the grading policy's scale, so that ties and roundings are exact.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane::report_cards {

using Hundredths = std::int64_t;

// Competition ranking ("1, 2, 2, 4"): each value's rank is one more than the number of
// values strictly above it; a missing value has no rank.
std::vector<std::optional<int>> competition_ranks(const std::vector<std::optional<Hundredths>>& values);

// The mean of the values present, rounded half up to the hundredth; nullopt when none is.
std::optional<Hundredths> mean_of(const std::vector<std::optional<Hundredths>>& values);

struct WeightedAverage {
  Hundredths coefficient = 0;          // hundredths: 150 = 1.5
  std::optional<Hundredths> average;   // nullopt: the subject has no grade on the period
  bool optional = false;               // an optional subject (matière facultative)
};

// Σ coefficient × average / Σ coefficient over the subjects with an average, rounded half
// up to the hundredth; nullopt when no subject has one. A subject without a grade has its
// coefficient withdrawn. An optional subject only counts in the pupil's favour: it is
// added when its average is above the average of the compulsory subjects (all optional
// subjects count as ordinary ones when no compulsory subject has an average).
std::optional<Hundredths> general_average(const std::vector<WeightedAverage>& subjects);

// The mention for an average on a scale of `scale_max`, read on its /20 equivalent:
// ≥ 16 "Très bien", ≥ 14 "Bien", ≥ 12 "Assez bien", ≥ 10 "Passable", else "Insuffisant".
std::optional<std::string> mention(std::optional<Hundredths> average, int scale_max);

// ---- a whole class ----

struct SubjectInput {
  std::string course_id;
  Hundredths coefficient = 0;
  bool optional = false;
  // One entry per pupil, in the class's order.
  std::vector<std::optional<Hundredths>> averages;
};

struct LineFigures {
  std::optional<Hundredths> average;
  std::optional<int> rank;                   // among the graded pupils of the subject
  std::optional<Hundredths> class_average;   // of the graded pupils
};

struct PupilFigures {
  std::vector<LineFigures> lines;  // in the subjects' order
  std::optional<Hundredths> general_average;
  std::optional<int> rank;  // on the rounded general averages
  bool graded = false;      // at least one subject with an average
  std::optional<std::string> mention;
};

struct ClassFigures {
  std::vector<PupilFigures> pupils;  // in the class's order
  int ranked_count = 0;              // pupils with a general average
};

// Every pupil's figures. Each subject's `averages` must hold one entry per pupil.
ClassFigures class_figures(const std::vector<SubjectInput>& subjects, std::size_t pupils, int scale_max);

// "12,50": hundredths with a decimal comma and two decimals.
std::string french_decimal(Hundredths value);
// A coefficient without forced decimals: "2", "1,5", "0,75".
std::string french_coefficient(Hundredths value);

}  // namespace norvane::report_cards
