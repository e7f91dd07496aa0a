// The sound-file object as the engine calls it (object_method with native
// arguments): every format sox makes opens with its code, rate, channels
// and length; frames read as floats (the mono mix, channels repeated,
// integers scaled); every format code, bit depth and float choice written
// and read back by the toolkit and by soxi; the raw format for anything
// else; AIFF instrument and marker data; playback pulled in blocks that
// do and do not divide the buffer, with the end callback once per start;
// and a failed write that keeps the old file.
#include "tests/midiaudio/soundfiles/sound_bytes.h"

#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "files/files_entries.h"
#include "midiaudio/soundfiles/jsoundfile.h"
#include "platform/files/scoped_file_calls.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/sndfile.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace sound = qor::test::sound;
using sound::Bytes;

constexpr uint32_t kFlac = FOURCC('F', 'L', 'A', 'C');
constexpr uint32_t kWave = FOURCC('W', 'A', 'V', 'E');
constexpr uint32_t kAiff = FOURCC('A', 'I', 'F', 'F');
// The object answers this code when a file is open in the raw format, and takes it through
// "format" to write one.
constexpr uint32_t kData = FOURCC('D', 'A', 'T', 'A');

// Takes the top byte first, so the character at bits 24 to 31 becomes s[0]. Codes are compared
// through this text so that a failure prints four characters instead of a large number.
std::string code_text(qlong code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char(code >> (24 - 8 * i));
    return s;
}

class SoundFileObject : public ::testing::Test {
protected:
    // The class has to be registered before object_new can find it by name. A failed assertion
    // here skips the test body, so the tests may use x and folder without checking them.
    void SetUp() override {
        fileformat_init();
        jsoundfile_initclass();
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
        x = static_cast<object *>(object_new(gensym("nobox"), gensym("jsoundfile")));
        ASSERT_NE(x, nullptr);
    }
    // Runs even when SetUp stopped early, hence the null check. The object goes before the temp
    // member removes the folder, so its file is no longer in use by then.
    void TearDown() override {
        if (x)
            object_free(x);
    }
    // object_method returns a pointer-sized value; the query selectors put a plain integer in it.
    qlong ask(const char *selector) {
        return reinterpret_cast<qlong>(object_method(x, gensym(selector)));
    }
    // Path 0 is replaced by the test's folder, so this helper cannot pass a real 0. The channel
    // and frame counts size the playback buffer; left at 0, the file opens without one. The
    // integers are widened to pointer size because the untyped call takes its arguments that way.
    qerr open(const std::string &name, int channels = 0, int frames = 0, int16_t path = 0) {
        return qerr(reinterpret_cast<qlong>(object_method(x, gensym("open"),
                                                          reinterpret_cast<void *>(qlong(path ? path : folder)),
                                                          name.c_str(),
                                                          reinterpret_cast<void *>(qlong(channels)),
                                                          reinterpret_cast<void *>(qlong(frames)))));
    }
    // The buffer starts at -9, a value no test file holds, so samples the object leaves alone can
    // be told from silence it wrote as 0. The start and count are in frames, not samples.
    std::vector<float> read(uint32_t start, uint32_t count, int channels) {
        std::vector<float> out(size_t(count) * size_t(channels), -9.0f);
        object_method(x, gensym("readfloats"), out.data(), reinterpret_cast<void *>(qlong(start)),
                      reinterpret_cast<void *>(qlong(count)),
                      reinterpret_cast<void *>(qlong(channels)));
        return out;
    }
    // The frame count is the sample count divided by the channels, so channels must not be 0 and a
    // leftover part of a frame is not passed on.
    qerr write(const std::vector<float> &frames, int channels, int bits, bool isfloat) {
        return qerr(reinterpret_cast<qlong>(object_method(
            x, gensym("writefloats"), frames.data(),
            reinterpret_cast<void *>(qlong(frames.size() / size_t(channels))),
            reinterpret_cast<void *>(qlong(channels)), reinterpret_cast<void *>(qlong(bits)),
            reinterpret_cast<void *>(qlong(isfloat)))));
    }
    void format(uint32_t code) { object_method(x, gensym("format"), reinterpret_cast<void *>(qlong(code))); }
    // The engine calls "sr" through its method with the double itself.
    void rate(double r) {
        auto sr = reinterpret_cast<void (*)(object *, double)>(object_getmethod(x, gensym("sr")));
        // This assertion leaves only the helper; a test that calls rate carries on after it fails.
        ASSERT_NE(sr, nullptr);
        sr(x, r);
    }
    // A 16-bit WAVE file of interleaved samples given as integers.
    void wave16(const std::string &name, int channels, const std::vector<int16_t> &samples) {
        // The samples are written just as they lie in memory, after a WAVE header, which means
        // little-endian data: the host must be little-endian too. The name is always created in
        // the test's folder, so open finds it without a path.
        filehandle fh = nullptr;
        ASSERT_EQ(path_createsysfile(name.c_str(), folder, 0, &fh), 0);
        // The length is in bytes over all channels: six samples make 12, whether they are six mono
        // frames or three stereo ones. The 2 after the channels is the bytes per sample.
        ASSERT_EQ(sndfile_writeheader(fh, kWave, int64_t(samples.size()) * 2, channels, 2, 44100,
                                      SNDFILE_FORMAT_NONE),
                  0);
        // sysfile_write takes the byte count by pointer, so it needs a variable of its own.
        qlong count = qlong(samples.size()) * 2;
        sysfile_write(fh, &count, samples.data());
        sysfile_close(fh);
    }

