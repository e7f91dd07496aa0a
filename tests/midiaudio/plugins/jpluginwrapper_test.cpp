// The plug-in wrapper as the audio engine drives it, over real LV2
// plug-ins built beside the tests: creation from each kind of format name
// and path with its exact failure texts, the scan cache it reads and adds
// to, processing in place with the MIDI queues' 2- and 3-byte records,
// parameters and their calls back, channel counts, the play head's
// reading of the engine's time record, and freeing against a running
// perform.
#include "tests/midiaudio/plugins/plugin_fixture.h"

#include "support/post_capture.h"

#include "midiaudio/plugins/plugin_messages.h"
#include "midiaudio/plugins/scan_cache.h"
#include "midiaudio/plugins/wrapper_interface.h"
#include "qor/hashtab.h"
#include "qor/path.h"

#include <cstring>
#include <thread>

namespace qor::test::plugins {
namespace {

// Exercises a plug-in wrapper at two levels. The wrapper tests make an object through the fixture
// and drive it by its attributes and by message, which looks up a method by name and returns it as
// a typed function to call directly, so the signature given must match the method. Processing
// follows a fixed path: prepare, then perform on caller-owned buffers and queues, then unprepare.
// The cache lookup, the MIDI fill and the time-record reader are also called directly, without a
// plug-in, on small hand-built data.
constexpr const char *kGain = "urn:qortest:gain";
constexpr const char *kEcho = "urn:qortest:echo";

using PluginCreation = PluginWrapperTest;
using PluginProcessing = PluginWrapperTest;
using PluginParameters = PluginWrapperTest;

// Failures come from separate steps with separate texts: an unusable format is refused even with a
// good identifier, a missing file is reported under the case's name, and a file that exists but
// holds no plug-in names the format.
TEST_F(PluginCreation, FormatsAndPathsGiveAnInstanceOrTheExactText) {
    // A folder with a file that no format can read, known by path id.
    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("qortest_plugins");
    folder.createDirectory();
    folder.getChildFile("notaplugin.so").replaceWithText("nothing");
    int16_t path = 0;
    char leaf[512] = {};
    // Splits the full path into a folder id and a leaf name. The last case hands this id to make,
    // while the others pass 0.
    ASSERT_EQ(path_frompathname(folder.getChildFile("notaplugin.so").getFullPathName().toRawUTF8(),
                                &path, leaf),
              0);

    struct Case {
        const char *format, *name, *where;
        short path;
        bool made;
        const char *text; // the posted error, when not made
    } cases[] = {
        {"LV2", "gain", kGain, 0, true, nullptr},
        {"lv2", "gain", kGain, 0, true, nullptr},
        {"VST", "gain", kGain, 0, false, "VST: not a valid plug-in format"},
        {"AudioUnit", "gain", "AudioUnit:aufx/gain", 0, false,
         "AudioUnit: not a valid plug-in format"},
        {"Bogus", "gain", kGain, 0, false, "Bogus: not a valid plug-in format"},
        {"LV2", "missing.so", "/nowhere/missing.so", 0, false, "missing.so: plugin file not found"},
        {"LV2", "urn:qortest:none", "urn:qortest:none", 0, false,
         "urn:qortest:none: plugin file not found"},
        {"LV2", "notaplugin.so", "", path, false, "notaplugin.so: no format LV2 exists"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.where);
        // Declared inside the loop, so an error text posted by an earlier case cannot satisfy this
        // one.
        PostCapture posts;
        object *x = make(c.format, c.name, c.where, 0, c.path);
        EXPECT_EQ(x != nullptr, c.made);
        if (c.text) {
            EXPECT_TRUE(posts.contains(c.text));
        }
        if (x) {
            EXPECT_STREQ(object_attr_getsym(x, gensym("title"))->name, c.where);
            EXPECT_EQ(object_attr_getlong(x, gensym("listwindow")), 1);
            EXPECT_EQ(object_attr_getlong(x, gensym("dirty")), 0);
        }
    }
    // The format object is the owner's: its error names the engine object.
    PostCapture posts;
    make("Bogus", "gain", kGain);
    bool owned = false;
    for (const auto &line : posts.lines())
        owned |= line.owner == &owner->ob && line.text.find("Bogus") != std::string::npos;
    EXPECT_TRUE(owned);
    folder.deleteRecursively();
}

TEST_F(PluginCreation, AnOwnFlagsAndNoTypeTableForASingleType) {
    object *x = make("LV2", "gain", kGain);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getlong(x, gensym("parametercount")), 2);
    EXPECT_EQ(object_attr_getlong(x, gensym("acceptsmidi")), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("uniqueid")), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("presetcount")), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("savesuserpresets")), 0);
    // A non-null start value shows that the method itself writes null; a method that left the
    // pointer alone would fail the check.
    hashtab *tab = reinterpret_cast<hashtab *>(1);
    message<void (*)(object *, hashtab **)>(x, "getidtab")(x, &tab);
    EXPECT_EQ(tab, nullptr);
    char *name = nullptr;
    message<void (*)(object *, char **)>(x, "getpluginname")(x, &name);
    EXPECT_STREQ(name, "QorTestGain");
    EXPECT_EQ(message<long (*)(object *, symbol *)>(x, "updatecommand")(x, gensym("cut")), 0);
    EXPECT_EQ(message<long (*)(object *)>(x, "canclose")(x), 1);

    object *echo = make("LV2", "echo", kEcho);
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(object_attr_getlong(echo, gensym("acceptsmidi")), 1);
    EXPECT_EQ(object_attr_getlong(echo, gensym("producesmidi")), 1);
}

