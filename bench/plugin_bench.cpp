// Plug-in hosting: the wrapper's "perform" of 64-frame stereo blocks, each
// with 16 MIDI records in the engine's queue (note-ons, then their
// note-offs), on the tests' VST3 sine synth and on their LV2 gain
// plug-in, against calling the same instance's processBlock with a
// buffer and a MIDI buffer made beforehand (goal: within 1.15 on the
// synth; the gain's block is so small that the queue's own 32 copies a
// block weigh on its ratio); and a
// scan-cache lookup in a 500-entry cache file against the toolkit reading
// that file into a known-plug-in list (recreateFromXml; goal: within
// 1.2). "ratio" is ours over the baseline. "allocating_blocks" counts the
// blocks after the first in which perform called malloc (goal: 0; not
// counted in sanitizer builds, whose allocator this file cannot wrap;
// "memory_hook_seen" 1 says the count sees the toolkit's allocations).
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "midiaudio/plugins/jpluginwrapper.h"
#include "midiaudio/plugins/plugin_messages.h"
#include "midiaudio/plugins/scan_cache.h"
#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/lockfreequeue.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QOR_BENCH_COUNTS_MALLOC 0
#else
#define QOR_BENCH_COUNTS_MALLOC 1
// Calls of malloc on a thread that asked to be counted.
thread_local bool g_plugin_bench_counting = false;
thread_local long g_plugin_bench_mallocs = 0;
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *malloc(size_t n) {
    g_plugin_bench_mallocs += g_plugin_bench_counting;
    return __libc_malloc(n);
}
extern "C" void *realloc(void *p, size_t n) {
    g_plugin_bench_mallocs += g_plugin_bench_counting;
    return __libc_realloc(p, n);
}
#endif

namespace {

constexpr int kFrames = 64, kChannels = 2, kRecords = 16;
const int kBlocks = qor::bench::sized(2000, 20);
const int kEntries = qor::bench::sized(500, 20);

// The formats find the bundle in "~/.lv2", read when the first wrapper
// makes them: a home of the benchmark's own for that moment.
object *gain_wrapper(object *owner) {
    static const std::filesystem::path home = [] {
        std::filesystem::path h = std::filesystem::temp_directory_path() / "qor-bench-lv2-home";
        std::filesystem::create_directories(h / ".lv2" / "qortest.lv2");
        std::filesystem::copy(QOR_BENCH_LV2_BUNDLE, h / ".lv2" / "qortest.lv2",
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        return h;
    }();
    const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    jpluginwrapper_initclass();
    auto *x = static_cast<object *>(object_new(gensym("nobox"), gensym("jpluginwrapper"),
                                               gensym("LV2"), "gain", (void *)0, owner,
                                               "urn:qortest:gain", (void *)0));
    setenv("HOME", saved.c_str(), 1);
    return x;
}

// The engine's side: a "timeupdate" that hands out a playing transport,
// which the hosts ask for every block.
struct BenchOwner {
    object ob;
};
alignas(8) char g_time_record[128];
void owner_timeupdate(BenchOwner *, const char **record) { *record = g_time_record; }
void *owner_new() {
    static qorclass *c = class_findbyname(gensym("nobox"), gensym("qorbench_pluginowner"));
    return object_alloc(c);
}
object *bench_owner() {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("qorbench_pluginowner", qor::as_method(owner_new), nullptr,
                                sizeof(BenchOwner), nullptr, 0);
        class_addmethod(c, qor::as_method(owner_timeupdate), "timeupdate", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        const int64_t flags = 2 | 4 | 8 | 16;
        const double tempo = 120.0;
        const int32_t four = 4;
        std::memcpy(g_time_record + 96, &flags, sizeof flags);
        std::memcpy(g_time_record + 120, &tempo, sizeof tempo);
        std::memcpy(g_time_record + 32, &four, sizeof four);
        std::memcpy(g_time_record + 40, &four, sizeof four);
    });
    return static_cast<object *>(object_new(gensym("nobox"), gensym("qorbench_pluginowner")));
}

object *vst3_synth(object *owner) {
    jpluginwrapper_initclass();
    const std::string bundle = std::string(QOR_BENCH_VST3_FOLDER) + "/QorTestSynth.vst3";
    return static_cast<object *>(object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym("VST3"),
                                            "QorTestSynth", (void *)0, owner, bundle.c_str(),
                                            (void *)0));
}

