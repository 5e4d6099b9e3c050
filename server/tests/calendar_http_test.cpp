// Academic periods through the real service.
#include <gtest/gtest.h>

#include "test_service.hpp"

namespace calendar_http_test {

using namespace norvane::testing;
using nlohmann::json;

// The test reads the periods, sends a series of refused writes, and only then saves one accepted
// replacement, so every refusal can be checked against a list that has not changed yet.
TEST(AcademicPeriods, TheWholeListIsCheckedThenReplaced) {
  TestService s;
  // The demo's first trimester carries assessments and exercises, which keep a period; this
  // test replaces the whole list, so it starts from periods that carry nothing.
  for (const char* table : {"grades", "exercise_completions", "assessments", "exercises"})
    s.app().db->execute(std::string("DELETE FROM ") + table);
  const std::string director = s.token_for("directeur@demo.norvane.test");
  const std::string path = "/api/schools/" + s.school_id("Complexe Scolaire Les Lauréats") + "/academic-periods";
  // A teacher token is enough to read the periods; only writing is closed to it, as the 403
  // further down shows.
  auto demo = s.get(path, s.token_for("enseignant@demo.norvane.test"));
  ASSERT_EQ(demo.status, 200) << demo.raw;
  // Every PUT carries this year id, so each write targets the same year that was read here.
  const std::string year = demo.body["year"]["id"];
  ASSERT_EQ(demo.body["items"].size(), 3u);  // the demo's trimesters
  // Together the three trimesters span the whole year: the first begins on the year's start date
  // and the last ends on its end date.
  EXPECT_EQ(demo.body["items"][0]["startDate"], demo.body["year"]["startDate"]);
  EXPECT_EQ(demo.body["items"][2]["endDate"], demo.body["year"]["endDate"]);
  // The first trimester is deletable only because the table deletions above left it with no
  // assessments or exercises.
  EXPECT_EQ(demo.body["items"][0]["canDelete"], true);
  EXPECT_EQ(demo.body["defaultSchedules"]["semester"].size(), 2u);
  EXPECT_EQ(demo.body["types"]["trimester"], "Trimestre");

  // Each write sends the whole list, never one period at a time, together with the year id and the
  // caller's bearer token.
  auto put = [&](json periods, const std::string& token) {
    return s.request("PUT", path, json{{"yearId", year}, {"periods", periods}}, bearer(token));
  };
  json first = demo.body["items"][0];
  json second = demo.body["items"][1];
  json overlapping = second;
  // The overlapping period begins on the day the first one ends, so even a single shared boundary
  // day must be refused.
  overlapping["startDate"] = first["endDate"];
  json outside = {{"name", "Été"}, {"type", "trimester"}, {"startDate", "2027-07-01"}, {"endDate", "2027-08-30"}};
  json foreign = first;
  // An id that belongs to none of this school's periods is refused with 422; it is not taken as a
  // new period.
  foreign["id"] = "a-period-of-another-school";
  struct Case {
    json periods;
    int status;
  };
  // All six are refused with 422: an overlap, a period the test expects to fall outside the year,
  // a foreign id, a name made only of a space, an unknown type, and an end date before the start
  // date.
  std::vector<Case> refused = {
      {json::array({first, overlapping}), 422},
      {json::array({first, outside}), 422},
      {json::array({foreign}), 422},
      {json::array({{{"name", " "}, {"type", "trimester"}, {"startDate", "2026-09-14"}, {"endDate", "2026-10-01"}}}),
       422},
      {json::array({{{"name", "T"}, {"type", "quarter"}, {"startDate", "2026-09-14"}, {"endDate", "2026-10-01"}}}),
       422},
      {json::array({{{"name", "T"}, {"type", "trimester"}, {"startDate", "2026-10-01"}, {"endDate", "2026-09-14"}}}),
       422},
  };
  // Every case is sent with the director's token, so the refusals come from the checks on the list
  // and not from the caller's role.
  for (const auto& c : refused) EXPECT_EQ(put(c.periods, director).status, c.status) << c.periods.dump();
  EXPECT_EQ(put(json::array({first}), s.token_for("enseignant@demo.norvane.test")).status, 403);
  // After all the refused writes the list read back still equals the first read, so a refused
  // write saves nothing, not even part of the list.
  EXPECT_EQ(s.get(path, director).body["items"], demo.body["items"]);  // nothing changed

  // Two semesters replace the trimesters: the first keeps its id, the others go.
  auto semesters = demo.body["defaultSchedules"]["semester"];
  // Putting the first trimester's id on the first semester keeps that stored period; the
  // trimesters left out of the list are removed.
  semesters[0]["id"] = first["id"];
  // A third account, neither the director nor a teacher, may also save the list.
  auto saved = put(semesters, s.token_for("censeur@demo.norvane.test"));
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.body["message"], "Découpage enregistré");
  ASSERT_EQ(saved.body["items"].size(), 2u);
  EXPECT_EQ(saved.body["items"][0]["id"], first["id"]);
  EXPECT_EQ(saved.body["items"][0]["name"], "Semestre 1");
  // An empty array is accepted and clears every period of the year, as the read with an explicit
  // yearId then confirms.
  EXPECT_EQ(put(json::array(), director).status, 200);
  EXPECT_TRUE(s.get(path + "?yearId=" + year, director).body["items"].empty());
}

}  // namespace calendar_http_test
