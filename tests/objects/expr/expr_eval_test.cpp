/*
** tests/objects/expr/expr_eval_test.cpp
** Evaluating compiled expressions: the kind and value of every operator
** over integers, floats and mixes (ties, zero divisors, the 64-bit
** limits, NaN), every built-in function, the table functions over the
** stand-in storage, and the run-time messages with what they still give.
*/
#include "expr_fixture.h"

#include "core/memory/alloc_failure.h"
#include "qor/utils.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qor::test::expr;
using qor::test::PostCapture;

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// What an evaluation gives: no result, an integer, a float or a symbol.
struct Outcome {
    int64_t kind; // 0: no result
    int64_t i = 0;
    double f = 0;
    const char *sym = nullptr;
};
// These three make the expected values of the tables short; the letter tells the kind, so I(3) and
// F(3) are different results.
Outcome I(int64_t v) { return {EXPR_INT, v}; }
Outcome F(double v) { return {EXPR_FLOAT, 0, v}; }
Outcome S(const char *s) { return {EXPR_SYMBOL, 0, 0, s}; }
const Outcome kNone{0};

// Comparing text lets a NaN match a NaN, which == on doubles would refuse, and keeps -0 apart from
// 0.
std::string describe(const Outcome &o) {
    char text[96];
    switch (o.kind) {
    case 0: return "no result";
    case EXPR_INT: std::snprintf(text, sizeof text, "int %lld", static_cast<long long>(o.i)); return text;
    case EXPR_FLOAT:
        if (std::isnan(o.f))
            return "float nan";
        // Seventeen digits are enough to tell any two doubles apart.
        std::snprintf(text, sizeof text, "float %.17g", o.f);
        return text;
    case EXPR_SYMBOL: return std::string("symbol ") + (o.sym ? o.sym : "(null)");
    default: return "kind " + std::to_string(o.kind);
    }
}

std::string describe(const expr_token &t) {
    if (t.kind == EXPR_INT)
        return describe(I(t.value.v_int));
    if (t.kind == EXPR_FLOAT)
        return describe(F(t.value.v_float));
    if (t.kind == EXPR_SYMBOL)
        return describe(S(t.value.v_sym ? t.value.v_sym->name : nullptr));
    return "kind " + std::to_string(t.kind);
}

struct EvalCase {
    const char *text;
    Outcome result;
    std::vector<std::string> posts = {};
};

class ExprEval : public ExprTest {
protected:
    // Slot values for $i1 .. $f4 the cases read.
    void fill(Expr *x) {
        // Slot i belongs to argument i + 1. The kind set by the compile decides which of the three
        // arrays fills it; unused and signal slots are left alone.
        for (int i = 0; i < qor::expr::kMaxArgs; i++) {
            if (x->slots[i].kind == EXPR_INLET_INT)
                x->slots[i].value.v_int = ints[i];
            else if (x->slots[i].kind == EXPR_INLET_FLOAT)
                x->slots[i].value.v_float = floats[i];
            else if (x->slots[i].kind == EXPR_INLET_SYMBOL)
                x->slots[i].value.v_sym = syms[i];
        }
    }
    // Each text is compiled, its slots are filled, and it is evaluated once; a text that has a
    // flat program then goes through the tree walk as well. A compile that fails ends the whole
    // table, while a wrong value or post lets the next rows run.
    void check(const std::vector<EvalCase> &cases) {
        for (const EvalCase &c : cases) {
            SCOPED_TRACE(c.text);
            PostCapture compiling;
            Expr *x = compile(c.text);
            ASSERT_NE(x, nullptr) << ::testing::PrintToString(texts(compiling));
            fill(x);
            PostCapture posts;
            // Cleared so that a value found afterwards comes from this evaluation.
            x->result = expr_token{};
            const bool ok = qor::expr::ex_evaluate(x);
            EXPECT_EQ(ok ? describe(x->result) : "no result", describe(c.result));
            EXPECT_EQ(texts(posts), c.posts);
            // A second draw from the shared generator differs by design.
            if (x->flat && !std::strstr(c.text, "random("))
                expect_tree_walk_agrees(x, c.posts);
        }
    }
    // The flat program's result against the tree walk's over the same
    // slots: the same kind, the same bits, the same posts.
    static void expect_tree_walk_agrees(Expr *x, const std::vector<std::string> &flat_posts) {
        PostCapture posts;
        expr_token tree{};
        // The tree walk must give a result here, so a row that expects none can pass only if its
        // text has no flat program.
        ASSERT_NE(qor::expr::ex_eval(x, x->compiled, &tree), nullptr) << "only the tree walk failed";
        EXPECT_EQ(tree.kind, x->result.kind) << describe(tree) << " by the tree walk";
        // The integer member is compared for floats too, so a NaN equals a NaN of the same bits
        // and -0 differs from 0.
        EXPECT_EQ(tree.value.v_int, x->result.value.v_int) << describe(tree) << " by the tree walk";
        EXPECT_EQ(texts(posts), flat_posts);
    }
    // By argument number: $i1 is the smallest integer, $i2 the largest, $i3 is -1, $i4 is 0 and
    // $i5 is 7.
    int64_t ints[qor::expr::kMaxArgs] = {kMin, kMax, -1, 0, 7, 0, 0, 0, 0};
    // By argument number: $f6 is NaN, $f7 is minus zero, $f8 is 1e300, beyond any 64-bit integer,
    // and $f9 is 2.5.
    double floats[qor::expr::kMaxArgs] = {0, 0, 0, 0, 0, std::nan(""), -0.0, 1e300, 2.5};
    // Null until a test sets one, so by default "$s1[0]" finds no string.
    symbol *syms[qor::expr::kMaxArgs] = {};
};

