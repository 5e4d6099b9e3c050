// Payment receipts through the real service: the PDF of a completed payment read back with
// pdftotext (poppler-utils), the refusal for a payment that is not completed, and the
// access of each role and of another school's staff.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "documents/text.hpp"
#include "enrolment/storage.hpp"
#include "test_service.hpp"

namespace receipts_http_test {

using namespace norvane::testing;
using nlohmann::json;
namespace enrolment = norvane::enrolment;

namespace {
// Schools are found by name through school_id and accounts through token_for, so these must match
// the demo data exactly.
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";
const std::string kCashier = "caissier@demo.norvane.test";

// The id is pasted in unescaped.
std::string receipt_path(const std::string& payment_id) { return "/api/payments/" + payment_id + "/receipt"; }

// Writes the PDF to a temporary file and returns the text pdftotext prints for it. The name joins
// the pid with an atomic counter so concurrent calls never share a file. -layout keeps a label and
// its figure on one line, which line_with relies on. If popen fails the result is empty, so the
// text checks fail instead of crashing.
std::string pdf_text(const std::string& pdf) {
  static std::atomic<int> counter{0};
  auto path = std::filesystem::temp_directory_path() /
              ("norvane-receipt-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".pdf");
  {
    // The inner scope closes the stream, flushing the file before pdftotext opens it.
    std::ofstream out(path, std::ios::binary);
    out << pdf;
  }
  std::string output;
  // stderr is discarded; only the text on stdout is kept.
  if (FILE* pipe = ::popen(("pdftotext -layout -enc UTF-8 '" + path.string() + "' - 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  std::filesystem::remove(path);
  return output;
}

// The line of the text holding `label`, empty when none does.
std::string line_with(const std::string& text, const std::string& label) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(label) != std::string::npos) return line;
  return "";
}

struct DemoPayment {
  std::string id, reference, registration_id;
  std::int64_t amount = 0;
};

// The middle one of three completed payments of a demo registration: the receipt counts
// the first two and not the third.
std::vector<DemoPayment> three_completed_payments(TestService& s) {
  auto& db = *s.app().db;
  auto reg = db.query_one(
      "SELECT registration_id FROM payments WHERE school_id = ? AND status = 'completed' "
      "GROUP BY registration_id HAVING COUNT(*) = 3 ORDER BY registration_id LIMIT 1",
      {s.school_id(kLaureats)});
  // Empty when no registration qualifies; every caller asserts on the size.
  if (!reg) return {};
  std::vector<DemoPayment> out;
  for (const auto& row : db.query("SELECT id, reference, registration_id, amount FROM payments "
                                  "WHERE registration_id = ? AND status = 'completed' "
                                  "ORDER BY paid_at, created_at, id",
                                  {reg->text("registration_id")}))
    out.push_back({row.text("id"), row.text("reference"), row.text("registration_id"), row.integer("amount")});
  return out;
}
}  // namespace

TEST(Receipts, CompletedPaymentGivesAnA5PdfWithTheLedgerAfterIt) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const auto payments = three_completed_payments(s);
  ASSERT_EQ(payments.size(), 3u) << "the demo has a registration paid in three parts";
  // Taking the middle payment proves the receipt totals stop at it: the first counts, the later
  // third must not.
  const DemoPayment& middle = payments[1];

  auto summary = s.get("/api/registrations/" + middle.registration_id + "/payment-summary", director);
  ASSERT_EQ(summary.status, 200) << summary.raw;
  const std::string pupil = summary.body["registration"]["student"]["fullname"];
  const std::string matricule = summary.body["registration"]["student"]["idNumber"];
  const std::string class_name = summary.body["registration"]["classroom"]["fullName"];
  const std::int64_t total_fee = summary.body["summary"]["totalFee"];
  // For example amounts of 10000 and 20000 give 30000 paid, and the remaining sum is the total fee
  // minus that, never below 0.
  const std::int64_t paid_after = payments[0].amount + payments[1].amount;

  // The summary was read as director; the receipt is fetched as cashier, which also checks that
  // role's access.
  auto answer = s.get(receipt_path(middle.id), s.token_for(kCashier));
  ASSERT_EQ(answer.status, 200) << answer.raw;
  EXPECT_EQ(answer.header("Content-Type"), "application/pdf");
  EXPECT_NE(answer.header("Content-Disposition").find("recu-" + middle.reference + ".pdf"), std::string::npos)
      << answer.header("Content-Disposition");
  // rfind at position 0 is a prefix test: the body must start with the PDF signature.
  ASSERT_EQ(answer.raw.rfind("%PDF-", 0), 0u);

  const std::string text = pdf_text(answer.raw);
  EXPECT_NE(text.find("Reçu N° " + middle.reference), std::string::npos) << text;
  EXPECT_NE(text.find(pupil), std::string::npos) << text;
  EXPECT_NE(text.find(matricule), std::string::npos) << text;
  EXPECT_NE(text.find(class_name), std::string::npos) << text;
  EXPECT_NE(text.find(kLaureats), std::string::npos) << text;
  // Each figure is searched only on its labelled line and in the formatting the documents code
  // produces, so the same number elsewhere on the page cannot satisfy the check.
  EXPECT_NE(line_with(text, "Montant").find(norvane::documents::format_fcfa(middle.amount)), std::string::npos) << text;
  EXPECT_NE(text.find(norvane::documents::fcfa_in_words(middle.amount)), std::string::npos) << text;
  EXPECT_NE(line_with(text, "Total dû").find(norvane::documents::format_fcfa(total_fee)), std::string::npos) << text;
  EXPECT_NE(line_with(text, "Total payé").find(norvane::documents::format_fcfa(paid_after)), std::string::npos) << text;
  EXPECT_NE(line_with(text, "Reste à payer")
                .find(norvane::documents::format_fcfa(std::max<std::int64_t>(0, total_fee - paid_after))),
            std::string::npos)
      << text;
  // The demo's payments are recorded by the cashier or the secretary.
  const std::string recorder = line_with(text, "Enregistré par");
  EXPECT_TRUE(recorder.find("Aurélie Gbaguidi") != std::string::npos ||
              recorder.find("Clarisse Ahouansou") != std::string::npos)
      << text;
}

TEST(Receipts, OnlyACompletedPaymentHasOne) {
  TestService s;
  auto& db = *s.app().db;
  const std::string director = s.token_for(kDirector);
  auto pending =
      db.query_one("SELECT id FROM payments WHERE status = 'pending' AND school_id = ?", {s.school_id(kLaureats)});
  ASSERT_TRUE(pending) << "the demo has a pending payment";
  auto answer = s.get(receipt_path(pending->text("id")), director);
  // 409, not 404: the payment exists but its status bars a receipt, and the message names that
  // status.
  EXPECT_EQ(answer.status, 409) << answer.raw;
  EXPECT_EQ(answer.body["message"], "Seul un paiement effectué a un reçu : ce paiement est « En attente ».");

  // A payment that failed or was refunded has none either.
  const auto payments = three_completed_payments(s);
  ASSERT_FALSE(payments.empty());
  for (const char* status : {"failed", "refunded"}) {
    // The same row is set to failed, then to refunded, and checked after each change.
    db.execute("UPDATE payments SET status = ? WHERE id = ?", {std::string(status), payments[0].id});
    EXPECT_EQ(s.get(receipt_path(payments[0].id), director).status, 409) << status;
  }
}

TEST(Receipts, AccessOfEachRoleAndOfAnotherSchool) {
  TestService s;
  const auto payments = three_completed_payments(s);
  ASSERT_FALSE(payments.empty());
  const std::string path = receipt_path(payments[0].id);
  struct Case {
    const char* email;
    int status;
  };
  const Case cases[] = {
      {"directeur@demo.norvane.test", 200},   {"censeur@demo.norvane.test", 200},
      {"comptable@demo.norvane.test", 200},   {"secretaire@demo.norvane.test", 200},
      {"caissier@demo.norvane.test", 200},    {"enseignant@demo.norvane.test", 403},
      {"surveillant@demo.norvane.test", 403}, {"prof-directeur@demo.norvane.test", 200},
  };
  // Every role in the table reads it except teacher and supervisor, which get 403.
  for (const auto& c : cases) EXPECT_EQ(s.get(path, s.token_for(c.email)).status, c.status) << c.email;
  // No token at all gives 401 before any role check.
  EXPECT_EQ(s.get(path).status, 401);
  // A well-formed id that matches no payment gives 404.
  EXPECT_EQ(s.get(receipt_path("5b0c4a57-0000-4000-8000-000000000000"), s.token_for(kDirector)).status, 404);

  // A payment of the second school: its director (a member of both) gets the receipt,
  // the first school's cashier does not see it.
  const std::string director = s.token_for(kDirector);
  // The first classroom of the second school is enough to register a pupil there.
  auto classes = s.get("/api/schools/" + s.school_id(kSaintMichel) + "/classrooms", director).body["items"];
  ASSERT_FALSE(classes.empty());
  auto created = s.post("/api/schools/" + s.school_id(kSaintMichel) + "/registrations",
                        {{"classroomId", classes[0]["id"]},
                         {"lastname", "Adjovi"},
                         {"firstname", "Rodolphe"},
                         {"birthAt", "2013-05-04"},
                         {"birthIn", "Porto-Novo"}},
                        director);
  ASSERT_EQ(created.status, 201) << created.raw;
  auto& db = *s.app().db;
  std::string theirs;
  // The payment is written through the storage layer inside one write, already completed, so it
  // has a receipt without going through a payment request.
  db.write([&] {
    auto r = enrolment::find_registration(db, created.body["id"].get<std::string>());
    enrolment::NewPayment p{
        15000, "cash", "completed", std::nullopt, std::nullopt, std::string("2026-10-02T09:00:00Z"), std::nullopt};
    theirs = enrolment::insert_payment(db, *r, p).id;
  });
  auto own = s.get(receipt_path(theirs), director);
  EXPECT_EQ(own.status, 200) << own.raw;
  // The pupil appears on the receipt as last name, then first name.
  EXPECT_NE(pdf_text(own.raw).find("Adjovi Rodolphe"), std::string::npos);
  // A member of the other school only gets 404 instead of 403, so the payment's existence is not
  // revealed.
  EXPECT_EQ(s.get(receipt_path(theirs), s.token_for(kCashier)).status, 404);
}

}  // namespace receipts_http_test
