// The teachers of a school through the real service: the list and the picker's search,
// a teacher's identity and the tax identifier's role gate, the courses taught, adding a
// teacher (new account, existing account by NPI or e-mail, the refusals), the user search
// of the add dialog, the management context's role codes, the demo teachers, and the
// access of each role across schools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "auth/accounts.hpp"
#include "store/text_fold.hpp"
#include "test_service.hpp"

namespace teachers_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
// Drives the teacher endpoints of the two demo schools through the real service, as different
// roles and across schools. A teacher's id in the API is a membership id, so one person has one id
// per school: identity fields live on the shared user account, while courses and contracts belong
// to one school and the contract to one year. Helpers build request bodies, find a teacher in a
// list answer by e-mail, read membership ids straight from the database, read the outbox directory
// of mail files, and open accounts without a school through auth::create_account inside a write.
// Each test starts its own service, so the edits of one never reach another.
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";  // director of both schools
const std::string kDean = "censeur@demo.norvane.test";
const std::string kAccountant = "comptable@demo.norvane.test";
const std::string kTeacher = "enseignant@demo.norvane.test";  // Hervé Kpadonou, NPI 1020304007

// Paths are built from the school id looked up by name, so no test holds a fixed id.
std::string teachers_path(TestService& s, const std::string& school) {
  return "/api/schools/" + s.school_id(school) + "/teachers";
}
std::string register_path(TestService& s, const std::string& school) {
  return "/api/schools/" + s.school_id(school) + "/register-teacher";
}
// The service helpers cover GET and POST; PUT goes through the generic request with a bearer
// header.
Answer put(TestService& s, const std::string& path, const json& body, const std::string& token) {
  return s.request("PUT", path, body, bearer(token));
}
// Percent-encodes values such as accented or spaced search text for the query string.
std::string encode(const std::string& v) { return httplib::detail::encode_query_param(v); }

// The teacher of the list with this e-mail; null when absent.
json by_email(const json& list, const std::string& email) {
  for (const auto& t : list["items"])
    if (t["email"] == email) return t;
  return nullptr;
}

// Reads the membership id straight from the tables; these are the ids the teacher API uses, as the
// list test checks.
std::string membership_of(TestService& s, const std::string& email, const std::string& school) {
  return s.app()
      .db
      ->query_one(
          "SELECT m.id AS id FROM memberships m JOIN users u ON u.id = m.user_id "
          "WHERE u.email = ? AND m.school_id = ?",
          {email, s.school_id(school)})
      ->text("id");
}

// A body that passes validation: local ten-digit phone starting 01, ten-digit NPI, a known
// education level and 4 years of experience; tests change one field to probe one refusal.
json new_teacher(const std::string& email, const std::string& npi) {
  return {{"firstname", "Aïcha"},        {"lastname", "Bello"}, {"email", email},
          {"phone", "0166112233"},       {"npi", npi},          {"educationLevel", "licence"},
          {"diploma", "Licence en SVT"}, {"subjects", "SVT"},   {"yearsOfExperience", 4}};
}

// Only the four identity fields; each edit case adds what it checks.
json edit_body(const json& teacher) {
  return {{"firstname", teacher["firstname"]},
          {"lastname", teacher["lastname"]},
          {"email", teacher["email"]},
          {"phone", teacher["phone"]}};
}

// Each file in the outbox is one mail; no outbox directory means no mail was written yet.
std::vector<std::string> mails_in(const std::filesystem::path& outbox) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(outbox)) return out;
  for (auto& entry : std::filesystem::directory_iterator(outbox)) {
    std::ifstream in(entry.path());
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

// A person with an account and no school, as made by another part of the system.
std::string account_without_school(TestService& s, const std::string& email, const std::optional<std::string>& npi,
                                   const std::string& firstname, const std::string& lastname) {
  // The account gets the unusable password hash, so nobody can sign in with a password until one
  // is set.
  return s.app().db->write([&] {
    return norvane::auth::create_account(*s.app().db,
                                         {email, npi, firstname, lastname, norvane::auth::kUnusablePasswordHash});
  });
}
}  // namespace