// 16 records a block: note-ons, then in the next block their note-offs.
void perform_blocks(benchmark::State &state, object *(*make)(object *), const char *what) {
    juce::ScopedJuceInitialiser_GUI toolkit;
    object *owner = bench_owner();
    object *x = make(owner);
    if (!x) {
        state.SkipWithError(what);
        object_free(owner);
        return;
    }
    auto *w = reinterpret_cast<jpluginwrapper *>(x);
    qor::plugins::prepare(w, 44100, kFrames, 0);
    juce::AudioPluginInstance *p = qor::plugins::instance_of(w);

    juce::AudioBuffer<float> audio(kChannels, kFrames);
    audio.clear();
    float *channels[kChannels] = {audio.getWritePointer(0), audio.getWritePointer(1)};
    lockfreequeue *in = lockfreequeue_new(256, 4);
    lockfreequeue *out = lockfreequeue_new(256, 4);
    uint8_t records[2][kRecords][4];
    juce::MidiBuffer prebuilt[2];
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < kRecords; ++i) {
            records[half][i][0] = uint8_t((half ? 0x80 : 0x90) | (i & 15));
            records[half][i][1] = uint8_t(60 + i);
            records[half][i][2] = 100;
            records[half][i][3] = 0;
            prebuilt[half].addEvent(records[half][i], 3, 0);
        }
    juce::AudioBuffer<float> theirs(kChannels, kFrames);
    theirs.clear();
    juce::MidiBuffer theirsMidi;
    theirsMidi.ensureSize(4096);

    long allocating = 0;
#if QOR_BENCH_COUNTS_MALLOC
    // The hook sees an allocation of the toolkit's: otherwise a zero below
    // would say nothing.
    g_plugin_bench_mallocs = 0;
    g_plugin_bench_counting = true;
    { juce::MidiBuffer probe; probe.ensureSize(64); benchmark::DoNotOptimize(probe.data.begin()); }
    g_plugin_bench_counting = false;
    state.counters["memory_hook_seen"] = double(g_plugin_bench_mallocs != 0);
#endif
    uint8_t drained[4];
    qor::bench::RatioTimer timer(state, kBlocks, "block", "processBlock");
    bool first = true;
    for (auto _ : state) {
        double ours = 0, base = 0;
        for (int b = 0; b < kBlocks; ++b) {
            const int half = b & 1;
            for (const auto &r : records[half])
                lockfreequeue_push(in, r);
#if QOR_BENCH_COUNTS_MALLOC
            g_plugin_bench_mallocs = 0;
            g_plugin_bench_counting = true;
#endif
            ours += qor::bench::seconds([&] {
                qor::plugins::perform<float>(w, channels, kChannels, kFrames, in, out);
            });
#if QOR_BENCH_COUNTS_MALLOC
            g_plugin_bench_counting = false;
            allocating += !first && g_plugin_bench_mallocs != 0;
#endif
            first = false;
            while (lockfreequeue_pop(out, drained) == LOCKFREEQUEUE_OK) {
            }
            // The baseline's events are copied in without allocating, as
            // a host with its buffer made beforehand would.
            base += qor::bench::seconds([&] {
                theirsMidi.data.clearQuick();
                theirsMidi.data.addArray(prebuilt[half].data.begin(), prebuilt[half].data.size());
                p->processBlock(theirs, theirsMidi);
            });
        }
        timer.add(ours, base);
    }
    state.counters["allocating_blocks"] = double(allocating);
    lockfreequeue_free(in);
    lockfreequeue_free(out);
    object_free(x);
    object_free(owner);
}

void BM_PluginPerform(benchmark::State &state) {
    perform_blocks(state, gain_wrapper, "the LV2 gain plug-in did not load");
}
BENCHMARK(BM_PluginPerform)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PluginPerformVst3Synth(benchmark::State &state) {
    perform_blocks(state, vst3_synth, "the VST3 test synth did not load");
}
BENCHMARK(BM_PluginPerformVst3Synth)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PluginScanCacheLookup(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI toolkit;
    const juce::String format = "QorBenchFormat";
    const juce::File file = qor::plugins::scan_cache_file(format);
    if (file == juce::File()) {
        state.SkipWithError("no preferences folder");
        return;
    }
    juce::KnownPluginList list;
    for (int i = 0; i < kEntries; ++i) {
        juce::PluginDescription d;
        d.name = "Plug-in " + juce::String(i);
        d.pluginFormatName = format;
        d.fileOrIdentifier = "/plugins/bench/plugin_" + juce::String(i) + ".vst3";
        d.uniqueId = 1000 + i;
        d.manufacturerName = "Bench";
        d.numInputChannels = d.numOutputChannels = 2;
        list.addType(d);
    }
    file.getParentDirectory().createDirectory();
    file.replaceWithText(list.createXml()->toString(juce::XmlElement::TextFormat().withoutHeader()));
    // The last entry: a lookup that walks the whole list.
    const juce::String path = "/plugins/bench/plugin_" + juce::String(kEntries - 1) + ".vst3";
    const juce::String name = "Plug-in " + juce::String(kEntries - 1);
    qor::bench::RatioTimer timer(state, 1, "lookup", "recreateFromXml");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            auto found = qor::plugins::scan_cache_lookup(format, path, name, 1000 + kEntries - 1);
            benchmark::DoNotOptimize(found.get());
        });
        const double base = qor::bench::seconds([&] {
            juce::KnownPluginList read;
            if (auto xml = juce::parseXML(file))
                read.recreateFromXml(*xml);
            benchmark::DoNotOptimize(read.getNumTypes());
        });
        timer.add(ours, base);
    }
    file.deleteFile();
}
BENCHMARK(BM_PluginScanCacheLookup)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
