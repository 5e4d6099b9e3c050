#pragma once
// Row to JSON: column names become camelCase fields ("start_year" -> "startYear"),
// integers stay numbers, text stays text, NULL becomes null; listed columns are
// booleans (stored as 0/1).
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string_view>

#include "store/database.hpp"

namespace norvane::http {

nlohmann::json row_to_json(const store::Row& row, std::initializer_list<std::string_view> boolean_columns = {});

}  // namespace norvane::http
