// Demo notifications: a welcome for everyone and a few that fit each person's area,
// some already read, spread over the last week.
#include "auth/access.hpp"
#include "auth/roles.hpp"
#include "notifications/storage.hpp"
#include "seed/demo.hpp"
#include "util/clock.hpp"

namespace norvane::notifications {

namespace {
// One seeded notification before it has a recipient or a timestamp: `link` is appended to the area
// prefix, `days_ago` is taken off the current time, and `read` sets read_at to the creation time.
struct DemoNotification {
  const char* type;
  const char* title;
  const char* message;
  const char* link;  // relative to the person's area; nullptr for none
  int days_ago;
  bool read;
};

// Where a person's links lead: "" (management), "/enseignant" or "/caisse".
std::string area_for(const std::vector<std::string>& roles) {
  // Any role other than teacher or cashier counts as management and wins. {teacher, cashier} gives
  // "/enseignant", {cashier} gives "/caisse", and {teacher, any other role} or no roles at all
  // give "".
  bool teacher = false, management = false, cashier = false;
  for (const auto& r : roles) {
    if (r == auth::ROLE_TEACHER) teacher = true;
    else if (r == auth::ROLE_CASHIER) cashier = true;
    else management = true;
  }
  if (teacher && !management) return "/enseignant";
  if (cashier && !management && !teacher) return "/caisse";
  return "";
}

// The welcome comes first for everyone, already read, six days back. Any area other than the two
// named ones gets the management set.
std::vector<DemoNotification> notifications_for(const std::string& area) {
  std::vector<DemoNotification> out = {
      {"account_credentials", "Bienvenue sur Norvane",
       "Votre compte est prêt. Pensez à changer votre mot de passe depuis votre profil.", "/profil", 6, true},
  };
  if (area == "/enseignant") {
    out.push_back({"teacher_assigned", "Nouvelle affectation",
                   "Vous avez été affecté(e) à de nouvelles classes pour l'année 2026-2027.", "/classes", 2, false});
    out.push_back({"extra_session_approved", "Séance supplémentaire approuvée",
                   "Votre demande de séance supplémentaire a été approuvée par la direction.",
                   "/seances-supplementaires", 1, false});
    out.push_back({"salary_paid", "Salaire versé", "Votre salaire du mois a été versé.", nullptr, 0, false});
  } else if (area == "/caisse") {
    out.push_back({"student_payment", "Paiement enregistré",
                   "Un paiement de frais de scolarité a été enregistré à la caisse.", "/scolarites", 1, false});
    out.push_back({"payment_due_reminder", "Échéances à venir",
                   "Plusieurs échéances de scolarité arrivent à terme cette semaine.", nullptr, 0, false});
  } else {
    out.push_back({"role_assigned", "Rôle attribué",
                   "Un rôle vous a été attribué dans l'établissement Complexe Scolaire Les Lauréats.", "/profil", 3,
                   false});
    out.push_back({"student_registered", "Nouvelle inscription",
                   "Un nouvel élève a été inscrit en classe de 6e.", "/inscriptions", 1, false});
    out.push_back({"payment_due_reminder", "Rappel de paiement",
                   "Des rappels de paiement seront envoyés aux parents à la fin du mois.", nullptr, 0, false});
  }
  return out;
}

void seed_notifications(seed::DemoRun& run) {
  const std::string first = seed::demo_school_id(run.db, seed::kFirstSchoolName);
  // An account with no matching user row is skipped, so its notifications are never created.
  for (const auto& account : run.accounts) {
    auto user = run.db.query_one("SELECT id FROM users WHERE email = ?", {account.email});
    if (!user) continue;
    const std::string user_id = user->text("id");
    auto membership = auth::membership_in_school(run.db, user_id, first);
    // The roles held in the first demo school take precedence; the account's own roles are used
    // only when it has no membership there.
    const std::string area = area_for(membership ? membership->roles : account.roles);
    std::int64_t base = clock::now_seconds();
    int order = 0;
    for (const auto& n : notifications_for(area)) {
      std::optional<std::string> link;
      // The area prefix keeps the link same-origin: "" + "/profil" gives "/profil", and
      // "/enseignant" + "/classes" gives "/enseignant/classes". A null link stays empty.
      if (n.link) link = area + n.link;
      // Each one is placed an hour before its day, plus one minute per position, so notifications
      // of the same day keep their list order by created_at. For example, the welcome is base −
      // 6·86400 − 3600 = base − 521999 − 1.
      std::string created = clock::iso_utc(base - n.days_ago * 86400 - 3600 + order++ * 60);
      auto id = create_notification(run.db, {user_id, n.type, n.title, n.message, link, created});
      // The read ones are updated after the insert because create_notification never sets read_at;
      // read_at then equals the creation time.
      if (n.read) run.db.execute("UPDATE notifications SET read_at = ? WHERE id = ?", {created, id});
    }
  }
}
}  // namespace

// Registers the step as "notifications" with "accounts" named as its prerequisite;
// seed_notifications reads run.accounts.
void register_seed(seed::SeedPlan& plan) { plan.add({"notifications", {"accounts"}, seed_notifications}); }

}  // namespace norvane::notifications
