#pragma once
// CSV files as French spreadsheets open them: UTF-8 with a byte order mark, ";" between
// fields, CRLF line ends, RFC 4180 quoting (a field holding ";", a quote, CR or LF is put
// between quotes, its quotes doubled).
//
// Formula injection: a text cell starting with "=", "+", "-", "@", TAB or CR would be run
// as a formula by the spreadsheet; such a cell gets a leading apostrophe ("'=1+1"), shown
// as text. Numbers given as integers are written as they are ("-5000"), so that amounts
// stay numbers the spreadsheet can add up.
//
//   documents::CsvWriter csv;
//   csv.row({"Classe", "Nom & prénom", "Reste (FCFA)"});
//   csv.row({room.name, pupil.fullname, remaining});   // remaining: std::int64_t
//   return documents::csv_reply(csv.str(), "liste-eleves-" + school_name + ".csv");
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::documents {

// One cell: a text (guarded against formulas) or an integer (written plain).
class CsvValue {
 public:
  CsvValue(std::string_view text) : text_(text) {}
  CsvValue(const std::string& text) : text_(text) {}
  CsvValue(const char* text) : text_(text ? text : "") {}
  CsvValue(std::int64_t number) : text_(std::to_string(number)), number_(true) {}
  CsvValue(int number) : CsvValue(static_cast<std::int64_t>(number)) {}

  const std::string& text() const { return text_; }
  bool is_number() const { return number_; }

 private:
  std::string text_;
  bool number_ = false;
};

// One field as written in the file: guarded, then quoted when needed.
std::string csv_field(const CsvValue& value);

class CsvWriter {
 public:
  // Adds one line; rows may have different lengths (a title line, an empty line…).
  CsvWriter& row(std::initializer_list<CsvValue> cells);
  CsvWriter& row(const std::vector<CsvValue>& cells);
  // The whole file: byte order mark, then the lines, each ended by CRLF.
  const std::string& str() const { return out_; }

 private:
  void append(const CsvValue* begin, const CsvValue* end);
  std::string out_ = "\xEF\xBB\xBF";
};

}  // namespace norvane::documents
