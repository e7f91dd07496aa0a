/*
** tests/objects/expr/expr_api_test.cpp
** The exported pair external objects use: compiling atoms with expr_new
** (the argument kinds it reports, its refusal), evaluating with
** expr_eval (which atoms reach the arguments, what the result atom holds,
** foreign objects), four threads compiling at once, and evaluation that
** allocates nothing.
*/
#include "expr_fixture.h"

#include "core/memory/alloc_failure.h"
#include "support/atom_builders.h"
#include "qor/atom.h"
#include "qor/expr.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qor::test::expr;
using qor::test::F;
using qor::test::L;
using qor::test::PostCapture;
using qor::test::S;

// Atoms made from a text the way a box's text is split. The vector takes a copy, so the array
// atom_setparse allocates is freed here and callers own nothing but the vector.
std::vector<atom> parsed(const char *text) {
    qlong argc = 0;
    atom *argv = nullptr;
    EXPECT_EQ(atom_setparse(&argc, &argv, text), QERR_NONE);
    std::vector<atom> out(argv, argv + argc);
    sysmem_freeptr(argv);
    return out;
}


// Expressions built through make stay in a list and are freed in TearDown, so a test that stops at
// a failed ASSERT still releases them.
class ExprApi : public ::testing::Test {
protected:
    void TearDown() override {
        for (void *x : made)
            object_free(x);
    }
    // A refused text gives null, which is returned but not listed, so tests can check for refusal
    // without upsetting TearDown.
    void *make(const char *text, atom *kinds = nullptr) {
        std::vector<atom> argv = parsed(text);
        void *x = expr_new(qlong(argv.size()), argv.data(), kinds);
        if (x)
            made.push_back(x);
        return x;
    }
    std::vector<void *> made;
};

TEST_F(ExprApi, CompilingReportsTheKindOfEveryArgument) {
    atom kinds[9];
    // Every slot starts as a long 77, so a kind of 0 below can only have been written by expr_new,
    // and an overwritten value would show.
    for (atom &a : kinds)
        a = L(77);
    ASSERT_NE(make("$i1 + $f3 + $s4[0] + $~6", kinds), nullptr);
    // A slot's index is the argument's number less one: $f3 reports at index 2, $~6 at index 5.
    // Numbers the text skips, such as 2 and 5, report 0.
    const int expected[9] = {EXPR_ARG_INT, 0, EXPR_ARG_FLOAT, EXPR_ARG_SYMBOL, 0, EXPR_ARG_SIGNAL, 0, 0, 0};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(kinds[i].a_type, expected[i]) << "argument " << i + 1;
        EXPECT_EQ(kinds[i].a_w.w_long, 77) << "values are left alone";
    }
}

TEST_F(ExprApi, ABadExpressionSaysSoAndMakesNothing) {
    PostCapture posts;
    EXPECT_EQ(make("$i1 +"), nullptr);
    // The expected text has a space after the last atom too, although the source ends at the plus
    // sign.
    EXPECT_TRUE(posts.contains("bad expression $i1 + "));
    posts.clear();
    EXPECT_EQ(expr_new(0, nullptr, nullptr), nullptr);
    EXPECT_TRUE(posts.contains("bad expression "));
}

TEST_F(ExprApi, SuitableAtomsReachTheirArgumentsAndMissingOnesAreZero) {
    void *x = make("$i1 * 10 + $f3");
    ASSERT_NE(x, nullptr);
    // Starting as a long shows that the evaluation sets the type as well as the value.
    atom result = L(-5);
    // Two atoms: argument 3 is 0.0.
    atom two[2] = {L(4), L(9)};
    ASSERT_EQ(expr_eval(x, 2, two, &result), 1);
    // 4 * 10 + 0.0 is 40.0; the 9 belongs to argument 2, which the expression does not use.
    EXPECT_EQ(result.a_type, ATOM_FLOAT);
    EXPECT_EQ(result.a_w.w_float, 40.0);
    atom three[3] = {L(2), L(0), F(0.5)};
    ASSERT_EQ(expr_eval(x, 3, three, &result), 1);
    EXPECT_EQ(result.a_w.w_float, 20.5);
    // A float for the integer argument does not suit it: the 2 stays.
    atom unsuited[3] = {F(7.9), L(0), L(3)};
    ASSERT_EQ(expr_eval(x, 3, unsuited, &result), 1);
    // The long 3 does not suit $f3 either, so the 0.5 of the call before stays: 2 * 10 + 0.5,
    // where taking the 3 would give 23.
    EXPECT_EQ(result.a_w.w_float, 20.5);
}

