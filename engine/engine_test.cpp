#include "engine/engine.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/steps.h"
#include "engine/test_support.h"

namespace calvex {
namespace {

using namespace std::string_view_literals;

// The token list after Tokenize, one "n:text" (number) or "o:text" (operator) per token.
std::string TokenList(const Engine& engine) {
  std::string list;
  for (int s = 1; s <= engine.TokenCount; ++s) {
    if (s > 1) list += ' ';
    list += engine.Tokens[s].Kind == 1 ? "n:" : "o:";
    list += engine.Tokens[s].Text;
  }
  return list;
}

struct TokenizeCase {
  std::string_view group;
  std::string_view tokens;
};

// A "+" or "-" right after an operand (a number, a root or a square) is an operator token of its
// own, which adds or subtracts the term after it; every other sign becomes the sign of the number
// after it, two of them combining, and so does one more sign after a subtraction; a group ending
// with an operator gets an empty end token; other characters are skipped.
constexpr TokenizeCase kTokenLists[] = {
    {"", "o:"},
    {"1.2.3", "n:1.2.3"},
    {".", "n:."},
    {"-5", "n:-5"},
    {"--5", "n:5"},
    {"-+5", "n:-5"},
    {"5*", "n:5 o:* o:"},
    {"12R", "n:12 o:R o:"},
    {"5-3", "n:5 o:- n:3"},
    {"5+3", "n:5 o:+ n:3"},
    {"2*-3", "n:2 o:* n:-3"},
    {"0-2^2", "n:0 o:- n:2 o:^ n:2"},
    {"5--3", "n:5 o:- n:-3"},
    {"5+-3", "n:5 o:+ n:-3"},
    {"5-+3", "n:5 o:- n:+3"},
    {"9R-3", "n:9 o:R o:- n:3"},
    {"2*--3", "n:2 o:* n:3"},
    {"5*/3", "n:5 o:* o:/ n:3"},
    {"1S30", "n:1 o:S n:30"},
    {"2 x3", "n:23"},
};

TEST(Tokenize, FoldsSignsIntoNumbers) {
  Engine engine;
  for (const auto& c : kTokenLists) {
    SCOPED_TRACE(c.group);
    engine.ResultText = c.group;
    engine.Tokenize();
    EXPECT_FALSE(engine.ErrorFlag);
    EXPECT_EQ(TokenList(engine), c.tokens);
    for (int s = engine.TokenCount + 1; s <= kTokenSlots; ++s) {
      EXPECT_EQ(engine.Tokens[s].Kind, 0);
      EXPECT_EQ(engine.Tokens[s].Text, "");
    }
  }
}

// A group may not start with an operator other than "-", and every sign needs a number after it,
// directly or behind a second sign: a third sign, another operator or the end is a sign error.
constexpr std::string_view kSignErrors[] = {
    "+5", "*3", "R", "-", "--", "5-", "5+", "5-*3", "5---3", "5--", "5--*3", "5+-+3",
};

TEST(Tokenize, RefusesMisplacedSigns) {
  for (const auto group : kSignErrors) {
    SCOPED_TRACE(group);
    Engine engine;
    engine.ResultText = group;
    engine.Tokenize();
    EXPECT_TRUE(engine.ErrorFlag);
    EXPECT_EQ(engine.ErrorText, "Sign Error");
    EXPECT_EQ(engine.Evaluate(group), "Sign Error");
  }
}

TEST(FindToken, FindsTheFirstExactTextFromTheStartSlot) {
  Engine engine;
  engine.ResultText = "9R";
  engine.Tokenize();
  ASSERT_EQ(TokenList(engine), "n:9 o:R o:");
  EXPECT_EQ(engine.FindToken("R", 1), 2);
  EXPECT_EQ(engine.FindToken("R", 3), 0);
  EXPECT_EQ(engine.FindToken("", 1), 3);
  EXPECT_EQ(engine.FindToken("9", 4), 0);
  EXPECT_EQ(engine.FindToken("r", 1), 0);
}

// Eleven passes in a fixed order, leftmost first within a pass; what remains is added up with
// four decimals, each term with the sign before it. Neighbours that are missing or not numbers
// count as 0.
constexpr EvalCase kReductions[] = {
    {"2+3", "5"},     {"1/2", ".5"},     {"0-1/4", "-.25"}, {"10/3", "3.3333"},
    {"2/3", ".6667"}, {"2*3+4*5", "26"}, {"8/2*4", "16"},   {"8/4/2", "1"},
    {"2^3^2", "64"},  {"2^-1", ".5"},    {"0-2^2", "-4"},   {"-2^2", "4"},
    {"1S30", ".5"},   {"1C60", ".5"},    {"1G45", "1"},     {"1G90", "1780435.6772"},
    {"1N.5", "30"},   {"1P.5", "60"},    {"1F1", "45"},     {"9R", "3"},
    {"2Q", "4"},      {"1.5Q", "2.25"},  {"5*", "0"},       {"5^", "1"},
    {"7", "7"},       {"0.00004", "0"},  {"10^-5", "0"},    {"1.2.3", "1.2"},
    {".", "0"},       {"5*/3", "5"},     {"5--3", "8"},     {"5+-3", "2"},
    {"5-+3", "2"},    {"2*-3", "-6"},    {"-5", "-5"},      {"--5", "5"},
    {"-+5", "-5"},    {"12R", "3.4641"}, {"0^0", "1"},
};

TEST(Evaluate, ReducesWithFixedPassOrder) { ExpectEvaluations(kReductions); }

// Division by zero ends the whole evaluation; an empty right neighbour counts as zero.
constexpr EvalCase kDivisionErrors[] = {
    {"5/0", "*ERR-DIV"},     {"5/", "*ERR-DIV"},   {"5/*3", "*ERR-DIV"},
    {"(5/0)+1", "*ERR-DIV"}, {"5/-0", "*ERR-DIV"}, {"(1/2)+(3/(1-1))", "*ERR-DIV"},
};

TEST(Evaluate, DivisionByZeroIsAnError) { ExpectEvaluations(kDivisionErrors); }

// Any other arithmetic failure leaves its group unevaluated in the text and evaluation goes on;
// an enclosing group may then succeed with what it finds.
constexpr EvalCase kUnevaluated[] = {
    {"1N1", "1N1"},
    {"1N2", "1N2"},
    {"1P1", "1P1"},
    {"-4R", "-4R"},
    {"10^20", "10^20"},
    {"(10^20)+1", "10^20+1"},
    {"((1N1))", "1N1"},
    {"2*(1N1)", "2*1N1"},
    {"(1N1/2)", "1N1/2"},
    {"0^-1", "0^-1"},
    {"(0-8)^(1/3)", "-8^.3333"},
    {"99999999999^2", "99999999999^2"},
    {"900000000000000+900000000000000", "900000000000000+900000000000000"},
};

TEST(Evaluate, ArithmeticFailureLeavesTheGroupUnevaluated) { ExpectEvaluations(kUnevaluated); }

// Blanks go, letters are upper-cased, the innermost group goes first and its result joins the
// characters around it as text.
constexpr EvalCase kDriver[] = {
    {"", "*ERR-?"},
    {"   ", "*ERR-?"},
    {"2 + 3", "5"},
    {"(2+3)*4", "20"},
    {"2*(3+4)", "14"},
    {"((2))", "2"},
    {"()", "0"},
    {"5*()", "0"},
    {"(2)(3)", "23"},
    {"2(3)", "23"},
    {"2(1/2)", "2.5"},
    {"3(0-2)", "1"},
    {"3*(0-2)", "-6"},
    {")(", "Missing  ("},
    {"2)", "Missing  ("},
    {"(2", "Missing  )"},
    {"(()", "Missing  )"},
    {"9r", "3"},
    {"(+5)", "Sign Error"},
    {"2*(*3)", "Sign Error"},
    {"((1+2)*(3+4))/7", "3"},
    {"(1/3)*3", ".9999"},
};

TEST(Evaluate, InnermostGroupFirstAndResultsJoinAsText) { ExpectEvaluations(kDriver); }

// The square root and the square consume only the number before them: what follows stays in the
// group.
constexpr EvalCase kLeftOnlyOperators[] = {
    {"9R+1", "4"}, {"3Q+1", "10"}, {"(9R)+1", "4"}, {"2*9R", "6"}, {"9R2", "5"}, {"9R+4R", "5"},
};

TEST(Evaluate, RootAndSquareConsumeOnlyTheirLeftNeighbour) {
  ExpectEvaluations(kLeftOnlyOperators);
}

// What the user writes, as the windows evaluate it (function names encoded). Each evaluates to
// the same text on every route: the direct one (texts without letters), the general one (any
// text, taken when a blank is added), the step-by-step loop the tests write out, and the simplify
// window's steps, whose last answer is the whole text's value.
std::string EvaluateByRescanning(Engine& engine, std::string_view expression);

void ExpectEveryRouteGives(std::span<const EvalCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    Engine engine;
    EXPECT_EQ(engine.EncodeAndEvaluate(c.expr), c.want);
    EXPECT_EQ(engine.Evaluate(EncodeFunctions(c.expr) + " "), c.want);
    Engine literal;
    EXPECT_EQ(EvaluateByRescanning(literal, EncodeFunctions(c.expr)), c.want);
    const std::vector<GroupStep> steps = GroupSteps(engine, c.expr, 100);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(StrictNumber(steps.back().answer), StrictNumber(c.want));
  }
}

// A "+" or "-" right after a number, a group's result, a root or a square adds or subtracts the
// whole term after it: the power, root or square of the number after it is taken first. A sign at
// the start of a group or right after an operator belongs to its number, and so does the second of
// two signs after a number (as a negative group's result spliced after a minus makes them).
constexpr EvalCase kSubtraction[] = {
    {"10-3^2", "1"},      {"0-2^2", "-4"},
    {"5^2-3^2", "16"},    {"10-9R", "7"},
    {"10-3SQ", "1"},      {"1-SIN(30)", ".5"},
    {"1-2^2-3^2", "-12"}, {"9R-3^2", "-6"},
    {"3SQ-2SQ", "5"},     {"10-(2-5)^2", "1"},
    {"1+(0-3)^2", "10"},  {"10-+3^2", "1"},
    {"10+-3^2", "19"},    {"-2^2", "4"},
    {"2*-3^2", "18"},     {"2^-2", ".25"},
    {"(-3)^2", "9"},      {"(200000*(5/1200))/(1-(1+5/1200)^-360)", "1078.5824"},
};

TEST(Evaluate, SubtractionSubtractsTheWholeTerm) { ExpectEveryRouteGives(kSubtraction); }

// A function applies to its own argument before any other operator reads it; a minus on its
// placeholder, where a sign belongs to its number, negates its result.
constexpr EvalCase kFunctionsFirst[] = {
    {"2*SIN(30)", "1"},    {"SIN(30)*2", "1"},
    {"SIN(30)^2", ".25"},  {"2^SIN(30)", "1.4142"},
    {"-SIN(30)", "-.5"},   {"2*-SIN(30)", "-1"},
    {"1--SIN(30)", "1.5"}, {"ASIN(.5)-ACOS(.5)", "-30"},
    {"(SIN(30))*2", "1"},  {"COS(60)+TAN(45)*ATAN(1)", "45.5"},
};

TEST(Evaluate, FunctionsApplyToTheirArgumentFirst) { ExpectEveryRouteGives(kFunctionsFirst); }

// The square root and the square apply to the number written right before them: after the
// functions, before every power, the root first.
constexpr EvalCase kRootAndSquare[] = {
    {"2 * 9R", "6"},     {"2*3SQ", "18"},      {"2^3SQ", "512"}, {"9R^2", "9"},
    {"4^.5R", "2.6651"}, {"SIN(30)SQ", ".25"}, {"16RR", "2"},    {"2SQSQ", "16"},
};

TEST(Evaluate, RootAndSquareApplyToTheNumberBeforeThem) { ExpectEveryRouteGives(kRootAndSquare); }

// Without a power, root, square or function after a minus, a text gives what it gave when every
// sign belonged to the number after it; so does every text the operator buttons build, each
// function in brackets of its own.
constexpr EvalCase kUnchangedBySubtraction[] = {
    {"10-3*2", "4"},        {"10-6/4", "8.5"},   {"5--3", "8"},        {"5-+3", "2"},
    {"1-2-3", "-4"},        {"2^3^2", "64"},     {"0-1/4", "-.25"},    {"3(0-2)", "1"},
    {"3*(0-2)", "-6"},      {"(SIN(30))", ".5"}, {"(ASIN(.5))", "30"}, {"(TAN(45))*2", "2"},
    {"5-(SIN(30))", "4.5"}, {"(9R)+1", "4"},     {"2-(3SQ)", "-7"},    {"1-1/3*3", "0"},
    {"(1/3)*3", ".9999"},   {"-(2)^2", "4"},
};

TEST(Evaluate, TextsWithoutAPowerAfterAMinusAreUnchanged) {
  ExpectEveryRouteGives(kUnchangedBySubtraction);
}

// A group may use 100 token slots, counting the empty end token after a final operator; one
// more ends the evaluation with "*ERR-LONG" instead of running past the list.
TEST(Evaluate, GroupsLongerThanTheTokenListAreAnError) {
  std::string ones = "1";
  for (int i = 0; i < 49; ++i) ones += "*1";  // 99 slots
  const std::pair<std::string, std::string> cases[] = {
      {"-" + ones, "-1"},
      {ones + "*", "*ERR-LONG"},
      {ones + "+", "*ERR-LONG"},
      {"-" + ones + "*1", "*ERR-LONG"},
      {"(" + ones + "*1)+1", "*ERR-LONG"},
      {ones.substr(2) + "*", "0"},
      {"(" + ones + ")*(" + ones + ")", "1"},
  };
  Engine engine;
  for (const auto& [expr, want] : cases) {
    SCOPED_TRACE(expr);
    EXPECT_EQ(engine.Evaluate(expr), want);
  }
  EXPECT_EQ(engine.ErrorText, "*ERR-LONG");
}

TEST(Evaluate, ErrorFlagIsClearedEachTimeAndErrorTextKept) {
  Engine engine;
  EXPECT_EQ(engine.Evaluate("5/0"), "*ERR-DIV");
  EXPECT_TRUE(engine.ErrorFlag);
  EXPECT_EQ(engine.Evaluate("2+3"), "5");
  EXPECT_FALSE(engine.ErrorFlag);
  EXPECT_EQ(engine.ErrorText, "*ERR-DIV");
  EXPECT_EQ(engine.Evaluate(" "), "*ERR-?");
  EXPECT_FALSE(engine.ErrorFlag);
  EXPECT_EQ(engine.Evaluate("(10^20)"), "10^20");
  EXPECT_FALSE(engine.ErrorFlag);
  EXPECT_EQ(engine.ErrorText, "*ERR-DIV");
}

// A character outside the engine's alphabet shows one box, with this exact text and title, and
// the evaluation gives the empty text, even when an earlier evaluation left an error text.
TEST(Evaluate, RefusedCharacterShowsOneMessageBox) {
  std::vector<std::pair<std::string, std::string>> shown;
  Engine engine(
      [&](std::string_view text, std::string_view title) { shown.emplace_back(text, title); });
  ASSERT_EQ(engine.Evaluate("5/0"), "*ERR-DIV");
  // A zero byte where an operand, an operator or a ")" may come is a stranger too, not an end.
  const std::string_view refused[] = {"2#3",  "2#3#4#",   "SIN(30)",   "QRT(9)", "1\t+2",
                                      "1\n",  "2\0003"sv, "2+\0003"sv, "(\0)"sv, "(1)\0"sv,
                                      "\xff", "(((\xe9",  "1,5"};
  for (const auto expr : refused) {
    SCOPED_TRACE(expr);
    shown.clear();
    EXPECT_EQ(engine.Evaluate(expr), "");
    EXPECT_TRUE(engine.ErrorFlag);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Invalid: Memory Error 102-070A");
    EXPECT_EQ(shown[0].second, "Error Code");
  }
  EXPECT_EQ(engine.ErrorText, "*ERR-DIV");
  shown.clear();
  EXPECT_EQ(engine.Evaluate("(2+3)*4"), "20");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(Engine().Evaluate("2#3"), "");  // without a box to show, still the empty text
}

struct GroupCase {
  std::string_view work;
  std::size_t open;
  std::size_t close;
  std::string_view group;
};

// The innermost group is the last "(" before the first ")"; positions count from 1, 0 for none.
constexpr GroupCase kGroups[] = {
    {"(1+(2*3))", 4, 8, "2*3"}, {"(2+3)*4", 1, 5, "2+3"}, {"2*(3)+(4)", 3, 5, "3"},
    {"()", 1, 2, ""},           {"2+3", 0, 0, "2+3"},
};

TEST(FindInnermostGroup, FindsLastOpenBeforeFirstClose) {
  Engine engine;
  for (const auto& c : kGroups) {
    SCOPED_TRACE(c.work);
    engine.WorkText = c.work;
    engine.FindInnermostGroup();
    EXPECT_EQ(engine.OpenPos, c.open);
    EXPECT_EQ(engine.ClosePos, c.close);
    EXPECT_EQ(engine.ResultText, c.group);
  }
}

// The evaluation loop as written out step by step: find the innermost group, tokenize and reduce
// it, splice its result into the whole text, and start again until no bracket is left.
std::string EvaluateByRescanning(Engine& engine, std::string_view expression) {
  engine.ErrorFlag = false;
  engine.WorkText = StripSpaces(expression);
  for (char& c : *engine.WorkText)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (engine.WorkText->empty()) return "*ERR-?";
  engine.CheckCharacters();
  if (engine.ErrorFlag) return "";
  engine.CheckBrackets();
  if (engine.ErrorFlag) return engine.ErrorText;
  while (true) {
    engine.FindInnermostGroup();
    engine.Tokenize();
    if (engine.ErrorFlag) return engine.ErrorText;
    engine.Reduce();
    if (engine.ErrorFlag) return engine.ErrorText;
    if (engine.OpenPos == 0) return engine.ResultText;
    engine.WorkText = engine.WorkText->substr(0, engine.OpenPos - 1) + engine.ResultText +
                      engine.WorkText->substr(engine.ClosePos);
  }
}

// Random expressions over the engine's characters, weighted towards digits and brackets.
std::string RandomExpression(std::mt19937& random) {
  static constexpr std::string_view kPool =
      "0123456789012345678901234567890123456789..++--**//^^RSCGPNFQ((((())))) ";
  std::uniform_int_distribution<std::size_t> length(0, 30);
  std::uniform_int_distribution<std::size_t> pick(0, kPool.size() - 1);
  std::string expr(length(random), ' ');
  for (char& c : expr) c = kPool[pick(random)];
  return expr;
}

// Evaluates a text on both engines and compares everything a caller can see afterwards: the
// result, the final text and positions, the error report, and the step state of the last group
// evaluated (its text or result, and its token list down to the free slots). The work text and
// the token list can be left unread, so that the next evaluation starts with them pending.
void ExpectSameEvaluation(Engine& fast, Engine& literal, const std::string& expr,
                          bool compare_tokens = true, bool compare_work_text = true) {
  SCOPED_TRACE(expr);
  const std::string want = EvaluateByRescanning(literal, expr);
  EXPECT_EQ(fast.Evaluate(expr), want);
  if (compare_work_text) {
    EXPECT_EQ(*fast.WorkText, *literal.WorkText);
  }
  EXPECT_EQ(fast.OpenPos, literal.OpenPos);
  EXPECT_EQ(fast.ClosePos, literal.ClosePos);
  EXPECT_EQ(fast.ErrorFlag, literal.ErrorFlag);
  EXPECT_EQ(fast.ErrorText, literal.ErrorText);
  EXPECT_EQ(fast.ResultText, literal.ResultText);
  EXPECT_EQ(fast.TokenCount, literal.TokenCount);
  for (int s = 1; compare_tokens && s <= kTokenSlots; ++s) {
    EXPECT_EQ(fast.Tokens[s].Kind, literal.Tokens[s].Kind) << "slot " << s;
    EXPECT_EQ(fast.Tokens[s].Text, literal.Tokens[s].Text) << "slot " << s;
  }
}

bool IsNumberResult(const std::string& result) {
  return !result.empty() && result.find_first_not_of("-.0123456789") == std::string::npos;
}

// Random expressions made of numbers of every length (up to 17 digits, a point anywhere),
// operators and brackets, so that results of every size, the exponent form among them, are
// spliced back and read again.
std::string RandomNumberExpression(std::mt19937& random) {
  static constexpr std::string_view kOperators = "+-*/^RSCGPNFQ+-*/";
  std::uniform_int_distribution<int> parts(1, 12);
  std::uniform_int_distribution<int> digits(1, 17);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> pick(0, kOperators.size() - 1);
  std::string expr;
  int open = 0;
  for (int part = parts(random); part > 0; --part) {
    while (percent(random) < 25) {
      expr += '(';
      ++open;
    }
    const int length = digits(random);
    const int point = percent(random) < 60 ? percent(random) % (length + 1) : -1;
    for (int d = 0; d < length; ++d) {
      if (d == point) expr += '.';
      expr += static_cast<char>('0' + digit(random));
    }
    while (open > 0 && percent(random) < 30) {
      expr += ')';
      --open;
    }
    if (part > 1) expr += kOperators[pick(random)];
  }
  expr.append(static_cast<std::size_t>(open), ')');
  return expr;
}

// Random well-formed texts of numbers, "+ - * / ^", signs and brackets, the kind most equations
// are: sums of products of quotients of powers, to any depth. Now and then a group stands next
// to a number, so that its result joins the digits, and numbers include 0 and values whose
// results need rounding, so that divisions by zero, failing powers and long results occur too.
std::string RandomWellFormedExpression(std::mt19937& random, int depth = 0) {
  static constexpr std::string_view kNumbers[] = {
      "0",      "1",       "2",    "3",       "7",     "10",       "0.5", ".5",
      "1.25",   "12.5",    "100",  "3.14159", ".0001", "99999999", "2.",  "123456789012",
      "0.3333", "1.00005", "65536"};
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> pick_number(0, std::size(kNumbers) - 1);
  const auto operand = [&] {
    std::string text;
    const int signs = percent(random) < 70 ? 0 : percent(random) < 80 ? 1 : 2;
    for (int s = 0; s < signs; ++s) text += percent(random) < 70 ? '-' : '+';
    if (depth < 6 && percent(random) < 30) {
      if (percent(random) < 4) text += kNumbers[pick_number(random)];
      text += "(" + RandomWellFormedExpression(random, depth + 1) + ")";
      if (percent(random) < 4) text += kNumbers[pick_number(random)];
    } else {
      text += kNumbers[pick_number(random)];
    }
    return text;
  };
  std::string text = percent(random) < 10 ? "-" : "";
  const int terms = 1 + percent(random) % 4;
  for (int t = 0; t < terms; ++t) {
    if (t > 0) text += percent(random) < 50 ? '+' : '-';
    text += operand();
    for (int f = percent(random) % 4; f > 0; --f) {
      const int op = percent(random);
      text += op < 45 ? '*' : op < 90 ? '/' : '^';
      text += operand();
    }
  }
  return text;
}

// However a text is evaluated, the outcome is exactly what splicing each innermost group's
// result back into the whole text and rescanning it gives.
TEST(Evaluate, MatchesRescanningTheWholeText) {
  std::mt19937 random(7);
  Engine fast;
  Engine literal;
  int results = 0;
  for (int i = 0; i < 60000; ++i) {
    std::string expr;
    switch (i % 3) {
      case 0:
        expr = RandomExpression(random);
        break;
      case 1:
        expr = RandomNumberExpression(random);
        break;
      default:
        expr = RandomWellFormedExpression(random);
    }
    // Every fifth time the token list is not read, and every seventh the work text, so that the
    // next evaluation starts with them still pending.
    ExpectSameEvaluation(fast, literal, expr, i % 5 != 4, i % 7 != 6);
    if (HasFailure()) return;
    results += IsNumberResult(literal.ResultText) && !literal.ErrorFlag;
  }
  EXPECT_GT(results, 12000);  // the comparison covers plenty of successful evaluations
}

// The function letters' passes come before all others, so each function takes the number after
// it and only the sign of its placeholder; the root and the square come next, each taking the
// number before it and ending its term, and at the end of a group leaving the empty end slot.
// Every such text, and its neighbours that fail or mix letters, evaluates and leaves its state
// exactly as rescanning does.
struct LetterCase {
  const char* name;
  const char* expr;
};
constexpr LetterCase kLetterCases[] = {
    {"function of a number", "1S30"},
    {"function after a subtraction", "2-1S30"},
    {"function after a product", "2*1S30"},
    {"function before a product", "1S30*2"},
    {"function before a power", "1C3^2+1"},
    {"function of a group", "2+1G(40+5)"},
    {"function in a nested group", "(1+(1P.5)*2)"},
    {"function outside its domain", "1N2+1"},
    {"two functions in one term", "1S1C30"},
    {"function with a minus on its placeholder", "2*-1S30"},
    {"function after a subtraction and its own sign", "1--1S30"},
    {"root after a subtraction", "10-9R"},
    {"square after a power", "2^3Q"},
    {"root after a product", "2*8R"},
    {"root then a new term without a sign", "9R1"},
    {"root then signs", "9R--4"},
    {"root at the end of a group", "(9R)+1"},
    {"root at the end of the text", "1+9R"},
    {"square at the end of the text", "1.5Q"},
    {"square of a negative number", "3-1.5Q"},
    {"square after a long product", "123456.789*3Q"},
    {"root of a negative number", "1-9R"},
    {"root then an operator", "9R*2"},
    {"root then an empty group", "9R()"},
    {"root then a group", "9R(2+3)"},
    {"root then a sign and the end", "9R-"},
    {"root before a function", "9R1S30"},
    {"function before a root in one term", "1S9R"},
    {"square of a function", "1S30Q"},
    {"letter after an operator", "2*S30"},
    {"letter at the start", "S30"},
    {"roots filling the token list",
     "4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R"
     "4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R4R"},
};

TEST(Evaluate, FunctionLettersMatchRescanning) {
  for (const auto& c : kLetterCases) {
    SCOPED_TRACE(c.name);
    Engine fast;
    Engine literal;
    ExpectSameEvaluation(fast, literal, c.expr);
    // Once more on the same engines, after a text that leaves other state behind.
    ExpectSameEvaluation(fast, literal, "(1+2)*3");
    ExpectSameEvaluation(fast, literal, c.expr);
  }
}

// Every slot of the token list, free ones included.
std::string AllTokens(const Engine& engine) {
  std::string list;
  for (int s = 1; s <= kTokenSlots; ++s) {
    list += std::to_string(engine.Tokens[s].Kind) + ":" + engine.Tokens[s].Text + " ";
  }
  return list;
}

// The token list is written when it is read. Read late, it still shows the last group evaluated:
// after the caller changed WorkText, and after an evaluation that evaluated no group.
TEST(Evaluate, TokensReadLateShowTheLastGroup) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1+2*3-4", "2#3"}, {"(1+2)*3", "(1"},          {"1 + 2*3", "1)"},     {"2*(3+4)/5-1", "(("},
      {"5/0+1", "7#"},    {"(2+3)*(4-1)", "(1+2)3)"}, {"2*3+4*5+6*7", "1+"}, {"SQ(16)+1", "()#"},
      // The second text is read term by term before its last character is refused.
      {"1-2-3-4", "9+(8)+7*6-5#"},
  };
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(std::string(first) + " then " + std::string(second));
    Engine eager;
    eager.Evaluate(first);
    const std::string after_first = AllTokens(eager);
    eager.Evaluate(second);
    const std::string after_second = AllTokens(eager);

    Engine late;
    late.Evaluate(first);
    *late.WorkText = "scribbled over by the caller";
    EXPECT_EQ(AllTokens(late), after_first);
    late.Evaluate(first);
    late.Evaluate(second);
    EXPECT_EQ(AllTokens(late), after_second);
  }
}

