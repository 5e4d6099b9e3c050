// Which schedule lines a run reminds, the reminder's French texts, and when a school's
// daily run is due in its own time zone.
#include <gtest/gtest.h>

#include "payment_reminders/rules.hpp"
#include "util/clock.hpp"

namespace payment_reminders_rules_test {

using namespace norvane;
using namespace norvane::payment_reminders;
using enrolment::ClassCharges;
using enrolment::ScheduleLine;

namespace {
// A class with a registration fee and three installments; pupils registered on 20/09/2026.
const ClassCharges kClass{10000,
                          90000,
                          {{1, 30000, "Tranche 1", "2026-10-01"},
                           {2, 30000, "Tranche 2", "2027-01-12"},
                           {3, 30000, "Tranche 3", "2027-03-01"}}};
// Registration date of the pupils in kClass; the registration fee line is dated on it, as the
// expected "Frais d'inscription" lines show.
const std::string kRegistered = "2026-09-20";
}  // namespace

// Each case builds the schedule with derived_schedule from charges, registration date and optional
// moratorium, then asks lines_due which lines to remind given the total paid and today. Per the
// cases, a line is reminded when something is left on it and it is due no later than three days
// after today. For example, 25 000 paid fills the 10 000 fee, then 15 000 of Tranche 1, so 15 000
// is left on it; Tranche 2, two days ahead, comes too, and Tranche 3 does not.
TEST(PaymentReminderRules, LinesDueOnADay) {
  // Tuition with no installments gives the tuition no due date, so only the fee can come out.
  const ClassCharges unsplit{10000, 90000, {}};
  // A fee with no tuition at all.
  const ClassCharges fee_only{15000, 0, {}};
  // The two lines total 100 000, the class's whole debt of fee plus tuition.
  const std::vector<ScheduleLine> moratorium = {{"Échéance 1", 50000, "2027-02-15"},
                                                {"Échéance 2", 50000, "2027-04-15"}};
  struct Case {
    const char* what;
    ClassCharges charges;
    std::string registered_on;
    // std::nullopt means no moratorium; an empty vector is a separate case and still leaves the
    // class calendar in force.
    std::optional<std::vector<ScheduleLine>> moratorium;
    // Total amount paid, which lines_due spreads over the lines in schedule order.
    std::int64_t paid;
    std::string today;
    // Lines in due-date order, each with only what is left on it.
    std::vector<DueLine> expected;
  };
  const std::vector<Case> cases = {
      {"nothing paid: the overdue fee and first installment, and the one due in two days",
       kClass,
       kRegistered,
       std::nullopt,
       0,
       "2027-01-10",
       {{"Frais d'inscription", 10000, "2026-09-20"},
        {"Tranche 1", 30000, "2026-10-01"},
        {"Tranche 2", 30000, "2027-01-12"}}},
      {"a partly paid line is reminded for what is left of it",
       kClass,
       kRegistered,
       std::nullopt,
       25000,
       "2027-01-10",
       {{"Tranche 1", 15000, "2026-10-01"}, {"Tranche 2", 30000, "2027-01-12"}}},
      {"the payments fill the earliest lines first",
       kClass,
       kRegistered,
       std::nullopt,
       40000,
       "2027-01-10",
       {{"Tranche 2", 30000, "2027-01-12"}}},
      {"a line due today",
       kClass,
       kRegistered,
       std::nullopt,
       40000,
       "2027-01-12",
       {{"Tranche 2", 30000, "2027-01-12"}}},
      {"due in exactly three days is reminded",
       kClass,
       kRegistered,
       std::nullopt,
       70000,
       "2027-02-26",
       {{"Tranche 3", 30000, "2027-03-01"}}},
      {"four days ahead is not yet", kClass, kRegistered, std::nullopt, 70000, "2027-02-25", {}},
      {"fully paid: nothing, even long after", kClass, kRegistered, std::nullopt, 100000, "2027-06-30", {}},
      {"the moratorium replaces the class calendar (the class's overdue lines are not reminded)",
       kClass,
       kRegistered,
       moratorium,
       0,
       "2027-01-10",
       {}},
      {"the moratorium's own due dates are",
       kClass,
       kRegistered,
       moratorium,
       0,
       "2027-02-13",
       {{"Échéance 1", 50000, "2027-02-15"}}},
      {"an empty moratorium leaves the class calendar",
       kClass,
       kRegistered,
       std::vector<ScheduleLine>{},
       100000 - 30000 * 2,
       "2027-01-10",
       {{"Tranche 2", 30000, "2027-01-12"}}},
      {"tuition without installments has no due date: only the registration fee is reminded",
       unsplit,
       kRegistered,
       std::nullopt,
       0,
       "2027-06-30",
       {{"Frais d'inscription", 10000, "2026-09-20"}}},
      {"a moratorium line without due date is never reminded",
       kClass,
       kRegistered,
       std::vector<ScheduleLine>{{"Solde", 100000, std::nullopt}},
       0,
       "2027-06-30",
       {}},
      {"a registration fee alone is due on the day of registration",
       fee_only,
       "2027-01-10",
       std::nullopt,
       0,
       "2027-01-10",
       {{"Frais d'inscription", 15000, "2027-01-10"}}},
      {"a registration fee paid is not reminded", fee_only, "2027-01-10", std::nullopt, 15000, "2027-01-10", {}},
  };
  // The case text tags each failure, since one loop checks all cases.
  for (const auto& c : cases) {
    // The moratorium, when present and not empty, replaces the class installments, so their
    // overdue dates stop counting.
    const auto schedule = enrolment::derived_schedule(c.charges, c.registered_on, c.moratorium);
    EXPECT_EQ(lines_due(schedule, c.paid, c.today), c.expected) << c.what;
  }
}

// The title and message depend on today against the due date: before it, on it, or after it.
TEST(PaymentReminderRules, TextsNameThePupilTheLineTheAmountAndTheDate) {
  // 1 234 567 shows the amount grouped by spaces in thousands.
  const DueLine line{"Tranche 2", 1234567, "2027-01-12"};
  struct Case {
    std::string today, title, message;
  };
  const std::vector<Case> cases = {
      {"2027-01-10", "Échéance de paiement proche",
       "Kiki Romaric — Tranche 2 : 1 234 567 FCFA à régler au plus tard le 12/01/2027."},
      {"2027-01-12", "Échéance de paiement aujourd'hui",
       "Kiki Romaric — Tranche 2 : 1 234 567 FCFA à régler aujourd'hui (12/01/2027)."},
      {"2027-01-13", "Paiement en retard",
       "Kiki Romaric — Tranche 2 : 1 234 567 FCFA restant à régler, échéance dépassée depuis le 12/01/2027."},
  };
  for (const auto& c : cases) {
    // Built from the pupil's name, the line and today; the third case, one day late, is reused by
    // the mail check below.
    const ReminderText text = reminder_text("Kiki Romaric", line, c.today);
    EXPECT_EQ(text.title, c.title) << c.today;
    EXPECT_EQ(text.message, c.message) << c.today;
  }
  // Dated 2027-01-13, the day after the due date, so the mail carries the late-payment subject and
  // message.
  const MailText mail = reminder_mail("Afi Kiki", "Collège Saint-Michel", "Kiki Romaric", line, "2027-01-13");
  EXPECT_EQ(mail.subject, "Paiement en retard : Kiki Romaric");
  // rfind(..., 0) == 0 checks a prefix: the body opens with the greeting, a blank line, then the
  // same message as the notification.
  EXPECT_EQ(mail.body.rfind("Bonjour Afi Kiki,\n\n" + cases[2].message, 0), 0u) << mail.body;
  // The school's name stands on a line of its own.
  EXPECT_NE(mail.body.find("\nCollège Saint-Michel\n"), std::string::npos) << mail.body;
  // The count goes into the same wording for 0 and for any other number.
  EXPECT_EQ(sent_message(0), "0 rappel(s) envoyé(s)");
  EXPECT_EQ(sent_message(12), "12 rappel(s) envoyé(s)");
  // Day, month and year are swapped into dd/mm/yyyy, keeping the leading zeros.
  EXPECT_EQ(french_date("2026-09-05"), "05/09/2026");
}

// daily_run_day gives the school's local date whose run is due at an instant, or std::nullopt. Per
// the cases, a day's run is due from 07:00 local time until that local day ends.
TEST(PaymentReminderRules, DailyRunDayFollowsTheSchoolsClock) {
  // Every instant in the table is well formed, so the parse result is dereferenced directly.
  auto at = [](const char* iso) { return *clock::parse_iso_utc(iso); };
  struct Case {
    const char* time_zone;
    const char* instant;
    std::optional<std::string> day;
  };
  // At +01:00, 23:00Z is 00:00 local on the 11th, before 07:00, so nothing is due. At -05:00,
  // 03:00Z is 22:00 on the 9th, so the 9th's run is still due. At +14:00, 17:00Z on the 9th is
  // already 07:00 on the 10th. An empty zone is treated as +01:00.
  const std::vector<Case> cases = {
      {"+01:00", "2027-01-10T05:59:59Z", std::nullopt},  // 06:59:59 in Cotonou
      {"+01:00", "2027-01-10T06:00:00Z", "2027-01-10"},
      {"+01:00", "2027-01-10T22:59:59Z", "2027-01-10"},  // 23:59:59: still that day's run
      {"+01:00", "2027-01-10T23:00:00Z", std::nullopt},  // midnight: the next day's is not due yet
      {"+00:00", "2027-01-10T06:30:00Z", std::nullopt},
      {"+00:00", "2027-01-10T07:00:00Z", "2027-01-10"},
      {"-05:00", "2027-01-10T03:00:00Z", "2027-01-09"},  // 22:00 the day before
      {"-05:00", "2027-01-10T11:00:00Z", std::nullopt},  // 06:00
      {"+14:00", "2027-01-09T17:00:00Z", "2027-01-10"},  // 07:00 on the 10th already
      {"", "2027-01-10T06:00:00Z", "2027-01-10"},        // unknown: UTC+1
  };
  // Both the zone and the instant are printed, so a failing row can be found.
  for (const auto& c : cases)
    EXPECT_EQ(daily_run_day(c.time_zone, at(c.instant)), c.day) << c.time_zone << " " << c.instant;
}

}  // namespace payment_reminders_rules_test
