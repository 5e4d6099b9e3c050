/*
 * Turns one result row into a JSON object field by field, taking each value's JSON type from the
 * stored value unless the column is listed as boolean.
 */
#include "http/json_rows.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace norvane::http {

nlohmann::json row_to_json(const store::Row& row, std::initializer_list<std::string_view> boolean_columns) {
  nlohmann::json out = nlohmann::json::object();
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::string& column = row.name(i);
    const store::Value& v = row.at(i);
    std::string field = text::camel_case(column);
    bool is_boolean = std::find(boolean_columns.begin(), boolean_columns.end(), column) != boolean_columns.end();
    // NULL is checked first, so a NULL boolean column becomes null, not false; any non-zero
    // integer reads as true.
    if (v.is_null()) out[field] = nullptr;
    else if (is_boolean) out[field] = v.as_integer() != 0;
    else if (v.is_integer()) out[field] = v.as_integer();
    else if (v.is_real()) out[field] = v.as_real();
    else out[field] = v.as_text();
  }
  return out;
}

}  // namespace norvane::http
