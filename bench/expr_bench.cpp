// Expressions against what they stand for. Evaluating "$f1 * $f2 + $f3 / 2."
// with expr_eval is timed against the same arithmetic in a C++ lambda on
// the same doubles (at most 8 times as long), "sin($f1) * cos($f2)"
// likewise (at most 1.5 times: the functions dominate); compiling a text of
// 255 characters against parsing the same text into atoms (at most 4
// times). Each pair is timed in the same run and reports its ratio.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "objects/expr/expr_record.h"

#include "qor/atom.h"
#include "qor/expr.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr int kBatch = 1000;

void *compiled(const char *text) {
    atom a;
    atom_setsym(&a, gensym(text));
    return expr_new(1, &a, nullptr);
}

template <class Theirs> void eval_against(benchmark::State &state, const char *text, const char *unit, Theirs theirs) {
    void *x = compiled(text);
    if (!x) {
        state.SkipWithError("does not compile");
        return;
    }
    atom args[3];
    const double values[3] = {0.25, 1.5, 3.0};
    for (int i = 0; i < 3; i++)
        atom_setfloat(&args[i], values[i]);
    const int batch = qor::bench::sized(kBatch, 10);
    qor::bench::RatioTimer pair(state, batch, unit, "lambda");
    for (auto _ : state) {
        atom result;
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < batch; i++) {
                // Filling in the atoms is the caller's part, as placing
                // the doubles is the lambda's: plain writes for both.
                args[0].a_w.w_float = values[0] + i;
                args[1].a_w.w_float = values[1];
                args[2].a_w.w_float = values[2];
                benchmark::DoNotOptimize(args);
                expr_eval(x, 3, args, &result);
                double r = result.a_w.w_float;
                benchmark::DoNotOptimize(r);
            }
        });
        const double lambda = qor::bench::seconds([&] {
            for (int i = 0; i < batch; i++) {
                double a = values[0] + i, b = values[1], c = values[2];
                benchmark::DoNotOptimize(a);
                benchmark::DoNotOptimize(b);
                benchmark::DoNotOptimize(c);
                double r = theirs(a, b, c);
                benchmark::DoNotOptimize(r);
            }
        });
        pair.add(ours, lambda);
    }
    object_free(x);
}

void BM_ExprEvalArithmeticVsLambda(benchmark::State &state) {
    eval_against(state, "$f1 * $f2 + $f3 / 2.", "eval",
                 [](double a, double b, double c) { return a * b + c / 2.; });
}
BENCHMARK(BM_ExprEvalArithmeticVsLambda)->UseManualTime();

void BM_ExprEvalFunctionsVsLambda(benchmark::State &state) {
    eval_against(state, "sin($f1) * cos($f2)", "eval",
                 [](double a, double b, double) { return std::sin(a) * std::cos(b); });
}
BENCHMARK(BM_ExprEvalFunctionsVsLambda)->UseManualTime();

// 255 characters of operators, numbers, arguments and calls.
std::string long_text() {
    std::string text = "$i1 * 2 + sin($f2)";
    while (text.size() + 18 <= 255)
        text += " - min($i1, 3) + 4";
    text.resize(255, ' ');
    return text;
}

void BM_ExprCompileVsAtomParse(benchmark::State &state) {
    // Straight to the compiler: a box's atoms gain a blank after the last
    // one, which would cut a text of 255 characters.
    const std::string text = long_text();
    const int batch = qor::bench::sized(100, 2);
    qor::bench::RatioTimer pair(state, batch, "text", "atom_setparse");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < batch; i++) {
                qor::expr::Expr *x = qor::expr::expr_alloc();
                benchmark::DoNotOptimize(qor::expr::ex_new(x, text.c_str()));
                object_free(x);
            }
        });
        const double parse = qor::bench::seconds([&] {
            for (int i = 0; i < batch; i++) {
                qlong argc = 0;
                atom *argv = nullptr;
                atom_setparse(&argc, &argv, text.c_str());
                benchmark::DoNotOptimize(argv);
                sysmem_freeptr(argv);
            }
        });
        pair.add(ours, parse);
    }
}
BENCHMARK(BM_ExprCompileVsAtomParse)->UseManualTime();

} // namespace
