// The payment state of a class through the real service: the A4 landscape PDF read back
// with pdftotext (each pupil's figures equal to the payment summary's, the late
// installments, the parent's contact, the totals row) and its access.
#include <gtest/gtest.h>

#include "documents/text.hpp"
#include "enrolment/storage.hpp"
#include "fee_grid/storage.hpp"
#include "pdf_text.hpp"
#include "setup/schools.hpp"
#include "test_service.hpp"
#include "util/dates.hpp"

namespace payment_report_http_test {

using namespace norvane::testing;
using nlohmann::json;
namespace enrolment = norvane::enrolment;
using norvane::documents::format_fcfa;

namespace {
// School names are resolved to ids through s.school_id; the director account is the one used to
// set up and read data.
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";

// Looks the class up by full name in the classroom listing, read as the director. If no class
// matches, it records a failure and returns an empty id rather than aborting, so the test goes on
// running.
std::string class_id(TestService& s, const std::string& school, const std::string& full_name) {
  auto items = s.get("/api/schools/" + s.school_id(school) + "/classrooms", s.token_for(kDirector)).body["items"];
  for (const auto& c : items)
    if (c["fullName"] == full_name) return c["id"];
  ADD_FAILURE() << "no class " << full_name;
  return "";
}

// The report takes the class, and optionally the year, as query parameters.
std::string report_path(const std::string& school) {
  return "/api/schools/" + school + "/registrations/payment-report";
}

// Writes a payment straight into storage inside a write transaction, at a fixed time. The
// registration must exist, since the lookup result is dereferenced. The status decides whether the
// payment counts: "pending" is left out of the totals.
void pay(TestService& s, const std::string& registration_id, std::int64_t amount, const std::string& status) {
  auto& db = *s.app().db;
  db.write([&] {
    auto r = enrolment::find_registration(db, registration_id);
    enrolment::NewPayment p{
        amount, "cash", status, std::nullopt, std::nullopt, std::string("2026-10-02T09:00:00Z"), std::nullopt};
    enrolment::insert_payment(db, *r, p);
  });
}
}  // namespace

// Each pupil owes 100 000: a 10 000 fee and three installments of 30 000.
TEST(PaymentReport, EachPupilsFiguresInstallmentsAndTheTotals) {
  TestService s;
  auto& db = *s.app().db;
  const std::string school = s.school_id(kSaintMichel);
  const std::string sixth = class_id(s, kSaintMichel, "6ème A");
  const std::string year = db.query_one("SELECT id FROM academic_years WHERE in_progress = 1")->text("id");
  // Today is kept as a day number so that offsets are plain additions; day() turns them back into
  // ISO dates.
  const std::int64_t today = *norvane::dates::day_number(norvane::setup::school_today(db, school));
  auto day = [&](std::int64_t offset) { return norvane::dates::iso_date(today + offset); };
  // 10 000 at registration, then three installments of 30 000: one past due, two to come.
  db.write([&] {
    norvane::fee_grid::save_class_fees(
        db, school, sixth, year,
        {10000,
         90000,
         {{1, 30000, "Tranche 1", day(-30)}, {2, 30000, "Tranche 2", day(30)}, {3, 30000, "Tranche 3", day(90)}},
         false,
         "all"});
  });
  const std::string director = s.token_for(kDirector);
  std::map<std::string, std::string> ids;
  // Registers a pupil through the HTTP route. Only Zinsou gets a parent, whose phone is checked in
  // the PDF. The registration is then moved 60 days back, so the fee line dated on it falls before
  // Tranche 1 and is filled first.
  auto add = [&](const std::string& lastname, const std::string& firstname, bool parent) {
    json body = {{"classroomId", sixth},
                 {"lastname", lastname},
                 {"firstname", firstname},
                 {"birthAt", "2014-03-02"},
                 {"birthIn", "Cotonou, Bénin"}};
    if (parent)
      body.update({{"npiNumber", "4200000001"},
                   {"parentLastname", lastname},
                   {"parentFirstname", "Marcel"},
                   {"parentPhone", "22961234567"},
                   {"parentHasSmartphone", false}});
    auto answer = s.post("/api/schools/" + school + "/registrations", body, director);
    EXPECT_EQ(answer.status, 201) << answer.raw;
    ids[lastname] = answer.body["id"];
    db.execute("UPDATE registrations SET registered_on = ? WHERE id = ?", {day(-60), ids[lastname]});
  };
  add("Adjovi", "Rodolphe", false);
  add("Zinsou", "Bernice", true);
  add("Houngbédji", "Éloïse", false);
  add("Bio", "Karim", false);
  // Adjovi: 10 000 fee plus 30 000 for Tranche 1 leaves 60 000 and nothing late.
  pay(s, ids["Adjovi"], 40000, "completed");  // the registration fee and the first installment
  pay(s, ids["Adjovi"], 5000, "pending");     // not counted
  // Zinsou: 25 000 covers the fee and 15 000 of Tranche 1, leaving 15 000 on it, 30 days past due.
  pay(s, ids["Zinsou"], 25000, "completed");  // 15 000 of the first installment left, late
  // Cancelled after registration, so the report must leave Bio out.
  db.execute("UPDATE registrations SET status = 'cancelled' WHERE id = ?", {ids["Bio"]});
  // Éloïse's parents spread the year over two lines: the first one is past due.
  auto moratorium = s.request("PUT", "/api/registrations/" + ids["Houngbédji"] + "/schedule",
                              json{{"installments",
                                    {{{"label", "Première moitié"}, {"amount", 50000}, {"dueDate", day(-10)}},
                                     {{"label", "Seconde moitié"}, {"amount", 50000}, {"dueDate", day(60)}}}},
                                   {"reason", "Étalement"}},
                              bearer(director));
  // The two halves total 100 000, the same debt; nothing is paid and the first half is 10 days
  // past due, so 50 000 of it is late.
  ASSERT_EQ(moratorium.status, 200) << moratorium.raw;

  auto answer = s.get(report_path(school) + "?classroomId=" + sixth + "&yearId=" + year, s.token_for(kDirector));
  ASSERT_EQ(answer.status, 200) << answer.raw;
  EXPECT_EQ(answer.header("Content-Type"), "application/pdf");
  // The file name comes from the class name "6ème A", with the accent dropped and the words joined
  // by a hyphen in lowercase.
  EXPECT_NE(answer.header("Content-Disposition").find("filename=\"etat-paiement-6eme-a.pdf\""), std::string::npos)
      << answer.header("Content-Disposition");
  ASSERT_EQ(answer.raw.rfind("%PDF-", 0), 0u);
  // pdfinfo gives the page size in points: 841.89 by 595.276 is A4 turned sideways.
  EXPECT_NE(run_on_pdf(answer.raw, "pdfinfo").find("841.89 x 595.276 pts"), std::string::npos)
      << "A4 landscape";

  const std::string text = pdf_text(answer.raw);
  EXPECT_NE(text.find("État des paiements"), std::string::npos) << text;
  EXPECT_NE(text.find(kSaintMichel), std::string::npos) << text;
  EXPECT_EQ(text.find("Bio Karim"), std::string::npos) << "a cancelled registration is left out";

  // Each pupil's line holds the figures of the pupil's payment summary.
  for (const char* name : {"Adjovi", "Zinsou", "Houngbédji"}) {
    auto summary = s.get("/api/registrations/" + ids[name] + "/payment-summary", director);
    ASSERT_EQ(summary.status, 200) << summary.raw;
    // line_with picks the PDF text line holding the pupil's full name; each figure is formatted
    // with format_fcfa, as in the report.
    const std::string line = line_with(text, summary.body["registration"]["student"]["fullname"].get<std::string>());
    for (const char* field : {"totalFee", "totalPaid", "remaining"})
      EXPECT_NE(line.find(format_fcfa(summary.body["summary"][field].get<std::int64_t>())), std::string::npos)
          << name << " " << field << "\n"
          << text;
  }
  const std::string adjovi = line_with(text, "Adjovi Rodolphe");
  EXPECT_NE(adjovi.find("100 000 FCFA"), std::string::npos) << text;
  // 40 000 paid: the pending 5 000 is not added.
  EXPECT_NE(adjovi.find("40 000 FCFA"), std::string::npos) << text;
  EXPECT_NE(adjovi.find("60 000 FCFA"), std::string::npos) << text;

  // The installments, in due-date order, with what is late.
  const std::string fr = [&](std::int64_t offset) {
    // Rebuilds the dd/mm/yyyy form of the Tranche 1 date from the ISO string by substrings.
    const std::string iso = day(offset);
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
  }(-30);
  // Zinsou's Tranche 1, late with 15 000 left, beside Adjovi's, which is fully paid.
  EXPECT_NE(text.find("Tranche 1, " + fr + " : en retard, reste 15 000"), std::string::npos) << text;
  EXPECT_NE(text.find("Tranche 1, " + fr + " : payée"), std::string::npos) << text;
  EXPECT_NE(text.find("Tranche 2, "), std::string::npos) << text;
  // Tranche 2 lies 30 days ahead, so it is not yet due and is shown in full.
  EXPECT_NE(text.find(": à échoir, reste 30 000"), std::string::npos) << text;
  EXPECT_NE(text.find("Échéancier personnalisé"), std::string::npos) << text;
  EXPECT_NE(text.find("Première moitié"), std::string::npos) << text;
  // Houngbédji's first half, late with nothing paid.
  EXPECT_NE(text.find(": en retard, reste 50 000"), std::string::npos) << text;
  EXPECT_NE(text.find("22961234567"), std::string::npos) << "the parent's contact\n" << text;

  // Totals: 3 × 100 000 due, 65 000 paid, 235 000 left, of which 15 000 + 50 000 late.
  const std::string totals = line_with(text, "Dont en retard");
  EXPECT_NE(totals.find("300 000 FCFA"), std::string::npos) << text;
  // 65 000 paid = 40 000 from Adjovi + 25 000 from Zinsou.
  EXPECT_NE(totals.find("65 000 FCFA"), std::string::npos) << text;
  EXPECT_NE(totals.find("235 000 FCFA"), std::string::npos) << text;
  // The late part comes from Zinsou's Tranche 1 and Houngbédji's first half; Adjovi has nothing
  // late.
  EXPECT_NE(totals.find("Dont en retard : 65 000 FCFA"), std::string::npos) << text;
}

TEST(PaymentReport, AccessAndRefusals) {
  TestService s;
  const std::string school = s.school_id(kLaureats);
  const std::string path = report_path(school) + "?classroomId=" + class_id(s, kLaureats, "6ème A");
  struct Case {
    const char* email;
    int status;
  };
  // Those who work on registrations: the heads, the dean, the secretary, the accountant
  // and the cashier.
  const Case cases[] = {
      {"directeur@demo.norvane.test", 200},   {"censeur@demo.norvane.test", 200},
      {"comptable@demo.norvane.test", 200},   {"secretaire@demo.norvane.test", 200},
      {"caissier@demo.norvane.test", 200},    {"prof-directeur@demo.norvane.test", 200},
      {"surveillant@demo.norvane.test", 403}, {"enseignant@demo.norvane.test", 403},
  };
  // Each role is checked on the class of the same school.
  for (const auto& c : cases) EXPECT_EQ(s.get(path, s.token_for(c.email)).status, c.status) << c.email;
  // Without a token the request is refused before any role check.
  EXPECT_EQ(s.get(path).status, 401);

  const std::string cashier = s.token_for("caissier@demo.norvane.test");
  // Leaving out classroomId is a 422 with a message, not a 404.
  auto missing = s.get(report_path(school), cashier);
  EXPECT_EQ(missing.status, 422) << missing.raw;
  EXPECT_EQ(missing.body["message"], "Veuillez sélectionner une classe.");
  const std::string theirs = class_id(s, kSaintMichel, "6ème A");
  // A class of another school requested on this school's path is not found.
  EXPECT_EQ(s.get(report_path(school) + "?classroomId=" + theirs, cashier).status, 404);
  // A year id that matches no year is a 404, not a validation error.
  EXPECT_EQ(s.get(path + "&yearId=nope", cashier).status, 404);
  // A school the user does not belong to answers 404 rather than 403.
  EXPECT_EQ(s.get(report_path(s.school_id(kSaintMichel)) + "?classroomId=" + theirs, cashier).status, 404)
      << "the cashier is no member of the second school";
}

}  // namespace payment_report_http_test
