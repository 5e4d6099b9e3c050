// Cross-cutting behaviour: idempotency, the guide ticket, CORS, refusals, static files.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <regex>

#include "test_service.hpp"
#include "util/crypto.hpp"

namespace service_http_test {

using namespace norvane;
using namespace norvane::testing;
using nlohmann::json;

namespace {

httplib::Headers key(const std::string& value) { return {{"X-Idempotency-Key", value}}; }

std::string path_of(const std::string& url) {
  auto scheme = url.find("://");
  auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return url.substr(slash);
}

}  // namespace

// The body is compared as parsed JSON, so it must be exactly this one-field object.
TEST(Health, AnswersWithoutAuthentication) {
  TestService s;
  auto a = s.get("/api/health");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, (json{{"status", "ok"}}));
}

// The public URL ends with a slash, and the ticket URL is expected to start with it directly
// followed by "guide", with no doubled slash.
TEST(Idempotency, TheSameKeyReplaysTheSameTicket) {
  TestService s([](Settings& settings) { settings.public_url = "http://ecole.example.bj:8080/"; });
  std::string token = s.token_for("directeur@demo.norvane.test");
  std::string k = crypto::uuid_v4();
  auto first = s.post("/api/docs/ticket", json::object(), token, key(k));
  ASSERT_EQ(first.status, 200) << first.raw;
  std::string url = first.body["url"];
  // rfind(prefix, 0) == 0 is a starts-with check.
  EXPECT_EQ(url.rfind("http://ecole.example.bj:8080/guide?ticket=", 0), 0u) << url;

  // The same key with the same body returns the stored answer and marks it with
  // Idempotent-Replayed.
  auto replay = s.post("/api/docs/ticket", json::object(), token, key(k));
  EXPECT_EQ(replay.body["url"], url);
  EXPECT_EQ(replay.header("Idempotent-Replayed"), "true");
  // Spacing does not make another request.
  auto spaced = s.raw_post("/api/docs/ticket", "{ }", "application/ld+json", bearer(token, key(k)));
  EXPECT_EQ(spaced.body["url"], url);

  // A new key, or no key, always produces a new ticket.
  auto fresh = s.post("/api/docs/ticket", json::object(), token, key(crypto::uuid_v4()));
  EXPECT_NE(fresh.body["url"], url);
  auto no_key = s.post("/api/docs/ticket", json::object(), token);
  EXPECT_NE(no_key.body["url"], url);

  // Reusing a key with a different body is refused with 422 and a message, not replayed.
  auto other_body = s.post("/api/docs/ticket", {{"page", "connexion"}}, token, key(k));
  EXPECT_EQ(other_body.status, 422);
  EXPECT_TRUE(other_body.body.contains("message"));
  // Keys belong to their user: another user's same key is a new request.
  auto other_user = s.post("/api/docs/ticket", json::object(), s.token_for("censeur@demo.norvane.test"), key(k));
  EXPECT_EQ(other_user.status, 200);
  EXPECT_NE(other_user.body["url"], url);

  // A 300-character key is refused with 400. Without a token the request is refused with 401
  // before any idempotency handling.
  EXPECT_EQ(s.post("/api/docs/ticket", json::object(), token, key(std::string(300, 'k'))).status, 400);
  EXPECT_EQ(s.post("/api/docs/ticket", json::object()).status, 401);
}

// Eight simultaneous requests with one key must all succeed with one shared answer and leave
// exactly one stored record.
TEST(Idempotency, ConcurrentDuplicatesAreAppliedOnce) {
  TestService s;
  std::string token = s.token_for("directeur@demo.norvane.test");
  std::string k = crypto::uuid_v4();
  std::vector<std::future<Answer>> calls;
  for (int i = 0; i < 8; ++i)
    calls.push_back(std::async(std::launch::async, [&] { return s.post("/api/docs/ticket", json::object(), token, key(k)); }));
  std::set<std::string> urls;
  for (auto& c : calls) {
    auto a = c.get();
    EXPECT_EQ(a.status, 200);
    urls.insert(a.body["url"].get<std::string>());
  }
  EXPECT_EQ(urls.size(), 1u);
  // The database is read directly to count the records kept under the key.
  auto stored = s.app().db->query_one("SELECT COUNT(*) AS n FROM idempotency_records WHERE idempotency_key = ?", {k});
  EXPECT_EQ(stored->integer("n"), 1);
}

