// The plug-in wrapper over real VST3 modules built beside the tests: a
// gain effect ("QorTestFx.vst3"), a sine synth ("QorTestSynth.vst3") and
// a module offering both ("QorTestPair.vst3"). Scanning and creating them
// by bundle path and by name in a folder, the type table of the two-class
// module, parameters, programs, bus channel counts, notes in to the
// synth, the state as blob text and as preset files, and the scan cache
// the creation reads and adds to.
#include "tests/midiaudio/plugins/plugin_fixture.h"

#include "support/post_capture.h"

#include "midiaudio/plugins/plugin_messages.h"
#include "midiaudio/plugins/scan_cache.h"
#include "qor/hashtab.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace qor::test::plugins {
namespace {

std::string bundle(const char *name) {
    return std::string(build_path("tests/midiaudio/vst3")) + "/" + name;
}

class Vst3Hosting : public PluginWrapperTest {
protected:
    void SetUp() override {
        PluginWrapperTest::SetUp();
        qor::plugins::scan_cache_file("VST3").deleteFile();
    }
    object *fx() { return make("VST3", "QorTestFx", bundle("QorTestFx.vst3").c_str()); }
    object *synth() { return make("VST3", "QorTestSynth", bundle("QorTestSynth.vst3").c_str()); }
    double parameter(object *x, long index) {
        double v = -1;
        message<void (*)(object *, long, double *)>(x, "getparameter")(x, index, &v);
        return v;
    }
    void set_parameter(object *x, long index, double v) {
        message<void (*)(object *, long, double)>(x, "setparameter")(x, index, v);
    }
    std::string text(object *x, const char *selector, long index = -2) {
        char *t = nullptr;
        if (index == -2)
            message<void (*)(object *, char **)>(x, selector)(x, &t);
        else
            message<void (*)(object *, long, char **)>(x, selector)(x, index, &t);
        return t ? t : "(null)";
    }
};

TEST_F(Vst3Hosting, BothPlugInsLoadByBundlePathOrByNameInTheirFolder) {
    int16_t folder = 0;
    char leaf[512] = {};
    ASSERT_EQ(path_frompathname((bundle("") + "/").c_str(), &folder, leaf), 0);
    struct Case {
        const char *format, *name, *where;
        short path;
        const char *plugin; // null: not made
        long issynth, acceptsmidi;
        const char *text;
    } cases[] = {
        {"VST3", "QorTestFx", "QorTestFx.vst3", 0, "QorTestFx", 0, 0, nullptr},
        {"vst3", "QorTestSynth", "QorTestSynth.vst3", 0, "QorTestSynth", 1, 1, nullptr},
        {"VST3", "QorTestFx.vst3", "", folder, "QorTestFx", 0, 0, nullptr},
        {"VST3", "QorTestNone.vst3", "", folder, nullptr, 0, 0, "QorTestNone.vst3: plugin file not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.name);
        PostCapture posts;
        const std::string where = *c.where ? bundle(c.where) : "";
        object *x = make(c.format, c.name, where.c_str(), 0, c.path);
        ASSERT_EQ(x != nullptr, c.plugin != nullptr);
        if (!x) {
            EXPECT_TRUE(posts.contains(c.text));
            continue;
        }
        EXPECT_EQ(text(x, "getpluginname"), c.plugin);
        EXPECT_STREQ(object_attr_getsym(x, gensym("title"))->name, *c.where ? where.c_str() : c.name);
        EXPECT_EQ(object_attr_getlong(x, gensym("issynth")), c.issynth);
        EXPECT_EQ(object_attr_getlong(x, gensym("acceptsmidi")), c.acceptsmidi);
        EXPECT_EQ(object_attr_getlong(x, gensym("producesmidi")), 0);
        EXPECT_EQ(object_attr_getlong(x, gensym("haseditor")), 0);
        EXPECT_EQ(object_attr_getlong(x, gensym("parametercount")), 1);
        EXPECT_EQ(object_attr_getlong(x, gensym("programcount")), 0);
        EXPECT_EQ(object_attr_getlong(x, gensym("initialdelay")), 0);
        EXPECT_EQ(text(x, "getprogramname", 0), "");
        hashtab *tab = reinterpret_cast<hashtab *>(1);
        message<void (*)(object *, hashtab **)>(x, "getidtab")(x, &tab);
        EXPECT_EQ(tab, nullptr) << "one class in the module";
    }
}

// The two-class module: the first class unless the id names the other,
// and a table of both names to their ids.
TEST_F(Vst3Hosting, TheTwoClassModuleHasATypeTableAndTheIdChoosesTheClass) {
    const std::string pair = bundle("QorTestPair.vst3");
    object *first = make("VST3", "QorTestPair", pair.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(text(first, "getpluginname"), "QorTestSynth");
    hashtab *tab = nullptr;
    message<void (*)(object *, hashtab **)>(first, "getidtab")(first, &tab);
    ASSERT_NE(tab, nullptr);
    qlong synthid = 0, fxid = 0;
    ASSERT_EQ(hashtab_lookuplong(tab, gensym("QorTestSynth"), &synthid), 0);
    ASSERT_EQ(hashtab_lookuplong(tab, gensym("QorTestFx"), &fxid), 0);
    EXPECT_NE(synthid, fxid);
    EXPECT_EQ(hashtab_getsize(tab), 2);

    // Each creation scans anew when the cache is gone, so each gets its
    // table; the id picks the class, an unknown id the first.
    struct Case {
        long uid;
        const char *plugin;
    } cases[] = {{long(int(synthid)), "QorTestSynth"}, {0x5151, "QorTestSynth"}, {long(int(fxid)), "QorTestFx"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uid);
        qor::plugins::scan_cache_file("VST3").deleteFile();
        object *x = make("VST3", "QorTestPair", pair.c_str(), c.uid);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(text(x, "getpluginname"), c.plugin);
        hashtab *t = nullptr;
        message<void (*)(object *, hashtab **)>(x, "getidtab")(x, &t);
        EXPECT_NE(t, nullptr);
    }
    // The last left the effect in the cache: found by id, used as is, and
    // with no scan there is no table.
    object *cached = make("VST3", "QorTestPair", pair.c_str(), long(int(fxid)));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(text(cached, "getpluginname"), "QorTestFx");
    hashtab *none = reinterpret_cast<hashtab *>(1);
    message<void (*)(object *, hashtab **)>(cached, "getidtab")(cached, &none);
    EXPECT_EQ(none, nullptr);
}

// One class of the two-class module in the cache and the other's id
// asked for: the module is scanned again, that class is made and joins
// the cache beside the first. An id no class has still takes the file's
// cached class, and leaves the cache as it was.
TEST_F(Vst3Hosting, AnIdTheCacheLacksScansTheModuleAgainAndTheCacheThenListsBoth) {
    const std::string pair = bundle("QorTestPair.vst3");
    object *scanned = make("VST3", "QorTestPair", pair.c_str());
    ASSERT_NE(scanned, nullptr);
    hashtab *tab = nullptr;
    message<void (*)(object *, hashtab **)>(scanned, "getidtab")(scanned, &tab);
    ASSERT_NE(tab, nullptr);
    qlong synthid = 0, fxid = 0;
    ASSERT_EQ(hashtab_lookuplong(tab, gensym("QorTestSynth"), &synthid), 0);
    ASSERT_EQ(hashtab_lookuplong(tab, gensym("QorTestFx"), &fxid), 0);
    const juce::File cache = qor::plugins::scan_cache_file("VST3");
    auto cached_names = [&] {
        juce::KnownPluginList list;
        qor::plugins::scan_cache_read(cache.loadFileAsString(), list);
        juce::StringArray names;
        for (const juce::PluginDescription &d : list.getTypes())
            names.add(d.name);
        names.sort(false);
        return names.joinIntoString(",");
    };

    struct Case {
        long cached;        // the id of the class left in the cache
        const char *first;  // its name
        long asked;         // the other class's id
        const char *plugin; // its name
    } cases[] = {
        {long(int(synthid)), "QorTestSynth", long(int(fxid)), "QorTestFx"},
        {long(int(fxid)), "QorTestFx", long(int(synthid)), "QorTestSynth"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plugin);
        cache.deleteFile();
        ASSERT_NE(make("VST3", "QorTestPair", pair.c_str(), c.cached), nullptr);
        ASSERT_EQ(cached_names(), c.first);
        PostCapture posts;
        object *x = make("VST3", "QorTestPair", pair.c_str(), c.asked);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(text(x, "getpluginname"), c.plugin);
        EXPECT_EQ(object_attr_getlong(x, gensym("issynth")), 1) << "as any scan: the module's first class";
        hashtab *t = nullptr;
        message<void (*)(object *, hashtab **)>(x, "getidtab")(x, &t);
        EXPECT_NE(t, nullptr) << "scanned: the table of both";
        EXPECT_EQ(cached_names(), "QorTestFx,QorTestSynth");
        EXPECT_TRUE(posts.lines().empty());

        // Now found by its id: used as is, with no scan and no table.
        const juce::String both = cache.loadFileAsString();
        object *again = make("VST3", "QorTestPair", pair.c_str(), c.asked);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(text(again, "getpluginname"), c.plugin);
        hashtab *none = reinterpret_cast<hashtab *>(1);
        message<void (*)(object *, hashtab **)>(again, "getidtab")(again, &none);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(cache.loadFileAsString(), both);
    }

    // No class has the id: the scan finds none, the file's cached class
    // serves as before, quietly, and nothing is written.
    cache.deleteFile();
    ASSERT_NE(make("VST3", "QorTestPair", pair.c_str(), long(int(fxid))), nullptr);
    const juce::String one = cache.loadFileAsString();
    PostCapture posts;
    object *unknown = make("VST3", "QorTestPair", pair.c_str(), 0x5151);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(text(unknown, "getpluginname"), "QorTestFx");
    EXPECT_EQ(object_attr_getlong(unknown, gensym("issynth")), 0) << "the cached entry's own flag";
    hashtab *none = reinterpret_cast<hashtab *>(1);
    message<void (*)(object *, hashtab **)>(unknown, "getidtab")(unknown, &none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(cache.loadFileAsString(), one);
    EXPECT_TRUE(posts.lines().empty());
}

TEST_F(Vst3Hosting, TheScanCacheHoldsWhatWasScannedAndIsReadAsIs) {
    const juce::File cache = qor::plugins::scan_cache_file("VST3");
    ASSERT_NE(fx(), nullptr);
    ASSERT_TRUE(cache.existsAsFile());
    const juce::String first = cache.loadFileAsString();
    juce::KnownPluginList list;
    qor::plugins::scan_cache_read(first, list);
    ASSERT_EQ(list.getNumTypes(), 1);
    const juce::PluginDescription d = list.getTypes()[0];
    EXPECT_EQ(d.name, "QorTestFx");
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_EQ(d.fileOrIdentifier, juce::String(bundle("QorTestFx.vst3")));
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
    EXPECT_FALSE(d.isInstrument);

    // Found again by path and by path and id: the file is left alone.
    ASSERT_NE(fx(), nullptr);
    ASSERT_NE(make("VST3", "QorTestFx", bundle("QorTestFx.vst3").c_str(), d.uniqueId), nullptr);
    EXPECT_EQ(cache.loadFileAsString(), first);

    ASSERT_NE(synth(), nullptr);
    juce::KnownPluginList both;
    qor::plugins::scan_cache_read(cache.loadFileAsString(), both);
    EXPECT_EQ(both.getNumTypes(), 2);
    const auto s = both.getTypeForFile(bundle("QorTestSynth.vst3"));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isInstrument);
    EXPECT_EQ(s->numInputChannels, 0);
}

TEST_F(Vst3Hosting, TheEffectsGainParameterTextsAndCallBack) {
    object *x = fx();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(text(x, "getparametername", 0), "Gain");
    EXPECT_EQ(text(x, "getparameterlabel", 0), "x");
    EXPECT_EQ(message<long (*)(object *, symbol *)>(x, "getparameterindex")(x, gensym("Gain")), 0);
    EXPECT_EQ(message<long (*)(object *, symbol *)>(x, "getparameterindex")(x, gensym("Level")), -1);
    EXPECT_NEAR(parameter(x, 0), 0.5, 1e-6);
    EXPECT_EQ(text(x, "getparametertext", 0), "1.00");

    set_parameter(x, 0, 0.25);
    EXPECT_NEAR(parameter(x, 0), 0.25, 1e-6);
    EXPECT_EQ(text(x, "getparametertext", 0), "0.50");
    EXPECT_GE(owner->parameterchanges.load(), 1);
    EXPECT_EQ(owner->lastindex.load(), 0);
    EXPECT_FLOAT_EQ(owner->lastvalue.load(), 0.25f);
    EXPECT_EQ(parameter(x, 3), 0.0);

    // Processing in place at the new gain; no double precision here.
    prepare(x);
    float left[64], right[64];
    for (int i = 0; i < 64; ++i)
        left[i] = right[i] = 0.5f;
    float *channels[] = {left, right};
    perform(x, channels, 2, 64);
    EXPECT_FLOAT_EQ(left[0], 0.25f);
    EXPECT_FLOAT_EQ(right[63], 0.25f);
    EXPECT_GE(owner->timeupdates.load(), 1) << "the host asks the play head every block";
    EXPECT_EQ(message<long (*)(object *)>(x, "canperform64")(x), 0);
    double d[64] = {1.0};
    double *dchannels[] = {d, d};
    message<void (*)(object *, double **, long, long, lockfreequeue *, lockfreequeue *)>(
        x, "perform64")(x, dchannels, 2, 64, nullptr, nullptr);
    EXPECT_EQ(d[0], 1.0);
}

TEST_F(Vst3Hosting, ChannelCountsOnEachSideOfTheEffectAndNoneIntoTheSynth) {
    object *x = fx();
    ASSERT_NE(x, nullptr);
    object *s = synth();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(channels(x, "numinputs"), 2);
    EXPECT_EQ(channels(x, "nummaininputs"), 2);
    EXPECT_EQ(channels(x, "nummainoutputs"), 2);
    EXPECT_EQ(channels(s, "numinputs"), 0);
    EXPECT_EQ(channels(s, "nummaininputs"), 0);
    EXPECT_EQ(channels(s, "numoutputs"), 2);
#if defined(__SANITIZE_ADDRESS__)
    // Any channel request asks the bus for layouts of up to 36 channels,
    // and the toolkit's VST3 speaker mapping shifts by a negative count
    // for channel types it has no speaker for: undefined behaviour that
    // the checking build stops on, inside the toolkit. The requests run in
    // the ThreadSanitizer build, which test.sh --tsan runs this test in.
    GTEST_SKIP() << "the toolkit's VST3 speaker mapping is undefined for unnamed channels";
#endif
    struct Case {
        const char *attribute;
        long asked, result, after;
    } cases[] = {
        {"numinputs", 5, 0, 2}, {"numinputs", 1, 0, 1}, {"numinputs", 2, 0, 2},
        {"numoutputs", 3, 0, 2}, {"numoutputs", 1, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + std::to_string(c.asked));
        EXPECT_EQ(object_attr_setlong(x, gensym(c.attribute), c.asked), c.result);
        EXPECT_EQ(channels(x, c.attribute), c.after);
    }
    EXPECT_EQ(channels(x, "nummaininputs"), 2);
    EXPECT_EQ(channels(x, "nummainoutputs"), 1);
    EXPECT_EQ(object_attr_setlong(s, gensym("numinputs"), 2), 0) << "no bus: nothing to do";
}

// A note on through the engine's queue sounds in the block that carried
// it, at its velocity times the level, in either precision; its note off
// silences the next block.
TEST_F(Vst3Hosting, TheSynthSoundsFromNoteOnToNoteOffInBothPrecisions) {
    object *x = synth();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(message<long (*)(object *)>(x, "canperform64")(x), 1);
    lockfreequeue *in = lockfreequeue_new(16, 4);
    lockfreequeue *out = lockfreequeue_new(16, 4);
    const uint8_t on[4] = {0x90, 69, 127, 0}, off[4] = {0x80, 69, 0, 0};
    for (long precision : {0L, 1L}) {
        SCOPED_TRACE(precision);
        prepare(x, 44100, 64, precision);
        EXPECT_EQ(message<long (*)(object *)>(x, "usingperform64")(x), precision);
        auto block = [&](const uint8_t *record) {
            if (record)
                lockfreequeue_push(in, record);
            double peak = 0;
            if (precision) {
                double l[64] = {}, r[64] = {};
                double *c[] = {l, r};
                message<void (*)(object *, double **, long, long, lockfreequeue *, lockfreequeue *)>(
                    x, "perform64")(x, c, 2, 64, in, out);
                for (int i = 0; i < 64; ++i)
                    peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
            } else {
                float l[64] = {}, r[64] = {};
                float *c[] = {l, r};
                perform(x, c, 2, 64, in, out);
                for (int i = 0; i < 64; ++i)
                    peak = std::max({peak, double(std::fabs(l[i])), double(std::fabs(r[i]))});
            }
            return peak;
        };
        EXPECT_EQ(block(nullptr), 0.0);
        EXPECT_NEAR(block(on), 0.5, 1e-3) << "velocity 1 at level 0.5";
        EXPECT_NEAR(block(nullptr), 0.5, 1e-3) << "held";
        EXPECT_EQ(block(off), 0.0);
        uint8_t none[4];
        EXPECT_NE(lockfreequeue_pop(out, none), LOCKFREEQUEUE_OK) << "the synth sends no MIDI";
    }
    lockfreequeue_free(in);
    lockfreequeue_free(out);
}

// The state as blob text and as a preset file: a VST3 program preset is
// the full state, read back whole; another plug-in's state is refused.
TEST_F(Vst3Hosting, StateRoundTripsThroughBlobAndPresetFile) {
    object *x = fx();
    ASSERT_NE(x, nullptr);
    auto getblob = message<void (*)(object *, long, uint64_t *, char **)>(x, "getpresetblobbase64");
    auto setblob = message<void (*)(object *, long, const char *)>(x, "setpresetblobbase64");
    uint32_t types[2] = {};
    symbol *suffixes[2] = {};
    short count = 0;
    message<void (*)(object *, uint32_t *, symbol **, short *)>(x, "presetfiletypes")(x, types, suffixes,
                                                                                     &count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(suffixes[0]->name, "vst3preset");

    set_parameter(x, 0, 0.8);
    char *program = nullptr, *bank = nullptr;
    uint64_t length = 0;
    getblob(x, 0, &length, &program);
    getblob(x, 1, &length, &bank);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(program, bank) << "a VST3 program is its full state";
    EXPECT_EQ(length, std::strlen(bank) + 1);

    set_parameter(x, 0, 0.1);
    setblob(x, 0, program);
    EXPECT_NEAR(parameter(x, 0), 0.8, 1e-6);

    // The synth's state is not the effect's: nothing changes.
    object *s = synth();
    ASSERT_NE(s, nullptr);
    char *other = nullptr;
    message<void (*)(object *, long, uint64_t *, char **)>(s, "getpresetblobbase64")(s, 1, &length, &other);
    ASSERT_NE(other, nullptr);
    setblob(x, 1, other);
    EXPECT_NEAR(parameter(x, 0), 0.8, 1e-6);

    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("qortest_vst3_presets");
    folder.deleteRecursively();
    folder.createDirectory();
    int16_t path = 0;
    char leaf[512] = {};
    ASSERT_EQ(path_frompathname((folder.getFullPathName() + "/").toRawUTF8(), &path, leaf), 0);
    auto save = message<void (*)(object *, const char *, short, long)>(x, "savepresetfile");
    auto load = message<void (*)(object *, const char *, short, long)>(x, "loadpresetfile");
    save(x, "lead", path, 0);
    const juce::File preset = folder.getChildFile("lead.vst3preset");
    ASSERT_TRUE(preset.existsAsFile());
    juce::MemoryBlock state, file;
    ASSERT_TRUE(qor::plugins::decode_blob(program, state));
    ASSERT_TRUE(preset.loadFileAsData(file));
    EXPECT_EQ(file, state) << "the file holds the state's bytes, nothing more";

    set_parameter(x, 0, 0.3);
    load(x, "lead.vst3preset", path, 0);
    EXPECT_NEAR(parameter(x, 0), 0.8, 1e-6);
    folder.deleteRecursively();
    sysmem_freeptr(program);
    sysmem_freeptr(bank);
    sysmem_freeptr(other);
}

// The audio thread performs the synth with notes while the main thread
// moves its level and reads it back, then frees the wrapper under the
// running blocks (run under ThreadSanitizer too).
TEST_F(Vst3Hosting, ParametersMoveAndTheWrapperGoesWhileTheAudioThreadPerforms) {
    object *x = synth();
    ASSERT_NE(x, nullptr);
    made.pop_back();
    prepare(x);
    auto fn = message<void (*)(object *, float **, long, long, lockfreequeue *, lockfreequeue *)>(
        x, "perform");
    lockfreequeue *in = lockfreequeue_new(64, 4);
    std::atomic<int> blocks{0};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        float l[64] = {}, r[64] = {};
        float *channels[] = {l, r};
        for (int b = 0; !stop.load(); ++b) {
            const uint8_t note[4] = {uint8_t(b & 1 ? 0x80 : 0x90), 60, 100, 0};
            lockfreequeue_push(in, note);
            fn(x, channels, 2, 64, in, nullptr);
            ++blocks;
        }
    });
    while (blocks.load() < 10)
        std::this_thread::yield();
    for (int i = 0; i <= 20; ++i) {
        set_parameter(x, 0, i / 20.0);
        EXPECT_NEAR(parameter(x, 0), i / 20.0, 1e-6);
    }
    EXPECT_EQ(owner->lastindex.load(), 0);
    auto *w = reinterpret_cast<jpluginwrapper *>(x);
    jpluginwrapper_free(w);
    EXPECT_EQ(w->instance.load(), nullptr);
    stop = true;
    audio.join();
    object_free(x);
    lockfreequeue_free(in);
}

} // namespace
} // namespace qor::test::plugins
