// A parameter's value path against the plainest way to do the same:
// the display text of a Time value against snprintf of the same format;
// "1.5 kHz" read back against a hand-written number-and-unit scanner; and
// a value set through the record (automation value, combination, the
// push into "valueof" and the owner's setter) against calling the owner's
// setter directly. "heap_bytes" is what the heap grew by over the timed
// sets after warm-up: a value set takes nothing from the heap.
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include "bench/bench_parameter_owner.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

using Owner = qor::bench::ParameterOwner;
using qor::bench::parameter_owner_class;

struct Parameter {
    Owner *owner;
    param_object *x;
    Parameter(int32_t style, double lo, double hi) {
        owner = static_cast<Owner *>(object_alloc(parameter_owner_class()));
        x = param_object_new(&owner->ob);
        object_obex_store(owner, gensym("_parameter"), x);
        x->unitstyle = style;
        x->mmin = x->lmin = lo;
        x->mmax = x->lmax = hi;
        x->speedlim = 0;
        x->loaded = 1;
    }
    ~Parameter() { object_free(owner); }
};

size_t heap_in_use() { return mallinfo2().uordblks; }

void BM_ParameterTimeText(benchmark::State &state) {
    Parameter p(PARAM_UNIT_TIME, 0, 100000);
    constexpr int kValues = 64;
    char text[256];
    qor::bench::RatioTimer timer(state, kValues, "text", "snprintf");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < kValues; i++) {
                param_object_parameter_valuetostring(p.x, text, sizeof text, 1000.0 + i * 17.5);
                benchmark::DoNotOptimize(text);
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kValues; i++) {
                std::snprintf(text, sizeof text, "%.2f s", (1000.0 + i * 17.5) * 0.001);
                benchmark::DoNotOptimize(text);
            }
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_ParameterTimeText)->UseManualTime();

// The baseline: a number and a unit of letters, read by hand.
double scan_number_and_unit(const char *text, char *unit) {
    char *end = nullptr;
    double v = std::strtod(text, &end);
    while (*end == ' ')
        end++;
    int n = 0;
    while (n < 3 && std::isalpha(static_cast<unsigned char>(end[n]))) {
        unit[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(end[n])));
        n++;
    }
    unit[n] = '\0';
    if (std::strcmp(unit, "KHZ") == 0)
        v *= 1000;
    return v;
}

void BM_ParameterParseFrequency(benchmark::State &state) {
    Parameter p(PARAM_UNIT_HZ, 0, 20000);
    constexpr int kTexts = 64;
    qor::bench::RatioTimer timer(state, kTexts, "text", "scanner");
    double sum = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < kTexts; i++)
                sum += param_object_parameter_value_get(p.x, "1.5 kHz");
        });
        const double theirs = qor::bench::seconds([&] {
            char unit[4];
            for (int i = 0; i < kTexts; i++) {
                sum += scan_number_and_unit("1.5 kHz", unit);
                benchmark::DoNotOptimize(unit);
            }
        });
        timer.add(ours, theirs);
    }
    if (param_object_parameter_value_get(p.x, "1.5 kHz") != 1500)
        state.SkipWithError("the parameter read 1.5 kHz wrong");
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ParameterParseFrequency)->UseManualTime();

void BM_ParameterValueSet(benchmark::State &state) {
    Parameter p(PARAM_UNIT_NATIVE, 0, 1000);
    const int n = qor::bench::sized(256, 8);
    // Warm-up: every path once, so the first use's allocations are done.
    for (int i = 0; i < n; i++) {
        double normalized = 0, real = i;
        object_parameter_value_set(&p.owner->ob, PARAMETER_VALUE_SET_REAL, &normalized, &real, 1);
    }
    qor::bench::RatioTimer timer(state, n, "value", "setvalueof");
    int64_t heap_growth = 0;
    for (auto _ : state) {
        const size_t before = heap_in_use();
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < n; i++) {
                double normalized = 0, real = (i * 7) % 1000;
                object_parameter_value_set(&p.owner->ob, PARAMETER_VALUE_SET_REAL, &normalized,
                                           &real, 1);
            }
        });
        heap_growth = static_cast<int64_t>(heap_in_use()) - static_cast<int64_t>(before);
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < n; i++) {
                atom a;
                atom_setfloat(&a, (i * 7) % 1000);
                object_setvalueof(&p.owner->ob, 1, &a);
            }
        });
        timer.add(ours, theirs);
    }
    state.counters["heap_bytes"] = static_cast<double>(heap_growth);
    benchmark::DoNotOptimize(p.owner->value);
}
BENCHMARK(BM_ParameterValueSet)->UseManualTime();

} // namespace
