/*
** tests/objects/expr/expr_compile_test.cpp
** Compiling expression text: every message a bad text posts, exactly and
** in order, with nothing kept of a failed compile; the prefix order good
** texts compile to, read through the token printer; the kinds argument
** numbers take; the longest texts the boxes hand over.
*/
#include "expr_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test::expr;
using qor::test::PostCapture;
using Lines = std::vector<std::string>;

struct CompileCase {
    const char *text;
    Lines posts; // every line, in order; compiled when empty
};

class ExprCompile : public ExprTest {};

TEST_F(ExprCompile, BadTextsPostTheirMessageAndKeepNothing) {
    // The first rows fail while the text is read or its names and brackets are matched, and post
    // one line. "12f" and "1e3" are refused as numbers, whereas "5x" is read as the number 5 and
    // the name x, so the message names x alone. Function names mind their case: "Sin" is not
    // found. In the parsing rows, the lines after the message list the tokens from where the
    // parser stood, which need not be the start: "(1, 2)" lists from the comma on.
    const std::vector<CompileCase> cases = {
        // reading
        {"1 @ 2", {"syntax error @ 2"}},
        {"1 ' 2", {"syntax error ' 2"}},
        {"1 = 2", {" ="}},
        {"1; 2", {"expr: ';' not implemented"}}, // the line's own end is the console's
        {"$x1 + 1", {"syntax error $x1 + 1"}},
        {"$i + 1", {"syntax error $i + 1"}},
        {"$i1.5", {"syntax error $i1.5"}},
        {"$i0", {"inlet out of range: $i0"}},
        {"$i10", {"inlet out of range: $i10"}},
        {"$i1 + $f1", {"inlets can only have one type: $f1"}},
        {"size(\"\")", {"empty symbol: \"\")"}},
        {"size(\"", {"empty symbol: \""}},
        {"size(\"3\")", {"bad symbol name: \"3\")"}},
        {"size(\"tab)", {"missing '\"'"}},
        {"1.5.2", {"expr: syntax error 1.5.2"}},
        {"0x1.8", {"expr: syntax error 0x1.8"}},
        {"1e3", {"expr: syntax error 1e3"}},
        {"2 + 12f", {"expr: syntax error 12f"}},
        // matching
        {"(1 + 2", {"open parenthesis not matched"}},
        {"t[1 + 2", {"open bracket not matched"}},
        {"[1)", {"parenthesis or brackets not matched"}},
        {"foo(1)", {"function foo not found"}},
        {"Sin(1)", {"function Sin not found"}},
        {"x + 1", {"bad string \"x\""}},
        {"5x", {"bad string \"x\""}},
        // parsing, each followed by what was left to read and an empty line
        {"sin(1, 2)", {"function \"sin\" needs 1 arguments", "sin ", "(", "1 ", ",", "2 ", ")", ""}},
        {"pow(2)", {"function \"pow\" needs 2 arguments", "pow ", "(", "2 ", ")", ""}},
        {"!!$i1", {"missing operand", "!", "!", "$i1 ", ""}},
        {"- -$i1", {"missing operand", "-", "-", "$i1 ", ""}},
        {"1 +", {"missing operand", "+", ""}},
        {"1 2", {"missing operation", "1 ", "2 ", ""}},
        {"2 !3", {"missing operation", "2 ", "!", "3 ", ""}},
        {"(1, 2)", {"illegal comma", ",", "2 ", ")", ""}},
        {"1, 2", {"illegal comma", ",", "2 ", ""}},
        {"min(, 2)", {"illegal comma", ",", "2 ", ")", ""}},
        {"min(1,)", {"illegal comma", ",", ")", ""}},
        {"\"tab\"", {"symbols allowed for functions only", "\"tab\" ", ""}},
        {"\"$s1\" + 1", {"symbols allowed for functions only", "\"$s1\" ", "+", "1 ", ""}},
        {"$s1 + 1", {"tables need left bracket", "$s1 ", "+", "1 ", ""}},
        {"sin(-(1, 2))", {"illegal comma", ",", "2 ", ")", ")", ""}},
        {"sin()", {"missing argument", "sin ", "(", ")", ""}},
        {"()", {"empty \"()\"", "(", ")", ""}},
        {"1 + []", {"empty \"[]\"", "[", "]", ""}},
        {"1)", {"parenthesis or brackets not matched", ")", ""}},
        {"* 2 3", {"missing operand", "*", "2 ", "3 ", ""}},
        {"2 *", {"missing operand", "*", ""}},
        {"1 ~", {"missing operand", "~", ""}},
    };
    for (const CompileCase &c : cases) {
        SCOPED_TRACE(c.text);
        PostCapture posts;
        Expr *x = qor::expr::expr_alloc();
        ASSERT_NE(x, nullptr);
        // The object joins the fixture's list before the compile, so it is listed whatever ex_new
        // returns.
        made.push_back(x);
        // ex_new returns 1 for failure, and the compiled sequence must then be null.
        EXPECT_EQ(qor::expr::ex_new(x, c.text), 1);
        EXPECT_EQ(x->compiled, nullptr);
        EXPECT_EQ(texts(posts), c.posts);
    }
}

