// Answers kept per school: the memory cache on its own, then through two instances of the
// service on one database, where a change made on one must show at once on the other.
#include <gtest/gtest.h>

#include "http/answer_cache.hpp"
#include "store/shared_state.hpp"
#include "test_service.hpp"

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
