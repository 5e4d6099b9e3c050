/*
 * Compiles a grading formula over a policy's category slugs into a postfix stack program and
 * evaluates it. parse_formula rejects overlong or blank text. lex then turns the text into tokens,
 * resolving each category word to its position among the slugs and collecting every lexical error.
 * Parser's recursive descent emits instructions operand-first, and CompiledFormula keeps them with
 * the slug count, which as an operand means ALL. evaluate and evaluate_indexed both go through
 * run: it first folds each category's grades into weighted sum, weights, plain sum and count, then
 * executes the program, with NaN standing for a null result.
 */
#include "grading/formula.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace norvane::grading {

// The program's instruction set. Named, not anonymous, because the header's
// CompiledFormula holds them.
namespace program {

// Const, Avg, Sum and Count push one value; Neg rewrites the top; Add, Sub, Mul and Div pop two
// values and push one.
enum class Op : std::uint8_t { Const, Avg, Sum, Count, Add, Sub, Mul, Div, Neg };

struct Instr {
  Op op;
  std::uint32_t operand = 0;  // category position for Avg/Sum/Count; the count of slugs means ALL
  double constant = 0;
};

}  // namespace program

namespace {

using program::Instr;
using program::Op;

// NaN carries through every arithmetic step, so a single null operand, such as the average of an
// empty category or a division by zero, makes the whole result null.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

enum class TokenKind { Number, Function, All, Slug, Plus, Minus, Star, Slash, Open, Close, End };

struct Token {
  TokenKind kind;
  std::string text;
  double number = 0;
  std::uint32_t slug = 0;  // Slug: position in the policy's slugs
  Op function = Op::Avg;   // Function: Avg, Sum (SUM and EACH) or Count
};

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void add_error(std::vector<std::string>& errors, std::string message) {
  // A repeated fault, such as the same unknown word written twice, yields one message.
  if (std::find(errors.begin(), errors.end(), message) == errors.end()) errors.push_back(std::move(message));
}

// Splits the formula into tokens; every lexical fault is listed (each message once).
std::vector<Token> lex(std::string_view text, const std::vector<std::string>& slugs, std::vector<std::string>& errors) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    // The comma is reported but lexing goes on, so "12,5" also produces the tokens 12 and 5;
    // parse_formula stops anyway because errors are present.
    if (c == ',') {
      add_error(errors, "Utilisez le point comme séparateur décimal");
      ++i;
      continue;
    }
    if (is_word_char(c)) {
      std::size_t end = i;
      while (end < n && is_word_char(text[end])) ++end;
      std::string word(text.substr(i, end - i));
      // Only an all-digit word is a number; a word like "2x" falls through to the slug lookup and
      // is reported as an unknown identifier.
      const bool all_digits = std::all_of(word.begin(), word.end(), is_digit);
      if (all_digits) {
        // A number: digits, then an optional decimal part.
        if (end < n && text[end] == '.') {
          std::size_t frac = end + 1;
          while (frac < n && is_digit(text[frac])) ++frac;
          // A dot with no digits after it, as in "12.", is reported as "12." and skipped along
          // with the digits before it.
          if (frac == end + 1) {
            add_error(errors, "Nombre mal formé : " + std::string(text.substr(i, frac - i)));
            i = frac;
            continue;
          }
          word = std::string(text.substr(i, frac - i));
          end = frac;
        }
        Token t{TokenKind::Number, word};
        t.number = std::strtod(word.c_str(), nullptr);
        tokens.push_back(std::move(t));
      } else if (word == "AVG" || word == "SUM" || word == "EACH" || word == "COUNT") {
        Token t{TokenKind::Function, word};
        // EACH compiles to the same Sum instruction as SUM. Keywords match in upper case only, so
        // "avg" is looked up as a slug.
        t.function = word == "AVG" ? Op::Avg : word == "COUNT" ? Op::Count : Op::Sum;
        tokens.push_back(std::move(t));
      } else if (word == "ALL") {
        tokens.push_back({TokenKind::All, word});
      } else {
        // When a slug appears twice in the list, the first position wins.
        auto it = std::find(slugs.begin(), slugs.end(), word);
        if (it == slugs.end()) {
          add_error(errors, "Identifiant inconnu : " + word);
        } else {
          Token t{TokenKind::Slug, word};
          t.slug = static_cast<std::uint32_t>(it - slugs.begin());
          tokens.push_back(std::move(t));
        }
      }
      i = end;
      continue;
    }
    switch (c) {
      case '+': tokens.push_back({TokenKind::Plus, "+"}); break;
      case '-': tokens.push_back({TokenKind::Minus, "-"}); break;
      case '*': tokens.push_back({TokenKind::Star, "*"}); break;
      case '/': tokens.push_back({TokenKind::Slash, "/"}); break;
      case '(': tokens.push_back({TokenKind::Open, "("}); break;
      case ')': tokens.push_back({TokenKind::Close, ")"}); break;
      // Only reached for a dot that does not follow digits; a dot after digits is consumed by the
      // number branch.
      case '.': add_error(errors, "Nombre mal formé : ."); break;
      default: {
        // Shows the whole UTF-8 character, not a lone byte of it.
        std::size_t len = 1;
        const auto b = static_cast<unsigned char>(c);
        // The lead byte gives the character's length: 0xC3 gives 2 bytes. A stray continuation
        // byte (0x80 to 0xBF) is shown alone, and the length is cut at the end of the text.
        if (b >= 0xF0) len = 4;
        else if (b >= 0xE0) len = 3;
        else if (b >= 0xC0) len = 2;
        add_error(errors, "Caractère non autorisé : " + std::string(text.substr(i, std::min(len, n - i))));
        i += std::min(len, n - i);
        continue;
      }
    }
    ++i;
  }
  // The End sentinel lets peek and next stop on it instead of reading past the vector.
  tokens.push_back({TokenKind::End, ""});
  return tokens;
}