TEST(Idempotency, AReplayedChangeIsNotAppliedTwice) {
  TestService s;
  std::string token = s.token_for("directeur@demo.norvane.test");
  std::string k = crypto::uuid_v4();
  // The first call marks the user's three unread notifications as read.
  auto first = s.post("/api/notifications/read-all", json::object(), token, key(k));
  EXPECT_EQ(first.body["updated"], 3);
  // New unread notifications meanwhile: the replay still answers the first outcome and changes nothing.
  s.app().db->execute("UPDATE notifications SET read_at = NULL WHERE user_id = ?", {s.user_id("directeur@demo.norvane.test")});
  auto replay = s.post("/api/notifications/read-all", json::object(), token, key(k));
  EXPECT_EQ(replay.body["updated"], 3);
  // Four unread afterwards shows the replay returned the stored count of 3 without running the
  // update again.
  EXPECT_EQ(s.get("/api/notifications", token).body["unreadCount"], 4);
}

TEST(Idempotency, RefusedChangesAreNotStored) {
  TestService s;
  std::string token = s.token_for("directeur@demo.norvane.test");
  std::string k = crypto::uuid_v4();
  std::string id = crypto::uuid_v4();
  // A PATCH without a body on an unknown identifier is a 404, and a refused change must leave no
  // record under its key.
  EXPECT_EQ(s.patch("/api/notifications/" + id, std::nullopt, token, key(k)).status, 404);
  auto stored = s.app().db->query_one("SELECT COUNT(*) AS n FROM idempotency_records WHERE idempotency_key = ?", {k});
  EXPECT_EQ(stored->integer("n"), 0);
}

TEST(Guide, OpensWithATicketAndNotWithout) {
  TestService s;
  auto ticket = s.post("/api/docs/ticket", json::object(), s.token_for("enseignant@demo.norvane.test"));
  // The ticket URL is absolute, so only its path is requested from the local service.
  std::string path = path_of(ticket.body["url"]);
  auto page = s.get(path);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.header("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page.raw.find("Bienvenue dans Norvane"), std::string::npos);
  // Links between pages lead to the guide's own addresses.
  EXPECT_NE(page.raw.find("href=\"/guide/connexion\""), std::string::npos);
  // Opening the guide with a ticket sets an HttpOnly cookie.
  std::string cookie = page.header("Set-Cookie");
  ASSERT_NE(cookie.find("norvane_guide="), std::string::npos);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  // Only the name=value part before the first ';' is kept, so it can be sent back as a Cookie
  // header without the attributes.
  std::string cookie_pair = cookie.substr(0, cookie.find(';'));

  // Later pages open with the cookie alone, without a ticket.
  auto next = s.get("/guide/hors-ligne", "", {{"Cookie", cookie_pair}});
  EXPECT_EQ(next.status, 200);
  EXPECT_NE(next.raw.find("Travailler hors-ligne"), std::string::npos);
  // An unknown page is 404 even with a valid cookie.
  EXPECT_EQ(s.get("/guide/inconnue", "", {{"Cookie", cookie_pair}}).status, 404);

  std::string tampered = path;
  // The third character from the end is swapped between A and B, so the altered ticket always
  // differs from the issued one.
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  // Every case here arrives without a cookie: no ticket, an altered ticket or junk. Each must get
  // 403 and the expired-link page.
  for (const std::string& p : {std::string("/guide"), std::string("/guide/connexion"), tampered,
                               std::string("/guide?ticket=garbage")}) {
    auto refused = s.get(p);
    EXPECT_EQ(refused.status, 403) << p;
    EXPECT_NE(refused.raw.find("Lien expiré"), std::string::npos);
  }
  // An access token is not a guide ticket.
  EXPECT_EQ(s.get("/guide?ticket=" + s.token_for("enseignant@demo.norvane.test")).status, 403);
}

TEST(Cors, AllowListPreflightAndOthers) {
  TestService s([](Settings& settings) { settings.cors_origins = {"norvane://app", "http://localhost:5173"}; });
  auto allowed = s.get("/api/health", "", {{"Origin", "norvane://app"}});
  EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "norvane://app");
  auto other = s.get("/api/health", "", {{"Origin", "https://evil.example"}});
  // An unlisted origin is still answered. It just gets no Access-Control-Allow-Origin header.
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.header("Access-Control-Allow-Origin"), "");

  // A preflight from a listed origin gets 204 with the allowed headers and methods. The request
  // headers are sent in lower case, while the allowed list is checked in its canonical spelling.
  auto preflight = s.request("OPTIONS", "/api/notifications/read-all", std::nullopt,
                             {{"Origin", "http://localhost:5173"},
                              {"Access-Control-Request-Method", "POST"},
                              {"Access-Control-Request-Headers", "authorization,x-idempotency-key"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), "http://localhost:5173");
  std::string allow = preflight.header("Access-Control-Allow-Headers");
  for (auto h : {"Authorization", "Content-Type", "Accept", "X-Idempotency-Key", "X-Device-Token"})
    EXPECT_NE(allow.find(h), std::string::npos) << h;
  EXPECT_NE(preflight.header("Access-Control-Allow-Methods").find("PATCH"), std::string::npos);

  // A preflight from an unlisted origin gets neither header.
  auto refused = s.request("OPTIONS", "/api/health", std::nullopt, {{"Origin", "https://evil.example"}});
  EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), "");
  EXPECT_EQ(refused.header("Access-Control-Allow-Headers"), "");
  // Refusals carry the headers too, so that the client can read the message.
  auto unauthorized = s.get("/api/me/roles", "", {{"Origin", "norvane://app"}});
  EXPECT_EQ(unauthorized.status, 401);
  EXPECT_EQ(unauthorized.header("Access-Control-Allow-Origin"), "norvane://app");
}