    qor::test::TempFolder temp{"qor_jsoundfile"};
    int16_t folder = 0;
    object *x = nullptr;
};

// One object opens every file in turn, so each open also has to replace what the previous file
// left behind.
TEST_F(SoundFileObject, FilesSoxMakesOpenWithTheirNumbers) {
    sound::require_sox();
    struct Row {
        const char *file;
        const char *options;
        uint32_t code;
        // Not compared for the Ogg and raw rows.
        qlong bits;
    };
    const Row rows[] = {
        {"s16.wav", "-e signed -b 16", kWave, 16},
        {"s24.wav", "-e signed -b 24", kWave, 24},
        {"f32.wav", "-e floating-point -b 32", kWave, 32},
        {"u8.wav", "-e unsigned -b 8", kWave, 8},
        {"s16.aiff", "-e signed -b 16", kAiff, 16},
        {"s24.aiff", "-e signed -b 24", kAiff, 24},
        {"s16.flac", "-b 16", kFlac, 16},
        {"s24.flac", "-b 24", kFlac, 24},
        {"q.ogg", "", FOURCC('?', '?', '?', '?'), 16},
        {"mu.au", "-e u-law", kData, 32}, // no toolkit format reads it: raw
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const std::string file = temp.full(row.file);
        ASSERT_TRUE(sound::sox_tone(file, 22050, 2, row.options));
        ASSERT_EQ(open(row.file), 0);
        EXPECT_EQ(code_text(ask("getformat")), code_text(row.code));
        // The raw format ignores the file's own header: a two-channel file at 22050 is reported as
        // one channel at 44100. Its length counts the whole file in 4-byte words, header included.
        if (row.code == kData) {
            EXPECT_EQ(ask("getsr"), 44100);
            EXPECT_EQ(ask("getchannelcount"), 1);
            EXPECT_EQ(ask("getlength"), qlong(std::filesystem::file_size(file) / 4));
            continue;
        }
        EXPECT_EQ(ask("getsr"), 22050);
        EXPECT_EQ(ask("getchannelcount"), 2);
        EXPECT_EQ(std::to_string(ask("getlength")), sound::soxi(file, "-s"));
        if (row.code != FOURCC('?', '?', '?', '?'))
            EXPECT_EQ(ask("getbitspersample"), row.bits);
        // The Ogg Vorbis decoder hands out floats.
        const bool floats = std::string(row.options).find("floating") != std::string::npos ||
                            row.code == FOURCC('?', '?', '?', '?');
        EXPECT_EQ(ask("getisfloatdata"), floats ? 1 : 0);
        // The tone's first quarter period rises from 0.
        const std::vector<float> start = read(0, 4, 2);
        EXPECT_NEAR(start[0], 0.0f, 0.02f);
        // Samples are interleaved, so start[6] is the first channel of frame 3 and start[0] the
        // same channel of frame 0.
        EXPECT_GT(start[6], start[0]);
    }
}

