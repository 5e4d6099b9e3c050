// The parents of a school through the real service: which parents a school sees, the
// search, the smartphone flag, children linked by number, parents recorded with their
// account (an existing NPI is linked, never overwritten), the refused sign-in of a
// parent account, and the access of each role.
#include <gtest/gtest.h>

#include "auth/accounts.hpp"
#include "auth/passwords.hpp"
#include "auth/password_reset.hpp"
#include "test_service.hpp"

namespace parents_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";  // head of both schools
const std::string kSecretary = "secretaire@demo.norvane.test";

std::string parents_path(TestService& s, const std::string& school) {
  return "/api/schools/" + s.school_id(school) + "/parents";
}

// A pupil of the first school by its position in the registration list.
json laureats_pupil(TestService& s, int index) {
  auto list = s.get("/api/schools/" + s.school_id(kLaureats) + "/registrations?limit=50", s.token_for(kDirector));
  return list.body["items"][index]["student"];
}

json new_parent(const std::string& number, const std::string& npi, const std::string& lastname,
                const std::string& firstname) {
  return {{"studentNumber", number}, {"npiNumber", npi},        {"parentLastname", lastname},
          {"parentFirstname", firstname}, {"parentPhone", "22961234599"}, {"parentHasSmartphone", true}};
}

// Registers a pupil in Saint-Michel, with a parent block.
json michel_pupil(TestService& s, const std::string& lastname, const std::string& npi,
                  const std::string& parent_lastname) {
  const std::string director = s.token_for(kDirector);
  const std::string classroom =
      s.get("/api/schools/" + s.school_id(kSaintMichel) + "/classrooms", director).body["items"][0]["id"];
  auto a = s.post("/api/schools/" + s.school_id(kSaintMichel) + "/registrations",
                  {{"classroomId", classroom},
                   {"lastname", lastname},
                   {"firstname", "Jonas"},
                   {"birthAt", "2014-05-06"},
                   {"birthIn", "Cotonou, Bénin"},
                   {"npiNumber", npi},
                   {"parentLastname", parent_lastname},
                   {"parentFirstname", "Prudence"},
                   {"parentPhone", "22990001122"},
                   {"parentHasSmartphone", false}},
                  director);
  EXPECT_EQ(a.status, 201) << a.raw;
  return a.body["student"];
}

const json* parent_in(const json& list, const std::string& npi) {
  for (const auto& p : list["items"])
    if (p["npi"] == npi) return &p;
  return nullptr;
}

std::string parent_id_of(TestService& s, const std::string& npi) {
  return s.app().db->query_one("SELECT id FROM parents WHERE npi = ?", {npi})->text("id");
}
}  // namespace

TEST(Parents, ASchoolSeesTheParentsOfItsOwnPupilsOnly) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  michel_pupil(s, "Sagbohan", "5100000001", "Sagbohan");
  // A parent of the first school who also has a child in the second.
  const std::string shared_npi =
      s.app().db->query_one("SELECT npi FROM parents WHERE school_id = ? ORDER BY npi LIMIT 1", {s.school_id(kLaureats)})
          ->text("npi");
  michel_pupil(s, "Ahanhanzo", shared_npi, "Autre nom jamais écrit");

  auto laureats = s.get(parents_path(s, kLaureats) + "?limit=200", director);
  auto michel = s.get(parents_path(s, kSaintMichel), director);
  ASSERT_EQ(laureats.status, 200) << laureats.raw;
  ASSERT_EQ(michel.status, 200) << michel.raw;
  EXPECT_GT(laureats.body["view"]["totalItems"].get<int>(), 200);
  EXPECT_EQ(michel.body["view"]["totalItems"], 2);
  // The second school's own parent is not among the first school's, not even by search.
  EXPECT_EQ(s.get(parents_path(s, kLaureats) + "?search=5100000001", director).body["view"]["totalItems"], 0);
  struct Case {
    const char* what;
    const json& list;
    std::string npi;
    std::vector<std::string> children;  // last names of the children shown
  };
  const Case cases[] = {
      {"the second school's own parent", michel.body, "5100000001", {"Sagbohan"}},
      {"the shared parent, seen by the second school", michel.body, shared_npi, {"Ahanhanzo"}},
  };
  for (const auto& c : cases) {
    const json* p = parent_in(c.list, c.npi);
    ASSERT_NE(p, nullptr) << c.what;
    std::vector<std::string> names;
    for (const auto& child : (*p)["students"]) names.push_back(child["lastname"]);
    EXPECT_EQ(names, c.children) << c.what;
  }
  // The first school sees the shared parent with its own children only, its fields
  // untouched by the second registration.
  auto found = s.get(parents_path(s, kLaureats) + "?search=" + shared_npi, director);
  ASSERT_EQ(found.body["items"].size(), 1u);
  const json& shared = found.body["items"][0];
  EXPECT_NE(shared["lastname"], "Autre nom jamais écrit");
  for (const auto& child : shared["students"]) EXPECT_NE(child["lastname"], "Ahanhanzo");
  EXPECT_EQ(shared["type"], "Parent");
  EXPECT_TRUE(shared["createdAt"].is_string());
  EXPECT_TRUE(shared.contains("hasSmartphone"));
}

