// Snapshots: reading a snapshot file of about 1 MB (a payload of many
// parameter values) into a reader against dictionary_read of the same
// JSON text from the same folder.
#include "bench/bench_parameter_device.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "parameters/snapshots/snapshot_reader.h"
#include "parameters/snapshots/snapshot_writer.h"

#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A snapshot file of `bytes` bytes or a little more, in a fresh folder.
struct SnapshotFile {
    std::string dir;
    int16_t folder = 0;
    explicit SnapshotFile(size_t bytes) {
        char pattern[] = "/tmp/qor_snapshot_bench_XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "";
        path_frompathname(dir.c_str(), &folder, nullptr);
        dictionary *values = dictionary_new();
        // Reckons about 40 bytes of file for each parameter: 1 << 20 bytes gives 26,215 entries,
        // and 4,096 gives 103. Changing what is written per entry changes how near the file comes
        // to the requested size.
        for (size_t i = 0; i * 40 < bytes; i++)
            dictionary_appendfloat(values, gensym(("parameter_" + std::to_string(i)).c_str()),
                                   double(i) * 0.001);
        dictionary *outer = dictionary_new(), *payload = dictionary_new();
        // The values sit two levels down, under "valuedictionary" and then "parameter_values".
        dictionary_appenddictionary(outer, gensym("parameter_values"), &values->d_ob);
        dictionary_appenddictionary(payload, gensym("valuedictionary"), &outer->d_ob);
        object *w = snapshotwriter_new(gensym("big"), gensym("bench"), "patcher", "Undefined", 0);
        snapshotwriter_addpayload(w, payload);
        // Names the file and folder before the write; BM_SnapshotRead opens the same file name in
        // this folder.
        snapshotwriter_addfileref(w, gensym("big.qorsnap"), gensym(dir.c_str()), -1);
        // A constructor has no benchmark state to report to, and without the file there is nothing
        // to measure, so a failed write ends the process.
        if (snapshotwriter_writefilesnapshot(w) != 0)
            std::abort();
        object_free(w);
        // Freed here, after the writer it was added to; the two inner dictionaries were appended
        // to it and are not freed separately.
        object_free(payload);
    }
    ~SnapshotFile() {
        // The overload taking an error code reports failure without throwing, which matters inside
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

void BM_SnapshotRead(benchmark::State &state) {
    // The size comes from the Arg given at registration, and the file is written once, before any
    // timing.
    SnapshotFile file(size_t(state.range(0)));
    qor::bench::RatioTimer timer(state, 1, "file", "dictionary_read");
    for (auto _ : state) {
        object *reader = nullptr;
        dictionary *d = nullptr;
        const double ours = qor::bench::seconds(
            [&] { reader = snapshotreader_from_filename("big.qorsnap", file.folder); });
        const double theirs =
            qor::bench::seconds([&] { dictionary_read("big.qorsnap", file.folder, &d); });
        // Also asks for a payload, since a reader that came back without one would have skipped
        // the work being measured. The lines below still free whatever was created.
        if (!reader || !snapshotreader_haspayload(reader) || !d)
            state.SkipWithError("the file did not read");
        if (reader)
            object_free(reader);
        if (d)
            object_free(d);
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_SnapshotRead)
    ->Arg(qor::bench::sized(1 << 20, 4096))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Names its parameters "level 0", "level 1" and so on, so that each has a name of its own.
struct Device : qor::bench::ParameterDevice {
    explicit Device(size_t count)
        : ParameterDevice(count, [](size_t i) { return "level " + std::to_string(i); }) {}
};

// Taking: "snapshot" replacing the patcher's current snapshot of 1,000
// parameters, against the hub's "getvaluedictionary" into a new dictionary
// alone, the least a snapshot of those values costs.
void BM_SnapshotTake(benchmark::State &state) {
    const size_t count = qor::bench::sized<size_t>(1000, 100);
    Device device(count);
    if (!object_getmethod(device.patcher, gensym("snapshot")))
        state.SkipWithError("the patcher has no snapshot list");
    // Adds a snapshot before the loop, so that each timed "snapshot" message has a current one to
    // replace.
    object_method_typed(device.patcher, gensym("addsnapshot"), 0, nullptr, nullptr);
    qor::bench::RatioTimer timer(state, double(count), "parameter", "getvaluedictionary");
    for (auto _ : state) {
        const double ours = qor::bench::seconds(
            [&] { object_method_typed(device.patcher, gensym("snapshot"), 0, nullptr, nullptr); });
        // Creating and freeing the dictionary is part of the baseline's time, and reading its
        // entry count keeps the result in use.
        const double theirs = qor::bench::seconds([&] {
            dictionary *d = dictionary_new();
            object_method(device.hub, gensym("getvaluedictionary"), d);
            benchmark::DoNotOptimize(dictionary_getentrycount(d));
            object_free(d);
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_SnapshotTake)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
