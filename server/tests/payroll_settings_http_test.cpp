// Payroll settings through the real service, and their ranges.
#include <gtest/gtest.h>

#include <thread>

#include "payroll_settings/rules.hpp"
#include "test_service.hpp"

namespace payroll_settings_http_test {

using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";  // heads both schools

// Returns the id of the first year flagged inProgress, or "" when none is.
std::string year_in_progress(TestService& s) {
  const json years = s.get("/api/academic-years", s.token_for(kDirector)).body;
  for (const auto& y : years["items"])
    if (y["inProgress"] == true) return y["id"];
  return "";
}

std::string path_of(TestService& s, const std::string& school) {
  return "/api/schools/" + s.school_id(school) + "/payroll-settings";
}

// Collects the cycle codes in the order the answer lists them.
std::vector<std::string> cycles_of(const json& answer) {
  std::vector<std::string> out;
  for (const auto& c : answer["levelsStructure"]) out.push_back(c["cycle"]);
  return out;
}
}  // namespace

TEST(PayrollSettings, LevelsFollowTheCyclesOfTheSchoolsClasses) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string year = year_in_progress(s);
  auto demo = s.get(path_of(s, kLaureats) + "?yearId=" + year, s.token_for("comptable@demo.norvane.test"));
  ASSERT_EQ(demo.status, 200) << demo.raw;
  // The first school's classes span three cycles, listed in this order.
  EXPECT_EQ(cycles_of(demo.body), (std::vector<std::string>{"PRIMAIRE", "COLLEGE", "LYCEE"}));
  EXPECT_EQ(demo.body["levelsStructure"][2], (json{{"cycle", "LYCEE"},
                                                   {"cycleLabel", "Lycée"},
                                                   {"levels",
                                                    {{{"level", "2nde"}, {"label", "Seconde"}},
                                                     {{"level", "1ere"}, {"label", "Première"}},
                                                     {{"level", "Tle"}, {"label", "Terminale"}}}}}));
  // The first school has seeded settings, so every field has a value.
  const json& settings = demo.body["settings"];
  EXPECT_EQ(settings["defaultHourlyRates"].size(), 13u);  // every level of the three cycles
  EXPECT_EQ(settings["defaultHourlyRates"][0], (json{{"level", "CI"}, {"rate", 2000}}));
  EXPECT_EQ(settings["extraSessionCoefficient"], 1.5);
  EXPECT_EQ(settings["payrollGenerationDay"], 25);
  EXPECT_EQ(settings["calculationPeriod"], "monthly");
  EXPECT_EQ(settings["taxRate"], 3);

  auto michel = s.get(path_of(s, kSaintMichel) + "?yearId=" + year, director);
  ASSERT_EQ(michel.status, 200) << michel.raw;
  // The second school has no saved settings, yet levelsStructure is still answered from its
  // classes.
  EXPECT_TRUE(michel.body["settings"].is_null());
  EXPECT_EQ(cycles_of(michel.body), (std::vector<std::string>{"COLLEGE", "LYCEE"}));
  // A primary level is no level of this school.
  auto primary = s.post(path_of(s, kSaintMichel),
                        json{{"yearId", year}, {"defaultHourlyRates", {{{"level", "CM2"}, {"rate", 2000}}}}}, director);
  EXPECT_EQ(primary.status, 422) << primary.raw;

  // Without any class, a school may set rates for every cycle.
  const json classes = s.get("/api/schools/" + s.school_id(kSaintMichel) + "/classrooms", director).body;
  ASSERT_EQ(classes["items"].size(), 3u);
  // Deletes all three classes of the second school.
  for (const auto& c : classes["items"])
    ASSERT_EQ(
        s.request("DELETE", "/api/classrooms/" + c["id"].get<std::string>(), std::nullopt, bearer(director)).status,
        200);
  // With no classes left, every cycle is offered, so any known level is accepted.
  auto empty = s.get(path_of(s, kSaintMichel) + "?yearId=" + year, director);
  EXPECT_EQ(cycles_of(empty.body),
            (std::vector<std::string>{"MATERNELLE", "PRIMAIRE", "COLLEGE", "LYCEE", "LICENCE", "MASTER"}));
  EXPECT_EQ(s.post(path_of(s, kSaintMichel),
                   json{{"yearId", year}, {"defaultHourlyRates", {{{"level", "CM2"}, {"rate", 2000}}}}}, director)
                .status,
            200);
}