TEST(Parents, SearchFoldsCaseAndAccentsOverNamesPhoneEmailAndNpi) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary);
  json body = new_parent(laureats_pupil(s, 3)["idNumber"], "5123456789", "Gbèdo", "Ézéchiel");
  body["parentPhone"] = "22961239876";
  body["parentEmail"] = "ezechiel.gbedo@exemple.bj";
  ASSERT_EQ(s.post(parents_path(s, kLaureats), body, secretary).status, 201);
  struct Case {
    const char* search;
    bool found;
  };
  const Case cases[] = {{"GBEDO", true},          {"ezéchiel gbè", true},      {"gbedo ezechiel", true},
                        {"61239876", true},       {"EZECHIEL.GBEDO@", true},   {"5123456789", true},
                        {"gbedo-inconnu", false}, {"%", false}};
  for (const auto& c : cases) {
    auto a = s.get(parents_path(s, kLaureats) + "?search=" + httplib::detail::encode_query_param(c.search), secretary);
    ASSERT_EQ(a.status, 200) << c.search;
    EXPECT_EQ(parent_in(a.body, "5123456789") != nullptr, c.found) << c.search;
    if (c.found) {
      EXPECT_EQ(a.body["view"]["totalItems"], 1) << c.search;
    }
  }
}

TEST(Parents, OnlyTheSmartphoneFlagCanBePatched) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary);
  auto created = s.post(parents_path(s, kLaureats), new_parent(laureats_pupil(s, 1)["idNumber"], "5200000002",
                                                               "Tchibozo", "Marius"),
                        secretary);
  ASSERT_EQ(created.status, 201) << created.raw;
  const std::string path = "/api/parents/" + created.body["id"].get<std::string>();
  struct Case {
    const char* what;
    json body;
    int status;
    json stored;  // the flag afterwards
  };
  const Case cases[] = {
      {"unknown", {{"hasSmartphone", nullptr}}, 200, nullptr},
      {"no", {{"hasSmartphone", false}}, 200, false},
      {"yes", {{"hasSmartphone", true}}, 200, true},
      {"another field", {{"lastname", "Autre"}}, 422, true},
      {"the flag with another field", {{"hasSmartphone", false}, {"phone", "229000"}}, 422, true},
      {"nothing", json::object(), 422, true},
      {"not a boolean", {{"hasSmartphone", "oui"}}, 422, true},
  };
  for (const auto& c : cases) {
    auto a = s.patch(path, c.body, secretary);
    EXPECT_EQ(a.status, c.status) << c.what << " " << a.raw;
    if (a.status == 200) {
      EXPECT_EQ(a.body["hasSmartphone"], c.stored) << c.what;
    } else {
      EXPECT_TRUE(a.body["message"].is_string()) << c.what;
    }
    auto row = s.app().db->query_one("SELECT has_smartphone, lastname, phone FROM parents WHERE npi = '5200000002'");
    EXPECT_EQ(row->is_null("has_smartphone") ? json(nullptr) : json(row->boolean("has_smartphone")), c.stored)
        << c.what;
    EXPECT_EQ(row->text("lastname"), "Tchibozo");
    EXPECT_EQ(row->text("phone"), "22961234599");
  }
}

