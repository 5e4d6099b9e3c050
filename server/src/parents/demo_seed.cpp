// Demo parents, on top of those the enrolment seed records with the pupils: some have an
// unknown smartphone, some pupils have a second parent, and a guardian answers for three
// pupils of the school. Demo parents have no account (a parent account has no area in
// this client and cannot be shown); the service makes one for each parent it records.
#include "parents/rules.hpp"
#include "parents/storage.hpp"
#include "seed/demo.hpp"

namespace norvane::parents {

namespace {

const std::vector<const char*> kMothers = {"Adjoua",    "Blandine", "Carine", "Denise",  "Edwige", "Félicité",
                                           "Gisèle",    "Huguette", "Irène",  "Josiane", "Laure",  "Marcelline",
                                           "Nadège",    "Odile",    "Pélagie", "Rosine", "Solange", "Victoire"};
const std::vector<const char*> kMaidenNames = {"Houénou", "Akakpo", "Dègbo", "Fassinou", "Gnonlonfoun",
                                               "Kpossou", "Tognon", "Zinsou", "Hounyo",  "Alapini"};

void seed_parents(seed::DemoRun& run) {
  auto& db = run.db;
  const std::string school = seed::demo_school_id(db, seed::kFirstSchoolName);

  // A second parent for every seventh pupil of the school, with a smartphone or not.
  const auto pupils = db.query(
      "SELECT DISTINCT s.id AS id, s.id_number AS id_number FROM students s "
      "JOIN registrations r ON r.student_id = s.id WHERE r.school_id = ? ORDER BY s.id_number",
      {school});
  for (std::size_t i = 0; i < pupils.size(); i += 7) {
    enrolment::NewParent p;
    p.npi = std::to_string(4000000000LL + static_cast<long long>(i) * 31);
    p.lastname = kMaidenNames[(i / 7) % kMaidenNames.size()];
    p.firstname = kMothers[(i / 7) % kMothers.size()];
    p.phone = "2290" + std::to_string(97000000 + i * 211);
    if (i % 3 == 0) p.email = "mere" + std::to_string(i) + "@exemple.bj";
    p.has_smartphone = i % 2 == 0;
    link_pupil(db, pupils[i].text("id"), enrolment::parent_by_npi_or_new(db, school, p));
  }

  // A grandmother who answers for three pupils.
  if (pupils.size() > 40) {
    enrolment::NewParent guardian{"4999000017", "Agbangla", "Hortense", "229096554433", std::nullopt, false};
    const std::string id = enrolment::parent_by_npi_or_new(db, school, guardian);
    db.execute("UPDATE parents SET kind = ? WHERE id = ?", {kKindGuardian, id});
    for (std::size_t i : {5u, 22u, 39u}) link_pupil(db, pupils[i].text("id"), id);
  }

  // For one parent in five the office never learnt whether it has a smartphone.
  const auto parents = db.query("SELECT id FROM parents ORDER BY npi");
  for (std::size_t i = 2; i < parents.size(); i += 5) set_smartphone(db, parents[i].text("id"), std::nullopt);
}

}  // namespace

void register_seed(seed::SeedPlan& plan) { plan.add({"parents", {"enrolment"}, seed_parents}); }

}  // namespace norvane::parents
