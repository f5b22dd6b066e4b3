// The expression evaluator: every rule of the grammar as a labelled case, the syntax check the
// validation pass uses, very long and very deeply nested texts, and a comparison over every short
// token sequence with a literal recursive reading of the grammar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vars/expression_evaluator.h"

namespace kel {
namespace {

// text is a std::string rather than a const char*, so the case built with an explicit length of 13
// keeps its embedded zero bytes. expected is "TRUE", "FALSE" or "ERROR".
struct EvaluationCase {
    const char* label;
    std::string text;
    const char* expected;
};

// The cases are grouped by grammar rule. Entries marked ERROR hold texts that break the grammar; a
// false comparison is FALSE, not ERROR.
const EvaluationCase kEvaluationCases[] = {
    // Comparisons: byte by byte, case-sensitive, a prefix first.
    {"equal texts", R"("a" = "a")", "TRUE"},
    {"case matters", R"("a" = "A")", "FALSE"},
    {"greater, last byte decides", R"("abc" > "abd")", "FALSE"},
    {"digits compare as text", R"("5" < "10")", "FALSE"},
    {"10 before 9", R"("10" < "9")", "TRUE"},
    {"upper case before lower case", R"("B" < "a")", "TRUE"},
    {"bytes above 127 are unsigned", "\"\xE9\" > \"z\"", "TRUE"},
    {"prefix is before", R"("ab" > "a")", "TRUE"},
    {"empty text before any", R"("" < "a")", "TRUE"},
    {"two empty texts", R"("" = "")", "TRUE"},
    {"zero bytes are characters", std::string("\"a\0b\" = \"a\0c\"", 13), "FALSE"},
    {"not equal", R"("a" <> "b")", "TRUE"},
    {"less or equal on equal", R"("a" <= "a")", "TRUE"},
    {"less on equal", R"("a" < "a")", "FALSE"},
    {"greater or equal", R"("b" >= "a")", "TRUE"},
    {"greater on less", R"("a" > "b")", "FALSE"},
    {"relation without spaces", R"("a"<>"b")", "TRUE"},
    {"unknown relation", R"("a" == "a")", "ERROR"},
    {"reversed relation", R"("a" => "a")", "ERROR"},
    {"missing relation", R"("a" "a")", "ERROR"},
    {"relation runs into a parenthesis", R"("a" =("a"))", "ERROR"},
    {"missing right text", R"("a" =)", "ERROR"},
    // Quoted texts.
    {"doubled quotes", R"("a""b" = "a""b")", "TRUE"},
    {"a text of one quote", R"("""" = """")", "TRUE"},
    {"doubled quote is not the closing one", R"("""" = "")", "FALSE"},
    {"unterminated left text", R"("a = a)", "ERROR"},
    {"unterminated right text", R"("a" = "a)", "ERROR"},
    {"lone quote", R"(")", "ERROR"},
    {"unterminated after a connective", R"("a" = "a" and "b)", "ERROR"},
    // Connectives: lower case, equal precedence, left to right.
    {"groups and and", R"(("a" = "a") and ("b" <> "b"))", "FALSE"},
    {"or", R"("x" = "y" or "x" = "x")", "TRUE"},
    {"left to right, not and first", R"("a" = "a" or "b" = "c" and "d" = "e")", "FALSE"},
    {"parentheses group", R"("a" = "a" or ("b" = "c" and "d" = "e"))", "TRUE"},
    {"upper-case connective", R"("a" = "a" AND "b" = "b")", "ERROR"},
    {"connective without operand", R"("a" = "a" and)", "ERROR"},
    {"connective, then spaces only", R"("a" = "a" and   )", "ERROR"},
    {"connective first", R"(or "a" = "a")", "ERROR"},
    {"no connective between comparisons", R"("a" = "a" "b" = "b")", "ERROR"},
    {"word runs into a parenthesis", R"("a" = "a" and("b" = "b"))", "ERROR"},
    {"space before the parenthesis", R"("a" = "a" and ("b" = "b"))", "TRUE"},
    {"a quote ends the word", R"("a" = "a" and"b" = "b")", "TRUE"},
    {"a closing parenthesis then the word", R"(("a" = "a")and ("b" = "b"))", "TRUE"},
    // Operands and parentheses.
    {"empty text", "", "ERROR"},
    {"spaces only", "   ", "ERROR"},
    {"empty parentheses", "()", "ERROR"},
    {"spaces everywhere", R"(  (  "a"   =   "a"  )   or   "b" = "c"  )", "TRUE"},
    {"tab between tokens", "\"a\"\t= \"a\"", "ERROR"},
    {"unquoted words", "a = a", "ERROR"},
    {"numbers", "1 = 1", "ERROR"},
    {"unreplaced reference", R"($A$ = "yes")", "ERROR"},
    {"replaced reference", R"("yes" = "yes")", "TRUE"},
    {"missing closing parenthesis", R"(("a" = "a")", "ERROR"},
    {"closing parenthesis left over", R"("a" = "a"))", "ERROR"},
    {"text after the expression", R"("a" = "a") x)", "ERROR"},
    {"missing operand in a group", R"(("a" = "a" and))", "ERROR"},
    // The text is read as "(" + text + ")", so its own parentheses may pair with those.
    {"outer parentheses pair with the text's", R"("a" = "a") or ("b" = "c")", "TRUE"},
};

// EvaluateExpression returns its verdict as text, so the check compares strings.
TEST(EvaluateExpression, Cases) {
    for (const EvaluationCase& c : kEvaluationCases) {
        EXPECT_EQ(EvaluateExpression(c.text), c.expected) << c.label << ": " << c.text;
    }
}

// raw still holds $NAME$ references, as the validation pass sees a statement before its values are
// filled in. accepted is the expected result of CheckExpressionSyntax.
struct SyntaxCase {
    const char* label;
    const char* raw;
    bool accepted;
};

// These cases check syntax only: a reference stands where a quoted text can, a false comparison
// passes, and a lone reference with no relation fails.
const SyntaxCase kSyntaxCases[] = {
    {"reference compared with a text", R"($A$ = "yes")", true},
    {"references joined", R"($A$ = $B$ and ($C$ <> "x" or $D$ >= ""))", true},
    {"plain expression", R"("a" = "a")", true},
    {"false is no syntax error", R"("a" = "b")", true},
    {"a reference alone", "$A$", false},
    {"unquoted word", "$A$ = yes", false},
    {"dollar inside a text breaks its quoting", R"($A$ = "a$b")", false},
    {"empty expression", "", false},
    {"upper-case connective", R"($A$ = "1" OR $B$ = "2")", false},
};

TEST(CheckExpressionSyntax, Cases) {
    for (const SyntaxCase& c : kSyntaxCases) {
        EXPECT_EQ(CheckExpressionSyntax(c.raw), c.accepted) << c.label << ": " << c.raw;
    }
}

// 200000 levels of parentheses would exhaust the call stack of a recursive reader, which is why
// LiteralParser is used only on short texts. balanced is 200000 "(", one comparison, and 200000
// ")".
TEST(EvaluateExpression, DeepNestingNeedsNoStack) {
    constexpr int kDepth = 200000;
    const std::string balanced =
        std::string(kDepth, '(') + R"("a" = "a")" + std::string(kDepth, ')');
    EXPECT_EQ(EvaluateExpression(balanced), "TRUE");
    // Mixed: every level combines its group with a comparison.
    std::string mixed;
    // Each level reads as FALSE or (the next level). The innermost TRUE therefore carries up
    // through every "or", and the whole text is TRUE.
    for (int i = 0; i < kDepth; ++i) mixed += R"("a" = "b" or ()";
    mixed += R"("a" = "a")" + std::string(kDepth, ')');
    EXPECT_EQ(EvaluateExpression(mixed), "TRUE");
    // Unbalanced texts give ERROR at this depth too: all opening parentheses and no comparison, or
    // one closing parenthesis too many.
    EXPECT_EQ(EvaluateExpression(std::string(kDepth, '(')), "ERROR");
    EXPECT_EQ(EvaluateExpression(balanced + ")"), "ERROR");
}

// The chain grows to at least 1 << 20 = 1048576 bytes. Each added piece reads ((value or TRUE) and
// FALSE), which is FALSE whatever value was before.
TEST(EvaluateExpression, LongChain) {
    std::string chain = R"("k" = "k")";
    while (chain.size() < (1u << 20)) chain += R"( or "k" = "k" and "a" > "b")";
    EXPECT_EQ(EvaluateExpression(chain), "FALSE");  // the last operand decides, left to right
    EXPECT_EQ(EvaluateExpression(chain + R"( or "x" = "x")"), "TRUE");
    // An unterminated text at the very end still gives ERROR after a megabyte of valid input.
    EXPECT_EQ(EvaluateExpression(chain + R"( or "x)"), "ERROR");
}

// The grammar read literally, recursing and consuming the text from the front.
class LiteralParser {
  public:
    // The added parentheses mirror how the evaluator reads a text, so a text such as ("a" = "a")
    // or ("b" = "c") pairs with them. Evaluate then requires the whole of rest_ to be used up.
    explicit LiteralParser(std::string text) : rest_("(" + text + ")") {}

    // Expression returns 1 for true, 0 for false and -1 for a syntax error. Anything left unread
    // also means ERROR: "a" = "a")) leaves one ")" after the outer group.
    std::string Evaluate() {
        const int value = Expression();
        if (value == -1 || !rest_.empty()) return "ERROR";
        return value == 1 ? "TRUE" : "FALSE";
    }

  private:
    // Only spaces are skipped, so a tab between tokens is an error.
    void Skip() {
        std::size_t n = 0;
        while (n < rest_.size() && rest_[n] == ' ') ++n;
        rest_.erase(0, n);
    }
    // A word runs until a space or a quote, and parentheses stay inside it. So "and(" is one
    // unknown word, while in and"b" the quote ends "and".
    std::string Word() {
        std::size_t n = 0;
        while (n < rest_.size() && rest_[n] != ' ' && rest_[n] != '"') ++n;
        std::string word = rest_.substr(0, n);
        rest_.erase(0, n);
        return word;
    }
    // Reading starts after the opening quote, and a doubled quote adds one quote. Without a
    // closing quote, rest_ is left unchanged and still starts at that quote, so the parse later
    // fails on it.
    std::string Quoted() {
        std::string collected;
        for (std::size_t i = 1; i < rest_.size(); ++i) {
            if (rest_[i] != '"') {
                collected += rest_[i];
            } else if (i + 1 < rest_.size() && rest_[i + 1] == '"') {
                collected += '"';
                ++i;
            } else {
                rest_.erase(0, i + 1);
                return collected;
            }
        }
        return collected;
    }
    // Connectives have equal precedence and apply left to right. The loop stops at ")" or at the
    // end, leaving the ")" for the enclosing Operand. A word other than "and" or "or" is an error,
    // even after its operand has parsed.
    int Expression() {
        int value = Operand();
        if (value == -1) return -1;
        while (!rest_.empty()) {
            Skip();
            if (rest_.empty() || rest_[0] == ')') break;
            const std::string word = Word();
            const int operand = Operand();
            if (operand == -1) return -1;
            if (word == "and") {
                value = (value == 1 && operand == 1) ? 1 : 0;
            } else if (word == "or") {
                value = (value == 1 || operand == 1) ? 1 : 0;
            } else {
                return -1;
            }
        }
        return value;
    }
    // An operand is either a parenthesized group or a comparison. Anything else is an error: an
    // unquoted word, a number, a $A$ reference or an empty rest.
    int Operand() {
        Skip();
        if (rest_.empty()) return -1;
        if (rest_[0] == '(') {
            rest_.erase(0, 1);
            const int value = Expression();
            if (value == -1) return -1;
            Skip();
            // A group must close with ")" after optional spaces, or the operand fails.
            if (rest_.empty() || rest_[0] != ')') return -1;
            rest_.erase(0, 1);
            return value;
        }
        if (rest_[0] == '"') return Comparison();
        return -1;
    }
    int Comparison() {
        Skip();
        if (rest_.empty() || rest_[0] != '"') return -1;
        const std::string left = Quoted();
        Skip();
        const std::string relation = Word();
        Skip();
        if (rest_.empty() || rest_[0] != '"') return -1;
        const std::string right = Quoted();
        Skip();
        // std::string::compare orders bytes as unsigned char, and a prefix sorts first. So "10" <
        // "9" is TRUE ('1' before '9'), and "\xE9" > "z" is TRUE.
        const int order = left.compare(right);
        if (relation == "=") return order == 0;
        if (relation == "<>") return order != 0;
        if (relation == "<=") return order <= 0;
        if (relation == "<") return order < 0;
        if (relation == ">=") return order >= 0;
        if (relation == ">") return order > 0;
        // Any other relation word, such as "==", "=>" or an empty one, is an error.
        return -1;
    }

    // The unread text, consumed from the front. Each erase shifts the rest, so this reader suits
    // only short texts.
    std::string rest_;
};

// Every sequence of up to five of the twelve tokens is built and fed to both readers. That makes 1
// + 12 + 144 + 1728 + 20736 + 248832 = 271453 texts, the empty text included.
TEST(EvaluateExpression, AgreesWithTheLiteralGrammarOnEveryShortText) {
    const std::vector<std::string> tokens = {
        R"("a")", R"("b")", "\"", "=", "<>", "<", "(", ")", " ", "and", "or", "x",
    };
    constexpr int kMaxTokens = 5;
    std::vector<std::size_t> digits;
    int checked = 0;
    for (int length = 0; length <= kMaxTokens; ++length) {
        digits.assign(static_cast<std::size_t>(length), 0);
        for (;;) {
            std::string text;
            // digits is a base-12 counter with the least significant digit first; each digit picks
            // one token.
            for (std::size_t d : digits) text += tokens[d];
            ASSERT_EQ(EvaluateExpression(text), LiteralParser(text).Evaluate()) << text;
            ++checked;
            std::size_t at = 0;
            while (at < digits.size() && ++digits[at] == tokens.size()) digits[at++] = 0;
            // The carry ran past the last digit, so every sequence of this length is done. For
            // length 0, the empty text is checked once.
            if (at == digits.size()) break;
        }
    }
    // This guards against the enumeration ending early; the full count is 271453.
    EXPECT_GT(checked, 200000);
}

}  // namespace
}  // namespace kel
