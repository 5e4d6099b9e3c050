// HTTPS served by the service itself, with a certificate made for the test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "raw_http.hpp"
#include "test_service.hpp"

namespace tls_http_test {

using namespace norvane;
using namespace norvane::testing;

TEST(Https, ServesTheApiOverTlsAndNothingInTheClear) {
  TempDir keys;
  auto cert = keys.path() / "cert.pem";
  auto key = keys.path() / "key.pem";
  std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout '" +
                        key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  TestService s([&](Settings& settings) {
    settings.tls_cert = cert;
    settings.tls_key = key;
  });
  httplib::SSLClient client("127.0.0.1", s.port());
  client.set_ca_cert_path(cert.string().c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(5);
  auto health = client.Get("/api/health");
  ASSERT_TRUE(health) << httplib::to_string(health.error());
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, R"({"status":"ok"})");
  std::string token = s.token_for("directeur@demo.norvane.test");
  auto roles = client.Get("/api/me/roles", {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(roles);
  EXPECT_EQ(roles->status, 200);
  // The same keep-alive connection serves several requests.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Get("/api/health")->status, 200);

  // Plain HTTP on the HTTPS port gets no answer of the API.
  RawConnection plain(s.port());
  plain.send("GET /api/health HTTP/1.1\r\nHost: t\r\n\r\n");
  auto answer = plain.read_answer(std::chrono::milliseconds(3000));
  EXPECT_FALSE(answer && answer->status == 200);
}

}  // namespace tls_http_test