TEST(Parents, FindingAndLinkingPupilsByNumber) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary);
  const json a = laureats_pupil(s, 5), b = laureats_pupil(s, 6);
  auto created = s.post(parents_path(s, kLaureats), new_parent(a["idNumber"], "5300000003", "Houénou", "Rita"),
                        secretary);
  ASSERT_EQ(created.status, 201) << created.raw;
  const std::string link = parents_path(s, kLaureats) + "/" + created.body["id"].get<std::string>() + "/students";
  const std::string other = michel_pupil(s, "Dègla", "5300000099", "Dègla")["idNumber"];

  // The same link twice: one link, the same list, a message each time.
  auto first = s.post(link, {{"studentNumber", " " + b["idNumber"].get<std::string>() + " "}}, secretary);
  auto again = s.post(link, {{"studentNumber", b["idNumber"]}}, secretary);
  ASSERT_EQ(first.status, 200) << first.raw;
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(first.body["students"].size(), 2u);
  EXPECT_EQ(first.body["students"], again.body["students"]);
  EXPECT_NE(first.body["message"], again.body["message"]);
  EXPECT_EQ(s.app().db->query_one("SELECT COUNT(*) AS n FROM student_parents sp JOIN parents p ON p.id = "
                                  "sp.parent_id WHERE p.npi = '5300000003'")->integer("n"),
            2);

  // A number that names two pupils (one's matricule is the other's Educmaster number).
  s.app().db->execute("UPDATE students SET educmaster_number = ? WHERE id = ?",
                      {a["idNumber"].get<std::string>(), b["id"].get<std::string>()});
  struct Case {
    const char* what;
    std::string number;
    int search, link;
    bool found;
  };
  const Case cases[] = {
      {"a matricule", b["idNumber"], 200, 200, true},
      {"an ambiguous number", a["idNumber"], 409, 409, false},
      {"a pupil of another school", other, 200, 422, false},
      {"an unknown number", "0000000000", 200, 422, false},
  };
  for (const auto& c : cases) {
    auto found = s.get("/api/schools/" + s.school_id(kLaureats) + "/students/search?q=" + c.number, secretary);
    EXPECT_EQ(found.status, c.search) << c.what << " " << found.raw;
    if (found.status == 200) {
      EXPECT_EQ(found.body["found"], c.found) << c.what;
    } else {
      EXPECT_TRUE(found.body["message"].is_string()) << c.what;
    }
    EXPECT_EQ(s.post(link, {{"studentNumber", c.number}}, secretary).status, c.link) << c.what;
  }
  // The pupil found shows its parents by name.
  auto found = s.get("/api/schools/" + s.school_id(kLaureats) + "/students/search?q=" +
                         b["idNumber"].get<std::string>(),
                     secretary);
  bool listed = false;
  for (const auto& p : found.body["student"]["parents"]) listed |= p["lastname"] == "Houénou";
  EXPECT_TRUE(listed) << found.raw;
  EXPECT_EQ(found.body["student"]["lastname"], b["lastname"]);
}

