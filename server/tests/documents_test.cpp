// Documents: amounts and file names, CSV files, download replies, and PDFs read back
// with pdftotext (poppler-utils).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <thread>

#include "documents/csv.hpp"
#include "documents/pdf.hpp"
#include "documents/reply.hpp"
#include "documents/text.hpp"
#include "util/text.hpp"

namespace documents_test {

using namespace norvane;
using namespace norvane::documents;

// ------------------------------------------------------------------ text helpers

TEST(DocumentTextRules, GroupsDigitsWithAPlainSpace) {
  struct Case {
    std::int64_t value;
    const char* grouped;
  };
  // Digits are grouped in threes from the right with an ordinary space, and the minus sign stays
  // outside the groups. The int64 minimum is expected to work even though its magnitude does not
  // fit in a positive int64.
  const Case cases[] = {
      {0, "0"},          {7, "7"},          {999, "999"},
      {1000, "1 000"},   {12345, "12 345"}, {1234567, "1 234 567"},
      {-5000, "-5 000"}, {-999, "-999"},    {std::numeric_limits<std::int64_t>::min(), "-9 223 372 036 854 775 808"},
  };
  for (const auto& c : cases) EXPECT_EQ(group_digits(c.value), c.grouped) << c.value;
  // format_fcfa is the grouped number followed by " FCFA".
  EXPECT_EQ(format_fcfa(125000), "125 000 FCFA");
  EXPECT_EQ(format_fcfa(0), "0 FCFA");
}

TEST(DocumentTextRules, NumbersInFrenchWords) {
  struct Case {
    std::int64_t value;
    const char* words;
  };
  // The cases cover French numbering rules. "et un" is used for 21 through 71, hyphens join the
  // parts below a hundred, 70 to 99 are compounds of soixante and quatre-vingt, vingt and cent
  // take an s only when nothing follows in the same group, mille never takes an s, and million and
  // larger scale words do take one.
  const Case cases[] = {
      {0, "zéro"},
      {1, "un"},
      {16, "seize"},
      {17, "dix-sept"},
      {21, "vingt et un"},
      {22, "vingt-deux"},
      {30, "trente"},
      {61, "soixante et un"},
      {70, "soixante-dix"},
      {71, "soixante et onze"},
      {72, "soixante-douze"},
      {79, "soixante-dix-neuf"},
      {80, "quatre-vingts"},
      {81, "quatre-vingt-un"},
      {90, "quatre-vingt-dix"},
      {91, "quatre-vingt-onze"},
      {99, "quatre-vingt-dix-neuf"},
      {100, "cent"},
      {101, "cent un"},
      {180, "cent quatre-vingts"},
      {200, "deux cents"},
      {201, "deux cent un"},
      {280, "deux cent quatre-vingts"},
      {1000, "mille"},
      {1001, "mille un"},
      {2000, "deux mille"},
      {21000, "vingt et un mille"},
      {80000, "quatre-vingt mille"},
      {125000, "cent vingt-cinq mille"},
      {200000, "deux cent mille"},
      {1000000, "un million"},
      {1200000, "un million deux cent mille"},
      {2000000, "deux millions"},
      {21000000, "vingt et un millions"},
      {80000000, "quatre-vingts millions"},
      {200000000, "deux cents millions"},
      {1000000000, "un milliard"},
      {3000000001, "trois milliards un"},
      {999999999999,
       "neuf cent quatre-vingt-dix-neuf milliards neuf cent quatre-vingt-dix-neuf millions "
       "neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf"},
      {1000000000000, "un billion"},
      {std::numeric_limits<std::int64_t>::max(),
       "neuf trillions deux cent vingt-trois billiards trois cent soixante-douze billions trente-six milliards "
       "huit cent cinquante-quatre millions sept cent soixante-quinze mille huit cent sept"},
      {-15, "moins quinze"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_in_words(c.value), c.words) << c.value;
}

TEST(DocumentTextRules, AmountsInWordsForReceipts) {
  struct Case {
    std::int64_t amount;
    const char* words;
  };
  // franc is singular for 0 and 1 and plural otherwise. "de" comes before francs only right after
  // a round scale word. 1000200 ends in "cents", so "de" is dropped there.
  const Case cases[] = {
      {0, "zéro franc CFA"},
      {1, "un franc CFA"},
      {2, "deux francs CFA"},
      {3500, "trois mille cinq cents francs CFA"},
      {125000, "cent vingt-cinq mille francs CFA"},
      {1000000, "un million de francs CFA"},
      {2000000, "deux millions de francs CFA"},
      {1000200, "un million deux cents francs CFA"},
      {5000000000, "cinq milliards de francs CFA"},
  };
  for (const auto& c : cases) EXPECT_EQ(fcfa_in_words(c.amount), c.words) << c.amount;
}

TEST(DocumentTextRules, SafeFileNames) {
  struct Case {
    std::string name;
    const char* safe;
  };
  // Separators, control characters, path pieces, bidirectional overrides and invalid UTF-8 each
  // turn into a single hyphen. Hyphens and dots at either end are trimmed. An empty stem becomes
  // "document", and an extension is kept.
  const Case cases[] = {
      {"liste-eleves-6e A  Bilingue.pdf", "liste-eleves-6e-A-Bilingue.pdf"},
      {"état: «Bilan»/2025?.csv", "état-«Bilan»-2025.csv"},
      {"Fiche élève Çà œuvre", "Fiche-élève-Çà-œuvre"},
      {"a\001b\tc\r\nd\177e", "a-b-c-d-e"},
      {"  ../../etc/passwd ", "etc-passwd"},
      {"C:\\Windows\\a*b|c<d>e\"f", "C-Windows-a-b-c-d-e-f"},
      {"reçu\u00A0n\u202F12", "reçu-n-12"},      // no-break and narrow no-break spaces
      {"recu\u202Efdp.exe", "recu-fdp.exe"},     // a right-to-left override
      {"bad \xff\xfe bytes \xC3", "bad-bytes"},  // invalid and truncated UTF-8
      {"", "document"},
      {"???", "document"},
      {"???.pdf", "document.pdf"},
      {".hidden", "hidden"},
      {"name.", "name"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.name), c.safe) << c.name;

  // 300 two-byte characters plus ".pdf", capped at 120. The cap counts characters, not bytes, the
  // cut leaves valid UTF-8, and the extension survives the cut.
  std::string long_name;
  for (int i = 0; i < 300; ++i) long_name += "é";
  std::string capped = safe_file_name(long_name + ".pdf", 120);
  EXPECT_EQ(text::utf8_length(capped), 120u);
  EXPECT_TRUE(text::is_valid_utf8(capped));
  EXPECT_EQ(capped.substr(capped.size() - 4), ".pdf");
}

TEST(DocumentTextRules, AsciiFileNames) {
  struct Case {
    std::string name;
    const char* ascii;
  };
  // The ASCII variant folds accents and ligatures (é to e, œ to oe, ß to ss) and drops guillemets.
  // A name with no Latin letters falls back to "document". %, quote, ; and = become hyphens, while
  // parentheses and + are kept.
  const Case cases[] = {
      {"état «Bilan» œuvre ß.pdf", "etat-Bilan-oeuvre-ss.pdf"},
      {"Liste des élèves — 6e Ç", "Liste-des-eleves-6e-C"},
      {"日本.csv", "document.csv"},
      {"a%b'c;d=e.pdf", "a-b-c-d-e.pdf"},
      {"reçu (copie)+1.pdf", "recu-(copie)+1.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_file_name(c.name), c.ascii) << c.name;
}

// ------------------------------------------------------------------------- CSV

TEST(CsvRules, FieldsAreQuotedAndGuarded) {
  struct Case {
    CsvValue value;
    std::string written;
  };
  // A field containing a semicolon, a double quote, CR or LF is wrapped in double quotes, with
  // inner quotes doubled. A comma stays plain because the separator is a semicolon.
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"Hélène Çà", "Hélène Çà"},
      {"a;b", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line 1\nline 2", "\"line 1\nline 2\""},
      {"end\r", "\"end\r\""},
      {"a,b", "a,b"},
      {"a=b", "a=b"},
      // Formula injection: the spreadsheet must read these as text.
      {"=1+1", "'=1+1"},
      {"+229 97 00 00 00", "'+229 97 00 00 00"},
      {"-2", "'-2"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"\tcmd", "'\tcmd"},
      {"\rcmd", "\"'\rcmd\""},
      {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
      // Integers are numbers, written plain.
      {std::int64_t{-5000}, "-5000"},
      {std::int64_t{125000}, "125000"},
      {0, "0"},
  };
  // The guard apostrophe is added before quoting, so "\rcmd" becomes a quoted field that starts
  // with the apostrophe. Integer values skip the guard, so -5000 stays a number while the text
  // "-2" is guarded.
  for (const auto& c : cases) EXPECT_EQ(csv_field(c.value), c.written) << c.value.text();
}

TEST(CsvRules, FileHasBomSemicolonsAndCrlf) {
  CsvWriter csv;
  csv.row({"Classe", "Élève", "Reste"});
  csv.row({"6e A", "KOFFI; Ama", std::int64_t{15000}});
  csv.row(std::vector<CsvValue>{"=cmd", "", -1});
  // The writer starts with a UTF-8 byte order mark, separates fields with ';' and ends each row
  // with CRLF. An empty writer holds only the mark.
  EXPECT_EQ(csv.str(),
            "\xEF\xBB\xBF"
            "Classe;Élève;Reste\r\n"
            "6e A;\"KOFFI; Ama\";15000\r\n"
            "'=cmd;;-1\r\n");
  EXPECT_EQ(CsvWriter().str(), "\xEF\xBB\xBF");
}

// --------------------------------------------------------------- download replies

namespace {
const std::string kBom = "\xEF\xBB\xBF";

// Returns the value of the last header with exactly this name, compared case-sensitively, or an
// empty string when there is none.
std::string header_of(const http::Reply& r, const std::string& name) {
  std::string found;
  for (const auto& [n, v] : r.headers)
    if (n == name) found = v;
  return found;
}
}  // namespace

TEST(DocumentReplyRules, PdfAndCsvDownloads) {
  struct Case {
    bool pdf;
    std::string name;
    const char* content_type;
    const char* disposition;
  };
  // Content-Disposition gives an ASCII-only filename plus a percent-encoded UTF-8 filename*. The
  // extension for the type is added unless the name already ends with it, matched regardless of
  // case (".PDF" is kept).
  const Case cases[] = {
      {true, "état de paiement 6e A", "application/pdf",
       "attachment; filename=\"etat-de-paiement-6e-A.pdf\"; filename*=UTF-8''%C3%A9tat-de-paiement-6e-A.pdf"},
      {true, "recu-P-0001.PDF", "application/pdf",
       "attachment; filename=\"recu-P-0001.PDF\"; filename*=UTF-8''recu-P-0001.PDF"},
      {false, "liste-eleves-Collège Saint-Joseph", "text/csv; charset=utf-8",
       "attachment; filename=\"liste-eleves-College-Saint-Joseph.csv\"; "
       "filename*=UTF-8''liste-eleves-Coll%C3%A8ge-Saint-Joseph.csv"},
      // A name cannot close the quoted string or add a parameter of its own.
      {true, "a\"; filename=evil.exe", "application/pdf",
       "attachment; filename=\"a-filename-evil.exe.pdf\"; filename*=UTF-8''a-%3B-filename%3Devil.exe.pdf"},
      {false, "\r\nSet-Cookie: x=1", "text/csv; charset=utf-8",
       "attachment; filename=\"Set-Cookie-x-1.csv\"; filename*=UTF-8''Set-Cookie-x%3D1.csv"},
  };
  // The body must come back unchanged in raw. Every download reply also turns off caching and
  // content-type sniffing.
  for (const auto& c : cases) {
    const std::string body = c.pdf ? "%PDF-1.5 body" : kBom + "a\r\n";
    http::Reply r = c.pdf ? pdf_reply(body, c.name) : csv_reply(body, c.name);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, c.content_type) << c.name;
    EXPECT_EQ(header_of(r, "Content-Disposition"), c.disposition) << c.name;
    EXPECT_EQ(header_of(r, "Cache-Control"), "no-store");
    EXPECT_EQ(header_of(r, "X-Content-Type-Options"), "nosniff");
    ASSERT_TRUE(r.raw);
    EXPECT_EQ(*r.raw, body);
  }
}

// ------------------------------------------------------------------- PDF rendering

namespace {

// Asks the shell whether the tool exists, so the render checks can be skipped when poppler-utils
// is not installed.
bool have_tool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes the PDF to a temporary file, runs the command on it, collects the command's stdout and
// deletes the file. The file name combines the pid and a counter so parallel calls do not collide.
// after_path follows the file name; "-" makes pdftotext write to stdout.
std::string run_on_pdf(const std::string& pdf, const std::string& command_before_path,
                       const std::string& after_path = "") {
  // Static and atomic, so all threads and calls share one counter.
  static std::atomic<int> counter{0};
  auto path = std::filesystem::temp_directory_path() /
              ("norvane-doc-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".pdf");
  {
    std::ofstream out(path, std::ios::binary);
    out << pdf;
  }
  std::string command = command_before_path + " '" + path.string() + "' " + after_path + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  std::filesystem::remove(path);
  return output;
}

// -layout keeps the columns in place, so a table row or the column titles come out on one text
// line that a regex can match.
std::string pdf_text(const std::string& pdf) { return run_on_pdf(pdf, "pdftotext -layout -enc UTF-8", "-"); }

// pdftotext ends every page with a form feed.
std::vector<std::string> pages_of(const std::string& text) {
  std::vector<std::string> pages;
  // Text after the last form feed is dropped, so the number of pages equals the number of form
  // feeds.
  std::size_t start = 0, ff;
  while ((ff = text.find('\f', start)) != std::string::npos) {
    pages.push_back(text.substr(start, ff - start));
    start = ff + 1;
  }
  return pages;
}

// Counts non-overlapping matches; each search resumes just after the previous match.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Zero-pads the index to three digits (ÉLÈVE007), so every name has the same length and no name is
// a prefix of another, which the once-only counts rely on. The prefix takes 7 bytes in UTF-8, so
// 16 bytes hold it with the digits and the terminator.
std::string pupil(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ÉLÈVE%03d", i);
  return buf;
}

// Builds a one-table payment report with a multi-line header, two key-value lines, five weighted
// columns and a totals row.
Document payment_report(int rows) {
  Document doc(PageSize::A4Portrait);
  doc.header({"Collège Sainte-Thérèse de Cotonou",
              {"BP 123 Cotonou — Tél. : 229 97 00 00 00", "ecole@example.test"},
              "État de paiement — 6e A",
              "Année 2025-2026 · « Classe pilote »"});
  doc.key_values({{"Classe", "6e A (français–anglais)"}, {"Effectif", std::to_string(rows) + " élèves"}});
  Table t;
  t.columns = {{"N°", 0.07, Align::Right},
               {"Élève", 0.33},
               {"Observation", 0.24},
               {"Payé", 0.18, Align::Right, false},
               {"Reste", 0.18, Align::Right, false}};
  std::int64_t total = 0;
  for (int i = 1; i <= rows; ++i) {
    // Row i pays 1000000 + 12345·i. For example, row 1 pays 1 012 345 and owes 250000 - 1 = 249
    // 999, the two amounts the render test looks for.
    std::int64_t paid = 1000000 + 12345 * i;
    total += paid;
    // Row 3 gets a note long enough to wrap inside its cell; the other rows alternate between two
    // short notes.
    std::string note = i == 3 ? "Reçu à la caisse ; garçon très assidu, sœur aînée en 3e, mère commerçante"
                              : (i % 2 ? "à jour" : "en retard");
    // Row 5 owes more than its column can hold at the table's type size.
    std::int64_t rest = i == 5 ? 123456789012 : 250000 - i;
    t.rows.push_back({std::to_string(i), pupil(i) + " Françoise", note, format_fcfa(paid), format_fcfa(rest)});
  }
  t.totals = {"", "Total", "", format_fcfa(total), ""};
  doc.table(std::move(t));
  doc.footer_note("Édité le 16/12/2026");
  return doc;
}

// A small A5 receipt with 10-unit margins, a bold amount line, a two-row table and the amount
// spelled out in words.
Document receipt(std::int64_t amount) {
  Document doc(PageSize::A5Portrait, {10, 10, 10, 10});
  doc.header({"Collège Sainte-Thérèse", {"Tél. : 229 97 00 00 00"}, "Reçu de paiement", "N° P-2025-000123"});
  doc.key_values({{"Élève", "KOFFI Ama Éléonore"}, {"Classe", "6e A"}, {"Montant", format_fcfa(amount), true}});
  Table t;
  t.columns = {{"Libellé", 0.6}, {"Montant", 0.4, Align::Right, false}};
  t.rows = {{"Scolarité — tranche 2", format_fcfa(amount)}, {"Frais d'examen", format_fcfa(0)}};
  t.totals = {"Total", format_fcfa(amount)};
  doc.table(std::move(t));
  doc.paragraph("Arrêté le présent reçu à la somme de " + fcfa_in_words(amount) + ".", {9, false, true});
  return doc;
}

}  // namespace

TEST(DocumentRenderRules, TwoPageTableReadsBack) {
  std::string pdf = payment_report(48).render();
  // The PDF signature is checked before looking for the tool, so rendering is still tested when
  // pdftotext is missing.
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  if (!have_tool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  std::string text = pdf_text(pdf);
  auto pages = pages_of(text);
  // 48 rows must fill exactly two pages.
  ASSERT_EQ(pages.size(), 2u) << text;

  // The column titles head the table on both pages.
  const std::regex titles("N°\\s+Élève\\s+Observation\\s+Payé\\s+Reste");
  for (const auto& page : pages) EXPECT_TRUE(std::regex_search(page, titles)) << page;
  EXPECT_TRUE(std::regex_search(pages[0], std::regex("Page 1 / 2")));
  EXPECT_TRUE(std::regex_search(pages[1], std::regex("Page 2 / 2")));
  // The footer note is printed once per page.
  EXPECT_EQ(count_of(text, "Édité le 16/12/2026"), 2u);

  // Accents, guillemets and ligatures come back as typed; the header only on page 1.
  for (const char* s : {"Collège Sainte-Thérèse de Cotonou", "État de paiement", "« Classe pilote »", "Françoise",
                        "Reçu à la caisse", "sœur", "garçon", "commerçante"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // The school header appears on the first page only.
  EXPECT_EQ(pages[1].find("Sainte-Thérèse"), std::string::npos);

  // Every row once, in order, across the page break.
  std::size_t at = 0;
  for (int i = 1; i <= 48; ++i) {
    EXPECT_EQ(count_of(text, pupil(i)), 1u) << pupil(i);
    std::size_t found = text.find(pupil(i));
    EXPECT_GT(found, at) << pupil(i);
    at = found;
  }
  // Amounts keep their digit groups, and the totals row closes the last page.
  EXPECT_NE(pages[0].find("1 012 345 FCFA"), std::string::npos);
  EXPECT_NE(pages[0].find("249 999 FCFA"), std::string::npos);
  EXPECT_NE(pages[0].find("123 456 789 012 FCFA"), std::string::npos);  // shrunk, not broken
  // The long observation wraps inside its cell: its start and end are on different lines.
  std::smatch line;
  // Takes the whole text line holding the start of the note. If the cell wrapped, the note's last
  // word is not on that line.
  ASSERT_TRUE(std::regex_search(pages[0], line, std::regex("[^\\n]*Reçu à la caisse[^\\n]*")));
  EXPECT_EQ(line.str().find("commerçante"), std::string::npos) << line.str();
  std::int64_t total = 0;
  // Recomputes the expected total the same way payment_report adds it up.
  for (int i = 1; i <= 48; ++i) total += 1000000 + 12345 * i;
  EXPECT_TRUE(std::regex_search(pages[1], std::regex("Total\\s+" + format_fcfa(total)))) << pages[1];
}

TEST(DocumentRenderRules, PageSizes) {
  if (!have_tool("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  struct Case {
    PageSize size;
    const char* info;
  };
  // The expected pdfinfo sizes, in points, for each page format.
  const Case cases[] = {
      {PageSize::A4Portrait, "595.276 x 841.89 pts"},
      {PageSize::A4Landscape, "841.89 x 595.276 pts"},
      {PageSize::A5Portrait, "419.528 x 595.276 pts"},
  };
  for (const auto& c : cases) {
    Document doc(c.size);
    doc.paragraph("Une page.");
    std::string info = run_on_pdf(doc.render(), "pdfinfo");
    EXPECT_NE(info.find(c.info), std::string::npos) << info;
    // A single short paragraph renders to exactly one page.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+1\\n"))) << info;
  }
}

TEST(DocumentRenderRules, LongParagraphsAndEmptyTablesFlowOverPages) {
  Document doc(PageSize::A5Portrait);
  doc.heading("Observations");
  std::string words;
  // 900 distinct words with a newline after every 37th (word 37 ends a line), long enough to span
  // several A5 pages.
  for (int i = 1; i <= 900; ++i) words += "mot" + std::to_string(10000 + i) + (i % 37 ? " " : "\n");
  doc.paragraph(words);
  doc.page_break();
  Table empty;
  empty.columns = {{"Nom", 1}, {"Classe", 1}};
  empty.empty_text = "Aucun élève inscrit.";
  doc.table(std::move(empty));
  // A paragraph holding an invalid byte must still render; its closing words are looked for on the
  // last page.
  doc.paragraph(
      "Texte invalide : abc\xff"
      "def fin.");
  std::string pdf = doc.render();
  if (!have_tool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  std::string text = pdf_text(pdf);
  auto pages = pages_of(text);
  ASSERT_GE(pages.size(), 3u);
  // Each line of the split paragraph shows once, on one page, in order.
  std::size_t at = 0;
  // Each word is counted once and found after the previous one, so page splits neither repeat nor
  // drop lines.
  for (int i = 1; i <= 900; ++i) {
    std::string word = "mot" + std::to_string(10000 + i);
    ASSERT_EQ(count_of(text, word), 1u) << word;
    std::size_t found = text.find(word);
    ASSERT_GT(found, at) << word;
    at = found;
  }
  const std::string n = std::to_string(pages.size());
  // Every page footer shows "Page p / n", with n the final page count.
  for (std::size_t p = 0; p < pages.size(); ++p)
    EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1) + " / " + n), std::string::npos) << p;
  // The page break put the empty table on a page of its own.
  EXPECT_EQ(pages.back().find("mot"), std::string::npos);
  EXPECT_NE(pages.back().find("Aucun élève inscrit."), std::string::npos);
  EXPECT_NE(pages.back().find("fin."), std::string::npos);
}

TEST(DocumentRenderRules, ReceiptsRenderFastAndInParallel) {
  // Rendered once outside the timed loop and kept as the reference text.
  std::string first = receipt(125000).render();
  auto start = std::chrono::steady_clock::now();
  // Wall time and CPU time are only printed; the test asserts nothing about speed.
  std::clock_t cpu_start = std::clock();
  for (int i = 0; i < 200; ++i) ASSERT_EQ(receipt(1000 + i).render().rfind("%PDF-", 0), 0u);
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  std::printf("[ documents ] 200 A5 one-table renders: %.1f ms wall, %.1f ms CPU (%.2f ms each)\n", ms, cpu_ms,
              cpu_ms / 200);

  // Four threads at once share the one font map.
  std::vector<std::string> outputs(4);
  // Each thread writes only its own slot of outputs, so the threads need no lock. Each slot keeps
  // the last of its ten renders.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) outputs[t] = receipt(125000).render();
    });
  for (auto& t : threads) t.join();

  if (!have_tool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  std::string text = pdf_text(first);
  for (const char* s :
       {"Reçu de paiement", "KOFFI Ama Éléonore", "125 000 FCFA", "Page 1 / 1", "cent vingt-cinq mille francs CFA"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  // Every thread's output must read back as the same text as the single-threaded render.
  for (const auto& out : outputs) EXPECT_EQ(pdf_text(out), text);
}

}  // namespace documents_test