struct ParseFailure {
  std::string message;
};

// Recursive descent over the tokens, writing the postfix program:
//   expr  := term (('+' | '-') term)*
//   term  := unary (('*' | '/') unary)*
//   unary := '-' unary | primary
//   primary := number | slug | ALL | FUNCTION '(' (slug | ALL) ')' | '(' expr ')'
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, std::uint32_t all_index) : tokens_(tokens), all_(all_index) {}

  std::vector<Instr> run() {
    expr();
    // Leftover tokens after a complete expression are refused: "a b" fails on "b".
    if (peek().kind != TokenKind::End) fail("Élément inattendu : " + peek().text);
    return std::move(code_);
  }

 private:
  const Token& peek() const { return tokens_[pos_]; }
  const Token& next() { return tokens_[pos_++]; }
  [[noreturn]] static void fail(std::string message) { throw ParseFailure{std::move(message)}; }

  void enter() {
    // Parentheses and unary minus are the only recursive paths, so counting them bounds the
    // recursion depth.
    if (++depth_ > kMaxFormulaDepth)
      fail("La formule est trop imbriquée (" + std::to_string(kMaxFormulaDepth) + " niveaux au plus)");
  }
  void leave() { --depth_; }

  void expr() {
    term();
    while (peek().kind == TokenKind::Plus || peek().kind == TokenKind::Minus) {
      const bool plus = next().kind == TokenKind::Plus;
      term();
      // The operator is pushed after both operands, and the loop makes chains left-associative: "a
      // - b - c" compiles to a b Sub c Sub.
      code_.push_back({plus ? Op::Add : Op::Sub});
    }
  }

  void term() {
    unary();
    while (peek().kind == TokenKind::Star || peek().kind == TokenKind::Slash) {
      const bool times = next().kind == TokenKind::Star;
      unary();
      code_.push_back({times ? Op::Mul : Op::Div});
    }
  }

  void unary() {
    if (peek().kind == TokenKind::Minus) {
      next();
      enter();
      unary();
      leave();
      code_.push_back({Op::Neg});
      return;
    }
    primary();
  }

  void primary() {
    const Token& t = next();
    switch (t.kind) {
      // A bare slug, or ALL, means the weighted average of that category, so "devoir" alone equals
      // AVG(devoir).
      case TokenKind::Number: code_.push_back({Op::Const, 0, t.number}); return;
      case TokenKind::Slug: code_.push_back({Op::Avg, t.slug}); return;
      case TokenKind::All: code_.push_back({Op::Avg, all_}); return;
      case TokenKind::Function: {
        if (next().kind != TokenKind::Open) fail(t.text + " doit être suivi d'une parenthèse : " + t.text + "(...)");
        const Token& arg = next();
        if (arg.kind != TokenKind::Slug && arg.kind != TokenKind::All)
          fail(t.text + " prend exactement une catégorie ou ALL");
        if (next().kind != TokenKind::Close) fail(t.text + " prend exactement une catégorie ou ALL");
        code_.push_back({t.function, arg.kind == TokenKind::All ? all_ : arg.slug});
        return;
      }
      case TokenKind::Open: {
        enter();
        expr();
        leave();
        if (next().kind != TokenKind::Close) fail("Parenthèse fermante manquante");
        return;
      }
      // fail never returns, so these cases cannot fall through.
      case TokenKind::End: fail("Expression incomplète");
      case TokenKind::Close: fail("Parenthèse fermante inattendue");
      default: fail("Élément inattendu : " + t.text);
    }
  }

  const std::vector<Token>& tokens_;
  std::uint32_t all_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::vector<Instr> code_;
};

