// Sound-file headers: what the writer writes reads back the same for
// every type, format and channel count; the chunk readers' handling of
// instrument and marker chunks, pads and compression types; and headers
// whose sizes lie, which must fail or be cut to what the file holds.
#include "tests/midiaudio/soundfiles/sound_bytes.h"

#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "files/files_entries.h"
#include "midiaudio/midiaudio_entries.h"
#include "qor/path.h"
#include "qor/sndfile.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qor::test::sound::Bytes;

constexpr uint32_t kAiff = FOURCC('A', 'I', 'F', 'F');
constexpr uint32_t kNext = FOURCC('U', 'L', 'A', 'W');
constexpr uint32_t kWave = FOURCC('W', 'A', 'V', 'E');

class SoundHeaders : public ::testing::Test {
protected:
    void SetUp() override {
        fileformat_init(); // the sniffers that tell a type from the first bytes
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &path, nullptr), 0);
    }
    void TearDown() override {
        sysmem_freeptr(info.inst);
        sysmem_freeptr(info.mark);
    }
    qerr read(const std::string &bytes, uint32_t type) {
        temp.put("sound", bytes);
        sysmem_freeptr(info.inst);
        sysmem_freeptr(info.mark);
        info = {};
        return sndfile_info("sound", path, type, &info);
    }
    // The header alone, written through a file handle.
    std::string header(uint32_t type, int64_t length, int channels, int sampsize, int rate,
                       uint32_t format, qerr *result = nullptr) {
        filehandle fh = nullptr;
        EXPECT_EQ(path_createsysfile("written", path, 0, &fh), 0);
        const qerr err = sndfile_writeheader(fh, type, length, channels, sampsize, rate, format);
        if (result)
            *result = err;
        sysfile_close(fh);
        return temp.text("written");
    }
    qor::test::TempFolder temp{"qor_sndheader"};
    int16_t path = 0;
    t_sndfileinfo info = {};
};

// An AIFF file's chunks after "FORM" size "AIFF"; sizes as given.
std::string aiff(const std::string &chunks, const char *form = "AIFF") {
    return Bytes().text("FORM").u32(uint32_t(4 + chunks.size())).text(form).out + chunks;
}

std::string comm(int channels, int bits, const char *compression = nullptr) {
    Bytes body;
    body.u16(uint16_t(channels)).u32(10).u16(uint16_t(bits));
    unsigned char rate[10];
    double_to_ieee_80(rate, 44100);
    body.text(std::string(reinterpret_cast<char *>(rate), 10));
    if (compression)
        body.text(compression).u8(0).u8(0);
    return Bytes().chunk("COMM", body.out).out;
}

std::string ssnd(uint32_t samples) {
    return Bytes().chunk("SSND", Bytes().u32(0).u32(0).zeros(samples).out).out;
}

TEST(SoundHeaderExtended, RateBytesAndRoundTrips) {
    unsigned char bytes[10];
    double_to_ieee_80(bytes, 44100);
    const unsigned char expected[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 10), 0);
    double_to_ieee_80(bytes, -0.0);
    for (unsigned char b : bytes)
        EXPECT_EQ(b, 0) << "a negative zero keeps no sign bit";
    double_to_ieee_80(bytes, -1.5);
    EXPECT_EQ(bytes[0], 0xBF);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0xC0);
}

// What the writer writes for each type, format and sample size reads back
// as the reader reports that combination; 32 channels has the channel
// mask's shift wrap to no bit set.
struct RoundTrip {
    uint32_t type;
    uint32_t format;
    int sampsize;
    uint32_t read_format; // what the reader reports
    int read_sampsize;
    uint32_t bigendian;
};