TEST_F(SoundFileObject, ReadFloatsMixesToMonoRepeatsChannelsAndScalesIntegers) {
    // Values are divided by 32768, and these give exact binary fractions, so the tests below can
    // compare with ==. The mono mix is the average of the channels: (0.5 - 0.25) / 2 = 0.125 for
    // the first frame and (-1 + 0) / 2 = -0.5 for the last.
    wave16("stereo.wav", 2, {16384, -8192, 8192, 8192, -32768, 0});
    ASSERT_EQ(open("stereo.wav"), 0);
    EXPECT_EQ(read(0, 3, 2), (std::vector<float>{0.5f, -0.25f, 0.25f, 0.25f, -1.0f, 0.0f}));
    EXPECT_EQ(read(0, 3, 1), (std::vector<float>{0.125f, 0.25f, -0.5f}));
    // Start 1 means frame 1, which is samples 2 and 3 of the list.
    EXPECT_EQ(read(1, 1, 2), (std::vector<float>{0.25f, 0.25f}));
    // Frames past the end are silence.
    EXPECT_EQ(read(2, 2, 2), (std::vector<float>{-1.0f, 0.0f, 0.0f, 0.0f}));

    wave16("mono.wav", 1, {16384, -16384});
    ASSERT_EQ(open("mono.wav"), 0);
    EXPECT_EQ(read(0, 2, 2), (std::vector<float>{0.5f, 0.5f, -0.5f, -0.5f}));
    // "forcefloat" takes the 32-bit words as floats, whatever the file is.
    object_attr_setchar(x, gensym("forcefloat"), 1);
    const std::vector<float> forced = read(0, 1, 1);
    // A 16-bit sample sits in the upper half of the 32-bit word: 16384 becomes 0x40000000. Read as
    // an integer that is 0.5, but the same bits taken as a float are 2.0.
    int word = 16384 << 16;
    float as_float;
    std::memcpy(&as_float, &word, 4);
    EXPECT_EQ(forced[0], as_float);
    object_attr_setchar(x, gensym("forcefloat"), 0);

    object_method(x, gensym("close"));
    EXPECT_EQ(read(0, 2, 2), (std::vector<float>(4, -9.0f))) << "nothing read without a file";
    for (const char *q : {"getsr", "getchannelcount", "getlength", "getbitspersample",
                          "getisfloatdata", "getbasepitch", "getgain"})
        EXPECT_EQ(ask(q), 0) << q;
}

