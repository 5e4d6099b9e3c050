#pragma once
// PDF documents of the service (receipts, class lists, report cards, payroll
// statements, accounting reports): a small flow layout drawn with cairo and pango in
// DejaVu Sans.
//
// A document is a list of blocks laid out from the top of the first page down: the
// header, paragraphs, key/value lines, tables, spaces and page breaks. A block that
// does not fit goes on to the next page: paragraphs and key/value lists break between
// lines, tables between rows (the column titles are drawn again at the top of each new
// page). Every page ends with "Page n / N" in its footer, and with the footer note
// when there is one.
//
//   using namespace norvane::documents;
//   Document doc(PageSize::A4Portrait);
//   doc.header({.school_name = school.name,
//               .contact_lines = {school.address, "Tél. : " + school.phone},
//               .title = "Liste des élèves",
//               .subtitle = "6e A — année 2025-2026"});
//   doc.key_values({{"Classe", "6e A"}, {"Effectif", "42"}});
//   Table table;
//   table.columns = {{"#", 0.08, Align::Right},
//                    {"Nom & prénom", 0.52},
//                    {"Reste", 0.40, Align::Right, /*wrap=*/false}};
//   table.empty_text = "Aucun élève.";
//   for (...) table.rows.push_back({std::to_string(n), pupil.fullname, format_fcfa(rest)});
//   table.totals = {"", "Total", format_fcfa(sum)};
//   doc.table(std::move(table));
//   doc.footer_note("Édité le 16/12/2026");
//   return pdf_reply(doc.render(), "liste-eleves-6e-A");
//
// Sizes are in millimetres, font sizes in points. All text is plain UTF-8 (never
// markup: names typed by users are drawn as they are; invalid bytes are replaced).
//
// Rendering is fast and thread-safe: the fonts are found once per process, on the
// first render, and kept in one shared font map; text layout runs under a process-wide
// lock (the font map's caches are not thread-safe), the PDF writing outside it. A
// one-page A5 receipt takes about 1.2 ms of CPU (DocumentRenderRules prints the figure).
#include <string>
#include <utility>
#include <vector>

namespace norvane::documents {

enum class PageSize {
  A4Portrait,   // 210 × 297 mm
  A4Landscape,  // 297 × 210 mm
  A5Portrait,   // 148 × 210 mm: receipts
};

enum class Align { Left, Right, Centre };

struct Margins {
  double top = 15, right = 15, bottom = 15, left = 15;  // millimetres
};

// The first page's heading: the school on the left (name in bold, then its contact
// lines in small grey type), a rule, then the title (large, bold) and the subtitle,
// centred. Empty parts are left out.
struct Header {
  std::string school_name;
  std::vector<std::string> contact_lines;
  std::string title;
  std::string subtitle;
};

struct TextStyle {
  double size = 10;  // points
  bool bold = false;
  bool italic = false;
  Align align = Align::Left;
  double grey = 0;  // 0 black … 1 white
};

struct Column {
  std::string title;
  // Share of the table's width. Widths need not add up to 1: they are scaled to fill
  // the width between the margins.
  double width = 1;
  Align align = Align::Left;
  // true: the text wraps onto more lines inside the cell. false: the text stays on
  // one line and its type shrinks when it is too wide, so that an amount such as
  // "1 234 567 FCFA" is never broken or cut. Use false for amounts and dates.
  bool wrap = true;
};

struct Table {
  std::vector<Column> columns;
  // One text per column (missing cells are empty, extra cells are ignored).
  std::vector<std::vector<std::string>> rows;
  // A last row in bold on a grey background (none when empty), e.g.
  // `table.totals = {"", "Total", format_fcfa(sum)};`.
  std::vector<std::string> totals;
  // Shown in one cell across the table when there are no rows ("Aucun élève.").
  std::string empty_text;
  double font_size = 9;  // points
};

struct KeyValue {
  std::string key;    // drawn in grey, e.g. "Élève"
  std::string value;  // drawn in black, wraps; e.g. "KOFFI Ama Éléonore"
  bool bold = false;  // the value in bold (an amount paid, a total)
};

class Document {
 public:
  explicit Document(PageSize size = PageSize::A4Portrait, Margins margins = {});
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // The heading block, normally added first: it then opens the first page and is not
  // repeated on the next ones.
  Document& header(Header header);
  // A paragraph of wrapped text.
  Document& paragraph(std::string text, TextStyle style = {});
  // A section heading: bold 11 pt text, kept on the page of what follows it.
  Document& heading(std::string text);
  // Lines "key   value" with the keys in a column of `key_width` (share of the text
  // width) and the values wrapping in the rest.
  Document& key_values(std::vector<KeyValue> lines, double key_width = 0.35);
  Document& table(Table table);
  // Vertical space in millimetres (dropped at the top of a page).
  Document& space(double millimetres);
  // The next block starts on a new page.
  Document& page_break();
  // A small grey line at the bottom left of every page ("Édité le …", a reference).
  Document& footer_note(std::string text);
  // The PDF's title in its properties (defaults to the header's title).
  Document& pdf_title(std::string title);

  // The whole PDF file. Never fails for any text given; throws std::invalid_argument
  // when the margins leave no room for text, std::runtime_error when cairo cannot write
  // a PDF at all (out of memory).
  std::string render() const;

 private:
  struct Block;  // one block of the flow (defined in pdf.cpp)
  PageSize size_;
  Margins margins_;
  std::string footer_note_;
  std::string pdf_title_;
  std::vector<Block> blocks_;
};

}  // namespace norvane::documents
