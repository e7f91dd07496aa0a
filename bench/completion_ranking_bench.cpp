// Ranking completions as one key press does: 5,000 class names against a
// history of 500 and 200 preferred names, against sorting the same 5,000
// symbols by their text with std::stable_sort. A key press must stay
// within 2 ms.
#include "bench/bench_ratio.h"

#include "patcherview/text/completion_ranking.h"

#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

void BM_RankFiveThousandNamesVsStableSort(benchmark::State &state) {
    std::vector<qor::RankedName> names;
    std::unordered_map<symbol *, long> history;
    std::unordered_set<symbol *> winners;
    symbol *role = gensym("object");
    // Names share prefixes the way class names do: a few stems, many forms.
    static const char *const stems[] = {"me", "li", "pa", "co", "ro", "se", "sn", "ze", "ma", "un"};
    for (int i = 0; i < 5000; i++) {
        const std::string n = std::string(stems[i % 10]) + std::to_string(i * 7919 % 100000) + (i % 3 ? "~" : "");
        symbol *s = gensym(n.c_str());
        names.push_back({s, role});
        if (i % 10 == 3)
            history[s] = i;
        if (i % 25 == 7)
            winners.insert(s);
    }
    auto recent = [&](symbol *s) {
        auto it = history.find(s);
        return it == history.end() ? 0L : it->second;
    };
    auto preferred = [&](symbol *s) { return winners.count(s) != 0; };
    size_t kept = 0;
    qor::bench::RatioTimer pair(state, 1.0, "keypress", "stable_sort");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            auto ranked = qor::rank_completions(names, "me", recent, preferred);
            kept = ranked.size();
            benchmark::DoNotOptimize(ranked.data());
        });
        std::vector<qor::RankedName> copy = names;
        const double theirs = qor::bench::seconds([&] {
            std::stable_sort(copy.begin(), copy.end(), [](const qor::RankedName &a, const qor::RankedName &b) {
                return std::strcmp(a.name->name, b.name->name) < 0;
            });
            benchmark::DoNotOptimize(copy.data());
        });
        pair.add(ours, theirs);
    }
    if (history.size() != 500 || winners.size() != 200 || kept != names.size())
        state.SkipWithError("the scene is not 5,000 names, 500 in the history and 200 winners");
}
BENCHMARK(BM_RankFiveThousandNamesVsStableSort)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
