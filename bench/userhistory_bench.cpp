// Moving an earlier name to the front of the typing history: 10,000 adds
// of names already in a class of 20,000 entries against the same in a
// class of 1,000, in one run. The entry is found through the class's table
// by its text, so the long history should cost about what the short one
// does ("ratio", goal at most 1.2). Both re-add 1,000 names, in the long
// history every twentieth from newest to oldest, so that both touch the
// same amount of memory and the ratio shows the history's length alone;
// BM_UserHistoryAddAnyName re-adds names from all 20,000, where the
// processor's caches, not the look-up, make the difference.
#include "browser/history/userhistory.h"

#include "bench_ratio.h"
#include "bench_smoke.h"

#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const size_t kAdds = qor::bench::sized<size_t>(10000, 100);

std::vector<symbol *> fill(symbol *cls, size_t count) {
    std::vector<symbol *> names;
    for (size_t i = 0; i < count; i++) {
        names.push_back(gensym(("bench_name_" + std::to_string(count) + "_" + std::to_string(i)).c_str()));
        userhistory_add(cls, names.back(), gensym("object"), nullptr);
    }
    return names;
}

// Every add takes a name from all over the given ones.
double readd(symbol *cls, const std::vector<symbol *> &names) {
    symbol *kind = gensym("object");
    return qor::bench::seconds([&] {
        for (size_t i = 0; i < kAdds; i++)
            userhistory_add(cls, names[(i * 7919) % names.size()], kind, nullptr);
    });
}

void run(benchmark::State &state, bool spread) {
    userhistory_clear();
    symbol *big = gensym("bench_history_big"), *small = gensym("bench_history_small");
    const std::vector<symbol *> many = fill(big, qor::bench::sized<size_t>(20000, 200));
    const std::vector<symbol *> few = fill(small, qor::bench::sized<size_t>(1000, 10));
    std::vector<symbol *> chosen = many;
    if (spread) {
        chosen.clear();
        for (size_t i = 0; i < many.size(); i += many.size() / few.size())
            chosen.push_back(many[i]);
    }
    qor::bench::RatioTimer timer(state, double(kAdds), "add", "small_history");
    for (auto _ : state) {
        const double ours = readd(big, chosen);
        const double theirs = readd(small, few);
        timer.add(ours, theirs);
    }
    userhistory_clear();
}

void BM_UserHistoryAdd(benchmark::State &state) { run(state, true); }
BENCHMARK(BM_UserHistoryAdd)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UserHistoryAddAnyName(benchmark::State &state) { run(state, false); }
BENCHMARK(BM_UserHistoryAddAnyName)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