class SoundHeaderRoundTrips : public SoundHeaders,
                              public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SoundHeaderRoundTrips, EveryChannelCountReadsBackWithItsSniffedType) {
    const RoundTrip &row = GetParam();
    for (int channels : {1, 2, 6, 32}) {
        SCOPED_TRACE(channels);
        const int64_t frames = 10;
        const int64_t length = frames * channels * row.sampsize;
        qerr written = -1;
        std::string bytes =
            header(row.type, length, channels, row.sampsize, 22050, row.format, &written);
        ASSERT_EQ(written, 0);
        const size_t header_size = bytes.size();
        bytes.append(size_t(length), '\0');
        ASSERT_EQ(read(bytes, 0), 0) << "the type comes from the file's first bytes";
        EXPECT_EQ(info.filetype, row.type == kNext ? FOURCC('N', 'x', 'T', 'S') : row.type);
        EXPECT_EQ(info.samplerate, 22050u);
        EXPECT_EQ(info.channels, uint32_t(channels));
        EXPECT_EQ(info.sampsize, row.read_sampsize);
        EXPECT_EQ(info.format, row.read_format);
        EXPECT_EQ(info.bigendian, row.bigendian);
        EXPECT_EQ(info.length, length);
        EXPECT_EQ(info.dataoffset, int64_t(header_size));
        EXPECT_EQ(info.bytesperframe, int64_t(channels) * row.read_sampsize);
        EXPECT_EQ(info.frames, length / info.bytesperframe);
        EXPECT_STREQ(info.filename, "sound");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SoundHeaderRoundTrips,
    ::testing::Values(
        RoundTrip{kAiff, SNDFILE_FORMAT_NONE, 1, SNDFILE_FORMAT_NONE, 1, 1},
        RoundTrip{kAiff, SNDFILE_FORMAT_NONE, 2, SNDFILE_FORMAT_NONE, 2, 1},
        RoundTrip{kAiff, SNDFILE_FORMAT_NONE, 3, SNDFILE_FORMAT_NONE, 3, 1},
        RoundTrip{kAiff, SNDFILE_FORMAT_NONE, 4, SNDFILE_FORMAT_NONE, 4, 1},
        // AIFC: the sample size field says 16; the compression decides.
        RoundTrip{kAiff, SNDFILE_FORMAT_FLOAT32, 4, SNDFILE_FORMAT_FLOAT32, 4, 1},
        RoundTrip{kAiff, SNDFILE_FORMAT_FLOAT64, 8, SNDFILE_FORMAT_FLOAT64, 8, 1},
        RoundTrip{kAiff, SNDFILE_FORMAT_ULAW, 1, SNDFILE_FORMAT_ULAW, 1, 1},
        RoundTrip{kAiff, SNDFILE_FORMAT_ALAW, 1, SNDFILE_FORMAT_ALAW, 1, 1},
        RoundTrip{kNext, SNDFILE_FORMAT_NONE, 1, SNDFILE_FORMAT_NONE, 1, 1},
        RoundTrip{kNext, SNDFILE_FORMAT_NONE, 2, SNDFILE_FORMAT_NONE, 2, 1},
        RoundTrip{kNext, SNDFILE_FORMAT_NONE, 3, SNDFILE_FORMAT_NONE, 3, 1},
        RoundTrip{kNext, SNDFILE_FORMAT_NONE, 4, SNDFILE_FORMAT_NONE, 4, 1},
        RoundTrip{kNext, SNDFILE_FORMAT_FLOAT32, 4, SNDFILE_FORMAT_FLOAT32, 4, 1},
        RoundTrip{kNext, SNDFILE_FORMAT_FLOAT64, 8, SNDFILE_FORMAT_FLOAT64, 8, 1},
        RoundTrip{kNext, SNDFILE_FORMAT_ULAW, 1, SNDFILE_FORMAT_ULAW, 1, 1},
        // NeXT has no A-law encoding here: one byte a sample is 8-bit PCM.
        RoundTrip{kNext, SNDFILE_FORMAT_ALAW, 1, SNDFILE_FORMAT_NONE, 1, 1},
        // WAVE's 8-bit PCM is unsigned.
        RoundTrip{kWave, SNDFILE_FORMAT_NONE, 1, SNDFILE_FORMAT_UNSIGNED, 1, 0},
        RoundTrip{kWave, SNDFILE_FORMAT_NONE, 2, SNDFILE_FORMAT_NONE, 2, 0},
        RoundTrip{kWave, SNDFILE_FORMAT_NONE, 3, SNDFILE_FORMAT_NONE, 3, 0},
        RoundTrip{kWave, SNDFILE_FORMAT_NONE, 4, SNDFILE_FORMAT_NONE, 4, 0},
        RoundTrip{kWave, SNDFILE_FORMAT_FLOAT32, 4, SNDFILE_FORMAT_FLOAT32, 4, 0},
        RoundTrip{kWave, SNDFILE_FORMAT_FLOAT64, 8, SNDFILE_FORMAT_FLOAT64, 8, 0},
        RoundTrip{kWave, SNDFILE_FORMAT_ULAW, 1, SNDFILE_FORMAT_ULAW, 1, 0},
        RoundTrip{kWave, SNDFILE_FORMAT_ALAW, 1, SNDFILE_FORMAT_ALAW, 1, 0}));

TEST_F(SoundHeaders, WrittenBytesCarryTheFieldsReadersOutsideRelyOn) {
    // AIFC for a float format: version stamp, the float's sample size (the
    // size 16 other readers refuse for "fl32"), "fl32".
    std::string aifc = header(kAiff, 800, 2, 4, 44100, SNDFILE_FORMAT_FLOAT32);
    ASSERT_EQ(aifc.size(), 72u);
    EXPECT_EQ(aifc.substr(8, 4), "AIFC");
    EXPECT_EQ(aifc.substr(12, 12), std::string("FVER\0\0\0\x04\xA2\x80\x51\x40", 12));
    EXPECT_EQ(aifc.substr(24, 8), std::string("COMM\0\0\0\x18", 8));
    EXPECT_EQ(aifc.substr(38, 2), std::string("\0\x20", 2));
    EXPECT_EQ(aifc.substr(40, 10), std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10));
    EXPECT_EQ(aifc.substr(50, 6), std::string("fl32\0\0", 6));
    // The companded types say 16, the size they decode to.
    EXPECT_EQ(header(kAiff, 8, 1, 1, 8000, SNDFILE_FORMAT_ULAW).substr(38, 2), std::string("\0\x10", 2));
    // FORM's size covers everything after its first 8 bytes.
    EXPECT_EQ(aifc.substr(4, 4), std::string("\0\0\x03\x60", 4)); // 800 + 64

    // Six channels of floats: extensible, mask 0x3F, the float subtype.
    std::string six = header(kWave, 0, 6, 4, 48000, SNDFILE_FORMAT_FLOAT32);
    ASSERT_EQ(six.size(), 68u);
    EXPECT_EQ(six.substr(12, 8), std::string("fmt \x28\0\0\0", 8));
    EXPECT_EQ(six.substr(20, 2), std::string("\xFE\xFF", 2));
    EXPECT_EQ(six.substr(40, 4), std::string("\x3F\0\0\0", 4));
    EXPECT_EQ(six.substr(44, 16),
              std::string("\x03\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 16));
    // Two channels: the 18-byte chunk with the plain tag.
    std::string two = header(kWave, 0, 2, 2, 48000, SNDFILE_FORMAT_NONE);
    ASSERT_EQ(two.size(), 46u);
    EXPECT_EQ(two.substr(16, 6), std::string("\x12\0\0\0\x01\0", 6));
}

// Sizes the 32-bit fields cannot hold, nonsense arguments and other types
// are refused before anything is written.
TEST_F(SoundHeaders, WriterRefusesWhatItsFieldsCannotHoldAndWritesNothing) {
    struct Refused {
        uint32_t type;
        int64_t length;
        int channels;
        int sampsize;
        uint32_t format;
    };
    const Refused rows[] = {
        {kAiff, 0xFFFFFFFFll - 45, 2, 2, SNDFILE_FORMAT_NONE}, // FORM size 2^32
        {kAiff, 0xFFFFFFFFll - 63, 2, 4, SNDFILE_FORMAT_FLOAT32},
        {kAiff, int64_t(5) << 30, 2, 2, SNDFILE_FORMAT_NONE}, // 5 GB
        {kWave, 0xFFFFFFFFll - 37, 2, 2, SNDFILE_FORMAT_NONE},
        {kWave, 0xFFFFFFFFll - 59, 6, 2, SNDFILE_FORMAT_NONE},
        {kNext, 0xFFFFFFFFll, 1, 1, SNDFILE_FORMAT_ULAW},     // reads as "to the end"
        {kAiff, 100, 0, 2, SNDFILE_FORMAT_NONE},              // no channels
        {kWave, 100, 2, 0, SNDFILE_FORMAT_NONE},              // no sample size
        {kAiff, 100, 70000, 2, SNDFILE_FORMAT_NONE},          // 16-bit channel field
        {kWave, -1, 2, 2, SNDFILE_FORMAT_NONE},
        {FOURCC('M', 'P', '3', ' '), 100, 2, 2, SNDFILE_FORMAT_NONE},
    };
    for (const Refused &row : rows) {
        SCOPED_TRACE(row.length);
        qerr err = 0;
        EXPECT_EQ(header(row.type, row.length, row.channels, row.sampsize, 44100, row.format, &err),
                  "");
        EXPECT_EQ(err, -1);
    }
    // The largest that fits is written.
    qerr err = -1;
    EXPECT_EQ(header(kWave, 0xFFFFFFFFll - 38, 2, 2, 44100, SNDFILE_FORMAT_NONE, &err).size(), 46u);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(sndfile_writeheader(nullptr, kAiff, 0, 1, 2, 44100, SNDFILE_FORMAT_NONE), -1);
}

// The compression table: sizes forced by the type, "sowt" little-endian,
// "NONE" keeping only 1 or 2 bytes; plain AIFF keeps its bits.
TEST_F(SoundHeaders, AiffCompressionTypesDecideFormatSizeAndByteOrder) {
    struct Row {
        int bits;
        const char *compression; // null: plain AIFF's 18-byte COMM
        qerr result;
        uint32_t format;
        int64_t sampsize;
        uint32_t bigendian;
    };
    const Row rows[] = {
        {24, nullptr, 0, SNDFILE_FORMAT_NONE, 3, 1},
        {24, "NONE", 0, SNDFILE_FORMAT_NONE, 2, 1},
        {8, "NONE", 0, SNDFILE_FORMAT_NONE, 1, 1},
        {16, "sowt", 0, SNDFILE_FORMAT_NONE, 2, 0},
        {16, "in24", 0, SNDFILE_FORMAT_NONE, 3, 1},
        {16, "IN32", 0, SNDFILE_FORMAT_NONE, 4, 1},
        {16, "FL64", 0, SNDFILE_FORMAT_FLOAT64, 8, 1},
        {16, "alaw", 0, SNDFILE_FORMAT_ALAW, 1, 1},
        {16, "ULAW", 0, SNDFILE_FORMAT_ULAW, 1, 1},
        {16, "ima4", -1, 0, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.compression ? row.compression : "plain");
        const char *form = row.compression ? "AIFC" : "AIFF";
        ASSERT_EQ(read(aiff(comm(2, row.bits, row.compression) + ssnd(24), form), kAiff),
                  row.result);
        if (row.result)
            continue;
        EXPECT_EQ(info.format, row.format);
        EXPECT_EQ(info.sampsize, row.sampsize);
        EXPECT_EQ(info.bigendian, row.bigendian);
        EXPECT_EQ(info.length, 24);
        EXPECT_EQ(info.samplerate, 44100u);
    }
}

// Instrument and marker chunks come out as copies with the numbers the
// caller reads in host order; a chunk of odd size is followed by its pad
// byte, and the chunk after it is still found.
TEST_F(SoundHeaders, InstrumentAndMarkerCopiesAreInHostOrder) {
    const std::string inst = Bytes()
                                 .u8(60).u8(0xF6).u8(0).u8(127).u8(1).u8(127)
                                 .u16(0xFFFA)                 // gain -6
                                 .u16(1).u16(1).u16(2)        // sustain: forward, 1..2
                                 .u16(2).u16(3).u16(4)        // release
                                 .out;
    const std::string marks = Bytes()
                                  .u16(2)
                                  .u16(1).u32(100).u8(3).text("one")      // 1 + 3: even
                                  .u16(2).u32(70000).u8(2).text("hi").u8(0) // padded
                                  .out;
    const std::string odd = Bytes().chunk("APPL", "abc").u8(0).out; // pad byte
    ASSERT_EQ(read(aiff(comm(1, 16) + odd + Bytes().chunk("INST", inst).out +
                        Bytes().chunk("MARK", marks).out + ssnd(8)),
                   kAiff),
              0);
    ASSERT_NE(info.inst, nullptr);
    ASSERT_GE(sysmem_ptrsize(info.inst), SNDFILE_INST_MIN);
    auto *i = static_cast<unsigned char *>(info.inst);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(i), 4), "INST");
    uint32_t size = 0;
    std::memcpy(&size, i + 4, 4);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(i[8], 60);
    EXPECT_EQ(i[9], 0xF6);
    int16_t gain = 0, mode = 0, begin = 0, end = 0;
    std::memcpy(&gain, i + 14, 2);
    std::memcpy(&mode, i + 16, 2);
    std::memcpy(&begin, i + 18, 2);
    std::memcpy(&end, i + 20, 2);
    EXPECT_EQ(gain, -6);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(begin, 1);
    EXPECT_EQ(end, 2);
    // The release loop stays as stored (big-endian).
    EXPECT_EQ(std::string(reinterpret_cast<char *>(i + 22), 6), std::string("\0\x02\0\x03\0\x04", 6));

    ASSERT_NE(info.mark, nullptr);
    ASSERT_GE(sysmem_ptrsize(info.mark), SNDFILE_MARK_MIN);
    auto *m = static_cast<unsigned char *>(info.mark);
    uint16_t count = 0, id = 0;
    uint32_t position = 0;
    std::memcpy(&count, m + 8, 2);
    EXPECT_EQ(count, 2);
    std::memcpy(&id, m + 10, 2);
    std::memcpy(&position, m + 12, 4);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(position, 100u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(m + 16), 4), "\x03one");
    std::memcpy(&id, m + 20, 2);
    std::memcpy(&position, m + 22, 4);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(position, 70000u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(m + 26), 3), "\x02hi");
    // The sample data after both chunks was still found.
    EXPECT_EQ(info.length, 8);
}

