#pragma once
// The payments of a school across its registrations (the school's list and the cashier
// desk), the schools where a user keeps the desk, and the desk's figures.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http/paging.hpp"
#include "store/database.hpp"

namespace norvane::payment_lists {

struct PaymentFilter {
  std::string school_id;
  std::optional<std::string> year_id, status, method, search;
};

// The list query: newest first by payment time, then recording time.
http::ListQuery payment_list_query(store::Database& db, const PaymentFilter& f);

struct SchoolRef {
  std::string id, name;
};
// The schools where the user holds the cashier role, by name.
std::vector<SchoolRef> cashier_schools(store::Database& db, const std::string& user_id);

struct Tally {
  std::int64_t amount = 0, count = 0;
};
struct DeskStats {
  Tally today, month, year;
};
// Completed payments of the school recorded by `user_id`: those paid at or after
// `today_from` and `month_from` (UTC instants of the school's local midnights), and those
// of the registrations of `year_id`.
DeskStats desk_stats(store::Database& db, const std::string& school_id, const std::string& user_id,
                     const std::string& today_from, const std::string& month_from, const std::string& year_id);

std::int64_t pending_count(store::Database& db, const std::string& school_id);

}  // namespace norvane::payment_lists
