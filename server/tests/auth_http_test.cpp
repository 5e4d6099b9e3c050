// Sign-in, refresh, passwords and roles through HTTP against the real service.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "auth/jwt.hpp"
#include "test_service.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace auth_http_test {

using namespace norvane;
using namespace norvane::testing;
using nlohmann::json;

namespace {

// Demo accounts of the seeded test data; the third holds both director and teacher roles.
const std::string kDirector = "directeur@demo.norvane.test";
const std::string kTeacher = "enseignant@demo.norvane.test";
const std::string kDual = "prof-directeur@demo.norvane.test";

// Signs in with the shared demo password unless another is given.
Answer login(TestService& s, const std::string& username, const std::string& password = kDemoPassword) {
  return s.post("/api/login", {{"username", username}, {"password", password}});
}

// The reset link of the newest mail in the outbox, or "".
std::string newest_reset_token(const std::filesystem::path& outbox) {
  // newest_name starts empty, so the first file always passes the check below.
  std::string newest_name, token;
  if (!std::filesystem::exists(outbox)) return "";
  for (auto& entry : std::filesystem::directory_iterator(outbox)) {
    // Files whose names sort before the best so far are skipped, so the token comes from the file
    // whose name sorts last. A later file without a link keeps the earlier token.
    if (entry.path().filename().string() < newest_name) continue;
    newest_name = entry.path().filename().string();
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::smatch m;
    // The capture allows only the base64url alphabet.
    if (std::regex_search(text, m, std::regex("/reset-password/([A-Za-z0-9_-]+)"))) token = m[1];
  }
  return token;
}

std::size_t outbox_size(const std::filesystem::path& outbox) {
  if (!std::filesystem::exists(outbox)) return 0;
  // Counts every directory entry. A missing outbox counts as zero.
  return std::distance(std::filesystem::directory_iterator(outbox), {});
}

}  // namespace

TEST(Login, ByEmailInAnyCaseAndByNpi) {
  TestService s;
  // Mixed-case e-mail and an NPI with surrounding spaces must reach the same account as the plain
  // e-mail.
  for (std::string username : {kDirector, std::string("DIRECTEUR@Demo.Norvane.TEST"), std::string("  1020304001 ")}) {
    auto a = login(s, username);
    ASSERT_EQ(a.status, 200) << username << " " << a.raw;
    EXPECT_EQ(a.body["user"]["email"], kDirector);
    EXPECT_EQ(a.body["user"]["firstname"], "Étienne");
    EXPECT_EQ(a.body["user"]["lastname"], "Dossou");
    EXPECT_TRUE(crypto::is_uuid(a.body["user"]["id"].get<std::string>()));
    EXPECT_EQ(a.body["roles"], json::array({"ROLE_DIRECTOR"}));
    EXPECT_FALSE(a.body["refresh_token"].get<std::string>().empty());
    // The token's payload carries the names, e-mail and roles the client reads.
    auto claims = s.app().jwt->decode(a.body["token"].get<std::string>(), clock::now_seconds());
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->email, kDirector);
    EXPECT_EQ(claims->firstname, "Étienne");
    EXPECT_EQ(claims->roles, std::vector<std::string>{"ROLE_DIRECTOR"});
    // The access token expires about 900 seconds after now, with 5 seconds of slack.
    EXPECT_NEAR(static_cast<double>(claims->exp - clock::now_seconds()), 900, 5);
  }
}

TEST(Login, WrongPasswordAndUnknownAccountGiveTheSameRefusal) {
  TestService s;
  auto wrong = login(s, kDirector, "not-the-password");
  auto unknown = login(s, "personne@demo.norvane.test", "whatever-password");
  auto unknown_npi = login(s, "9999999999", "whatever-password");
  // A wrong password, an unknown e-mail and an unknown NPI must give identical status and body, so
  // the answer does not show which accounts exist.
  for (const auto& a : {wrong, unknown, unknown_npi}) {
    EXPECT_EQ(a.status, 401);
    EXPECT_EQ(a.body, (json{{"message", "Identifiants incorrects"}}));
  }
}