TEST_F(PluginCreation, TheScanCacheIsAddedToReadAsIsAndAMalformedOneReadsAsEmpty) {
    const juce::File cache = qor::plugins::scan_cache_file("LV2");
    ASSERT_NE(cache, juce::File());
    // Removes entries left by earlier runs or tests, so the creation below has to scan and write
    // the file itself.
    cache.deleteFile();
    ASSERT_NE(make("LV2", "gain", kGain), nullptr);
    ASSERT_TRUE(cache.existsAsFile());
    const juce::String first = cache.loadFileAsString();
    EXPECT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(first.contains("<KNOWNPLUGINS>"));
    EXPECT_TRUE(first.contains(kGain));

    // Found in the cache: used as is, the file left alone.
    const juce::Time written = cache.getLastModificationTime();
    ASSERT_NE(make("LV2", "gain", kGain), nullptr);
    // Equal text alone would also pass after a rewrite with the same content; the unchanged
    // modification time is what shows the file was not written.
    EXPECT_EQ(cache.loadFileAsString(), first);
    EXPECT_EQ(cache.getLastModificationTime(), written);

    // A second plug-in joins the first.
    ASSERT_NE(make("LV2", "echo", kEcho), nullptr);
    juce::KnownPluginList list;
    qor::plugins::scan_cache_read(cache.loadFileAsString(), list);
    EXPECT_EQ(list.getNumTypes(), 2);

    // A cut-off file reads as empty and is written anew, whole.
    cache.replaceWithText(first.substring(0, first.length() / 2));
    // Echo is made from half a file: the lost gain entry is not recovered, so the rewritten cache
    // holds one type, not two.
    ASSERT_NE(make("LV2", "echo", kEcho), nullptr);
    juce::KnownPluginList after;
    qor::plugins::scan_cache_read(cache.loadFileAsString(), after);
    EXPECT_EQ(after.getNumTypes(), 1);
    EXPECT_NE(after.getTypeForFile(kEcho), nullptr);
}