struct Stats {
  double weighted = 0;  // Σ w·g
  double weights = 0;   // Σ w
  double sum = 0;       // Σ g
  double count = 0;
};

}  // namespace

struct CompiledFormula {
  std::vector<Instr> code;
  std::uint32_t categories = 0;  // the policy's slugs; operand `categories` is ALL
};

namespace {

// Runs the program once the figures of each category are known. `source(k)` answers the
// grades of category k (a pointer, null for none).
template <typename Source>
std::optional<double> run(const CompiledFormula& f, Source&& source, double scale_max) {
  // Up to 15 categories plus the ALL slot fit in the inline array; a larger policy uses the heap.
  constexpr std::size_t kInline = 16;
  std::array<Stats, kInline> inline_stats{};
  std::vector<Stats> heap_stats;
  Stats* stats = inline_stats.data();
  if (f.categories + 1 > kInline) {
    heap_stats.assign(f.categories + 1, Stats{});
    stats = heap_stats.data();
  }
  // Every category counts for "no grade at all" and for ALL.
  Stats& all = stats[f.categories];
  for (std::uint32_t k = 0; k < f.categories; ++k) {
    const std::vector<GradeValue>* grades = source(k);
    // Missing or empty categories keep zeroed stats and add nothing to ALL.
    if (!grades || grades->empty()) continue;
    Stats& s = stats[k];
    for (const GradeValue& g : *grades) {
      s.weighted += g.weight * g.value;
      s.weights += g.weight;
      s.sum += g.value;
    }
    s.count = static_cast<double>(grades->size());
    all.weighted += s.weighted;
    all.weights += s.weights;
    all.sum += s.sum;
    all.count += s.count;
  }
  // With no grade in any category the result is null before the program runs, even for a formula
  // made only of constants.
  if (all.count == 0) return std::nullopt;

  // Each instruction pushes at most one value and comes from at least one token, and parse_formula
  // caps the token count, so the stack cannot overflow.
  std::array<double, kMaxFormulaTokens + 1> stack;
  std::size_t top = 0;
  for (const Instr& in : f.code) {
    switch (in.op) {
      case Op::Const: stack[top++] = in.constant; break;
      case Op::Avg: {
        const Stats& s = stats[in.operand];
        // Grades 12 with weight 1 and 16 with weight 2 give (12 + 32) / 3 = 14.67. With no weight
        // the result is null.
        stack[top++] = s.weights > 0 ? s.weighted / s.weights : kNull;
        break;
      }
      // Sum is unweighted. For "(AVG(interro) + EACH(devoir)) / (1 + COUNT(devoir))", an interro
      // average of 12 and devoirs 14 and 16 give (12 + 30) / 3 = 14.
      case Op::Sum: stack[top++] = stats[in.operand].sum; break;
      case Op::Count: stack[top++] = stats[in.operand].count; break;
      case Op::Neg: stack[top - 1] = -stack[top - 1]; break;
      case Op::Add: --top; stack[top - 1] += stack[top]; break;
      case Op::Sub: --top; stack[top - 1] -= stack[top]; break;
      case Op::Mul: --top; stack[top - 1] *= stack[top]; break;
      case Op::Div:
        --top;
        stack[top - 1] = stack[top] == 0 ? kNull : stack[top - 1] / stack[top];
        break;
    }
  }
  // A program that parsed leaves exactly one value on the stack.
  const double result = stack[0];
  if (std::isnan(result)) return std::nullopt;
  // Out-of-range results are clamped before rounding: 21.3 on a scale of 20 becomes 20.
  return round_hundredths(std::clamp(result, 0.0, scale_max));
}

}  // namespace