const std::string kDivZero = "divide by zero detected";

TEST_F(ExprEval, OperatorsKeepIntegersAndLetFloatsWin) {
    // One float operand makes arithmetic and comparisons give a float, so "3 == 3." is 1.0. The
    // operators "%", "&&", "||", "~", the shifts and the bitwise ones truncate first and give an
    // integer: "0.5 && 1" is 0 and "6.9 | 1.5" is 6 | 1 = 7. "!" does not truncate, so "!0.5" is
    // 0. Shift counts are taken modulo 64: 65 shifts by 1, and -1 shifts by 63, which turns 1 into
    // the smallest integer. Right shifts keep the sign.
    check({
        {"7 + 2", I(9)},
        {"7 + 2.", F(9)},
        {"7 - 2.5", F(4.5)},
        {"7 * 2", I(14)},
        {"7. * 2", F(14)},
        {"7 / 2", I(3)},
        {"7 / 2.", F(3.5)},
        {"-7 / 2", I(-3)},
        {"-7 % 3", I(-1)},
        {"7 % -3", I(1)},
        {"7.9 % 3", I(1)},
        {"7 % 2.9", I(1)},
        {"3 == 3", I(1)},
        {"3 == 3.", F(1)},
        {"3 != 3.", F(0)},
        {"2 < 3", I(1)},
        {"2 <= 2.", F(1)},
        {"2 > 3", I(0)},
        {"2. >= 3", F(0)},
        {"$f6 == $f6", F(0)},
        {"$f6 != $f6", F(1)},
        {"$f6 < 1", F(0)},
        {"$f6 >= 1", F(0)},
        {"0.5 && 1", I(0)},
        {"1.5 && 1", I(1)},
        {"0.5 || 0", I(0)},
        {"0 || 2", I(1)},
        {"!0.5", I(0)},
        {"!0.", I(1)},
        {"!$f7", I(1)},
        {"!0", I(1)},
        {"!7", I(0)},
        {"~0", I(-1)},
        {"~1.9", I(-2)},
        {"-(2.5)", F(-2.5)},
        {"-$i1", I(kMin)},
        {"1 << 65", I(2)},
        {"1 << -1", I(kMin)},
        {"-8 >> 1", I(-4)},
        {"-8 >> 65", I(-4)},
        {"1.9 << 2.9", I(4)},
        {"6 & 3", I(2)},
        {"6 ^ 3", I(5)},
        {"6 | 3", I(7)},
        {"6.9 | 1.5", I(7)},
        {"0xff & 0x0F", I(15)},
        {"0XfF", I(255)},
    });
}