// Two entries share one file and differ in id, so only path plus id can tell them apart; with id 0
// or an unknown id the file alone matches and either is accepted.
TEST(PluginScanCache, LookupByIdentifierSuffixThenFileThenName) {
    juce::KnownPluginList list;
    juce::PluginDescription a, b;
    a.name = "A";
    a.pluginFormatName = "VST3";
    a.fileOrIdentifier = "/plugins/Two.vst3";
    a.uniqueId = 0x1234;
    b = a;
    b.name = "B";
    b.uniqueId = 0xABCD;
    juce::PluginDescription byname = a;
    byname.name = "Solo";
    // This identifier is a bare file name, so the full path in the lookup row does not equal it
    // and the entry has to be reached through the name argument.
    byname.fileOrIdentifier = "Solo.vst3";
    byname.uniqueId = 7;
    list.addType(a);
    list.addType(b);
    list.addType(byname);
    struct Case {
        const char *path, *name;
        int uid;
        const char *found; // name of the type found, or null
    } cases[] = {
        {"/plugins/Two.vst3", "x", 0xABCD, "B"},
        {"/PLUGINS/two.vst3", "x", 0xABCD, nullptr}, // the hash is of the exact path
        {"/plugins/Two.vst3", "x", 0x1234, "A"},
        {"/plugins/Two.vst3", "x", 0, "A|B"},      // by file: either of its types
        {"/plugins/Two.vst3", "x", 0x9999, "A|B"}, // no such id: by file (the wrapper scans it first)
        {"/elsewhere/Solo.vst3", "Solo.vst3", 0, "Solo"},
        {"/elsewhere/None.vst3", "None.vst3", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        auto d = qor::plugins::scan_cache_find(list, c.path, c.name, c.uid);
        if (c.found) {
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(juce::StringArray::fromTokens(c.found, "|", "").contains(d->name)) << d->name;
        } else {
            EXPECT_EQ(d, nullptr);
        }
    }
    juce::KnownPluginList empty;
    qor::plugins::scan_cache_read("<NOTPLUGINS><PLUGIN name=\"A\"/></NOTPLUGINS>", empty);
    qor::plugins::scan_cache_read("<KNOWNPLUGINS><PLUGIN", empty);
    // Cut inside a UTF-8 sequence, as a damaged file may be.
    qor::plugins::scan_cache_read(juce::String::fromUTF8("<KNOWNPLUGINS><PLUGIN name=\"a\" file=\"\xcc", 38), empty);
    // The length 38 passed above covers 37 bytes of markup and the lone 0xCC, which opens a
    // two-byte sequence that never finishes. The same list went through all three reads, so one
    // count covers them.
    EXPECT_EQ(empty.getNumTypes(), 0);
}

TEST_F(PluginProcessing, NothingBeforePrepareThenTheGainInPlace) {
    object *x = make("LV2", "gain", kGain);
    ASSERT_NE(x, nullptr);
    float left[64], right[64];
    // A ramp from 1/64 to 1, so sample 63 is 1.0 and sample 31 is 0.5; at gain 0.5 they become 0.5
    // and 0.25.
    for (int i = 0; i < 64; ++i)
        left[i] = right[i] = float(i + 1) / 64.0f;
    float *channels[] = {left, right};
    perform(x, channels, 2, 64);
    EXPECT_FLOAT_EQ(left[63], 1.0f) << "unprepared: untouched";

    prepare(x);
    prepare(x); // a second prepare releases first
    // Values are normalised: 0.25 of the range 0 to 2 is a gain of 0.5. The next block already has
    // to use it.
    message<void (*)(object *, long, double)>(x, "setparameter")(x, 0, 0.25); // gain 0.5
    perform(x, channels, 2, 64);
    EXPECT_NEAR(left[63], 0.5f, 1e-5);
    EXPECT_NEAR(right[31], 0.25f, 1e-5);

    // No double precision here: perform64 does nothing, even prepared.
    EXPECT_EQ(message<long (*)(object *)>(x, "canperform64")(x), 0);
    double d[64] = {1.0};
    double *dchannels[] = {d, d};
    message<void (*)(object *, double **, long, long, lockfreequeue *, lockfreequeue *)>(
        x, "perform64")(x, dchannels, 2, 64, nullptr, nullptr);
    EXPECT_EQ(d[0], 1.0);

    message<void (*)(object *)>(x, "unprepare")(x);
    // A block that was still processed would halve the sample again to 0.25.
    perform(x, channels, 2, 64);
    EXPECT_NEAR(left[63], 0.5f, 1e-5) << "released: untouched";
}

TEST_F(PluginProcessing, MidiRecordsOfTwoAndThreeBytesAndNullQueues) {
    object *x = make("LV2", "echo", kEcho);
    ASSERT_NE(x, nullptr);
    prepare(x);
    lockfreequeue *in = lockfreequeue_new(64, 4);
    lockfreequeue *out = lockfreequeue_new(64, 4);
    // What comes back has the unused bytes zeroed: for the two-byte messages the third byte is
    // junk (99 in the first row) and must not survive, and the fourth byte is dropped in the same
    // way.
    struct Row {
        uint8_t sent[4];
        uint8_t back[4];
    } rows[] = {
        {{0xC0, 5, 99, 7}, {0xC0, 5, 0, 0}},     // program change: 2 bytes
        {{0xDF, 40, 1, 1}, {0xDF, 40, 0, 0}},    // channel pressure: 2 bytes
        {{0x90, 60, 100, 9}, {0x90, 60, 100, 0}}, // note-on: 3 bytes
        {{0xB3, 7, 64, 0}, {0xB3, 7, 64, 0}},
        {{0xE0, 0, 64, 5}, {0xE0, 0, 64, 0}},
    };
    for (const Row &r : rows)
        ASSERT_EQ(lockfreequeue_push(in, r.sent), LOCKFREEQUEUE_OK);
    float silence[64] = {};
    float *channels[] = {silence};
    perform(x, channels, 0, 64, in, out);
    for (const Row &r : rows) {
        // Filled with 0xFF so that the expected zeros can only come from the popped record.
        uint8_t got[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        ASSERT_EQ(lockfreequeue_pop(out, got), LOCKFREEQUEUE_OK);
        EXPECT_EQ(std::memcmp(got, r.back, 4), 0)
            << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
    }
    uint8_t none[4];
    EXPECT_NE(lockfreequeue_pop(out, none), LOCKFREEQUEUE_OK);
    EXPECT_NE(lockfreequeue_pop(in, none), LOCKFREEQUEUE_OK) << "the input queue drained";

    // Without queues a block still runs.
    perform(x, channels, 0, 64, nullptr, nullptr);
    ASSERT_EQ(lockfreequeue_push(in, rows[2].sent), LOCKFREEQUEUE_OK);
    // With no output queue the input is still emptied; otherwise records would pile up until
    // pushes failed.
    perform(x, channels, 0, 64, in, nullptr);
    EXPECT_NE(lockfreequeue_pop(in, none), LOCKFREEQUEUE_OK);
    lockfreequeue_free(in);
    lockfreequeue_free(out);
}

TEST_F(PluginProcessing, ChannelCountsFallToTheLargestSupportedOrKeepTheLayout) {
    object *x = make("LV2", "gain", kGain);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(channels(x, "numinputs"), 2);
    EXPECT_EQ(channels(x, "nummaininputs"), 2);
    EXPECT_EQ(channels(x, "nummainoutputs"), 2);
    // Asking for 5 succeeds and settles on 2, the largest count the plug-in supports, whereas an
    // output count below the fixed two is refused with -1 and leaves the layout alone.
    EXPECT_EQ(object_attr_setlong(x, gensym("numinputs"), 5), 0);
    EXPECT_EQ(channels(x, "numinputs"), 2);
    EXPECT_EQ(object_attr_setlong(x, gensym("numoutputs"), 1), -1) << "fixed at two";
    EXPECT_EQ(channels(x, "numoutputs"), 2);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("numinputs"), 0, nullptr), -1);

    object *echo = make("LV2", "echo", kEcho);
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(channels(echo, "nummaininputs"), 0);
    EXPECT_EQ(object_attr_setlong(echo, gensym("numinputs"), 2), 0) << "no bus: nothing to do";
}