TEST(Teachers, ListIsTheSchoolsTeachersInNameOrderWithCoursesAndContractType) {
  TestService s;
  auto a = s.get(teachers_path(s, kLaureats), s.token_for(kAccountant));  // any management role reads it
  ASSERT_EQ(a.status, 200) << a.raw;
  const json& items = a.body["items"];
  EXPECT_GE(items.size(), 20u);
  EXPECT_EQ(a.body["total"], items.size());
  EXPECT_TRUE(a.body["year"]["label"].is_string());
  // Order is checked on folded text, last name then first name, so accents and case do not move
  // anyone; compared as raw UTF-8 bytes, É would sort after Z.
  for (std::size_t i = 1; i < items.size(); ++i) {
    const std::string prev = items[i - 1]["lastname"], cur = items[i]["lastname"];
    EXPECT_LE(norvane::store::fold_text(prev), norvane::store::fold_text(cur)) << prev << " / " << cur;
    if (norvane::store::fold_text(prev) == norvane::store::fold_text(cur)) {
      EXPECT_LE(norvane::store::fold_text(items[i - 1]["firstname"].get<std::string>()),
                norvane::store::fold_text(items[i]["firstname"].get<std::string>()));
    }
  }
  // The demo teacher is found by e-mail; his list id equals his membership id, and his courses
  // come as id and name pairs.
  const json herve = by_email(a.body, kTeacher);
  ASSERT_FALSE(herve.is_null());
  EXPECT_EQ(herve["id"], membership_of(s, kTeacher, kLaureats));
  EXPECT_EQ(herve["fullname"], "Hervé Kpadonou");
  EXPECT_EQ(herve["npi"], "1020304007");
  EXPECT_EQ(herve["contractType"], "vacataire");
  EXPECT_EQ(herve["courses"], json::parse(R"([{"id":"MATH","name":"Mathématiques"},
                                                 {"id":"PCT","name":"Physique-Chimie-Technologie"}])"));
  // Phones are stored with the 229 prefix, so this one starts with 229 followed by 01.
  EXPECT_TRUE(herve["phone"].get<std::string>().rfind("22901", 0) == 0);
  EXPECT_TRUE(herve["createdAt"].is_string());
  // The tax fields must be present as keys in each listed teacher.
  for (const char* field : {"ifu", "ifuIsCommercial"}) EXPECT_TRUE(herve.contains(field)) << field;
  // Members without the teacher role are not teachers.
  EXPECT_TRUE(by_email(a.body, kAccountant).is_null());
  // Another year: the same teachers, without this year's contracts.
  auto years = s.get("/api/academic-years", s.token_for(kDirector));
  // For each finished year the list holds as many teachers, since memberships are not per year,
  // but contractType is null because his contract belongs to the current year.
  for (const auto& y : years.body["items"])
    if (!y.value("inProgress", false)) {
      auto other = s.get(teachers_path(s, kLaureats) + "?yearId=" + y["id"].get<std::string>(), s.token_for(kDirector));
      ASSERT_EQ(other.status, 200) << other.raw;
      EXPECT_EQ(other.body["items"].size(), items.size());
      EXPECT_TRUE(by_email(other.body, kTeacher)["contractType"].is_null());
      EXPECT_EQ(other.body["year"]["label"], y["label"]);
    }
  // An unknown yearId answers 404 instead of falling back to the current year.
  EXPECT_EQ(s.get(teachers_path(s, kLaureats) + "?yearId=nope", s.token_for(kDirector)).status, 404);
}

TEST(Teachers, SearchFoldsCaseAndAccentsAndFiltersByCourse) {
  TestService s;
  const std::string dean = s.token_for(kDean);
  // The first teacher by name; substr(3) below drops the three-digit country prefix so the search
  // uses the local number.
  const std::string phone = s.get(teachers_path(s, kLaureats), dean).body["items"][0]["phone"];
  struct Case {
    std::string query;
    bool finds_herve;
  };
  // Search ignores case and accents, takes names in either order and matches the NPI, e-mail and
  // phone; %25 sends a lone %, which must not act as a wildcard matching everyone.
  const Case cases[] = {
      {"search=KPADONOU", true},
      {"search=herve", true},
      {"search=" + encode("Hervé Kpa"), true},
      {"search=kpadonou%20herve", true},
      {"search=1020304007", true},
      {"search=ENSEIGNANT%40demo", true},
      {"search=" + phone.substr(3), false},  // another teacher's phone
      {"courseId=PCT", true},
      {"courseId=SVT", false},
      {"search=kpadonou&courseId=MATH", true},
      {"search=kpadonou&courseId=HG", false},
      {"search=%25", false},
  };
  for (const auto& c : cases) {
    auto a = s.get(teachers_path(s, kLaureats) + "?" + c.query, dean);
    ASSERT_EQ(a.status, 200) << c.query;
    EXPECT_EQ(!by_email(a.body, kTeacher).is_null(), c.finds_herve) << c.query;
    // total must equal the items returned, so filtering happens before counting.
    EXPECT_EQ(a.body["total"], a.body["items"].size()) << c.query;
    // For course filters every returned teacher must teach that course; substr(9) takes the id
    // after courseId=.
    if (c.query.rfind("courseId=", 0) == 0)
      for (const auto& t : a.body["items"]) {
        bool has = false;
        for (const auto& course : t["courses"]) has = has || course["id"] == c.query.substr(9);
        EXPECT_TRUE(has) << c.query << " " << t["email"];
      }
  }
  // The phone search finds exactly its owner.
  auto by_phone = s.get(teachers_path(s, kLaureats) + "?search=" + phone.substr(3), dean);
  EXPECT_EQ(by_phone.body["total"], 1);
}