// Sizes that run past the file: copies are cut to what the file holds (a
// 4 GB size allocates no 4 GB), and what cannot describe samples fails.
TEST_F(SoundHeaders, ChunkSizesAreTrustedOnlyAsFarAsTheFileHoldsBytes) {
    const std::string inst = Bytes().chunk("INST", Bytes().u8(60).zeros(5).u16(3).out, 0xFFFFFFFF).out;
    ASSERT_EQ(read(aiff(comm(1, 16) + ssnd(4) + inst), kAiff), 0);
    ASSERT_NE(info.inst, nullptr);
    EXPECT_EQ(sysmem_ptrsize(info.inst), SNDFILE_INST_MIN);
    auto *i = static_cast<unsigned char *>(info.inst);
    EXPECT_EQ(i[8], 60);
    int16_t gain = 0;
    std::memcpy(&gain, i + 14, 2);
    EXPECT_EQ(gain, 3) << "the gain the file held is converted";
    EXPECT_EQ(i[16] | i[17], 0) << "what the file did not hold is zero";

    // A marker count larger than the markers the chunk holds.
    const std::string marks = Bytes().chunk("MARK", Bytes().u16(500).u16(7).u32(9).u8(0).u8(0).out, 0x7FFFFFF0).out;
    ASSERT_EQ(read(aiff(comm(1, 16) + ssnd(4) + marks), kAiff), 0);
    ASSERT_NE(info.mark, nullptr);
    EXPECT_EQ(sysmem_ptrsize(info.mark), SNDFILE_MARK_MIN);
    uint16_t id = 0;
    std::memcpy(&id, static_cast<char *>(info.mark) + 10, 2);
    EXPECT_EQ(id, 7);

    // An SSND chunk shorter than its two fields points at nothing.
    EXPECT_EQ(read(aiff(comm(1, 16) + Bytes().chunk("SSND", Bytes().u32(0).out).out), kAiff), -1);
    // A declared length past the end is reported as declared.
    ASSERT_EQ(read(aiff(comm(1, 16) + Bytes().chunk("SSND", Bytes().u32(0).u32(0).out, 4000008).out),
                   kAiff),
              0);
    EXPECT_EQ(info.length, 4000000);
    EXPECT_EQ(info.frames, 2000000);
}

