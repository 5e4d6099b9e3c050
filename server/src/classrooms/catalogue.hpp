#pragma once
// The service's catalogues of the academic organisation: cycles and levels, the
// secondary series, the usual subjects and the default syllabus of each level. They are
// constants of the service (no screen changes them); schools choose among them.
#include <optional>
#include <string>
#include <vector>

namespace norvane::classrooms {

struct Cycle {
  std::string code;   // "COLLEGE"
  std::string label;  // "Collège"
  std::vector<std::string> levels;
};

struct Level {
  std::string code;   // "Tle"
  std::string label;  // "Terminale"
  std::string cycle;  // "LYCEE"
  bool requires_series = false;
};

struct Series {
  std::string code;  // "D"
  std::string label;
  std::string category;  // "SCIENTIFIQUE"
  std::string category_label;
  std::vector<std::string> levels;  // empty: every level
};

struct Course {
  std::string id;  // stable: the code
  std::string name;
  std::string code;
};

struct SyllabusLine {
  std::string course_id;
  int coefficient_hundredths;  // 150 = 1.5
  bool optional = false;
};

// Cycles in their display order, each with its levels in order.
const std::vector<Cycle>& cycles();
const std::vector<Level>& levels();  // every level, in cycle order
const Level* find_level(const std::string& code);
const std::vector<Series>& series_catalogue();
const Series* find_series(const std::string& code);
// A series is offered for a level when its level list is empty or holds the level.
bool series_fits_level(const Series& series, const std::string& level);
const std::vector<Course>& course_catalogue();
const Course* find_course(const std::string& id);
// The default syllabus of a level (empty for a level without one).
std::vector<SyllabusLine> level_template(const std::string& level);

}  // namespace norvane::classrooms
