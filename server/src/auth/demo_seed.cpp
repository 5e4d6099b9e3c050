// Demo accounts: one per role in the first school, a teacher who also directs, and a
// director of both schools. Their passwords are printed once by `seed-demo`.
#include <future>

#include "auth/accounts.hpp"
#include "auth/passwords.hpp"
#include "auth/roles.hpp"
#include "seed/demo.hpp"
#include "util/clock.hpp"

namespace norvane::auth {

namespace {
struct DemoPerson {
  const char* email;
  const char* npi;
  const char* firstname;
  const char* lastname;
  std::vector<std::string> roles;
};

const std::vector<DemoPerson>& demo_people() {
  auto r = [](std::string_view role) { return std::string(role); };
  static const std::vector<DemoPerson> people = {
      {"directeur@demo.norvane.test", "1020304001", "Étienne", "Dossou", {r(ROLE_DIRECTOR)}},
      {"censeur@demo.norvane.test", "1020304002", "Mireille", "Agossou", {r(ROLE_DEAN)}},
      {"comptable@demo.norvane.test", "1020304003", "Rodrigue", "Hounkpatin", {r(ROLE_ACCOUNTANT)}},
      {"secretaire@demo.norvane.test", "1020304004", "Clarisse", "Ahouansou", {r(ROLE_SECRETARY)}},
      {"surveillant@demo.norvane.test", "1020304005", "Fabrice", "Zinsou", {r(ROLE_SUPERVISOR)}},
      {"caissier@demo.norvane.test", "1020304006", "Aurélie", "Gbaguidi", {r(ROLE_CASHIER)}},
      {"enseignant@demo.norvane.test", "1020304007", "Hervé", "Kpadonou", {r(ROLE_TEACHER)}},
      {"prof-directeur@demo.norvane.test", "1020304008", "Sylvie", "Tossou", {r(ROLE_TEACHER), r(ROLE_DIRECTOR)}},
  };
  return people;
}

void seed_accounts(seed::DemoRun& run) {
  const auto& people = demo_people();
  std::vector<std::string> passwords;
  for (std::size_t i = 0; i < people.size(); ++i)
    passwords.push_back(run.password ? *run.password : seed::random_password());
  // argon2id is slow by design: the hashes are computed in parallel.
  std::vector<std::future<std::string>> hashes;
  for (const auto& pw : passwords) hashes.push_back(std::async(std::launch::async, [pw] { return hash_password(pw); }));

  const std::string first = seed::demo_school_id(run.db, seed::kFirstSchoolName);
  const std::string second = seed::demo_school_id(run.db, seed::kSecondSchoolName);
  const std::string now = clock::now_iso();
  for (std::size_t i = 0; i < people.size(); ++i) {
    const auto& p = people[i];
    std::string user_id = create_account(run.db, {p.email, std::string(p.npi), p.firstname, p.lastname, hashes[i].get()});
    add_membership(run.db, user_id, first, p.roles, now);
    // The director joined the second school later: the first one stays their default.
    if (std::string(p.email) == "directeur@demo.norvane.test")
      add_membership(run.db, user_id, second, {std::string(ROLE_DIRECTOR)}, clock::iso_utc(clock::now_seconds() + 60));
    run.accounts.push_back({p.email, p.npi, passwords[i], p.roles});
  }
}
}  // namespace

void register_seed(seed::SeedPlan& plan) { plan.add({"accounts", {"schools"}, seed_accounts}); }

}  // namespace norvane::auth
