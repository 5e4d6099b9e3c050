// Demo parents, on top of those the enrolment seed records with the pupils: every parent
// gets its account (no usable password, as for a parent recorded at the office), some
// have an unknown smartphone, some pupils have a second parent, and a guardian answers
// for three pupils of the school.
#include "app/settings.hpp"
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

// The domain of the internal addresses: the service's, as configured where the seed runs.
std::string seed_mail_domain() {
  Settings settings;
  settings.load_environment();
  return mail_domain(settings.effective_public_url());
}

void seed_parents(seed::DemoRun& run) {
  auto& db = run.db;
  const std::string school = seed::demo_school_id(db, seed::kFirstSchoolName);
  const std::string domain = seed_mail_domain();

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
    link_pupil(db, pupils[i].text("id"), record_parent(db, school, p, domain).id);
  }

  // A grandmother who answers for three pupils.
  if (pupils.size() > 40) {
    enrolment::NewParent guardian{"4999000017", "Agbangla", "Hortense", "229096554433", std::nullopt, false};
    const std::string id = record_parent(db, school, guardian, domain, kKindGuardian).id;
    for (std::size_t i : {5u, 22u, 39u}) link_pupil(db, pupils[i].text("id"), id);
  }

  // Every parent recorded with the pupils gets its account; for one in five the office
  // never learnt whether it has a smartphone.
  const auto parents = db.query("SELECT id FROM parents ORDER BY npi");
  for (std::size_t i = 0; i < parents.size(); ++i) {
    const std::string id = parents[i].text("id");
    ensure_parent_account(db, id, domain);
    if (i % 5 == 2) set_smartphone(db, id, std::nullopt);
  }
}

}  // namespace

void register_seed(seed::SeedPlan& plan) { plan.add({"parents", {"enrolment", "accounts"}, seed_parents}); }

}  // namespace norvane::parents
