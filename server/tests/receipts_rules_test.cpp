// Receipt figures without database: the ledger right after a payment, and the payment's
// local date and time.
#include <gtest/gtest.h>

#include "receipts/receipt.hpp"

namespace receipts_rules_test {

using namespace norvane::receipts;

TEST(ReceiptRules, FiguresAfterAPaymentCountCompletedPaymentsUpToIt) {
  // Payment time order: a (1 Oct), b (5 Oct, recorded after a same-instant c), c, d (no
  // payment time: its recording time, 20 Oct), e (1 Nov, pending), f (2 Nov, failed), g (3 Nov).
  const std::vector<LedgerPayment> ledger = {
      {"g", 7000, "completed", "2026-11-03T08:00:00Z", "2026-11-03T08:00:00Z"},
      {"b", 20000, "completed", "2026-10-05T09:00:00Z", "2026-10-05T09:30:00Z"},
      {"a", 10000, "completed", "2026-10-01T09:00:00Z", "2026-10-01T09:00:00Z"},
      {"c", 5000, "completed", "2026-10-05T09:00:00Z", "2026-10-05T09:10:00Z"},
      {"d", 3000, "completed", std::nullopt, "2026-10-20T10:00:00Z"},
      {"e", 4000, "pending", "2026-11-01T08:00:00Z", "2026-11-01T08:00:00Z"},
      {"f", 6000, "failed", "2026-11-02T08:00:00Z", "2026-11-02T08:00:00Z"},
  };
  struct Case {
    const char* payment;
    std::int64_t due, paid, remaining;
  };
  const Case cases[] = {
      {"a", 40000, 10000, 30000},                             // the first payment only
      {"c", 40000, 15000, 25000},                             // same payment time as b, recorded earlier
      {"b", 40000, 35000, 5000},  {"d", 40000, 38000, 2000},  // placed by its recording time
      {"g", 40000, 45000, 0},                                 // pending and failed ones never count; never below 0
      {"a", 0, 10000, 0},                                     // nothing owed
  };
  for (const auto& c : cases) {
    auto f = figures_after(c.due, ledger, c.payment);
    ASSERT_TRUE(f) << c.payment;
    EXPECT_EQ(f->total_due, c.due) << c.payment;
    EXPECT_EQ(f->total_paid, c.paid) << c.payment;
    EXPECT_EQ(f->remaining, c.remaining) << c.payment;
  }
  EXPECT_FALSE(figures_after(40000, ledger, "unknown"));
}

TEST(ReceiptRules, LocalDateAndTimeOnTheSchoolsClock) {
  struct Case {
    const char* instant;
    const char* offset;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"2026-12-16T08:05:00Z", "+01:00", "16/12/2026 à 09:05"},
      {"2026-12-31T23:30:00Z", "+01:00", "01/01/2027 à 00:30"},  // the next day, and year
      {"2026-03-01T00:30:00Z", "-01:00", "28/02/2026 à 23:30"},  // the day before
      {"2026-12-16T08:05:00Z", "+00:00", "16/12/2026 à 08:05"},
      {"2026-12-16T08:05:00Z", "+05:45", "16/12/2026 à 13:50"},
      {"2026-12-16T23:05:00Z", "", "17/12/2026 à 00:05"},  // unreadable offset: UTC+1
      {"2026-12-16T23:05:00Z", "Africa/Porto-Novo", "17/12/2026 à 00:05"},
      {"16/12/2026", "+01:00", std::nullopt},
      {"", "+01:00", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(local_date_time(c.instant, c.offset), c.expected) << c.instant << " " << c.offset;
}

}  // namespace receipts_rules_test
