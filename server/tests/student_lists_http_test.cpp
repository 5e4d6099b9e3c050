// Class lists through the real service: the rows of the year's active registrations and
// their filters, the class list PDF read back with pdftotext, the whole-school CSV
// (byte order mark, ";", CRLF, quoting and the formula guard) and the access of each role.
#include <gtest/gtest.h>

#include "pdf_text.hpp"
#include "test_service.hpp"

namespace student_lists_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
// Drives the student list endpoints of a school through the real service: the JSON list with its
// filters and paging, the per-class PDF export, the whole-school CSV export and who may reach
// each. small_school fills the second demo school, which has classes but no pupils, with five
// registrations posted through the API, then cancels one directly in the database and puts one in
// the previous year, so every test knows which rows must and must not appear. Class and year ids
// are looked up at run time by class_id and year_id rather than written in.
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";
const std::string kSecretary = "secretaire@demo.norvane.test";
const std::string kHyperlink = "=HYPERLINK(\"http://exemple.test\";\"clic\")";

// Lists the school's classrooms as the director, who belongs to both schools, and returns the id
// whose fullName matches; an unknown name fails the test and returns an empty id.
std::string class_id(TestService& s, const std::string& school, const std::string& full_name) {
  auto items = s.get("/api/schools/" + s.school_id(school) + "/classrooms", s.token_for(kDirector)).body["items"];
  for (const auto& c : items)
    if (c["fullName"] == full_name) return c["id"];
  ADD_FAILURE() << "no class " << full_name;
  return "";
}

// Reads the year from the database: the current one has in_progress = 1, the previous one is the
// latest by start_year among the others.
std::string year_id(TestService& s, bool current) {
  auto row = s.app().db->query_one(current ? "SELECT id FROM academic_years WHERE in_progress = 1"
                                           : "SELECT id FROM academic_years WHERE in_progress = 0 "
                                             "ORDER BY start_year DESC LIMIT 1");
  return row->text("id");
}

// The second school's pupils: the demo gives it classes but no pupil.
struct Fixture {
  // Ids of the second school, its two classes used here, and the current and previous years.
  std::string school, sixth, fifth, current, previous;
  std::map<std::string, json> pupils;  // by lastname: the created registration
};

json registration(const std::string& classroom, const std::string& lastname, const std::string& firstname,
                  const std::string& birth, const std::string& place) {
  return {{"classroomId", classroom}, {"lastname", lastname}, {"firstname", firstname},
          {"birthAt", birth},         {"birthIn", place}};
}

// Adds the parent's identity and phone to a registration body; the parent's names and phone come
// back in the list as parentName and parentPhone.
json with_parent(json body, const std::string& npi, const std::string& lastname, const std::string& firstname,
                 const std::string& phone) {
  body["npiNumber"] = npi;
  body["parentLastname"] = lastname;
  body["parentFirstname"] = firstname;
  body["parentPhone"] = phone;
  body["parentHasSmartphone"] = true;
  return body;
}

// 6ème A: Zinsou Bernice (with her father), Adjovi Rodolphe, Bio Karim (cancelled);
// 5ème A: Houngbédji Éloïse (with her mother); last year only: Kossou Ama.
Fixture small_school(TestService& s) {
  Fixture f;
  f.school = s.school_id(kSaintMichel);
  f.sixth = class_id(s, kSaintMichel, "6ème A");
  f.fifth = class_id(s, kSaintMichel, "5ème A");
  f.current = year_id(s, true);
  f.previous = year_id(s, false);
  const std::string token = s.token_for(kDirector);
  const std::string path = "/api/schools/" + f.school + "/registrations";
  // Each registration must answer 201; its body, holding the created student with id and idNumber,
  // is kept by last name for later expectations.
  auto add = [&](const std::string& lastname, json body) {
    auto answer = s.post(path, body, token);
    EXPECT_EQ(answer.status, 201) << answer.raw;
    f.pupils[lastname] = answer.body;
  };
  add("Zinsou", with_parent(registration(f.sixth, "Zinsou", "Bernice", "2014-03-02", "Ouidah, Bénin"), "4100000001",
                            "Zinsou", "Marcel", "22961234567"));
  add("Adjovi", registration(f.sixth, "Adjovi", "Rodolphe", "2013-11-20", "Cotonou, Bénin"));
  add("Bio", registration(f.sixth, "Bio", "Karim", "2014-01-05", "Parakou, Bénin"));
  add("Houngbédji", with_parent(registration(f.fifth, "Houngbédji", "Éloïse", "2012-07-14", "Porto-Novo, Bénin"),
                                "4100000002", "Houngbédji", "Reine", "22997000111"));
  // yearId files this registration under the previous year, so it must be missing from every
  // current-year view.
  json previous = registration(f.sixth, "Kossou", "Ama", "2013-02-02", "Bohicon, Bénin");
  previous["yearId"] = f.previous;
  add("Kossou", previous);
  // The cancellation is written straight to the table, leaving a registration that exists in the
  // year but is not active.
  s.app().db->execute("UPDATE registrations SET status = 'cancelled' WHERE id = ?",
                      {f.pupils["Bio"]["id"].get<std::string>()});
  return f;
}

