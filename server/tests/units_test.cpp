// Pure pieces: role labels and tests, tokens and tickets, routing, figures, links, mail, CORS.
#include <gtest/gtest.h>

#include <limits>

#include "store/database.hpp"
#include "store/text_fold.hpp"

#include "auth/jwt.hpp"
#include "auth/roles.hpp"
#include "auth/throttle.hpp"
#include "dashboard/teacher_statistics.hpp"
#include "docs/guide.hpp"
#include "docs/tickets.hpp"
#include "http/context.hpp"
#include "http/cors.hpp"
#include "http/errors.hpp"
#include "http/idempotency.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "mail/mailer.hpp"
#include "notifications/rules.hpp"
#include "seed/plan.hpp"
#include "calendar/rules.hpp"
#include "classrooms/rules.hpp"
#include "util/clock.hpp"
#include "util/dates.hpp"
#include "util/crypto.hpp"
#include "util/text.hpp"

namespace units_test {

using namespace norvane;
using nlohmann::json;

namespace {
// The global environment runs crypto::initialize once before any test, so the token, ticket, uuid
// and base64url checks below can rely on it.
struct CryptoReady : ::testing::Environment {
  void SetUp() override { crypto::initialize(); }
};
// Registering from a namespace-scope initializer adds the environment during static
// initialization, before the tests start; gtest owns the pointer afterwards.
const auto* const crypto_ready = ::testing::AddGlobalTestEnvironment(new CryptoReady);
}  // namespace

// role_labels must emit labels in a fixed order whatever the input order (director before teacher
// here) and collapse a repeated role into one label. An unknown role name comes back unchanged,
// and an empty list yields an empty list.
TEST(Roles, LabelsInCanonicalOrder) {
  EXPECT_EQ(auth::role_labels({"ROLE_TEACHER", "ROLE_DIRECTOR"}), (std::vector<std::string>{"Directeur", "Enseignant"}));
  EXPECT_EQ(auth::role_labels({"ROLE_SECRETARY", "ROLE_CASHIER", "ROLE_SECRETARY"}),
            (std::vector<std::string>{"Secrétaire", "Caissier"}));
  EXPECT_EQ(auth::role_labels({"ROLE_DEAN", "ROLE_ACCOUNTANT", "ROLE_SUPERVISOR"}),
            (std::vector<std::string>{"Censeur", "Comptable", "Surveillant"}));
  EXPECT_EQ(auth::role_labels({"ROLE_UNKNOWN"}), (std::vector<std::string>{"ROLE_UNKNOWN"}));
  EXPECT_EQ(auth::role_labels({}), std::vector<std::string>{});
}

// Each case pairs a role test with the roles a user holds. ROLE_ADMIN satisfies director but not
// teacher or cashier. Management refuses a lone teacher role but accepts it alongside secretary,
// so one qualifying held role is enough there.
TEST(Roles, TestsFollowTheRoleTable) {
  using namespace auth::role_tests;
  struct Case {
    const auth::RoleTest* test;
    std::vector<std::string> held;
    bool passes;
  };
  std::vector<Case> cases = {
      {&director, {"ROLE_PRINCIPAL"}, true},    {&director, {"ROLE_DEAN"}, false},
      {&director, {"ROLE_ADMIN"}, true},        {&teacher, {"ROLE_ADMIN"}, false},
      {&teacher, {"ROLE_TEACHER"}, true},       {&cashier, {"ROLE_ADMIN"}, false},
      {&fee_desk, {"ROLE_CASHIER"}, true},      {&fee_desk, {"ROLE_DEAN"}, false},
      {&finance_manager, {"ROLE_ACCOUNTANT"}, true}, {&finance_manager, {"ROLE_SECRETARY"}, false},
      {&session_follower, {"ROLE_PREFECT"}, true},   {&school_staff, {"ROLE_CASHIER"}, false},
      {&management, {"ROLE_TEACHER"}, false},   {&management, {"ROLE_TEACHER", "ROLE_SECRETARY"}, true},
      {&any_member, {"ROLE_TEACHER"}, true},    {&any_member, {}, false},
  };
  // The failure message prints the test name and the first held role, or "-" when nothing is held,
  // because indexing an empty list would be out of range.
  for (const auto& c : cases)
    EXPECT_EQ(c.test->passes(c.held), c.passes) << c.test->name << " " << (c.held.empty() ? "-" : c.held[0]);
}

TEST(Jwt, EncodesAndVerifies) {
  // The key is 40 bytes long; the constructor refuses a key that is too short, as the last check
  // shows.
  auth::JwtCodec codec(std::string(40, 's'));
  auth::AccessClaims claims{"user-1", "a@b.co", "Éloi", "Agbo", {"ROLE_DIRECTOR", "ROLE_TEACHER"}, 1000, 2000};
  std::string token = codec.encode(claims);
  // A compact token has three dot-separated segments.
  EXPECT_EQ(std::count(token.begin(), token.end(), '.'), 2);
  // decode takes the current time as an argument, so expiry is checked without a real clock: 1500
  // lies before exp 2000.
  auto decoded = codec.decode(token, 1500);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->sub, "user-1");
  EXPECT_EQ(decoded->firstname, "Éloi");
  EXPECT_EQ(decoded->roles, claims.roles);
  EXPECT_EQ(decoded->exp, 2000);
  EXPECT_FALSE(codec.decode(token, 2000));  // expired at exp
  // A codec built with a different key must refuse the signature.
  EXPECT_FALSE(auth::JwtCodec(std::string(40, 't')).decode(token, 1500));
  std::string altered = token;
  // Flipping the low bit of the byte three places past the first dot alters the payload segment,
  // so the signature no longer matches.
  altered[token.find('.') + 3] ^= 1;
  EXPECT_FALSE(codec.decode(altered, 1500));
  EXPECT_THROW(auth::JwtCodec("short"), std::invalid_argument);
}

