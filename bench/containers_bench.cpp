// Linked list and hash table against the standard containers, 100,000
// entries each. Every iteration times the container and its standard
// counterpart side by side; "ratio" is container time over standard time.
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/object.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

const qlong kEntries = qor::bench::sized<qlong>(100000, 1000);

void *word(qlong i) { return reinterpret_cast<void *>(static_cast<uintptr_t>(i + 1) * 16); }

using qor::bench::seconds;

linklist *filled_list() {
    linklist *x = linklist_new();
    linklist_flags(x, LINKLIST_DATA); // the items are plain words
    for (qlong i = 0; i < kEntries; i++)
        linklist_append(x, word(i));
    return x;
}

void BM_LinklistAppend(benchmark::State &state) {
    qor::bench::RatioTimer pair(state, kEntries, "entry", "std");
    for (auto _ : state) {
        linklist *x = nullptr;
        double ours = seconds([&] { x = filled_list(); });
        std::vector<void *> v;
        double theirs = seconds([&] {
            for (qlong i = 0; i < kEntries; i++)
                v.push_back(word(i));
        });
        benchmark::DoNotOptimize(v.data());
        pair.add(ours, theirs);
        freeobject(x);
    }
}
BENCHMARK(BM_LinklistAppend)->UseManualTime()->Unit(benchmark::kMicrosecond);

qlong add_word(void *item, void *sum) {
    *static_cast<uintptr_t *>(sum) += reinterpret_cast<uintptr_t>(item);
    return 0;
}

// Both sides make the same call for each item, through a pointer the
// compiler cannot see into, so what is compared is the walk: a loop the
// compiler could fold into a vector sum would measure no walk at all.
void BM_LinklistIterate(benchmark::State &state) {
    linklist *x = filled_list();
    std::vector<void *> v;
    for (qlong i = 0; i < kEntries; i++)
        v.push_back(word(i));
    qor::bench::RatioTimer pair(state, kEntries, "entry", "std");
    linklist_fun fn = add_word;
    benchmark::DoNotOptimize(fn);
    for (auto _ : state) {
        uintptr_t a = 0, b = 0;
        double ours = seconds([&] { linklist_funall(x, fn, &a); });
        double theirs = seconds([&] {
            for (void *item : v)
                fn(item, &b);
        });
        benchmark::DoNotOptimize(a + b);
        pair.add(ours, theirs);
    }
    freeobject(x);
}
BENCHMARK(BM_LinklistIterate)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Slots for the expected load, as callers of the table are told to choose.
const qlong kSlots = qor::bench::sized<qlong>(65537, 661);

void BM_HashtabStore(benchmark::State &state) {
    qor::bench::RatioTimer pair(state, kEntries, "entry", "std");
    for (auto _ : state) {
        hashtab *x = hashtab_new(kSlots);
        double ours = seconds([&] {
            for (qlong i = 0; i < kEntries; i++)
                hashtab_storelong(x, word(i), i);
        });
        std::unordered_map<void *, qlong> m;
        double theirs = seconds([&] {
            for (qlong i = 0; i < kEntries; i++)
                m[word(i)] = i;
        });
        benchmark::DoNotOptimize(m.size());
        pair.add(ours, theirs);
        freeobject(x);
    }
}
BENCHMARK(BM_HashtabStore)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HashtabLookup(benchmark::State &state) {
    hashtab *x = hashtab_new(kSlots);
    std::unordered_map<void *, qlong> m;
    for (qlong i = 0; i < kEntries; i++) {
        hashtab_storelong(x, word(i), i);
        m[word(i)] = i;
    }
    qor::bench::RatioTimer pair(state, kEntries, "entry", "std");
    for (auto _ : state) {
        qlong a = 0, b = 0;
        double ours = seconds([&] {
            for (qlong i = 0; i < kEntries; i++) {
                qlong n = 0;
                hashtab_lookuplong(x, word(i), &n);
                a += n;
            }
        });
        double theirs = seconds([&] {
            for (qlong i = 0; i < kEntries; i++)
                b += m.find(word(i))->second;
        });
        benchmark::DoNotOptimize(a + b);
        pair.add(ours, theirs);
    }
    freeobject(x);
}
BENCHMARK(BM_HashtabLookup)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