// Only each item's fullname is kept, in the order the server returned them.
std::vector<std::string> names(const json& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item["fullname"]);
  return out;
}

std::string list_path(const std::string& school) { return "/api/schools/" + school + "/student-list"; }
}  // namespace

// Unfiltered, the list holds three pupils in name order: the cancelled one and the previous-year
// one are left out.
TEST(StudentLists, RowsOfTheYearsActiveRegistrationsAndTheirFilters) {
  TestService s;
  Fixture f = small_school(s);
  const std::string token = s.token_for(kDirector);

  auto all = s.get(list_path(f.school), token);
  ASSERT_EQ(all.status, 200) << all.raw;
  EXPECT_EQ(names(all.body["items"]),
            (std::vector<std::string>{"Adjovi Rodolphe", "Houngbédji Éloïse", "Zinsou Bernice"}));
  EXPECT_EQ(all.body["view"]["totalItems"], 3);
  EXPECT_EQ(all.body["view"]["totalPages"], 1);
  // The third by name has a parent; its row checks that id is the student's id, not the
  // registration's, and matricule is the student's idNumber.
  const json zinsou = all.body["items"][2];
  EXPECT_EQ(zinsou, (json{{"id", f.pupils["Zinsou"]["student"]["id"]},
                          {"fullname", "Zinsou Bernice"},
                          {"birthAt", "2014-03-02"},
                          {"birthIn", "Ouidah, Bénin"},
                          {"matricule", f.pupils["Zinsou"]["student"]["idNumber"]},
                          {"parentName", "Zinsou Marcel"},
                          {"parentPhone", "22961234567"}}));
  // The first pupil was registered without a parent, so both parent fields are null rather than
  // empty strings.
  EXPECT_TRUE(all.body["items"][0]["parentName"].is_null());
  EXPECT_TRUE(all.body["items"][0]["parentPhone"].is_null());

  const std::string adjovi_matricule = f.pupils["Adjovi"]["student"]["idNumber"];
  // total_pages defaults to 1; a search that matches nothing gives 0 pages.
  struct Case {
    std::string query;
    std::vector<std::string> expected;
    int total_pages = 1;
  };
  // Search ignores accents and case, accepts first name before last name, and matches the
  // matricule; limit=2 over three rows makes two pages, and page 2 holds only the third.
  const Case cases[] = {
      {"classroomId=" + f.sixth, {"Adjovi Rodolphe", "Zinsou Bernice"}},
      {"classroomId=" + f.sixth + "&yearId=" + f.current, {"Adjovi Rodolphe", "Zinsou Bernice"}},
      {"level=5e", {"Houngbédji Éloïse"}},
      {"search=zins", {"Zinsou Bernice"}},
      {"search=eloise%20houngbe", {"Houngbédji Éloïse"}},
      {"search=" + adjovi_matricule, {"Adjovi Rodolphe"}},
      {"search=karim", {}, 0},
      {"yearId=" + f.previous, {"Kossou Ama"}},
      {"limit=2&page=2", {"Zinsou Bernice"}, 2},
  };
  for (const auto& c : cases) {
    auto answer = s.get(list_path(f.school) + "?" + c.query, token);
    ASSERT_EQ(answer.status, 200) << c.query << ": " << answer.raw;
    EXPECT_EQ(names(answer.body["items"]), c.expected) << c.query;
    EXPECT_EQ(answer.body["view"]["totalPages"], c.total_pages) << c.query;
  }

  // Another school's class, or an unknown year, is not found.
  const std::string theirs = class_id(s, kLaureats, "6ème A");
  // A class of the other school and an unknown year id both answer 404 with a message, not an
  // empty list.
  for (const std::string& query : {"classroomId=" + theirs, std::string("yearId=nope")}) {
    auto answer = s.get(list_path(f.school) + "?" + query, token);
    EXPECT_EQ(answer.status, 404) << query << ": " << answer.raw;
    EXPECT_TRUE(answer.body["message"].is_string());
  }
}

