#pragma once
// The pupils of a school as class lists: the active registrations of a year with the
// pupil's identity and the contact of one parent.
#include <optional>
#include <string>
#include <vector>

#include "http/paging.hpp"
#include "student_lists/class_list.hpp"
#include "store/database.hpp"

namespace norvane::student_lists {

struct StudentListFilter {
  std::string school_id, year_id;
  std::optional<std::string> classroom_id, level, search;
};

// The list query: the active registrations of the year that pass the filters, by name.
http::ListQuery student_list_query(store::Database& db, const StudentListFilter& f);
// A row of student_list_query.
StudentLine student_line_from_row(const store::Row& row);
// Every pupil of the list (no paging), by name.
std::vector<StudentLine> student_lines(store::Database& db, const StudentListFilter& f);

}  // namespace norvane::student_lists
