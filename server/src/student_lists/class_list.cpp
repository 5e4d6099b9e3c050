/*
 * Builds the printable list of one class and the whole-school CSV from plain data. Small helpers
 * shape the school's contact lines, turn ISO dates into day/month/year and make download file
 * names. class_list_document assembles the header, summary, pupil table and footer through
 * documents::Document. school_list_csv writes one row per pupil through CsvWriter.
 */
#include "student_lists/class_list.hpp"

#include <cctype>

#include "documents/csv.hpp"
#include "documents/text.hpp"

namespace norvane::student_lists {

namespace {
const std::string kDash = "—";

// Both overloads treat an absent value and an empty one alike and show a dash.
std::string or_dash(const std::optional<std::string>& v) { return v && !v->empty() ? *v : kDash; }
std::string or_dash(const std::string& v) { return v.empty() ? kDash : v; }
}  // namespace

std::vector<std::string> contact_lines(const SchoolCard& school) {
  std::vector<std::string> out;
  if (school.address && !school.address->empty()) out.push_back(*school.address);
  std::string reach;
  if (school.phone && !school.phone->empty()) reach = "Tél. : " + *school.phone;
  // With only an e-mail the separator is left out, giving just "E-mail : …".
  if (school.email && !school.email->empty()) reach += (reach.empty() ? "" : " — ") + ("E-mail : " + *school.email);
  if (!reach.empty()) out.push_back(reach);
  return out;
}

std::string french_date(std::string_view iso) {
  // Only text of exactly ten characters, with dashes at 4 and 7 and digits everywhere else, is
  // reordered. "2014-3-9" or a date followed by a time is returned unchanged.
  const bool shaped = iso.size() == 10 && iso[4] == '-' && iso[7] == '-';
  if (!shaped) return std::string(iso);
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (!std::isdigit(static_cast<unsigned char>(iso[i]))) return std::string(iso);
  return std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2)) + "/" + std::string(iso.substr(0, 4));
}

// A run of white space becomes a dash only when something comes before it and a later non-space
// follows, so leading and trailing blanks vanish: "  6e  A " gives "6e-a". A name made only of
// blanks takes the fallback.
std::string file_stem(std::string_view prefix, std::string_view name, std::string_view fallback) {
  std::string slug;
  bool pending_dash = false;
  for (char ch : name) {
    if (std::isspace(static_cast<unsigned char>(ch))) {
      pending_dash = !slug.empty();
      continue;
    }
    if (pending_dash) slug += '-';
    pending_dash = false;
    slug += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return std::string(prefix) + (slug.empty() ? std::string(fallback) : slug);
}

documents::Document class_list_document(const ClassListData& d) {
  using namespace documents;
  Document doc(PageSize::A4Portrait);
  doc.header({d.school.name, contact_lines(d.school), "Liste des élèves",
              d.class_name + " — année " + d.year_label});
  const std::size_t n = d.pupils.size();
  // Effectif uses the singular for 0 and 1 pupils and the plural from 2 on.
  doc.key_values({{"Classe", d.class_name, true},
                  {"Année académique", d.year_label},
                  {"Effectif", std::to_string(n) + (n > 1 ? " élèves" : " élève")}},
                 0.25);
  doc.space(3);
  Table table;
  // The relative widths add up to 1.0 (0.05 + 0.24 + 0.11 + 0.15 + 0.11 + 0.2 + 0.14).
  table.columns = {{"#", 0.05, Align::Right, false},
                   {"Nom & prénom", 0.24},
                   {"Date de naissance", 0.11, Align::Left, false},
                   {"Lieu de naissance", 0.15},
                   {"Matricule", 0.11, Align::Left, false},
                   {"Parent", 0.2},
                   {"Contact", 0.14, Align::Left, false}};
  table.empty_text = "Aucun élève.";
  int number = 0;
  // Numbers start at 1 and follow the order the pupils are given in. Missing text shows a dash
  // here, while the CSV leaves such cells empty.
  for (const auto& p : d.pupils)
    table.rows.push_back({std::to_string(++number), p.fullname(), french_date(p.birth_at), or_dash(p.birth_in),
                          or_dash(p.matricule), or_dash(p.parent_name), or_dash(p.parent_phone)});
  doc.table(std::move(table));
  doc.footer_note("Liste des élèves — " + d.class_name + " — édité le " + french_date(d.edited_on));
  doc.pdf_title("Liste des élèves — " + d.class_name);
  return doc;
}

std::string school_list_csv(const std::vector<ClassPupils>& classes) {
  documents::CsvWriter csv;
  csv.row({"Classe", "N°", "Nom & prénom", "Date de naissance", "Lieu de naissance", "Matricule", "Parent",
           "Contact parent"});
  for (const auto& c : classes) {
    // The count restarts at 1 for each class, and a class with no pupils adds no row.
    std::int64_t number = 0;
    for (const auto& p : c.pupils)
      csv.row({c.class_name, ++number, p.fullname(), french_date(p.birth_at), p.birth_in, p.matricule,
               p.parent_name.value_or(""), p.parent_phone.value_or("")});
  }
  return csv.str();
}

}  // namespace norvane::student_lists
