/*
 * Tests make_settings, which builds the desktop app's settings from build information and an
 * optional service URL override, and content_security_policy. A null override keeps the build's
 * URL, and a given one is trimmed and checked. The chosen base URL then sets the update endpoint
 * and the origin that the policy lets the page connect to and load images from.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "settings.hpp"

using namespace norvane::shell;

namespace {

const BuildInfo kInfo{"0.2.2", "a2V5", "http://127.0.0.1:8080", "", false};

TEST(Settings, BuildDefaults) {
  const AppSettings s = make_settings(kInfo, nullptr);
  EXPECT_EQ(s.product_name, "Norvane");
  EXPECT_EQ(s.identifier, "com.vestra.norvane");
  EXPECT_EQ(s.version, "0.2.2");
  EXPECT_EQ(s.window.label, "main");
  EXPECT_EQ(s.window.title, "Norvane - Gestion complète de votre établissement scolaire !");
  EXPECT_EQ(s.window.width, 1440);
  EXPECT_EQ(s.window.height, 900);
  EXPECT_EQ(s.window.min_width, 1024);
  EXPECT_EQ(s.window.min_height, 700);
  EXPECT_EQ(s.service_base_url, "http://127.0.0.1:8080");
  EXPECT_EQ(s.updater_endpoint, "http://127.0.0.1:8080/releases/latest.json");
  EXPECT_TRUE(s.dev_server_url.empty());
}

struct OverrideCase {
  const char* env;
  const char* base_url;
  const char* endpoint;
};

class ServiceUrlOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(ServiceUrlOverride, ReachesEndpointAndPolicy) {
  const auto& c = GetParam();
  const AppSettings s = make_settings(kInfo, c.env);
  EXPECT_EQ(s.service_base_url, c.base_url);
  EXPECT_EQ(s.updater_endpoint, c.endpoint);
  EXPECT_NE(s.content_security_policy.find("connect-src 'self' " + url_origin(c.base_url) + ";"), std::string::npos);
  EXPECT_NE(s.content_security_policy.find("img-src 'self' data: blob: " + url_origin(c.base_url) + ";"),
            std::string::npos);
}

// An empty override falls back to the build URL. Surrounding spaces and trailing slashes are
// trimmed while a path is kept, and the endpoint is that base plus /releases/latest.json.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceUrlOverride,
    ::testing::Values(
        OverrideCase{"", "http://127.0.0.1:8080", "http://127.0.0.1:8080/releases/latest.json"},
        OverrideCase{"http://localhost:9123", "http://localhost:9123", "http://localhost:9123/releases/latest.json"},
        OverrideCase{"https://ecole.example/", "https://ecole.example", "https://ecole.example/releases/latest.json"},
        OverrideCase{" https://ecole.example:8443/norvane// ", "https://ecole.example:8443/norvane",
                     "https://ecole.example:8443/norvane/releases/latest.json"}));

TEST(Settings, RejectsUnusableServiceUrls) {
  // Refused are other schemes, a missing scheme, an empty host, spaces, a query, and quote or
  // semicolon characters that could end a policy directive.
  for (const char* bad : {"ftp://x", "127.0.0.1:8080", "http://", "http://a b", "http://x/?q=1", "http://x/'; script-src *"}) {
    EXPECT_THROW(make_settings(kInfo, bad), std::invalid_argument) << bad;
  }
}

TEST(Settings, ContentSecurityPolicyDirectives) {
  // Only the origin enters the policy: the /base path is dropped from the connect-src and img-src
  // sources.
  EXPECT_EQ(content_security_policy("https://api.ecole.example/base"),
            "default-src 'self'; "
            "connect-src 'self' https://api.ecole.example; "
            "font-src 'self' data: https://fonts.gstatic.com; "
            "img-src 'self' data: blob: https://api.ecole.example; "
            "script-src 'self'; "
            "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com");
}

}  // namespace