TEST_F(SoundHeaders, HeadersThatAreNoneFail) {
    struct Row {
        const char *what;
        std::string bytes;
        uint32_t type;
    };
    const std::string next_good = Bytes().text(".snd").u32(24).u32(8).u32(3).u32(8000).u32(1).zeros(8).out;
    const Row rows[] = {
        {"other form", aiff(comm(1, 16) + ssnd(4), "8SVX"), kAiff},
        {"no channels", aiff(comm(0, 16) + ssnd(4)), kAiff},
        {"no sample size", aiff(comm(2, 4) + ssnd(4)), kAiff},
        {"RIFF of another kind", Bytes(false).text("RIFF").u32(4).text("AVI ").out, kWave},
        {"fmt over 40 bytes", Bytes(false).text("RIFF").u32(60).text("WAVE").chunk("fmt ", std::string(42, '\1')).out, kWave},
        {"bad magic", Bytes().text(".snf").u32(24).u32(8).u32(3).u32(8000).u32(1).out, kNext},
        {"negative offset", Bytes().text(".snd").u32(0xFFFFFF00).u32(8).u32(3).u32(8000).u32(1).out, kNext},
        {"offset past the end", Bytes().text(".snd").u32(4096).u32(8).u32(3).u32(8000).u32(1).out, kNext},
        {"unknown encoding", Bytes().text(".snd").u32(24).u32(8).u32(27).u32(8000).u32(1).out, kNext},
        {"short header", Bytes().text(".snd").u32(24).out, kNext},
        {"a type with no reader", next_good, FOURCC('M', 'i', 'd', 'i')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(read(row.bytes, row.type), -1);
    }
    EXPECT_EQ(read(next_good, kNext), 0);
    EXPECT_EQ(sndfile_info("absent", path, kAiff, &info), SYSFILE_ERR_NOTFOUND);
    EXPECT_EQ(sndfile_info(nullptr, path, kAiff, &info), -1);
}

TEST_F(SoundHeaders, NextDataSizeOfAllOnesRunsToTheEndOfTheFile) {
    ASSERT_EQ(read(Bytes().text(".snd").u32(32).u32(0xFFFFFFFF).u32(1).u32(8000).u32(2)
                       .zeros(8).zeros(100).out,
                   kNext),
              0);
    EXPECT_EQ(info.dataoffset, 32);
    EXPECT_EQ(info.length, 100);
    EXPECT_EQ(info.frames, 50);
    EXPECT_EQ(info.format, SNDFILE_FORMAT_ULAW);
}

std::string wave_fmt(uint16_t tag, uint16_t bits, const std::string &guid = "") {
    Bytes fmt(false);
    fmt.u16(tag).u16(2).u32(8000).u32(8000 * 2 * bits / 8).u16(uint16_t(2 * bits / 8)).u16(bits);
    if (!guid.empty())
        fmt.u16(22).u16(bits).u32(3).text(guid);
    return Bytes(false).text("RIFF").u32(0).text("WAVE").chunk("fmt ", fmt.out)
               .chunk("data", std::string(16, '\0')).out;
}

// Extensible WAVE files name their format by GUID, some with the first
// three fields stored big-endian; unknown tags post one error and read on.
TEST_F(SoundHeaders, WaveFormatTagsAndSubFormats) {
    const std::string tail("\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 12);
    const std::string pcm = std::string("\x01\0\0\0", 4) + tail;
    const std::string swapped_float = std::string("\0\0\0\x03\0\0\0\x10", 8) + tail.substr(4);
    const std::string unknown = std::string(16, '\x42');
    struct Row {
        std::string bytes;
        uint32_t format;
        bool posts;
    };
    const Row rows[] = {
        {wave_fmt(1, 8), SNDFILE_FORMAT_UNSIGNED, false},
        {wave_fmt(1, 24), SNDFILE_FORMAT_NONE, false},
        {wave_fmt(3, 64), SNDFILE_FORMAT_FLOAT64, false},
        {wave_fmt(6, 8), SNDFILE_FORMAT_ALAW, false},
        {wave_fmt(0xFFFE, 8, pcm), SNDFILE_FORMAT_UNSIGNED, false},
        {wave_fmt(0xFFFE, 32, swapped_float), SNDFILE_FORMAT_FLOAT32, false},
        {wave_fmt(0xFFFE, 16, unknown), SNDFILE_FORMAT_UNKNOWN, false},
        {wave_fmt(0x55, 16), SNDFILE_FORMAT_UNKNOWN, true},
    };
    for (const Row &row : rows) {
        qor::test::PostCapture posts;
        ASSERT_EQ(read(row.bytes, kWave), 0);
        EXPECT_EQ(info.format, row.format);
        EXPECT_EQ(info.length, 16);
        EXPECT_EQ(posts.count("unknown WAVE_FORMAT_EXTENSIBLE SubFormat"), row.posts ? 1u : 0u);
    }
}

TEST_F(SoundHeaders, TheDropAdapterAnswersTheChannelCount) {
    temp.put("six.wav", header(kWave, 12, 6, 2, 8000, SNDFILE_FORMAT_NONE) + std::string(12, '\0'));
    qlong channels = 0;
    EXPECT_EQ(soundfile_info("six.wav", path, 0, &channels), 0);
    EXPECT_EQ(channels, 6);
    temp.put("text.wav", "not a sound file at all");
    channels = 0;
    EXPECT_NE(soundfile_info("text.wav", path, kWave, &channels), 0);
    EXPECT_EQ(channels, 0);
}

} // namespace