TEST(PayrollSettings, ASaveReplacesTheRatesAndKeepsDecimalsExactly) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string year = year_in_progress(s);
  const std::string path = path_of(s, kSaintMichel);
  json body = {{"yearId", year},
               {"defaultHourlyRates", {{{"level", "Tle"}, {"rate", 4000}}, {{"level", "6e"}, {"rate", 2500}}}},
               {"extraSessionCoefficient", 1.25},
               {"payrollGenerationDay", 28},
               {"taxRate", 12.35},
               {"calculationPeriod", "bimonthly"}};
  auto first = s.post(path, body, director);
  ASSERT_EQ(first.status, 200) << first.raw;
  // The second save replaces the rate list whole, so the earlier levels are gone. The nulls clear
  // the coefficient and the day rather than keeping them.
  body["defaultHourlyRates"] = {{{"level", "5e"}, {"rate", 2600}}};
  body["extraSessionCoefficient"] = nullptr;
  body["payrollGenerationDay"] = nullptr;
  body["taxRate"] = 0.1;
  auto second = s.post(path, body, director);
  ASSERT_EQ(second.status, 200) << second.raw;
  // Saving again updates the same settings row; it does not add one.
  EXPECT_EQ(second.body["id"], first.body["id"]);
  EXPECT_EQ(
      s.app()
          .db->query_one("SELECT COUNT(*) AS n FROM payroll_settings WHERE school_id = ?", {s.school_id(kSaintMichel)})
          ->integer("n"),
      1);
  auto read = s.get(path + "?yearId=" + year, director).body["settings"];
  EXPECT_EQ(read["defaultHourlyRates"], (json{{{"level", "5e"}, {"rate", 2600}}}));
  EXPECT_TRUE(read["extraSessionCoefficient"].is_null());
  EXPECT_TRUE(read["payrollGenerationDay"].is_null());
  EXPECT_EQ(read["calculationPeriod"], "bimonthly");
  // Comparing the dumped text checks that the value comes back as exactly 0.1, not a binary
  // approximation.
  EXPECT_EQ(read["taxRate"].dump(), "0.1");

  body["taxRate"] = 12.35;
  body["extraSessionCoefficient"] = 1.5;
  ASSERT_EQ(s.post(path, body, director).status, 200);
  read = s.get(path + "?yearId=" + year, director).body["settings"];
  EXPECT_EQ(read["taxRate"].dump(), "12.35");
  EXPECT_EQ(read["extraSessionCoefficient"].dump(), "1.5");
  // The tax rate is stored as an integer number of hundredths: 12.35 becomes 1235.
  EXPECT_EQ(s.app()
                .db
                ->query_one("SELECT tax_rate_hundredths AS t FROM payroll_settings WHERE school_id = ?",
                            {s.school_id(kSaintMichel)})
                ->integer("t"),
            1235);
}

// The second school has no settings yet, so these four saves all try to create the first row at
// once.
TEST(PayrollSettings, SimultaneousFirstSavesMeetOnOneRow) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string year = year_in_progress(s);
  const std::string path = path_of(s, kSaintMichel);
  std::vector<Answer> answers(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] {
      answers[i] = s.post(
          path,
          json{{"yearId", year},
               {"defaultHourlyRates",
                {{{"level", "6e"}, {"rate", 2000 + 100 * static_cast<int>(i)}}, {{"level", "Tle"}, {"rate", 3000}}}},
               {"calculationPeriod", "monthly"}},
          director);
    });
  // All threads are joined before any answer is read.
  for (auto& t : threads) t.join();
  for (const auto& a : answers) EXPECT_EQ(a.status, 200) << a.raw;
  const std::string school = s.school_id(kSaintMichel);
  EXPECT_EQ(
      s.app().db->query_one("SELECT COUNT(*) AS n FROM payroll_settings WHERE school_id = ?", {school})->integer("n"),
      1);
  // The last save wins whole: its two rates, not a mix of several saves.
  EXPECT_EQ(s.get(path + "?yearId=" + year, director).body["settings"]["defaultHourlyRates"].size(), 2u);
}

