/*
 * Tests parse_release_manifest, which reads an update manifest from JSON, and platform_release,
 * which picks one platform's download entry from it. Parsing needs a string semantic version and a
 * platforms object. It reads a missing notes or pub_date as an empty string, refuses wrongly typed
 * fields with std::runtime_error and keeps the whole parsed object in raw. A platform entry is
 * usable only under its exact key, as an object with a non-empty url and a signature.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "release_manifest.hpp"

using namespace norvane::shell;

namespace {

TEST(ReleaseManifest, ReadsFieldsAndKeepsTheWholeRecord) {
  const auto m = parse_release_manifest(R"({
    "version": "0.3.0", "notes": "Corrections", "pub_date": "2025-01-02T10:00:00Z",
    "platforms": {"linux-x86_64": {"url": "http://s/releases/a", "signature": "c2ln"}},
    "extra": 1})");
  EXPECT_EQ(m.version, "0.3.0");
  EXPECT_EQ(m.notes, "Corrections");
  EXPECT_EQ(m.pub_date, "2025-01-02T10:00:00Z");
  // Keys with no field of their own are still reachable through raw.
  EXPECT_EQ(m.raw.at("extra"), 1);
  const auto p = platform_release(m, "linux-x86_64");
  EXPECT_EQ(p.url, "http://s/releases/a");
  EXPECT_EQ(p.signature, "c2ln");
}

TEST(ReleaseManifest, OptionalFieldsMayBeAbsent) {
  const auto m = parse_release_manifest(R"({"version": "1.0.0", "platforms": {}})");
  EXPECT_EQ(m.notes, "");
  EXPECT_EQ(m.pub_date, "");
}

class BadManifests : public ::testing::TestWithParam<const char*> {};

TEST_P(BadManifests, AreRefused) { EXPECT_THROW(parse_release_manifest(GetParam()), std::runtime_error); }

// Refused are empty and non-JSON text, a top-level array, a missing, numeric or non-semantic
// version, missing or array-typed platforms, and non-string notes.
INSTANTIATE_TEST_SUITE_P(Table, BadManifests,
                         ::testing::Values("", "not json", "[]", R"({"platforms": {}})",
                                           R"({"version": 3, "platforms": {}})",
                                           R"({"version": "next", "platforms": {}})",
                                           R"({"version": "1.0.0"})",
                                           R"({"version": "1.0.0", "platforms": []})",
                                           R"({"version": "1.0.0", "notes": 5, "platforms": {}})"));

struct PlatformCase {
  const char* platforms;
  const char* key;
  bool usable;
};

class PlatformEntries : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformEntries, NeedTheirKeyUrlAndSignature) {
  const auto& c = GetParam();
  const auto m = parse_release_manifest(std::string(R"({"version": "1.0.0", "platforms": )") + c.platforms + "}");
  if (c.usable) {
    EXPECT_NO_THROW(platform_release(m, c.key));
  } else {
    EXPECT_THROW(platform_release(m, c.key), std::runtime_error);
  }
}

// A key that only starts with the wanted one, like linux-x86_64-deb, does not match, and an entry
// given as a bare string is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformEntries,
    ::testing::Values(
        PlatformCase{R"({"linux-x86_64": {"url": "u", "signature": "s"}})", "linux-x86_64", true},
        PlatformCase{R"({"linux-x86_64-deb": {"url": "u", "signature": "s"}})", "linux-x86_64", false},
        PlatformCase{R"({"windows-x86_64": {"url": "u", "signature": "s"}})", "linux-x86_64", false},
        PlatformCase{R"({"linux-x86_64": {"signature": "s"}})", "linux-x86_64", false},
        PlatformCase{R"({"linux-x86_64": {"url": "u"}})", "linux-x86_64", false},
        PlatformCase{R"({"linux-x86_64": {"url": "", "signature": "s"}})", "linux-x86_64", false},
        PlatformCase{R"({"linux-x86_64": "u"})", "linux-x86_64", false}));

// On other targets only a non-empty key is required, since its exact text is not pinned here.
TEST(ReleaseManifest, ThisBuildsPlatformKey) {
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(current_platform_key(), "linux-x86_64");
#else
  EXPECT_NE(current_platform_key(), "");
#endif
}

}  // namespace