// Each of the three endpoints is tried with every listed role's token and then with no token,
// which must give 401.
TEST(StudentLists, AccessOfEachRole) {
  TestService s;
  const std::string school = s.school_id(kLaureats);
  const std::string sixth = class_id(s, kLaureats, "6ème A");
  const std::string paths[] = {list_path(school) + "?classroomId=" + sixth,
                               list_path(school) + "/export?classroomId=" + sixth, list_path(school) + "/export-all"};
  struct Case {
    const char* email;
    int status;
  };
  // The school staff: heads, dean, accountant, secretary, supervisor; not a cashier nor
  // a teacher alone.
  const Case cases[] = {
      {"directeur@demo.norvane.test", 200},  {"censeur@demo.norvane.test", 200},
      {"comptable@demo.norvane.test", 200},  {"secretaire@demo.norvane.test", 200},
      {"surveillant@demo.norvane.test", 200}, {"prof-directeur@demo.norvane.test", 200},
      {"caissier@demo.norvane.test", 403},   {"enseignant@demo.norvane.test", 403},
  };
  for (const auto& path : paths) {
    for (const auto& c : cases) EXPECT_EQ(s.get(path, s.token_for(c.email)).status, c.status) << c.email << " " << path;
    EXPECT_EQ(s.get(path).status, 401) << path;
  }

  // The secretary is no member of the second school; a class of the second school is not
  // found from the first one.
  const std::string secretary = s.token_for(kSecretary);
  // A school the user is no member of answers 404, the same as a missing one.
  EXPECT_EQ(s.get(list_path(s.school_id(kSaintMichel)), secretary).status, 404);
  const std::string theirs = class_id(s, kSaintMichel, "6ème A");
  EXPECT_EQ(s.get(list_path(school) + "?classroomId=" + theirs, secretary).status, 404);
  EXPECT_EQ(s.get(list_path(school) + "/export?classroomId=" + theirs, secretary).status, 404);
}