TEST_F(ExprEval, ArithmeticWrapsAndNeverTraps) {
    // Integer results wrap at 64 bits, and so do literals: 18446744073709551617 is 2^64 + 1 and
    // reads as 1. The smallest integer divided by -1 has no 64-bit result and traps on some
    // processors, so the expected values are the smallest integer itself and a remainder of 0.
    // Floats turned into integers saturate, 1e300 to the largest one, and NaN becomes 0, which is
    // why "5 % $f6" counts as a zero divisor.
    check({
        {"$i2 + 1", I(kMin)},
        {"$i1 - 1", I(kMax)},
        {"$i2 * 2", I(-2)},
        {"$i1 / $i3", I(kMin)},
        {"$i1 % $i3", I(0)},
        {"$i1 / -1.", F(9223372036854775808.0)},
        {"0xFFFFFFFFFFFFFFFF", I(-1)},
        {"0x10000000000000001", I(1)},
        {"18446744073709551617", I(1)},
        {"$f6 % 2", I(0)},
        {"5 % $f6", I(0), {kDivZero}},
        {"$f8 % 7", I(kMax % 7)},
        {"$f8 << 0", I(kMax)},
        {"-$f8 & -1", I(kMin)},
        {"~$f6", I(-1)},
        {"$f6 && 1", I(0)},
    });
}

TEST_F(ExprEval, ZeroDivisors) {
    // The values are those a divisor of 1 would give: 5 for "5 / 0", 0 for "5 % 0", and -0.5 for
    // "fmod(-5.5, 0.)". For "/" the left operand decides on the post: an integer there posts even
    // over "0.", a float stays silent. "%" posts whatever its left operand is, and it truncates
    // its divisor first, so 0.5 and -0.9 count as zero. fmod posts nothing.
    check({
        {"5 / 0", I(5), {kDivZero}},
        {"5 / 0.", F(5), {kDivZero}},
        {"5. / 0", F(5)},
        {"5. / 0.", F(5)},
        {"5 % 0", I(0), {kDivZero}},
        {"5 % 0.5", I(0), {kDivZero}},
        {"5 % -0.9", I(0), {kDivZero}},
        {"5. % 0", I(0), {kDivZero}},
        {"5 % $i4", I(0), {kDivZero}},
        {"fmod(5, 0)", F(0)},
        {"fmod(5.5, 2)", F(1.5)},
        {"fmod(-5.5, 0.)", F(-0.5)},
    });
}

