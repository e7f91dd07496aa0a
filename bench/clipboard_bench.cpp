// The clipboard's kinds on an unchanged 1 MB text: 1,000 cached answers
// against the first answer, which reads and scans the text. "ratio" is
// one cached call over the first call; "cached_reads" counts the reads of
// the clipboard the cached calls made (none).
#include "patcher/clipboard/patcher_clipboard.h"
#include "platform/x11/system_clipboard.h"

#include "qor/clipboard.h"
#include "qor/object.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Patcher JSON of about 1 MB whose key sits at the very end, so the
// first answer scans it all.
std::string megabyte_text() {
    std::string text = "{\n\t\"padding\" : \"";
    text.append(1 << 20, 'x');
    text += "\",\n\t\"boxes\" : [ ]\n}\n";
    return text;
}

void BM_ClipboardDatatypesCachedVsFirst(benchmark::State &state) {
    jclipboard_initclass();
    const std::string text = megabyte_text();
    object *clip = jclipboard_new();
    qor::bench::RatioTimer pair(state, 1.0, "call", "first_call");
    int64_t cached_reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        systemclip_puttext(text.data(), qlong(text.size()));
        state.ResumeTiming();
        const double first = qor::bench::seconds(
            [&] { benchmark::DoNotOptimize(clipboard_datatypes(clip)); });
        const int64_t reads = qor::platform::clipboard_reads();
        const double cached = qor::bench::seconds([&] {
            for (int i = 0; i < 1000; i++)
                benchmark::DoNotOptimize(clipboard_datatypes(clip));
        });
        cached_reads += qor::platform::clipboard_reads() - reads;
        pair.add(cached / 1000, first);
    }
    state.counters["cached_reads"] = double(cached_reads);
    object_free(clip);
}
// Each iteration puts 1 MB on the clipboard first: a fixed count keeps
// the run short, since the manual time counts one cached call only.
BENCHMARK(BM_ClipboardDatatypesCachedVsFirst)
    ->UseManualTime()
    ->Iterations(qor::bench::sized(20, 2))
    ->Unit(benchmark::kMicrosecond);

} // namespace
