// Sign-in, token refresh, password forgot/reset/change and the caller's roles.
#include <chrono>
#include <string>

#include "app/app.hpp"
#include "auth/access.hpp"
#include "auth/accounts.hpp"
#include "auth/password_reset.hpp"
#include "auth/passwords.hpp"
#include "auth/sessions.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/validation.hpp"
#include "parents/rules.hpp"
#include "util/clock.hpp"
#include "util/text.hpp"

namespace norvane::auth {

namespace {

using http::Access;
using http::BodyReader;
using http::Reply;
using http::RequestContext;

// Sign-in and password calls are never queued offline and their answers hold secrets:
// they are neither stored for replay nor wrapped in the generic transaction.
const http::RouteOptions kSelfManaged{.transactional = false, .idempotent = false};

const char* kBadCredentials = "Identifiants incorrects";
const char* kForgotAnswer =
    "Si un compte correspond à cet identifiant, un email contenant un lien de réinitialisation vient d'être "
    "envoyé. Le lien expire dans 30 minutes.";
// Every answer to a forgotten-password request takes at least this long.
constexpr auto kForgotAnswerFloor = std::chrono::milliseconds(100);
const char* kBadResetLink = "Lien invalide ou expiré. Refaites une demande.";
const char* kParentAccount =
    "Ce compte est un compte parent : il n'a pas d'espace dans cette application, réservée au personnel des "
    "établissements. Utilisez l'application mobile destinée aux parents.";

Reply too_many_attempts(std::int64_t seconds) {
  std::int64_t minutes = (seconds + 59) / 60;
  Reply r({{"message", "Trop de tentatives de connexion. Réessayez dans " + std::to_string(minutes) + " minute" +
                           (minutes > 1 ? "s" : "") + "."}},
          429);
  r.header("Retry-After", std::to_string(seconds));
  return r;
}

Reply login(RequestContext& ctx) {
  BodyReader body(ctx.body_object());
  auto username = body.text("username", {.label = "Identifiant", .required = true, .max_length = 254,
                                         .required_message = "L'e-mail ou le NPI est requis"});
  auto password = body.text("password", {.label = "Mot de passe", .required = true, .max_length = 1024,
                                         .trim = false, .required_message = "Le mot de passe est requis"});
  body.finish();
  App& app = ctx.app;
  const std::string identifier = text::to_lower_ascii(text::trim(*username));
  // One count per account, whether it is named by e-mail or by NPI.
  auto user = find_user_by_identifier(*app.db, identifier);
  const std::string key = LoginThrottle::sign_in_key(user ? std::optional(user->id) : std::nullopt, identifier);
  if (auto wait = app.throttle.attempt(*app.db, key, ctx.client_address(), clock::now_seconds()))
    return too_many_attempts(*wait);

  bool valid = false;
  if (user) valid = verify_password(user->password_hash, *password);
  else verify_against_dummy(*password);
  if (!valid) http::unauthorized(kBadCredentials);
  app.throttle.succeeded(*app.db, key, ctx.client_address());
  // Said only once the password is right, so that it tells nothing about other accounts.
  if (is_parent_only_account(*app.db, user->id)) http::forbidden(kParentAccount);
  return session_answer(*user, issue_session(app, *user));
}

Reply refresh(RequestContext& ctx) {
  const auto& b = ctx.body_object();
  auto it = b.find("refresh_token");
  if (it == b.end() || !it->is_string()) http::unauthorized("Session expirée. Veuillez vous reconnecter.");
  auto result = rotate_refresh_token(ctx.app, it->get<std::string>());
  if (result.outcome != RefreshOutcome::Rotated) http::unauthorized("Session expirée. Veuillez vous reconnecter.");
  return nlohmann::json{{"token", result.session->token}, {"refresh_token", result.session->refresh_token}};
}

Reply forgot_password(RequestContext& ctx) {
  BodyReader body(ctx.body_object());
  auto identifier = body.text("identifier", {.label = "Identifiant", .required = true, .max_length = 254,
                                             .required_message = "L'e-mail ou le NPI est requis"});
  if (identifier && !http::is_valid_email(*identifier) && !http::is_valid_npi(*identifier))
    body.fail("identifier", "Entrez une adresse e-mail valide ou un NPI (10 chiffres)");
  body.finish();
  App& app = ctx.app;
  // The same answer, in the same time, whether the account exists or not: the account
  // is looked up and the mail written after the answer, and the answer waits for a
  // fixed floor (without holding a worker).
  app.background.post([&app, identifier = *identifier] {
    if (auto user = find_user_by_identifier(*app.db, identifier)) {
      // An internal address (a parent recorded without e-mail) is nobody's mailbox: a
      // reset link sent there could only reach whoever reads the service domain's mail.
      if (parents::is_internal_address(user->email, parents::mail_domain(app.settings.effective_public_url())))
        return;
      if (auto token = create_reset_token(*app.db, user->id)) {
        std::string link = app.settings.effective_public_url() + "/reset-password/" + *token;
        app.mailer->send({user->email, "Réinitialisation de votre mot de passe Norvane",
                          reset_mail_text(user->firstname, link)});
      }
    }
  });
  Reply reply(nlohmann::json{{"message", kForgotAnswer}});
  reply.not_before = ctx.request.received_at + kForgotAnswerFloor;
  return reply;
}

Reply reset_password(RequestContext& ctx) {
  BodyReader body(ctx.body_object());
  auto token = body.text("token", {.label = "Lien", .required = true, .max_length = 200,
                                   .required_message = kBadResetLink});
  auto password = body.text("password", {.label = "Mot de passe", .required = true, .max_length = 1024,
                                         .trim = false,
                                         .required_message = "Le mot de passe doit contenir au moins 8 caractères"});
  if (password)
    if (auto problem = new_password_problem(*password)) body.fail("password", *problem);
  body.finish();
  App& app = ctx.app;
  auto ticket = find_reset_token(*app.db, *token);
  if (!ticket) http::unprocessable(kBadResetLink);
  // Hashing is slow: done before taking the write lock.
  std::string hash = hash_password(*password);
  auto user = app.db->write([&]() -> std::optional<UserRecord> {
    if (!consume_reset_token(*app.db, *ticket)) return std::nullopt;
    // Whoever knew the old password is signed out everywhere.
    set_password(*app.db, ticket->user_id, hash);
    return find_user_by_id(*app.db, ticket->user_id);
  });
  if (!user) http::unprocessable(kBadResetLink);
  if (is_parent_only_account(*app.db, user->id))
    http::forbidden(std::string("Votre mot de passe a été enregistré. ") + kParentAccount);
  return session_answer(*user, issue_session(app, *user));
}

Reply change_password(RequestContext& ctx) {
  BodyReader body(ctx.body_object());
  auto current = body.text("currentPassword", {.label = "Mot de passe actuel", .required = true,
                                               .max_length = 1024, .trim = false,
                                               .required_message = "Le mot de passe actuel est requis"});
  auto next = body.text("newPassword", {.label = "Nouveau mot de passe", .required = true, .max_length = 1024,
                                        .trim = false,
                                        .required_message = "Le mot de passe doit contenir au moins 8 caractères"});
  if (next)
    if (auto problem = new_password_problem(*next)) body.fail("newPassword", *problem);
  body.finish();
  App& app = ctx.app;
  // Guessing the current password through this form is throttled like sign-in.
  const std::string throttle_key = "change-password:" + ctx.user_id();
  if (auto wait = app.throttle.attempt(*app.db, throttle_key, ctx.client_address(), clock::now_seconds()))
    return too_many_attempts(*wait);
  auto user = find_user_by_id(*app.db, ctx.user_id());
  if (!user) http::unauthorized();
  if (!verify_password(user->password_hash, *current)) http::unprocessable("Le mot de passe actuel est incorrect.");
  app.throttle.succeeded(*app.db, throttle_key, ctx.client_address());
  std::string hash = hash_password(*next);
  app.db->write([&] {
    // Whoever knew the old password is signed out everywhere, as after a reset; this
    // session goes on with the new tokens of the answer.
    set_password(*app.db, user->id, hash);
  });
  auto session = issue_session(app, *user);
  return nlohmann::json{{"message", "Mot de passe modifié avec succès"},
                        {"token", session.token},
                        {"refresh_token", session.refresh_token}};
}

Reply my_roles(RequestContext& ctx) { return nlohmann::json{{"roles", roles_of_user(*ctx.app.db, ctx.user_id())}}; }

}  // namespace

void register_routes(http::Router& r, App&) {
  r.post("/api/login", Access::public_route(), login, kSelfManaged);
  r.post("/api/token/refresh", Access::public_route(), refresh, kSelfManaged);
  r.post("/api/password/forgot", Access::public_route(), forgot_password, kSelfManaged);
  r.post("/api/password/reset", Access::public_route(), reset_password, kSelfManaged);
  r.post("/api/user/change-password", Access::signed_in(), change_password, kSelfManaged);
  r.get("/api/me/roles", Access::signed_in(), my_roles);
}

}  // namespace norvane::auth