TEST_F(ExprEval, FunctionsInTableOrder) {
    // The generator is seeded, drawn from once to work out the expected value, and seeded again so
    // that the one random row below makes the same draw. Another random row before it would take
    // that draw.
    rand_setseed(1234);
    const int64_t drawn = rerand() & 0x7fffffff;
    rand_setseed(1234);
    const int64_t low = -10, range = 30;
    // The draw has 31 bits, so the shifted product lies between 0 and 29 and the result between
    // -10 and 19; the upper bound 20 is not reached.
    const int64_t expected_random = low + ((range * drawn) >> 31);
    // On a tie min and zod give their second argument with its kind, so "min(3, 3.)" is a float.
    // pow of two integers gives an integer and saturates, so 2^100 becomes the largest one, while
    // a float argument makes a float. fact truncates, gives 0 below zero and wraps from 21 on.
    // "abs($i1)" stays negative because the smallest integer has no positive counterpart. round
    // takes halves away from zero.
    check({
        {"min(3, 4.)", I(3)},
        {"min(3, 3.)", F(3)},
        {"min(3., 3)", I(3)},
        {"min(-1, -2)", I(-2)},
        {"zod(3, 4.)", F(4)},
        {"zod(3., 3)", I(3)},
        {"zod(2, 1)", I(2)},
        {"int(2.9)", I(2)},
        {"int(-2.9)", I(-2)},
        {"int($f6)", I(0)},
        {"int($f8)", I(kMax)},
        {"int(-$f8)", I(kMin)},
        {"int(5)", I(5)},
        {"float(5)", F(5)},
        {"float(2.5)", F(2.5)},
        {"pow(2, 10)", I(1024)},
        {"pow(2, 0.5)", F(std::pow(2.0, 0.5))},
        {"pow(2, 100)", I(kMax)},
        {"pow(-2, 0.5)", F(std::nan(""))},
        {"sqrt(16)", F(4)},
        {"exp(0)", F(1)},
        {"log10(100)", F(2)},
        {"ln(100)", F(std::log(100.0))},
        {"log(100)", F(std::log(100.0))},
        {"sin(0)", F(0)},
        {"cos(0)", F(1)},
        {"tan(0.5)", F(std::tan(0.5))},
        {"asin(1)", F(std::asin(1.0))},
        {"acos(2)", F(std::nan(""))},
        {"atan(1)", F(std::atan(1.0))},
        {"atan2(1, -1)", F(std::atan2(1.0, -1.0))},
        {"atan2(-1, -1)", F(std::atan2(-1.0, -1.0))},
        {"sinh(1)", F(std::sinh(1.0))},
        {"cosh(1)", F(std::cosh(1.0))},
        {"tanh(1)", F(std::tanh(1.0))},
        {"fact(0)", I(1)},
        {"fact(-3)", I(0)},
        {"fact(2.9)", I(2)},
        {"fact(5)", I(120)},
        {"fact(21)", I(int64_t(uint64_t(2432902008176640000ULL) * 21))},
        {"fact($i2)", I(0)},
        {"random(-10, 20)", I(expected_random)},
        {"abs(-5)", I(5)},
        {"abs(-2.5)", F(2.5)},
        {"abs($i1)", I(kMin)},
        {"bitfill(3)", I(127)},
        {"bitfill(2.9)", I(0)},
        {"round(2.5)", F(3)},
        {"round(-2.5)", F(-3)},
        {"round(2.4)", F(2)},
        {"ceil(1.2)", F(2)},
        {"floor(-1.2)", F(-2)},
        {"fmod(7, 3)", F(1)},
    });
}

TEST_F(ExprEval, RandomStaysBetweenItsBounds) {
    PostCapture posts;
    Expr *x = compile("random(3, 7)");
    // With the bounds reversed the range is -4. The shift rounds down, so a draw of 0 gives 7 and
    // the largest draws give 3: both ends can occur.
    Expr *reversed = compile("random(7, 3)");
    // The bounds' difference is taken in 32 bits: this one wraps to -1.
    Expr *wide = compile("random(-2147483648, 2147483647)");
    ASSERT_TRUE(x && reversed && wide);
    for (int i = 0; i < 500; i++) {
        ASSERT_TRUE(qor::expr::ex_evaluate(x));
        EXPECT_GE(x->result.value.v_int, 3);
        EXPECT_LT(x->result.value.v_int, 7);
        ASSERT_TRUE(qor::expr::ex_evaluate(reversed));
        EXPECT_LE(reversed->result.value.v_int, 7);
        EXPECT_GE(reversed->result.value.v_int, 3);
        ASSERT_TRUE(qor::expr::ex_evaluate(wide));
        // With a range of -1 the shifted product is 0 or -1, so the result is the lower bound or
        // one below it.
        EXPECT_GE(wide->result.value.v_int, -2147483649LL);
        EXPECT_LE(wide->result.value.v_int, -2147483648LL);
    }
}

// These rows end without a result, unlike the zero divisors, which post and still give a value.
TEST_F(ExprEval, NoSuchFunctionArgumentKindOrInletEndsTheEvaluation) {
    check({
        {"$~1 + 1", kNone, {"ex_eval: unexpected type 20"}},
        {"$s1[0]", kNone, {"no string for inlet 0"}},
        {"nosuchtable[0]", kNone, {"no such table \"nosuchtable\""}},
        {"$s1[nosuchtable[0]]", kNone, {"no such table \"nosuchtable\""}}, // the index comes first
    });
}

// ---- tables ----

class ExprTables : public ExprEval {};