// Field checks run as the director, so a 422 comes from the field itself and not from the IFU
// rule.
TEST(Teachers, EditValidatesAndOnlyFounderOrDirectorChangeTheIfu) {
  TestService s;
  const std::string dean = s.token_for(kDean), director = s.token_for(kDirector);
  const std::string id = membership_of(s, kTeacher, kLaureats);
  const std::string path = "/api/teachers/" + id;
  json herve = by_email(s.get(teachers_path(s, kLaureats), dean).body, kTeacher);
  const json base = edit_body(herve);
  struct Bad {
    const char* what;
    const char* field;
    json value;
  };
  // Stored phones are 229, 01 and eight digits, 13 characters: the first phone lacks the prefix,
  // the second has 02 after it, the third is one digit short. The 12-character IFU is one short of
  // the 13 the director sets below.
  const Bad bad[] = {
      {"no first name", "firstname", "  "},
      {"no last name", "lastname", nullptr},
      {"bad e-mail", "email", "herve@"},
      {"phone without prefix", "phone", "0161234567"},
      {"phone not starting with 01", "phone", "2290261234567"},
      {"phone too short", "phone", "229016123456"},
      {"IFU of 12 characters", "ifu", "120123456789"},
      {"IFU type not a boolean", "ifuIsCommercial", "oui"},
  };
  for (const auto& b : bad) {
    json body = base;
    body[b.field] = b.value;
    auto a = put(s, path, body, director);
    EXPECT_EQ(a.status, 422) << b.what << " " << a.raw;
    EXPECT_TRUE(a.body["message"].is_string()) << b.what;
  }

  struct Gate {
    const char* who;
    std::string token;
    json tax;
    int status;
  };
  // The gate compares with what is stored: the dean may send back the stored values exactly, nulls
  // before and the director's values after, but any change, clearing to an empty string included,
  // is 403. The director's IFU is sent with spaces and stored trimmed, as the check after the loop
  // shows.
  const Gate gates[] = {
      {"dean sets an IFU", dean, {{"ifu", "1201234567890"}}, 403},
      {"dean sets the IFU type", dean, {{"ifuIsCommercial", true}}, 403},
      {"dean sends the unchanged empty IFU back", dean, {{"ifu", nullptr}, {"ifuIsCommercial", nullptr}}, 200},
      {"director sets both", director, {{"ifu", " 1201234567890 "}, {"ifuIsCommercial", false}}, 200},
      {"dean sends them back unchanged", dean, {{"ifu", "1201234567890"}, {"ifuIsCommercial", false}}, 200},
      {"dean clears the IFU", dean, {{"ifu", ""}}, 403},
  };
  for (const auto& g : gates) {
    json body = base;
    // update merges the case's tax fields over the identity fields.
    body.update(g.tax);
    auto a = put(s, path, body, g.token);
    EXPECT_EQ(a.status, g.status) << g.who << " " << a.raw;
    if (g.status == 403) {
      EXPECT_EQ(a.body["message"], "Seul un fondateur ou un directeur peut modifier l'IFU.");
    }
  }
  herve = by_email(s.get(teachers_path(s, kLaureats), dean).body, kTeacher);
  EXPECT_EQ(herve["ifu"], "1201234567890");
  EXPECT_EQ(herve["ifuIsCommercial"], false);

  // Identity changes by the dean; the list (kept per school) shows them at once.
  json renamed = base;
  renamed["firstname"] = "Hervé-Marie";
  renamed["email"] = "Herve.Kpadonou@Exemple.BJ";
  renamed["phone"] = "2290199887766";
  // The e-mail sent in mixed case is stored lower-cased, which is why the list is searched with
  // the lower-case form.
  auto ok = put(s, path, renamed, dean);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(ok.body["message"], "Informations mises à jour avec succès");
  const json after = by_email(s.get(teachers_path(s, kLaureats), dean).body, "herve.kpadonou@exemple.bj");
  ASSERT_FALSE(after.is_null());
  EXPECT_EQ(after["fullname"], "Hervé-Marie Kpadonou");
  EXPECT_EQ(after["phone"], "2290199887766");
  EXPECT_EQ(after["npi"], "1020304007");  // not editable

  // Another user's e-mail is refused as a conflict.
  json taken = renamed;
  taken["email"] = kAccountant;
  EXPECT_EQ(put(s, path, taken, dean).status, 409);
}