// Two NaNs of opposite signs: the NaN the result carries is the tree
// walk's, whichever form evaluated it.
TEST_F(ExprApi, NaNsComeOutAsTheTreeWalkGivesThem) {
    const double nans[] = {std::copysign(std::nan(""), 1.0), std::copysign(std::nan(""), -1.0)};
    for (const char *text : {"$f1 + $f2", "$f1 - $f2", "$f1 * $f2", "$f1 / $f2", "sin($f1) * cos($f2)"}) {
        SCOPED_TRACE(text);
        void *x = make(text);
        ASSERT_NE(x, nullptr);
        // Both orders are tried because the NaN that survives can depend on which operand it came
        // in.
        for (int order = 0; order < 2; order++) {
            atom args[2] = {F(nans[order]), F(nans[1 - order])};
            atom result{};
            ASSERT_EQ(expr_eval(x, 2, args, &result), 1);
            expr_token tree{};
            auto *e = static_cast<qor::expr::Expr *>(x);
            // ex_eval is handed no atoms: it works from the arguments the expr_eval above left in
            // the expression, so it has to come second.
            ASSERT_NE(qor::expr::ex_eval(e, e->compiled, &tree), nullptr);
            // Compared as integers, since a NaN never equals itself as a float and the sign bit
            // would go unseen.
            EXPECT_EQ(result.a_w.w_long, tree.value.v_int) << "order " << order;
        }
    }
}

