/*
 * Builds the service's fixed academic catalogues and answers lookups in them. Each catalogue is a
 * function-local static, built on its first call and returned by reference, so pointers from the
 * find_* helpers stay valid for the whole run. levels() flattens cycles() in cycle order and
 * attaches labels from its own table. find_level, find_series and find_course share one linear
 * scan keyed by a pointer to member. level_template looks up the level's cycle and returns that
 * cycle's default syllabus, with a few per-level adjustments.
 */
#include "classrooms/catalogue.hpp"

#include <algorithm>
#include <map>

namespace norvane::classrooms {

namespace {
// The entry of a catalogue whose key (`code` or `id`) is `key`; nullptr when absent.
template <typename Entry, typename Key>
const Entry* find_in(const std::vector<Entry>& catalogue, Key Entry::*key, const std::string& value) {
  // The first match wins. A pointer to member lets this one helper search Level::code,
  // Series::code and Course::id alike.
  for (const auto& entry : catalogue)
    if (entry.*key == value) return &entry;
  return nullptr;
}
}  // namespace

const std::vector<Cycle>& cycles() {
  // C++ builds a function-local static once, even under concurrent first calls, so every caller
  // shares the same vector.
  static const std::vector<Cycle> all = {
      {"MATERNELLE", "Maternelle", {"M1", "M2"}},
      {"PRIMAIRE", "Primaire", {"CI", "CP", "CE1", "CE2", "CM1", "CM2"}},
      {"COLLEGE", "Collège", {"6e", "5e", "4e", "3e"}},
      {"LYCEE", "Lycée", {"2nde", "1ere", "Tle"}},
      {"LICENCE", "Licence", {"L1", "L2", "L3", "BACH"}},
      {"MASTER", "Master", {"MAS1", "MAS2"}},
  };
  return all;
}

const std::vector<Level>& levels() {
  static const std::vector<Level> all = [] {
    // at() throws std::out_of_range if a cycle lists a code that has no label here, so each new
    // level code needs an entry. The output order comes from cycles(), not from this
    // alphabetically sorted map.
    const std::map<std::string, std::string> labels = {
        {"M1", "Maternelle 1"}, {"M2", "Maternelle 2"}, {"CI", "CI"},         {"CP", "CP"},
        {"CE1", "CE1"},         {"CE2", "CE2"},         {"CM1", "CM1"},       {"CM2", "CM2"},
        {"6e", "6ème"},         {"5e", "5ème"},         {"4e", "4ème"},       {"3e", "3ème"},
        {"2nde", "Seconde"},    {"1ere", "Première"},   {"Tle", "Terminale"}, {"L1", "Licence 1"},
        {"L2", "Licence 2"},    {"L3", "Licence 3"},    {"BACH", "Bachelor"}, {"MAS1", "Master 1"},
        {"MAS2", "Master 2"}};
    std::vector<Level> out;
    // Only the LYCEE levels (2nde, 1ere, Tle) get requires_series set to true.
    for (const auto& cycle : cycles())
      for (const auto& code : cycle.levels)
        out.push_back({code, labels.at(code), cycle.code, cycle.code == "LYCEE"});
    return out;
  }();
  return all;
}

const Level* find_level(const std::string& code) { return find_in(levels(), &Level::code, code); }

const std::vector<Series>& series_catalogue() {
  // Every series lists exactly the three lycée levels, so series_fits_level accepts them only
  // there.
  static const std::vector<std::string> lycee = {"2nde", "1ere", "Tle"};
  static const std::vector<Series> all = {
      {"A1", "Lettres et langues", "LITTERAIRE", "Littéraire", lycee},
      {"A2", "Lettres et sciences humaines", "LITTERAIRE", "Littéraire", lycee},
      {"B", "Sciences économiques et sociales", "ECONOMIQUE", "Économique", lycee},
      {"C", "Mathématiques et sciences physiques", "SCIENTIFIQUE", "Scientifique", lycee},
      {"D", "Mathématiques et sciences de la nature", "SCIENTIFIQUE", "Scientifique", lycee},
      {"E", "Mathématiques et techniques", "TECHNIQUE_INDUSTRIELLE", "Technique industrielle", lycee},
      {"F1", "Construction mécanique", "TECHNIQUE_INDUSTRIELLE", "Technique industrielle", lycee},
      {"F2", "Électronique", "TECHNIQUE_INDUSTRIELLE", "Technique industrielle", lycee},
      {"F3", "Électrotechnique", "TECHNIQUE_INDUSTRIELLE", "Technique industrielle", lycee},
      {"F4", "Génie civil", "TECHNIQUE_INDUSTRIELLE", "Technique industrielle", lycee},
      {"G1", "Techniques administratives", "TECHNIQUE_TERTIAIRE", "Technique tertiaire", lycee},
      {"G2", "Techniques quantitatives de gestion", "TECHNIQUE_TERTIAIRE", "Technique tertiaire", lycee},
      {"G3", "Techniques commerciales", "TECHNIQUE_TERTIAIRE", "Technique tertiaire", lycee},
  };
  return all;
}

const Series* find_series(const std::string& code) { return find_in(series_catalogue(), &Series::code, code); }

bool series_fits_level(const Series& series, const std::string& level) {
  // Example: series D with "Tle" gives true and with "3e" gives false. A series with an empty list
  // would fit any level.
  return series.levels.empty() || std::find(series.levels.begin(), series.levels.end(), level) != series.levels.end();
}

const std::vector<Course>& course_catalogue() {
  static const std::vector<Course> all = [] {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"FRA", "Français"},
        {"MATH", "Mathématiques"},
        {"PCT", "Physique-Chimie-Technologie"},
        {"SVT", "Sciences de la Vie et de la Terre"},
        {"HG", "Histoire-Géographie"},
        {"ANG", "Anglais"},
        {"PHILO", "Philosophie"},
        {"EPS", "Éducation Physique et Sportive"},
        {"ESP", "Espagnol"},
        {"ALL", "Allemand"},
        {"ECO", "Économie"},
        {"INFO", "Informatique"},
        {"EA", "Éducation artistique"},
        {"COND", "Conduite"},
        {"LECT", "Lecture"},
        {"EXPR", "Expression écrite"},
        {"EST", "Éducation scientifique et technologique"},
        {"ES", "Éducation sociale"},
        {"ECM", "Éducation civique et morale"},
        {"LAT", "Latin"},
        {"COMPTA", "Comptabilité"},
        {"DROIT", "Droit"},
        {"TECHNO", "Technologie"},
        {"DESSIN", "Dessin technique"},
        {"MUS", "Musique"},
        {"EVEIL", "Éveil"},
    };
    std::vector<Course> out;
    // id and code are both the catalogue code, so find_course(id) matches on that code.
    for (const auto& [code, name] : rows) out.push_back({code, name, code});
    return out;
  }();
  return all;
}