TEST_F(SoundFileObject, RawFormatTakesWhatNoOtherFormatOpens) {
    // The words are stored big-endian and divided by 2^31, so 0x40000000 gives 0.5 and 0xC0000000
    // gives -0.5. The file has 14 bytes: three whole words, with the final "ab" left out of the
    // length.
    temp.put("noise.bin", Bytes().u32(0x40000000).u32(0xC0000000).u32(0x00010000).out + "ab");
    ASSERT_EQ(open("noise.bin"), 0);
    EXPECT_EQ(ask("getformat"), qlong(kData));
    EXPECT_EQ(ask("getlength"), 3) << "whole 32-bit words";
    EXPECT_EQ(ask("getsr"), 44100);
    EXPECT_EQ(ask("getbitspersample"), 32);
    // The fourth frame lies past the end and is filled with 0 instead of keeping the -9 of the
    // buffer.
    EXPECT_EQ(read(0, 4, 1), (std::vector<float>{0.5f, -0.5f, float(1 << 16) / 2147483648.0f, 0.0f}));
    EXPECT_EQ(read(7, 2, 1), (std::vector<float>{0.0f, 0.0f})) << "a start past the end reads nothing";
    // An AIFF header whose frames the toolkit's reader could never read
    // (65,535 channels of 32 bits): left to the raw format.
    Bytes comm;
    // One frame of this layout would take 65535 * 4 = 262140 bytes, while the sound chunk below
    // holds only 16 bytes of data.
    comm.u16(0xFFFF).u32(2).u16(32).u16(0x400E).u32(0xAC440000).u32(0).u16(0);
    const std::string huge = Bytes().chunk("COMM", comm.out).chunk("SSND", Bytes().u32(0).u32(0).zeros(16).out).out;
    // The FORM size counts the four bytes of "AIFF" as well as the chunks, but not the eight bytes
    // before them.
    temp.put("huge.aiff", Bytes().text("FORM").u32(uint32_t(4 + huge.size())).text("AIFF").out + huge);
    ASSERT_EQ(open("huge.aiff"), 0);
    EXPECT_EQ(ask("getformat"), qlong(kData));
    EXPECT_EQ(read(0, 2, 1).size(), 2u);
    // Through a folder of the file system a missing file is one no format
    // reads.
    EXPECT_EQ(open("absent.bin"), -1);
    // The failed open also drops the file opened before it, so no length remains from huge.aiff.
    EXPECT_EQ(ask("getlength"), 0);
}

// Every format code, bit depth and float choice: written, then read back
// by the toolkit's readers (through "open") and by soxi.
TEST_F(SoundFileObject, WrittenFilesReadBackInTheToolkitAndInSoxi) {
    sound::require_sox();
    ASSERT_LT(folder, 0) << "files are written into a folder of the file system";
    // The two channels differ, so swapped channels would show. Both stay within about -0.39 to
    // 0.40, so nothing clips, and each value is a multiple of 1/256, which 16 bits hold exactly.
    // What error remains comes from the scaling and rounding of the writer.
    std::vector<float> frames;
    for (int i = 0; i < 100; ++i) {
        frames.push_back(float(i) / 128.0f - 0.375f);
        frames.push_back(-float(i) / 256.0f);
    }
    // A row with result -1 uses none of the fields after it. The tolerance has to exceed one step
    // of the sample size: a 16-bit step is about 3e-5, so 1e-4 is enough. A tolerance of 0 demands
    // that floats come back exactly.
    struct Row {
        uint32_t code;
        int bits;
        bool isfloat;
        qerr result;
        qlong read_bits;
        double tolerance;
        const char *soxi_type; // the suffix soxi reads it by; null: raw
    };
    const Row rows[] = {
        {kWave, 0, false, 0, 24, 1e-6, "wav"},
        {kWave, 16, false, 0, 16, 1e-4, "wav"},
        {kWave, 24, false, 0, 24, 1e-6, "wav"},
        {kWave, 32, true, 0, 32, 0, "wav"},
        {kWave, 32, false, 0, 32, 1e-7, "wav"}, // the toolkit's 32-bit WAVE is float
        {kAiff, 16, false, 0, 16, 1e-4, "aiff"},
        {kAiff, 24, false, 0, 24, 1e-6, "aiff"},
        {kAiff, 32, true, 0, 32, 0, "aifc"},
        {kFlac, 16, false, 0, 16, 1e-4, "flac"},
        {kFlac, 24, false, 0, 24, 1e-6, "flac"},
        {kFlac, 32, false, -1, 0, 0, nullptr}, // FLAC has no 32-bit samples here
        {kData, 32, false, 0, 32, 1e-7, nullptr},
        {kData, 32, true, 0, 32, 0, nullptr},
        {kData, 16, false, 0, 32, 1e-4, nullptr},
    };
    int n = 0;
    for (const Row &row : rows) {
        const std::string name =
            "out" + std::to_string(n++) + "." + (row.soxi_type ? row.soxi_type : "raw");
        SCOPED_TRACE(name + " " + code_text(row.code) + " " + std::to_string(row.bits) +
                     (row.isfloat ? " float" : ""));
        // Made anew for each row, so the FLAC error message cannot have come from an earlier one.
        qor::test::PostCapture posts;
        open(name, 0, 0, folder); // no file yet: kept for writing all the same
        format(row.code);
        rate(32000);
        ASSERT_EQ(write(frames, 2, row.bits, row.isfloat), row.result);
        if (row.result) {
            EXPECT_TRUE(posts.contains("bogus format specified"));
            continue;
        }
        ASSERT_EQ(open(name), 0);
        EXPECT_EQ(code_text(ask("getformat")), code_text(row.code));
        if (row.code == kData) {
            // Raw: one channel of 32-bit words, read as the first of each frame.
            const qlong words = qlong(std::filesystem::file_size(temp.full(name)) / 4);
            // 100 frames of two channels are 200 samples: at 16 bits that makes 400 bytes, or 100
            // words, and at 32 bits 800 bytes, or 200 words.
            EXPECT_EQ(words, row.bits == 16 ? 100 : 200);
            // The reader takes raw words as integers, so only the 32-bit integer row gives back
            // comparable values. Two mono frames are then the two channels of the first frame
            // written.
            if (row.bits == 32 && !row.isfloat) {
                const std::vector<float> back = read(0, 2, 1);
                EXPECT_NEAR(back[0], frames[0], row.tolerance);
                EXPECT_NEAR(back[1], frames[1], row.tolerance);
            }
            continue;
        }
        EXPECT_EQ(ask("getsr"), 32000);
        EXPECT_EQ(ask("getchannelcount"), 2);
        EXPECT_EQ(ask("getlength"), 100);
        EXPECT_EQ(ask("getbitspersample"), row.read_bits);
        const std::vector<float> back = read(0, 100, 2);
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_NEAR(back[i], frames[i], row.tolerance) << i;
        if (row.soxi_type) {
            const std::string file = temp.full(name);
            // soxi is a second, independent reader: a mistake that the toolkit's writer and reader
            // share would pass the checks above but not these.
            EXPECT_EQ(sound::soxi(file, "-r"), "32000");
            EXPECT_EQ(sound::soxi(file, "-c"), "2");
            EXPECT_EQ(sound::soxi(file, "-s"), "100");
        }
    }
}

