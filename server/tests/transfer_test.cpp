// Moving a school from SQLite to PostgreSQL: the demo copied by `transfer` reads the same
// through the API on both engines; a non-empty target is refused (the pg. run only).
#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands.hpp"
#include "test_service.hpp"

namespace transfer_test {

using namespace norvane;
using namespace norvane::testing;

TEST(TransferOnPostgres, TheDemoReadsIdenticallyThroughTheApiAfterTheCopy) {
  TempDir source;
  std::filesystem::copy_file(seeded_template(), source.path() / "norvane.db");
  TestPgDatabase target;
  std::ostringstream out;
  ASSERT_EQ(cli::transfer(source.path().string(), target.url(), out), 0) << out.str();
  for (const char* table : {"users :", "notifications :", "memberships :", "academic_years :"})
    EXPECT_NE(out.str().find(table), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find(target.url()), std::string::npos) << "the password is never printed";
  // A second copy into the now filled database is refused and changes nothing.
  std::ostringstream again;
  EXPECT_EQ(cli::transfer(source.path().string(), target.url(), again), 2);

  auto on = [&](const std::string& db_url) {
    return [db_url, dir = source.path()](Settings& s) { s.db_url = db_url; };
  };
  TestService sqlite(on("sqlite:" + (source.path() / "norvane.db").string()));
  TestService postgres(on(target.url()));
  struct Read {
    const char* account;
    std::string path;
  };
  std::string school = sqlite.school_id("Collège Saint-Michel");
  std::vector<Read> reads = {
      {"directeur@demo.norvane.test", "/api/me/roles"},
      {"directeur@demo.norvane.test", "/api/notifications?limit=100"},
      {"directeur@demo.norvane.test", "/api/notifications?page=2&limit=3"},
      {"directeur@demo.norvane.test", "/api/academic-years"},
      {"directeur@demo.norvane.test", "/api/dashboard/director"},
      {"directeur@demo.norvane.test", "/api/dashboard/director?schoolId=" + school},
      {"enseignant@demo.norvane.test", "/api/dashboard/teacher"},
      {"enseignant@demo.norvane.test", "/api/notifications"},
      {"prof-directeur@demo.norvane.test", "/api/me/roles"},
  };
  for (const auto& r : reads) {
    auto a = sqlite.get(r.path, sqlite.token_for(r.account));
    auto b = postgres.get(r.path, postgres.token_for(r.account));
    EXPECT_EQ(a.status, 200) << r.path;
    EXPECT_EQ(a.status, b.status) << r.path;
    EXPECT_EQ(a.body, b.body) << r.account << " " << r.path;
  }
}

}  // namespace transfer_test
