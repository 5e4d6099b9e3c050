// Demo teachers of the first school: the demo teacher accounts and about twenty more, so
// that every course of every class syllabus of the year has a teacher. Primary classes
// have class teachers who teach every primary subject; secondary courses are spread over
// two or three teachers each so that nobody needs more than about 24 hours a week once
// the classes get their timetables. Contracts: mostly active vacataires and permanents,
// two APE and one draft. The added accounts share one password hash: the demo password
// when one is chosen (they are not listed with the demo accounts), else a random one that
// nobody knows.
#include <algorithm>
#include <map>
#include <set>

#include "auth/accounts.hpp"
#include "auth/passwords.hpp"
#include "auth/roles.hpp"
#include "classrooms/catalogue.hpp"
#include "seed/demo.hpp"
#include "setup/academic_years.hpp"
#include "teachers/storage.hpp"
#include "util/clock.hpp"

namespace norvane::teachers {

namespace {

struct DemoTeacher {
  const char* email;  // an existing demo account when it has no names here
  const char* firstname;
  const char* lastname;
  const char* gender;
  std::vector<std::string> courses;
  const char* contract;  // "vacataire", "permanent", "ape", "draft-vacataire", nullptr: none
  std::int64_t salary;   // permanent only
  const char* education_level;
  const char* diploma;
};

const std::vector<std::string> kPrimary = {"FRA", "LECT", "MATH", "EST", "ES", "EA", "EPS", "COND"};

const std::vector<DemoTeacher>& roster() {
  static const std::vector<DemoTeacher> all = {
      {"enseignant@demo.norvane.test",
       nullptr,
       nullptr,
       "male",
       {"MATH", "PCT"},
       "vacataire",
       0,
       "master",
       "Master en Mathématiques"},
      {"prof-directeur@demo.norvane.test",
       nullptr,
       nullptr,
       "female",
       {"HG"},
       "permanent",
       250000,
       "master",
       "Master en Histoire"},
      // Class teachers of the primary classes.
      {"honorine.akpovi@demo.norvane.test", "Honorine", "Akpovi", "female", kPrimary, "permanent", 140000, "bac+2",
       "CEAP"},
      {"gaston.houngbo@demo.norvane.test", "Gaston", "Houngbo", "male", kPrimary, "permanent", 140000, "bac+2", "CEAP"},
      {"felicite.adjovi@demo.norvane.test", "Félicité", "Adjovi", "female", kPrimary, "permanent", 135000, "bac",
       "CEAP"},
      {"bertin.sossou@demo.norvane.test", "Bertin", "Sossou", "male", kPrimary, "ape", 0, "bac+2", "CAP"},
      {"josiane.dansou@demo.norvane.test", "Josiane", "Dansou", "female", kPrimary, "vacataire", 0, "licence",
       "Licence en Sciences de l'éducation"},
      {"celestin.agbodji@demo.norvane.test", "Célestin", "Agbodji", "male", kPrimary, "vacataire", 0, "bac",
       "Baccalauréat D"},
      {"rosine.kiki@demo.norvane.test", "Rosine", "Kiki", "female", kPrimary, "permanent", 130000, "bac+2", "CEAP"},
      // Secondary courses.
      {"armand.hounsou@demo.norvane.test",
       "Armand",
       "Hounsou",
       "male",
       {"FRA", "COND"},
       "permanent",
       210000,
       "master",
       "Master en Lettres modernes"},
      {"edwige.tchibozo@demo.norvane.test",
       "Edwige",
       "Tchibozo",
       "female",
       {"FRA"},
       "vacataire",
       0,
       "licence",
       "Licence en Lettres modernes"},
      {"desire.ayena@demo.norvane.test",
       "Désiré",
       "Ayéna",
       "male",
       {"FRA", "PHILO"},
       "vacataire",
       0,
       "master",
       "Master en Philosophie"},
      {"prosper.gnonlonfoun@demo.norvane.test",
       "Prosper",
       "Gnonlonfoun",
       "male",
       {"PHILO", "COND"},
       "vacataire",
       0,
       "doctorat",
       "Doctorat en Philosophie"},
      {"ruth.amoussou@demo.norvane.test",
       "Ruth",
       "Amoussou",
       "female",
       {"ANG"},
       "permanent",
       200000,
       "licence",
       "Licence d'Anglais"},
      {"kevin.zannou@demo.norvane.test",
       "Kévin",
       "Zannou",
       "male",
       {"ANG"},
       "vacataire",
       0,
       "licence",
       "Licence d'Anglais"},
      {"carmen.lokossou@demo.norvane.test",
       "Carmen",
       "Lokossou",
       "female",
       {"ESP", "ALL"},
       "vacataire",
       0,
       "licence",
       "Licence d'Espagnol"},
      {"serge.djossou@demo.norvane.test",
       "Serge",
       "Djossou",
       "male",
       {"MATH"},
       "permanent",
       230000,
       "master",
       "Master en Mathématiques"},
      {"ines.fagla@demo.norvane.test",
       "Inès",
       "Fagla",
       "female",
       {"MATH"},
       "vacataire",
       0,
       "licence",
       "Licence en Mathématiques"},
      {"thierry.capo@demo.norvane.test",
       "Thierry",
       "Capo",
       "male",
       {"PCT"},
       "vacataire",
       0,
       "master",
       "Master en Physique"},
      {"blandine.hessou@demo.norvane.test",
       "Blandine",
       "Hessou",
       "female",
       {"PCT", "COND"},
       "ape",
       0,
       "licence",
       "Licence en Chimie"},
      {"olivier.dossa@demo.norvane.test",
       "Olivier",
       "Dossa",
       "male",
       {"SVT"},
       "vacataire",
       0,
       "licence",
       "Licence en Biologie"},
      {"murielle.quenum@demo.norvane.test",
       "Murielle",
       "Quenum",
       "female",
       {"SVT"},
       "draft-vacataire",
       0,
       "master",
       "Master en Sciences de la Terre"},
      {"landry.houeto@demo.norvane.test",
       "Landry",
       "Houéto",
       "male",
       {"HG"},
       "vacataire",
       0,
       "licence",
       "Licence en Géographie"},
      {"pelagie.ahoyo@demo.norvane.test",
       "Pélagie",
       "Ahoyo",
       "female",
       {"HG", "COND"},
       "permanent",
       190000,
       "licence",
       "Licence en Histoire"},
      {"arnaud.vodounon@demo.norvane.test",
       "Arnaud",
       "Vodounon",
       "male",
       {"EPS"},
       "vacataire",
       0,
       "licence",
       "Licence STAPS"},
      {"gisele.akakpo@demo.norvane.test", "Gisèle", "Akakpo", "female", {"EPS"}, "vacataire", 0, "bac+2", "BAPES EPS"},
  };
  return all;
}

std::string user_of(store::Database& db, const std::string& email) {
  return db.query_one("SELECT id FROM users WHERE email = ?", {email})->text("id");
}

void seed_teachers(seed::DemoRun& run) {
  auto& db = run.db;
  const std::string school = seed::demo_school_id(db, seed::kFirstSchoolName);
  const auto year = setup::current_academic_year(db);
  const std::string now = clock::now_iso();
  const auto& people = roster();
  // argon2id is slow by design: one hash serves every added account.
  const std::string password_hash = auth::hash_password(run.password ? *run.password : seed::random_password());

  std::vector<std::string> memberships;
  for (std::size_t i = 0; i < people.size(); ++i) {
    const auto& p = people[i];
    std::string user_id, membership_id;
    const std::string phone = "2290197" + std::to_string(100000 + i * 37);
    if (!p.firstname) {  // a demo account of the accounts step, already a teacher of the school
      user_id = user_of(db, p.email);
      membership_id = membership_of(db, user_id, school)->id;
      db.execute("UPDATE users SET phone = ?, gender = ? WHERE id = ?", {phone, p.gender, user_id});
    } else {
      user_id = auth::create_account(db, {p.email, std::to_string(2020304100LL + static_cast<long long>(i)),
                                          p.firstname, p.lastname, password_hash});
      set_person_details(db, user_id, {phone, std::nullopt, std::string(p.gender), std::string("Cotonou")});
      membership_id = auth::add_membership(db, user_id, school, {std::string(auth::ROLE_TEACHER)}, now);
    }
    std::string subjects;
    for (const auto& c : p.courses) subjects += (subjects.empty() ? "" : ", ") + classrooms::find_course(c)->name;
    ensure_profile(db, user_id, {p.education_level, p.diploma, subjects, static_cast<std::int64_t>(3 + (i * 7) % 15)});
    replace_courses(db, membership_id, p.courses);
    memberships.push_back(membership_id);

    if (!p.contract || !year) continue;
    NewContract contract;
    contract.school_id = school;
    contract.membership_id = membership_id;
    contract.academic_year_id = year->id;
    contract.year_start = year->start_year;
    contract.start_date = year->start_date;
    std::string type = p.contract;
    contract.status = "active";
    if (type.rfind("draft-", 0) == 0) {
      type = type.substr(6);
      contract.status = "draft";
    }
    contract.type = type;
    if (type == "permanent") {
      contract.salary = p.salary;
      contract.paid_months = {10, 11, 12, 1, 2, 3, 4, 5, 6, 7};
    }
    insert_contract(db, contract);
  }

  // Every course of the year's class syllabi has a teacher: one the roster misses goes to
  // the teacher with the fewest courses.
  if (!year) return;
  std::set<std::string> taught;
  for (const auto& row : db.query("SELECT DISTINCT tc.course_id AS course_id FROM teacher_courses tc "
                                  "JOIN memberships m ON m.id = tc.membership_id WHERE m.school_id = ?",
                                  {school}))
    taught.insert(row.text("course_id"));
  for (const auto& row : db.query("SELECT DISTINCT cc.course_id AS course_id FROM classroom_courses cc "
                                  "JOIN classrooms c ON c.id = cc.classroom_id "
                                  "WHERE c.school_id = ? AND cc.academic_year_id = ? ORDER BY cc.course_id",
                                  {school, year->id})) {
    const std::string course = row.text("course_id");
    if (taught.count(course)) continue;
    std::size_t fewest = 0;
    for (std::size_t i = 1; i < people.size(); ++i)
      if (people[i].courses.size() < people[fewest].courses.size()) fewest = i;
    db.execute("INSERT INTO teacher_courses (membership_id, course_id) VALUES (?, ?)", {memberships[fewest], course});
    taught.insert(course);
  }
}

}  // namespace

void register_seed(seed::SeedPlan& plan) {
  plan.add({"teachers", {"accounts", "classrooms", "academic-years"}, seed_teachers});
}

}  // namespace norvane::teachers