// Each PUT replaces the whole set, read back from the list after every call, and the cases run in
// order on one teacher. Sending SVT, MATH, SVT keeps one of each and returns MATH, SVT; an unknown
// id, a non-string element, a string instead of an array or a missing key answers 422 and keeps
// the previous set; an empty array clears it.
TEST(Teachers, CoursesAreReplacedByTheListSent) {
  TestService s;
  const std::string dean = s.token_for(kDean);
  const std::string path = "/api/teachers/" + membership_of(s, kTeacher, kLaureats) + "/courses";
  struct Case {
    json sent;
    int status;
    json courses;  // ids after the call
  };
  const Case cases[] = {
      {{{"courseIds", {"SVT", "MATH", "SVT"}}}, 200, {"MATH", "SVT"}},
      {{{"courseIds", {"MATH", "NOPE"}}}, 422, {"MATH", "SVT"}},
      {{{"courseIds", {1}}}, 422, {"MATH", "SVT"}},
      {{{"courseIds", "MATH"}}, 422, {"MATH", "SVT"}},
      {json::object(), 422, {"MATH", "SVT"}},
      {{{"courseIds", {"PCT"}}}, 200, {"PCT"}},
      {{{"courseIds", json::array()}}, 200, json::array()},
  };
  for (const auto& c : cases) {
    auto a = put(s, path, c.sent, dean);
    EXPECT_EQ(a.status, c.status) << c.sent << " " << a.raw;
    json ids = json::array();
    const json teacher = by_email(s.get(teachers_path(s, kLaureats), dean).body, kTeacher);
    for (const auto& course : teacher["courses"]) ids.push_back(course["id"]);
    EXPECT_EQ(ids, c.courses) << c.sent;
  }
}

TEST(Teachers, RegisterANewPersonOpensAnAccountWithASetPasswordLink) {
  // public_url is set so the link in the mail has a known host to match.
  TestService s([](norvane::Settings& settings) { settings.public_url = "https://ecole.example.bj"; });
  const std::string dean = s.token_for(kDean);
  json body = new_teacher("Aicha.Bello@Exemple.BJ", "5550000001");
  body["birthDate"] = "1990-04-12";
  body["gender"] = "female";
  body["address"] = "Porto-Novo";
  body["contractType"] = "permanent";
  body["startDate"] = "2025-10-01";
  body["salary"] = 180000;
  body["paidMonths"] = {10, 11, 12, 1};
  auto a = s.post(register_path(s, kLaureats), body, dean);
  ASSERT_EQ(a.status, 201) << a.raw;
  // Runs the queued background work so the mail is in the outbox before it is read.
  s.app().background.drain();
  EXPECT_EQ(a.body["isNewUser"], true);
  EXPECT_TRUE(a.body["message"].get<std::string>().find("lien") != std::string::npos);
  auto& db = *s.app().db;
  auto user = db.query_one("SELECT * FROM users WHERE npi = '5550000001'");
  ASSERT_TRUE(user);
  // Input is normalised on the account: e-mail lower-cased, local phone 0166112233 stored as
  // 2290166112233, and the hash left unusable until the link is used.
  EXPECT_EQ(user->text("email"), "aicha.bello@exemple.bj");
  EXPECT_EQ(user->text("phone"), "2290166112233");
  EXPECT_EQ(user->text("birth_date"), "1990-04-12");
  EXPECT_EQ(user->text("password_hash"), norvane::auth::kUnusablePasswordHash);
  auto profile = db.query_one("SELECT * FROM teacher_profiles WHERE user_id = ?", {user->text("id")});
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->text("education_level"), "licence");
  EXPECT_EQ(profile->integer("years_of_experience"), 4);

  // The draft contract of the year, numbered for the school.
  auto contract = db.query_one("SELECT * FROM teacher_contracts WHERE membership_id = ?",
                               {a.body["membershipId"].get<std::string>()});
  ASSERT_TRUE(contract);
  EXPECT_EQ(contract->text("status"), "draft");
  EXPECT_EQ(contract->text("type"), "permanent");
  EXPECT_EQ(contract->integer("salary"), 180000);
  EXPECT_EQ(contract->text("paid_months"), "10,11,12,1");
  // The reference is CT-, a four-digit year starting with 20, and a four-digit number.
  EXPECT_TRUE(std::regex_match(contract->text("reference"), std::regex("CT-20[0-9]{2}-[0-9]{4}")))
      << contract->text("reference");
  EXPECT_EQ(a.body["contractReference"], contract->text("reference"));

  // The list shows the new teacher with the draft's type.
  const json listed = by_email(s.get(teachers_path(s, kLaureats), dean).body, "aicha.bello@exemple.bj");
  ASSERT_FALSE(listed.is_null());
  EXPECT_EQ(listed["contractType"], "permanent");
  EXPECT_EQ(listed["id"], a.body["membershipId"]);

  // One mail, to the teacher, with a link and no password; the link sets the password.
  auto mails = mails_in(s.data_dir() / "outbox");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].find("To: aicha.bello@exemple.bj"), std::string::npos);
  std::smatch m;
  // The token captured from the link is posted with a new password; signing in with the NPI as
  // username then succeeds, showing the link set the password.
  ASSERT_TRUE(std::regex_search(mails[0], m, std::regex("https://ecole.example.bj/reset-password/([A-Za-z0-9_-]+)")));
  EXPECT_EQ(mails[0].find("asse :"), std::string::npos);  // no "Mot de passe : ..." line
  auto set = s.post("/api/password/reset", {{"token", m[1].str()}, {"password", "Un-mot-de-passe-solide-9"}});
  EXPECT_EQ(set.status, 200) << set.raw;
  auto login = s.post("/api/login", {{"username", "5550000001"}, {"password", "Un-mot-de-passe-solide-9"}});
  EXPECT_EQ(login.status, 200) << login.raw;

  // A second contract of the school gets the next number.
  json other = new_teacher("second@exemple.bj", "5550000002");
  other["contractType"] = "vacataire";
  other["startDate"] = "2025-10-01";
  other["salary"] = 99999;  // not a permanent contract: no salary kept
  auto b = s.post(register_path(s, kLaureats), other, dean);
  ASSERT_EQ(b.status, 201) << b.raw;
  const std::string first_ref = contract->text("reference"), second_ref = b.body["contractReference"];
  // substr(8) skips the eight-character CT-year- prefix, so only the numbers are compared: the
  // second is the first plus one.
  EXPECT_EQ(std::stoi(second_ref.substr(8)), std::stoi(first_ref.substr(8)) + 1);
  // A vacataire contract stores no salary even though one was sent.
  EXPECT_TRUE(
      db.query_one("SELECT salary FROM teacher_contracts WHERE reference = ?", {second_ref})->is_null("salary"));
}

