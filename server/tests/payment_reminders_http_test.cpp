// Payment reminders through the real service: the send button's route on a small
// fixture in the second demo school (sent once, paid-up pupils and moratoriums, the
// parent's notifications and mails, access), and the daily run claimed once when two
// instances' schedulers look at the same day.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "auth/accounts.hpp"
#include "enrolment/storage.hpp"
#include "fee_grid/storage.hpp"
#include "payment_reminders/rules.hpp"
#include "payment_reminders/run.hpp"
#include "setup/schools.hpp"
#include "test_service.hpp"
#include "util/clock.hpp"
#include "util/dates.hpp"

namespace payment_reminders_http_test {

using namespace norvane;
using namespace norvane::testing;
using nlohmann::json;

namespace {
const std::string kSaintMichel = "Collège Saint-Michel";
const std::string kDirector = "directeur@demo.norvane.test";
const std::string kParentEmail = "parent.dossa@exemple.bj";

// Four pupils of 6ème A at Saint-Michel, whose tuition of 90 000 FCFA is split in three
// installments: one overdue, one due in two days, one in a month.
struct Fixture {
  std::string school, year, today;
  std::string late, paid_up, moratorium, unreachable;  // registration ids
  std::string parent_user;
};

std::string day(const std::string& today, int offset) { return dates::iso_date(*dates::day_number(today) + offset); }

Fixture make_fixture(TestService& s) {
  auto& db = *s.app().db;
  Fixture f;
  f.school = s.school_id(kSaintMichel);
  auto year = db.query_one("SELECT id, start_year FROM academic_years WHERE in_progress = 1");
  f.year = year->text("id");
  f.today = setup::school_today(db, f.school);
  const std::string sixth =
      db.query_one("SELECT id FROM classrooms WHERE school_id = ? AND level = '6e' AND section = 'A'", {f.school})
          ->text("id");
  db.write([&] {
    fee_grid::save_class_fees(db, f.school, sixth, f.year,
                              {0,
                               90000,
                               {{1, 30000, "Tranche 1", day(f.today, -20)},
                                {2, 30000, "Tranche 2", day(f.today, 2)},
                                {3, 30000, "Tranche 3", day(f.today, 30)}},
                               false,
                               "all"});
    f.parent_user = auth::create_account(db, {kParentEmail, std::nullopt, "Afi", "Dossa", "!"});
    int n = 0;
    auto registration = [&](const std::string& lastname, std::optional<std::string> parent_email, bool account) {
      ++n;
      auto pupil = enrolment::insert_student(
          db, {lastname, "Élève", "2014-03-0" + std::to_string(n), "Porto-Novo", std::nullopt, std::nullopt},
          year->integer("start_year"));
      std::string id = enrolment::insert_registration(db, f.school, f.year, sixth, pupil.id, day(f.today, -60));
      if (parent_email || account) {
        std::string parent = enrolment::parent_by_npi_or_new(
            db, f.school,
            {"90000000" + std::to_string(10 + n), lastname, "Parent", "+22997000000", parent_email, true});
        if (account) db.execute("UPDATE parents SET user_id = ? WHERE id = ?", {f.parent_user, parent});
        enrolment::link_parent(db, pupil.id, parent);
      }
      return id;
    };
    f.late = registration("Dossa", std::nullopt, true);  // reached through the account's address
    f.paid_up = registration("Houngbo", std::string("houngbo@exemple.bj"), false);
    f.moratorium = registration("Sossa", std::string("sossa@exemple.bj"), false);
    f.unreachable = registration("Zannou", std::nullopt, false);
    auto paid_up = enrolment::find_registration(db, f.paid_up);
    enrolment::insert_payment(db, *paid_up,
                              {90000, "cash", "completed", std::nullopt, std::nullopt, clock::now_iso(), std::nullopt});
    // The moratorium moves the whole debt to later dates, one of them tomorrow.
    enrolment::save_moratorium(db, f.moratorium,
                               {{"Échéance 1", 45000, day(f.today, 1)}, {"Échéance 2", 45000, day(f.today, 40)}},
                               std::string("Étalement"), f.parent_user);
  });
  return f;
}

std::string send_path(const Fixture& f) { return "/api/schools/" + f.school + "/payment-reminders/send"; }

// The reminders logged for a registration: "label@due date".
std::vector<std::string> logged(TestService& s, const std::string& registration_id) {
  std::vector<std::string> out;
  for (const auto& row : s.app().db->query(
           "SELECT line_label, due_date FROM payment_reminders_sent WHERE registration_id = ? ORDER BY due_date",
           {registration_id}))
    out.push_back(row.text("line_label") + "@" + row.text("due_date"));
  return out;
}

std::vector<std::string> outbox(const std::filesystem::path& dir) {
  std::vector<std::string> mails;
  if (!std::filesystem::exists(dir)) return mails;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    mails.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return mails;
}

std::size_t mails_to(const std::vector<std::string>& mails, const std::string& address) {
  std::size_t n = 0;
  for (const auto& m : mails) n += m.find("To: " + address + "\r\n") != std::string::npos;
  return n;
}
}  // namespace

TEST(PaymentReminders, SentOnceToTheParentsOfPupilsWithADueLine) {
  TestService s;
  const Fixture f = make_fixture(s);
  const std::string director = s.token_for(kDirector);

  auto first = s.post(send_path(f), {{"yearId", f.year}}, director);
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body["message"], "3 rappel(s) envoyé(s)");
  EXPECT_EQ(logged(s, f.late),
            (std::vector<std::string>{"Tranche 1@" + day(f.today, -20), "Tranche 2@" + day(f.today, 2)}));
  EXPECT_TRUE(logged(s, f.paid_up).empty());
  // The moratorium's dates, not the class's overdue installment.
  EXPECT_EQ(logged(s, f.moratorium), (std::vector<std::string>{"Échéance 1@" + day(f.today, 1)}));
  // Nobody to tell: left for when a parent is linked.
  EXPECT_TRUE(logged(s, f.unreachable).empty());