// No format is set before the first write, so it shows the default. The later writes go to the
// same file without another open, and comparing the whole text proves that each one replaces the
// file and leaves no tail of a longer one.
TEST_F(SoundFileObject, NewObjectsWriteFlacAndIntegersAreClippedToFullScale) {
    ASSERT_EQ(ask("getformat"), qlong(kFlac));
    open("first.snd", 0, 0, folder);
    rate(44100);
    ASSERT_EQ(write({0.25f, -0.25f}, 1, 16, false), 0);
    EXPECT_EQ(temp.text("first.snd").substr(0, 4), "fLaC");

    // Raw 32-bit integers show the scaling itself: 1.5 clips to full scale.
    format(kData);
    // Full scale is 2^31 - 1 on both sides, so -1.5 becomes 0x80000001 and not 0x80000000. For 0.5
    // the product is 1073741823.5, and the fraction is cut off to give 0x3FFFFFFF.
    ASSERT_EQ(write({1.5f, -1.5f, 0.5f}, 1, 32, false), 0);
    // The expected strings state their length because the data contains zero bytes, which would
    // otherwise end the literal early.
    EXPECT_EQ(temp.text("first.snd"),
              std::string("\x7F\xFF\xFF\xFF\x80\x00\x00\x01\x3F\xFF\xFF\xFF", 12));
    // Floats pass bit for bit, unclipped.
    ASSERT_EQ(write({1.5f}, 1, 32, true), 0);
    EXPECT_EQ(temp.text("first.snd"), std::string("\x3F\xC0\x00\x00", 4));
    // Bits 0 are 24.
    ASSERT_EQ(write({0.5f}, 1, 0, false), 0);
    // Three bytes a sample, and again cut off rather than rounded: 0x3FFFFF, not 0x400000.
    EXPECT_EQ(temp.text("first.snd"), std::string("\x3F\xFF\xFF", 3));
    // Writing no frames at all is an error.
    EXPECT_EQ(write({}, 1, 16, false), -1);
}

