/*
 * Turns page and limit query values into a PageRequest and runs a list query as a count plus one
 * page inside a single db.read, answering the rows mapped by the caller's RowMapper with a view of
 * the totals.
 */
#include "http/paging.hpp"

#include "http/errors.hpp"
#include "util/text.hpp"

namespace norvane::http {

std::int64_t parse_count_parameter(const std::optional<std::string>& value, const std::string& name,
                                   std::int64_t fallback) {
  if (!value) return fallback;
  // Digits only and at most 12 of them, so a sign or space is refused and stoll cannot overflow; 0
  // passes here and is refused by parse_page_request.
  if (!text::is_all_digits(*value) || value->size() > 12)
    bad_request("Le paramètre « " + name + " » doit être un entier positif.");
  return std::stoll(*value);
}

PageRequest parse_page_request(const std::optional<std::string>& page, const std::optional<std::string>& limit,
                               std::int64_t default_limit, std::int64_t max_limit) {
  PageRequest out;
  out.page = parse_count_parameter(page, "page", 1);
  out.limit = parse_count_parameter(limit, "limit", default_limit);
  if (out.page < 1) bad_request("Le paramètre « page » doit être un entier positif.");
  if (out.limit < 1) bad_request("Le paramètre « limit » doit être un entier positif.");
  // Too large is lowered, not refused: limit=500 with max 200 becomes 200.
  if (out.limit > max_limit) out.limit = max_limit;
  // Keep the offset within range for absurd page numbers.
  if (out.page > 1'000'000'000) bad_request("Le paramètre « page » est trop grand.");
  return out;
}

nlohmann::json page_view(std::int64_t total_items, const PageRequest& page) {
  // Ceiling division: 45 items at limit 20 give (45 + 19) / 20 = 3 pages; no items give 0 pages.
  std::int64_t total_pages = total_items == 0 ? 0 : (total_items + page.limit - 1) / page.limit;
  return {{"totalItems", total_items}, {"totalPages", total_pages}, {"currentPage", page.page}};
}

nlohmann::json paged_list(store::Database& db, const ListQuery& query, const PageRequest& page,
                          const RowMapper& map) {
  return db.read([&] {
    auto count = db.query_one("SELECT COUNT(*) AS total " + query.from_where, query.params);
    std::int64_t total = count ? count->integer("total") : 0;
    store::Params params = query.params;
    params.emplace_back(page.limit);
    // LIMIT and OFFSET follow the filter parameters, matching the order of the two placeholders;
    // page 3 at limit 20 gives offset 40.
    params.emplace_back(page.offset());
    auto rows = db.query(query.select + " " + query.from_where + " " + query.order_by + " LIMIT ? OFFSET ?", params);
    nlohmann::json items = nlohmann::json::array();
    for (const auto& row : rows) items.push_back(map(row));
    return nlohmann::json{{"items", std::move(items)}, {"view", page_view(total, page)}};
  });
}

}  // namespace norvane::http
