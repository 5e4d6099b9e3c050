#pragma once
// The payment state of a class, without database or HTTP: each pupil's figures and
// installments from the fee ledger's own rules (enrolment/rules.hpp: the same total,
// paid, remaining and schedule as the pupil's payment summary), what of it is late on a
// given day, and the A4 landscape document that lists them with a totals row.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "documents/pdf.hpp"
#include "enrolment/rules.hpp"
#include "student_lists/class_list.hpp"

namespace norvane::payment_report {

enum class LineState {
  Paid,      // nothing left on the line
  Late,      // something left and the due date is past
  Upcoming,  // something left, due today or later
  Undated,   // something left, no due date
};

struct StatementLine {
  enrolment::AllocatedLine line;
  LineState state = LineState::Undated;
};

struct PupilStatement {
  enrolment::Balance balance;
  std::vector<StatementLine> lines;  // in the order the ledger fills them (by due date)
  std::int64_t late = 0;             // what is left on the late lines
  bool custom_schedule = false;      // a moratorium replaces the class's schedule
};

// The pupil's statement on `today` (YYYY-MM-DD, the school's local day): the balance of
// the class's fees against what the completed payments add up to, and the derived
// schedule (the moratorium's lines when one is set) with the paid amount allocated over it.
PupilStatement pupil_statement(const enrolment::ClassCharges& charges, const std::string& registered_on,
                               const std::optional<std::vector<enrolment::ScheduleLine>>& moratorium,
                               std::int64_t total_paid, const std::string& today);

// One installment as the report writes it: "Tranche 1, 15/10/2026 : en retard, reste 20 000".
std::string line_text(const StatementLine& line);

struct ReportPupil {
  std::string fullname, matricule;
  PupilStatement statement;
  std::optional<std::string> parent_name, parent_phone;
};

struct ReportTotals {
  std::int64_t due = 0, paid = 0, remaining = 0, late = 0;
};
ReportTotals report_totals(const std::vector<ReportPupil>& pupils);

struct ReportData {
  student_lists::SchoolCard school;
  std::string class_name, year_label;
  std::string today;  // YYYY-MM-DD
  std::vector<ReportPupil> pupils;
};

// A4 landscape: the school, "État des paiements", the class and the year, then one row
// per pupil (total due, paid, remaining, the installments, the parent's contact) and a
// totals row.
documents::Document payment_report_document(const ReportData& data);

}  // namespace norvane::payment_report