// The number of groups is not limited and positions are not 16-bit: a million characters with a
// hundred thousand nested groups, each adding 1 to the one inside it.
TEST(Evaluate, LargeNestedExpression) {
  constexpr int kGroupCount = 100000;
  std::string expr(kGroupCount, '(');
  expr += '1';
  for (int i = 0; i < kGroupCount; ++i) expr += ")*1+2-1.0";
  ASSERT_GE(expr.size(), 1000000u);
  Engine engine;
  EXPECT_EQ(engine.Evaluate(expr), "100001");
  EXPECT_EQ(engine.Evaluate(std::string(40000, '0') + "1+(2*3)"), "7");
  EXPECT_EQ(engine.Evaluate("(" + std::string(40000, '0') + "5)/(0)"), "*ERR-DIV");
}

// Unevaluated text is read again by every group around it. A long one nested very deep would
// cost the square of its length, so reading is bounded: within the bound the result is the text
// itself, beyond it "*ERR-LONG".
TEST(Evaluate, RereadingUnevaluatedTextIsBounded) {
  const auto nest = [](int depth, const std::string& inner) {
    return std::string(depth, '(') + inner + std::string(depth, ')');
  };
  Engine engine;
  EXPECT_EQ(engine.Evaluate(nest(1000, std::string(400, '9'))), std::string(400, '9'));
  EXPECT_EQ(engine.Evaluate(nest(100000, "1N1")), "1N1");
  EXPECT_EQ(engine.Evaluate(nest(20000, std::string(20000, '9'))), "*ERR-LONG");
}

