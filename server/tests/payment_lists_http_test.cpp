// The school's payments list and the cashier's desk through the real service: filters,
// search, order and paging on the demo school, the desk's figures for the cashier in the
// school's local time, and who may read what.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "enrolment/storage.hpp"
#include "test_service.hpp"
#include "util/clock.hpp"
#include "util/dates.hpp"

namespace payment_lists_http_test {

using namespace norvane::testing;
using nlohmann::json;
namespace enrolment = norvane::enrolment;

namespace {
const std::string kLaureats = "Complexe Scolaire Les Lauréats";
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";
const std::string kAccountant = "comptable@demo.norvane.test";
const std::string kSecretary = "secretaire@demo.norvane.test";
const std::string kCashier = "caissier@demo.norvane.test";
const std::string kTeacher = "enseignant@demo.norvane.test";

std::string payments_path(TestService& s, const std::string& school) {
  return "/api/schools/" + s.school_id(school) + "/payments";
}

// Active registrations of the first school with at least `at_least` left to pay.
std::vector<json> unpaid_registrations(TestService& s, std::int64_t at_least) {
  std::vector<json> out;
  auto items = s.get("/api/schools/" + s.school_id(kLaureats) + "/registrations?status=active&limit=200",
                     s.token_for(kDirector))
                   .body["items"];
  for (const auto& item : items)
    if (item["remaining"].get<std::int64_t>() >= at_least) out.push_back(item);
  if (out.size() < 2) ADD_FAILURE() << "too few registrations with " << at_least << " left";
  return out;
}

json pay(TestService& s, const std::string& registration_id, const json& body, const std::string& email) {
  auto answer = s.post("/api/registrations/" + registration_id + "/payments", body, s.token_for(email));
  EXPECT_EQ(answer.status, 201) << answer.raw;
  return answer.body["payment"];
}

// A payment written straight into the ledger, at a chosen instant and status.
void insert(TestService& s, const std::string& registration_id, std::int64_t amount, const std::string& status,
            const std::string& paid_at, const std::optional<std::string>& recorded_by) {
  auto& db = *s.app().db;
  db.write([&] {
    auto r = enrolment::find_registration(db, registration_id);
    enrolment::insert_payment(db, *r, {amount, "cash", status, std::nullopt, std::nullopt, paid_at, recorded_by});
  });
}

std::string encoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string instant_of(const json& p) { return p["paidAt"].is_null() ? p["createdAt"] : p["paidAt"]; }
}  // namespace

TEST(PaymentLists, FiltersSearchOrderAndPaging) {
  TestService s;
  const std::string accountant = s.token_for(kAccountant);
  const auto regs = unpaid_registrations(s, 5000);
  ASSERT_GE(regs.size(), 2u);
  const json pupil = regs[0]["student"];
  const json mine = pay(s, regs[0]["id"], {{"amount", 1000}, {"method", "momo"}, {"payer", "Zoé Houngbédji"}, {"reference", "MM-77-QX"}},
      kCashier);
  const json second = pay(s, regs[0]["id"], {{"amount", 1500}, {"method", "check"}, {"payer", "Zoé Houngbédji"}}, kCashier);
  const json third = pay(s, regs[1]["id"], {{"amount", 2000}, {"method", "cash"}}, kCashier);
  const std::string base = payments_path(s, kLaureats);

  // The whole list: newest first by payment time, then recording time.
  auto all = s.get(base + "?limit=200", accountant);
  ASSERT_EQ(all.status, 200) << all.raw;
  const json items = all.body["items"];
  ASSERT_GE(items.size(), 3u);
  for (std::size_t i = 1; i < items.size(); ++i) EXPECT_GE(instant_of(items[i - 1]), instant_of(items[i])) << i;
  // The fixture's payments are among the newest (demo payments may be dated later today).
  auto index_of = [&](const std::string& id) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i]["id"] == id) return i;
    ADD_FAILURE() << "payment " << id << " not listed";
    return items.size();
  };
  ASSERT_LT(index_of(third["id"]), items.size());
  ASSERT_LT(index_of(second["id"]), items.size());
  const json& first = items[index_of(mine["id"])];
  EXPECT_EQ(first["amount"], 1000);
  EXPECT_EQ(first["method"], "momo");
  EXPECT_EQ(first["methodLabel"], "Mobile Money");
  EXPECT_EQ(first["status"], "completed");
  EXPECT_FALSE(first["statusLabel"].get<std::string>().empty());
  EXPECT_EQ(first["payer"], "Zoé Houngbédji");
  EXPECT_EQ(first["externalReference"], "MM-77-QX");
  EXPECT_EQ(first["registrationId"], regs[0]["id"]);
  EXPECT_EQ(first["student"]["fullname"], pupil["fullname"]);
  EXPECT_EQ(first["student"]["idNumber"], pupil["idNumber"]);
  EXPECT_EQ(first["classroom"]["fullName"], regs[0]["classroom"]["fullName"]);
  EXPECT_TRUE(first["reference"].get<std::string>().rfind("PAY-", 0) == 0);

  // Paging: the second page of 5 is the 6th to 10th rows of the whole list.
  auto page2 = s.get(base + "?limit=5&page=2", accountant);
  ASSERT_EQ(page2.status, 200);
  EXPECT_EQ(page2.body["view"]["totalItems"], all.body["view"]["totalItems"]);
  ASSERT_EQ(page2.body["items"].size(), std::min<std::size_t>(5, items.size() > 5 ? items.size() - 5 : 0));
  for (std::size_t i = 0; i < page2.body["items"].size(); ++i)
    EXPECT_EQ(page2.body["items"][i]["id"], items[5 + i]["id"]);
  auto default_limit = s.get(base, accountant);
  EXPECT_LE(default_limit.body["items"].size(), 20u);

  // Each filter keeps only matching rows; the searches find the fixture's payments in
  // any case and without accents.
  std::string name = pupil["fullname"];
  for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  struct Case {
    const char* what;
    std::string query;
    std::function<bool(const json&)> each;
    std::size_t at_least, at_most;
  };
  const std::vector<Case> cases = {
      {"status", "status=completed", [](const json& p) { return p["status"] == "completed"; }, 3, 200},
      {"method", "method=check", [](const json& p) { return p["method"] == "check"; }, 1, 200},
      {"matricule", "search=" + pupil["idNumber"].get<std::string>(),
       [&](const json& p) { return p["student"]["idNumber"] == pupil["idNumber"]; }, 2, 200},
      {"pupil name", "search=" + encoded(name),
       [&](const json& p) { return p["student"]["fullname"] == pupil["fullname"]; }, 2, 200},
      {"payer folded", "search=ZOE%20HOUNGBEDJI", [](const json& p) { return p["payer"] == "Zoé Houngbédji"; }, 2, 2},
      {"external reference", "search=mm-77", [](const json& p) { return p["externalReference"] == "MM-77-QX"; }, 1,
       1},
      {"receipt number", "search=" + first["reference"].get<std::string>(),
       [&](const json& p) { return p["id"] == first["id"]; }, 1, 1},
      {"method and search", "method=cash&search=" + pupil["idNumber"].get<std::string>(),
       [](const json&) { return false; }, 0, 0},
  };
  for (const auto& c : cases) {
    auto answer = s.get(base + "?limit=200&" + c.query, accountant);
    ASSERT_EQ(answer.status, 200) << c.what << answer.raw;
    const json found = answer.body["items"];
    EXPECT_GE(found.size(), c.at_least) << c.what;
    EXPECT_LE(found.size(), c.at_most) << c.what;
    if (found.size() < 200) { EXPECT_EQ(answer.body["view"]["totalItems"], found.size()) << c.what; }
    for (const auto& p : found) EXPECT_TRUE(c.each(p)) << c.what << ": " << p.dump();
  }

  EXPECT_EQ(s.get(base + "?status=paid", accountant).status, 400);
  EXPECT_EQ(s.get(base + "?method=bitcoin", accountant).status, 400);
}

