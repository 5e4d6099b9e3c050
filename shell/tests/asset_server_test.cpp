/*
 * Tests AssetServer against a fixed embedded table. The tests check which entry each request is
 * served from and its content type, and that the policy is attached to HTML only. They also check
 * the order of the fallback log messages, the table's sort and size rules, the 404 on an empty
 * table, and how request paths are normalised before lookup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_server.hpp"
#include "embedded_table.hpp"

namespace norvane::shell {
extern const EmbeddedTable kFixtureTable;
}

using namespace norvane::shell;

namespace {

// A short, recognisable policy, so the tests can tell whether the server copied it onto an answer.
constexpr const char* kPolicy = "default-src 'self'";

struct LookupCase {
  const char* request;
  const char* served;
  const char* content_type;
};

class AssetServerLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(AssetServerLookup, ServesTheRightEntryWithItsType) {
  const auto& c = GetParam();
  AssetServer server(kFixtureTable, kPolicy);
  const AssetAnswer answer = server.answer(c.request);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.served_path, c.served) << "request " << c.request;
  EXPECT_EQ(answer.content_type, c.content_type) << "request " << c.request;
  const bool html = std::string(c.content_type) == "text/html";
  // HTML answers carry the policy given to the server, and every other type gets an empty one.
  EXPECT_EQ(answer.content_security_policy, html ? kPolicy : "") << "CSP only on HTML, request " << c.request;
}

// Covers the root; extensionless pages resolved to ".html" or "/index.html"; unknown routes and
// missing chunks falling back to "/index.html"; query and fragment cut off; a type not taken from
// the extension ("disguised.dat" as image/png); unknown or absent extensions as octet-stream; and
// "%2F" decoded to '/'.
INSTANTIATE_TEST_SUITE_P(
    Table, AssetServerLookup,
    ::testing::Values(
        LookupCase{"", "/index.html", "text/html"},
        LookupCase{"/", "/index.html", "text/html"},
        LookupCase{"/index.html", "/index.html", "text/html"},
        LookupCase{"/about", "/about.html", "text/html"},
        LookupCase{"/docs", "/docs/index.html", "text/html"},
        LookupCase{"/docs/", "/docs/index.html", "text/html"},
        LookupCase{"/enseignant/dashboard", "/index.html", "text/html"},
        LookupCase{"/inscriptions/3f0c9a1e-1111-4c2d-9f00-abcdefabcdef", "/index.html", "text/html"},
        LookupCase{"/caisse/scolarites?page=2#haut", "/index.html", "text/html"},
        LookupCase{"/assets/missing-chunk-0000.js", "/index.html", "text/html"},
        LookupCase{"/assets/app-1a2b3c.js", "/assets/app-1a2b3c.js", "text/javascript"},
        LookupCase{"/assets/style-9f8e.css?v=1", "/assets/style-9f8e.css", "text/css"},
        LookupCase{"/favicons/icon.svg", "/favicons/icon.svg", "image/svg+xml"},
        LookupCase{"/favicons/dot.png", "/favicons/dot.png", "image/png"},
        LookupCase{"/favicons/favicon.ico", "/favicons/favicon.ico", "image/x-icon"},
        LookupCase{"/images/photo.webp", "/images/photo.webp", "image/webp"},
        LookupCase{"/images/photo.jpg", "/images/photo.jpg", "image/jpeg"},
        LookupCase{"/files/disguised.dat", "/files/disguised.dat", "image/png"},
        LookupCase{"/files/info.json", "/files/info.json", "application/json"},
        LookupCase{"/manifest.webmanifest", "/manifest.webmanifest", "application/manifest+json"},
        LookupCase{"/files/blob.xyz", "/files/blob.xyz", "application/octet-stream"},
        LookupCase{"/files/notes", "/files/notes", "application/octet-stream"},
        LookupCase{"/files%2Finfo.json", "/files/info.json", "application/json"}));

TEST(AssetServer, AnswersTheDecompressedBytes) {
  AssetServer server(kFixtureTable, kPolicy);
  EXPECT_EQ(server.answer("/assets/app-1a2b3c.js").body, "console.log(\"app\");\n");
  // A client route falls back to index.html, whose body holds the root element.
  EXPECT_NE(server.answer("/inscriptions").body.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(AssetServer, LogsEachFallbackStepInOrder) {
  std::vector<std::string> logged;
  AssetServer server(kFixtureTable, kPolicy, [&](const std::string& m) { logged.push_back(m); });

  // Fallbacks are tried as NAME.html, then NAME/index.html, then index.html, logging one line each
  // with the path shown without its leading slash.
  server.answer("/caisse/scolarites");
  EXPECT_EQ(logged, (std::vector<std::string>{
                        "Asset `caisse/scolarites` not found; fallback to caisse/scolarites.html",
                        "Asset `caisse/scolarites` not found; fallback to caisse/scolarites/index.html",
                        "Asset `caisse/scolarites` not found; fallback to index.html"}));

  logged.clear();
  server.answer("/about");
  EXPECT_EQ(logged, (std::vector<std::string>{"Asset `about` not found; fallback to about.html"}));

  logged.clear();
  server.answer("/assets/app-1a2b3c.js");
  // A direct hit logs nothing.
  EXPECT_TRUE(logged.empty());
}

TEST(AssetServer, TableIsSortedAndCompressed) {
  AssetServer server(kFixtureTable, kPolicy);
  // More than ten entries, so the pairwise checks below cover a real table.
  ASSERT_GT(kFixtureTable.count, 10u);
  for (size_t i = 1; i < kFixtureTable.count; ++i) {
    // Strictly ascending order also means no path appears twice.
    EXPECT_LT(std::string(kFixtureTable.files[i - 1].path), std::string(kFixtureTable.files[i].path));
  }
  for (size_t i = 0; i < kFixtureTable.count; ++i) {
    const auto& f = kFixtureTable.files[i];
    EXPECT_EQ(f.path[0], '/');
    // read decompresses an entry, and the result must match the recorded size.
    EXPECT_EQ(server.read(f).size(), f.size) << f.path;
  }
}

TEST(AssetServer, EmptyTableAnswersNotFound) {
  // The array holds one entry but the table's count is 0, so the server must not look past count.
  static const EmbeddedFile none[1] = {{"/only.txt", 0, 0, 0}};
  const EmbeddedTable empty{none, 0, nullptr};
  AssetServer server(empty, kPolicy);
  const AssetAnswer answer = server.answer("/anything");
  EXPECT_EQ(answer.status, 404);
  // A not-found answer carries no policy.
  EXPECT_TRUE(answer.content_security_policy.empty());
}

struct PathCase {
  const char* request;
  const char* normalised;
};

class RequestPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(RequestPaths, Normalise) { EXPECT_EQ(normalise_request_path(GetParam().request), GetParam().normalised); }

// Leading and trailing slashes go, escapes are decoded, and query and fragment are cut. A
// malformed escape such as "%zz" or a truncated "%2" is kept as written.
INSTANTIATE_TEST_SUITE_P(Table, RequestPaths,
                         ::testing::Values(PathCase{"", ""}, PathCase{"/", ""}, PathCase{"///", ""},
                                           PathCase{"/a/b/", "a/b"}, PathCase{"/a%20b", "a b"},
                                           PathCase{"/a?x=1", "a"}, PathCase{"/a#top", "a"},
                                           PathCase{"/bad%zz", "bad%zz"}, PathCase{"/end%2", "end%2"}));

}  // namespace
