// A "follow" playing its score exactly: 10,000 notes against the first
// 5,000 of the same score, in the same run. Each match looks at most the
// look-ahead's notes and the history, so the whole score must cost about
// twice its first half: the requirement is a ratio of at most 2.2.
// Reported: nanoseconds per score of 10,000 notes and the ratio to the
// half.
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "midiaudio/midiaudio_entries.h"
#include "midiaudio/sequencing/midiseq.h"
#include "qor/atom.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A score recorded into the follower: pitches cycling through two
// octaves, so that no note repeats within the look-ahead.
object *follower_with_score(int notes, std::vector<qlong> &pitches) {
    follow_initclass();
    auto *x = static_cast<object *>(object_new(gensym("box"), gensym("follow")));
    if (!x)
        return nullptr;
    object_method(x, gensym("record"));
    for (int i = 0; i < notes; i++) {
        const qlong p = 48 + (i * 7) % 24;
        pitches.push_back(p);
        object_method_long(x, gensym("int"), p, nullptr);
    }
    object_method(x, gensym("stop"));
    return x;
}

double play_through(object *x, const std::vector<qlong> &pitches, size_t count) {
    object_method_long(x, gensym("follow"), 0, nullptr);
    return qor::bench::thread_seconds([&] {
        for (size_t i = 0; i < count; i++)
            object_method_long(x, gensym("int"), pitches[i], nullptr);
    });
}

void BM_FollowTenThousandNotesAgainstFiveThousand(benchmark::State &state) {
    const int notes = qor::bench::sized(10000, 200);
    std::vector<qlong> pitches;
    object *x = follower_with_score(notes, pitches);
    if (!x) {
        state.SkipWithError("no follow object");
        return;
    }
    qor::bench::RatioTimer pair(state, 1, "score", "first_half");
    for (auto _ : state) {
        const double whole = play_through(x, pitches, pitches.size());
        const double half = play_through(x, pitches, pitches.size() / 2);
        pair.add(whole, half);
    }
    object_free(x);
}
BENCHMARK(BM_FollowTenThousandNotesAgainstFiveThousand)->UseManualTime();

} // namespace