TEST(PaymentLists, WhoReadsASchoolsPayments) {
  TestService s;
  struct Case {
    std::string email, school;
    int status;
  };
  const std::vector<Case> cases = {
      {kDirector, kLaureats, 200},   {kAccountant, kLaureats, 200}, {kSecretary, kLaureats, 200},
      {kCashier, kLaureats, 200},    {kTeacher, kLaureats, 403},    {"censeur@demo.norvane.test", kLaureats, 403},
      {kAccountant, kSaintMichel, 404}, {"", kLaureats, 401},
  };
  for (const auto& c : cases) {
    auto answer = s.get(payments_path(s, c.school), c.email.empty() ? "" : s.token_for(c.email));
    EXPECT_EQ(answer.status, c.status) << c.email << " " << c.school << " " << answer.raw;
    if (c.status != 200) { EXPECT_TRUE(answer.body.contains("message")) << c.email; }
  }
}

TEST(PaymentLists, CashierDeskCountsTheCashiersOwnPaymentsInLocalTime) {
  TestService s;
  const std::string cashier = s.token_for(kCashier);
  const std::string cashier_id = s.user_id(kCashier);
  const std::string school = s.school_id(kLaureats);
  // A school five hours east of UTC: its day starts at 19:00 UTC the day before.
  s.app().db->execute("UPDATE schools SET time_zone = '+05:00' WHERE id = ?", {school});
  const auto regs = unpaid_registrations(s, 10000);
  ASSERT_GE(regs.size(), 2u);

  auto before = s.get("/api/cashier/payments", cashier);
  ASSERT_EQ(before.status, 200) << before.raw;
  EXPECT_EQ(before.body["hasAccess"], true);
  EXPECT_EQ(before.body["school"]["id"], school);
  EXPECT_EQ(before.body["school"]["name"], kLaureats);
  EXPECT_EQ(before.body["availableSchools"], json::array({{{"id", school}, {"name", kLaureats}}}));

  pay(s, regs[0]["id"], {{"amount", 1000}, {"method", "cash"}}, kCashier);
  pay(s, regs[1]["id"], {{"amount", 2500}, {"method", "momo"}}, kCashier);
  pay(s, regs[1]["id"], {{"amount", 4000}, {"method", "cash"}}, kDirector);  // not the cashier's
  const std::int64_t now = norvane::clock::now_seconds();
  const std::string today = norvane::dates::local_date("+05:00", now);
  const std::int64_t midnight = *norvane::dates::day_number(today) * 86400 - 5 * 3600;
  // The cashier's own payments at the edges of the local day, one pending and one failed.
  insert(s, regs[0]["id"], 300, "completed", norvane::clock::iso_utc(midnight), cashier_id);
  insert(s, regs[0]["id"], 700, "completed", norvane::clock::iso_utc(midnight - 1), cashier_id);
  insert(s, regs[0]["id"], 900, "pending", norvane::clock::iso_utc(now), cashier_id);
  insert(s, regs[0]["id"], 800, "failed", norvane::clock::iso_utc(now), cashier_id);

  auto after = s.get("/api/cashier/payments", cashier);
  ASSERT_EQ(after.status, 200) << after.raw;
  auto delta = [&](const char* period, const char* figure) {
    return after.body["stats"][period][figure].get<std::int64_t>() -
           before.body["stats"][period][figure].get<std::int64_t>();
  };
  EXPECT_EQ(delta("today", "amount"), 1000 + 2500 + 300);
  EXPECT_EQ(delta("today", "count"), 3);
  const bool first_of_month = today.substr(8) == "01";
  EXPECT_EQ(delta("month", "amount"), 1000 + 2500 + 300 + (first_of_month ? 0 : 700));
  EXPECT_EQ(delta("month", "count"), first_of_month ? 3 : 4);
  EXPECT_EQ(delta("year", "amount"), 1000 + 2500 + 300 + 700);
  EXPECT_EQ(delta("year", "count"), 4);
  EXPECT_EQ(after.body["pendingCount"].get<std::int64_t>() - before.body["pendingCount"].get<std::int64_t>(), 1);
  EXPECT_EQ(after.body["view"]["totalItems"].get<std::int64_t>() - before.body["view"]["totalItems"].get<std::int64_t>(),
            7);

  // The desk's list takes the same filters as the school's.
  auto pending = s.get("/api/cashier/payments?status=pending&limit=200", cashier);
  ASSERT_EQ(pending.status, 200);
  EXPECT_EQ(pending.body["view"]["totalItems"], pending.body["pendingCount"]);
  for (const auto& p : pending.body["items"]) EXPECT_EQ(p["status"], "pending");

  // Naming the school: the same desk; another school's → 404.
  auto named = s.get("/api/cashier/payments?schoolId=" + school, cashier);
  ASSERT_EQ(named.status, 200);
  EXPECT_EQ(named.body["stats"], after.body["stats"]);
  EXPECT_EQ(s.get("/api/cashier/payments?schoolId=" + s.school_id(kSaintMichel), cashier).status, 404);
}

TEST(PaymentLists, CashierDeskIsClosedToOtherRoles) {
  TestService s;
  for (const std::string& email : {kAccountant, kSecretary, kDirector}) {
    auto answer = s.get("/api/cashier/payments", s.token_for(email));
    ASSERT_EQ(answer.status, 200) << email << answer.raw;
    EXPECT_EQ(answer.body["hasAccess"], false) << email;
    EXPECT_FALSE(answer.body["message"].get<std::string>().empty()) << email;
    EXPECT_FALSE(answer.body.contains("items")) << email;
  }
  // Naming a school where the caller is a member without the cashier role.
  EXPECT_EQ(s.get("/api/cashier/payments?schoolId=" + s.school_id(kLaureats), s.token_for(kSecretary)).status, 403);
  EXPECT_EQ(s.get("/api/cashier/payments").status, 401);
}

}  // namespace payment_lists_http_test