TEST_F(PluginParameters, NamesIndicesTextsAndTheCallBack) {
    object *x = make("LV2", "gain", kGain);
    ASSERT_NE(x, nullptr);
    // Lookup compares the exact case and returns the first match: both parameters are called Gain,
    // so the second can be reached by index only.
    auto index = message<long (*)(object *, symbol *)>(x, "getparameterindex");
    EXPECT_EQ(index(x, gensym("Gain")), 0) << "two share the name: the first";
    EXPECT_EQ(index(x, gensym("gain")), -1);
    EXPECT_EQ(index(x, gensym("Nope")), -1);
    auto name = message<void (*)(object *, long, char **)>(x, "getparametername");
    char *text = nullptr;
    name(x, 1, &text);
    EXPECT_STREQ(text, "Gain");
    name(x, 99, &text);
    EXPECT_STREQ(text, "");
    name(x, -1, &text);
    EXPECT_STREQ(text, "");

    auto get = message<void (*)(object *, long, double *)>(x, "getparameter");
    double value = -1;
    get(x, 0, &value);
    EXPECT_NEAR(value, 0.5, 1e-6) << "gain 1 of 0..2";
    get(x, 42, &value);
    // The value still held 0.5 from the call before, so 0.0 proves a bad index is answered with a
    // written zero.
    EXPECT_EQ(value, 0.0);

    message<void (*)(object *, long, double)>(x, "setparameter")(x, 1, 0.75);
    // At least one is asked for, since the exact number of calls back is not fixed; the last index
    // and value are what must agree.
    EXPECT_GE(owner->parameterchanges.load(), 1);
    EXPECT_EQ(owner->lastindex.load(), 1);
    EXPECT_FLOAT_EQ(owner->lastvalue.load(), 0.75f);
    get(x, 1, &value);
    EXPECT_NEAR(value, 0.75, 1e-6);
    message<void (*)(object *, long, double)>(x, "setparameter")(x, 500, 0.75); // ignored

    char *preset = reinterpret_cast<char *>(1);
    message<void (*)(object *, long, char **)>(x, "getpresetname")(x, -1, &preset);
    EXPECT_EQ(preset, nullptr);
    message<void (*)(object *, long)>(x, "setlatency")(x, 32);
    EXPECT_EQ(object_attr_getlong(x, gensym("initialdelay")), 32);
}