// Takes the place of the system's write and acts like a full disk: nothing is written, and errno
// says why, as the real call would.
int fail_write(int, const void *, size_t) {
    errno = ENOSPC;
    return -1;
}
// Lets the data be written and fails only the step that would put the finished file under its real
// name.
int refuse_rename(const char *, const char *) {
    errno = EACCES;
    return -1;
}

TEST_F(SoundFileObject, AFailedWriteKeepsTheOldFile) {
    temp.put("keep.snd", "old contents");
    open("keep.snd", 0, 0, folder);
    format(kWave);
    // A copy of the real calls with one replaced, so everything before the failing step still runs
    // as usual.
    qor::FileCalls calls = qor::system_file_calls();
    calls.write = reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(fail_write);
    {
        qor::ScopedFileCalls failing(calls);
        qor::test::PostCapture posts;
        EXPECT_EQ(write({0.5f, 0.5f}, 2, 16, false), -1);
        EXPECT_TRUE(posts.contains("could not create output stream"));
    }
    // Starts again from the real calls; otherwise the write would still fail and the rename would
    // never be reached.
    calls = qor::system_file_calls();
    calls.rename = refuse_rename;
    {
        qor::ScopedFileCalls failing(calls);
        EXPECT_EQ(write({0.5f, 0.5f}, 2, 16, false), -1);
    }
    EXPECT_EQ(temp.text("keep.snd"), "old contents");
    // Checked after both failures, so it covers a temporary file whose write failed as well as one
    // that was complete but could not be renamed.
    EXPECT_EQ(qor::test::folder_tree(temp.dir), (std::set<std::string>{"keep.snd"}))
        << "no temporary file is left";
    // With the real calls back, the same object writes without being opened again, so the failures
    // did not cost it its file name or format.
    EXPECT_EQ(write({0.5f, 0.5f}, 2, 16, false), 0);
    EXPECT_EQ(temp.text("keep.snd").substr(0, 4), "RIFF");
}

