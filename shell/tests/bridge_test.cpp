/*
 * Tests Bridge, which parses JSON command text, dispatches it to an UpdateService or the host, and
 * answers through a reply callback. FakeHost runs background work inline but holds UI tasks until
 * flush, optionally in reverse order. This lets the tests show that progress events reach their
 * channel in order, and before the final answer, whatever the scheduling. FakeUpdates records what
 * it was asked and plays back a fixed offer or a fixed four-event download, failing on demand.
 * Further cases cover the cached self-update probe, check outcomes, bad requests that must not
 * act, and close and restart.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bridge.hpp"

using namespace norvane::shell;
using nlohmann::json;

namespace {

// Runs background work at once and keeps UI tasks until flushed, in an order the
// test chooses, to show that delivery order does not depend on scheduling.
class FakeHost : public BridgeHost {
 public:
  void run_in_background(std::function<void()> task) override { task(); }
  void run_on_ui(std::function<void()> task) override { ui_.push_back(std::move(task)); }
  // Records each delivery with its channel id, running index and last flag.
  void send_to_channel(uint64_t channel, uint64_t index, bool last, const json& message) override {
    sent.push_back({{"channel", channel}, {"index", index}, {"last", last}, {"message", message}});
  }
  void restart() override { ++restarts; }

  // Loops until the queue stays empty, since a task may queue more UI work. Each round runs the
  // batch taken at its start, reversed when asked.
  void flush(bool reversed) {
    while (!ui_.empty()) {
      std::deque<std::function<void()>> batch;
      batch.swap(ui_);
      if (reversed) std::reverse(batch.begin(), batch.end());
      for (auto& task : batch) task();
    }
  }

  std::vector<json> sent;
  int restarts = 0;

 private:
  std::deque<std::function<void()>> ui_;
};

class FakeUpdates : public UpdateService {
 public:
  std::optional<UpdateOffer> check(const HttpHeaders& headers) override {
    seen_headers = headers;
    if (fail_check) throw std::runtime_error("unreachable");
    if (!offer) return std::nullopt;
    // A fixed offer with rid 7, the id that the download tests then pass back.
    return UpdateOffer{"0.3.0", "0.2.2", "2025-01-01", "notes", json{{"version", "0.3.0"}}, 7};
  }
  void download_and_install(uint64_t rid, const std::function<void(const DownloadEvent&)>& on_event) override {
    installed_rid = rid;
    on_event({DownloadEvent::Kind::Started, 3, 0});
    on_event({DownloadEvent::Kind::Progress, std::nullopt, 1});
    on_event({DownloadEvent::Kind::Progress, std::nullopt, 2});
    on_event({DownloadEvent::Kind::Finished, std::nullopt, 0});
    // Throws only after all four events, so the tests can check that the error answer follows
    // them.
    if (fail_install) throw std::runtime_error("signature does not verify");
  }
  void close(uint64_t rid) override { closed_rid = rid; }

  bool offer = true, fail_check = false, fail_install = false;
  HttpHeaders seen_headers;
  uint64_t installed_rid = 0, closed_rid = 0;
};

struct Result {
  bool called = false, ok = false;
  json value;
};

// The reply keeps a reference to r, so r must outlive every call of the reply.
Bridge::Reply capture(Result& r) {
  return [&r](bool ok, const json& v) {
    r.called = true;
    r.ok = ok;
    r.value = v;
  };
}

TEST(Bridge, CanSelfUpdateIsAskedOnce) {
  FakeHost host;
  FakeUpdates updates;
  int asked = 0;
  // The probe counts its calls, and the bridge must reuse its first answer.
  Bridge bridge(host, updates, [&] { ++asked; return false; });
  for (int i = 0; i < 2; ++i) {
    Result r;
    bridge.invoke(R"({"cmd":"can_self_update"})", capture(r));
    // Checked without a flush, so this answer comes straight from invoke.
    EXPECT_TRUE(r.called && r.ok);
    EXPECT_EQ(r.value, false);
  }
  EXPECT_EQ(asked, 1);
}

TEST(Bridge, UpdateCheckPassesHeadersAndAnswersTheOffer) {
  FakeHost host;
  FakeUpdates updates;
  Bridge bridge(host, updates, [] { return true; });
  Result r;
  // Headers travel as an array of name-value pairs.
  bridge.invoke(R"({"cmd":"update_check","args":{"headers":[["X-Test","1"]]}})", capture(r));
  // The check itself ran inline, but its answer waits in the UI queue.
  EXPECT_FALSE(r.called) << "answers on the UI thread";
  host.flush(false);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value.at("version"), "0.3.0");
  EXPECT_EQ(r.value.at("currentVersion"), "0.2.2");
  EXPECT_EQ(r.value.at("rid"), 7);
  EXPECT_EQ(r.value.at("rawJson").at("version"), "0.3.0");
  EXPECT_EQ(updates.seen_headers, (HttpHeaders{{"X-Test", "1"}}));
}

struct CheckCase {
  bool offer, fail;
  bool ok;
  json value;
};

class BridgeCheckOutcomes : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BridgeCheckOutcomes, NoneOfferOrError) {
  const auto& c = GetParam();
  FakeHost host;
  FakeUpdates updates;
  updates.offer = c.offer;
  updates.fail_check = c.fail;
  Bridge bridge(host, updates, [] { return true; });
  Result r;
  bridge.invoke(R"({"cmd":"update_check"})", capture(r));
  host.flush(false);
  EXPECT_EQ(r.ok, c.ok);
  if (!c.value.is_discarded()) {
    EXPECT_EQ(r.value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BridgeCheckOutcomes,
                         ::testing::Values(CheckCase{false, false, true, nullptr},
                                           CheckCase{true, true, false, "unreachable"}));

class BridgeProgress : public ::testing::TestWithParam<bool> {};

TEST_P(BridgeProgress, EventsReachThePageInOrderBeforeTheAnswer) {
  const bool reversed_scheduling = GetParam();
  FakeHost host;
  FakeUpdates updates;
  Bridge bridge(host, updates, [] { return true; });
  Result r;
  // onEvent names channel 4 through the "__channel" key. The reply asserts that all four events
  // were sent before it runs.
  bridge.invoke(R"({"cmd":"update_download_and_install","args":{"rid":7,"onEvent":{"__channel":4}}})",
                [&](bool ok, const json& v) {
                  r.called = true;
                  r.ok = ok;
                  r.value = v;
                  EXPECT_EQ(host.sent.size(), 4u) << "every event is delivered before the answer";
                });
  // Runs in both orders through the parameter, and the outcome must not change.
  host.flush(reversed_scheduling);
  ASSERT_TRUE(r.called);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(updates.installed_rid, 7u);
  ASSERT_EQ(host.sent.size(), 4u);
  const std::vector<std::string> kinds{"Started", "Progress", "Progress", "Finished"};
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(host.sent[i].at("channel"), 4);
    EXPECT_EQ(host.sent[i].at("index"), i);
    EXPECT_EQ(host.sent[i].at("message").at("event"), kinds[i]);
    // Only the final event is flagged last.
    EXPECT_EQ(host.sent[i].at("last"), i + 1 == kinds.size());
  }
  EXPECT_EQ(host.sent[0]["message"]["data"]["contentLength"], 3);
  EXPECT_EQ(host.sent[1]["message"]["data"]["chunkLength"], 1);
  EXPECT_EQ(host.sent[2]["message"]["data"]["chunkLength"], 2);
}

INSTANTIATE_TEST_SUITE_P(Scheduling, BridgeProgress, ::testing::Bool());

TEST(Bridge, FailedInstallAnswersTheErrorAfterTheEvents) {
  FakeHost host;
  FakeUpdates updates;
  updates.fail_install = true;
  Bridge bridge(host, updates, [] { return true; });
  Result r;
  bridge.invoke(R"({"cmd":"update_download_and_install","args":{"rid":7,"onEvent":{"__channel":1}}})", capture(r));
  // With reversed scheduling the error still arrives after all four events.
  host.flush(true);
  EXPECT_TRUE(r.called);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, "signature does not verify");
  EXPECT_EQ(host.sent.size(), 4u);
}

struct BadRequestCase {
  const char* request;
};

class BridgeBadRequests : public ::testing::TestWithParam<const char*> {};

TEST_P(BridgeBadRequests, AnswerAnErrorWithoutActing) {
  FakeHost host;
  FakeUpdates updates;
  Bridge bridge(host, updates, [] { return true; });
  Result r;
  bridge.invoke(GetParam(), capture(r));
  host.flush(false);
  EXPECT_TRUE(r.called);
  EXPECT_FALSE(r.ok);
  // No rejected request may trigger an install or a restart.
  EXPECT_EQ(updates.installed_rid, 0u);
  EXPECT_EQ(host.restarts, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, BridgeBadRequests,
                         ::testing::Values("not json", R"({"args":{}})", R"({"cmd":"format_disk"})",
                                           R"({"cmd":"update_check","args":{"headers":"X: 1"}})",
                                           R"({"cmd":"update_download_and_install","args":{"rid":7}})",
                                           R"({"cmd":"update_download_and_install","args":{"onEvent":{"__channel":1}}})",
                                           R"({"cmd":"update_close","args":{"rid":"x"}})"));

TEST(Bridge, CloseAndRestart) {
  FakeHost host;
  FakeUpdates updates;
  Bridge bridge(host, updates, [] { return true; });
  Result closed;
  bridge.invoke(R"({"cmd":"update_close","args":{"rid":7}})", capture(closed));
  // Read without a flush, so close answers synchronously.
  EXPECT_TRUE(closed.ok);
  EXPECT_EQ(updates.closed_rid, 7u);
  Result restarted;
  bridge.invoke(R"({"cmd":"restart"})", capture(restarted));
  // restart is passed to the host once; its reply is not checked.
  EXPECT_EQ(host.restarts, 1);
}

}  // namespace