TEST(Refusals, UnknownPathsTooLargeBodiesAndBadContentTypes) {
  // The JSON body limit is lowered to 64 KiB, so the 100 KiB username below goes over it and gets
  // 413.
  TestService s([](Settings& settings) { settings.max_json_body_bytes = 64 * 1024; });
  std::string token = s.token_for("directeur@demo.norvane.test");
  // An unknown API path, a path with an extra segment, bare /api and a missing upload all give a
  // JSON 404 with a message, not the web client.
  for (std::string path : {"/api/nope", "/api/notifications/a/b", "/api", "/uploads/none.pdf"}) {
    auto a = s.get(path, token);
    EXPECT_EQ(a.status, 404) << path;
    EXPECT_TRUE(a.body.contains("message")) << path;
  }
  // A method not registered for an existing path is answered 404.
  EXPECT_EQ(s.request("DELETE", "/api/health").status, 404);
  auto big = s.raw_post("/api/login", "{\"username\":\"" + std::string(100 * 1024, 'a') + "\"}", "application/json");
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(big.body["message"], "La requête est trop volumineuse.");
  // A form-encoded body is refused with 400, while application/ld+json is accepted as JSON.
  auto form = s.raw_post("/api/docs/ticket", "a=b", "application/x-www-form-urlencoded", bearer(token));
  EXPECT_EQ(form.status, 400);
  auto ld = s.raw_post("/api/notifications/read-all", "{}", "application/ld+json", bearer(token));
  EXPECT_EQ(ld.status, 200);
}

TEST(StaticClient, ServesFilesAndFallsBackToIndex) {
  TempDir client;
  std::filesystem::create_directories(client.path() / "assets");
  std::ofstream(client.path() / "index.html") << "<!doctype html><div id=root></div>";
  std::ofstream(client.path() / "assets" / "index-abc123.js") << "console.log(1)";
  std::ofstream(client.path() / "sw.js") << "self.x=1";
  // The lambda captures client by reference. client is declared before s, so the folder outlives
  // the service.
  TestService s([&](Settings& settings) { settings.client_dir = client.path(); });

  struct Case {
    std::string path;
    int status;
    std::string body_start;
    std::string cache;
  };
  // Client paths fall back to index.html with no-cache. Hashed assets are cached for a year as
  // immutable, and sw.js is revalidated. A missing file under /assets is 404 rather than the
  // index. A parent-directory path only reaches the index. Unknown /api and /uploads paths get a
  // JSON 404, which starts with "{".
  std::vector<Case> cases = {
      {"/", 200, "<!doctype html>", "no-cache"},
      {"/dashboard", 200, "<!doctype html>", "no-cache"},
      {"/enseignant/classes", 200, "<!doctype html>", "no-cache"},
      {"/reset-password/abc", 200, "<!doctype html>", "no-cache"},
      {"/assets/index-abc123.js", 200, "console.log", "public, max-age=31536000, immutable"},
      {"/sw.js", 200, "self.x", "no-cache"},
      {"/assets/missing.js", 404, "", ""},
      {"/../../etc/passwd", 200, "<!doctype html>", "no-cache"},
      {"/api/unknown", 404, "{", ""},
      {"/uploads/x.pdf", 404, "{", ""},
  };
  for (const auto& c : cases) {
    auto a = s.get(c.path);
    EXPECT_EQ(a.status, c.status) << c.path;
    // An empty body_start or cache value means that part is not checked.
    if (!c.body_start.empty()) { EXPECT_EQ(a.raw.rfind(c.body_start, 0), 0u) << c.path << ": " << a.raw.substr(0, 40); }
    if (!c.cache.empty()) { EXPECT_EQ(a.header("Cache-Control"), c.cache) << c.path; }
  }
  EXPECT_NE(s.get("/assets/index-abc123.js").header("Content-Type").find("javascript"), std::string::npos);
  // HEAD gets the status of the fallback page but no body.
  auto head = s.request("HEAD", "/dashboard");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.raw.empty());
}

