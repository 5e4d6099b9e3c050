#include "store/shared_state.hpp"

#include "util/clock.hpp"

namespace norvane::store {

std::int64_t next_number(Database& db, std::string_view sequence) {
  if (!db.in_transaction()) throw std::logic_error("next_number outside the creating transaction");
  // One atomic statement on both engines: the row is created at 1 or advanced by one,
  // and locked until the transaction ends.
  auto row = db.query_one(
      "INSERT INTO counters (name, value) VALUES (?, 1) "
      "ON CONFLICT (name) DO UPDATE SET value = counters.value + 1 RETURNING value",
      {std::string(sequence)});
  return row->integer("value");
}

bool claim_daily_run(Database& db, std::string_view job, std::string_view day) {
  return db.write([&] {
    return db.execute("INSERT INTO job_runs (job, day, started_at) VALUES (?, ?, ?) ON CONFLICT (job, day) DO NOTHING",
                      {std::string(job), std::string(day), clock::now_iso()}) == 1;
  });
}

}  // namespace norvane::store
