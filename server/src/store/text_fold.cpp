/*
 * Lower-cases ASCII letters and replaces each accented letter listed in kFoldFrom with the plain
 * letter at the same position in kFoldTo. Every other byte sequence is kept as it is. The lookup
 * table is built once from the two strings, keyed by each letter's whole UTF-8 sequence, and
 * fold_text walks its input one sequence at a time against it.
 */
#include "store/text_fold.hpp"

#include <unordered_map>

namespace norvane::store {

const char* const kFoldFrom = "àáâãäåÀÁÂÃÄÅçÇèéêëÈÉÊËìíîïÌÍÎÏñÑòóôõöÒÓÔÕÖùúûüÙÚÛÜýÿÝŸ";
const char* const kFoldTo = "aaaaaaaaaaaacceeeeeeeeiiiiiiiinnoooooooooouuuuuuuuyyyy";

namespace {

// One UTF-8 sequence starting at text[i]; answers its length.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  if ((lead & 0xf8) == 0xf0) return 4;
  // Continuation bytes and invalid leads count as one byte, so the caller still moves forward.
  return 1;
}

// Built on the first call and kept. The i-th sequence of kFoldFrom pairs with the j-th byte of
// kFoldTo, and pairing stops when either string runs out. A repeated source letter keeps its first
// replacement, since emplace does not overwrite.
const std::unordered_map<std::string, char>& fold_table() {
  static const auto table = [] {
    std::unordered_map<std::string, char> t;
    std::string_view from(kFoldFrom), to(kFoldTo);
    std::size_t j = 0;
    for (std::size_t i = 0; i < from.size() && j < to.size(); ++j) {
      std::size_t n = sequence_length(static_cast<unsigned char>(from[i]));
      t.emplace(std::string(from.substr(i, n)), to[j]);
      i += n;
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string fold_text(std::string_view text) {
  const auto& table = fold_table();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The length is clamped so that a sequence cut off at the end of the text reads no further.
    // Such a partial sequence matches no key and is copied unchanged.
    std::size_t n = std::min(sequence_length(c), text.size() - i);
    if (n == 1) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    } else {
      auto it = table.find(std::string(text.substr(i, n)));
      if (it != table.end()) out += it->second;
      else out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace norvane::store
