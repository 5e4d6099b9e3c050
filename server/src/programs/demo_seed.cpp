// Demo programmes: in the first school, the class the demo teacher teaches most gets a
// programme for the demo teacher's course and for a second course of another teacher,
// with chapters, durations and sub-items. The completed sessions of each (class, course),
// when there are any, tick its leaves in date order, each programme at its own pace, so
// that the progress and pacing views show real figures.
#include <cmath>
#include <string>
#include <vector>

#include "programs/storage.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "timetables/demo_week.hpp"

namespace norvane::programs {

namespace {

struct ChapterPlan {
  const char* title;
  std::int64_t hours;
  std::vector<const char*> parts;  // empty: the chapter is a leaf
};

struct CoursePlan {
  const char* course_id;
  double leaves_per_session;  // below 1: a leaf spans several sessions
  std::vector<ChapterPlan> chapters;
};

const std::vector<CoursePlan>& plans() {
  static const std::vector<CoursePlan> all = {
      {"MATH",
       0.75,
       {{"Suites numériques", 12, {"Raisonnement par récurrence", "Suites arithmétiques et géométriques",
                                   "Limites de suites", "Suites monotones et convergence"}},
        {"Limites et continuité", 10, {"Limites de fonctions", "Asymptotes", "Théorème des valeurs intermédiaires"}},
        {"Dérivation", 14, {"Nombre dérivé et tangente", "Dérivées usuelles", "Sens de variation",
                            "Problèmes d'optimisation"}},
        {"Logarithme et exponentielle", 12, {"Fonction exponentielle", "Fonction logarithme népérien",
                                             "Équations et inéquations"}},
        {"Probabilités", 10, {"Probabilités conditionnelles", "Variables aléatoires", "Loi binomiale"}},
        {"Révisions générales", 6, {}}}},
      {"FRA",
       0.5,
       {{"Méthodologie du commentaire composé", 10, {"Lecture analytique", "Plan et problématique", "Rédaction"}},
        {"Le roman africain", 12, {"Étude d'une œuvre intégrale", "Les personnages", "Thèmes et contexte"}},
        {"La dissertation littéraire", 10, {"Analyse du sujet", "Construction de l'argumentation",
                                            "Introduction et conclusion"}},
        {"La poésie de la négritude", 8, {"Senghor et Césaire", "Figures de style"}},
        {"Le théâtre", 8, {}}}},
      {"PCT",
       0.5,
       {{"Cinématique du point", 10, {"Vecteurs position, vitesse et accélération", "Mouvements rectilignes",
                                      "Mouvement circulaire"}},
        {"Dynamique", 12, {"Lois de Newton", "Applications des lois de Newton"}},
        {"Énergie mécanique", 8, {"Travail et puissance", "Conservation de l'énergie"}},
        {"Chimie organique", 12, {"Alcools", "Acides carboxyliques", "Estérification"}},
        {"Travaux pratiques", 6, {}}}},
      {"SVT",
       0.5,
       {{"La cellule", 8, {"Structure de la cellule", "Division cellulaire"}},
        {"Génétique", 12, {"Transmission des caractères", "Brassage génétique", "Exercices de génétique"}},
        {"Immunologie", 10, {"Le soi et le non-soi", "Réponse immunitaire"}},
        {"Géologie", 8, {}}}},
      {"ANG",
       0.5,
       {{"Grammar review", 8, {"Tenses", "Modals", "Reported speech"}},
        {"Reading comprehension", 10, {"Newspaper articles", "Short stories"}},
        {"Essay writing", 8, {"Paragraph structure", "Argumentative essay"}},
        {"Oral expression", 6, {}}}},
      {"HG",
       0.5,
       {{"Les indépendances africaines", 10, {"Causes et acteurs", "Le cas du Dahomey"}},
        {"Le monde depuis 1945", 12, {"La guerre froide", "La décolonisation", "Le monde actuel"}},
        {"Géographie du Bénin", 10, {"Population", "Économie"}},
        {"Méthodes: croquis et commentaire", 6, {}}}},
  };
  return all;
}

const CoursePlan* plan_of(const std::string& course_id) {
  for (const auto& p : plans())
    if (course_id == p.course_id) return &p;
  return nullptr;
}

// The programme of the course for the class, its items, and the ticks of its sessions.
void seed_program(store::Database& db, const std::string& school_id, const std::string& classroom_id,
                  const std::string& year_id, const CoursePlan& plan) {
  auto opened = open_program(db, school_id, classroom_id, plan.course_id, year_id,
                             std::string("Programme officiel de l'année, adapté au rythme de la classe."));
  if (!opened.created) return;
  const std::string& program_id = opened.program.id;
  std::vector<std::string> leaves;
  for (const auto& chapter : plan.chapters) {
    const std::string chapter_id = add_item(db, program_id, std::nullopt, chapter.title);
    set_expected_hours(db, chapter_id, chapter.hours);
    if (chapter.parts.empty()) leaves.push_back(chapter_id);
    for (const auto* part : chapter.parts) leaves.push_back(add_item(db, program_id, chapter_id, part));
  }
  // Each completed session, in date order, covers the leaf its pace has reached.
  std::size_t k = 0;
  for (const auto& row : db.query(
           "SELECT s.id AS id FROM class_sessions s JOIN timetable_slots t ON t.id = s.timetable_slot_id "
           "WHERE s.classroom_id = ? AND s.course_id = ? AND t.academic_year_id = ? AND s.status = 'completed' "
           "ORDER BY s.session_date, t.start_minute, s.id",
           {classroom_id, plan.course_id, year_id})) {
    const auto leaf = std::min(leaves.size() - 1, static_cast<std::size_t>(std::floor(k * plan.leaves_per_session)));
    replace_session_ticks(db, row.text("id"), {leaves[leaf]});
    ++k;
  }
}

void seed_programs(seed::DemoRun& run) {
  auto& db = run.db;
  auto year = setup::current_academic_year(db);
  if (!year) return;
  const std::string school_id = seed::demo_school_id(db, seed::kFirstSchoolName);
  // The class and course the demo teacher teaches most (a host slot, where sessions are held).
  auto main = db.query_one(
      "SELECT t.classroom_id AS classroom_id, t.course_id AS course_id, COUNT(*) AS n FROM timetable_slots t "
      "JOIN memberships m ON m.id = t.membership_id JOIN users u ON u.id = m.user_id "
      "WHERE u.email = ? AND t.school_id = ? AND t.academic_year_id = ? AND t.deleted_at IS NULL "
      "AND t.host_slot_id IS NULL GROUP BY t.classroom_id, t.course_id ORDER BY n DESC, t.classroom_id, t.course_id "
      "LIMIT 1",
      {timetables::kDemoTeacherEmail, school_id, year->id});
  if (!main) return;
  const std::string classroom_id = main->text("classroom_id");
  const std::string first_course = main->text("course_id");
  std::vector<const CoursePlan*> chosen;
  if (const auto* p = plan_of(first_course)) chosen.push_back(p);
  // A second course of the class, taught by someone else, among those with a plan.
  for (const auto& p : plans()) {
    if (chosen.size() >= 2) break;
    if (p.course_id == first_course) continue;
    if (db.query_one("SELECT id FROM timetable_slots WHERE classroom_id = ? AND course_id = ? AND academic_year_id = ? "
                     "AND deleted_at IS NULL LIMIT 1",
                     {classroom_id, p.course_id, year->id}))
      chosen.push_back(&p);
  }
  for (const auto* p : chosen) seed_program(db, school_id, classroom_id, year->id, *p);
}

}  // namespace

void register_seed(seed::SeedPlan& plan) {
  // Runs after the demo's class sessions so that their ticks give the views real data.
  plan.add({"programmes", {"timetables", "sessions"}, seed_programs});
}

}  // namespace norvane::programs
