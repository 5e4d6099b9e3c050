// Answers kept per school: the memory cache on its own, then through two instances of the
// service on one database, where a change made on one must show at once on the other.
#include <gtest/gtest.h>

#include <vector>

#include "http/answer_cache.hpp"
#include "store/shared_state.hpp"
#include "test_service.hpp"

namespace answer_cache_test {

using namespace norvane;
using namespace norvane::testing;
using nlohmann::json;

TEST(AnswerCacheRules, KeepsAnAnswerForItsVersionOnlyAndStaysWithinItsBudget) {
  http::AnswerCache cache(16 * 4096);  // 4 KB a shard
  cache.store("a", 3, {200, "three", "application/json", {}});
  EXPECT_EQ(cache.find("a", 3)->body, "three");
  EXPECT_FALSE(cache.find("a", 4));  // the school changed since: dropped
  EXPECT_FALSE(cache.find("a", 3));  // and gone for good

  // Two workers making the same answer: the newer version is kept, not the later store.
  cache.store("b", 5, {200, "five", "", {}});
  cache.store("b", 4, {200, "four", "", {}});
  EXPECT_EQ(cache.find("b", 5)->body, "five");

  // An answer larger than a shard's share is never kept; many answers stay within budget.
  cache.store("big", 1, {200, std::string(5000, 'x'), "", {}});
  EXPECT_FALSE(cache.find("big", 1));
  for (int i = 0; i < 2000; ++i) cache.store("k" + std::to_string(i), 1, {200, std::string(100, 'y'), "", {}});
  EXPECT_LE(cache.bytes(), 16u * 4096);
  EXPECT_TRUE(cache.find("k1999", 1));  // the last one stored is there
}

namespace {
const std::string kDirector = "directeur@demo.norvane.test";

bool lists_class(const json& items, const std::string& name) {
  for (const auto& c : items)
    if (c["name"] == name) return true;
  return false;
}
}  // namespace

TEST(AnswerCache, AChangeOnOneInstanceShowsAtOnceOnAnother) {
  TestService a;
  TestService b(TestService::SameDatabaseAs{a});
  const std::string token = a.token_for(kDirector);
  const std::string school = a.school_id("Complexe Scolaire Les Lauréats");
  const std::string classes = "/api/schools/" + school + "/classrooms";

  ASSERT_FALSE(lists_class(a.get(classes, token).body["items"], "Tle C 2"));
  // Created through a school route on the other instance.
  auto created = b.post(classes, {{"level", "Tle"}, {"series", "C"}, {"section", "2"}}, token);
  ASSERT_EQ(created.status, 201) << created.raw;
  EXPECT_TRUE(lists_class(a.get(classes, token).body["items"], "Tle C 2"));

  // Renamed through a route that names the class by its own id.
  auto renamed = b.patch("/api/classrooms/" + created.body["id"].get<std::string>(),
                         json{{"level", "Tle"}, {"series", "C"}, {"section", "5"}}, token);
  ASSERT_EQ(renamed.status, 200) << renamed.raw;
  auto after = a.get(classes, token).body["items"];
  EXPECT_TRUE(lists_class(after, "Tle C 5"));
  EXPECT_FALSE(lists_class(after, "Tle C 2"));

  // A refused change leaves the kept answer valid, and a write that bypasses the routes is
  // seen only once the school's version moves.
  EXPECT_EQ(b.post(classes, {{"level", "9e"}}, token).status, 422);
  auto& db = *a.app().db;
  db.write([&] { db.execute("UPDATE classrooms SET section = '6' WHERE id = ?", {created.body["id"].get<std::string>()}); });
  EXPECT_TRUE(lists_class(a.get(classes, token).body["items"], "Tle C 5"));
  db.write([&] { store::bump_school_version(db, school); });
  EXPECT_TRUE(lists_class(a.get(classes, token).body["items"], "Tle C 6"));

  // Paged and searched answers are kept apart from the whole list.
  auto page = a.get(classes + "?page=2&limit=5", token);
  EXPECT_EQ(page.body["items"].size(), 5u);
  EXPECT_EQ(page.body["view"]["currentPage"], 2);
}

TEST(AnswerCache, TheRegistrationListFollowsPaymentsAndNumbersAtOnce) {
  TestService s;
  const std::string token = s.token_for(kDirector);
  const std::string list = "/api/schools/" + s.school_id("Complexe Scolaire Les Lauréats") +
                           "/registrations?status=active&limit=200&page=";
  // A new pupil, who owes the whole year.
  const std::string school = s.school_id("Complexe Scolaire Les Lauréats");
  const std::string classroom = s.get("/api/schools/" + school + "/classrooms", token).body["items"][0]["id"];
  auto created = s.post("/api/schools/" + school + "/registrations",
                        {{"classroomId", classroom}, {"firstname", "Cécile"}, {"lastname", "Kpodo"},
                         {"birthAt", "2015-03-02"}, {"birthIn", "Cotonou, Bénin"}},
                        token);
  ASSERT_EQ(created.status, 201) << created.raw;
  // Every page, read whole (kept alive while its rows are looked at).
  auto all_rows = [&] {
    std::vector<json> rows;
    for (int page = 1; page <= 3; ++page) {
      auto answer = s.get(list + std::to_string(page), token);
      for (const auto& r : answer.body["items"]) rows.push_back(r);
    }
    return rows;
  };
  json owing;
  for (const auto& r : all_rows())
    if (r["id"] == created.body["id"]) owing = r;
  ASSERT_FALSE(owing.is_null());
  const std::string id = owing["id"];
  // A payment is addressed by its registration's id; the kept list must not outlive it.
  auto paid = s.post("/api/registrations/" + id + "/payments", {{"amount", 1000}, {"method", "cash"}}, token);
  ASSERT_EQ(paid.status, 201) << paid.raw;
  auto number = s.request("PUT", "/api/students/" + owing["student"]["id"].get<std::string>() + "/update-number",
                          json{{"educmasterNumber", "EM-CACHE-1"}}, {{"Authorization", "Bearer " + token}});
  ASSERT_EQ(number.status, 200) << number.raw;
  bool seen = false;
  for (const auto& r : all_rows())
    if (r["id"] == id) {
      seen = true;
      EXPECT_EQ(r["totalPaid"], owing["totalPaid"].get<std::int64_t>() + 1000);
      EXPECT_EQ(r["student"]["educmasterNumber"], "EM-CACHE-1");
    }
  EXPECT_TRUE(seen);
}

}  // namespace answer_cache_test