TEST(Tickets, SignedExpiringAndBoundToAPurpose) {
  std::string key = "k-0123456789";
  // The ticket is bound to the purpose "guide-ticket" and expires at 1000.
  std::string t = docs::sign_ticket(key, "guide-ticket", "user-1", 1000);
  // On success verify_ticket answers the subject. At 999 it is still valid, and at 1000 it is
  // already refused, the same boundary as the token expiry.
  EXPECT_EQ(docs::verify_ticket(key, "guide-ticket", t, 999), "user-1");
  EXPECT_FALSE(docs::verify_ticket(key, "guide-ticket", t, 1000));
  // A ticket signed for one purpose is refused under another, and also under a different key.
  EXPECT_FALSE(docs::verify_ticket(key, "guide-session", t, 999));
  EXPECT_FALSE(docs::verify_ticket("other-key", "guide-ticket", t, 999));
  // A trailing extra byte and an empty ticket are both refused.
  EXPECT_FALSE(docs::verify_ticket(key, "guide-ticket", t + "x", 999));
  EXPECT_FALSE(docs::verify_ticket(key, "guide-ticket", "", 999));
  // Signing twice with identical inputs gives different tickets, so signing is not a pure function
  // of key, purpose, subject and expiry.
  EXPECT_NE(docs::sign_ticket(key, "guide-ticket", "user-1", 1000), t);  // never twice the same
}

