#include "documents/text.hpp"

#include <array>
#include <vector>

namespace norvane::documents {

namespace {

std::uint64_t magnitude(std::int64_t value) {
  // Computed in unsigned arithmetic so that the smallest int64 has a magnitude too.
  return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// ---------------------------------------------------------------- amounts in words

constexpr std::array<const char*, 17> kUnits = {"zéro",  "un",     "deux",     "trois",  "quatre", "cinq",
                                                "six",   "sept",   "huit",     "neuf",   "dix",    "onze",
                                                "douze", "treize", "quatorze", "quinze", "seize"};
constexpr std::array<const char*, 7> kTens = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante"};

// 1..99. `last` is true when nothing follows the number, or only a noun (millions…):
// then "quatre-vingt" takes its s.
std::string below_hundred(unsigned n, bool last) {
  if (n < 17) return kUnits[n];
  if (n < 20) return std::string("dix-") + kUnits[n - 10];
  if (n < 70) {
    unsigned unit = n % 10;
    std::string tens = kTens[n / 10];
    if (unit == 0) return tens;
    if (unit == 1) return tens + " et un";
    return tens + "-" + kUnits[unit];
  }
  if (n < 80) return n == 71 ? "soixante et onze" : "soixante-" + below_hundred(n - 60, last);
  if (n == 80) return last ? "quatre-vingts" : "quatre-vingt";
  return "quatre-vingt-" + below_hundred(n - 80, last);
}

// 1..999, same meaning of `last` for "cents" and "quatre-vingts".
std::string below_thousand(unsigned n, bool last) {
  unsigned hundreds = n / 100, rest = n % 100;
  std::string out;
  if (hundreds == 1) out = "cent";
  else if (hundreds > 1)
    out = std::string(kUnits[hundreds]) + " cent";
  if (rest == 0) return hundreds > 1 && last ? out + "s" : out;
  if (!out.empty()) out += " ";
  return out + below_hundred(rest, last);
}

// Names of the powers of 1000 from a million up, long scale as French uses it.
constexpr std::array<const char*, 7> kScales = {"", "mille", "million", "milliard", "billion", "billiard", "trillion"};

// ------------------------------------------------------------------------- UTF-8

// Decodes one code point at `s[i]`; answers its length, or 0 for an invalid byte
// (stray continuation, overlong form, surrogate, beyond U+10FFFF, truncated).
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  std::size_t len;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool is_separator(char32_t cp) {
  switch (cp) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case ' ':
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: break;
  }
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;  // control characters
  if (cp >= 0x2000 && cp <= 0x200F) return true;             // spaces, zero-width marks
  // Bidirectional overrides and isolates would let "fdp.exe" show as "exe.pdf".
  if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return true;
  return false;
}

bool is_trimmed(char c) { return c == '-' || c == '.' || c == '_'; }

std::string trim_edges(std::string s) {
  std::size_t start = 0, end = s.size();
  while (start < end && is_trimmed(s[start])) ++start;
  while (end > start && is_trimmed(s[end - 1])) --end;
  return s.substr(start, end - start);
}

// Code point boundaries of a valid UTF-8 string.
std::vector<std::size_t> boundaries(std::string_view s) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
  out.push_back(s.size());
  return out;
}

// The extension of a cleaned name: ".pdf", ".csv"… or "" when the name has none.
std::string extension_of(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::size_t len = name.size() - dot - 1;
  if (len < 1 || len > 5) return "";
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return "";
  }
  return name.substr(dot);
}

// Stem cut to `max_chars` code points and trimmed again, extension kept.
std::string cap_length(const std::string& cleaned, std::size_t max_chars) {
  if (max_chars < 16) max_chars = 16;
  std::string ext = extension_of(cleaned);
  std::string stem = trim_edges(cleaned.substr(0, cleaned.size() - ext.size()));
  auto cuts = boundaries(stem);
  std::size_t stem_max = max_chars - ext.size();
  if (cuts.size() - 1 > stem_max) stem = trim_edges(stem.substr(0, cuts[stem_max]));
  if (stem.empty()) stem = "document";
  return stem + ext;
}