TEST_F(ExprTables, ElementsByIndex) {
    NamedTable two("expr_t2", {10, 20});
    NamedTable five("expr_t5", {1, 2, 3, 4, 5});
    NamedTable one("expr_t1", {42});
    NamedTable empty("expr_t0", {});
    // The difference between these two elements wraps to -1. Half of that truncates to 0, so index
    // 0.5 gives the first element.
    NamedTable steep("expr_tw", {kMin, kMax});
    const std::string bad5 = "bad argument for table \"expr_t5\"";
    // Index 2 is argument 3, the "$s3" of the rows below.
    syms[2] = gensym("expr_t2");
    // Whole indexes wrap around the size: 12 picks element 2 of five, and -2 and -7 both pick
    // element 3. The rows with -1 differ: they give the table's name as a symbol, or 0 for the
    // empty table. A fraction moves toward the next element and the result is truncated: 0.5
    // between 10 and 20 gives 15, and 1.75 gives 2.75, cut to 2. Past the last element there is no
    // such step, so "expr_t2[1.5]" is 20. NaN and infinity, which 1e300 * 1e300 becomes, are
    // refused.
    check({
        {"$s3[1]", I(20)},
        {"$s3[-1]", S("expr_t2")},
        {"size(\"$s3\") + sum(\"$s3\")", I(32)},
        {"expr_t2[0.5]", I(15)},
        {"expr_t2[1.5]", I(20)},
        {"expr_t2[3]", I(20)},
        {"expr_t2[-1]", S("expr_t2")},
        {"expr_t5[0]", I(1)},
        {"expr_t5[4]", I(5)},
        {"expr_t5[5]", I(1)},
        {"expr_t5[12]", I(3)},
        {"expr_t5[-7]", I(4)},
        {"expr_t5[-2]", I(4)},
        {"expr_t5[$i1]", I(3)},
        {"expr_t5[1.75]", I(2)},
        {"expr_t5[-6.5]", I(5)},
        {"expr_t5[$f6]", kNone, {bad5}},
        {"expr_t5[$f8]", I(kMin + 2)}, // saturated to the largest index, then the step times a vast fraction
        {"expr_t5[$f8 * $f8]", kNone, {bad5}},
        {"expr_t1[0]", I(42)},
        {"expr_t1[7]", I(42)},
        {"expr_t1[0.5]", I(42)},
        {"expr_t0[3]", I(0)},
        {"expr_t0[-1]", I(0)},
        {"expr_tw[0.5]", I(kMin)},
        {"expr_t5[size(\"expr_t5\")]", I(1)},
    });
}

TEST_F(ExprTables, TableFunctions) {
    NamedTable five("expr_f5", {1, 2, 3, 4, 5});
    NamedTable empty("expr_f0", {});
    NamedTable huge("expr_fw", {kMax, 1});
    // Sum and Avg leave out the upper bound: from 1 to 3 adds 2 + 3 = 5. A lower bound below 0
    // starts at 0, so -4 to 2 gives 1 + 2 = 3. An upper bound of -1 or beyond the size means the
    // end, so 3 to -1 gives 4 + 5 = 9. Averages are integer divisions, 9 / 2 = 4, and an empty
    // range gives 0. A wrong argument posts and still gives 0, while an unknown table name gives
    // size 0 without a post.
    check({
        {"size(\"expr_f5\")", I(5)},
        {"size(\"expr_f0\")", I(0)},
        {"size(\"expr_nosuch\")", I(0)},
        {"size(3)", I(0), {"size: need a table name"}},
        {"sum(\"expr_f5\")", I(15)},
        {"sum(\"expr_fw\")", I(kMin)},
        {"sum(1)", I(0), {"sum: need a table name"}},
        {"Sum(\"expr_f5\", 1, 3)", I(5)},
        {"Sum(\"expr_f5\", -4, 2)", I(3)},
        {"Sum(\"expr_f5\", 3, -1)", I(9)},
        {"Sum(\"expr_f5\", 2, 99)", I(12)},
        {"Sum(\"expr_f5\", 4, 2)", I(0)},
        {"Sum(\"expr_f5\", 1., 3)", I(0), {"Sum: boundries have to be int values"}},
        {"Sum(2, 1, 3)", I(0), {"Sum: need a table name"}},
        {"avg(\"expr_f5\")", I(3)},
        {"avg(\"expr_f0\")", I(0)},
        {"avg(0)", I(0), {"avg: need a table name"}},
        {"Avg(\"expr_f5\", 0, 2)", I(1)},
        {"Avg(\"expr_f5\", 3, -1)", I(4)},
        {"Avg(\"expr_f5\", 3, 3)", I(0)},
        {"Avg(\"expr_f5\", 0, 2.)", I(0), {"Avg: boundries have to be int values"}},
        {"Avg(1, 0, 2)", I(0), {"Avg: need a table name"}},
        {"store(\"expr_f0\", 0, 9)", I(9)},
        {"store(\"expr_f5\", 1., 9)", I(0), {"store: arguments have to be integer"}},
        {"store(\"expr_f5\", 1, 9.)", I(0), {"store: arguments have to be integer"}},
        {"store(5, 1, 9)", I(0), {"store: need a table name"}},
        {"checksum(1, 2, 3)", I(0), {"checksum: no current object"}},
    });
    // The store into the empty table gave back its 9 but added no element.
    EXPECT_TRUE(empty.values.empty());
}

