// Preset files and state blobs: the file-name rule, a blob's round trip
// through a real plug-in's full state, blobs that must change nothing
// (a count the text cannot carry, text that is no blob), and a format
// without a preset record, which writes no file.
#include "tests/midiaudio/plugins/plugin_fixture.h"

#include "midiaudio/plugins/plugin_messages.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor::test::plugins {
namespace {

constexpr const char *kGain = "urn:qortest:gain";

using PluginPresets = PluginWrapperTest;

TEST(PluginPresetNames, KeptWhenTheSuffixEndsTheNameElseAppended) {
    struct Case {
        const char *name, *suffix, *file;
    } cases[] = {
        {"lead", "fxp", "lead.fxp"},
        {"lead.fxp", "fxp", "lead.fxp"},
        {"lead.", "fxp", "lead.fxp"},
        {"lead...", "fxp", "lead.fxp"},
        {"lead.fxp.old", "fxp", "lead.fxp.old.fxp"},
        {"lead.fxpx", "fxp", "lead.fxpx.fxp"},
        {"pad.vst3preset", "vst3preset", "pad.vst3preset"},
        {"pad.fxp", "vst3preset", "pad.fxp.vst3preset"},
        // the first ".fxp" decides, and it does not end the name
        {"a.fxp.fxp", "fxp", "a.fxp.fxp.fxp"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qor::plugins::preset_file_name(c.name, c.suffix), c.file) << c.name;
    const std::string longname(5000, 'n');
    EXPECT_EQ(qor::plugins::preset_file_name(longname.c_str(), "fxp").size(), 2048u + 4u);
}

TEST(PluginBlobs, DecodedOnlyWhenTheCountFitsTheCharacters) {
    juce::MemoryBlock three;
    three.append("abc", 3);
    const juce::String encoded = three.toBase64Encoding();
    struct Case {
        const char *text;
        bool decoded;
        size_t size;
    } cases[] = {
        {"0.", true, 0},
        {encoded.toRawUTF8(), true, 3},
        {"2000000000.AB", false, 0}, // would make a 2 GB block
        {"99999999999999999999999.AB", false, 0},
        {"4.ABCD", false, 0}, // four characters carry three bytes
        {"3.ABCD", true, 3},
        {"abc", false, 0},
        {".AB", false, 0},
        {"", false, 0},
        {"-1.AB", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        juce::MemoryBlock out;
        out.append("keep", 4);
        EXPECT_EQ(qor::plugins::decode_blob(c.text, out), c.decoded);
        EXPECT_EQ(out.getSize(), c.decoded ? c.size : 4u);
    }
}

TEST_F(PluginPresets, BlobRoundTripThroughTheFullStateAndRefusedBlobsChangeNothing) {
    object *x = make("LV2", "gain", kGain);
    ASSERT_NE(x, nullptr);
    auto set = message<void (*)(object *, long, double)>(x, "setparameter");
    auto get = message<void (*)(object *, long, double *)>(x, "getparameter");
    auto getblob = message<void (*)(object *, long, uint64_t *, char **)>(x, "getpresetblobbase64");
    auto setblob = message<void (*)(object *, long, const char *)>(x, "setpresetblobbase64");
    // The plug-in takes a control's value at its next block.
    prepare(x);
    float l[64] = {}, r[64] = {};
    float *channels[] = {l, r};
    set(x, 0, 0.25);
    perform(x, channels, 2, 64);
    uint64_t length = 0;
    char *text = nullptr;
    getblob(x, 1, &length, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, std::strlen(text) + 1);
    juce::MemoryBlock check;
    EXPECT_TRUE(qor::plugins::decode_blob(text, check));
    EXPECT_GT(check.getSize(), 0u);

    set(x, 0, 0.9);
    for (const char *bad : {"2000000000.AB", "nonsense", ""}) {
        setblob(x, 1, bad);
        double v = 0;
        get(x, 0, &v);
        EXPECT_NEAR(v, 0.9, 1e-6) << bad;
    }
    setblob(x, 1, text);
    perform(x, channels, 2, 64);
    double v = 0;
    get(x, 0, &v);
    EXPECT_NEAR(v, 0.25, 1e-6);
    sysmem_freeptr(text);
}

TEST_F(PluginPresets, AFormatWithoutARecordAnswersNoTypesAndWritesNoFile) {
    object *x = make("LV2", "gain", kGain);
    ASSERT_NE(x, nullptr);
    uint32_t types[2] = {1, 1};
    symbol *suffixes[2] = {};
    short count = 9;
    message<void (*)(object *, uint32_t *, symbol **, short *)>(x, "presetfiletypes")(x, types,
                                                                                     suffixes, &count);
    EXPECT_EQ(count, 0);

    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("qortest_presets");
    folder.deleteRecursively();
    folder.createDirectory();
    int16_t path = 0;
    char leaf[512] = {};
    path_frompathname((folder.getFullPathName() + "/").toRawUTF8(), &path, leaf);
    message<void (*)(object *, const char *, short, long)>(x, "savepresetfile")(x, "lead", path, 0);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    // Loading a file that is not there changes nothing.
    message<void (*)(object *, const char *, short, long)>(x, "loadpresetfile")(x, "none", path, 0);
    folder.deleteRecursively();
}

} // namespace
} // namespace qor::test::plugins
