#pragma once
// Paged lists: `page` (from 1) and `limit` (default 20, at most 200) in, `items` and
// `view` {totalItems, totalPages, currentPage} out.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace norvane::http {

inline constexpr int kDefaultPageLimit = 20;
inline constexpr int kMaxPageLimit = 200;

struct PageRequest {
  std::int64_t page = 1;
  std::int64_t limit = kDefaultPageLimit;
  std::int64_t offset() const { return (page - 1) * limit; }
};

// Reads the query values (absent = default); refuses non-numbers and values under 1
// with 400; a limit above the maximum is lowered to it.
PageRequest parse_page_request(const std::optional<std::string>& page, const std::optional<std::string>& limit,
                               std::int64_t default_limit = kDefaultPageLimit,
                               std::int64_t max_limit = kMaxPageLimit);
// A non-negative integer query value, or the fallback when absent; 400 otherwise.
std::int64_t parse_count_parameter(const std::optional<std::string>& value, const std::string& name,
                                   std::int64_t fallback);

nlohmann::json page_view(std::int64_t total_items, const PageRequest& page);

// One list query: "SELECT ..." columns, "FROM ... WHERE ..." with its parameters, and
// the ORDER BY clause (which must make the order total, e.g. ending with the id).
struct ListQuery {
  std::string select;
  std::string from_where;
  std::string order_by;
  store::Params params;
};

using RowMapper = std::function<nlohmann::json(const store::Row&)>;

// Runs the count and the page under one snapshot; answers {items, view}.
nlohmann::json paged_list(store::Database& db, const ListQuery& query, const PageRequest& page,
                          const RowMapper& map);

}  // namespace norvane::http