// An existing person is matched by NPI, or by e-mail when the account has none; an NPI and e-mail
// of two different people, or an e-mail whose account has another NPI, is 409. The cases share
// state in order, and a member of the school holding another role gains the teacher role on the
// same membership.
TEST(Teachers, RegisterMatchesExistingPeopleAndNeverRewritesThem) {
  TestService s;
  const std::string dean = s.token_for(kDean);
  auto& db = *s.app().db;
  account_without_school(s, "ancien@exemple.bj", std::string("5550000100"), "Ancien", "Compte");
  account_without_school(s, "sansnpi@exemple.bj", std::nullopt, "Sans", "Npi");
  account_without_school(s, "autre@exemple.bj", std::string("5550000200"), "Autre", "Personne");
  struct Case {
    const char* what;
    json body;
    int status;
    bool is_new;
    std::string user_email;  // whose account the membership belongs to
  };
  const Case cases[] = {
      {"by NPI, another e-mail sent", new_teacher("jamais-vu@exemple.bj", "5550000100"), 201, false,
       "ancien@exemple.bj"},
      {"by e-mail, the account has no NPI", new_teacher("SansNpi@exemple.bj", "5550000300"), 201, false,
       "sansnpi@exemple.bj"},
      {"NPI and e-mail of two people", new_teacher("autre@exemple.bj", "5550000100"), 409, false, ""},
      {"e-mail of an account with another NPI", new_teacher("autre@exemple.bj", "5550000999"), 409, false, ""},
      {"already a teacher here", new_teacher("x@exemple.bj", "1020304007"), 409, false, ""},
      {"a member with another role gains the role", new_teacher(kAccountant, "1020304003"), 201, false, kAccountant},
  };
  for (const auto& c : cases) {
    auto a = s.post(register_path(s, kLaureats), c.body, dean);
    ASSERT_EQ(a.status, c.status) << c.what << " " << a.raw;
    if (c.status != 201) {
      EXPECT_TRUE(a.body["message"].is_string()) << c.what;
      continue;
    }
    EXPECT_EQ(a.body["isNewUser"], c.is_new) << c.what;
    EXPECT_EQ(a.body["message"], "Enseignant ajouté à l'établissement.") << c.what;
    // The membership must belong to the matched account, which shows no new account was opened.
    EXPECT_EQ(a.body["membershipId"], membership_of(s, c.user_email, kLaureats)) << c.what;
  }
  EXPECT_EQ(s.post(register_path(s, kLaureats), new_teacher("x@exemple.bj", "1020304007"), dean).body["message"],
            "Cet enseignant fait déjà partie de l'établissement.");
  // The existing accounts keep their identity: names, e-mail, phone as they were.
  auto ancien = db.query_one("SELECT * FROM users WHERE npi = '5550000100'");
  EXPECT_EQ(ancien->text("firstname"), "Ancien");
  EXPECT_EQ(ancien->text("email"), "ancien@exemple.bj");
  EXPECT_TRUE(ancien->is_null("phone"));
  EXPECT_TRUE(db.query_one("SELECT npi FROM users WHERE email = 'sansnpi@exemple.bj'")->is_null("npi"));
  auto accountant = db.query_one("SELECT firstname FROM users WHERE email = ?", {kAccountant});
  EXPECT_EQ(accountant->text("firstname"), "Rodrigue");
  // The accountant's one membership now holds both roles.
  auto roles = s.get("/api/me/roles", s.token_for(kAccountant));
  EXPECT_EQ(roles.body["roles"], json::array({"ROLE_ACCOUNTANT", "ROLE_TEACHER"})) << roles.raw;
  // No account was opened, so no mail.
  s.app().background.drain();
  EXPECT_TRUE(mails_in(s.data_dir() / "outbox").empty());
  // Refusals left nothing behind.
  EXPECT_FALSE(db.query_one("SELECT id FROM users WHERE email = 'jamais-vu@exemple.bj'"));
  EXPECT_FALSE(db.query_one("SELECT id FROM users WHERE email = 'x@exemple.bj'"));
}