TEST(Login, BadBodiesAreRefusedNeverFailed) {
  TestService s;
  struct Case {
    std::string body;
    int status;
  };
  // Unparseable JSON or a non-object body gives 400; a missing or non-string field gives 422;
  // injection-like text is an ordinary wrong credential (401); an oversized username gives 422;
  // deep nesting and invalid UTF-8 give 400.
  std::vector<Case> cases = {
      {"{not json", 400},
      {"[1,2,3]", 400},
      {"\"text\"", 400},
      {"{}", 422},
      {R"({"username": 12, "password": "x"})", 422},
      {R"({"username": ["a"], "password": {"b": 1}})", 422},
      {R"({"username": "x' OR '1'='1", "password": "' OR 1=1 --"})", 401},
      {R"({"username": "a@b.co", "password": "p", "extra": {"deep": [1, 2]}})", 401},
      {"{\"username\": \"" + std::string(100000, 'a') + "\", \"password\": \"p\"}", 422},
      {std::string(200, '[') + std::string(200, ']'), 400},
      {"{\"username\": \"\xff\xfe\", \"password\": \"p\"}", 400},
  };
  for (const auto& c : cases) {
    auto a = s.raw_post("/api/login", c.body, "application/json");
    EXPECT_EQ(a.status, c.status) << c.body.substr(0, 80);
    // Every refusal, whatever its status, carries a message.
    EXPECT_TRUE(a.body.contains("message")) << a.raw.substr(0, 200);
  }
}

TEST(Login, RepeatedFailuresAreThrottledWith429) {
  // The address limit is set high so that only the identifier limit can trip.
  TestService s([](Settings& settings) {
    settings.throttle.failures_per_identifier = 3;
    settings.throttle.failures_per_address = 100;
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(login(s, kTeacher, "wrong-password").status, 401);
  // Even the right password is refused while the identifier is throttled.
  auto blocked = login(s, kTeacher);
  // The fourth attempt gives 429 even with the right password.
  EXPECT_EQ(blocked.status, 429);
  EXPECT_NE(blocked.body["message"].get<std::string>().find("Trop de tentatives"), std::string::npos);
  EXPECT_FALSE(blocked.header("Retry-After").empty());
  // Another account from the same address is not affected.
  EXPECT_EQ(login(s, kDirector).status, 200);
}

TEST(Login, FailuresFromOneAddressAreThrottledAcrossIdentifiers) {
  TestService s([](Settings& settings) {
    settings.throttle.failures_per_identifier = 100;
    settings.throttle.failures_per_address = 3;
  });
  // Three different unknown identifiers from one address reach the address limit, so even a valid
  // sign-in is then refused.
  for (int i = 0; i < 3; ++i) login(s, "inconnu" + std::to_string(i) + "@demo.norvane.test", "wrong-password");
  EXPECT_EQ(login(s, kDirector).status, 429);
}

TEST(TokenRefresh, RotatesAndRevokesTheFamilyOnReuse) {
  TestService s;
  auto first = login(s, kDirector);
  std::string r1 = first.body["refresh_token"];

  // Each refresh hands out a new refresh token in place of the one used.
  auto second = s.post("/api/token/refresh", {{"refresh_token", r1}});
  ASSERT_EQ(second.status, 200) << second.raw;
  std::string r2 = second.body["refresh_token"];
  EXPECT_NE(r2, r1);
  EXPECT_TRUE(s.app().jwt->decode(second.body["token"].get<std::string>(), clock::now_seconds()));
  EXPECT_EQ(s.get("/api/me/roles", second.body["token"]).status, 200);

  // r1 used again: refused, and the family (r2 too) is ended.
  auto reuse = s.post("/api/token/refresh", {{"refresh_token", r1}});
  EXPECT_EQ(reuse.status, 401);
  EXPECT_TRUE(reuse.body.contains("message"));
  EXPECT_EQ(s.post("/api/token/refresh", {{"refresh_token", r2}}).status, 401);

  // Another sign-in of the same user is a family of its own and still works.
  auto other = login(s, kDirector);
  EXPECT_EQ(s.post("/api/token/refresh", {{"refresh_token", other.body["refresh_token"]}}).status, 200);
}

TEST(TokenRefresh, UnknownExpiredAndMalformedTokensGive401) {
  TestService s;
  auto a = login(s, kDirector);
  std::string token = a.body["refresh_token"];
  // Expires every stored refresh token, so the first case below is an expired token.
  s.app().db->execute("UPDATE refresh_tokens SET expires_at = '2000-01-01T00:00:00Z'");
  // Cases: expired, unknown, non-string, and missing field.
  for (const json& body : {json{{"refresh_token", token}}, json{{"refresh_token", "nope"}},
                           json{{"refresh_token", 42}}, json::object()}) {
    auto r = s.post("/api/token/refresh", body);
    EXPECT_EQ(r.status, 401) << body.dump();
    EXPECT_TRUE(r.body.contains("message"));
  }
}

TEST(AccessToken, MissingGarbageForeignAndExpiredTokensGive401) {
  TestService s;
  // Same codec, different random key: its signatures must not verify.
  auth::JwtCodec foreign(crypto::random_token(48));
  std::int64_t now = clock::now_seconds();
  std::string user = s.user_id(kDirector);
  auth::JwtCodec& mine = *s.app().jwt;
  // Cases: empty, not a token, three empty-looking parts, foreign signature, expired, and an
  // unsigned token with alg none.
  std::vector<std::string> tokens = {
      "",
      "garbage",
      "a.b.c",
      foreign.encode({user, kDirector, "É", "D", {"ROLE_DIRECTOR"}, now, now + 600}),
      mine.encode({user, kDirector, "É", "D", {"ROLE_DIRECTOR"}, now - 1000, now - 10}),
      // alg "none" with the same claims
      crypto::base64url_encode(R"({"alg":"none","typ":"JWT"})") + "." +
          crypto::base64url_encode(json{{"sub", user}, {"exp", now + 600}}.dump()) + ".",
  };
  for (const auto& token : tokens) {
    auto a = s.get("/api/me/roles", token);
    EXPECT_EQ(a.status, 401) << token;
    EXPECT_TRUE(a.body.contains("message"));
  }
  // A token with an empty role list still passes, because the answer's roles come from the
  // memberships.
  EXPECT_EQ(s.get("/api/me/roles", mine.encode({user, kDirector, "É", "D", {}, now, now + 600})).status, 200);
}

TEST(MeRoles, AnswersTheUnionOfTheUsersRoles) {
  TestService s;
  struct Case {
    std::string email;
    json roles;
  };
  // The dual account answers both of its roles in one list.
  for (const auto& c : std::vector<Case>{{kDual, {"ROLE_DIRECTOR", "ROLE_TEACHER"}},
                                         {kDirector, {"ROLE_DIRECTOR"}},
                                         {"caissier@demo.norvane.test", {"ROLE_CASHIER"}}}) {
    auto a = s.get("/api/me/roles", s.token_for(c.email));
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body, (json{{"roles", c.roles}})) << c.email;
  }
  // A role given meanwhile shows at once, whatever the token says.
  s.app().db->execute(
      "INSERT INTO membership_roles (membership_id, role) SELECT id, 'ROLE_DEAN' FROM memberships WHERE user_id = ?",
      {s.user_id(kTeacher)});
  // The expected list is in alphabetical order.
  EXPECT_EQ(s.get("/api/me/roles", s.token_for(kTeacher)).body["roles"], json::array({"ROLE_DEAN", "ROLE_TEACHER"}));
}

TEST(PasswordForgot, SameAnswerForEveryoneAndAMailOnlyForRealAccounts) {
  // Fixing public_url makes the link checked below predictable.
  TestService s([](Settings& settings) { settings.public_url = "https://ecole.example.bj"; });
  auto outbox = s.data_dir() / "outbox";
  auto unknown = s.post("/api/password/forgot", {{"identifier", "personne@demo.norvane.test"}});
  // Draining the background work means the outbox count is final.
  s.app().background.drain();  // the mail is written after the answer
  EXPECT_EQ(outbox_size(outbox), 0u);
  // The NPI 1020304007 belongs to the teacher account, as the mail's recipient shows.
  auto known = s.post("/api/password/forgot", {{"identifier", "1020304007"}});
  s.app().background.drain();
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(known.status, 200);
  // Known and unknown identifiers get byte-identical answers.
  EXPECT_EQ(unknown.body, known.body);
  ASSERT_EQ(outbox_size(outbox), 1u);
  for (auto& entry : std::filesystem::directory_iterator(outbox)) {
    std::ifstream in(entry.path());
    std::string mail((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(mail.find("To: enseignant@demo.norvane.test"), std::string::npos);
    EXPECT_NE(mail.find("https://ecole.example.bj/reset-password/"), std::string::npos);
    // The mail file must not be readable by other users.
    EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
  }
  // The token is stored only as a hash.
  std::string token = newest_reset_token(outbox);
  // The raw token from the link must not appear in token_hash.
  EXPECT_FALSE(s.app().db->query_one("SELECT id FROM password_reset_tokens WHERE token_hash = ?", {token}));

  // A missing identifier, a short digit string and a non-string are each refused with 422.
  for (const json& body : {json::object(), json{{"identifier", "123"}}, json{{"identifier", 5}}}) {
    auto a = s.post("/api/password/forgot", body);
    EXPECT_EQ(a.status, 422) << body.dump();
  }
}

TEST(PasswordReset, SetsThePasswordOnceSignsInAndEndsOtherSessions) {
  TestService s;
  // Signs in before the reset, so this session must end when the reset is done.
  auto old_session = login(s, kTeacher);
  s.post("/api/password/forgot", {{"identifier", kTeacher}});
  s.app().background.drain();
  std::string token = newest_reset_token(s.data_dir() / "outbox");
  ASSERT_FALSE(token.empty());

  // A password that is too short is refused without using up the token, since the next call
  // succeeds with it.
  EXPECT_EQ(s.post("/api/password/reset", {{"token", token}, {"password", "court"}}).status, 422);
  auto reset = s.post("/api/password/reset", {{"token", token}, {"password", "nouveau-mot-2026"}});
  ASSERT_EQ(reset.status, 200) << reset.raw;
  EXPECT_EQ(reset.body["user"]["email"], kTeacher);
  EXPECT_TRUE(reset.body.contains("token"));
  EXPECT_TRUE(reset.body.contains("refresh_token"));
  EXPECT_EQ(reset.body["roles"], json::array({"ROLE_TEACHER"}));

  // The token works once only.
  auto again = s.post("/api/password/reset", {{"token", token}, {"password", "encore-autre-2026"}});
  EXPECT_EQ(again.status, 422);
  EXPECT_EQ(again.body["message"], "Lien invalide ou expiré. Refaites une demande.");
  EXPECT_EQ(login(s, kTeacher).status, 401);
  EXPECT_EQ(login(s, kTeacher, "nouveau-mot-2026").status, 200);
  // The refresh token from before the reset is revoked.
  EXPECT_EQ(s.post("/api/token/refresh", {{"refresh_token", old_session.body["refresh_token"]}}).status, 401);
}

TEST(PasswordReset, ExpiredAndUnknownTokensAreRefused) {
  TestService s;
  s.post("/api/password/forgot", {{"identifier", kTeacher}});
  s.app().background.drain();
  std::string token = newest_reset_token(s.data_dir() / "outbox");
  // Expires every stored reset token, so the first case below is an expired one.
  s.app().db->execute("UPDATE password_reset_tokens SET expires_at = '2000-01-01T00:00:00Z'");
  for (const std::string& t : {token, std::string("unknown-token"), std::string(5000, 'x')}) {
    auto a = s.post("/api/password/reset", {{"token", t}, {"password", "nouveau-mot-2026"}});
    EXPECT_EQ(a.status, 422) << t.substr(0, 20);
  }
  // The refused resets leave the demo password in force.
  EXPECT_EQ(login(s, kTeacher).status, 200);
}

TEST(ChangePassword, ChecksTheCurrentPasswordAndTheLengthRule) {
  TestService s;
  std::string token = s.token_for(kTeacher);
  struct Case {
    json body;
    int status;
    std::string message;
  };
  std::vector<Case> cases = {
      {{{"currentPassword", "faux-mot-de-passe"}, {"newPassword", "nouveau-mot-2026"}}, 422,
       "Le mot de passe actuel est incorrect."},
      {{{"currentPassword", kDemoPassword}, {"newPassword", "court"}}, 422,
       "Le mot de passe doit contenir au moins 8 caractères"},
      {{{"newPassword", "nouveau-mot-2026"}}, 422, "Le mot de passe actuel est requis"},
  };
  for (const auto& c : cases) {
    auto a = s.post("/api/user/change-password", c.body, token);
    EXPECT_EQ(a.status, c.status) << c.body.dump();
    EXPECT_EQ(a.body["message"], c.message);
  }
  // Without a bearer token the request is refused with 401 before its body is looked at.
  EXPECT_EQ(s.post("/api/user/change-password", cases[0].body).status, 401);
  auto ok = s.post("/api/user/change-password",
                   {{"currentPassword", kDemoPassword}, {"newPassword", "nouveau-mot-2026"}}, token);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body["message"], "Mot de passe modifié avec succès");
  EXPECT_EQ(login(s, kTeacher, "nouveau-mot-2026").status, 200);
  EXPECT_EQ(login(s, kTeacher).status, 401);
}

// Changing the password ends the account's other sessions, as a reset does; the session
// that changed it goes on with the tokens of the answer.
TEST(ChangePassword, EndsTheOtherSessions) {
  TestService s;
  auto other = login(s, kTeacher);
  // Two separate sign-ins of the same account.
  auto mine = login(s, kTeacher);
  ASSERT_EQ(other.status, 200);
  auto changed = s.post("/api/user/change-password",
                        {{"currentPassword", kDemoPassword}, {"newPassword", "nouveau-mot-2026"}},
                        mine.body["token"].get<std::string>());
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_EQ(s.post("/api/token/refresh", {{"refresh_token", other.body["refresh_token"]}}).status, 401);
  // Even the refresh token of the session that made the change is revoked; only the tokens in the
  // answer go on.
  EXPECT_EQ(s.post("/api/token/refresh", {{"refresh_token", mine.body["refresh_token"]}}).status, 401);
  auto next = s.post("/api/token/refresh", {{"refresh_token", changed.body["refresh_token"]}});
  EXPECT_EQ(next.status, 200) << next.raw;
  EXPECT_EQ(s.get("/api/me/roles", changed.body["token"].get<std::string>()).status, 200);
}

// The answer to a forgotten password takes the same fixed floor whether the account
// exists or not (the lookup and the mail come after it).
TEST(PasswordForgot, AnswersAfterTheSameFloorForKnownAndUnknownAccounts) {
  TestService s;
  for (const std::string& identifier : {std::string(kTeacher), std::string("personne@demo.norvane.test")}) {
    // steady_clock measures elapsed time without being affected by clock changes.
    auto started = std::chrono::steady_clock::now();
    auto a = s.post("/api/password/forgot", {{"identifier", identifier}});
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(a.status, 200);
    // Both answers must take at least 100 ms.
    EXPECT_GE(took, std::chrono::milliseconds(100)) << identifier;
  }
}

}  // namespace auth_http_test
