#pragma once
// Text for documents: amounts in figures and in French words, and safe file names.
// Pure functions (no cairo, no HTTP), usable in PDFs, CSV files and JSON alike.
#include <cstdint>
#include <string>
#include <string_view>

namespace norvane::documents {

// The separator of digit groups in amounts: a plain space (U+0020). A plain space comes
// back as a space from every PDF text extractor, spreadsheet and screen reader, where a
// narrow no-break space (U+202F) does not. In PDF tables, give amount columns
// `wrap = false` (see pdf.hpp) so that an amount never breaks at a group space.
inline constexpr std::string_view kDigitGroupSeparator = " ";

// "1 234 567", "-5 000", "0".
std::string group_digits(std::int64_t value);
// "1 234 567 FCFA" (the service's money: whole CFA francs).
std::string format_fcfa(std::int64_t amount);

// The number in French words, traditional spelling (hyphens below one hundred only):
// 0 "zéro", 21 "vingt et un", 80 "quatre-vingts", 81 "quatre-vingt-un",
// 200 "deux cents", 201 "deux cent un", 1000 "mille", 200000 "deux cent mille",
// 2000000 "deux millions", 80000000 "quatre-vingts millions". Every int64 is
// covered (milliards, billions, billiards, trillions); negatives start with "moins".
std::string number_in_words(std::int64_t value);
// The amount as a receipt writes it: "cent vingt-cinq mille francs CFA",
// "un franc CFA", "zéro franc CFA", "deux millions de francs CFA".
std::string fcfa_in_words(std::int64_t amount);

// A file name safe on every system, for downloads: each run of `/ \ : * ? " < > |`,
// control characters, invalid UTF-8 bytes and white space (Unicode spaces included)
// becomes one "-"; leading and trailing "-", "." and "_" are trimmed; accents and
// other letters are kept. At most `max_chars` code points: the extension (a final
// ".xyz" of 1 to 5 ASCII letters or digits) is kept when the stem is cut. Never empty:
// a name with nothing left is "document" (plus the extension when there was one).
std::string safe_file_name(std::string_view name, std::size_t max_chars = 120);
// The same name in plain ASCII for the `filename="..."` fallback of downloads: common
// accented letters lose their accents ("é" -> "e", "œ" -> "oe", "ß" -> "ss"), any other
// character outside letters, digits, ".", "-", "_", "(", ")" and "+" becomes "-".
std::string ascii_file_name(std::string_view name, std::size_t max_chars = 120);

}  // namespace norvane::documents