// Each case changes one field of a valid body and expects 422. Here the phone must be local,
// without the 229 prefix, unlike the edit endpoint, which wants the prefixed form; 1990-02-30 is
// not a calendar date. Contract cases carry a start date so that only the named field is wrong.
TEST(Teachers, RegisterRefusesIncompleteOrWrongFields) {
  TestService s;
  const std::string dean = s.token_for(kDean);
  struct Case {
    const char* what;
    json change;
  };
  const Case cases[] = {
      {"phone with the country prefix", {{"phone", "2290166112233"}}},
      {"phone not starting with 01", {{"phone", "0266112233"}}},
      {"NPI of 9 digits", {{"npi", "555000000"}}},
      {"unknown education level", {{"educationLevel", "cep"}}},
      {"no diploma", {{"diploma", ""}}},
      {"experience out of range", {{"yearsOfExperience", 51}}},
      {"bad gender", {{"gender", "x"}}},
      {"bad birth date", {{"birthDate", "1990-02-30"}}},
      {"unknown contract type", {{"contractType", "stage"}, {"startDate", "2025-10-01"}}},
      {"contract without start date", {{"contractType", "ape"}}},
      {"fractional salary", {{"contractType", "permanent"}, {"startDate", "2025-10-01"}, {"salary", 1500.5}}},
      {"negative salary", {{"contractType", "permanent"}, {"startDate", "2025-10-01"}, {"salary", -1}}},
      {"month 13", {{"contractType", "permanent"}, {"startDate", "2025-10-01"}, {"paidMonths", {1, 13}}}},
      {"a month twice", {{"contractType", "permanent"}, {"startDate", "2025-10-01"}, {"paidMonths", {10, 10}}}},
      {"months not numbers", {{"contractType", "permanent"}, {"startDate", "2025-10-01"}, {"paidMonths", "10,11"}}},
  };
  for (const auto& c : cases) {
    json body = new_teacher("refus@exemple.bj", "5550000400");
    body.update(c.change);
    auto a = s.post(register_path(s, kLaureats), body, dean);
    EXPECT_EQ(a.status, 422) << c.what << " " << a.raw;
  }
  // No refusal created the account.
  EXPECT_FALSE(s.app().db->query_one("SELECT id FROM users WHERE email = 'refus@exemple.bj'"));
  // Sent twice with one idempotency key: one teacher, the same answer.
  json body = new_teacher("une-fois@exemple.bj", "5550000500");
  // With the same X-Idempotency-Key the second post returns the first answer, membership id
  // included, instead of a conflict for an existing teacher.
  auto first = s.post(register_path(s, kLaureats), body, dean, {{"X-Idempotency-Key", "add-teacher-once-1"}});
  auto again = s.post(register_path(s, kLaureats), body, dean, {{"X-Idempotency-Key", "add-teacher-once-1"}});
  ASSERT_EQ(first.status, 201) << first.raw;
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.body, first.body);
}

// Gives the accountant a known phone and two other accounts one shared phone. An identifier must
// match one account as a whole NPI, an e-mail in any case, or a phone in local or prefixed form,
// with surrounding spaces trimmed.
TEST(Teachers, UserSearchIsForManagersAndAnswersOneExactIdentity) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  auto& db = *s.app().db;
  db.execute("UPDATE users SET phone = '2290155443322' WHERE email = ?", {kAccountant});
  account_without_school(s, "double1@exemple.bj", std::string("5550000601"), "Double", "Un");
  account_without_school(s, "double2@exemple.bj", std::string("5550000602"), "Double", "Deux");
  db.execute("UPDATE users SET phone = '2290177000000' WHERE email LIKE 'double%'");
  auto search = [&](const std::string& identifier, const std::string& token) {
    return s.get("/api/users/search?identifier=" + encode(identifier), token);
  };
  struct Case {
    std::string identifier;
    std::optional<std::string> email;  // the account found; nullopt: found false
  };
  // A phone held by two accounts answers found false rather than picking one.
  const Case cases[] = {
      {"1020304007", kTeacher},          {"ENSEIGNANT@Demo.Norvane.TEST", kTeacher},
      {" 1020304003 ", kAccountant},     {"0155443322", kAccountant},
      {"2290155443322", kAccountant},    {"102030400", std::nullopt},  // part of an NPI
      {"enseignant@demo", std::nullopt},                               // part of an e-mail
      {"Kpadonou", std::nullopt},                                      // names are not identifiers
      {"0177000000", std::nullopt},                                    // a phone two accounts share
  };
  for (const auto& c : cases) {
    auto a = search(c.identifier, director);
    ASSERT_EQ(a.status, 200) << c.identifier << " " << a.raw;
    EXPECT_EQ(a.body["found"], c.email.has_value()) << c.identifier;
    if (c.email) {
      EXPECT_EQ(a.body["user"]["email"], *c.email) << c.identifier;
    } else {
      EXPECT_TRUE(a.body["user"].is_null()) << c.identifier;
    }
  }
  // Only the fields the dialog shows.
  auto herve = search("1020304007", director).body["user"];
  std::set<std::string> keys;
  for (const auto& [k, v] : herve.items()) keys.insert(k);
  EXPECT_EQ(keys, (std::set<std::string>{"id", "firstname", "lastname", "email", "phone", "npi", "teacherProfile"}));
  std::set<std::string> profile_keys;
  for (const auto& [k, v] : herve["teacherProfile"].items()) profile_keys.insert(k);
  EXPECT_EQ(profile_keys, (std::set<std::string>{"educationLevel", "diploma", "subjects", "yearsOfExperience"}));
  EXPECT_TRUE(search("1020304003", director).body["user"]["teacherProfile"].is_null());

  // Teachers only, and no sign-in, are refused.
  EXPECT_EQ(search("1020304001", s.token_for(kTeacher)).status, 403);
  EXPECT_EQ(search("1020304001", "").status, 401);
  EXPECT_EQ(search("", director).status, 400);
}

