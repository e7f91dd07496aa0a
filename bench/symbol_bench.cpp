// Interning cost: gensym of texts already in the table against a standard
// hash map holding the same texts, and the block allocations (and bytes)
// made while many new symbols are created.
#include "core/symbols/symbol_table.h"

#include "qor/symbol.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Selector-like texts of the lengths messages carry, plus a few built-ins.
// They differ within their first 16 bytes, the part the table hashes.
const std::vector<std::string> &existing_texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t = {"bang", "int", "float", "list", "set", "qor", "patcher"};
        for (int i = 0; t.size() < 1024; i++)
            t.push_back("sel" + std::to_string(i) + "_bench");
        for (const std::string &s : t)
            gensym(s.c_str());
        return t;
    }();
    return texts;
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TextMap = std::unordered_map<std::string, symbol *, TextHash, std::equal_to<>>;

void BM_GensymExisting(benchmark::State &state) {
    const auto &texts = existing_texts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(texts[i].c_str()));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymExisting);

// Baseline: the same C strings looked up in a standard map.
void BM_GensymBaselineUnorderedMap(benchmark::State &state) {
    const auto &texts = existing_texts();
    TextMap map;
    for (const std::string &s : texts)
        map.emplace(s, gensym(s.c_str()));
    size_t i = 0;
    for (auto _ : state) {
        auto found = map.find(std::string_view(texts[i].c_str()));
        benchmark::DoNotOptimize(found->second);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymBaselineUnorderedMap);

// Both side by side in every iteration, so that a busy machine slows both
// alike: "ratio" is gensym time over map time for the 1,024 texts.
void BM_GensymExistingVsMap(benchmark::State &state) {
    const auto &texts = existing_texts();
    std::vector<const char *> cstrings;
    TextMap map;
    for (const std::string &s : texts) {
        cstrings.push_back(s.c_str());
        map.emplace(s, gensym(s.c_str()));
    }
    qor::bench::RatioTimer pair(state, double(cstrings.size()), "text", "map");
    for (auto _ : state) {
        double ours = qor::bench::seconds([&] {
            for (const char *t : cstrings)
                benchmark::DoNotOptimize(gensym(t));
        });
        double theirs = qor::bench::seconds([&] {
            for (const char *t : cstrings)
                benchmark::DoNotOptimize(map.find(std::string_view(t))->second);
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_GensymExistingVsMap)->UseManualTime();

// One iteration makes state.range(0) symbols never seen before and reports
// how many blocks the table took for them. 100,000 keeps the sanitizer
// smoke run well under a second; blocks per symbol do not depend on it.
void BM_GensymNewSymbols(benchmark::State &state) {
    static unsigned run = 0;
    const auto count = static_cast<size_t>(state.range(0));
    char text[64];
    uint64_t blocks = 0, bytes = 0;
    size_t made = 0;
    for (auto _ : state) {
        unsigned tag = run++;
        uint64_t before = qor::symtab_block_allocations();
        uint64_t bytes_before = qor::symtab_block_bytes();
        for (size_t i = 0; i < count; i++) {
            std::snprintf(text, sizeof text, "new%07zu_%u", i, tag);
            benchmark::DoNotOptimize(gensym(text));
        }
        blocks += qor::symtab_block_allocations() - before;
        bytes += qor::symtab_block_bytes() - bytes_before;
        made += count;
    }
    state.SetItemsProcessed(static_cast<int64_t>(made));
    state.counters["block_allocations"] = static_cast<double>(blocks);
    state.counters["symbols_per_allocation"] =
        blocks ? static_cast<double>(made) / static_cast<double>(blocks) : 0.0;
    // Record and text together, block slack included.
    state.counters["bytes_per_symbol"] =
        made ? static_cast<double>(bytes) / static_cast<double>(made) : 0.0;
}
BENCHMARK(BM_GensymNewSymbols)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
