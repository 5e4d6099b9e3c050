// Demo payment settings: the first school has one bank account for transfers; no online
// provider is set up (their keys belong to the school), so all of them stay off.
#include "payment_settings/storage.hpp"
#include "seed/demo.hpp"

namespace norvane::payment_settings {

void register_seed(seed::SeedPlan& plan) {
  plan.add({"bank-accounts", {"schools"}, [](seed::DemoRun& run) {
              insert_bank_account(run.db, {"", seed::demo_school_id(run.db, seed::kFirstSchoolName), "Ecobank Bénin",
                                           "Complexe Scolaire Les Lauréats", "BJ0610100100100200300400",
                                           "BJ66 BJ061 01001 00100200300 400", "ECOCBJBJ"});
            }});
}

}  // namespace norvane::payment_settings