// The dean searches until refused: the first 60 pass and the 61st gets 429 with Retry-After,
// within the 70 tries allowed. The director's count is separate, so his search still passes.
TEST(Teachers, UserSearchIsThrottledPerUser) {
  TestService s;
  const std::string dean = s.token_for(kDean), director = s.token_for(kDirector);
  int refused_at = 0;
  for (int i = 1; i <= 70 && !refused_at; ++i) {
    auto a = s.get("/api/users/search?identifier=1020304007", dean);
    if (a.status == 429) {
      refused_at = i;
      EXPECT_FALSE(a.header("Retry-After").empty());
      EXPECT_TRUE(a.body["message"].is_string());
    } else {
      ASSERT_EQ(a.status, 200) << a.raw;
    }
  }
  EXPECT_EQ(refused_at, 61);
  // Another manager still searches.
  EXPECT_EQ(s.get("/api/users/search?identifier=1020304007", director).status, 200);
}

// The director adds a teacher to the second school, where the dean has no membership. Another
// school's teacher, a non-teacher membership and an unknown id answer 404, a role without the
// right gets 403, and no token 401.
TEST(Teachers, AccessAcrossSchoolsAndRoles) {
  TestService s;
  const std::string director = s.token_for(kDirector), dean = s.token_for(kDean);
  // A teacher of the second school only.
  auto added = s.post(register_path(s, kSaintMichel), new_teacher("michel@exemple.bj", "5550000700"), director);
  ASSERT_EQ(added.status, 201) << added.raw;
  const std::string michel_teacher = added.body["membershipId"];
  const std::string herve = membership_of(s, kTeacher, kLaureats);
  const std::string accountant_membership = membership_of(s, kAccountant, kLaureats);
  const json courses = {{"courseIds", {"MATH"}}};
  const json identity = {{"firstname", "X"}, {"lastname", "Y"}, {"email", "xy@exemple.bj"}, {"phone", "2290100000000"}};
  struct Case {
    const char* what;
    std::string method, path;
    json body;
    std::string token;
    int status;
  };
  const Case cases[] = {
      {"dean lists another school", "GET", teachers_path(s, kSaintMichel), nullptr, dean, 404},
      {"teacher lists", "GET", teachers_path(s, kLaureats), nullptr, s.token_for(kTeacher), 403},
      {"nobody lists", "GET", teachers_path(s, kLaureats), nullptr, "", 401},
      {"dean edits another school's teacher", "PUT", "/api/teachers/" + michel_teacher, identity, dean, 404},
      {"dean sets another school's courses", "PUT", "/api/teachers/" + michel_teacher + "/courses", courses, dean, 404},
      {"a membership that is not a teacher's", "PUT", "/api/teachers/" + accountant_membership + "/courses", courses,
       dean, 404},
      {"an unknown id", "PUT", "/api/teachers/nope/courses", courses, dean, 404},
      {"accountant edits", "PUT", "/api/teachers/" + herve, identity, s.token_for(kAccountant), 403},
      {"secretary sets courses", "PUT", "/api/teachers/" + herve + "/courses", courses,
       s.token_for("secretaire@demo.norvane.test"), 403},
      {"teacher adds", "POST", register_path(s, kLaureats), new_teacher("t@exemple.bj", "5550000701"),
       s.token_for(kTeacher), 403},
      {"dean adds in another school", "POST", register_path(s, kSaintMichel), new_teacher("t@exemple.bj", "5550000701"),
       dean, 404},
      {"director sets the second school's courses", "PUT", "/api/teachers/" + michel_teacher + "/courses", courses,
       director, 200},
  };
  for (const auto& c : cases) {
    // GET sends no body; other methods send the case's body with the bearer token.
    auto a = c.method == "GET" ? s.get(c.path, c.token) : s.request(c.method, c.path, c.body, bearer(c.token));
    EXPECT_EQ(a.status, c.status) << c.what << " " << a.raw;
  }
}

