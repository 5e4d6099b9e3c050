/*
 * Computes, publishes and prints report cards for one class and period. generate_cards takes the
 * class-period lock and gathers the syllabus, pupils and per-course averages. It lets
 * class_figures derive ranks and general averages, then upserts one card for each unpublished
 * pupil. publish_cards changes card status under the same lock, and render_cards lays out one card
 * per A4 page. Marks are carried as integer hundredths and are only turned into decimal text when
 * printed.
 */
#include "report_cards/generation.hpp"

#include <cmath>
#include <set>

#include "classrooms/catalogue.hpp"
#include "documents/pdf.hpp"
#include "grading/averages.hpp"
#include "report_cards/rules.hpp"
#include "timetables/storage.hpp"

namespace norvane::report_cards {

namespace {

std::optional<std::int64_t> to_hundredths(std::optional<double> v) {
  if (!v) return std::nullopt;
  // llround rounds halves away from zero; e.g. 14.5 gives 1450.
  return static_cast<std::int64_t>(std::llround(*v * 100.0));
}

std::optional<std::int64_t> widen(std::optional<int> v) {
  if (!v) return std::nullopt;
  return *v;
}

// Falls back to the raw course id when the catalogue has no entry.
std::string course_name(const std::string& course_id) {
  const auto* c = classrooms::find_course(course_id);
  return c ? c->name : course_id;
}

std::string or_dash(const std::optional<std::int64_t>& hundredths) {
  return hundredths ? french_decimal(*hundredths) : "—";
}

void card_page(documents::Document& doc, const PrintContext& context, const Card& card) {
  using documents::Align;
  doc.paragraph(context.school_name, {.size = 12, .bold = true});
  if (!context.school_contact.empty()) doc.paragraph(context.school_contact, {.size = 8, .grey = 0.4});
  doc.space(3);
  doc.paragraph("Bulletin de notes — " + context.period_name, {.size = 15, .bold = true, .align = Align::Centre});
  doc.space(3);
  doc.key_values({{"Année scolaire", context.year_label},
                  {"Classe", context.class_name},
                  {"Période", context.period_name},
                  {"Élève", card.lastname + " " + card.firstname, true}},
                 0.25);
  doc.space(3);
  documents::Table table;
  table.columns = {{"Matière", 0.30},
                   {"Coef.", 0.08, Align::Right, false},
                   {"Moyenne", 0.12, Align::Right, false},
                   {"Rang", 0.08, Align::Right, false},
                   {"Moy. classe", 0.12, Align::Right, false},
                   {"Appréciation", 0.30}};
  table.empty_text = "Aucune matière.";
  for (const auto& l : card.lines) {
    std::string appreciation = l.appreciation.value_or("");
    // The teacher name follows the appreciation after a dash, or stands alone when there is no
    // appreciation.
    if (l.teacher_name) appreciation += (appreciation.empty() ? "" : " — ") + *l.teacher_name;
    table.rows.push_back({l.course_name + (l.optional ? " (opt.)" : ""), french_coefficient(l.coefficient_hundredths),
                          l.average ? french_decimal(*l.average) : "non noté",
                          l.rank ? std::to_string(*l.rank) : "—", or_dash(l.class_average), appreciation});
  }
  doc.table(std::move(table));
  doc.space(4);
  const std::string scale = std::to_string(card.scale_max);
  doc.key_values(
      {{"Moyenne générale", card.general_average ? french_decimal(*card.general_average) + " / " + scale : "—", true},
       {"Rang", card.rank && card.ranked_count
                    ? std::to_string(*card.rank) + " / " + std::to_string(*card.ranked_count)
                    : "—"},
       {"Mention", card.mention.value_or("—")},
       {"Absences", std::to_string(card.absences)}},
      0.3);
  doc.space(4);
  doc.heading("Appréciation du conseil de classe");
  doc.paragraph(card.appreciation.value_or("—"));
  // Any status other than published gets the provisional notice.
  if (card.status != "published") {
    doc.space(3);
    doc.paragraph("Document provisoire : bulletin non publié.", {.size = 8, .italic = true, .grey = 0.4});
  }
}

}  // namespace

Generation generate_cards(store::Database& db, const std::string& classroom_id, const Period& period) {
  Generation out;
  // Taken before any read, so the reads and writes below see one consistent state for this class
  // and period.
  lock_class_period(db, classroom_id, period.id);
  const auto subjects = syllabus(db, classroom_id, period.year_id);
  if (subjects.empty()) {
    out.refusal = "La classe n'a aucune matière pour cette année : définissez d'abord ses matières et coefficients.";
    return out;
  }
  const auto pupils = timetables::classroom_students(db, classroom_id, period.year_id);
  std::vector<std::string> student_ids;
  for (const auto& p : pupils) student_ids.push_back(p.student_id);
  auto averages = grading::class_averages(db, classroom_id, period.id, student_ids);
  if (!averages) {
    out.refusal = "Aucune politique de notation ne couvre le niveau de cette classe.";
    return out;
  }
  // The scale is rounded to a whole number for the "/ 20"-style suffix, e.g. 20.0 becomes 20.
  const int scale_max = static_cast<int>(std::lround(averages->policy.scale_max));

  std::vector<SubjectInput> inputs;
  bool any_grade = false;
  for (const auto& s : subjects) {
    SubjectInput in{s.course_id, s.coefficient_hundredths, s.optional, {}};
    for (const auto& a : averages->course(s.course_id)) {
      in.averages.push_back(to_hundredths(a.average));
      if (a.average) any_grade = true;
    }
    // Pads with nullopt or truncates, so each subject holds exactly one slot per pupil, indexed by
    // pupil position.
    in.averages.resize(pupils.size());
    inputs.push_back(std::move(in));
  }
  // Refused only when no pupil has an average in any subject; a class with a few grades still gets
  // cards for everyone.
  if (!any_grade) {
    out.refusal = "Aucune note n'est saisie sur cette période pour cette classe.";
    return out;
  }

  const auto figures = class_figures(inputs, pupils.size(), scale_max);
  const auto teachers = first_teachers(db, classroom_id, period.year_id);
  const auto absent = absences(db, classroom_id, period);
  auto school = db.query_one("SELECT school_id FROM classrooms WHERE id = ?", {classroom_id})->text("school_id");

  // Published cards are left as they are and only counted. The figures still cover every pupil, so
  // the ranks on regenerated drafts stay computed over the whole class.
  const auto published = published_students(db, classroom_id, period.id);
  for (std::size_t i = 0; i < pupils.size(); ++i) {
    if (published.count(pupils[i].student_id)) {
      ++out.skipped_published;
      continue;
    }
    const auto& f = figures.pupils[i];
    Card card;
    card.school_id = school;
    card.classroom_id = classroom_id;
    card.period_id = period.id;
    card.student_id = pupils[i].student_id;
    card.lastname = pupils[i].lastname;
    card.firstname = pupils[i].firstname;
    card.general_average = f.general_average;
    card.scale_max = scale_max;
    card.rank = widen(f.rank);
    card.ranked_count = figures.ranked_count;
    card.mention = f.mention;
    auto a = absent.find(pupils[i].student_id);
    // A pupil with no recorded absence gets 0.
    card.absences = a == absent.end() ? 0 : a->second;
    for (std::size_t s = 0; s < subjects.size(); ++s) {
      Line l;
      l.course_id = subjects[s].course_id;
      l.course_name = course_name(subjects[s].course_id);
      l.optional = subjects[s].optional;
      l.coefficient_hundredths = subjects[s].coefficient_hundredths;
      l.average = f.lines[s].average;
      l.rank = widen(f.lines[s].rank);
      l.class_average = f.lines[s].class_average;
      auto t = teachers.find(subjects[s].course_id);
      if (t != teachers.end()) l.teacher_name = t->second;
      card.lines.push_back(std::move(l));
    }
    upsert_card(db, card);
    ++out.computed;
  }
  // student_ids lists every current pupil, published or not, as the set of drafts to keep.
  out.removed = delete_drafts_except(db, classroom_id, period.id, student_ids);
  return out;
}

Publication publish_cards(store::Database& db, const std::string& classroom_id, const std::string& period_id,
                          bool publish) {
  lock_class_period(db, classroom_id, period_id);
  Publication out;
  for (const auto& c : cards_of(db, classroom_id, period_id)) {
    if (publish) {
      if (c.status == "published") continue;
      // Cards without grades stay in draft, and their pupils' names are returned so the caller can
      // report them.
      if (!c.graded()) {
        out.skipped_without_grades.push_back(c.lastname + " " + c.firstname);
        continue;
      }
      set_status(db, c.id, "published");
      ++out.changed;
    } else if (c.status == "published") {
      set_status(db, c.id, "draft");
      ++out.changed;
    }
  }
  return out;
}

std::string render_cards(const PrintContext& context, const std::vector<Card>& cards) {
  documents::Document doc(documents::PageSize::A4Portrait);
  doc.pdf_title("Bulletins — " + context.class_name + " — " + context.period_name);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    // A break goes between cards, never before the first one.
    if (i) doc.page_break();
    card_page(doc, context, cards[i]);
  }
  return doc.render();
}

}  // namespace norvane::report_cards
