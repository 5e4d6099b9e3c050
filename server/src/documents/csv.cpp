/*
 * Turns cells into semicolon-separated CSV text: csv_field guards and quotes one cell, and
 * CsvWriter appends each row's fields to a buffer that already starts with the byte order mark.
 */
#include "documents/csv.hpp"

namespace norvane::documents {

std::string csv_field(const CsvValue& value) {
  std::string text = value.text();
  // Numbers skip the guard, so a negative amount such as -5000 keeps its minus sign and gets no
  // apostrophe.
  if (!value.is_number() && !text.empty()) {
    char first = text.front();
    if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r')
      text.insert(text.begin(), '\'');
  }
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void CsvWriter::append(const CsvValue* begin, const CsvValue* end) {
  for (const CsvValue* cell = begin; cell != end; ++cell) {
    if (cell != begin) out_ += ';';
    out_ += csv_field(*cell);
  }
  out_ += "\r\n";
}

CsvWriter& CsvWriter::row(std::initializer_list<CsvValue> cells) {
  append(cells.begin(), cells.end());
  return *this;
}

CsvWriter& CsvWriter::row(const std::vector<CsvValue>& cells) {
  append(cells.data(), cells.data() + cells.size());
  return *this;
}

}  // namespace norvane::documents