TEST(Parents, AnExistingNpiIsLinkedAndNeverOverwritten) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary);
  const json a = laureats_pupil(s, 7), b = laureats_pupil(s, 8);
  json body = new_parent(a["idNumber"], "5400000004", "Kpadé", "Jules");
  body["parentEmail"] = "jules.kpade@exemple.bj";
  ASSERT_EQ(s.post(parents_path(s, kLaureats), body, secretary).status, 201);

  json again = new_parent(b["idNumber"], "5400000004", "Autre", "Personne");
  again["parentPhone"] = "22900000000";
  again["parentEmail"] = "autre@exemple.bj";
  again["parentHasSmartphone"] = false;
  auto linked = s.post(parents_path(s, kLaureats), again, secretary);
  ASSERT_EQ(linked.status, 200) << linked.raw;
  EXPECT_NE(linked.body["message"].get<std::string>().find("existe déjà"), std::string::npos);
  EXPECT_EQ(linked.body["lastname"], "Kpadé");
  EXPECT_EQ(linked.body["email"], "jules.kpade@exemple.bj");
  EXPECT_EQ(linked.body["phone"], "22961234599");
  EXPECT_EQ(linked.body["hasSmartphone"], true);
  EXPECT_EQ(linked.body["students"].size(), 2u);

  // A registration naming the same NPI links the same parent, also without overwriting.
  const std::string classroom =
      s.get("/api/schools/" + s.school_id(kLaureats) + "/classrooms", secretary).body["items"][0]["id"];
  auto reg = s.post("/api/schools/" + s.school_id(kLaureats) + "/registrations",
                    {{"classroomId", classroom}, {"lastname", "Kpadé"}, {"firstname", "Benjamin"},
                     {"birthAt", "2015-01-02"}, {"birthIn", "Bohicon, Bénin"}, {"npiNumber", "5400000004"},
                     {"parentLastname", "Encore"}, {"parentFirstname", "Autre"}, {"parentPhone", "22911111111"},
                     {"parentHasSmartphone", false}},
                    secretary);
  ASSERT_EQ(reg.status, 201) << reg.raw;
  auto row = s.app().db->query_one(
      "SELECT p.lastname AS lastname, p.phone AS phone, p.has_smartphone AS smartphone, u.email AS email, "
      "(SELECT COUNT(*) FROM student_parents sp WHERE sp.parent_id = p.id) AS children, "
      "(SELECT COUNT(*) FROM users WHERE npi = '5400000004') AS accounts "
      "FROM parents p JOIN users u ON u.id = p.user_id WHERE p.npi = '5400000004'");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text("lastname"), "Kpadé");
  EXPECT_EQ(row->text("phone"), "22961234599");
  EXPECT_EQ(row->integer("smartphone"), 1);
  EXPECT_EQ(row->integer("children"), 3);
  EXPECT_EQ(row->integer("accounts"), 1);
  EXPECT_EQ(row->text("email"), "jules.kpade@exemple.bj");
}

TEST(Parents, CreationRefusesWrongFields) {
  TestService s;
  const std::string secretary = s.token_for(kSecretary);
  const std::string number = laureats_pupil(s, 9)["idNumber"];
  auto with = [&](json change) {
    json b = new_parent(number, "5500000005", "Zinsou", "Paul");
    for (auto& [k, v] : change.items()) {
      if (v.is_null()) b.erase(k);
      else b[k] = v;
    }
    return b;
  };
  struct Case {
    const char* what;
    json body;
    std::string field;
  };
  const Case cases[] = {
      {"an NPI of 9 digits", with({{"npiNumber", "123456789"}}), "npiNumber"},
      {"an NPI with letters", with({{"npiNumber", "12345678AB"}}), "npiNumber"},
      {"a one-letter name", with({{"parentLastname", "Z"}}), "parentLastname"},
      {"no first name", with({{"parentFirstname", nullptr}}), "parentFirstname"},
      {"a short phone", with({{"parentPhone", "229"}}), "parentPhone"},
      {"a wrong e-mail", with({{"parentEmail", "pas-un-email"}}), "parentEmail"},
      {"no smartphone answer", with({{"parentHasSmartphone", nullptr}}), "parentHasSmartphone"},
      {"no pupil number", with({{"studentNumber", "  "}}), "studentNumber"},
      {"an unknown pupil", with({{"studentNumber", "0000000001"}}), "studentNumber"},
      {"an unknown kind", with({{"parentType", "Voisin"}}), "parentType"},
  };
  for (const auto& c : cases) {
    auto a = s.post(parents_path(s, kLaureats), c.body, secretary);
    EXPECT_EQ(a.status, 422) << c.what << " " << a.raw;
    EXPECT_TRUE(a.body["errors"].contains(c.field)) << c.what << " " << a.raw;
  }
  EXPECT_FALSE(s.app().db->query_one("SELECT id FROM parents WHERE npi = '5500000005'"));
  auto guardian = s.post(parents_path(s, kLaureats), with({{"parentType", "Tuteur"}}), secretary);
  ASSERT_EQ(guardian.status, 201) << guardian.raw;
  EXPECT_EQ(guardian.body["type"], "Tuteur");
}