TEST(Router, MatchesLiteralsParametersAndRest) {
  http::Router r;
  auto h = [](http::RequestContext&) { return http::Reply(json::object()); };
  r.get("/api/notifications", http::Access::signed_in(), h);
  r.post("/api/notifications/read-all", http::Access::signed_in(), h);
  r.patch("/api/notifications/{id}", http::Access::signed_in(), h);
  r.get("/api/schools/{schoolId}/classes/{id}", http::Access::signed_in(), h);
  // "{file...}" captures the rest of the path, slashes included, into one parameter.
  r.get("/uploads/{file...}", http::Access::public_route(), h);

  struct Case {
    std::string method, path, pattern;
    std::map<std::string, std::string> params;
  };
  // HEAD is served by the GET route. For POST the literal read-all route wins, but PATCH on the
  // same path binds id to "read-all" because only the parameter route accepts PATCH. An
  // unregistered method, a trailing slash, an empty segment and an empty rest all fail to match.
  std::vector<Case> cases = {
      {"GET", "/api/notifications", "/api/notifications", {}},
      {"HEAD", "/api/notifications", "/api/notifications", {}},
      {"POST", "/api/notifications/read-all", "/api/notifications/read-all", {}},
      {"PATCH", "/api/notifications/read-all", "/api/notifications/{id}", {{"id", "read-all"}}},
      {"PATCH", "/api/notifications/n1", "/api/notifications/{id}", {{"id", "n1"}}},
      {"GET", "/api/schools/s1/classes/c1", "/api/schools/{schoolId}/classes/{id}", {{"schoolId", "s1"}, {"id", "c1"}}},
      {"GET", "/uploads/payroll/a.pdf", "/uploads/{file...}", {{"file", "payroll/a.pdf"}}},
      {"GET", "/api/notifications/n1", "", {}},
      {"DELETE", "/api/notifications", "", {}},
      {"GET", "/api/notifications/", "", {}},
      {"GET", "/uploads/", "", {}},
      {"GET", "/api/schools//classes/c1", "", {}},
  };
  for (const auto& c : cases) {
    auto m = r.match(c.method, c.path);
    if (c.pattern.empty()) {
      EXPECT_FALSE(m) << c.method << " " << c.path;
      continue;
    }
    ASSERT_TRUE(m) << c.method << " " << c.path;
    EXPECT_EQ(m->route->pattern, c.pattern);
    // The params are copied into a std::map so the comparison does not depend on their order.
    std::map<std::string, std::string> params(m->params.begin(), m->params.end());
    EXPECT_EQ(params, c.params) << c.path;
  }
  // Registering the same method and pattern twice throws. So does a pattern that names the
  // parameter at an already registered position differently ({other} where {schoolId} exists).
  EXPECT_THROW(r.get("/api/notifications", http::Access::signed_in(), h), std::logic_error);
  EXPECT_THROW(r.get("/api/schools/{other}/x", http::Access::signed_in(), h), std::logic_error);
}

TEST(TeacherStatistics, CountsDistinctClassesCoursesAndHours) {
  using dashboard::TimetableSlot;
  // An empty timetable gives zero for every figure, under camelCase keys.
  EXPECT_EQ(dashboard::to_json(dashboard::compute_teacher_statistics({})),
            (json{{"classroomCount", 0}, {"courseCount", 0}, {"totalWeeklyHours", 0}}));
  // The distinct classes are 6A and 5B (2) and the distinct courses are math and pc (2). The hours
  // add up as 2 + 1.5 + 2 + 1 + 1 = 7.5, so the slot with an empty class and course counts toward
  // hours only.
  std::vector<TimetableSlot> week = {
      {"6A", "math", 2}, {"6A", "math", 1.5}, {"5B", "math", 2}, {"5B", "pc", 1}, {"", "", 1},
  };
  auto s = dashboard::compute_teacher_statistics(week);
  EXPECT_EQ(s.classroom_count, 2);
  EXPECT_EQ(s.course_count, 2);
  EXPECT_DOUBLE_EQ(s.total_weekly_hours, 7.5);
  EXPECT_EQ(dashboard::to_json(s)["totalWeeklyHours"], 7.5);
}

// Accepted links start with a single slash. Refused: empty, relative without a slash, a double
// slash, slash plus backslash, any scheme, and an embedded newline.
TEST(NotificationLinks, OnlySameOriginRelativePaths) {
  for (std::string ok : {"/notifications", "/enseignant/classes?x=1", "/inscriptions/abc#top"})
    EXPECT_TRUE(notifications::is_same_origin_path(ok)) << ok;
  for (std::string bad : {"", "notifications", "//evil.example/x", "/\\evil.example", "https://evil.example",
                          "javascript:alert(1)", "/a\nb"})
    EXPECT_FALSE(notifications::is_same_origin_path(bad)) << bad;
}

TEST(Guide, SlugsLinksAndNoRawHtml) {
  // slug_for drops a leading numeric prefix and the ".md" extension.
  EXPECT_EQ(docs::slug_for("01-bienvenue.md"), "bienvenue");
  EXPECT_EQ(docs::slug_for("hors-ligne.md"), "hors-ligne");
  std::string html = docs::render_markdown(
      "# Titre\n\nVoir [la connexion](02-connexion.md#mot-de-passe) et [le site](https://exemple.bj).\n\n"
      "<script>alert(1)</script>\n\n[x](javascript:alert(1))\n");
  // A link to another guide file becomes /guide/<slug> with its fragment kept, and an absolute
  // https link stays as written.
  EXPECT_NE(html.find("href=\"/guide/connexion#mot-de-passe\""), std::string::npos);
  EXPECT_NE(html.find("href=\"https://exemple.bj\""), std::string::npos);
  // Raw HTML and javascript: links must leave no trace in the output.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("javascript:"), std::string::npos);
  ASSERT_FALSE(docs::guide_pages().empty());
  // guide_pages must not be empty, and its first entry is the welcome page.
  EXPECT_EQ(docs::guide_pages().front().title, "Bienvenue dans Norvane");
}