TEST(PayrollSettings, OutOfRangeValuesAreRefusedAndChangeNothing) {
  TestService s;
  const std::string director = s.token_for(kDirector);
  const std::string year = year_in_progress(s);
  const std::string path = path_of(s, kLaureats);
  // Snapshot taken so the final comparison can show that none of the refused saves wrote anything.
  const json before = s.get(path + "?yearId=" + year, director).body;
  const json valid = {{"yearId", year},
                      {"defaultHourlyRates", {{{"level", "6e"}, {"rate", 3000}}}},
                      {"extraSessionCoefficient", 1.5},
                      {"payrollGenerationDay", 25},
                      {"taxRate", 3},
                      {"calculationPeriod", "monthly"}};
  struct Case {
    const char* field;
    json value;
  };
  // Refused values: a coefficient below 1, with three decimals or given as text; a day outside
  // 1–28 or not whole; a tax outside 0–100 or with three decimals; any period but the two known
  // words; a rate not a positive whole number or missing; a level unknown, outside the school's
  // cycles or repeated; a null rate list or year.
  const std::vector<Case> refused = {
      {"extraSessionCoefficient", 0.99},
      {"extraSessionCoefficient", 1.234},
      {"extraSessionCoefficient", "1.5"},
      {"payrollGenerationDay", 0},
      {"payrollGenerationDay", 29},
      {"payrollGenerationDay", 12.5},
      {"taxRate", -0.01},
      {"taxRate", 100.01},
      {"taxRate", 12.345},
      {"calculationPeriod", "weekly"},
      {"calculationPeriod", 1},
      {"defaultHourlyRates", {{{"level", "6e"}, {"rate", 0}}}},
      {"defaultHourlyRates", {{{"level", "6e"}, {"rate", -2500}}}},
      {"defaultHourlyRates", {{{"level", "6e"}, {"rate", 2500.5}}}},
      {"defaultHourlyRates", {{{"level", "6e"}, {"rate", "2500"}}}},
      {"defaultHourlyRates", {{{"level", "6e"}}}},
      {"defaultHourlyRates", {{{"level", "M1"}, {"rate", 1500}}}},  // a cycle the school does not run
      {"defaultHourlyRates", {{{"level", "XYZ"}, {"rate", 1500}}}},
      {"defaultHourlyRates", {{{"level", "6e"}, {"rate", 3000}}, {{"level", "6e"}, {"rate", 3100}}}},
      {"defaultHourlyRates", nullptr},
      {"yearId", nullptr},
  };
  for (const auto& c : refused) {
    json body = valid;
    // Each case changes a single field of a valid body, so each refusal is tied to that field.
    body[c.field] = c.value;
    auto answer = s.post(path, body, director);
    EXPECT_EQ(answer.status, 422) << c.field << " = " << c.value.dump() << ": " << answer.raw;
    EXPECT_TRUE(answer.body["message"].is_string()) << answer.raw;
  }
  json unknown_year = valid;
  // A well-formed but unknown year answers 404, not 422.
  unknown_year["yearId"] = "not-a-year";
  EXPECT_EQ(s.post(path, unknown_year, director).status, 404);
  EXPECT_EQ(s.get(path + "?yearId=" + year, director).body, before);
  // The edges themselves are accepted.
  json edges = valid;
  // The bounds themselves are accepted: coefficient 1, day 1 and 28, tax 0 and 100.
  edges["extraSessionCoefficient"] = 1;
  edges["payrollGenerationDay"] = 1;
  edges["taxRate"] = 100;
  EXPECT_EQ(s.post(path, edges, director).status, 200);
  edges["taxRate"] = 0;
  edges["payrollGenerationDay"] = 28;
  EXPECT_EQ(s.post(path, edges, director).status, 200);
}

TEST(PayrollSettings, OnlyHeadsSaveThem) {
  TestService s;
  const std::string year = year_in_progress(s);
  // An empty rate list is a valid save; the final check shows it leaves no rates.
  const json body = {{"yearId", year}, {"defaultHourlyRates", json::array()}, {"calculationPeriod", "monthly"}};
  for (const char* member :
       {"caissier@demo.norvane.test", "enseignant@demo.norvane.test", "comptable@demo.norvane.test"})
    EXPECT_EQ(s.post(path_of(s, kLaureats), body, s.token_for(member)).status, 403) << member;
  // Without a token, both saving and reading answer 401.
  EXPECT_EQ(s.post(path_of(s, kLaureats), body).status, 401);
  EXPECT_EQ(s.get(path_of(s, kLaureats) + "?yearId=" + year).status, 401);
  const std::string head = s.token_for("prof-directeur@demo.norvane.test");  // the first school only
  EXPECT_EQ(s.get(path_of(s, kSaintMichel) + "?yearId=" + year, head).status, 404);
  EXPECT_EQ(s.post(path_of(s, kSaintMichel), body, head).status, 404);
  EXPECT_EQ(s.post(path_of(s, kLaureats), body, head).status, 200);
  EXPECT_TRUE(s.get(path_of(s, kLaureats) + "?yearId=" + year, head).body["settings"]["defaultHourlyRates"].empty());
}

