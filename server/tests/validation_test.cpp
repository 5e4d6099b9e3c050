// Body validation, paging and other pure helpers.
#include <gtest/gtest.h>

#include "http/errors.hpp"
#include "http/paging.hpp"
#include "http/validation.hpp"

namespace validation_test {

using namespace norvane::http;
using nlohmann::json;

namespace {

// Runs one rule on a body and answers the message it recorded ("" when accepted).
template <typename F>
std::string message_of(const json& body, F rule) {
  // Rules record their messages on the reader, and finish throws a single ApiError carrying them.
  // The helper also checks that every refusal is a 422.
  BodyReader reader(body);
  rule(reader);
  try {
    reader.finish();
    return "";
  } catch (const ApiError& e) {
    EXPECT_EQ(e.status(), 422);
    return e.message();
  }
}

}  // namespace

TEST(BodyReader, TextRules) {
  struct Case {
    json body;
    TextRule rule;
    std::string expected;
  };
  // Required treats a missing key, null and whitespace-only text alike. Non-string values get the
  // "text expected" message, and a NUL byte is refused. SQL-like text passes as ordinary text.
  // required_message replaces the whole default message, label prefix included.
  std::vector<Case> cases = {
      {{{"name", "Awa"}}, {.label = "Nom", .required = true}, ""},
      {json::object(), {.label = "Nom", .required = true}, "Nom : ce champ est requis."},
      {{{"name", nullptr}}, {.label = "Nom", .required = true}, "Nom : ce champ est requis."},
      {{{"name", "   "}}, {.label = "Nom", .required = true}, "Nom : ce champ est requis."},
      {{{"name", 12}}, {.label = "Nom"}, "Nom : texte attendu."},
      {{{"name", json::array()}}, {.label = "Nom"}, "Nom : texte attendu."},
      {{{"name", std::string(6, 'a')}}, {.label = "Nom", .max_length = 5}, "Nom : 5 caractères au plus."},
      // Characters, not bytes: five accented letters fit in five.
      {{{"name", "ééééé"}}, {.label = "Nom", .max_length = 5}, ""},
      {{{"name", "ab"}}, {.label = "Nom", .min_length = 3}, "Nom : 3 caractères au moins."},
      {{{"name", std::string("a\0b", 3)}}, {.label = "Nom"}, "Nom : caractères non autorisés."},
      {{{"name", "'; DROP TABLE users; --"}}, {.label = "Nom"}, ""},
      {json::object(), {.label = "Nom", .required = true, .required_message = "Le nom est requis"},
       "Le nom est requis"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(message_of(c.body, [&](BodyReader& r) { r.text("name", c.rule); }), c.expected) << c.body.dump();
}

TEST(BodyReader, TextIsTrimmedUnlessAsked) {
  json body = {{"a", "  x  "}, {"b", "  y  "}};
  BodyReader r(body);
  // text answers an optional holding the trimmed value by default; with trim disabled the
  // surrounding spaces stay.
  EXPECT_EQ(r.text("a").value(), "x");
  EXPECT_EQ(r.text("b", {.trim = false}).value(), "  y  ");
}

TEST(BodyReader, NumbersMoneyBooleansDatesIds) {
  struct Case {
    json body;
    std::function<void(BodyReader&)> rule;
    std::string expected;
  };
  // Each lambda applies one typed rule with the field required, so the cases below can share it.
  auto amount = [](BodyReader& r) { r.money("amount", "Montant", true); };
  auto count = [](BodyReader& r) { r.integer("n", {.label = "Nombre", .min = 1, .max = 4}); };
  auto flag = [](BodyReader& r) { r.boolean("on", "Actif", true); };
  auto day = [](BodyReader& r) { r.date("day", "Date", true); };
  auto id = [](BodyReader& r) { r.id("id", "Classe", true); };
  auto kind = [](BodyReader& r) { r.one_of("kind", {"cash", "momo"}, "Mode", true); };
  auto mail = [](BodyReader& r) { r.email("email", "E-mail", true); };
  // Money must be a non-negative whole number of francs, zero allowed; floats and numeric strings
  // are refused, and 2^64-1 is too large. Integer bounds are inclusive, and true is not an
  // integer. A date must be a real calendar day in AAAA-MM-JJ form. An id must look like a uuid.
  // An e-mail may mix case but needs a dotted domain and no space.
  std::vector<Case> cases = {
      {{{"amount", 15000}}, amount, ""},
      {{{"amount", 0}}, amount, ""},
      {{{"amount", -1}}, amount, "Montant : le montant ne peut pas être négatif."},
      {{{"amount", 12.5}}, amount, "Montant : montant entier en francs attendu."},
      {{{"amount", "15000"}}, amount, "Montant : montant entier en francs attendu."},
      {{{"amount", 18446744073709551615ULL}}, amount, "Montant : montant trop élevé."},
      {json::object(), amount, "Montant : ce champ est requis."},
      {{{"n", 4}}, count, ""},
      {{{"n", 5}}, count, "Nombre : la valeur doit être comprise entre 1 et 4."},
      {{{"n", true}}, count, "Nombre : nombre entier attendu."},
      {{{"on", false}}, flag, ""},
      {{{"on", 1}}, flag, "Actif : valeur vrai ou faux attendue."},
      {{{"day", "2026-02-28"}}, day, ""},
      {{{"day", "2028-02-29"}}, day, ""},
      {{{"day", "2026-02-29"}}, day, "Date : date attendue au format AAAA-MM-JJ."},
      {{{"day", "28/02/2026"}}, day, "Date : date attendue au format AAAA-MM-JJ."},
      {{{"id", "0b6a4c1e-7d2f-4a8b-9c3d-1e2f3a4b5c6d"}}, id, ""},
      {{{"id", "1 OR 1=1"}}, id, "Classe : identifiant invalide."},
      {{{"kind", "momo"}}, kind, ""},
      {{{"kind", "bitcoin"}}, kind, "Mode : valeur non reconnue."},
      {{{"email", "Awa.Dossou@Example.BJ"}}, mail, ""},
      {{{"email", "awa@example"}}, mail, "E-mail : adresse e-mail invalide."},
      {{{"email", "a b@example.bj"}}, mail, "E-mail : adresse e-mail invalide."},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(c.body, c.rule), c.expected) << c.body.dump();
}

TEST(BodyReader, CollectsEveryFieldMessage) {
  json body = {{"a", 1}};
  BodyReader r(body);
  // Field a has the wrong type and b is missing; both errors must be collected before finish
  // throws.
  r.text("a", {.label = "A"});
  r.text("b", {.label = "B", .required = true});
  try {
    r.finish();
    FAIL() << "expected a refusal";
  } catch (const ApiError& e) {
    // The error's message is the first recorded one, and its body lists every field's message
    // under "errors" keyed by field name.
    EXPECT_EQ(e.message(), "A : texte attendu.");
    EXPECT_EQ(e.body()["errors"]["b"], "B : ce champ est requis.");
  }
}

TEST(BodyReader, RefusesANonObjectBody) {
  json array = json::array(), text = "text";
  // The constructor refuses an array or string body right away, before any rule runs.
  EXPECT_THROW(BodyReader{array}, ApiError);
  EXPECT_THROW(BodyReader{text}, ApiError);
}

TEST(PureChecks, EmailAndNpi) {
  // An NPI is exactly ten digits. An e-mail needs one @ with a non-empty local part and a domain
  // that neither starts nor ends with a dot.
  EXPECT_TRUE(is_valid_npi("0123456789"));
  EXPECT_FALSE(is_valid_npi("012345678"));
  EXPECT_FALSE(is_valid_npi("01234567890"));
  EXPECT_FALSE(is_valid_npi("01234a6789"));
  EXPECT_TRUE(is_valid_email("a@b.co"));
  EXPECT_FALSE(is_valid_email("a@@b.co"));
  EXPECT_FALSE(is_valid_email("@b.co"));
  EXPECT_FALSE(is_valid_email("a@.co"));
  EXPECT_FALSE(is_valid_email("a@b."));
}

TEST(Paging, ParsesDefaultsAndLimits) {
  struct Case {
    std::optional<std::string> page, limit;
    std::int64_t expected_page, expected_limit, expected_offset;
  };
  // The defaults are page 1 and limit 20. A limit over 200 is clamped to 200, and offset is (page
  // - 1) × limit: page 3 with limit 10 gives 20, page 2 with the clamped 200 gives 200.
  std::vector<Case> cases = {
      {std::nullopt, std::nullopt, 1, 20, 0},
      {"3", "10", 3, 10, 20},
      {"2", "500", 2, 200, 200},
      {"1", "200", 1, 200, 0},
  };
  for (const auto& c : cases) {
    auto p = parse_page_request(c.page, c.limit);
    EXPECT_EQ(p.page, c.expected_page);
    EXPECT_EQ(p.limit, c.expected_limit);
    EXPECT_EQ(p.offset(), c.expected_offset);
  }
  // A zero, negative or non-numeric page and a zero, fractional or overflowing limit are all
  // refused with 400, not the 422 used for bodies.
  for (auto bad : {std::pair<std::string, std::string>{"0", "20"}, {"-1", "20"}, {"abc", "20"}, {"1", "0"},
                   {"1", "1.5"}, {"1", "9999999999999999999"}}) {
    try {
      parse_page_request(bad.first, bad.second);
      FAIL() << bad.first << " " << bad.second;
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status(), 400);
    }
  }
}

TEST(Paging, View) {
  PageRequest p{2, 20};
  // totalPages rounds up: 41 items at 20 per page give 3 pages, 40 give 2, and 0 items give 0.
  // currentPage echoes the request.
  EXPECT_EQ(page_view(41, p), (json{{"totalItems", 41}, {"totalPages", 3}, {"currentPage", 2}}));
  EXPECT_EQ(page_view(0, p)["totalPages"], 0);
  EXPECT_EQ(page_view(40, p)["totalPages"], 2);
}

}  // namespace validation_test
