/*
** tests/objects/expr/expr_flat_test.cpp
** The typed stack program against the tree walk: which expressions get
** one, and, over generated expressions of every operator and numeric
** function with the 64-bit limits, NaN and -0.0 in the arguments, the
** same result kind, the same bits and the same posts from both; the
** same for the tree that expressions of floats alone run instead.
*/
#include "expr_fixture.h"
#include "objects/expr/expr_flat.h"

#include "qor/utils.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qor::test::expr;
using qor::test::PostCapture;

// Row 0 of the integer arguments below sets $i1 to kMin and $i3 to -1, so a text holding -$i1 or
// $i1 / $i3 meets a result that does not fit in 64 bits.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Objects compiled in a test stay alive until TearDown frees them, so the 3000 of the generated
// test exist side by side.
class ExprFlat : public ExprTest {};

TEST_F(ExprFlat, NumbersArgumentsOperatorsAndNumericFunctionsRunFlat) {
    NamedTable t("expr_flat_t", {1, 2});
    struct Case {
        const char *text;
        bool flat;
    };
    const Case cases[] = {
        {"$f1 * $f2 + $f3 / 2.", true},
        {"sin($f1) * cos($f2)", true},
        {"-$i1 + ~$f2 - !$i3", true},
        {"$i1 % 3 << 2 | 1 && $f2 || 0", true},
        {"pow($i1, 2) + pow($i1, .5) + atan2(1, $f2) + fmod($i1, 3)", true},
        {"min($i1, 2) + zod($f2, 3.) + abs($i1) + abs($f2) + fact(4)", true},
        {"int($f1) + float($i2) + bitfill(3) + random(0, 9) + checksum(1, 2, 3)", true},
        {"min($i1, 2.)", false}, // either argument may come out: its kind is not known before
        {"expr_flat_t[0]", false},
        {"$s1[0] + 1", false},
        {"size(\"expr_flat_t\")", false},
        {"size(\"$s1\")", false},
        {"$~1 + 1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Holds whatever the compile posts; nothing reads it, since only the presence of a flat
        // form is compared.
        PostCapture posts;
        Expr *x = compile(c.text);
        ASSERT_NE(x, nullptr);
        // A null flat is no failure: the text compiled all the same and is left to the tree walk.
        EXPECT_EQ(x->flat != nullptr, c.flat);
    }
}

TEST_F(ExprFlat, TooDeepForTheStackKeepsTheTreeWalk) {
    // 1 - (2 - (3 - ... (40))) needs a word per open operand.
    std::string text;
    // Folded from the innermost bracket outwards: 39 - 40 = -1, 38 - (-1) = 39, 37 - 39 = -2, and
    // so on down to -20 at i = 1.
    int64_t expected = 40;
    for (int i = 39; i >= 1; i--)
        expected = i - expected;
    // Opens 39 brackets, which the 39 closing ones after "40" match. Each left operand has to wait
    // until everything to its right is computed, so the depth grows by one word per bracket.
    for (int i = 1; i < 40; i++)
        text += std::to_string(i) + " - (";
    text += "40" + std::string(39, ')');
    Expr *x = compile(text.c_str());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->flat, nullptr);
    ASSERT_TRUE(qor::expr::ex_evaluate(x));
    EXPECT_EQ(x->result.kind, EXPR_INT);
    EXPECT_EQ(x->result.value.v_int, expected);
}

TEST_F(ExprFlat, RandomDrawsTheSameNumberBothWays) {
    Expr *x = compile("random($i1, 1000) + random(-5, $f2)");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->flat, nullptr);
    // Slots count from zero while arguments count from one: slots[0] is $i1 and slots[1] is $f2.
    // The bound 5.5 has a fraction, so both ways must also convert it alike.
    x->slots[0].value.v_int = -1000;
    x->slots[1].value.v_float = 5.5;
    for (int seed : {1, 77, 4096}) {
        rand_setseed(seed);
        ASSERT_TRUE(qor::expr::ex_evaluate(x));
        // Seeded again because the first evaluation has already drawn numbers; without this the
        // tree walk would go on from a later point of the sequence.
        rand_setseed(seed);
        expr_token tree{};
        ASSERT_NE(qor::expr::ex_eval(x, x->compiled, &tree), nullptr);
        EXPECT_EQ(tree.kind, x->result.kind);
        EXPECT_EQ(tree.value.v_int, x->result.value.v_int) << "seed " << seed;
    }
}

// Expressions of $i1..$i4, $f5..$f8 and constants, fully bracketed so
// every operator and function meets every kind of operand.
class Generator {
public:
    // The fixed seed repeats the same texts on each run of a build, so a failing expression shown
    // by the trace can be met again.
    explicit Generator(unsigned seed) : rng(seed) {}

