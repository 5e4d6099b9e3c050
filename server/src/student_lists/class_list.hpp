#pragma once
// The class list as documents, without database or HTTP: the A4 PDF of one class and the
// CSV of the whole school, grouped by class.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/pdf.hpp"

namespace norvane::student_lists {

// One pupil of a class list. The parent is the first one linked to the pupil.
struct StudentLine {
  std::string student_id, classroom_id;
  std::string lastname, firstname, birth_at, birth_in, matricule;
  std::optional<std::string> parent_name, parent_phone;
  std::string fullname() const { return lastname + " " + firstname; }
};

// The school as the top of its documents shows it.
struct SchoolCard {
  std::string name;
  std::optional<std::string> address, phone, email;
};
// The grey lines under the school's name: the address, then "Tél. : … — E-mail : …".
std::vector<std::string> contact_lines(const SchoolCard& school);

// "2014-03-09" as "09/03/2014"; any other text as it is.
std::string french_date(std::string_view iso);

// "liste-eleves-6e-a-bilingue": `prefix`, then the name lower-cased with each run of
// white space made one "-" (the `fallback` when the name is empty). The download's
// sanitiser takes care of any other character.
std::string file_stem(std::string_view prefix, std::string_view name, std::string_view fallback);

struct ClassListData {
  SchoolCard school;
  std::string class_name, year_label;
  std::string edited_on;  // the school's local day, YYYY-MM-DD
  std::vector<StudentLine> pupils;
};

// The A4 list: the school, "Liste des élèves", the class and the year, the number of
// pupils, and a numbered table (name, birth date and place, matricule, parent, contact).
documents::Document class_list_document(const ClassListData& data);

// The pupils of one class for the whole-school file.
struct ClassPupils {
  std::string class_name;
  std::vector<StudentLine> pupils;
};

// The whole school as one sheet: the column titles, then each class's pupils in the order
// given, numbered from 1 in each class; every line names its class, so that the sheet
// can be filtered and sorted. Classes without pupils have no line.
std::string school_list_csv(const std::vector<ClassPupils>& classes);

}  // namespace norvane::student_lists
