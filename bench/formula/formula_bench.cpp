// Evaluates the policy formulas 1,000,000 times each over a pupil's grades of a period
// (3 interrogations, 2 homeworks, 1 composition) and prints the rate. The formula is
// parsed once, as the service does for a whole class.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "grading/formula.hpp"

using namespace norvane::grading;

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 1'000'000;
  const std::vector<std::string> slugs = {"interro", "devoir", "composition"};
  const std::map<std::string, std::vector<GradeValue>> by_slug = {
      {"interro", {{12, 1}, {15.5, 1}, {9, 2}}}, {"devoir", {{8, 1}, {14, 1}}}, {"composition", {{11.25, 3}}}};
  std::vector<std::vector<GradeValue>> by_index;
  for (const auto& s : slugs) by_index.push_back(by_slug.at(s));

  const char* formulas[] = {"AVG(ALL)", "(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))",
                            "((AVG(interro) + devoir) / 2 + composition) / 2"};
  int failures = 0;
  std::printf("%-52s %8s %16s %12s\n", "formula", "form", "evaluations/s", "ns each");
  for (const char* text : formulas) {
    auto parsed = parse_formula(text, slugs);
    if (!parsed.formula) {
      std::printf("%s: %s\n", text, parsed.errors.front().c_str());
      return 1;
    }
    for (int indexed = 0; indexed < 2; ++indexed) {
      double checksum = 0;
      const auto start = std::chrono::steady_clock::now();
      for (long i = 0; i < iterations; ++i) {
        auto r = indexed ? evaluate_indexed(*parsed.formula, by_index, 20) : evaluate(*parsed.formula, by_slug, 20);
        checksum += r ? *r : 0;
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double rate = iterations / seconds;
      std::printf("%-52s %8s %16.0f %12.1f\n", text, indexed ? "indexed" : "by slug", rate, 1e9 / rate);
      if (checksum <= 0) ++failures;  // keeps the loop's work observable
    }
  }
  std::printf("%ld evaluations per line\n", iterations);
  return failures ? 1 : 0;
}
