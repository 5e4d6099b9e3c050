// The parents' pure rules: the service's mail domain, internal addresses and kinds.
#include <gtest/gtest.h>

#include "parents/rules.hpp"

namespace parents_rules_test {

namespace parents = norvane::parents;

TEST(ParentRules, MailDomainIsTheHostOfTheBaseUrl) {
  struct Case {
    const char* url;
    const char* domain;
  };
  const Case cases[] = {
      {"https://ecole.norvane.bj", "ecole.norvane.bj"},
      {"https://Ecole.Norvane.BJ:8443/api/", "ecole.norvane.bj"},
      {"http://user:secret@norvane.bj/x?y#z", "norvane.bj"},
      {"http://127.0.0.1:8080", "127.0.0.1"},
      {"http://[::1]:8080", "[::1]"},
      {"norvane.bj.", "norvane.bj"},
      {"", "localhost"},
      {"https://", "localhost"},
  };
  for (const auto& c : cases) EXPECT_EQ(parents::mail_domain(c.url), c.domain) << c.url;
}

TEST(ParentRules, InternalAddressesAreThoseOfTheServiceDomain) {
  const std::string address = parents::internal_address("3F2A-77", "ecole.norvane.bj");
  EXPECT_EQ(address, "parent-3f2a-77@ecole.norvane.bj");
  struct Case {
    const char* email;
    bool internal;
  };
  const Case cases[] = {
      {"parent-3f2a-77@ecole.norvane.bj", true},
      {"Parent-X@ECOLE.norvane.bj", true},
      {"mere@exemple.bj", false},
      {"direction@ecole.norvane.bj", false},
      {"a@ecole.norvane.bj.evil.com", false},
      {"a@sub.ecole.norvane.bj", false},
      {"no-at-sign", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parents::is_internal_address(c.email, "ecole.norvane.bj"), c.internal) << c.email;
}

TEST(ParentRules, KindsAndTheirLabels) {
  EXPECT_EQ(parents::kind_of(" Tuteur "), std::optional<std::string>("tuteur"));
  EXPECT_EQ(parents::kind_of("PARENT"), std::optional<std::string>("parent"));
  EXPECT_EQ(parents::kind_of("oncle"), std::nullopt);
  EXPECT_EQ(parents::kind_label("tuteur"), "Tuteur");
  EXPECT_EQ(parents::kind_label("parent"), "Parent");
}

}  // namespace parents_rules_test
