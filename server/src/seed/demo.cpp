#include "seed/demo.hpp"

#include <future>

#include "auth/passwords.hpp"
#include "auth/roles.hpp"
#include "notifications/notifications.hpp"
#include "setup/academic_years.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::seed {

namespace {

struct DemoPerson {
  const char* email;
  const char* npi;
  const char* firstname;
  const char* lastname;
  std::vector<std::string> roles;
  const char* area;  // where the person's links lead: "" (management), "/enseignant" or "/caisse"
};

struct DemoNotification {
  const char* type;
  const char* title;
  const char* message;
  const char* link;  // relative to the person's area; nullptr for none
  int days_ago;
  bool read;
};

std::vector<DemoNotification> notifications_for(const DemoPerson& p) {
  std::vector<DemoNotification> out = {
      {"account_credentials", "Bienvenue sur Norvane",
       "Votre compte est prêt. Pensez à changer votre mot de passe depuis votre profil.", "/profil", 6, true},
  };
  std::string area = p.area;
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

const char* area_for(const std::vector<std::string>& roles) {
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

}  // namespace

std::string random_password() {
  static const char* alphabet = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789";
  std::string bytes = crypto::random_bytes(12);
  std::string out;
  for (unsigned char b : bytes) out += alphabet[b % 54];
  return out;
}

SeedResult seed_demo(store::Database& db, const std::optional<std::string>& password) {
  SeedResult result;
  auto existing = db.query_one("SELECT (SELECT COUNT(*) FROM schools) + (SELECT COUNT(*) FROM users) AS n");
  if (existing && existing->integer("n") > 0) return result;

  using namespace auth;
  std::vector<DemoPerson> people = {
      {"directeur@demo.norvane.test", "1020304001", "Étienne", "Dossou", {std::string(ROLE_DIRECTOR)}, ""},
      {"censeur@demo.norvane.test", "1020304002", "Mireille", "Agossou", {std::string(ROLE_DEAN)}, ""},
      {"comptable@demo.norvane.test", "1020304003", "Rodrigue", "Hounkpatin", {std::string(ROLE_ACCOUNTANT)}, ""},
      {"secretaire@demo.norvane.test", "1020304004", "Clarisse", "Ahouansou", {std::string(ROLE_SECRETARY)}, ""},
      {"surveillant@demo.norvane.test", "1020304005", "Fabrice", "Zinsou", {std::string(ROLE_SUPERVISOR)}, ""},
      {"caissier@demo.norvane.test", "1020304006", "Aurélie", "Gbaguidi", {std::string(ROLE_CASHIER)}, ""},
      {"enseignant@demo.norvane.test", "1020304007", "Hervé", "Kpadonou", {std::string(ROLE_TEACHER)}, ""},
      {"prof-directeur@demo.norvane.test", "1020304008", "Sylvie", "Tossou",
       {std::string(ROLE_TEACHER), std::string(ROLE_DIRECTOR)}, ""},
  };
  for (auto& p : people) p.area = area_for(p.roles);

  // Passwords are hashed before the transaction (argon2id is slow by design), in parallel.
  std::vector<std::string> passwords;
  for (std::size_t i = 0; i < people.size(); ++i) passwords.push_back(password ? *password : random_password());
  std::vector<std::future<std::string>> hashes;
  for (const auto& pw : passwords)
    hashes.push_back(std::async(std::launch::async, [pw] { return hash_password(pw); }));

  std::vector<std::string> hashed;
  for (auto& h : hashes) hashed.push_back(h.get());

  db.write([&] {
    std::string now = clock::now_iso();
    std::string first = crypto::uuid_v4(), second = crypto::uuid_v4();
    db.execute("INSERT INTO schools (id, name, city, created_at) VALUES (?, ?, ?, ?)",
               {first, kFirstSchoolName, "Cotonou", now});
    db.execute("INSERT INTO schools (id, name, city, created_at) VALUES (?, ?, ?, ?)",
               {second, kSecondSchoolName, "Porto-Novo", now});
    setup::create_academic_year(db, 2025, "2025-09-15", "2026-07-10", false);
    setup::create_academic_year(db, 2026, "2026-09-14", "2027-07-09", true);

    auto add_membership = [&](const std::string& user_id, const std::string& school_id,
                              const std::vector<std::string>& roles, const std::string& since) {
      std::string membership = crypto::uuid_v4();
      db.execute("INSERT INTO memberships (id, user_id, school_id, created_at) VALUES (?, ?, ?, ?)",
                 {membership, user_id, school_id, since});
      for (const auto& role : roles)
        db.execute("INSERT INTO membership_roles (membership_id, role) VALUES (?, ?)", {membership, role});
    };

    for (std::size_t i = 0; i < people.size(); ++i) {
      const auto& p = people[i];
      std::string user_id = crypto::uuid_v4();
      db.execute(
          "INSERT INTO users (id, email, npi, password_hash, firstname, lastname, created_at, updated_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {user_id, p.email, p.npi, hashed[i], p.firstname, p.lastname, now, now});
      add_membership(user_id, first, p.roles, now);
      // The director joined the second school later: the first one stays their default.
      if (std::string(p.email) == "directeur@demo.norvane.test")
        add_membership(user_id, second, {std::string(ROLE_DIRECTOR)}, clock::iso_utc(clock::now_seconds() + 60));

      std::int64_t base = clock::now_seconds();
      int order = 0;
      for (const auto& n : notifications_for(p)) {
        std::optional<std::string> link;
        if (n.link) link = std::string(p.area) + n.link;
        std::string created = clock::iso_utc(base - n.days_ago * 86400 - 3600 + order++ * 60);
        auto id = notifications::create_notification(db, {user_id, n.type, n.title, n.message, link, created});
        if (n.read) db.execute("UPDATE notifications SET read_at = ? WHERE id = ?", {created, id});
      }
      result.accounts.push_back({p.email, p.npi, passwords[i], p.roles});
    }
  });
  result.created = true;
  return result;
}

}  // namespace norvane::seed
