// The registration list reads a school's whole year in name order from the pupils' name
// index, and a narrower filter from the registrations it selects: both ways give the same
// order, and the pages cover every registration once.
#include <gtest/gtest.h>

#include <set>

#include "test_service.hpp"

namespace registration_list_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";

// Every id of the list, page after page.
std::vector<std::string> all_pages(TestService& s, const std::string& path, const std::string& token, int limit) {
  std::vector<std::string> ids;
  for (int page = 1;; ++page) {
    auto answer = s.get(path + (path.find('?') == std::string::npos ? "?" : "&") + "limit=" + std::to_string(limit) +
                            "&page=" + std::to_string(page),
                        token);
    EXPECT_EQ(answer.status, 200) << answer.raw;
    for (const auto& item : answer.body["items"]) ids.push_back(item["id"]);
    if (answer.status != 200 || page >= answer.body["view"]["totalPages"].get<int>()) break;
  }
  return ids;
}
}  // namespace

TEST(RegistrationList, PagesFollowOneNameOrderWhateverTheFilter) {
  TestService s;
  const std::string token = s.token_for("secretaire@demo.norvane.test");
  const std::string base = "/api/schools/" + s.school_id(kLaureats) + "/registrations";
  // Two namesakes in one class: the order goes on with the pupil, then the registration.
  auto classes = s.get("/api/schools/" + s.school_id(kLaureats) + "/classrooms", token).body["items"];
  ASSERT_GT(classes.size(), 2u);
  for (const char* birth : {"2014-05-01", "2014-06-01"}) {
    auto created = s.post(base,
                          {{"classroomId", classes[2]["id"]},
                           {"lastname", "Adjovi"},
                           {"firstname", "Koffi"},
                           {"birthAt", birth},
                           {"birthIn", "Cotonou, Bénin"}},
                          token);
    ASSERT_EQ(created.status, 201) << created.raw;
  }

  auto whole = s.get(base + "?limit=200", token);
  ASSERT_EQ(whole.status, 200) << whole.raw;
  const int total = whole.body["view"]["totalItems"];
  const std::vector<std::string> paged = all_pages(s, base, token, 7);
  ASSERT_EQ(static_cast<int>(paged.size()), total);
  EXPECT_EQ(std::set<std::string>(paged.begin(), paged.end()).size(), paged.size()) << "no registration twice";

  // The same order when starting from a class's registrations or from a status.
  auto subsequence = [&](const std::vector<std::string>& part, auto keep) {
    std::vector<std::string> expected;
    for (const auto& id : paged)
      if (keep(id)) expected.push_back(id);
    return expected == part;
  };
  const std::string classroom = classes[2]["id"];
  std::set<std::string> in_class_ids;
  const auto in_class = all_pages(s, base + "?classroomId=" + classroom, token, 5);
  in_class_ids.insert(in_class.begin(), in_class.end());
  EXPECT_TRUE(subsequence(in_class, [&](const std::string& id) { return in_class_ids.count(id) > 0; }));
  std::set<std::string> active_ids;
  const auto active = all_pages(s, base + "?status=active", token, 9);
  active_ids.insert(active.begin(), active.end());
  EXPECT_EQ(static_cast<int>(active.size()), whole.body["statusCounts"]["active"].get<int>());
  EXPECT_TRUE(subsequence(active, [&](const std::string& id) { return active_ids.count(id) > 0; }));

  // By name: the initials of the last names never go back.
  char previous = 0;
  for (const auto& item : whole.body["items"]) {
    const char initial = static_cast<char>(std::tolower(item["student"]["lastname"].get<std::string>()[0]));
    EXPECT_LE(previous, initial) << item["student"]["lastname"];
    previous = initial;
  }
}

}  // namespace registration_list_http_test