// Texts are upper-cased and checked byte by byte, so the process locale changes nothing: the
// decimal point stays "." for reading and writing.
void ExpectLocaleFreeNumbers() {
  EXPECT_EQ(NumberText(0.5), ".5");
  EXPECT_EQ(PlainNumberText(-1.25), "-1.25");
  EXPECT_EQ(NumberText(1.5e-7), "1.5E-07");
  EXPECT_EQ(LeadingNumber("2.75"), 2.75);
  EXPECT_EQ(StrictNumber("1.5"), 1.5);
  EXPECT_THROW(StrictNumber("1,5"), ConversionError);
  const EvalCase cases[] = {{"1/2", ".5"}, {"1.5Q", "2.25"}, {"10/3", "3.3333"}, {"1N.5", "30"}};
  ExpectEvaluations(cases);
}

// A C++ global locale whose decimal point is ",", which streams would pick up.
struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(Locale, CommaDecimalPointInGlobalLocaleChangesNothing) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  ExpectLocaleFreeNumbers();
  std::locale::global(previous);
}

// Switches the whole process to German, whose decimal point is ",", as the windowing toolkit
// does from the environment. Without an installed German locale one is compiled into a temporary
// folder, which needs no privileges.
bool UseGermanLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) return true;
  }
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "calvex-locale";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (!std::filesystem::exists(folder / "de_DE.UTF-8")) std::system(command.c_str());
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(Locale, GermanProcessLocaleChangesNothing) {
  if (!UseGermanLocale() || std::localeconv()->decimal_point != std::string(",")) {
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no German locale installed and localedef could not build one";
  }
  ExpectLocaleFreeNumbers();
  std::setlocale(LC_ALL, "C");
}

