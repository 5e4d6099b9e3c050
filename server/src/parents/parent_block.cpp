/*
 * Reads the six parent fields of a request body and records each failure on the BodyReader under
 * its field name. Every field is read even after an earlier one fails, so the client gets all
 * messages together. A NewParent is answered only when the reader holds no failure at all.
 */
#include "parents/parent_block.hpp"

#include "util/text.hpp"

namespace norvane::parents {

std::optional<enrolment::NewParent> read_parent_block(http::BodyReader& body) {
  // A failure recorded before this call, such as on studentNumber, also makes the block answer
  // nullopt.
  const bool ok_before = body.ok();
  auto npi = body.text("npiNumber", {.label = "Numéro NPI",
                                     .required = true,
                                     .max_length = 10,
                                     .required_message = "Le NPI doit contenir exactement 10 chiffres"});
  if (npi && !http::is_valid_npi(*npi)) body.fail("npiNumber", "Le NPI doit contenir exactement 10 chiffres");
  auto name = [&](const char* field, const char* label, const char* message) {
    auto v = body.text(field, {.label = label, .required = true, .max_length = 100, .required_message = message});
    // A one-character name such as "A" fails with the same message as a missing one.
    if (v && text::utf8_length(*v) < 2) {
      body.fail(field, message);
      return std::optional<std::string>();
    }
    return v;
  };
  auto lastname = name("parentLastname", "Nom du parent", "Le nom du parent est requis");
  auto firstname = name("parentFirstname", "Prénom du parent", "Le prénom du parent est requis");
  auto phone = body.text("parentPhone", {.label = "Téléphone du parent",
                                         .required = true,
                                         .max_length = 30,
                                         .required_message = "Le téléphone du parent est requis"});
  if (phone && text::utf8_length(*phone) < 6) body.fail("parentPhone", "Le téléphone du parent est requis");
  std::optional<std::string> email;
  // An absent or empty parentEmail leaves email unset; any other value must pass body.email.
  if (auto e = body.text("parentEmail", {.label = "Email", .max_length = 255}); e && !e->empty()) {
    email = body.email("parentEmail", "Email", false);
    if (!email) body.fail("parentEmail", "Email invalide");
  }
  auto smartphone = body.boolean("parentHasSmartphone", "Smartphone", false);
  // Here the smartphone flag must be given, unlike the PATCH route, which also takes null for
  // unknown.
  if (!smartphone) body.fail("parentHasSmartphone", "Veuillez indiquer si le parent possède un smartphone");
  if (!ok_before || !body.ok()) return std::nullopt;
  return enrolment::NewParent{*npi, *lastname, *firstname, *phone, email, *smartphone};
}

}  // namespace norvane::parents