const char* latin_ascii(char32_t cp) {
  // U+00C0..U+00FF, in order; "-" where the sign is not a letter (× and ÷).
  static constexpr std::array<const char*, 64> latin1 = {
      "A", "A", "A", "A", "A", "A", "AE", "C", "E",  "E",  "E", "E", "I", "I", "I", "I", "D",  "N", "O",  "O", "O", "O",
      "O", "-", "O", "U", "U", "U", "U",  "Y", "TH", "ss", "a", "a", "a", "a", "a", "a", "ae", "c", "e",  "e", "e", "e",
      "i", "i", "i", "i", "d", "n", "o",  "o", "o",  "o",  "o", "-", "o", "u", "u", "u", "u",  "y", "th", "y"};
  if (cp >= 0xC0 && cp <= 0xFF) return latin1[cp - 0xC0];
  switch (cp) {
    case 0x152: return "OE";
    case 0x153: return "oe";
    case 0x178: return "Y";
    default: return nullptr;
  }
}

bool ascii_kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || c == '(' || c == ')' || c == '+';
}

// Appends `piece`, folding a "-" into a "-" already at the end.
void append_piece(std::string& out, std::string_view piece) {
  for (char c : piece) {
    if (c == '-' && !out.empty() && out.back() == '-') continue;
    out += c;
  }
}

}  // namespace

std::string group_digits(std::int64_t value) {
  std::string digits = std::to_string(magnitude(value));
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (value < 0) out += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += kDigitGroupSeparator;
    out += digits[i];
  }
  return out;
}

std::string format_fcfa(std::int64_t amount) { return group_digits(amount) + " FCFA"; }

std::string number_in_words(std::int64_t value) {
  std::uint64_t n = magnitude(value);
  if (n == 0) return kUnits[0];
  std::array<unsigned, kScales.size()> groups{};
  for (auto& g : groups) {
    g = static_cast<unsigned>(n % 1000);
    n /= 1000;
  }
  std::string out = value < 0 ? "moins" : "";
  for (std::size_t k = groups.size(); k-- > 0;) {
    unsigned g = groups[k];
    if (g == 0) continue;
    std::string part;
    if (k == 0) part = below_thousand(g, true);
    else if (k == 1)
      part = g == 1 ? "mille" : below_thousand(g, false) + " mille";  // "mille" is invariable
    else
      part = below_thousand(g, true) + " " + kScales[k] + (g > 1 ? "s" : "");
    if (!out.empty()) out += " ";
    out += part;
  }
  return out;
}

std::string fcfa_in_words(std::int64_t amount) {
  std::uint64_t n = magnitude(amount);
  std::string words = number_in_words(amount);
  if (n <= 1) return words + " franc CFA";
  // "un million de francs", but "un million deux cents francs".
  if (n % 1000000 == 0) return words + " de francs CFA";
  return words + " francs CFA";
}

std::string safe_file_name(std::string_view name, std::size_t max_chars) {
  std::string cleaned;
  cleaned.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    std::size_t len = decode(name, i, cp);
    if (len == 0 || is_separator(cp)) {
      append_piece(cleaned, "-");
      i += len == 0 ? 1 : len;
      continue;
    }
    append_piece(cleaned, name.substr(i, len));
    i += len;
  }
  return cap_length(cleaned, max_chars);
}

std::string ascii_file_name(std::string_view name, std::size_t max_chars) {
  std::string safe = safe_file_name(name, max_chars);
  std::string out;
  for (std::size_t i = 0; i < safe.size();) {
    char32_t cp = 0;
    std::size_t len = decode(safe, i, cp);  // never 0: the safe name is valid UTF-8
    i += len;
    if (cp < 0x80) {
      char c = static_cast<char>(cp);
      append_piece(out, ascii_kept(c) ? std::string_view(&c, 1) : "-");
    } else if (const char* plain = latin_ascii(cp)) {
      append_piece(out, plain);
    } else {
      append_piece(out, "-");
    }
  }
  return cap_length(out, max_chars);
}

}  // namespace norvane::documents