TEST(Parents, AParentAccountHasNoUsablePasswordAndCannotSignIn) {
  TestService s([](norvane::Settings& settings) { settings.public_url = "https://ecole.norvane.test/"; });
  const std::string secretary = s.token_for(kSecretary);
  auto& db = *s.app().db;
  // Without an e-mail; with one; and the secretary recorded as the parent of a pupil.
  json plain = new_parent(laureats_pupil(s, 10)["idNumber"], "5600000006", "Adjakidjè", "Luc");
  json mailed = new_parent(laureats_pupil(s, 11)["idNumber"], "5600000007", "Adjakidjè", "Rose");
  mailed["parentEmail"] = "Rose.Adjakidje@Exemple.bj";
  json staff = new_parent(laureats_pupil(s, 12)["idNumber"], "1020304004", "Ahouansou", "Clarisse");
  for (const json* body : {&plain, &mailed, &staff})
    ASSERT_LT(s.post(parents_path(s, kLaureats), *body, secretary).status, 300);
  const std::string plain_id = parent_id_of(s, "5600000006");
  struct Case {
    const char* what;
    std::string npi;
    std::string email;  // of the account
    int login_status;   // once a password is set
  };
  const Case cases[] = {
      {"no e-mail: an internal address", "5600000006", "parent-" + plain_id + "@ecole.norvane.test", 403},
      {"the parent's own e-mail", "5600000007", "rose.adjakidje@exemple.bj", 403},
      {"a staff member keeps their account", "1020304004", kSecretary, 200},
  };
  for (const auto& c : cases) {
    auto row = db.query_one("SELECT u.id AS id, u.email AS email, u.password_hash AS hash FROM parents p "
                            "JOIN users u ON u.id = p.user_id WHERE p.npi = ?",
                            {c.npi});
    ASSERT_TRUE(row) << c.what;
    EXPECT_EQ(row->text("email"), c.email) << c.what;
    if (c.login_status == 403) {
      // No password signs in before the parent has chosen one.
      EXPECT_EQ(row->text("hash"), norvane::auth::kUnusablePasswordHash) << c.what;
      EXPECT_EQ(s.post("/api/login", {{"username", c.npi}, {"password", "!no-password"}}).status, 401) << c.what;
      db.write([&] { norvane::auth::set_password(db, row->text("id"), norvane::auth::hash_password(kDemoPassword)); });
    }
    for (const std::string& username : {c.email, c.npi}) {
      auto a = s.post("/api/login", {{"username", username}, {"password", kDemoPassword}});
      EXPECT_EQ(a.status, c.login_status) << c.what << " " << a.raw;
      if (a.status == 403) {
        EXPECT_NE(a.body["message"].get<std::string>().find("compte parent"), std::string::npos);
        EXPECT_FALSE(a.body.contains("token"));
      }
    }
  }
  // Setting a password through the reset link keeps it, but opens no session either.
  const std::string user = db.query_one("SELECT user_id FROM parents WHERE npi = '5600000006'")->text("user_id");
  auto token = db.write([&] { return norvane::auth::create_reset_token(db, user); });
  ASSERT_TRUE(token);
  auto reset = s.post("/api/password/reset", {{"token", *token}, {"password", "un-nouveau-mot"}});
  EXPECT_EQ(reset.status, 403) << reset.raw;
  EXPECT_FALSE(reset.body.contains("token"));
  EXPECT_EQ(s.post("/api/login", {{"username", "5600000006"}, {"password", "un-nouveau-mot"}}).status, 403);
}