// With an empty client folder, "/" still answers 200 with a page saying the client is not built.
TEST(StaticClient, SaysWhenTheClientIsNotBuilt) {
  TempDir empty;
  TestService s([&](Settings& settings) { settings.client_dir = empty.path(); });
  auto a = s.get("/");
  EXPECT_EQ(a.status, 200);
  EXPECT_NE(a.raw.find("client web n'est pas construit"), std::string::npos);
}

// Files are served from uploads inside the data directory. A parent-directory path, written
// plainly or percent-encoded, is 404.
TEST(Uploads, ServesStoredFilesOnlyFromTheUploadsFolder) {
  TestService s;
  std::filesystem::create_directories(s.data_dir() / "uploads" / "payroll");
  std::ofstream(s.data_dir() / "uploads" / "payroll" / "etat.pdf") << "%PDF-1.4";
  auto a = s.get("/uploads/payroll/etat.pdf");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.header("Content-Type"), "application/pdf");
  EXPECT_EQ(a.header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(s.get("/uploads/../norvane.db").status, 404);
  EXPECT_EQ(s.get("/uploads/%2e%2e/norvane.db").status, 404);
}

// Uploaded files are never live content of the application's origin: only PDF, PNG and
// JPEG, recognised by their content, are shown inline; the rest is a sandboxed download.
TEST(Uploads, OnlyPdfAndImagesAreShownInline) {
  // fake.pdf has HTML content, so it is downloaded despite its .pdf name. The type is judged by
  // the content, not by the extension.
  TestService s;
  auto dir = s.data_dir() / "uploads";
  std::filesystem::create_directories(dir);
  struct Case {
    std::string name;
    std::string content;
    std::string inline_type;  // empty: served as an attachment
  };
  const std::vector<Case> cases = {
      {"x.pdf", "%PDF-1.7\n", "application/pdf"},
      {"x.png", std::string("\x89PNG\r\n\x1a\n", 8) + "data", "image/png"},
      {"x.jpg", "\xff\xd8\xff\xe0" "data", "image/jpeg"},
      {"x.html", "<html><script>alert(1)</script></html>", ""},
      {"x.svg", "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>", ""},
      {"fake.pdf", "<html><script>alert(1)</script></html>", ""},
      {"x.txt", "bonjour", ""},
  };
  for (const auto& c : cases) {
    // Binary mode writes the signature bytes unchanged. Each file is written just before it is
    // fetched.
    std::ofstream(dir / c.name, std::ios::binary) << c.content;
    auto a = s.get("/uploads/" + c.name);
    ASSERT_EQ(a.status, 200) << c.name;
    EXPECT_EQ(a.header("X-Content-Type-Options"), "nosniff") << c.name;
    // A download gets a generic type, an attachment disposition and a sandbox policy.
    if (c.inline_type.empty()) {
      EXPECT_EQ(a.header("Content-Type"), "application/octet-stream") << c.name;
      EXPECT_EQ(a.header("Content-Disposition"), "attachment") << c.name;
      EXPECT_EQ(a.header("Content-Security-Policy"), "sandbox") << c.name;
    } else {
      EXPECT_EQ(a.header("Content-Type"), c.inline_type) << c.name;
      EXPECT_EQ(a.header("Content-Disposition"), "inline") << c.name;
    }
  }
}

// The database and the data directory's folders are private to the service's user.
TEST(DataDirectory, DatabaseAndFoldersArePrivate) {
  TempDir dir;
  Settings settings;
  settings.data_dir = dir.path();
  // A random signing secret of 48 characters is enough to construct App here.
  settings.jwt_secret = crypto::random_token(48);
  {
    // App lives in an inner scope, so it is destroyed before the TempDir declared above it.
    App app(settings);
    // A write makes sure the database file exists on disk before its mode is read.
    app.db->write([&] { app.db->execute("CREATE TABLE IF NOT EXISTS probe (x INTEGER)"); });
    namespace fs = std::filesystem;
    // Only the permission bits are compared, masked with perms::all.
    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(dir.path() / "norvane.db"), fs::perms::owner_read | fs::perms::owner_write);
    // The WAL file exists only in some journal states, so it is checked only when present.
    if (fs::exists(dir.path() / "norvane.db-wal")) {
      EXPECT_EQ(mode(dir.path() / "norvane.db-wal"), fs::perms::owner_read | fs::perms::owner_write);
    }
    // Each folder must be owner-only (rwx for the owner, nothing for others).
    for (const char* sub : {"uploads", "outbox", "secrets"})
      EXPECT_EQ(mode(dir.path() / sub), fs::perms::owner_all) << sub;
  }
}

}  // namespace service_http_test