const Course* find_course(const std::string& id) { return find_in(course_catalogue(), &Course::id, id); }

std::vector<SyllabusLine> level_template(const std::string& level) {
  // An unknown level code has no cycle and gets an empty syllabus.
  const Level* l = find_level(level);
  if (!l) return {};
  // Coefficients are in hundredths: 100 stands for 1 and 200 for 2.
  if (l->cycle == "MATERNELLE") return {{"EVEIL", 100}, {"LECT", 100}, {"EA", 100}, {"COND", 100}};
  if (l->cycle == "PRIMAIRE")
    return {{"FRA", 200}, {"LECT", 100}, {"MATH", 200}, {"EST", 100}, {"ES", 100},
            {"EA", 100},  {"EPS", 100},  {"COND", 100}};
  if (l->cycle == "COLLEGE") {
    std::vector<SyllabusLine> out = {{"FRA", 200}, {"ANG", 100}, {"MATH", 200}, {"SVT", 200},
                                     {"HG", 200},  {"EPS", 100}, {"COND", 100}};
    // For 4e and 3e, PCT goes in at index 3, after MATH and before SVT, and optional ESP goes
    // last. 3e gives FRA, ANG, MATH, PCT, SVT, HG, EPS, COND, ESP.
    if (level == "4e" || level == "3e") {
      out.insert(out.begin() + 3, {"PCT", 200});
      out.push_back({"ESP", 100, true});
    }
    return out;
  }
  if (l->cycle == "LYCEE") {
    std::vector<SyllabusLine> out = {{"FRA", 300}, {"ANG", 200}, {"MATH", 400}, {"PCT", 400},
                                     {"SVT", 300}, {"HG", 200},  {"EPS", 100},  {"COND", 100}};
    // For 1ere and Tle, PHILO goes in at index 1, right after FRA.
    if (level != "2nde") out.insert(out.begin() + 1, {"PHILO", 200});
    return out;
  }
  // The LICENCE and MASTER levels reach this line and have no default syllabus.
  return {};
}

}  // namespace norvane::classrooms
