// The statement of one pupil in the payment state of a class: the ledger's figures and its
// installments, each paid, late, to come or undated on a given day; and the names of the
// class list downloads.
#include <gtest/gtest.h>

#include "payment_report/statement.hpp"
#include "student_lists/class_list.hpp"

namespace payment_report_rules_test {

using namespace norvane;
using payment_report::LineState;

// Table-driven check of pupil_statement. Each case gives the pupil's charges, an optional
// moratorium, the total paid and the day of reading. It expects each line's label, unpaid amount
// and state, plus the remaining balance and the late total.
TEST(PaymentReportRules, StatementOfAPupil) {
  // 10 000 at registration (2026-09-01), then 30 000 on 10-01, 11-01 and 12-01.
  const enrolment::ClassCharges split{
      10000, 90000, {{1, 30000, "T1", "2026-10-01"}, {2, 30000, "T2", "2026-11-01"}, {3, 30000, "T3", "2026-12-01"}}};
  // With no registration fee and no installments, the statement gives a single tuition line with
  // no due date, as the "Scolarité" case expects.
  const enrolment::ClassCharges one_line{0, 50000, {}};
  // The moratorium lines are listed B before A on purpose. The expected labels come back as A, B,
  // and payments fill A first: with 45 000 paid, A's 40 000 is covered and 5 000 goes to B,
  // leaving 55 000 unpaid.
  const std::vector<enrolment::ScheduleLine> spread = {{"B", 60000, "2026-12-15"}, {"A", 40000, "2026-10-15"}};
  struct Case {
    const char* name;
    enrolment::ClassCharges charges;
    std::optional<std::vector<enrolment::ScheduleLine>> moratorium;
    std::int64_t paid;
    std::string today;
    std::vector<std::string> labels;
    std::vector<std::int64_t> unpaid;
    std::vector<LineState> states;
    std::int64_t remaining, late;
  };
  // Worked case: nothing paid on 10-02. The fee (due 09-01) and T1 (due 10-01) are both past, so
  // late = 10 000 + 30 000 = 40 000. With 25 000 paid on 11-15, 10 000 clears the fee and 15 000
  // goes to T1. T1's remaining 15 000 and all of T2 are past, so late = 45 000. A line due on the
  // day itself stays Upcoming, so lateness needs a due date strictly before today.
  const Case cases[] = {
      {"nothing paid, first installment past",
       split, std::nullopt, 0, "2026-10-02",
       {"Frais d'inscription", "T1", "T2", "T3"}, {10000, 30000, 30000, 30000},
       {LineState::Late, LineState::Late, LineState::Upcoming, LineState::Upcoming}, 100000, 40000},
      {"due today is not late",
       split, std::nullopt, 10000, "2026-10-01",
       {"Frais d'inscription", "T1", "T2", "T3"}, {0, 30000, 30000, 30000},
       {LineState::Paid, LineState::Upcoming, LineState::Upcoming, LineState::Upcoming}, 90000, 0},
      {"a part of a line left",
       split, std::nullopt, 25000, "2026-11-15",
       {"Frais d'inscription", "T1", "T2", "T3"}, {0, 15000, 30000, 30000},
       {LineState::Paid, LineState::Late, LineState::Late, LineState::Upcoming}, 75000, 45000},
      {"settled",
       split, std::nullopt, 100000, "2027-06-01",
       {"Frais d'inscription", "T1", "T2", "T3"}, {0, 0, 0, 0},
       {LineState::Paid, LineState::Paid, LineState::Paid, LineState::Paid}, 0, 0},
      {"tuition in one line has no due date",
       one_line, std::nullopt, 20000, "2027-06-01", {"Scolarité"}, {30000}, {LineState::Undated}, 30000, 0},
      {"a moratorium replaces the class's lines, filled by due date",
       split, spread, 45000, "2026-11-01", {"A", "B"}, {0, 55000}, {LineState::Paid, LineState::Upcoming}, 55000, 0},
      {"a moratorium's line past due",
       split, spread, 10000, "2026-11-01", {"A", "B"}, {30000, 60000}, {LineState::Late, LineState::Upcoming}, 90000,
       30000},
  };
  for (const auto& c : cases) {
    // The third argument is the registration date, which the fee line takes as its due date.
    const auto st = payment_report::pupil_statement(c.charges, "2026-09-01", c.moratorium, c.paid, c.today);
    std::vector<std::string> labels;
    std::vector<std::int64_t> unpaid;
    std::vector<LineState> states;
    for (const auto& l : st.lines) {
      // Each statement line wraps a ledger line (paid and unpaid amounts), which in turn wraps the
      // schedule line holding the label.
      labels.push_back(l.line.line.label);
      unpaid.push_back(l.line.unpaid);
      states.push_back(l.state);
    }
    EXPECT_EQ(labels, c.labels) << c.name;
    EXPECT_EQ(unpaid, c.unpaid) << c.name;
    EXPECT_EQ(states, c.states) << c.name;
    EXPECT_EQ(st.balance.remaining, c.remaining) << c.name;
    EXPECT_EQ(st.balance.total_paid, c.paid) << c.name;
    EXPECT_EQ(st.late, c.late) << c.name;
    // The custom_schedule flag is expected to be set exactly when a moratorium is passed.
    EXPECT_EQ(st.custom_schedule, c.moratorium.has_value()) << c.name;
  }
}

// line_text shows the due date as day/month/year and groups thousands with a space. A paid line
// shows no remainder, and an undated line shows neither a date nor a state word.
TEST(PaymentReportRules, InstallmentText) {
  auto line = [](std::optional<std::string> due, std::int64_t unpaid, LineState state) {
    // Builds a 30 000 line whose paid part is 30 000 minus the unpaid amount, so the two figures
    // stay consistent.
    return payment_report::StatementLine{{{"Tranche 2", 30000, due}, 30000 - unpaid, unpaid}, state};
  };
  EXPECT_EQ(payment_report::line_text(line("2026-11-01", 0, LineState::Paid)), "Tranche 2, 01/11/2026 : payée");
  EXPECT_EQ(payment_report::line_text(line("2026-11-01", 12500, LineState::Late)),
            "Tranche 2, 01/11/2026 : en retard, reste 12 500");
  EXPECT_EQ(payment_report::line_text(line("2026-11-01", 30000, LineState::Upcoming)),
            "Tranche 2, 01/11/2026 : à échoir, reste 30 000");
  EXPECT_EQ(payment_report::line_text(line(std::nullopt, 30000, LineState::Undated)), "Tranche 2 : reste 30 000");
}

// file_stem trims the class name, lowercases it and turns each run of whitespace into one hyphen.
// An empty or blank name falls back to the given default word.
TEST(PaymentReportRules, DownloadNames) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"6e A  Bilingue", "liste-eleves-6e-a-bilingue"},
      {"  Terminale D 1 ", "liste-eleves-terminale-d-1"},
      {"", "liste-eleves-classe"},
      {" \t ", "liste-eleves-classe"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(student_lists::file_stem("liste-eleves-", c.name, "classe"), c.expected) << c.name;
  EXPECT_EQ(student_lists::french_date("2014-03-09"), "09/03/2014");
  // french_date rewrites only a zero-padded year-month-day date; other input comes back unchanged.
  EXPECT_EQ(student_lists::french_date("2014-3-9"), "2014-3-9");
}

}  // namespace payment_report_rules_test