// Whatever the bytes and however long the text: a result or an error text, never a crash.
TEST(Evaluate, BadInputGivesAText) {
  std::string one_to_255;
  for (int b = 1; b < 256; ++b) one_to_255 += static_cast<char>(b);
  std::string chain;
  for (int i = 0; i < 500000; ++i) chain += "1+";
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\0"sv), ""},
      {one_to_255, ""},
      {std::string(1000000, '('), "Missing  )"},
      {std::string(1000000, ')'), "Missing  ("},
      {std::string(1000000, '-'), "*ERR-LONG"},
      {chain, "*ERR-LONG"},
      {std::string(1000000, '9'), std::string(1000000, '9')},
      {std::string(1000000, '.'), "0"},
      {"1" + std::string(1000000, '0') + "/(1-1)", "*ERR-DIV"},
  };
  Engine engine;
  for (const auto& [expr, want] : cases) {
    SCOPED_TRACE(expr.substr(0, 20));
    EXPECT_EQ(engine.Evaluate(expr), want);
  }

  // Random texts over the engine's characters and a few strangers: every outcome is a known
  // error text, the empty text, a number, or an unevaluated rest without brackets.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 20000; ++i) {
    std::string expr = RandomExpression(random);
    if (i % 4 == 0 && !expr.empty()) expr[i % expr.size()] = static_cast<char>(byte(random));
    SCOPED_TRACE(expr);
    const std::string got = engine.Evaluate(expr);
    const bool error = got == "*ERR-?" || got == "*ERR-DIV" || got == "*ERR-LONG" ||
                       got == "Sign Error" || got == "Missing  (" || got == "Missing  )";
    const bool rest = got.find_first_not_of("0123456789.+-*/^RSCGPNFQ") == std::string::npos;
    ASSERT_TRUE(error || rest) << got;
  }
}

}  // namespace
}  // namespace calvex