TEST_F(ExprApi, ResultAtomsByKind) {
    NamedTable t("expr_api_t", {6, 7});
    struct Case {
        const char *text;
        int type;
        qlong i;
        double f;
        const char *s;
    };
    // Only the field matching the type is compared. With the table holding 6 and 7, index 1
    // through $s1 gives 7, and index -1 gives the table's name.
    const Case cases[] = {
        {"1 + 2", ATOM_LONG, 3, 0, nullptr},
        {"1 + 2.5", ATOM_FLOAT, 0, 3.5, nullptr},
        {"expr_api_t[-1]", ATOM_SYM, 0, 0, "expr_api_t"},
        {"$s1[1]", ATOM_LONG, 7, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        void *x = make(c.text);
        ASSERT_NE(x, nullptr);
        atom args[1] = {S("expr_api_t")};
        atom result{};
        ASSERT_EQ(expr_eval(x, 1, args, &result), 1);
        // Must stop here on a mismatch: the value is read below through the member the type
        // selects, and a number taken for a symbol would be followed as a pointer.
        ASSERT_EQ(result.a_type, c.type);
        if (c.type == ATOM_LONG)
            EXPECT_EQ(result.a_w.w_long, c.i);
        else if (c.type == ATOM_FLOAT)
            EXPECT_EQ(result.a_w.w_float, c.f);
        else
            EXPECT_STREQ(result.a_w.w_sym->name, c.s);
    }
}

TEST_F(ExprApi, AFailedEvaluationLeavesTheResultAlone) {
    void *x = make("$s1[0]");
    ASSERT_NE(x, nullptr);
    atom result = L(12345);
    PostCapture posts;
    // With no atoms $s1 has no string. The message counts inlets from 0, so argument 1 is inlet 0.
    EXPECT_EQ(expr_eval(x, 0, nullptr, &result), 0);
    EXPECT_EQ(result.a_type, ATOM_LONG);
    EXPECT_EQ(result.a_w.w_long, 12345);
    EXPECT_TRUE(posts.contains("no string for inlet 0"));
}

TEST_F(ExprApi, OnlyExpressionsAreEvaluated) {
    PostCapture posts;
    atom result = L(1);
    EXPECT_EQ(expr_eval(nullptr, 0, nullptr, &result), 0);
    // A real object of another class, so the refusal must come from checking what the object is
    // and not just from a null test.
    auto *other = object_alloc(tabledata_class());
    EXPECT_EQ(expr_eval(other, 0, nullptr, &result), 0);
    object_free(other);
    EXPECT_EQ(posts.count("invalid object for expr_eval"), 2u);
    EXPECT_EQ(result.a_w.w_long, 1);
}

TEST_F(ExprApi, FourThreadsCompileAtOnce) {
    // Texts of different lengths and argument kinds: a shared read
    // position or shared slots would mix them up.
    const char *texts[4] = {"$i1 * 2 + 1", "sin($f1) * 0 + $f2 + 0.5", "$i3 - $i2 - $i1 - (1 + 2 + 3 + 4)",
                            "min($i1, $i2) + zod($i1, $i2)"};
    // Worked from the atoms each thread passes: 3 * 2 + 1 is 7; sin(0.3) * 0 + 2.0 + 0.5 is 2.5;
    // the third is -12; in the last, min gives 2 and zod the other 3.
    const double expected[4] = {7, 2.5, 3 - 2 - 3 - 10, 5};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; round++) {
                std::vector<atom> argv = parsed(texts[t]);
                atom kinds[9];
                // Called directly rather than through make, whose list is shared by the threads
                // and has no lock; each thread frees its own expression.
                void *x = expr_new(qlong(argv.size()), argv.data(), kinds);
                if (!x) {
                    wrong++;
                    continue;
                }
                atom args[3];
                // The second text takes float arguments, which longs would not suit; the others
                // take integers.
                if (t == 1)
                    args[0] = F(0.3), args[1] = F(2.0), args[2] = L(0);
                else
                    args[0] = L(3), args[1] = L(2), args[2] = L(3);
                atom result{};
                if (!expr_eval(x, 3, args, &result) || atom_getfloat(&result) != expected[t])
                    wrong++;
                object_free(x);
            }
        });
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ExprApi, EvaluationAllocatesNothing) {
    NamedTable t("expr_api_alloc", {1, 2, 3});
    // One symbol atom keeps the quotes a parse of the text would take away.
    atom text = S("sin($f1) * cos($f1) + expr_api_alloc[$f1] + pow(2, 3) + "
                         "Sum(\"expr_api_alloc\", 0, -1) + fact(5) + store(\"expr_api_alloc\", 0, 1)");
    void *x = expr_new(1, &text, nullptr);
    ASSERT_NE(x, nullptr);
    // Not built by make, so it is listed by hand for TearDown to free.
    made.push_back(x);
    // All floats: the form that skips the steps.
    void *floats = make("sin($f1) * cos($f1) + $f1 / 2.");
    ASSERT_NE(floats, nullptr);
    atom args[1] = {F(1.5)};
    atom result{}, float_result{};
    // The countdown is set far beyond reach so that it serves as a counter: each allocation would
    // lower it, and none is made to fail. Both expressions are compiled before this point, as
    // compiling may allocate.
    qor::alloc_fail_next(1000000);
    qlong ok = 0;
    // Successes are added up instead of checked inside the loop, where a failing check would
    // allocate and spoil the count. Two evaluations in each of 100 rounds make 200.
    for (int i = 0; i < 100; i++)
        ok += expr_eval(x, 1, args, &result) + expr_eval(floats, 1, args, &float_result);
    // Read before the countdown is cleared and before the checks below, which may allocate
    // themselves.
    const qlong left = qor::alloc_failures_left();
    qor::alloc_fail_next(0);
    EXPECT_EQ(ok, 200);
    EXPECT_EQ(float_result.a_w.w_float, std::sin(1.5) * std::cos(1.5) + 0.75);
    EXPECT_EQ(left, 1000000) << "an evaluation allocated";
    EXPECT_EQ(result.a_type, ATOM_FLOAT);
}

} // namespace