TEST(Cors, OnlyListedOrigins) {
  // Origins match exactly. The listed origin gets headers; a longer origin sharing its prefix, an
  // empty origin and the literal "null" get none.
  http::CorsPolicy cors({"norvane://app"});
  EXPECT_FALSE(cors.answer_headers("norvane://app").empty());
  EXPECT_TRUE(cors.answer_headers("norvane://app.evil").empty());
  EXPECT_TRUE(cors.answer_headers("").empty());
  EXPECT_TRUE(cors.preflight_headers("null").empty());
}

TEST(Mail, MessageHeadersAreEncodedAndCannotBeInjected) {
  // The recipient string carries CR LF plus an extra header line. The output must not contain that
  // header as a line of its own.
  std::string text = mail::format_message({"a@b.co\r\nBcc: x@evil.example", "Réinitialisation", "Ligne 1\nLigne 2"},
                                          "Norvane <no-reply@norvane.local>", 0, "id@norvane");
  // A non-ASCII subject is sent as a UTF-8 base64 encoded word. The body's bare LF becomes CR LF,
  // and timestamp 0 is rendered as the epoch in the mail date format.
  EXPECT_NE(text.find("Subject: =?UTF-8?B?"), std::string::npos);
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(text.find("Ligne 1\r\nLigne 2"), std::string::npos);
  EXPECT_NE(text.find("Date: Thu, 01 Jan 1970 00:00:00 +0000"), std::string::npos);
}

TEST(RequestLog, MasksSecretPathsAndControlBytes) {
  // An ordinary path is logged as is. Everything after /reset-password/ is replaced by an
  // ellipsis, and a control byte becomes '?'.
  EXPECT_EQ(http::loggable_path("/api/notifications"), "/api/notifications");
  EXPECT_EQ(http::loggable_path("/reset-password/secret-token"), "/reset-password/…");
  EXPECT_EQ(http::loggable_path("/a\nb"), "/a?b");
}

TEST(Idempotency, KeysAndFingerprints) {
  // A key must be non-empty, contain no space and stay under 201 characters. A fingerprint is
  // stable for equal input and changes with the method or the path.
  EXPECT_TRUE(http::is_valid_idempotency_key("0b6a4c1e-7d2f-4a8b-9c3d-1e2f3a4b5c6d"));
  EXPECT_FALSE(http::is_valid_idempotency_key(""));
  EXPECT_FALSE(http::is_valid_idempotency_key("with space"));
  EXPECT_FALSE(http::is_valid_idempotency_key(std::string(201, 'a')));
  EXPECT_EQ(http::request_fingerprint("POST", "/a", "{}"), http::request_fingerprint("POST", "/a", "{}"));
  EXPECT_NE(http::request_fingerprint("POST", "/a", "{}"), http::request_fingerprint("PATCH", "/a", "{}"));
  EXPECT_NE(http::request_fingerprint("POST", "/a", "{}"), http::request_fingerprint("POST", "/b", "{}"));
}