ParseResult parse_formula(std::string_view stored, const std::vector<std::string>& category_slugs) {
  ParseResult out;
  // The length is checked before lexing, so overlong text is never tokenised.
  if (stored.size() > kMaxFormulaLength) {
    out.errors.push_back("La formule dépasse " + std::to_string(kMaxFormulaLength) + " caractères");
    return out;
  }
  // all_of is true on an empty string, so "" is reported as empty too.
  if (std::all_of(stored.begin(), stored.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; })) {
    out.errors.push_back("La formule est vide");
    return out;
  }
  auto tokens = lex(stored, category_slugs, out.errors);
  // All lexical errors are returned together, whereas the parser reports only its first failure.
  if (!out.errors.empty()) return out;
  // The minus one leaves out the End sentinel.
  if (tokens.size() - 1 > kMaxFormulaTokens) {
    out.errors.push_back("La formule compte plus de " + std::to_string(kMaxFormulaTokens) + " éléments");
    return out;
  }
  auto compiled = std::make_shared<CompiledFormula>();
  compiled->categories = static_cast<std::uint32_t>(category_slugs.size());
  try {
    compiled->code = Parser(tokens, compiled->categories).run();
  } catch (const ParseFailure& failure) {
    out.errors.push_back(failure.message);
    return out;
  }
  // The slugs are kept with the program because evaluate resolves categories by name.
  out.formula = ParsedFormula{std::move(compiled), category_slugs};
  return out;
}

std::optional<double> evaluate(const ParsedFormula& formula,
                               const std::map<std::string, std::vector<GradeValue>>& grades_by_slug,
                               double scale_max) {
  const auto& slugs = formula.slugs;
  return run(
      *formula.program,
      [&](std::uint32_t k) -> const std::vector<GradeValue>* {
        // A slug missing from the map counts as a category with no grades.
        auto it = grades_by_slug.find(slugs[k]);
        return it == grades_by_slug.end() ? nullptr : &it->second;
      },
      scale_max);
}

std::optional<double> evaluate_indexed(const ParsedFormula& formula,
                                       const std::vector<std::vector<GradeValue>>& grades_by_category,
                                       double scale_max) {
  return run(
      *formula.program,
      [&](std::uint32_t k) -> const std::vector<GradeValue>* {
        // A vector shorter than the slug list leaves the remaining categories without grades.
        return k < grades_by_category.size() ? &grades_by_category[k] : nullptr;
      },
      scale_max);
}

// Any value other than "numerical_10", including an unknown one, gives 20.
double scale_max_of(std::string_view grade_scale) { return grade_scale == "numerical_10" ? 10.0 : 20.0; }

bool is_formula_keyword(std::string_view word) {
  std::string upper(word);
  // The comparison ignores ASCII case. The list also holds words that lex does not treat as
  // functions.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* k : {"AVG", "SUM", "COUNT", "EACH", "ALL", "MOY", "SOMME", "NB", "CHAQUE", "TOUT"})
    if (upper == k) return true;
  return false;
}

double round_hundredths(double value) {
  // The small nudge keeps 12.345, held as 12.34499..., rounding up as written.
  return std::floor(value * 100.0 + 0.5 + 1e-7) / 100.0;
}

}  // namespace norvane::grading
