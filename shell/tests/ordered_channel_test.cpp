/*
 * Feeds OrderedChannel messages tagged with sender indices in various arrival orders and checks
 * what it hands to its callback. The table shows that it delivers strictly by index from zero and
 * holds later messages until the gap before them fills. It drops repeats of an index already
 * delivered, and it closes once the message marked last is delivered, discarding anything held
 * beyond it. MessageNumbering gives the sender side's indices, counting up from zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ordered_channel.hpp"

using namespace norvane::shell;

namespace {

struct ArrivalCase {
  const char* name;
  std::vector<std::tuple<uint64_t, std::string, bool>> arrivals;  // index, message, last
  std::vector<std::string> delivered;
  bool closed;
};

class OrderedChannelArrivals : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(OrderedChannelArrivals, DeliverInSendersOrder) {
  const auto& c = GetParam();
  std::vector<std::string> delivered;
  OrderedChannel<std::string> channel([&](const std::string& m, bool) { delivered.push_back(m); });
  // Trace of held_after_last_dropped: c at 2 is held and b at 1, marked last, is held. Then a at 0
  // releases a and b; delivering b closes the channel, so c is discarded and held() ends at 0.
  for (const auto& [index, message, last] : c.arrivals) channel.receive(index, message, last);
  EXPECT_EQ(delivered, c.delivered);
  EXPECT_EQ(channel.closed(), c.closed);
  if (c.closed) {
    EXPECT_EQ(channel.held(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrderedChannelArrivals,
    ::testing::Values(
        ArrivalCase{"in_order", {{0, "Started", false}, {1, "Progress", false}, {2, "Finished", true}},
                    {"Started", "Progress", "Finished"}, true},
        ArrivalCase{"reversed", {{2, "Finished", true}, {1, "Progress", false}, {0, "Started", false}},
                    {"Started", "Progress", "Finished"}, true},
        ArrivalCase{"gap_holds", {{0, "a", false}, {2, "c", false}, {3, "d", false}}, {"a"}, false},
        ArrivalCase{"gap_filled", {{0, "a", false}, {2, "c", false}, {1, "b", false}}, {"a", "b", "c"}, false},
        ArrivalCase{"after_last_dropped", {{0, "a", true}, {1, "b", false}}, {"a"}, true},
        ArrivalCase{"held_after_last_dropped", {{2, "c", false}, {1, "b", true}, {0, "a", false}}, {"a", "b"}, true},
        ArrivalCase{"duplicates_dropped", {{0, "a", false}, {0, "a2", false}, {1, "b", false}, {1, "b2", false}},
                    {"a", "b"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageNumbering, CountsFromZero) {
  MessageNumbering numbering;
  EXPECT_EQ(numbering.next(), 0u);
  EXPECT_EQ(numbering.next(), 1u);
  EXPECT_EQ(numbering.next(), 2u);
}

}  // namespace