TEST(PayrollSettingsRules, RangesOfEachSetting) {
  using namespace norvane::payroll_settings;
  struct Case {
    // Each rule returns a message when it refuses the value and nullopt when it accepts it.
    std::optional<std::string> (*rule)(double);
    double value;
    bool accepted;
  };
  // The coefficient runs from 1 to 10 with at most two decimals (1.255 is refused). The day is a
  // whole number from 1 to 28. The tax runs from 0 to 100 with at most two decimals.
  const std::vector<Case> cases = {
      {coefficient_problem, 1, true},      {coefficient_problem, 1.5, true},     {coefficient_problem, 10, true},
      {coefficient_problem, 0.99, false},  {coefficient_problem, 10.01, false},  {coefficient_problem, 1.255, false},
      {generation_day_problem, 1, true},   {generation_day_problem, 28, true},   {generation_day_problem, 0, false},
      {generation_day_problem, 29, false}, {generation_day_problem, 3.5, false}, {tax_rate_problem, 0, true},
      {tax_rate_problem, 100, true},       {tax_rate_problem, 12.35, true},      {tax_rate_problem, 0.01, true},
      {tax_rate_problem, -0.01, false},    {tax_rate_problem, 100.5, false},     {tax_rate_problem, 3.333, false},
  };
  for (const auto& c : cases) EXPECT_EQ(!c.rule(c.value).has_value(), c.accepted) << c.value;

  // hundredths gives the integer hundredths only when the value has at most two decimals. 0.29
  // still gives 29, although 0.29 times 100 is not exactly 29 in binary floating point. Infinity
  // gives nullopt.
  EXPECT_EQ(hundredths(12.35), 1235);
  EXPECT_EQ(hundredths(0.29), 29);
  EXPECT_EQ(hundredths(1.005), std::nullopt);
  EXPECT_EQ(hundredths(std::numeric_limits<double>::infinity()), std::nullopt);

  EXPECT_FALSE(hourly_rate_problem("6e", 2500));
  // 1e12 is refused, so the rate has an upper bound below it.
  for (double bad : {0.0, -1.0, 2500.5, 1e12}) EXPECT_TRUE(hourly_rate_problem("6e", bad)) << bad;
  EXPECT_FALSE(calculation_period_problem("monthly"));
  EXPECT_FALSE(calculation_period_problem("bimonthly"));
  // The period words are compared case-sensitively.
  EXPECT_TRUE(calculation_period_problem("Monthly"));

  const std::vector<std::string> college = {"6e", "5e", "4e", "3e"};
  // A repeated level or one outside the allowed list is a problem; an empty list is not.
  EXPECT_FALSE(rate_levels_problem({"6e", "3e"}, college));
  EXPECT_TRUE(rate_levels_problem({"6e", "6e"}, college));
  EXPECT_TRUE(rate_levels_problem({"CM2"}, college));
  EXPECT_FALSE(rate_levels_problem({}, college));
}

TEST(PayrollSettingsRules, TheSchoolsCyclesComeFromItsClasses) {
  using namespace norvane::payroll_settings;
  // Turns the cycle pointers into their codes for comparison.
  auto codes = [](const std::vector<const norvane::classrooms::Cycle*>& cycles) {
    std::vector<std::string> out;
    for (const auto* c : cycles) out.push_back(c->code);
    return out;
  };
  // Cycles come out once each, in cycle order, whatever the order of the class levels given. An
  // empty list yields all six cycles.
  EXPECT_EQ(codes(school_cycles({"Tle", "6e", "3e"})), (std::vector<std::string>{"COLLEGE", "LYCEE"}));
  EXPECT_EQ(codes(school_cycles({})).size(), 6u);
  // levels_of lists every level of the given cycles, not only the levels the classes use.
  EXPECT_EQ(levels_of(school_cycles({"M2"})), (std::vector<std::string>{"M1", "M2"}));
}

}  // namespace payroll_settings_http_test