// Perform appends the queue's records in the toolkit buffer's own packing:
// the bytes must equal what the toolkit's addEvent makes of the same
// records at sample 0, the rare status bytes among them.
TEST(PluginMidiFill, TheAppendedBufferEqualsTheToolkitsOwnInQueueOrder) {
    // Ten records, of which the one starting with 0x40 is dropped, leaving the nine events counted
    // at the end.
    const uint8_t records[][4] = {
        {0x90, 60, 100, 9}, {0xC0, 5, 99, 7}, {0xDF, 40, 1, 1}, {0xB3, 7, 64, 0}, {0xE0, 0, 64, 5},
        {0x40, 1, 2, 3},    // a data byte first: the toolkit drops it
        {0xF8, 0, 0, 0},    // clock: one byte
        {0xF0, 1, 0xF7, 0}, // system exclusive within three bytes
        {0xF0, 1, 2, 3},    // cut short
        {0x80, 60, 0, 0},
    };
    lockfreequeue *in = lockfreequeue_new(32, 4);
    juce::MidiBuffer theirs;
    for (const auto &r : records) {
        ASSERT_EQ(lockfreequeue_push(in, r), LOCKFREEQUEUE_OK);
        // The mask catches 0xC0 to 0xDF, the two-byte messages: 0xDF & 0xE0 is 0xC0, while 0xF8
        // gives 0xE0 and is offered as three bytes, from which addEvent keeps the one that belongs
        // to it.
        theirs.addEvent(r, (r[0] & 0xE0) == 0xC0 ? 2 : 3, 0);
    }
    juce::MidiBuffer ours;
    ours.ensureSize(1024);
    // Adding and clearing leaves the buffer empty but already used, so the fill must start at its
    // beginning and not behind old data.
    ours.addEvent(records[0], 3, 0);
    ours.clear(); // as perform leaves it from the block before
    qor::plugins::fill_midi_from_queue(ours, in);
    ASSERT_EQ(ours.data.size(), theirs.data.size());
    EXPECT_EQ(std::memcmp(ours.data.begin(), theirs.data.begin(), size_t(ours.data.size())), 0);
    int n = 0;
    for (const juce::MidiMessageMetadata e : ours) {
        EXPECT_EQ(e.samplePosition, 0);
        ++n;
    }
    EXPECT_EQ(n, 9);
    uint8_t none[4];
    EXPECT_NE(lockfreequeue_pop(in, none), LOCKFREEQUEUE_OK);
    lockfreequeue_free(in);
}