  // The parent with an account sees both reminders among their notifications.
  auto inbox = s.get("/api/notifications?limit=100&offset=0", s.token_for(kParentEmail));
  ASSERT_EQ(inbox.status, 200) << inbox.raw;
  ASSERT_EQ(inbox.body["items"].size(), 2u) << inbox.raw;
  EXPECT_EQ(inbox.body["unreadCount"], 2);
  std::set<std::string> messages;
  for (const auto& n : inbox.body["items"]) {
    EXPECT_EQ(n["type"], "payment_due_reminder");
    messages.insert(n["message"].get<std::string>());
  }
  EXPECT_TRUE(messages.count("Dossa Élève — Tranche 1 : 30 000 FCFA restant à régler, échéance dépassée depuis le " +
                             payment_reminders::french_date(day(f.today, -20)) + "."))
      << inbox.raw;

  // Mails leave after the commit, in the background: the account's address for the
  // parent without one of their own, nothing for the paid-up pupil.
  s.app().background.drain();
  auto mails = outbox(s.data_dir() / "outbox");
  EXPECT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails_to(mails, kParentEmail), 2u);
  EXPECT_EQ(mails_to(mails, "sossa@exemple.bj"), 1u);
  EXPECT_EQ(mails_to(mails, "houngbo@exemple.bj"), 0u);

  // Once ever per line and due date; the year in progress when none is sent.
  auto again = s.post(send_path(f), json::object(), director);
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.body["message"], "0 rappel(s) envoyé(s)");
  s.app().background.drain();
  EXPECT_EQ(outbox(s.data_dir() / "outbox").size(), 3u);
  EXPECT_EQ(s.get("/api/notifications?limit=100&offset=0", s.token_for(kParentEmail)).body["items"].size(), 2u);

  // A parent linked later is reminded of what nobody could be told before.
  auto& db = *s.app().db;
  db.write([&] {
    auto r = enrolment::find_registration(db, f.unreachable);
    enrolment::link_parent(
        db, r->student.id,
        enrolment::parent_by_npi_or_new(
            db, f.school, {"9000000099", "Zannou", "Parent", "+22997000001", std::string("zannou@exemple.bj"), false}));
  });
  EXPECT_EQ(s.post(send_path(f), {{"yearId", f.year}}, director).body["message"], "2 rappel(s) envoyé(s)");
}