TEST_F(SoundFileObject, AiffInstrumentAndMarkersComeFromTheFile) {
    Bytes comm;
    comm.u16(1).u32(4).u16(16);
    unsigned char rate80[10];
    double_to_ieee_80(rate80, 22050);
    comm.text(std::string(reinterpret_cast<char *>(rate80), 10));
    // Every field gets its own value where it can, so a getter that reads the wrong offset is
    // likely to show. The detune byte 250 is answered unsigned, while the 16-bit fields are
    // signed: 0xFFFD is a gain of -3 and 0xFFFF a loop end of -1.
    const std::string inst = Bytes().u8(60).u8(250).u8(10).u8(100).u8(1).u8(127)
                                 .u16(0xFFFD).u16(1).u16(1).u16(2).u16(2).u16(3).u16(0xFFFF).out;
    // Each marker is an id, a position and a name with its length in front. The length byte and
    // name together must fill an even number of bytes: "a" takes 2, while "bb" takes 3 and so is
    // followed by a zero.
    const std::string marks = Bytes().u16(2).u16(1).u32(1).u8(1).text("a")
                                  .u16(2).u32(3).u8(2).text("bb").u8(0).out;
    const std::string chunks = Bytes().chunk("COMM", comm.out).chunk("INST", inst)
                                   .chunk("MARK", marks).chunk("SSND", Bytes().u32(0).u32(0).zeros(8).out).out;
    temp.put("inst.aiff", Bytes().text("FORM").u32(uint32_t(4 + chunks.size())).text("AIFF").out + chunks);
    // Both ways of opening must give the same answers. The 0 only selects the memory branch and is
    // never passed to open, which would replace it with the folder.
    for (int16_t path : {folder, int16_t(0)}) {
        if (path == 0) {
            // Through memory, as for a file inside a collective.
            const std::string bytes = temp.text("inst.aiff");
            ASSERT_EQ(qor::sndfile::jsoundfile_openmemory(reinterpret_cast<jsoundfile *>(x),
                                                          bytes.data(), bytes.size(), 0, 0),
                      0);
        } else {
            ASSERT_EQ(open("inst.aiff", 0, 0, path), 0);
        }
        EXPECT_EQ(ask("getformat"), qlong(kAiff));
        EXPECT_EQ(ask("getbasepitch"), 60);
        EXPECT_EQ(ask("getdetune"), 250);
        EXPECT_EQ(ask("getlowpitch"), 10);
        EXPECT_EQ(ask("gethighpitch"), 100);
        EXPECT_EQ(ask("getlowvelocity"), 1);
        EXPECT_EQ(ask("gethighvelocity"), 127);
        EXPECT_EQ(ask("getgain"), -3);
        EXPECT_EQ(ask("getsustainloopmode"), 1);
        EXPECT_EQ(ask("getsustainloopstart"), 1);
        EXPECT_EQ(ask("getsustainloopend"), 2);
        EXPECT_EQ(ask("getreleaseloopmode"), 2);
        EXPECT_EQ(ask("getreleaseloopstart"), 3);
        EXPECT_EQ(ask("getreleaseloopend"), -1);
        // The argument is a marker's id, not its index, and the answer is its position. The
        // unknown id 9 answers 0.
        EXPECT_EQ(reinterpret_cast<qlong>(object_method(x, gensym("searchmarkers"), reinterpret_cast<void *>(2))), 3);
        EXPECT_EQ(reinterpret_cast<qlong>(object_method(x, gensym("searchmarkers"), reinterpret_cast<void *>(1))), 1);
        EXPECT_EQ(reinterpret_cast<qlong>(object_method(x, gensym("searchmarkers"), reinterpret_cast<void *>(9))), 0);
    }
}

struct Ends {
    int count = 0;
};
// The callback gets back the pointer given to "setcallback" as the owner. Here that is an Ends and
// not a real object, so it may only be cast back.
void ended(object *owner) { ++reinterpret_cast<Ends *>(owner)->count; }

// The playback tests call prepare, then open with a channel and frame count for the buffer, then
// "start", and then pull once for each block.
class SoundFilePlayback : public SoundFileObject {
protected:
    // A mono file of `frames` samples: sample i is (i + 1) / 1024.
    void ramp(int frames) {
        // Counting from 1 keeps the first sample different from silence. The values fit 16 bits up
        // to sample 1022, where 1023 * 32 = 32736.
        std::vector<int16_t> samples;
        for (int i = 0; i < frames; ++i)
            samples.push_back(int16_t((i + 1) * 32));
        wave16("ramp.wav", 1, samples);
    }
    // The rate goes by address, since a double cannot be passed as a pointer-sized argument.
    void prepare(uint32_t block) {
        double r = 44100;
        object_method(x, gensym("preparetoplay"), reinterpret_cast<void *>(qlong(block)), &r);
    }
    // Each channel has four extra values, and all of them start at -7: a 0 therefore means the
    // object wrote silence, and a -7 at index `frames` means it stopped where it should. The
    // channel pointers are taken once all the vectors exist, so none of them moves before the
    // call.
    std::vector<std::vector<double>> pull(uint32_t channels, uint32_t frames) {
        std::vector<std::vector<double>> outs(channels, std::vector<double>(frames + 4, -7.0));
        std::vector<double *> ptrs;
        for (auto &o : outs)
            ptrs.push_back(o.data());
        object_method(x, gensym("playsamples"), reinterpret_cast<void *>(qlong(channels)),
                      reinterpret_cast<void *>(qlong(frames)), ptrs.data());
        return outs;
    }
    // Read straight from the object's struct: the frame of the playback buffer at which the next
    // block begins.
    int start_sample() { return reinterpret_cast<jsoundfile *>(x)->channelinfo.startSample; }
};