    // Depth falls by one per level and ends in a leaf at 0, which bounds the recursion; above that
    // one pick in five stops early. Of the eight inner choices one is a unary operator, two are
    // calls and five are binary, so operators dominate. The brackets keep precedence from
    // regrouping the operands.
    std::string expression(int depth) {
        if (depth == 0 || pick(5) == 0)
            return leaf();
        switch (pick(8)) {
        case 0: return std::string(unary()) + "(" + expression(depth - 1) + ")";
        case 1:
        case 2: return call(depth);
        default: return "(" + expression(depth - 1) + " " + binary() + " " + expression(depth - 1) + ")";
        }
    }

private:
    unsigned pick(unsigned n) { return unsigned(rng() % n); }
    template <size_t N> const char *one_of(const char *const (&words)[N]) { return words[pick(N)]; }

    std::string leaf() {
        // A number keeps one kind throughout: 1 to 4 are integers, 5 to 8 floats, as the test
        // fills the slots by that split. Among the constants, 64 is a shift by the full word width
        // and the 1 with 21 zeros lies beyond the 64-bit integers.
        static const char *const leaves[] = {"$i1", "$i2", "$i3", "$i4", "$f5", "$f6", "$f7", "$f8", "0", "1", "7",
                                            "3", "64", "9223372036854775807", "0x8000000000000000", "0.", "2.5",
                                            ".5", "1000000000000000000000.", "0.9"};
        return one_of(leaves);
    }
    const char *unary() {
        static const char *const ops[] = {"-", "~", "!"};
        return one_of(ops);
    }
    const char *binary() {
        static const char *const ops[] = {"+",  "-",  "*", "/", "%", "<<", ">>", "&",  "^",
                                          "|",  "&&", "||", "==", "!=", "<", "<=", ">", ">="};
        return one_of(ops);
    }
    std::string call(int depth) {
        struct Function {
            const char *name;
            int arity;
        };
        // Arity decides how many arguments are written. random must stay out of this table: the
        // test evaluates each text twice without seeding in between, so the two draws would
        // differ.
        static const Function functions[] = {
            {"sin", 1},  {"cos", 1},   {"sqrt", 1},  {"exp", 1},   {"log", 1},   {"log10", 1},
            {"tanh", 1}, {"round", 1}, {"floor", 1}, {"ceil", 1},  {"int", 1},   {"float", 1},
            {"abs", 1},  {"fact", 1},  {"bitfill", 1}, {"pow", 2}, {"min", 2},   {"zod", 2},
            {"atan2", 2}, {"fmod", 2},
        };
        const Function &f = functions[pick(std::size(functions))];
        std::string text = std::string(f.name) + "(";
        for (int i = 0; i < f.arity; i++)
            text += (i ? ", " : "") + expression(depth - 1);
        return text + ")";
    }

    std::mt19937 rng;
};

// Each text is compiled once and evaluated twice on the same slots, first through ex_evaluate,
// which has the flat form to run, then by calling ex_eval on the compiled tree directly.
TEST_F(ExprFlat, GeneratedExpressionsGiveTheTreeWalksBits) {
    const int64_t ints[][4] = {{kMin, kMax, -1, 0}, {0, 1, 3, -7}, {kMax, kMin, 64, -64}};
    // 9.2233720368547758e18 is 2 to the 63rd, one more than kMax, so converting it to an integer
    // is just out of range.
    const double floats[][4] = {{std::nan(""), -0.0, 1e300, 2.5},
                                {0.0, -0.5, -std::numeric_limits<double>::infinity(), 9.2233720368547758e18},
                                {0.5, -2.5, 3.0, -1e-300}};
    Generator generate(20261218);
    int flat = 0;
    for (int n = 0; n < 3000; n++) {
        const std::string text = generate.expression(5);
        SCOPED_TRACE(text);
        Expr *x = nullptr;
        {
            // Closed before the evaluations, so lines posted by the compile cannot enter the lists
            // compared later; they are shown only if the compile fails.
            PostCapture compiling;
            x = compile(text.c_str());
            ASSERT_NE(x, nullptr) << ::testing::PrintToString(texts(compiling));
        }
        // Only min and zod of mixed kinds keep the tree walk here.
        flat += x->flat != nullptr;
        if (!x->flat)
            continue;
        // Chosen by n and not by the count of flat texts, so a skipped expression does not shift
        // the values of those after it. For n = 1, $i4 is -7 and $f6 is -0.5.
        const int set = n % 3;
        for (int i = 0; i < 4; i++) {
            x->slots[i].value.v_int = ints[set][i];
            x->slots[4 + i].value.v_float = floats[set][i];
        }
        std::vector<std::string> flat_posts, tree_posts;
        {
            PostCapture posts;
            ASSERT_TRUE(qor::expr::ex_evaluate(x));
            flat_posts = texts(posts);
        }
        // The walk writes into a token of its own, as x->result still holds the first answer and
        // is read after this call.
        expr_token tree{};
        {
            PostCapture posts;
            ASSERT_NE(qor::expr::ex_eval(x, x->compiled, &tree), nullptr);
            tree_posts = texts(posts);
        }
        ASSERT_EQ(x->result.kind, tree.kind);
        // Compared through v_int to see the bits: as doubles, a NaN would differ from itself and
        // -0.0 would pass for 0.0.
        ASSERT_EQ(x->result.value.v_int, tree.value.v_int)
            << "flat " << x->result.value.v_float << ", tree " << tree.value.v_float;
        ASSERT_EQ(flat_posts, tree_posts);
    }
    // Texts without a flat form are skipped above, so without this floor the test would pass even
    // if nothing had been compared.
    EXPECT_GT(flat, 2000) << "the flat form covers too little";
}