// A bad name is posted with the object as owner, a malformed number with none. The same object
// takes both texts, so a failed compile does not keep it from being given another.
TEST_F(ExprCompile, ErrorsOfReadingAndParsingNameTheObjectNumbersNone) {
    PostCapture posts;
    Expr *x = qor::expr::expr_alloc();
    made.push_back(x);
    ASSERT_EQ(qor::expr::ex_new(x, "x + 1"), 1);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].owner, &x->ob);
    // Emptied so that the line of the second compile is again lines()[0].
    posts.clear();
    ASSERT_EQ(qor::expr::ex_new(x, "1.2.3"), 1);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].owner, nullptr);
}

// Empty text, blanks, tabs and a null pointer all count as failure, so ex_new returns 1, but there
// is nothing to complain about and no line is posted.
TEST_F(ExprCompile, NothingToReadFailsSilently) {
    for (const char *text : {"", " ", "\t  "}) {
        SCOPED_TRACE(std::string("[") + text + "]");
        PostCapture posts;
        Expr *x = qor::expr::expr_alloc();
        made.push_back(x);
        EXPECT_EQ(qor::expr::ex_new(x, text), 1);
        EXPECT_EQ(qor::expr::ex_new(x, nullptr), 1);
        EXPECT_TRUE(posts.lines().empty());
    }
}

// What the printer shows of the compiled sequence: the prefix order.
TEST_F(ExprCompile, TextsCompileToPrefixOrder) {
    // Operands print with a blank after them and operators without. The order shows how the text
    // was grouped: "2 - 3 - 4" gives "- - 2 3 4", which is (2 - 3) - 4, and "1 << 2 + 3" shifts by
    // the sum. "%" and "/" share a level and go left to right. In the "||" row each operator binds
    // tighter than the one before it. Brackets leave no token: a table name is followed straight
    // by its index. A minus may follow a binary operator, as in "$i1 - -$f2", but a second "!"
    // needs parentheses.
    const std::vector<std::pair<const char *, Lines>> cases = {
        {"2 - 3 - 4", {"-", "-", "2 ", "3 ", "4 "}},
        {"2 - (3 - 4)", {"-", "2 ", "-", "3 ", "4 "}},
        {"1 + 2 * 3", {"+", "1 ", "*", "2 ", "3 "}},
        {"(1 + 2) * 3", {"*", "+", "1 ", "2 ", "3 "}},
        {"-3 * 2", {"*", "-", "3 ", "2 "}},
        {"4-3", {"-", "4 ", "3 "}},
        {"$i1 - -$f2", {"-", "$i1 ", "-", "$f2 "}},
        {"!(!$i1)", {"!", "!", "$i1 "}},
        {"~$i1 & 0x0F", {"&", "~", "$i1 ", "15 "}},
        {"$i1 || $i2 && $i3 | 1 ^ 2 & 3", {"||", "$i1 ", "&&", "$i2 ", "|", "$i3 ", "^", "1 ", "&", "2 ", "3 "}},
        {"1 == 2 != 3 < 4", {"!=", "==", "1 ", "2 ", "<", "3 ", "4 "}},
        {"1 << 2 + 3", {"<<", "1 ", "+", "2 ", "3 "}},
        {"$f1 >= 2. % 3 / 4", {">=", "$f1 ", "/", "%", "2.000000 ", "3 ", "4 "}},
        {"sin($f1) * cos($f2)", {"*", "sin ", "$f1 ", "cos ", "$f2 "}},
        {"pow(2, 3 + 4)", {"pow ", "2 ", "+", "3 ", "4 "}},
        {"Sum(\"t\", 0, -1)", {"Sum ", "\"t\" ", "0 ", "-", "1 "}},
        {"size(\"$s2\")", {"size ", "\"$s2\" "}},
        {"t[$i1 + 1] + $s2[0]", {"+", "t ", "+", "$i1 ", "1 ", "$s2 ", "0 "}},
    };
    for (const auto &[text, lines] : cases) {
        SCOPED_TRACE(text);
        PostCapture quiet;
        Expr *x = compile(text);
        ASSERT_NE(x, nullptr) << ::testing::PrintToString(texts(quiet));
        // Opened after the compile, so it holds the printer's lines alone; the outer capture keeps
        // what the compile posted for the failure message.
        PostCapture posts;
        qor::expr::ex_print(x->compiled);
        Lines expected = lines;
        // The printer closes with an empty line, added here once so that the table need not repeat
        // it in each row.
        expected.push_back("");
        EXPECT_EQ(texts(posts), expected);
    }
}