TEST(JsonBody, EmptyMalformedAndDeep) {
  // An empty or whitespace-only body reads as an empty object.
  EXPECT_EQ(http::parse_json_body(""), json::object());
  EXPECT_EQ(http::parse_json_body(" \n"), json::object());
  // Brackets inside a string value do not count toward the nesting limit.
  EXPECT_EQ(http::parse_json_body(R"({"a":"[[["})"), (json{{"a", "[[["}}));
  // Malformed JSON becomes an ApiError.
  EXPECT_THROW(http::parse_json_body("{"), http::ApiError);
  // 65 nested arrays exceed the depth limit while 60 are accepted, so the limit lies between 60
  // and 64 levels.
  EXPECT_THROW(http::parse_json_body(std::string(65, '[') + std::string(65, ']')), http::ApiError);
  EXPECT_NO_THROW(http::parse_json_body(std::string(60, '[') + std::string(60, ']')));
}

TEST(Text, Helpers) {
  // camel_case leaves a single word unchanged. escape_html replaces all five of < > " ' and &.
  EXPECT_EQ(text::camel_case("start_year"), "startYear");
  EXPECT_EQ(text::camel_case("id"), "id");
  EXPECT_EQ(text::escape_html(R"(<a href="x" title='y'>&</a>)"),
            "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;");
  // utf8_length counts code points, so "Lauréats" is 8 even though é takes two bytes.
  EXPECT_EQ(text::utf8_length("Lauréats"), 8u);
  EXPECT_TRUE(text::is_valid_utf8("Lauréats"));
  // A lone UTF-8 lead byte is an incomplete sequence, and 0xFF never occurs in valid UTF-8.
  EXPECT_FALSE(text::is_valid_utf8("\xc3"));
  EXPECT_FALSE(text::is_valid_utf8("\xff"));
  // A v4 uuid is 36 characters in its hyphenated text form.
  EXPECT_EQ(crypto::uuid_v4().size(), 36u);
  EXPECT_TRUE(crypto::is_uuid(crypto::uuid_v4()));
  std::string decoded;
  // base64url_decode reports success through its return value and writes into decoded; the round
  // trip must restore the original bytes.
  EXPECT_TRUE(crypto::base64url_decode(crypto::base64url_encode("é?>"), decoded));
  EXPECT_EQ(decoded, "é?>");
}

// The demo seed's steps run after those they build on, whatever the registration order.
TEST(SeedPlan, OrdersStepsByWhatTheyBuildOn) {
  // names lists the step names in the order plan.ordered resolves.
  auto names = [](const seed::SeedPlan& plan) {
    std::vector<std::string> out;
    for (const auto* step : plan.ordered()) out.push_back(step->name);
    return out;
  };
  auto noop = [](seed::DemoRun&) {};
  seed::SeedPlan plan;
  // Steps are registered before the steps they depend on. The resolved order still puts schools,
  // accounts, notifications in dependency order, and years lands last although it was registered
  // before schools.
  plan.add({"notifications", {"accounts"}, noop});
  plan.add({"accounts", {"schools"}, noop});
  plan.add({"years", {}, noop});
  plan.add({"schools", {}, noop});
  EXPECT_EQ(names(plan), (std::vector<std::string>{"schools", "accounts", "notifications", "years"}));
  // A duplicate step name is refused at once, when it is added.
  EXPECT_THROW(plan.add({"years", {}, noop}), std::logic_error);

  seed::SeedPlan unknown;
  // A dependency on an unregistered step is accepted by add but makes ordered throw.
  unknown.add({"fees", {"classes"}, noop});
  EXPECT_THROW(unknown.ordered(), std::logic_error);

  seed::SeedPlan cycle;
  // Two steps that depend on each other form a cycle, which ordered refuses.
  cycle.add({"a", {"b"}, noop});
  cycle.add({"b", {"a"}, noop});
  EXPECT_THROW(cycle.ordered(), std::logic_error);
}

// The series rule of a class: required exactly when the level needs one, fitting the
// level, enabled for the school, and kept when an update leaves it unchanged.
TEST(ClassroomRules, GroupAssignmentsStayInsideTheClass) {
  using norvane::classrooms::GroupAssignment;
  using norvane::classrooms::group_assignments_problem;
  // Assignments may only name this class's pupils and groups, and a null group means no group. The
  // last case is refused because r9 is not a pupil of the class, even without a group.
  const std::vector<std::string> pupils = {"r1", "r2"}, groups = {"g1", "g2"};
  struct Case {
    std::vector<GroupAssignment> assignments;
    bool refused;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{{"r1", "g1"}, {"r2", std::nullopt}}, false},
      {{{"r1", "g2"}}, false},
      {{{"r3", "g1"}}, true},                 // a pupil of another class
      {{{"r1", "g3"}}, true},                 // a group of another class
      {{{"r1", "g1"}, {"r1", "g2"}}, true},   // the same pupil twice
      {{{"r2", std::nullopt}, {"r9", std::nullopt}}, true},
  };
  // The index is printed because the cases have no readable name.
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(group_assignments_problem(cases[i].assignments, pupils, groups).has_value(), cases[i].refused) << i;
}

TEST(ClassroomRules, SeriesNamesAndCoefficients) {
  using namespace norvane::classrooms;
  struct Case {
    ClassIdentity c;
    SeriesPolicy policy;
    bool ok;
  };
  const std::vector<std::string> only_d = {"D"};
  // Tle needs a series, and 6e must have none. The policy's first member lists the enabled series
  // and its second the class's current identity. A disabled series is kept when the level and
  // series stay the same even if the name changes, but not once the level changes. An unknown
  // series or level is refused.
  std::vector<Case> cases = {
      {{"Tle", "D", "1"}, {}, true},
      {{"Tle", std::nullopt, "1"}, {}, false},
      {{"6e", "D", "A"}, {}, false},
      {{"6e", std::nullopt, "A"}, {}, true},
      {{"Tle", "C", "1"}, {only_d, std::nullopt}, false},
      {{"Tle", "C", "2"}, {only_d, ClassIdentity{"Tle", "C", "1"}}, true},   // its own series, since disabled
      {{"1ere", "C", "1"}, {only_d, ClassIdentity{"Tle", "C", "1"}}, false},  // the level changed
      {{"Tle", "Q", "1"}, {}, false},
      {{"XX", std::nullopt, "1"}, {}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!series_problem(c.c, c.policy).has_value(), c.ok) << c.c.level << " " << c.c.series.value_or("-");
  // full_name expands the level code, and short_name with no series or name is the level code
  // alone.
  EXPECT_EQ(full_name({"Tle", "D", "1"}), "Terminale D 1");
  EXPECT_EQ(short_name({"6e", std::nullopt, std::nullopt}), "6e");
  // Coefficients are stored in hundredths. 1.005 has no exact two-decimal value and is refused, as
  // is infinity.
  EXPECT_EQ(coefficient_hundredths(0.5), 50);
  EXPECT_EQ(coefficient_hundredths(2.25), 225);
  EXPECT_FALSE(coefficient_hundredths(1.005));
  EXPECT_FALSE(coefficient_hundredths(std::numeric_limits<double>::infinity()));
  // Each line's coefficient may reach 9900 hundredths but not 9901. The first case totals 9950 and
  // is accepted, so the cap applies per line.
  EXPECT_TRUE(syllabus_problem({{"MATH", 9900}, {"FRA", 50}}) == std::nullopt);
  EXPECT_TRUE(syllabus_problem({{"MATH", 9901}}).has_value());
  // Every template line names a catalogue subject with a valid coefficient.
  for (const auto& level : levels()) {
    // Every level's template, converted to syllabus entries, must pass the same check that user
    // input faces.
    std::vector<SyllabusEntry> entries;
    for (const auto& line : level_template(level.code))
      entries.push_back({line.course_id, line.coefficient_hundredths, line.optional});
    EXPECT_EQ(syllabus_problem(entries), std::nullopt) << level.code;
  }
}

TEST(DateRules, TheSchoolsLocalDay) {
  // 2026-12-15T23:30:00Z: already the 16th east of UTC, still the 15th west of it.
  const std::int64_t late_evening_utc = *norvane::clock::parse_iso_utc("2026-12-15T23:30:00Z");
  struct Case {
    const char* offset;
    const char* day;
  };
  // The +00:29 and +00:30 pair marks the midnight boundary: 23:59 local is still the 15th, and
  // 00:00 is the 16th.
  for (const auto& c : std::vector<Case>{{"+01:00", "2026-12-16"},
                                         {"+00:00", "2026-12-15"},
                                         {"-01:00", "2026-12-15"},
                                         {"+00:29", "2026-12-15"},
                                         {"+00:30", "2026-12-16"},
                                         {"", "2026-12-16"},          // the default, UTC+1
                                         {"Europe/Paris", "2026-12-16"},  // not an offset: the default
                                         {"+15:00", "2026-12-16"}})       // out of range: the default
    EXPECT_EQ(norvane::dates::local_date(c.offset, late_evening_utc), c.day) << c.offset;
  // "-03:30" gives -210 minutes; the hour must have two digits, so "+1:00" is refused.
  EXPECT_EQ(norvane::dates::utc_offset_minutes("-03:30"), -210);
  EXPECT_EQ(norvane::dates::utc_offset_minutes("+1:00"), std::nullopt);
  // At 1800 s with a -60 minute offset the local time is -1800 s. The day must round down to the
  // previous day, not toward zero.
  EXPECT_EQ(norvane::dates::local_date("-01:00", 1800), "1969-12-31");  // before the epoch
}

TEST(PeriodRules, DatesOverlapsAndDefaultSchedules) {
  using norvane::calendar::Period;
  // day_number counts days from 1970-01-01. It refuses impossible dates and unpadded months, and
  // its inverse iso_date handles the 2028 leap day.
  EXPECT_EQ(norvane::dates::day_number("1970-01-02"), 1);
  EXPECT_FALSE(norvane::dates::day_number("2026-02-30"));
  EXPECT_FALSE(norvane::dates::day_number("2026-2-03"));
  EXPECT_EQ(norvane::dates::iso_date(*norvane::dates::day_number("2028-02-29") + 1), "2028-03-01");

  const std::string start = "2026-09-14", end = "2027-07-09";
  struct Case {
    std::vector<Period> periods;
    bool ok;
  };
  // Periods must fit within the year's start and end, share no day and not overlap, whatever order
  // they are listed in. A single-day period is accepted, while starting one day early or ending
  // one day late is refused.
  std::vector<Case> cases = {
      {{}, true},
      {{{std::nullopt, "T1", "trimester", "2026-09-14", "2026-12-20"},
        {std::nullopt, "T2", "trimester", "2026-12-21", "2027-03-31"}},
       true},
      {{{std::nullopt, "T1", "trimester", "2026-09-14", "2026-12-20"},
        {std::nullopt, "T2", "trimester", "2026-12-20", "2027-03-31"}},
       false},  // one shared day
      {{{std::nullopt, "T2", "trimester", "2026-12-21", "2027-03-31"},
        {std::nullopt, "T1", "trimester", "2026-09-14", "2027-01-05"}},
       false},  // overlap, listed out of order
      {{{std::nullopt, "T1", "trimester", "2026-09-13", "2026-12-20"}}, false},
      {{{std::nullopt, "T1", "trimester", "2026-09-14", "2027-07-10"}}, false},
      {{{std::nullopt, "T1", "semester", "2026-09-14", "2026-09-14"}}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(!norvane::calendar::periods_problem(cases[i].periods, start, end).has_value(), cases[i].ok) << i;

  // Each default schedule covers the whole year exactly, with back-to-back periods and no gap; the
  // trimester schedule has three periods.
  auto schedules = norvane::calendar::default_schedules(start, end);
  for (const auto& [type, periods] : schedules) {
    EXPECT_EQ(periods.front().start_date, start) << type;
    EXPECT_EQ(periods.back().end_date, end) << type;
    EXPECT_EQ(norvane::calendar::periods_problem(periods, start, end), std::nullopt) << type;
    for (std::size_t k = 1; k < periods.size(); ++k)  // consecutive, no gap
      EXPECT_EQ(*norvane::dates::day_number(periods[k].start_date), *norvane::dates::day_number(periods[k - 1].end_date) + 1);
  }
  EXPECT_EQ(schedules.at("trimester").size(), 3u);
}

TEST(Placeholders, NumberedOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    const char* expected;
  };
  // Each ? becomes $1, $2, … in order of appearance. A ? inside single quotes (with '' as an
  // escaped quote), inside a double-quoted identifier or in a -- comment is skipped, and numbering
  // resumes after the comment's newline. SQL without placeholders is unchanged.
  for (const auto& c : std::vector<Case>{
           {"SELECT a FROM t WHERE x = ? AND y = ?", "SELECT a FROM t WHERE x = $1 AND y = $2"},
           {"SELECT '?' AS q, ? AS p", "SELECT '?' AS q, $1 AS p"},
           {"SELECT 'it''s ?' || ?", "SELECT 'it''s ?' || $1"},
           {"SELECT \"we?ird\" FROM t WHERE a = ? -- why?\n AND b = ?",
            "SELECT \"we?ird\" FROM t WHERE a = $1 -- why?\n AND b = $2"},
           {"SELECT 1", "SELECT 1"},
       })
    EXPECT_EQ(store::numbered_placeholders(c.sql), c.expected) << c.sql;
}

TEST(TextFold, CaseAndAccentsAreIgnored) {
  // fold_text lowercases and removes accents from letters such as É, À, Ç and ÿ, keeping digits
  // and apostrophes.
  EXPECT_EQ(store::fold_text("Élève À L'ÉCOLE Ça ÿ ŒUVRE 12"), "eleve a l'ecole ca y Œuvre 12");
  // search_pattern folds the text, escapes the LIKE wildcards _ and % with a backslash, and wraps
  // the result in % for a substring match.
  EXPECT_EQ(store::Database::search_pattern("Ét_100%"), "%et\\_100\\%%");
}

}  // namespace units_test