TEST(PluginPlayHead, OnlyTheFlaggedFieldsOfTheTimeRecordAreRead) {
    alignas(8) char record[128] = {};
    // Copies exactly the size of the argument's type, so the literal decides the width: 10.5
    // writes eight bytes, int32_t(3) four. Changing a literal's type would change the record's
    // layout.
    auto put = [&](int at, auto v) { std::memcpy(record + at, &v, sizeof v); };
    put(24, 10.5);   // position in quarter notes
    put(32, int32_t(3));
    put(40, int32_t(8));
    put(72, 1.5);    // within the bar
    put(120, 96.0);  // tempo
    struct Case {
        // The record keeps all its values in each case; only the flag bits change, so a missing
        // field in the result is due to its clear bit.
        int64_t flags;
        bool position, signature, tempo, playing;
    } cases[] = {
        {0, false, false, false, false},  {2, true, false, false, false},
        {4, false, true, false, false},   {8, false, false, true, false},
        {16, false, false, false, true},  {2 | 4 | 8 | 16, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        put(96, c.flags);
        juce::AudioPlayHead::PositionInfo info;
        qor::plugins::read_time_record(record, info);
        EXPECT_EQ(info.getPpqPosition().hasValue(), c.position);
        if (c.position) {
            EXPECT_EQ(*info.getPpqPosition(), 10.5);
            // Bar start is derived: position 10.5 minus 1.5 within the bar is 9.0, and both depend
            // on flag value 2.
            EXPECT_EQ(*info.getPpqPositionOfLastBarStart(), 9.0);
        }
        EXPECT_EQ(info.getTimeSignature().hasValue(), c.signature);
        if (c.signature) {
            EXPECT_EQ(info.getTimeSignature()->numerator, 3);
            EXPECT_EQ(info.getTimeSignature()->denominator, 8);
        }
        EXPECT_EQ(info.getBpm().hasValue(), c.tempo);
        EXPECT_EQ(info.getIsPlaying(), c.playing);
        EXPECT_FALSE(info.getIsRecording());
        EXPECT_EQ(*info.getTimeInSeconds(), 0.0);
        EXPECT_FALSE(info.getFrameRate().hasValue());
    }
}

TEST_F(PluginProcessing, ThePlayHeadAsksTheOwnerAndAnswersNothingWithoutARecord) {
    qor::plugins::WrapperInterface head(&owner->ob);
    EXPECT_FALSE(head.getPosition().hasValue());
    // The owner is asked even though it has no record to give; the empty answer comes from the
    // lack of a record and not from skipping the call.
    EXPECT_EQ(owner->timeupdates.load(), 1);
    alignas(8) char record[128] = {};
    const int64_t flags = 8;
    const double tempo = 133.0;
    std::memcpy(record + 96, &flags, 8);
    std::memcpy(record + 120, &tempo, 8);
    // The owner now points at the local array, which has to stay alive while getPosition reads it.
    // With flag 8 only the tempo is taken.
    owner->timerecord = record;
    auto info = head.getPosition();
    ASSERT_TRUE(info.hasValue());
    EXPECT_EQ(*info->getBpm(), 133.0);
    qor::plugins::WrapperInterface orphan(nullptr);
    EXPECT_FALSE(orphan.getPosition().hasValue());
}

// Freeing while the audio thread performs: the instance is deleted only
// once no perform holds it (run under ThreadSanitizer too).
TEST_F(PluginProcessing, FreeingWhilePerformRunsWaitsForTheBlock) {
    for (int round = 0; round < 5; ++round) {
        object *x = make("LV2", "gain", kGain);
        ASSERT_NE(x, nullptr);
        // The test frees this object itself, so it is taken off the fixture's list first;
        // otherwise it would be freed twice.
        made.pop_back();
        prepare(x);
        auto fn = message<void (*)(object *, float **, long, long, lockfreequeue *, lockfreequeue *)>(
            x, "perform");
        std::atomic<bool> started{false}, stop{false};
        std::thread audio([&] {
            float l[64] = {}, r[64] = {};
            float *channels[] = {l, r};
            while (!stop.load()) {
                fn(x, channels, 2, 64, nullptr, nullptr);
                // Set after a finished call, so the free below starts only once the thread is
                // really in its loop.
                started = true;
            }
        });
        while (!started.load())
            std::this_thread::yield();
        // The object's memory outlives the thread's calls; its instance
        // goes while they run.
        auto *w = reinterpret_cast<jpluginwrapper *>(x);
        // Only the wrapper's free function runs here, not object_free: the thread goes on calling
        // perform on x, which then finds a null instance and has to return without processing.
        jpluginwrapper_free(w);
        EXPECT_EQ(w->instance.load(), nullptr);
        stop = true;
        audio.join();
        // The memory itself goes last, after the join, when the thread can no longer read x.
        object_free(x);
    }
}

} // namespace
} // namespace qor::test::plugins