TEST_F(SoundFilePlayback, WithoutPlaybackFramesThereIsSilence) {
    ramp(256);
    ASSERT_EQ(open("ramp.wav"), 0);
    const auto outs = pull(2, 64);
    for (const auto &o : outs) {
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(o[size_t(i)], 0.0);
        EXPECT_EQ(o[64], -7.0) << "nothing past the frames asked for";
    }
    // Playback asked for, but never prepared: silence too, not a resampler
    // without buffers.
    ASSERT_EQ(open("ramp.wav", 2, 128), 0);
    object_method(x, gensym("start"));
    for (const auto &o : pull(2, 64))
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(o[size_t(i)], 0.0);
}

TEST_F(SoundFilePlayback, ABufferOfTwiceTheBlockAlternatesAndPlaysTheFile) {
    ramp(1024);
    prepare(64);
    ASSERT_EQ(open("ramp.wav", 1, 128), 0);
    object_method(x, gensym("start"));
    std::vector<double> heard;
    for (int block = 0; block < 6; ++block) {
        // Read before the pull, which moves it on: 0, 64, 0, 64 and so on in a buffer of 128.
        EXPECT_EQ(start_sample(), (block % 2) * 64);
        const auto outs = pull(1, 64);
        // Leaves out the four guard values, so the blocks join up into 384 samples in a row.
        heard.insert(heard.end(), outs[0].begin(), outs[0].begin() + 64);
    }
    // At speed 1 the file comes out as it is.
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i], double(i + 1) * 32 / 32768.0, 1e-4) << i;
    // Starts out of range, so a call that never sets it fails the check below.
    double fraction = -1;
    object_method(x, gensym("getposition"), &fraction);
    EXPECT_GT(fraction, 0.0);
    EXPECT_LT(fraction, 1.0);
}

TEST_F(SoundFilePlayback, BlocksThatDoNotDivideTheBufferNeverPassItsEnd) {
    ramp(4096);
    prepare(64);
    // Two buffer channels; the caller takes one, then four.
    ASSERT_EQ(open("ramp.wav", 2, 100), 0);
    object_method(x, gensym("start"));
    for (int block = 0; block < 5; ++block) {
        // A block that would pass the end starts again at 0 instead.
        const int at = start_sample() + 64 > 100 ? 0 : start_sample();
        const auto outs = pull(block % 2 ? 4 : 1, 64);
        EXPECT_EQ(start_sample(), (at + 64) % 100) << "block " << block;
        // Channels the buffer does not have are written as silence, not left at -7.
        if (block % 2) {
            for (int i = 0; i < 64; ++i) {
                EXPECT_EQ(outs[2][size_t(i)], 0.0);
                EXPECT_EQ(outs[3][size_t(i)], 0.0);
            }
        }
    }
    // More frames than the buffer holds: the rest is silence.
    const auto outs = pull(2, 150);
    EXPECT_NE(outs[0][50], 0.0);
    for (int i = 100; i < 150; ++i)
        ASSERT_EQ(outs[0][size_t(i)], 0.0) << i;
    EXPECT_EQ(outs[0][150], -7.0);
}

TEST_F(SoundFilePlayback, TheEndCallbackFiresOncePerStart) {
    ramp(200);
    prepare(64);
    ASSERT_EQ(open("ramp.wav", -1, 128), 0);
    Ends ends;
    object_method(x, gensym("setcallback"), &ends, reinterpret_cast<void *>(ended));
    // At this speed 200 samples last about 133 frames, a little over two blocks. The 20 blocks of
    // each round, 1280 frames, run far past the end and would reveal a callback that fires again.
    double speed = 1.5;
    object_method(x, gensym("speed"), &speed);
    for (int round = 1; round <= 2; ++round) {
        object_method(x, gensym("start"));
        for (int block = 0; block < 20; ++block)
            pull(1, 64);
        EXPECT_EQ(ends.count, round);
    }
    for (int block = 0; block < 5; ++block)
        pull(1, 64);
    EXPECT_EQ(ends.count, 2) << "not again without a start";
}

} // namespace
