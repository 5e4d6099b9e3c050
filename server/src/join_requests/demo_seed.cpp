// Demo join requests: two people waiting to join the first school, one as a teacher and
// one as a secretary. Their accounts get passwords nobody knows.
#include "auth/accounts.hpp"
#include "auth/passwords.hpp"
#include "auth/roles.hpp"
#include "join_requests/storage.hpp"
#include "seed/demo.hpp"

namespace norvane::join_requests {

// Registers the "join-requests" demo step, declared to build on "accounts" so the plan runs it
// after that step.
void register_seed(seed::SeedPlan& plan) {
  plan.add({"join-requests", {"accounts"}, [](seed::DemoRun& run) {
              struct Requester {
                const char* email;
                const char* firstname;
                const char* lastname;
                std::string_view role;
                const char* message;
              };
              // A null message stands for a request sent without one; the second requester has
              // none.
              const Requester requesters[] = {
                  {"romuald.sagbo@demo.norvane.test", "Romuald", "Sagbo", auth::ROLE_TEACHER,
                   "Professeur de mathématiques, disponible dès la rentrée."},
                  {"nadege.houessou@demo.norvane.test", "Nadège", "Houessou", auth::ROLE_SECRETARY, nullptr},
              };
              // Both requests go to the demo school named kFirstSchoolName, looked up in this
              // run's database.
              const std::string school = seed::demo_school_id(run.db, seed::kFirstSchoolName);
              for (const auto& r : requesters) {
                // Each requester gets a new account whose password is random and kept only as a
                // hash, so nobody can sign in with it.
                auto user = auth::create_account(
                    run.db, {r.email, std::nullopt, r.firstname, r.lastname, auth::hash_password(seed::random_password())});
                // The role goes in as a one-element list, and a null message is passed as nullopt
                // rather than as an empty string.
                create_request(run.db, school, user, {std::string(r.role)},
                               r.message ? std::optional<std::string>(r.message) : std::nullopt);
              }
            }});
}

}  // namespace norvane::join_requests
