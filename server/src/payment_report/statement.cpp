/*
 * Turns one pupil's fees and payments into report figures, and lays out the class document.
 * pupil_statement allocates total_paid over the derived schedule and classes each line as paid,
 * late, upcoming or undated against today. report_totals sums the pupils' balances and late
 * amounts. payment_report_document calls report_totals and line_text to build the header, key
 * values, one table row per pupil and a totals row.
 */
#include "payment_report/statement.hpp"

#include "documents/text.hpp"
#include "util/dates.hpp"

namespace norvane::payment_report {

namespace {
// Fills a cell that would otherwise be empty.
const std::string kDash = "—";
}

PupilStatement pupil_statement(const enrolment::ClassCharges& charges, const std::string& registered_on,
                               const std::optional<std::vector<enrolment::ScheduleLine>>& moratorium,
                               std::int64_t total_paid, const std::string& today) {
  PupilStatement out;
  out.balance = enrolment::balance_of_paid(enrolment::total_fee(charges), total_paid);
  // An engaged but empty moratorium does not count as a custom schedule.
  out.custom_schedule = moratorium && !moratorium->empty();
  // If today does not parse, day is nullopt and no line can be Late.
  const auto day = dates::day_number(today);
  for (auto& a : enrolment::allocate(enrolment::derived_schedule(charges, registered_on, moratorium), total_paid)) {
    StatementLine line{std::move(a)};
    // Any line with nothing left, including an overpaid one, is Paid.
    if (line.line.unpaid <= 0) {
      line.state = LineState::Paid;
    } else if (!line.line.line.due_date) {
      line.state = LineState::Undated;
    } else {
      const auto due = dates::day_number(*line.line.line.due_date);
      // Late only when the due day is strictly before today. Due 2026-10-15 with today 2026-10-15
      // is Upcoming; with today 2026-10-16 it is Late. If either date fails to parse, the line is
      // Upcoming.
      line.state = due && day && *due < *day ? LineState::Late : LineState::Upcoming;
    }
    // late sums only the unpaid part of late lines.
    if (line.state == LineState::Late) out.late += line.line.unpaid;
    out.lines.push_back(std::move(line));
  }
  return out;
}

std::string line_text(const StatementLine& l) {
  const auto& line = l.line.line;
  std::string out = line.label;
  // The due date appears only when the line has one.
  if (line.due_date) out += ", " + student_lists::french_date(*line.due_date);
  out += " : ";
  const std::string left = "reste " + documents::group_digits(l.line.unpaid);
  switch (l.state) {
    case LineState::Paid: return out + "payée";
    case LineState::Late: return out + "en retard, " + left;
    case LineState::Upcoming: return out + "à échoir, " + left;
    case LineState::Undated: return out + left;
  }
  // Reached only for a state outside the switch; it answers the label and due date alone.
  return out;
}

ReportTotals report_totals(const std::vector<ReportPupil>& pupils) {
  ReportTotals t;
  for (const auto& p : pupils) {
    // Plain sums over pupils, so an empty class answers all zeros.
    t.due += p.statement.balance.total_fee;
    t.paid += p.statement.balance.total_paid;
    t.remaining += p.statement.balance.remaining;
    t.late += p.statement.late;
  }
  return t;
}

documents::Document payment_report_document(const ReportData& d) {
  using namespace documents;
  Document doc(PageSize::A4Landscape, Margins{12, 12, 12, 12});
  doc.header({d.school.name, student_lists::contact_lines(d.school), "État des paiements",
              d.class_name + " — année " + d.year_label});
  const ReportTotals totals = report_totals(d.pupils);
  const std::size_t n = d.pupils.size();
  doc.key_values({{"Classe", d.class_name, true},
                  {"Année académique", d.year_label},
                  {"Effectif", std::to_string(n) + (n > 1 ? " élèves" : " élève")},
                  {"Situation au", student_lists::french_date(d.today)}},
                 0.2);
  doc.space(3);

  Table table;
  table.font_size = 8;
  // The width fractions add up to 1.0: 0.035 + 0.17 + 3 × 0.095 + 0.33 + 0.18.
  table.columns = {{"#", 0.035, Align::Right, false},
                   {"Élève", 0.17},
                   {"Total dû", 0.095, Align::Right, false},
                   {"Payé", 0.095, Align::Right, false},
                   {"Reste", 0.095, Align::Right, false},
                   {"Échéances", 0.33},
                   {"Contact parent", 0.18}};
  table.empty_text = "Aucun élève inscrit dans cette classe.";
  int number = 0;
  for (const auto& p : d.pupils) {
    // A moratorium adds a heading line. Each installment follows on its own line.
    std::string schedule = p.statement.custom_schedule ? "Échéancier personnalisé :" : "";
    for (const auto& line : p.statement.lines) schedule += (schedule.empty() ? "" : "\n") + line_text(line);
    // A dash appears only with no custom schedule and no lines.
    if (schedule.empty()) schedule = kDash;
    std::string contact = p.parent_name.value_or("");
    // The phone goes on its own line, and only when it is non-empty.
    if (p.parent_phone && !p.parent_phone->empty()) contact += (contact.empty() ? "" : "\n") + *p.parent_phone;
    if (contact.empty()) contact = kDash;
    const auto& b = p.statement.balance;
    table.rows.push_back({std::to_string(++number), p.fullname + "\n" + p.matricule, format_fcfa(b.total_fee),
                          format_fcfa(b.total_paid), format_fcfa(b.remaining), schedule, contact});
  }
  // The late total sits in the installments column of the totals row.
  table.totals = {"",
                  "Total",
                  format_fcfa(totals.due),
                  format_fcfa(totals.paid),
                  format_fcfa(totals.remaining),
                  "Dont en retard : " + format_fcfa(totals.late),
                  ""};
  doc.table(std::move(table));
  doc.footer_note("État des paiements — " + d.class_name + " — situation au " + student_lists::french_date(d.today));
  doc.pdf_title("État des paiements — " + d.class_name);
  return doc;
}

}  // namespace norvane::payment_report
