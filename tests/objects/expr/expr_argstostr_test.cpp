/*
** tests/objects/expr/expr_argstostr_test.cpp
** Box arguments as the text the compiler reads: each atom's form and the
** blank after it, atoms that have no text, and the cut at 255 characters.
*/
#include "expr_fixture.h"

#include "qor/atom.h"

#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::expr::texts;

// The atom is zeroed first, so nothing but the type and the word is set; the type is narrowed to
// the 16 bits of a_type.
atom typed(int type, qlong word = 0) {
    atom a{};
    a.a_type = int16_t(type);
    a.a_w.w_long = word;
    return a;
}

// The blank follows the last text too, so the expected string ends in one. The dollar atom gives a
// bare "$" without its word 1, and the object atom adds nothing, not even a blank, but posts a
// line.
TEST(ExprArgsToText, EachAtomAndABlank) {
    std::vector<atom> argv(7);
    // Written as a subtraction because 9223372036854775808 does not fit a signed long long before
    // the minus applies.
    atom_setlong(&argv[0], -9223372036854775807LL - 1);
    atom_setfloat(&argv[1], 2.5);
    atom_setsym(&argv[2], gensym("sin($f1)"));
    argv[3] = typed(ATOM_SEMI);
    argv[4] = typed(ATOM_COMMA);
    argv[5] = typed(ATOM_DOLLAR, 1);
    argv[6] = typed(ATOM_OBJ);
    PostCapture posts;
    char text[qor::expr::kTextSize];
    qor::expr::argstostr(qlong(argv.size()), argv.data(), text, sizeof text);
    EXPECT_STREQ(text, "-9223372036854775808 2.500000 sin($f1) ; , $ ");
    EXPECT_EQ(texts(posts), std::vector<std::string>{"argstostr: wrong type 4"});
}

TEST(ExprArgsToText, LongTextsAreCutAt255) {
    struct Case {
        size_t symbol_length;
        size_t expected_length;
        bool cut;
    };
    // The blank counts: 254 letters and a blank make 255 and fit, 255 letters and a blank make 256
    // and are cut.
    for (const Case c : {Case{254, 255, false}, Case{255, 255, true}, Case{600, 255, true}}) {
        SCOPED_TRACE(c.symbol_length);
        atom a;
        atom_setsym(&a, gensym(std::string(c.symbol_length, 'a').c_str()));
        PostCapture posts;
        char text[qor::expr::kTextSize];
        qor::expr::argstostr(1, &a, text, sizeof text);
        EXPECT_EQ(std::string(text).size(), c.expected_length);
        EXPECT_EQ(posts.contains("expr: args truncated"), c.cut);
    }
    PostCapture posts;
    char none[1] = {'x'};
    // With a size of 0 not even a closing null may be written.
    qor::expr::argstostr(0, nullptr, none, 0);
    EXPECT_EQ(texts(posts), std::vector<std::string>{"argstostr: bad size"});
    EXPECT_EQ(none[0], 'x');
}

} // namespace