// Expressions of floats alone: arguments, constants, the float operators
// and the one-argument functions, with zero divisors, NaN, -0.0 and
// infinities among the values.
std::string float_expression(std::mt19937 &rng, int depth) {
    static const char *const leaves[] = {"$f1", "$f2", "$f3", "$f4", "0.", "2.5", ".5", "1000000000000000000000.",
                                         "0.9"};
    static const char *const ops[] = {"+", "-", "*", "/", "==", "!=", "<", "<=", ">", ">="};
    static const char *const functions[] = {"sin", "cos", "sqrt", "exp", "log", "tanh", "floor", "round"};
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    if (depth == 0 || pick(5) == 0)
        return leaves[pick(std::size(leaves))];
    switch (pick(6)) {
    case 0: return "-(" + float_expression(rng, depth - 1) + ")";
    case 1: return std::string(functions[pick(std::size(functions))]) + "(" + float_expression(rng, depth - 1) + ")";
    default:
        return "(" + float_expression(rng, depth - 1) + " " + ops[pick(std::size(ops))] + " " +
               float_expression(rng, depth - 1) + ")";
    }
}

TEST_F(ExprFlat, FloatTreesGiveTheTreeWalksBits) {
    const double values[][4] = {{std::nan(""), -0.0, 1e300, 2.5},
                                {0.0, -0.5, -std::numeric_limits<double>::infinity(), 9.2233720368547758e18},
                                {0.5, -2.5, 3.0, -1e-300}};
    std::mt19937 rng(1218);
    for (int n = 0; n < 2000; n++) {
        const std::string text = float_expression(rng, 5);
        SCOPED_TRACE(text);
        Expr *x = compile(text.c_str());
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->flat, nullptr);
        // Asserted for each text, not counted as in the test above: no expression built from these
        // leaves and operators may miss the float tree.
        ASSERT_NE(x->flat->root, nullptr);
        for (int i = 0; i < 4; i++)
            x->slots[i].value.v_float = values[n % 3][i];
        // One capture spans both evaluations and must end empty, so a float division by 0. has to
        // stay silent either way.
        PostCapture posts;
        ASSERT_TRUE(qor::expr::ex_evaluate(x));
        expr_token tree{};
        ASSERT_NE(qor::expr::ex_eval(x, x->compiled, &tree), nullptr);
        // Holds for comparisons too: ($f1 < $f2) yields a float here, which lets it stand as an
        // operand of float arithmetic.
        ASSERT_EQ(tree.kind, EXPR_FLOAT);
        ASSERT_EQ(x->result.kind, EXPR_FLOAT);
        ASSERT_EQ(x->result.value.v_int, tree.value.v_int)
            << "float tree " << x->result.value.v_float << ", tree walk " << tree.value.v_float;
        ASSERT_TRUE(texts(posts).empty());
    }
}

TEST_F(ExprFlat, OnlyFloatsAloneMakeAFloatTree) {
    struct Case {
        const char *text;
        bool tree;
    } cases[] = {
        {"$f1 * $f2 + $f3 / 2.", true},
        {"sin($f1) * cos($f2)", true},
        {"$f1", true},
        {"2.5", true},
        {"-$f1 >= $f2 / 0.", true},
        {"$f1 + 1", false},      // an integer met on the way
        {"sin($i1)", false},     // converted before the call
        {"1 / $f1", false},      // posts on a zero divisor
        {"$f1 + pow($f2, 2.)", false},
        {"!$f1", false},         // an integer result
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Expr *x = compile(c.text);
        ASSERT_NE(x, nullptr);
        // The float tree hangs off the flat form, so that must exist even where root is expected
        // to be null.
        ASSERT_NE(x->flat, nullptr);
        EXPECT_EQ(x->flat->root != nullptr, c.tree);
    }
}

} // namespace
