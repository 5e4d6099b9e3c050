#pragma once
// Case- and accent-folding of search text, the same on both engines: ASCII letters are
// lower-cased and the accented Latin letters of French (and their neighbours) lose their
// accent. SQLite calls fold_text() through a registered function; PostgreSQL runs
// translate(lower(x), kFoldFrom, kFoldTo), which maps the same letters.
#include <string>
#include <string_view>

namespace norvane::store {

std::string fold_text(std::string_view text);

// The letters folded beyond ASCII, and their replacements, one for one.
extern const char* const kFoldFrom;
extern const char* const kFoldTo;

}  // namespace norvane::store
