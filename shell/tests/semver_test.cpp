/*
 * Checks is_newer_version and parse_semver against semantic version precedence. Only a strictly
 * greater candidate counts as newer, and a candidate that fails to parse is never offered.
 */
#include <gtest/gtest.h>

#include "semver.hpp"

using namespace norvane::shell;

namespace {

struct NewerCase {
  const char* candidate;
  const char* current;
  bool newer;
};

class NewerVersions : public ::testing::TestWithParam<NewerCase> {};

TEST_P(NewerVersions, OnlyStrictlyGreaterIsOffered) {
  const auto& c = GetParam();
  EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
}

// Numbers compare as numbers, so 0.10.0 beats 0.9.9, and a release beats its own prerelease.
// Numeric prerelease parts compare numerically, so rc.10 beats rc.2; a word beats a number, and a
// longer list wins when the shared parts agree. Build metadata is ignored and a leading v is
// accepted. A missing patch, a non-numeric or zero-padded part, empty text or a trailing hyphen is
// refused.
INSTANTIATE_TEST_SUITE_P(Table, NewerVersions,
                         ::testing::Values(NewerCase{"0.2.3", "0.2.2", true},
                                           NewerCase{"0.2.2", "0.2.2", false},
                                           NewerCase{"0.2.1", "0.2.2", false},
                                           NewerCase{"0.10.0", "0.9.9", true},
                                           NewerCase{"1.0.0", "0.99.99", true},
                                           NewerCase{"0.2.10", "0.2.9", true},
                                           NewerCase{"v0.3.0", "0.2.2", true},
                                           NewerCase{"0.3.0-beta.1", "0.2.2", true},
                                           NewerCase{"0.3.0-beta.1", "0.3.0", false},
                                           NewerCase{"0.3.0", "0.3.0-rc.1", true},
                                           NewerCase{"0.3.0-rc.2", "0.3.0-rc.10", false},
                                           NewerCase{"0.3.0-rc.10", "0.3.0-rc.2", true},
                                           NewerCase{"0.3.0-rc", "0.3.0-1", true},
                                           NewerCase{"0.3.0-rc.1.1", "0.3.0-rc.1", true},
                                           NewerCase{"0.2.2+build.7", "0.2.2", false},
                                           NewerCase{"0.3", "0.2.2", false},
                                           NewerCase{"0.3.x", "0.2.2", false},
                                           NewerCase{"03.0.0", "0.2.2", false},
                                           NewerCase{"", "0.2.2", false},
                                           NewerCase{"1.0.0-", "0.2.2", false}));

// Build metadata after + is dropped and the prerelease is split on dots into its identifiers.
TEST(SemVer, ParsesParts) {
  auto v = parse_semver("1.20.300-alpha.7+sha.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 20u);
  EXPECT_EQ(v->patch, 300u);
  EXPECT_EQ(v->prerelease, (std::vector<std::string>{"alpha", "7"}));
}

}  // namespace