TEST(StudentLists, ClassListPdf) {
  TestService s;
  Fixture f = small_school(s);
  const std::string token = s.token_for(kDirector);

  auto answer = s.get(list_path(f.school) + "/export?classroomId=" + f.sixth, token);
  ASSERT_EQ(answer.status, 200) << answer.raw;
  EXPECT_EQ(answer.header("Content-Type"), "application/pdf");
  // The file name comes from the class name, lower-cased, with the accent dropped and the space
  // made a hyphen: 6ème A gives liste-eleves-6eme-a.pdf.
  EXPECT_NE(answer.header("Content-Disposition").find("filename=\"liste-eleves-6eme-a.pdf\""), std::string::npos)
      << answer.header("Content-Disposition");
  ASSERT_EQ(answer.raw.rfind("%PDF-", 0), 0u);
  EXPECT_NE(run_on_pdf(answer.raw, "pdfinfo").find("595.276 x 841.89 pts"), std::string::npos) << "A4 portrait";

  const std::string text = pdf_text(answer.raw);
  EXPECT_NE(text.find(kSaintMichel), std::string::npos) << text;
  EXPECT_NE(text.find("Liste des élèves"), std::string::npos) << text;
  // The headcount is the two active pupils of the class; the cancelled one is not counted.
  EXPECT_NE(line_with(text, "Effectif").find("2 élèves"), std::string::npos) << text;
  // Numbered by name; the birth date as a French date, the matricule, the parent.
  const std::string adjovi = line_with(text, "Adjovi Rodolphe");
  const std::string zinsou = line_with(text, "Zinsou Bernice");
  // Each row starts with its rank: the first non-space character sits where "1 " or "2 " begins.
  EXPECT_EQ(adjovi.find_first_not_of(' '), adjovi.find("1 ")) << text;
  EXPECT_EQ(zinsou.find_first_not_of(' '), zinsou.find("2 ")) << text;
  EXPECT_LT(text.find("Adjovi Rodolphe"), text.find("Zinsou Bernice"));
  // Birth dates are printed day/month/year: 2013-11-20 becomes 20/11/2013.
  EXPECT_NE(adjovi.find("20/11/2013"), std::string::npos) << adjovi;
  EXPECT_NE(adjovi.find(f.pupils["Adjovi"]["student"]["idNumber"].get<std::string>()), std::string::npos) << adjovi;
  EXPECT_NE(zinsou.find("02/03/2014"), std::string::npos) << zinsou;
  EXPECT_NE(zinsou.find("Zinsou Marcel"), std::string::npos) << zinsou;
  EXPECT_NE(zinsou.find("22961234567"), std::string::npos) << zinsou;
  // Nobody of another class, cancelled, or of another year.
  for (const char* absent : {"Houngbédji", "Bio Karim", "Kossou"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;

  // The class PDF without classroomId is refused with 422 and a message asking for a class.
  auto missing = s.get(list_path(f.school) + "/export", token);
  EXPECT_EQ(missing.status, 422) << missing.raw;
  EXPECT_EQ(missing.body["message"], "Veuillez sélectionner une classe.");
}

// A pupil whose last name is a spreadsheet formula and whose birth place holds a semicolon is
// added first, to test the CSV escaping.
TEST(StudentLists, WholeSchoolCsv) {
  TestService s;
  Fixture f = small_school(s);
  const std::string token = s.token_for(kDirector);
  auto mallory = s.post("/api/schools/" + f.school + "/registrations",
                        registration(f.fifth, kHyperlink, "Mallory", "2012-01-01", "Lomé; Togo"), token);
  ASSERT_EQ(mallory.status, 201) << mallory.raw;

  auto answer = s.get(list_path(f.school) + "/export-all", token);
  ASSERT_EQ(answer.status, 200) << answer.raw;
  EXPECT_EQ(answer.header("Content-Type").rfind("text/csv", 0), 0u) << answer.header("Content-Type");
  EXPECT_NE(answer.header("Content-Disposition").find("filename=\"liste-eleves-college-saint-michel.csv\""),
            std::string::npos)
      << answer.header("Content-Disposition");
  // The file must start with the three bytes of the UTF-8 byte order mark, which are cut off
  // before splitting lines.
  ASSERT_EQ(answer.raw.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 byte order mark";

  // Lines end with CRLF, and no LF stands alone.
  std::vector<std::string> lines;
  const std::string body = answer.raw.substr(3);
  std::size_t start = 0;
  // Splits on CRLF; when the loop ends, start equals the body size only if the last line also
  // ended with CRLF and nothing trails it.
  for (std::size_t end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(body.substr(start, end - start));
  EXPECT_EQ(start, body.size()) << "the file ends with CRLF";
  for (const auto& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;

  const std::string m = f.pupils["Adjovi"]["student"]["idNumber"];
  // Rows go class by class, 6ème A first, numbered from 1 within each class in name order, and
  // empty parent fields leave ;; at the end. A field holding ; or a quote is wrapped in quotes
  // with inner quotes doubled, so Lomé; Togo becomes "Lomé; Togo", and a leading = gets a ' before
  // it.
  const std::vector<std::string> expected = {
      "Classe;N°;Nom & prénom;Date de naissance;Lieu de naissance;Matricule;Parent;Contact parent",
      "6ème A;1;Adjovi Rodolphe;20/11/2013;Cotonou, Bénin;" + m + ";;",
      "6ème A;2;Zinsou Bernice;02/03/2014;Ouidah, Bénin;" +
          f.pupils["Zinsou"]["student"]["idNumber"].get<std::string>() + ";Zinsou Marcel;22961234567",
      // The name that a spreadsheet would run as a formula is kept as text, and quoted.
      "5ème A;1;\"'=HYPERLINK(\"\"http://exemple.test\"\";\"\"clic\"\") Mallory\";01/01/2012;\"Lomé; Togo\";" +
          mallory.body["student"]["idNumber"].get<std::string>() + ";;",
      "5ème A;2;Houngbédji Éloïse;14/07/2012;Porto-Novo, Bénin;" +
          f.pupils["Houngbédji"]["student"]["idNumber"].get<std::string>() + ";Houngbédji Reine;22997000111",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace student_lists_http_test
