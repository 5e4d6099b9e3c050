// Demo enrolment: about 300 pupils in the first school's classes, named from small lists
// of Beninese family names and French and Beninese given names, most with a parent;
// registrations for the year in progress, and for the returning pupils last year's in the
// class below (the Terminale D class opens without pupils, so that it can still be
// deleted or reorganised); a few cancelled or transferred; payments by every method across the
// months since the start of the year (some pupils settled, some late, a few paid today
// at the cashier's desk) and one moratorium. Everything is derived from the pupil's
// number: the same demo every time, but for dates after today, which move to today.
#include <algorithm>

#include "classrooms/storage.hpp"
#include "enrolment/rules.hpp"
#include "enrolment/storage.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "setup/schools.hpp"
#include "util/clock.hpp"
#include "util/dates.hpp"

namespace norvane::enrolment {

namespace {

const std::vector<const char*> kLastnames = {
    "Adjovi", "Agbodjan", "Ahouandjinou", "Akpovi",     "Amoussou",   "Assogba",   "Azonhiho", "Bio",
    "Chabi",  "Dossou",   "Gbaguidi",     "Hounsou",    "Houngbédji", "Kiki",      "Kossou",   "Lokossou",
    "Mensah", "Noudéhou", "Quenum",       "Sossou",     "Tchibozo",   "Yessoufou", "Zannou",   "Dansou",
    "Fagla",  "Glèlè",    "Hounkpè",      "Medjigbodo", "Oké",        "Sagbo",     "Tossa",    "Vodounon"};
const std::vector<const char*> kFirstnames = {
    "Koffi",      "Afi",        "Mawuli",   "Sènan", "Rachidatou", "Ismaël",    "Océane",  "Jean-Baptiste", "Élodie",
    "Gérard",     "Nafissatou", "Bienvenu", "Chloé", "Émile",      "Fifamè",    "Hospice", "Inès",          "Jérôme",
    "Kadidjatou", "Léonce",     "Mariette", "Noël",  "Orphée",     "Prisca",    "Romaric", "Sandrine",      "Thierry",
    "Ursule",     "Victorin",   "Yasmine",  "Zoé",   "Aïcha",      "Dieudonné", "Fréjus",  "Gloria",        "Hermann"};
const std::vector<const char*> kPlaces = {"Cotonou, Bénin", "Porto-Novo, Bénin", "Abomey-Calavi, Bénin",
                                          "Parakou, Bénin", "Ouidah, Bénin",     "Bohicon, Bénin",
                                          "Lokossa, Bénin", "Lomé, Togo"};
constexpr int kPupils = 300;

// Typical age of a pupil entering each level, for birth dates.
int entry_age(const std::string& level) {
  const std::vector<std::pair<const char*, int>> ages = {
      {"M1", 3},  {"M2", 4},  {"CI", 6},  {"CP", 7},  {"CE1", 8},   {"CE2", 9},   {"CM1", 10}, {"CM2", 11},
      {"6e", 12}, {"5e", 13}, {"4e", 14}, {"3e", 15}, {"2nde", 16}, {"1ere", 17}, {"Tle", 18}};
  for (const auto& [code, age] : ages)
    if (level == code) return age;
  return 10;
}

std::string user_id_of(store::Database& db, const char* email) {
  auto row = db.query_one("SELECT id FROM users WHERE email = ?", {email});
  return row ? row->text("id") : std::string();
}

// An instant of the day `day` (a day number) at `minute` of school time (UTC+1).
std::string instant(std::int64_t day, int minute) { return clock::iso_utc(day * 86400 + (minute - 60) * 60); }

void seed_enrolment(seed::DemoRun& run) {
  auto& db = run.db;
  auto current = setup::current_academic_year(db);
  if (!current) return;
  std::optional<setup::AcademicYear> previous;
  for (const auto& y : setup::list_academic_years(db))
    if (y.start_year == current->start_year - 1) previous = y;
  const std::string school = seed::demo_school_id(db, seed::kFirstSchoolName);
  auto classes = classrooms::list_classrooms(db, school, "", std::nullopt, 0).items;
  std::erase_if(classes, [](const classrooms::Classroom& c) {
    return c.identity.level == "Tle" && c.identity.series == std::optional<std::string>("D");
  });
  if (classes.empty()) return;
  const std::string cashier = user_id_of(db, "caissier@demo.norvane.test");
  const std::string secretary = user_id_of(db, "secretaire@demo.norvane.test");
  const std::int64_t today = *dates::day_number(setup::school_today(db, school));
  const std::int64_t year_start = *dates::day_number(current->start_date);
  const char* methods[] = {"cash", "momo", "cash", "bank_transfer", "cash", "check", "momo"};
  int payment_count = 0;

  std::string parent_id;
  for (int i = 0; i < kPupils; ++i) {
    const std::size_t class_index = static_cast<std::size_t>(i) % classes.size();
    const auto& classroom = classes[class_index];
    const std::string level = classroom.identity.level;
    NewStudent s;
    s.lastname = kLastnames[(static_cast<std::size_t>(i) * 7 + i / 32) % kLastnames.size()];
    s.firstname = kFirstnames[(static_cast<std::size_t>(i) * 11 + i / 36) % kFirstnames.size()];
    const int age = entry_age(level);
    s.birth_at =
        dates::iso_date(*dates::day_number(std::to_string(current->start_year - age) + "-01-01") + (i * 37) % 365);
    s.birth_in = kPlaces[static_cast<std::size_t>(i) % kPlaces.size()];
    if (i % 9 == 0) s.phone = "2299" + std::to_string(7000000 + i * 13);
    if (i % 2 == 0) s.educmaster_number = "EM" + std::to_string(current->start_year - 1) + std::to_string(100000 + i);
    // Returning pupils entered a year earlier, in the class listed before this one.
    const bool returning = previous && class_index > 0 && i % 5 < 2;
    const auto& entry_year = returning ? *previous : *current;
    Student pupil = insert_student(db, s, entry_year.start_year);
    if (returning)
      insert_registration(db, school, previous->id, classes[class_index - 1].id, pupil.id, previous->start_date);

    // Siblings: every fourth pupil shares the parent of the one before.
    if (i % 10 != 7) {
      if (i % 4 != 1 || parent_id.empty()) {
        NewParent p;
        p.npi = std::to_string(3000000000LL + i * 17);
        p.lastname = s.lastname;
        p.firstname = kFirstnames[(static_cast<std::size_t>(i) * 5 + 3) % kFirstnames.size()];
        p.phone = "2290" + std::to_string(61000000 + i * 101);
        if (i % 3 == 0) p.email = "parent" + std::to_string(i) + "@exemple.bj";
        p.has_smartphone = i % 3 != 2;
        parent_id = parent_by_npi_or_new(db, school, p);
      }
      link_parent(db, pupil.id, parent_id);
    }

    const std::int64_t registered = std::min(today, year_start - 20 + (i * 3) % 40);
    const std::string reg_id =
        insert_registration(db, school, current->id, classroom.id, pupil.id, dates::iso_date(registered));
    if (i % 97 == 13) db.execute("UPDATE registrations SET status = 'cancelled' WHERE id = ?", {reg_id});
    if (i % 113 == 50) db.execute("UPDATE registrations SET status = 'transferred' WHERE id = ?", {reg_id});

    // Payments: what share of the year's fees this pupil has paid, over one to three
    // payments spread from registration to today.
    auto r = find_registration(db, reg_id);
    const std::int64_t fee = total_fee(r->charges);
    if (fee <= 0 || r->status != "active") continue;
    std::int64_t target = 0;
    switch (i % 6) {
      case 0:
      case 3: target = fee; break;                          // settled
      case 1: target = fee * 2 / 3 / 1000 * 1000; break;    // on time so far
      case 2: target = r->charges.registration_fee; break;  // late: only the registration fee
      case 4: target = (fee / 3) / 500 * 500; break;        // late
      case 5: target = 0; break;                            // nothing yet
    }
    const int parts = target == 0 ? 0 : 1 + i % 3;
    std::int64_t left = target;
    for (int k = 0; k < parts && left > 0; ++k) {
      const std::int64_t amount = k == parts - 1 ? left : std::max<std::int64_t>(left / (parts - k) / 500 * 500, 500);
      left -= amount;
      std::int64_t day = std::min(today, registered + k * 35 + (i % 11));
      // A few of the cashier's payments are today's.
      if (k == parts - 1 && i % 23 == 4) day = today;
      NewPayment p;
      p.amount = amount;
      p.method = methods[static_cast<std::size_t>(i + k) % 7];
      p.status = "completed";
      p.payer = "Parent de " + s.firstname;
      if (std::string(p.method) != "cash") p.external_reference = "TX" + std::to_string(880000 + i * 10 + k);
      p.paid_at = instant(day, 8 * 60 + (i * 7 + k * 53) % 540);
      p.recorded_by = (i + k) % 4 == 3 ? secretary : cashier;
      insert_payment(db, *r, p);
      ++payment_count;
    }
    // One mobile-money payment waits for confirmation.
    if (i == 10) {
      NewPayment p{
          5000,         "momo", "pending", std::string("TX-EN-ATTENTE"), std::string("Parent de ") + s.firstname,
          std::nullopt, cashier};
      insert_payment(db, *r, p);
    }
    // One late pupil's parent asked to spread the rest over three months.
    if (i == 4) {
      std::vector<ScheduleLine> lines;
      const std::int64_t third = fee / 3 / 1000 * 1000;
      lines.push_back({"Tranche 1", third, dates::iso_date(year_start + 30)});
      lines.push_back({"Tranche 2", third, dates::iso_date(year_start + 90)});
      lines.push_back({"Tranche 3", fee - 2 * third, dates::iso_date(year_start + 150)});
      save_moratorium(db, reg_id, lines, std::string("Demande du parent : étalement sur trois échéances."), secretary);
    }
  }
  (void)payment_count;
}

}  // namespace

void register_seed(seed::SeedPlan& plan) {
  plan.add({"enrolment", {"classroom-fees", "accounts", "classrooms", "academic-years"}, seed_enrolment});
}

}  // namespace norvane::enrolment