// An argument may be written several times if its kind stays the same, as "$i1" is here. Both the
// bracket form and the quoted form of "$s4" make a symbol argument.
TEST_F(ExprCompile, ArgumentsTakeTheKindTheyAreWrittenWith) {
    Expr *x = compile("$i1 + $f3 + $s4[0] + size(\"$s4\") + $i1");
    ASSERT_NE(x, nullptr);
    // The elements without a value are zero, which is the kind of an argument that the text does
    // not use, such as the second.
    const int64_t kinds[qor::expr::kMaxArgs] = {EXPR_INLET_INT, 0, EXPR_INLET_FLOAT, EXPR_INLET_SYMBOL};
    for (int i = 0; i < qor::expr::kMaxArgs; i++)
        EXPECT_EQ(x->slots[i].kind, kinds[i]) << "argument " << i + 1;
    // Capital letters mean the same as small ones, and "$~2" marks a signal argument.
    Expr *signal = compile("$~2 + $I1 + $F3 + $S4[0]");
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->slots[0].kind, EXPR_INLET_INT);
    EXPECT_EQ(signal->slots[1].kind, EXPR_INLET_SIGNAL);
    EXPECT_EQ(signal->slots[2].kind, EXPR_INLET_FLOAT);
    EXPECT_EQ(signal->slots[3].kind, EXPR_INLET_SYMBOL);
}

TEST_F(ExprCompile, EveryTextOfTheLongestLengthCompiles) {
    // 255 characters: a long sum, a deep nesting, a long name.
    std::string sum = "1";
    // Each round adds four characters to the first one, so 63 rounds give 253; one more would make
    // 257, and two blanks fill the text up to 255.
    while (sum.size() + 4 <= 255)
        sum += " + 1";
    sum.resize(255, ' ');
    // 127 opening parentheses, the 1 and 127 closing ones make 255.
    const std::string nested = std::string(127, '(') + "1" + std::string(127, ')');
    const std::string name = std::string(252, 'a') + "[1]";
    // The 252 letters and the three characters of "[1]" make 255. The table has to exist under
    // that name, with an element at index 1, because each text is evaluated as well as compiled.
    NamedTable t(std::string(252, 'a').c_str(), {4, 5});
    for (const std::string &text : {sum, nested, name}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(text.size(), 255u);
        PostCapture posts;
        Expr *x = compile(text.c_str());
        ASSERT_NE(x, nullptr) << ::testing::PrintToString(texts(posts));
        EXPECT_TRUE(qor::expr::ex_evaluate(x));
    }
}

} // namespace