TEST(Parents, AccessOfEachRole) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  michel_pupil(s, "Gnacadja", "5700000008", "Gnacadja");
  const std::string michel_only = parent_id_of(s, "5700000008");
  const json pupil = laureats_pupil(s, 13);
  const std::string number = pupil["idNumber"];
  const std::string own = s.get(parents_path(s, kLaureats), director).body["items"][0]["id"];
  struct Case {
    std::string email;
    int status;  // of every route
  };
  const Case cases[] = {
      {kDirector, 200},
      {"censeur@demo.norvane.test", 200},
      {kSecretary, 200},
      {"comptable@demo.norvane.test", 403},
      {"caissier@demo.norvane.test", 403},
      {"enseignant@demo.norvane.test", 403},
      {"surveillant@demo.norvane.test", 403},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string token = s.token_for(c.email);
    const std::string npi = "58000000" + std::to_string(10 + ++n);
    auto ok = [&](int status) { return status == 201 ? 200 : status; };
    EXPECT_EQ(s.get(parents_path(s, kLaureats), token).status, c.status) << c.email;
    EXPECT_EQ(s.get("/api/schools/" + s.school_id(kLaureats) + "/students/search?q=" + number, token).status,
              c.status)
        << c.email;
    EXPECT_EQ(ok(s.post(parents_path(s, kLaureats), new_parent(number, npi, "Accès", "Parent"), token).status),
              c.status)
        << c.email;
    EXPECT_EQ(s.post(parents_path(s, kLaureats) + "/" + own + "/students", {{"studentNumber", number}}, token).status,
              c.status)
        << c.email;
    EXPECT_EQ(s.patch("/api/parents/" + own, json{{"hasSmartphone", true}}, token).status, c.status) << c.email;
  }
  // Another school's parent is invisible to the first school's staff; the head of both
  // schools reaches it; nothing answers without a token.
  const std::string secretary = s.token_for(kSecretary);
  EXPECT_EQ(s.patch("/api/parents/" + michel_only, json{{"hasSmartphone", true}}, secretary).status, 404);
  EXPECT_EQ(s.post(parents_path(s, kLaureats) + "/" + michel_only + "/students", {{"studentNumber", number}},
                   secretary)
                .status,
            404);
  EXPECT_EQ(s.patch("/api/parents/" + michel_only, json{{"hasSmartphone", false}}, director).status, 200);
  EXPECT_EQ(s.patch("/api/parents/does-not-exist", json{{"hasSmartphone", true}}, secretary).status, 404);
  EXPECT_EQ(s.get(parents_path(s, kSaintMichel), secretary).status, 404);
  // Once the second school's parent has a child in the first school (its NPI given
  // again there), the secretary reaches it too.
  auto linked = s.post(parents_path(s, kLaureats), new_parent(number, "5700000008", "Xavier", "Yves"), secretary);
  ASSERT_EQ(linked.status, 200) << linked.raw;
  EXPECT_EQ(linked.body["lastname"], "Gnacadja");
  EXPECT_EQ(s.patch("/api/parents/" + michel_only, json{{"hasSmartphone", true}}, secretary).status, 200);
  EXPECT_EQ(s.get(parents_path(s, kLaureats)).status, 401);
  EXPECT_EQ(s.patch("/api/parents/" + own, json{{"hasSmartphone", true}}).status, 401);
}

TEST(Parents, TheDemoShowsALivingSchool) {
  TestService s;
  auto& db = *s.app().db;
  auto row = db.query_one(
      "SELECT (SELECT COUNT(*) FROM parents WHERE has_smartphone IS NULL) AS unknown, "
      "(SELECT COUNT(*) FROM parents WHERE kind = 'tuteur') AS guardians, "
      "(SELECT COUNT(*) FROM (SELECT parent_id FROM student_parents GROUP BY parent_id HAVING COUNT(*) > 1) x) "
      "AS with_siblings, "
      "(SELECT COUNT(*) FROM (SELECT student_id FROM student_parents GROUP BY student_id HAVING COUNT(*) > 1) y) "
      "AS with_two_parents");
  EXPECT_GT(row->integer("unknown"), 0);
  EXPECT_GT(row->integer("guardians"), 0);
  EXPECT_GT(row->integer("with_siblings"), 0);
  EXPECT_GT(row->integer("with_two_parents"), 0);
}

}  // namespace parents_http_test
