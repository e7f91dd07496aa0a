// Sound-file headers against sox, which reads and writes these formats
// on its own: what sox writes reads with soxi's numbers, and the headers
// written here (with silence after them) read back in soxi.
#include "tests/midiaudio/soundfiles/sound_bytes.h"

#include "support/temp_folder.h"

#include "files/files_entries.h"
#include "qor/path.h"
#include "qor/sndfile.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sound = qor::test::sound;

// Checks the sound-file header code in both directions, with sox as the independent judge. One
// test has sox make a short tone in each encoding and compares what sndfile_info reports with
// soxi's answers and a table. The other writes a header with sndfile_writeheader, adds the sample
// bytes, closes the file and asks soxi what it sees. Both work in the fixture's temporary folder,
// which the library reaches by path number and file name, and sox by full name.
class SoxHeaders : public ::testing::Test {
protected:
    void SetUp() override {
        sound::require_sox();
        fileformat_init(); // the sniffers that tell a type from the first bytes
        // A fatal failure here makes gtest skip the test body, so no test goes on with path still
        // 0.
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &path, nullptr), 0);
    }
    qor::test::TempFolder temp{"qor_soxheader"};
    int16_t path = 0;
};

TEST_F(SoxHeaders, FilesSoxWritesReadWithSoxisNumbers) {
    struct Row {
        const char *file;
        const char *options;
        // SNDFILE_FORMAT_NONE marks signed integer samples, told apart by sampsize alone. 8-bit
        // WAV is unsigned by convention, so u8.wav has a format of its own while s8.aiff and s8.au
        // do not.
        uint32_t format;
        // Bytes for one sample of one channel: "-b 24" gives 3, whatever the channel count.
        int64_t sampsize;
        uint32_t bigendian;
    };
    const Row rows[] = {
        {"u8.wav", "-e unsigned -b 8", SNDFILE_FORMAT_UNSIGNED, 1, 0},
        {"s16.wav", "-e signed -b 16", SNDFILE_FORMAT_NONE, 2, 0},
        {"s24.wav", "-e signed -b 24", SNDFILE_FORMAT_NONE, 3, 0},
        {"s32.wav", "-e signed -b 32", SNDFILE_FORMAT_NONE, 4, 0},
        {"f32.wav", "-e floating-point -b 32", SNDFILE_FORMAT_FLOAT32, 4, 0},
        {"f64.wav", "-e floating-point -b 64", SNDFILE_FORMAT_FLOAT64, 8, 0},
        {"mu.wav", "-e u-law", SNDFILE_FORMAT_ULAW, 1, 0},
        {"a.wav", "-e a-law", SNDFILE_FORMAT_ALAW, 1, 0},
        {"s8.aiff", "-e signed -b 8", SNDFILE_FORMAT_NONE, 1, 1},
        {"s16.aiff", "-e signed -b 16", SNDFILE_FORMAT_NONE, 2, 1},
        {"s24.aiff", "-e signed -b 24", SNDFILE_FORMAT_NONE, 3, 1},
        {"s32.aiff", "-e signed -b 32", SNDFILE_FORMAT_NONE, 4, 1},
        {"s16.aifc", "-e signed -b 16", SNDFILE_FORMAT_NONE, 2, 1},
        {"f32.aifc", "-e floating-point -b 32", SNDFILE_FORMAT_FLOAT32, 4, 1},
        {"f64.aifc", "-e floating-point -b 64", SNDFILE_FORMAT_FLOAT64, 8, 1},
        {"mu.au", "-e u-law", SNDFILE_FORMAT_ULAW, 1, 1},
        {"s8.au", "-e signed -b 8", SNDFILE_FORMAT_NONE, 1, 1},
        {"s16.au", "-e signed -b 16", SNDFILE_FORMAT_NONE, 2, 1},
        {"s24.au", "-e signed -b 24", SNDFILE_FORMAT_NONE, 3, 1},
        {"s32.au", "-e signed -b 32", SNDFILE_FORMAT_NONE, 4, 1},
        {"f32.au", "-e floating-point -b 32", SNDFILE_FORMAT_FLOAT32, 4, 1},
        {"f64.au", "-e floating-point -b 64", SNDFILE_FORMAT_FLOAT64, 8, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const std::string file = temp.full(row.file);
        ASSERT_TRUE(sound::sox_tone(file, 22050, 2, row.options));
        t_sndfileinfo info = {};
        ASSERT_EQ(sndfile_info(row.file, path, 0, &info), 0);
        // soxi answers in text, so the numbers are turned into strings. If soxi prints nothing,
        // the empty string equals no number and the check fails.
        EXPECT_EQ(std::to_string(info.samplerate), sound::soxi(file, "-r"));
        EXPECT_EQ(std::to_string(info.channels), sound::soxi(file, "-c"));
        // Both sides count frames, not single samples: 0.1 s at 22050 Hz is 2205, though two
        // channels hold 4410 samples.
        EXPECT_EQ(std::to_string(info.frames), sound::soxi(file, "-s"));
        EXPECT_EQ(info.format, row.format);
        EXPECT_EQ(info.sampsize, row.sampsize);
        EXPECT_EQ(info.bigendian, row.bigendian);
        EXPECT_EQ(info.inst, nullptr);
        EXPECT_EQ(info.mark, nullptr);
    }
}

TEST_F(SoxHeaders, AHeaderWrittenHereReadsInSoxi) {
    struct Row {
        const char *file;
        // The container, not the encoding: the .aifc rows pass the same AIFF code as a24.aiff and
        // differ in format.
        uint32_t type;
        int channels;
        int sampsize;
        uint32_t format;
        const char *encoding; // soxi -e
    };
    const Row rows[] = {
        {"w16.wav", FOURCC('W', 'A', 'V', 'E'), 2, 2, SNDFILE_FORMAT_NONE, "Signed Integer PCM"},
        {"w6.wav", FOURCC('W', 'A', 'V', 'E'), 6, 3, SNDFILE_FORMAT_NONE, "Signed Integer PCM"},
        {"wf.wav", FOURCC('W', 'A', 'V', 'E'), 6, 4, SNDFILE_FORMAT_FLOAT32, "Floating Point PCM"},
        {"wa.wav", FOURCC('W', 'A', 'V', 'E'), 1, 1, SNDFILE_FORMAT_ALAW, "A-law"},
        {"a24.aiff", FOURCC('A', 'I', 'F', 'F'), 2, 3, SNDFILE_FORMAT_NONE, "Signed Integer PCM"},
        {"af.aifc", FOURCC('A', 'I', 'F', 'F'), 2, 8, SNDFILE_FORMAT_FLOAT64, "Floating Point PCM"},
        {"af32.aifc", FOURCC('A', 'I', 'F', 'F'), 1, 4, SNDFILE_FORMAT_FLOAT32, "Floating Point PCM"},
        {"n16.au", FOURCC('U', 'L', 'A', 'W'), 2, 2, SNDFILE_FORMAT_NONE, "Signed Integer PCM"},
        {"nu.au", FOURCC('U', 'L', 'A', 'W'), 1, 1, SNDFILE_FORMAT_ULAW, "u-law"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const int64_t frames = 441;
        // The header takes its length in bytes: w6.wav has 441 * 6 * 3 = 7938.
        const int64_t length = frames * row.channels * row.sampsize;
        filehandle fh = nullptr;
        ASSERT_EQ(path_createsysfile(row.file, path, 0, &fh), 0);
        ASSERT_EQ(sndfile_writeheader(fh, row.type, length, row.channels, row.sampsize, 44100,
                                      row.format),
                  0);
        // Only the number of bytes matters below, as soxi is asked about header fields and not
        // about the sound.
        const std::string silence(size_t(length), '\0');
        qlong count = length;
        ASSERT_EQ(sysfile_write(fh, &count, silence.data()), 0);
        // Closed before soxi, a separate process, opens the file by name.
        sysfile_close(fh);
        const std::string file = temp.full(row.file);
        EXPECT_EQ(sound::soxi(file, "-r"), "44100");
        EXPECT_EQ(sound::soxi(file, "-c"), std::to_string(row.channels));
        // Comes back to 441 only if length, channels and sample size agree in the header: 7938 /
        // (6 * 3) for w6.wav.
        EXPECT_EQ(sound::soxi(file, "-s"), std::to_string(frames));
        EXPECT_EQ(sound::soxi(file, "-b"), std::to_string(row.sampsize * 8));
        EXPECT_EQ(sound::soxi(file, "-e"), row.encoding);
    }
}

} // namespace