// Registering the demo teacher in the second school by his e-mail and NPI reuses his account, and
// his entry there starts with no courses. The edit through his first-school membership changes the
// shared account, so the second school's list shows the new last name.
TEST(Teachers, AnEditShowsInEverySchoolOfThePerson) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  // Hervé also teaches in the second school; both lists are read (and kept) first.
  auto added = s.post(register_path(s, kSaintMichel), new_teacher(kTeacher, "1020304007"), director);
  ASSERT_EQ(added.status, 201) << added.raw;
  EXPECT_EQ(added.body["isNewUser"], false);
  json herve = by_email(s.get(teachers_path(s, kSaintMichel), director).body, kTeacher);
  EXPECT_EQ(herve["firstname"], "Hervé");
  EXPECT_TRUE(herve["courses"].empty());  // courses are per school
  json body = edit_body(herve);
  body["lastname"] = "Kpadonou-Ahouandjinou";
  ASSERT_EQ(put(s, "/api/teachers/" + membership_of(s, kTeacher, kLaureats), body, s.token_for(kDean)).status, 200);
  EXPECT_EQ(by_email(s.get(teachers_path(s, kSaintMichel), director).body, kTeacher)["lastname"],
            "Kpadonou-Ahouandjinou");
}

// The director holds the director role in both schools; a user who is both director and teacher
// gets both codes, director first.
TEST(Teachers, ManagementContextGivesRoleCodesPerSchool) {
  TestService s;
  auto a = s.get("/api/dashboard/director", s.token_for(kDirector));
  ASSERT_EQ(a.status, 200) << a.raw;
  ASSERT_EQ(a.body["availableSchools"].size(), 2u);
  for (const auto& school : a.body["availableSchools"]) {
    EXPECT_EQ(school["roles"], json::array({"ROLE_DIRECTOR"})) << school;
    EXPECT_EQ(school["roleLabels"], json::array({"Directeur"})) << school;
  }
  auto dual = s.get("/api/dashboard/director", s.token_for("prof-directeur@demo.norvane.test"));
  EXPECT_EQ(dual.body["availableSchools"][0]["roles"], json::array({"ROLE_DIRECTOR", "ROLE_TEACHER"}));
}

// The query finds courses on a current-year class syllabus of the first school that no teacher of
// that school teaches, each one failing the test. Checking that classroom_courses is not empty
// keeps the test from passing on empty syllabi.
TEST(Teachers, DemoSchoolHasATeacherForEveryCourseOfItsSyllabiAndVariedContracts) {
  TestService s;
  auto& db = *s.app().db;
  const std::string school = s.school_id(kLaureats);
  auto uncovered = db.query(
      "SELECT DISTINCT cc.course_id AS course_id FROM classroom_courses cc JOIN classrooms c ON c.id = cc.classroom_id "
      "JOIN academic_years y ON y.id = cc.academic_year_id AND y.in_progress = 1 WHERE c.school_id = ? "
      "AND NOT EXISTS (SELECT 1 FROM teacher_courses tc JOIN memberships m ON m.id = tc.membership_id "
      "WHERE m.school_id = c.school_id AND tc.course_id = cc.course_id)",
      {school});
  for (const auto& row : uncovered) ADD_FAILURE() << "no teacher for " << row.text("course_id");
  EXPECT_FALSE(db.query("SELECT 1 FROM classroom_courses").empty());
  struct Count {
    const char* type;
    const char* status;
    int at_least;
  };
  // Minimum counts per contract type and status in the demo; then no permanent contract may lack a
  // salary or paid months.
  const Count counts[] = {
      {"vacataire", "active", 5}, {"permanent", "active", 3}, {"ape", "active", 1}, {"vacataire", "draft", 1}};
  for (const auto& c : counts) {
    auto n = db.query_one("SELECT COUNT(*) AS n FROM teacher_contracts WHERE school_id = ? AND type = ? AND status = ?",
                          {school, c.type, c.status});
    EXPECT_GE(n->integer("n"), c.at_least) << c.type << " " << c.status;
  }
  EXPECT_TRUE(
      db.query("SELECT 1 FROM teacher_contracts WHERE type = 'permanent' AND (salary IS NULL OR paid_months IS NULL)")
          .empty());
  auto herve = s.get(teachers_path(s, kLaureats), s.token_for(kDirector));
  EXPECT_EQ(by_email(herve.body, kTeacher)["contractType"], "vacataire");
}

}  // namespace teachers_http_test