TEST(PaymentReminders, ConcurrentRunsOnTwoInstancesSendEachReminderOnce) {
  TestService a;
  TestService b(TestService::SameDatabaseAs{a});
  const Fixture f = make_fixture(a);
  const std::string director = a.token_for(kDirector);
  Answer one, two;
  std::thread ta([&] { one = a.post(send_path(f), {{"yearId", f.year}}, director); });
  std::thread tb([&] { two = b.post(send_path(f), {{"yearId", f.year}}, director); });
  ta.join();
  tb.join();
  ASSERT_EQ(one.status, 200) << one.raw;
  ASSERT_EQ(two.status, 200) << two.raw;
  EXPECT_EQ(one.body["sent"].get<int>() + two.body["sent"].get<int>(), 3) << one.raw << two.raw;
  a.app().background.drain();
  b.app().background.drain();
  EXPECT_EQ(outbox(a.data_dir() / "outbox").size() + outbox(b.data_dir() / "outbox").size(), 3u);
  EXPECT_EQ(
      a.app().db->query_one("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ?", {f.parent_user})->integer("n"),
      2);
}

TEST(PaymentReminders, OnlyTheHeadsOfTheSchoolSend) {
  TestService s;
  const Fixture f = make_fixture(s);
  struct Case {
    std::string who;  // empty: no token
    int status;
  };
  const std::vector<Case> cases = {
      {"", 401},
      {"caissier@demo.norvane.test", 403},
      {"enseignant@demo.norvane.test", 403},
      {"comptable@demo.norvane.test", 403},
      {"secretaire@demo.norvane.test", 403},
  };
  const std::string laureats =
      "/api/schools/" + s.school_id("Complexe Scolaire Les Lauréats") + "/payment-reminders/send";
  for (const auto& c : cases) {
    auto answer = s.post(laureats, json::object(), c.who.empty() ? "" : s.token_for(c.who));
    EXPECT_EQ(answer.status, c.status) << c.who << " " << answer.raw;
    EXPECT_TRUE(answer.body.contains("message")) << c.who;
  }
  // A head of another school: the school is not theirs.
  auto other = s.post(send_path(f), json::object(), s.token_for("prof-directeur@demo.norvane.test"));
  EXPECT_EQ(other.status, 404) << other.raw;
  auto unknown_year =
      s.post(send_path(f), {{"yearId", "00000000-0000-4000-8000-000000000000"}}, s.token_for(kDirector));
  EXPECT_EQ(unknown_year.status, 404) << unknown_year.raw;
  EXPECT_TRUE(logged(s, f.late).empty());
}

TEST(PaymentReminders, DailyRunClaimedOnceWhenTwoSchedulersLookAtTheSameDay) {
  TestService a;
  TestService b(TestService::SameDatabaseAs{a});
  auto& db = *a.app().db;
  db.execute("UPDATE schools SET time_zone = '+01:00'");
  const Fixture f = make_fixture(a);
  const std::int64_t schools = db.query_one("SELECT COUNT(*) AS n FROM schools")->integer("n");
  // 06:59 and 10:00 on the fixture's day at UTC+1.
  const std::int64_t early = *clock::parse_iso_utc(f.today + "T05:59:00Z");
  const std::int64_t morning = *clock::parse_iso_utc(f.today + "T09:00:00Z");

  payment_reminders::DailyScheduler first(a.app(), [&] { return early; });
  EXPECT_EQ(first.tick(), 0);
  EXPECT_EQ(db.query_one("SELECT COUNT(*) AS n FROM payment_reminder_runs")->integer("n"), 0);

  payment_reminders::DailyScheduler one(a.app(), [&] { return morning; });
  payment_reminders::DailyScheduler two(b.app(), [&] { return morning; });
  std::atomic<int> runs{0};
  std::thread ta([&] { runs += one.tick(); });
  std::thread tb([&] { runs += two.tick(); });
  ta.join();
  tb.join();
  EXPECT_EQ(runs.load(), schools);
  EXPECT_EQ(one.tick() + two.tick(), 0);
  auto run =
      db.query_one("SELECT sent FROM payment_reminder_runs WHERE school_id = ? AND day = ?", {f.school, f.today});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->integer("sent"), 3);
  EXPECT_EQ(logged(a, f.moratorium), (std::vector<std::string>{"Échéance 1@" + day(f.today, 1)}));
  // The button finds nothing left to send that day.
  EXPECT_EQ(a.post(send_path(f), json::object(), a.token_for(kDirector)).body["message"], "0 rappel(s) envoyé(s)");

  // The thread starts and stops without waiting for its interval.
  payment_reminders::DailyScheduler threaded(
      a.app(), [&] { return early; }, std::chrono::hours(1));
  threaded.start();
  threaded.stop();
}

}  // namespace payment_reminders_http_test
