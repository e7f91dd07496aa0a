// The 16-byte small-block heap against the C allocator, on the same sizes.
#include "qor/sysmem.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>

namespace {

// With 64 blocks over 8 sizes, each size comes up 8 times in a batch, 52,288 bytes requested in
// all.
constexpr std::array<qlong, 8> kSizes = {16, 24, 40, 100, 256, 600, 1500, 4000};
constexpr int kBatch = 64;

// Allocates a batch of blocks of mixed small sizes, then frees it.
template <typename Get, typename Free> void batch(Get get, Free release) {
    void *blocks[kBatch];
    for (int i = 0; i < kBatch; ++i) {
        blocks[i] = get(kSizes[i % kSizes.size()]);
        // Letting the pointer escape stops the compiler from removing an allocation whose memory
        // is never used.
        benchmark::DoNotOptimize(blocks[i]);
    }
    // Blocks go back newest first, and the size is worked out again from the same index, so it
    // matches the request: block 63 gives 63 % 8 = 7, which is 4000 both times.
    for (int i = kBatch - 1; i >= 0; --i)
        release(blocks[i], kSizes[i % kSizes.size()]);
}

void heap_batch() { batch(getbytes16, freebytes16); }

void malloc_batch() {
    // The lambdas fit malloc and free to the signatures batch calls; free has no use for the size.
    batch([](qlong size) { return std::malloc(static_cast<size_t>(size)); },
          [](void *p, qlong) { std::free(p); });
}

void BM_Getbytes16(benchmark::State &state) {
    for (auto _ : state)
        heap_batch();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Getbytes16);

void BM_Malloc(benchmark::State &state) {
    for (auto _ : state)
        malloc_batch();
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Malloc);

// Both in one run, alternating, so the ratio compares like with like.
void BM_Getbytes16VersusMalloc(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    double heap_ns = 0, malloc_ns = 0;
    for (auto _ : state) {
        Clock::time_point a = Clock::now();
        heap_batch();
        // This reading ends the heap's span and starts malloc's, so the two spans never overlap.
        Clock::time_point b = Clock::now();
        malloc_batch();
        Clock::time_point c = Clock::now();
        heap_ns += std::chrono::duration<double, std::nano>(b - a).count();
        malloc_ns += std::chrono::duration<double, std::nano>(c - b).count();
    }
    // A pair is one allocation with its release: 10 iterations make 640 pairs.
    double pairs = static_cast<double>(state.iterations()) * kBatch;
    state.counters["heap_ns_per_pair"] = heap_ns / pairs;
    state.counters["malloc_ns_per_pair"] = malloc_ns / pairs;
    state.counters["heap_to_malloc"] = malloc_ns > 0 ? heap_ns / malloc_ns : 0;
}
BENCHMARK(BM_Getbytes16VersusMalloc);

} // namespace
