// Demo recruitment: the first school recruits teachers online this year, up to fifty
// applications, and asks each candidate for three documents.
#include "recruitment_settings/storage.hpp"
#include "registration_settings/documents.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "util/dates.hpp"

namespace norvane::recruitment_settings {

namespace {
// Seeds nothing when no academic year is current. Otherwise applications open 60 days before the
// year's first day at 08:00 and close 60 days after it at 18:00, with a cap of 50 applications and
// a welcome message.
void seed_recruitment(seed::DemoRun& run) {
  auto year = setup::current_academic_year(run.db);
  if (!year) return;
  const std::string school = seed::demo_school_id(run.db, seed::kFirstSchoolName);
  // day_number is dereferenced without a check, so the current year's start_date must be a
  // readable date.
  const auto first_day = *dates::day_number(year->start_date);
  Settings settings{true, dates::iso_date(first_day - 60) + "T08:00", dates::iso_date(first_day + 60) + "T18:00", 50,
                    "Bienvenue sur la plateforme de recrutement du Complexe Scolaire Les Lauréats. Déposez votre "
                    "candidature et les pièces demandées : nous vous répondrons sous quinze jours."};
  // save_settings upserts on school and year, so running this seed again leaves a single settings
  // row.
  save_settings(run.db, school, year->id, settings);

  struct Doc {
    const char* name;
    const char* description;
    bool required;
  };
  const Doc docs[] = {
      {"CV", "Curriculum vitae à jour", true},
      {"Diplôme", "Copie du diplôme le plus élevé", true},
      {"Casier judiciaire", "Extrait de moins de trois mois", true},
  };
  // Documents are inserted in array order, which becomes their list position. description_given is
  // set to true so that the description is stored.
  for (const auto& d : docs)
    registration_settings::insert_document(run.db, registration_settings::kTeacherDocuments, school, year->id,
                                           {d.name, true, std::string(d.description), d.required});
}
}  // namespace

void register_seed(seed::SeedPlan& plan) {
  // Listed together with the "schools" and "academic-years" steps, whose school and current year
  // seed_recruitment reads.
  plan.add({"teacher-recruitment-settings", {"schools", "academic-years"}, seed_recruitment});
}

}  // namespace norvane::recruitment_settings
