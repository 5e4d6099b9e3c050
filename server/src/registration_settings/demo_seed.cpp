// Demo enrolment settings: the first school registers online around the start of the
// year in progress, keeps its accounts on the platform, and asks for four documents.
// The second school has configured nothing yet.
#include "registration_settings/documents.hpp"
#include "registration_settings/storage.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "util/dates.hpp"

namespace norvane::registration_settings {

namespace {
void seed_settings(seed::DemoRun& run) {
  auto year = setup::current_academic_year(run.db);
  if (!year) return;
  const std::string school = seed::demo_school_id(run.db, seed::kFirstSchoolName);
  const auto first_day = *dates::day_number(year->start_date);
  Settings settings{true, false, true, dates::iso_date(first_day - 30) + "T08:00",
                    dates::iso_date(first_day + 30) + "T18:00"};
  save_settings(run.db, school, year->id, settings);

  struct Doc {
    const char* name;
    const char* description;
    bool required;
  };
  const Doc docs[] = {
      {"Acte de naissance", "Copie certifiée conforme de l'acte de naissance", true},
      {"Bulletin de l'année précédente", "Les bulletins des trois trimestres", true},
      {"Photos d'identité", "Deux photos récentes", false},
      {"Certificat de vaccination", nullptr, true},
  };
  for (const auto& d : docs) {
    DocumentFields fields{d.name, true, d.description ? std::optional<std::string>(d.description) : std::nullopt,
                          d.required};
    insert_document(run.db, kPupilDocuments, school, year->id, fields);
  }
}
}  // namespace

void register_seed(seed::SeedPlan& plan) {
  plan.add({"registration-settings", {"schools", "academic-years"}, seed_settings});
}

}  // namespace norvane::registration_settings