// The object header comes first, so a pointer to the client is also a pointer to its object.
struct TableClient {
    object ob;
    int heard;
};
// Counts the "modified" notices and passes over any other message.
void table_client_notify(TableClient *x, symbol *, symbol *msg, void *, void *) {
    if (msg == gensym("modified"))
        x->heard++;
}

TEST_F(ExprTables, StoreWritesWrapsAndTellsTheClients) {
    NamedTable five("expr_s5", {1, 2, 3, 4, 5});
    // The static makes the class once per run of the program, even if the test is repeated.
    static qorclass *client_class = [] {
        qorclass *k = class_new("expr_test_table_client", nullptr, nullptr, sizeof(TableClient), nullptr, 0);
        class_addmethod(k, qor::test::M(table_client_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *client = static_cast<TableClient *>(object_alloc(client_class));
    // Set by hand, so the count does not rely on what object_alloc leaves in the memory.
    client->heard = 0;
    object_attach_byptr_register(client, five.data, gensym("nobox"));
    // An index past the end wraps, so 7 writes element 2. A negative one writes the first element:
    // -3 stores the 10 at index 0, unlike reading, where -2 picks the fourth of five.
    check({
        {"store(\"expr_s5\", 1, 20)", I(20)},
        {"store(\"expr_s5\", 7, 30)", I(30)},
        {"store(\"expr_s5\", -3, 10)", I(10)},
        {"store(\"expr_s5\", 4, -9)", I(-9)},
    });
    // One notice for each of the four stores; a store evaluated twice would raise the count.
    EXPECT_EQ(client->heard, 4);
    EXPECT_EQ(five.values, (std::vector<qlong>{10, 20, 30, 4, -9}));
    // Detached before it is freed, so that the table keeps no link to a client that is gone.
    object_detach_byptr(client, five.data);
    object_free(client);
}

TEST_F(ExprTables, ChecksumAsksTheFormatter) {
    auto *formatter = object_alloc(formatter_class());
    // The object checksum asks is found through this symbol.
    gensym("__sxformat__")->thing = static_cast<object *>(formatter);
    // The arguments are truncated, so 1.9, 2 and 3.5 count as 1, 2 and 3 and give 123, as the
    // integers do. The result keeps the low byte, so the 0x1200 drops out.
    check({
        {"checksum(1, 2, 3)", I((0x1200 + 123) & 0xff)},
        {"checksum(1.9, 2, 3.5)", I((0x1200 + 123) & 0xff)},
        {"checksum(2, 0, 0)", I((0x1200 + 200) & 0xff)},
    });
    // Cleared before the object is freed: symbols outlive a test, and the table function test
    // expects to find no object here.
    gensym("__sxformat__")->thing = nullptr;
    object_free(formatter);
}

} // namespace
