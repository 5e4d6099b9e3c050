// The fee ledger of a registration and the enrolment rules, on a small fixture: a class
// asking 10 000 at registration and 90 000 of tuition in three installments.
#include <gtest/gtest.h>

#include "enrolment/rules.hpp"

namespace enrolment_rules_test {

using namespace norvane::enrolment;
using norvane::fee_grid::Installment;

namespace {
// The narrow no-break space used as the thousands separator in expected money messages, so that 90
// 000 is written as "90" + nnbsp + "000".
const std::string nnbsp = "\u202f";

// The installments are given out of number order (2, 1, 3), and the one numbered 2 has a blank
// label. This lets the first derived-schedule case show that lines are sorted by number and that a
// blank label is named "Tranche 2". The total owed is 10000 + 3 × 30000 = 100000.
ClassCharges fixture() {
  return {10000,
          90000,
          {{2, 30000, "", "2026-12-01"}, {1, 30000, "Tranche 1", "2026-10-01"}, {3, 30000, "Dernière", "2027-02-01"}}};
}
}  // namespace

// Each case is checked twice. First, derived_schedule must equal the expected lines. Second, the
// amounts from class_schedule must add up to total_fee for the same charges.
TEST(EnrolmentLedgerRules, DerivedScheduleAddsUpToTheTotalFee) {
  struct Case {
    const char* what;
    ClassCharges charges;
    // nullopt means no moratorium. The last case shows that an empty vector is treated the same
    // way and falls back to the class schedule.
    std::optional<std::vector<ScheduleLine>> moratorium;
    std::vector<ScheduleLine> expected;
  };
  // These lines sum to 60000 + 40000 = 100000, the fixture's total. The second line is undated and
  // is returned as is.
  const std::vector<ScheduleLine> custom = {{"Janvier", 60000, "2027-01-10"}, {"Mars", 40000, std::nullopt}};
  std::vector<Case> cases = {
      {"registration fee then installments in number order, blank labels named",
       fixture(),
       std::nullopt,
       {{"Frais d'inscription", 10000, "2026-09-20"},
        {"Tranche 1", 30000, "2026-10-01"},
        {"Tranche 2", 30000, "2026-12-01"},
        {"Dernière", 30000, "2027-02-01"}}},
      {"tuition not split: one line",
       {10000, 90000, {}},
       std::nullopt,
       {{"Frais d'inscription", 10000, "2026-09-20"}, {"Scolarité", 90000, std::nullopt}}},
      {"no registration fee: no line for it", {0, 90000, {}}, std::nullopt, {{"Scolarité", 90000, std::nullopt}}},
      {"nothing owed: no line", {0, 0, {}}, std::nullopt, {}},
      {"a moratorium replaces the class schedule", fixture(), custom, custom},
      {"an empty moratorium counts as none",
       {0, 5000, {}},
       std::vector<ScheduleLine>{},
       {{"Scolarité", 5000, std::nullopt}}},
  };
  for (const auto& c : cases) {
    // The registration date passed here comes back as the due date of the "Frais d'inscription"
    // line in the expected results.
    auto got = derived_schedule(c.charges, "2026-09-20", c.moratorium);
    EXPECT_EQ(got, c.expected) << c.what;
    std::int64_t sum = 0;
    // The sum uses class_schedule, which takes no moratorium, so even the moratorium cases check
    // the class's own total.
    for (const auto& l : class_schedule(c.charges, "2026-09-20")) sum += l.amount;
    EXPECT_EQ(sum, total_fee(c.charges)) << c.what;
  }
}

// Only "completed" payments count toward paid. Progress is paid × 100 / fee, rounded down: 99999 ×
// 100 / 100000 = 99.999 gives 99. It is absent when the fee is 0. When the fee is exceeded,
// remaining stays at 0 and progress stays at 100, for example 60000 paid on a 50000 fee.
TEST(EnrolmentLedgerRules, BalanceCountsCompletedPaymentsOnly) {
  struct Case {
    const char* what;
    std::int64_t fee;
    std::vector<PaymentEntry> payments;
    std::int64_t paid, remaining;
    // Empty only in the "nothing owed" case, where a percentage of a zero fee has no meaning.
    std::optional<std::int64_t> progress;
    bool settled;
  };
  // Worked example: 30000 completed on a 100000 fee gives 70000 remaining and 30 %. The pending
  // 20000 is ignored.
  std::vector<Case> cases = {
      {"nothing paid", 100000, {}, 0, 100000, 0, false},
      {"pending, failed and refunded do not count",
       100000,
       {{30000, "completed"}, {20000, "pending"}, {10000, "failed"}, {5000, "refunded"}},
       30000,
       70000,
       30,
       false},
      {"progress rounds down: one franc short is 99 %", 100000, {{99999, "completed"}}, 99999, 1, 99, false},
      {"settled", 100000, {{60000, "completed"}, {40000, "completed"}}, 100000, 0, 100, true},
      {"nothing owed: settled, no progress", 0, {}, 0, 0, std::nullopt, true},
      {"paid above the fee (fees lowered later): nothing remains, 100 %",
       50000,
       {{60000, "completed"}},
       60000,
       0,
       100,
       true},
  };
  for (const auto& c : cases) {
    Balance b = balance(c.fee, c.payments);
    EXPECT_EQ(b.total_fee, c.fee) << c.what;
    EXPECT_EQ(b.total_paid, c.paid) << c.what;
    EXPECT_EQ(b.remaining, c.remaining) << c.what;
    EXPECT_EQ(b.progress, c.progress) << c.what;
    EXPECT_EQ(b.fully_paid, c.settled) << c.what;
  }
}

// allocate orders the lines by due date, with the undated line last. It then fills each line in
// turn from the amount paid. With 25000 paid: Inscription takes 10000 and Octobre takes 15000,
// leaving 15000 unpaid on Octobre. lines_to_remind keeps the lines still unpaid whose due date is
// at most three days after today. From 2026-11-28, Décembre (2026-12-01) qualifies; from
// 2026-11-27 it does not.
TEST(EnrolmentLedgerRules, AllocationFillsLinesInDueDateOrderAndFindsWhatToRemind) {
  // Lines given out of date order; the undated one comes last.
  const std::vector<ScheduleLine> schedule = {{"Solde", 20000, std::nullopt},
                                              {"Décembre", 30000, "2026-12-01"},
                                              {"Inscription", 10000, "2026-09-20"},
                                              {"Octobre", 30000, "2026-10-01"}};
  struct Case {
    const char* what;
    std::int64_t paid;
    std::string today;
    // The order is Inscription, Octobre, Décembre, Solde.
    std::vector<std::int64_t> unpaid;  // in allocation order
    std::vector<std::string> remind;
  };
  std::vector<Case> cases = {
      {"nothing paid, early October: the two overdue lines",
       0,
       "2026-10-05",
       {10000, 30000, 30000, 20000},
       {"Inscription", "Octobre"}},
      {"a line due in exactly three days is reminded", 40000, "2026-11-28", {0, 0, 30000, 20000}, {"Décembre"}},
      {"four days ahead is not yet", 40000, "2026-11-27", {0, 0, 30000, 20000}, {}},
      {"a part payment leaves the rest of the line due", 25000, "2026-10-01", {0, 15000, 30000, 20000}, {"Octobre"}},
      {"an undated line is never reminded", 70000, "2027-06-30", {0, 0, 0, 20000}, {}},
      {"everything paid", 90000, "2027-06-30", {0, 0, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    auto allocated = allocate(schedule, c.paid);
    // Fully paid lines stay in the result. The first and last labels confirm the sort, with the
    // undated line at the end.
    ASSERT_EQ(allocated.size(), 4u);
    EXPECT_EQ(allocated[0].line.label, "Inscription");
    EXPECT_EQ(allocated[3].line.label, "Solde");
    std::vector<std::int64_t> unpaid;
    std::int64_t paid = 0;
    for (const auto& a : allocated) {
      unpaid.push_back(a.unpaid);
      paid += a.paid;
    }
    EXPECT_EQ(unpaid, c.unpaid) << c.what;
    // The amounts allocated across the lines add back up to the amount paid. Every case pays at
    // most the 90000 scheduled.
    EXPECT_EQ(paid, c.paid) << c.what;
    std::vector<std::string> remind;
    for (const auto& a : lines_to_remind(allocated, c.today)) remind.push_back(a.line.label);
    EXPECT_EQ(remind, c.remind) << c.what;
  }
}

// moratorium_problem returns nullopt when the plan is acceptable, otherwise one message. The rules
// tested: 1 to 6 lines; the sum must equal the fee unless the fee is 0; zero amounts are allowed
// but negative ones are not; labels may have at most 100 characters; due dates must be real
// calendar dates; the reason may have at most 1000 characters. Line numbers in messages start at
// 1.
TEST(EnrolmentLedgerRules, MoratoriumChecks) {
  // Every line gets the same label and no due date, so only the amounts differ between cases.
  auto lines = [](std::initializer_list<std::int64_t> amounts) {
    std::vector<ScheduleLine> out;
    for (auto a : amounts) out.push_back({"Tranche", a, std::nullopt});
    return out;
  };
  std::vector<ScheduleLine> long_label = lines({100000});
  long_label[0].label = std::string(101, 'x');
  std::vector<ScheduleLine> label_100 = lines({100000});
  label_100[0].label = std::string(98, 'x') + "é";  // 99 characters, 100 bytes
  std::vector<ScheduleLine> bad_date = lines({100000});
  // Well formed, but February has no 30th day.
  bad_date[0].due_date = "2026-02-30";
  struct Case {
    const char* what;
    std::vector<ScheduleLine> lines;
    std::int64_t fee;
    std::optional<std::string> reason;
    std::optional<std::string> message;
  };
  std::vector<Case> cases = {
      {"sum short of the fees", lines({60000, 30000}), 100000, std::nullopt,
       "La somme des tranches (90" + nnbsp + "000 FCFA) doit être égale aux frais de l'élève (100" + nnbsp +
           "000 FCFA)."},
      {"sum equal to the fees", lines({60000, 40000}), 100000, std::nullopt, std::nullopt},
      {"fees of 0 accept any sum", lines({5000}), 0, std::nullopt, std::nullopt},
      {"no line", lines({}), 100000, std::nullopt, "L'échéancier doit compter de 1 à 6 tranches."},
      {"six lines", lines({10000, 10000, 20000, 20000, 20000, 20000}), 100000, std::nullopt, std::nullopt},
      {"seven lines", lines({10000, 10000, 10000, 10000, 20000, 20000, 20000}), 100000, std::nullopt,
       "L'échéancier doit compter de 1 à 6 tranches."},
      {"a negative amount", lines({110000, -10000}), 100000, std::nullopt,
       "Le montant de la tranche 2 ne peut pas être négatif."},
      {"a zero line", lines({100000, 0}), 100000, std::nullopt, std::nullopt},
      {"a label of 101 characters", long_label, 100000, std::nullopt,
       "Le libellé de la tranche 1 dépasse 100 caractères."},
      {"labels count characters, not bytes", label_100, 100000, std::nullopt, std::nullopt},
      {"a date that does not exist", bad_date, 100000, std::nullopt,
       "L'échéance de la tranche 1 n'est pas une date valide (AAAA-MM-JJ)."},
      {"a reason of 1000 characters", lines({100000}), 100000, std::string(1000, 'r'), std::nullopt},
      {"a reason of 1001 characters", lines({100000}), 100000, std::string(1001, 'r'),
       "Le motif dépasse 1000 caractères."},
  };
  for (const auto& c : cases) EXPECT_EQ(moratorium_problem(c.lines, c.fee, c.reason), c.message) << c.what;
}

// A payment must be above 0 and at most the remaining amount. For 1 against 0 remaining, the
// "already settled" message is returned rather than the "exceeds" one.
TEST(EnrolmentLedgerRules, PaymentAmountCheck) {
  struct Case {
    std::int64_t amount, remaining;
    std::optional<std::string> message;
  };
  std::vector<Case> cases = {
      {10000, 10000, std::nullopt},
      {1, 10000, std::nullopt},
      {10001, 10000, "Le montant dépasse le reste à payer (10" + nnbsp + "000 FCFA)."},
      {0, 10000, "Le montant doit être supérieur à 0."},
      {-5, 10000, "Le montant doit être supérieur à 0."},
      {1, 0, "Cette inscription est déjà soldée : aucun paiement supplémentaire n'est possible."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(payment_amount_problem(c.amount, c.remaining), c.message) << c.amount << " against " << c.remaining;
}

// matricule joins the last two digits of the year to the number zero-padded to 8 digits: 2026 and
// 1 give "26" + "00000001". The number must lie between 1 and 99999999. receipt_reference pads to
// 6 digits, so 1000000 is out of range.
TEST(EnrolmentLedgerRules, NumbersAndNames) {
  EXPECT_EQ(matricule(2026, 1), "2600000001");
  EXPECT_EQ(matricule(2100, 99999999), "0099999999");
  EXPECT_THROW(matricule(2026, 100000000), std::out_of_range);
  EXPECT_THROW(matricule(2026, 0), std::out_of_range);
  EXPECT_TRUE(is_matricule(matricule(2026, 42)));
  // Too short at 8 characters; the next string is refused because of a letter.
  EXPECT_FALSE(is_matricule("26000000"));
  EXPECT_FALSE(is_matricule("26000000a1"));
  EXPECT_EQ(receipt_reference(2026, 7), "PAY-2026-000007");
  EXPECT_THROW(receipt_reference(2026, 1000000), std::out_of_range);

  struct NameCase {
    const char* a;
    const char* b;
    bool same;
  };
  // Names match regardless of case, accents and extra spaces. "Jean-Baptiste" against "jean
  // baptiste" shows that a hyphen is not turned into a space.
  std::vector<NameCase> names = {
      {"HOUNGBÉDJI", "houngbedji", true},
      {"  Élodie   Marie ", "elodie marie", true},
      {"Jean-Baptiste", "jean baptiste", false},  // a hyphen is part of the name
      {"Zoé", "Zoe", true},
      {"Aïcha", "AICHA", true},
      {"Koffi", "Kofi", false},
  };
  for (const auto& c : names) EXPECT_EQ(normalized_name(c.a) == normalized_name(c.b), c.same) << c.a << " / " << c.b;
  // The key is the normalised last name, a "|", then the normalised first names, with the inner
  // double space collapsed.
  EXPECT_EQ(match_key(" Dossou ", "Afi  Mawuli"), "dossou|afi mawuli");

  // Letters, digits and hyphens are accepted. An empty value, spaces and quotes are refused, as is
  // the 31-character string.
  for (const char* ok : {"EM2025100000", "12-AB-9"}) EXPECT_TRUE(is_valid_educmaster_number(ok)) << ok;
  for (const char* bad : {"", "EM 20", "EM'--", "0123456789012345678901234567890"})
    EXPECT_FALSE(is_valid_educmaster_number(bad)) << bad;
}

}  // namespace enrolment_rules_test
