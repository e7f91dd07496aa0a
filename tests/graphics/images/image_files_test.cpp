// Image files and encodings: readers of files, bytes, base64 and
// resources; the PNG resolution chunk parsed back from the written bytes;
// PNG and JPEG writers replacing a file only when the new one is whole;
// the in-memory and base64 writers; the file type list.
#include "graphics/images/images.h"
#include "graphics/images/png_resolution.h"
#include "graphics/surface/image_surface.h"
#include "platform/files/bundle_resources.h"
#include "platform/files/scoped_file_calls.h"

#include "qor/atom.h"
#include "qor/base64.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sends pictures through the readers and writers and looks at the encoded bytes as well as the
// decoded result. A small PNG chunk parser here checks the resolution chunk independently of the
// code that writes it, and JUCE's own encoders make most of the input. The fixture gives each test
// a temporary folder and the path id that the file calls take. Write failures are staged by
// swapping entries in the table of file calls for the length of a scope. The last test binds
// functions to global symbols and has to unbind them afterwards.
uint32_t be32(const std::string &b, size_t at) {
    auto u = [&](size_t i) { return uint32_t(uint8_t(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

// One PNG chunk; crc_ok tells whether the stored checksum matches the one computed from the type
// and data.
struct Chunk {
    std::string type, data;
    bool crc_ok;
};

// Every chunk of the PNG bytes, in order, its CRC checked.
std::vector<Chunk> chunks_of(const std::string &png) {
    std::vector<Chunk> out;
    // The first chunk follows the eight signature bytes.
    size_t at = 8;
    // A chunk takes at least 12 bytes: four each for the length, the type and the CRC. A shorter
    // tail ends the walk.
    while (at + 12 <= png.size()) {
        const uint32_t length = be32(png, at);
        Chunk c{png.substr(at + 4, 4), png.substr(at + 8, length), false};
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the size length + 4.
        const uint32_t crc = uint32_t(
            crc32(0L, reinterpret_cast<const Bytef *>(png.data() + at + 4), uInt(length + 4)));
        c.crc_ok = crc == be32(png, at + 8 + length);
        out.push_back(c);
        // IHDR holds 13 data bytes, so the walk goes from 8 to 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return out;
}

std::string bytes_of(const juce::MemoryBlock &b) {
    // The size is passed along because encoded images contain zero bytes, which would cut a plain
    // C string short.
    return std::string(static_cast<const char *>(b.getData()), b.getSize());
}

// Neighbouring pixels differ, so a shifted or swapped picture shows. Alpha is full, which lets
// colours survive premultiplied storage exactly. The products wrap in a byte: column 7 gets 280 -
// 256 = 24.
juce::Image pattern_image(juce::Image::PixelFormat format, int w, int h) {
    juce::Image image(format, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(uint8_t(x * 40), uint8_t(y * 50), 200, uint8_t(255)));
    return image;
}

// Taking the format by rvalue reference lets callers pass a temporary, although writeImageToStream
// is not const.
std::string encoded(const juce::Image &image, juce::ImageFileFormat &&format) {
    juce::MemoryOutputStream out;
    format.writeImageToStream(image, out);
    return std::string(static_cast<const char *>(out.getData()), out.getDataSize());
}

class ImageFiles : public testing::Test {
protected:
    // The file calls take a path id rather than a folder name. A fatal failure here keeps the test
    // body from running with an unresolved id.
    void SetUp() override { ASSERT_EQ(path_frompathname(dir.dir.c_str(), &path, nullptr), 0); }
    // The test that calls this has to destroy the surface itself.
    t_jsurface *surface(juce::Image image) {
        return jgraphics_image_surface_create_from_juce_image(image);
    }
    qor::test::TempFolder dir{"qor_images"};
    int16_t path = 0;
};

TEST(PngResolution, ChunkAfterIhdrWithValuesAndCrc) {
    juce::MemoryBlock png;
    ASSERT_TRUE(qor::image_encode_png(pattern_image(juce::Image::ARGB, 3, 2), 72, png));
    const auto chunks = chunks_of(bytes_of(png));
    // Guards the indexing below.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "pHYs");
    // 72 dots per inch is 72 / 0.0254 = 2834.6 per metre, rounded to 2835, for x and then for y.
    EXPECT_EQ(be32(chunks[1].data, 0), 2835u);
    EXPECT_EQ(be32(chunks[1].data, 4), 2835u);
    // The unit byte: 1 means that the counts are per metre.
    EXPECT_EQ(chunks[1].data[8], 1);
    for (const Chunk &c : chunks)
        EXPECT_TRUE(c.crc_ok) << c.type;
    // Setting it again replaces the chunk rather than adding another.
    ASSERT_TRUE(qor::png_set_resolution(png, 300));
    const auto again = chunks_of(bytes_of(png));
    int phys = 0;
    for (const Chunk &c : again)
        phys += c.type == "pHYs";
    EXPECT_EQ(phys, 1);
    EXPECT_EQ(be32(again[1].data, 0), qor::png_pixels_per_metre(300));
    // 300 / 0.0254 = 11811.02, so this one rounds down.
    EXPECT_EQ(qor::png_pixels_per_metre(300), 11811u);
    // JUCE still reads it.
    EXPECT_TRUE(juce::ImageFileFormat::loadFrom(png.getData(), png.getSize()).isValid());
}

TEST(PngResolution, NoChunkForZeroAndRefusesOtherBytes) {
    juce::MemoryBlock png;
    ASSERT_TRUE(qor::image_encode_png(pattern_image(juce::Image::ARGB, 2, 2), 0, png));
    for (const Chunk &c : chunks_of(bytes_of(png)))
        EXPECT_NE(c.type, "pHYs");
    // 32 is the length of the text without its terminator; a refusal must leave the block at that
    // size.
    juce::MemoryBlock junk("not a png at all, not even close", 32);
    EXPECT_FALSE(qor::png_set_resolution(junk, 72));
    EXPECT_EQ(junk.getSize(), 32u);
}

TEST_F(ImageFiles, FileReadBecomesArgbButBytesKeepTheirFormat) {
    // JPEG has no alpha channel, so it decodes as RGB and reveals which reader converts. An ARGB
    // picture would look the same from both.
    const std::string jpeg =
        encoded(pattern_image(juce::Image::RGB, 8, 8), juce::JPEGImageFormat());
    dir.put("rgb.jpg", jpeg);
    t_jsurface *from_file = jgraphics_image_surface_create_from_file("rgb.jpg", path);
    ASSERT_NE(from_file, nullptr);
    EXPECT_EQ(from_file->image.getFormat(), juce::Image::ARGB);
    t_jsurface *from_bytes = jgraphics_image_surface_create_from_filedata(jpeg.data(), jpeg.size());
    ASSERT_NE(from_bytes, nullptr);
    EXPECT_EQ(from_bytes->image.getFormat(), juce::Image::RGB);
    jgraphics_surface_destroy(from_file);
    jgraphics_surface_destroy(from_bytes);
}

TEST_F(ImageFiles, ReadersRefuseWhatTheyCannotRead) {
    dir.put("text.png", "plain text");
    EXPECT_EQ(jgraphics_image_surface_create_from_file("rgb.jpg", 0), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_file(nullptr, path), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("missing.png", path), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("text.png", path), nullptr);
    // Memory input fails here in three ways: no pointer, no length, and four bytes that are no
    // image.
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(nullptr, 4), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata("abcd", 0), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata("abcd", 4), nullptr);
    // Headers claiming a side above the surface limit are not decoded.
    std::string huge = encoded(pattern_image(juce::Image::ARGB, 2, 2), juce::PNGImageFormat());
    // The width is a big-endian number at offset 16, after the signature (8), the chunk length (4)
    // and the chunk type (4).
    huge[16] = 0, huge[17] = 1, huge[18] = 0, huge[19] = 0; // width 65,536
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(huge.data(), huge.size()), nullptr);
    // A GIF's picture takes its first frame's size, found past stray bytes
    // and extensions as the toolkit's reader finds it: an empty side is
    // refused before decoding as an oversized one is.
    const std::string screen("GIF89a\x02\x00\x02\x00\x00\x00\x00", 13);
    // The length is spelt out because the literal contains zero bytes, and construction from a
    // bare literal would stop at the first.
    const std::string empty_frame(",\x00\x00\x00\x00\x02\x00\x00\x00\x00\x02\x02\x44\x01\x00;", 16);
    // One filler is a stray byte, the other an extension. Each moves the frame by a different
    // amount, so its size cannot be read from a fixed offset.
    for (const std::string &between : {std::string("="), std::string("!\xf9\x01\x00\x00", 5)}) {
        const std::string gif = screen + between + empty_frame;
        EXPECT_EQ(jgraphics_image_surface_create_from_filedata(gif.data(), gif.size()), nullptr);
    }
    // The oversized header again, this time through the file reader.
    dir.put("huge.png", huge);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("huge.png", path), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_qtfile("text.png", path), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_wug_movie("/nonexistent.mov"), nullptr);
}

// There are three outcomes: image data gives the picture, valid base64 of anything else gives the
// placeholder, and text that is not base64 gives null.
TEST_F(ImageFiles, Base64DecodesOrGivesThePlaceholderOrNull) {
    const std::string png = encoded(pattern_image(juce::Image::ARGB, 5, 4), juce::PNGImageFormat());
    char *text = nullptr;
    qlong length = 0;
    ASSERT_EQ(b64_encode_nonl(png.data(), qlong(png.size()), &text, &length), 0);
    t_jsurface *s = jgraphics_image_surface_create_from_base64(text, std::strlen(text));
    // The encoder allocated the text, and the caller frees it once the decoder is done.
    sysmem_freeptr(text);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 5);
    jgraphics_surface_destroy(s);

    // "aGVsbG8=" is "hello": no image, so the missing-image picture.
    t_jsurface *missing = jgraphics_image_surface_create_from_base64("aGVsbG8=", 8);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(missing), 512);
    EXPECT_EQ(jgraphics_image_surface_get_height(missing), 512);
    // Border lighter than the field; white letters somewhere in the middle.
    const juce::Colour border = missing->image.getPixelAt(2, 2);
    const juce::Colour field = missing->image.getPixelAt(60, 60);
    EXPECT_GT(border.getBrightness(), field.getBrightness());
    EXPECT_EQ(field.getRed(), field.getBlue());
    int white = 0;
    // The scan keeps 40 pixels away from either side of the 512 pixel picture, so the border does
    // not count as lettering.
    for (int x = 40; x < 472; ++x)
        white += missing->image.getPixelAt(x, 210) == juce::Colours::white;
    EXPECT_GT(white, 10);
    jgraphics_surface_destroy(missing);

    // The exclamation mark is outside the base64 alphabet, so decoding itself fails and no
    // placeholder is made.
    EXPECT_EQ(jgraphics_image_surface_create_from_base64("!!not base64!!", 14), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_base64(nullptr, 4), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_base64("aGVsbG8=", 0), nullptr);
}

TEST_F(ImageFiles, WritePngWithResolutionReplacesTheFile) {
    // An existing file makes the write a replacement rather than a creation.
    dir.put("out.png", "old contents");
    t_jsurface *s = surface(pattern_image(juce::Image::ARGB, 6, 3));
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "out.png", path, 72), 0);
    const std::string written = dir.text("out.png");
    const auto chunks = chunks_of(written);
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].type, "pHYs");
    EXPECT_EQ(be32(chunks[1].data, 0), 2835u);
    t_jsurface *back = jgraphics_image_surface_create_from_file("out.png", path);
    ASSERT_NE(back, nullptr);
    // PNG is lossless and the pattern is opaque, so the last row must match exactly.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(back->image.getPixelAt(x, 2).getARGB(), s->image.getPixelAt(x, 2).getARGB());
    // Writing again with resolution 0 must leave no pHYs chunk from the file it replaces.
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "out.png", path, 0), 0);
    for (const Chunk &c : chunks_of(dir.text("out.png")))
        EXPECT_NE(c.type, "pHYs");
    jgraphics_surface_destroy(back);
    jgraphics_surface_destroy(s);
    // Nothing left beside the file.
    EXPECT_EQ(qor::test::folder_tree(dir.dir).size(), 1u);
}

TEST_F(ImageFiles, WriteJpegIsOpaqueRgbAtBestQuality) {
    juce::Image flat(juce::Image::ARGB, 16, 16, true);
    // A single colour gives the lossy encoder no edges to smear, so a tolerance of 4 per channel
    // is enough for its rounding.
    flat.clear(flat.getBounds(), juce::Colour(0xffc87828u));
    t_jsurface *s = surface(flat);
    ASSERT_EQ(jgraphics_image_surface_writejpeg(s, "out.jpg", path), 0);
    t_jsurface *back = jgraphics_image_surface_create_from_file("out.jpg", path);
    ASSERT_NE(back, nullptr);
    const juce::Colour a = s->image.getPixelAt(5, 5), b = back->image.getPixelAt(5, 5);
    EXPECT_NEAR(a.getRed(), b.getRed(), 4);
    EXPECT_NEAR(a.getGreen(), b.getGreen(), 4);
    EXPECT_NEAR(a.getBlue(), b.getBlue(), 4);
    jgraphics_surface_destroy(back);
    jgraphics_surface_destroy(s);
}

// Failing writes answer -1 and leave the old file as it was.
// The device takes part of the first piece and then fails.
int s_writes = 0;
ssize_t short_write(int fd, const void *bytes, size_t count) {
    // Half of the first piece really reaches the disk: of 100 bytes 50 are written and reported,
    // and the next call fails. A single byte goes through whole, because 1 / 2 would be 0 and
    // report no progress.
    if (s_writes++ == 0)
        return qor::system_file_calls().write(fd, bytes, count > 1 ? count / 2 : count);
    errno = EIO;
    return -1;
}
// Unlike the short write, this fails before a single byte is stored.
ssize_t full_disk(int, const void *, size_t) {
    errno = ENOSPC;
    return -1;
}
// Writing succeeds in this case, so the failure comes only when the finished file should take the
// old one's name.
int refused_rename(const char *, const char *) {
    errno = EACCES;
    return -1;
}

TEST_F(ImageFiles, FailedWritesKeepTheOldFile) {
    t_jsurface *s = surface(pattern_image(juce::Image::ARGB, 40, 40));
    const struct {
        const char *what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*rig)(qor::FileCalls &);
    } cases[] = {
        {"short write", [](qor::FileCalls &c) { c.write = short_write; }},
        {"full disk", [](qor::FileCalls &c) { c.write = full_disk; }},
        {"failed rename",
         [](qor::FileCalls &c) {
             // Both rename entries are replaced, so the case holds whichever of them the writer
             // uses.
             c.rename = refused_rename;
             c.rename_noreplace = refused_rename;
         }},
    };
    for (const auto &c : cases) {
        dir.put("keep.png", "old image");
        // Starting from the real table means that only the rigged entries misbehave.
        qor::FileCalls calls = qor::system_file_calls();
        c.rig(calls);
        {
            // The rigging ends with this block, before the file is read back and before the next
            // case puts a new one.
            qor::ScopedFileCalls rigged(calls);
            s_writes = 0;
            EXPECT_EQ(jgraphics_image_surface_writepng(s, "keep.png", path, 72), -1) << c.what;
            // Without this second reset the JPEG write would fail on its first call, and its
            // partly written case would go untested.
            s_writes = 0;
            EXPECT_EQ(jgraphics_image_surface_writejpeg(s, "keep.png", path), -1) << c.what;
        }
        EXPECT_EQ(dir.text("keep.png"), "old image") << c.what;
        // One entry means that no partial file was left beside the old one.
        EXPECT_EQ(qor::test::folder_tree(dir.dir).size(), 1u) << c.what;
    }
    EXPECT_EQ(jgraphics_image_surface_writepng(nullptr, "x.png", path, 72), -1);
    EXPECT_EQ(jgraphics_image_surface_writepng(s, "x.png", 9999, 72), -1);
    jgraphics_surface_destroy(s);
}

TEST_F(ImageFiles, MemoryAndBase64Writers) {
    t_jsurface *s = surface(pattern_image(juce::Image::ARGB, 7, 5));
    // Format 0 writes PNG and 1 writes JPEG, which the decoded pixel format below confirms: ARGB
    // for the first, RGB for the second.
    for (qlong format : {0, 1}) {
        void *data = nullptr;
        unsigned long size = 0;
        jgraphics_write_image_surface_to_filedata(s, format, &data, &size);
        ASSERT_NE(data, nullptr);
        ASSERT_GT(size, 0u);
        t_jsurface *back = jgraphics_image_surface_create_from_filedata(data, size);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(jgraphics_image_surface_get_width(back), 7);
        EXPECT_EQ(back->image.getFormat(), format ? juce::Image::RGB : juce::Image::ARGB);
        jgraphics_surface_destroy(back);

        char *text = nullptr;
        unsigned long length = 0;
        jgraphics_write_image_surface_to_base64(s, format, &text, &length);
        ASSERT_NE(text, nullptr);
        // The reported length leaves out the terminator.
        EXPECT_EQ(length, std::strlen(text));
        EXPECT_EQ(std::strchr(text, '\n'), nullptr);
        t_jsurface *decoded = jgraphics_image_surface_create_from_base64(text, length);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(jgraphics_image_surface_get_height(decoded), 5);
        jgraphics_surface_destroy(decoded);
        // Both buffers belong to the caller and are released with sysmem_freeptr.
        sysmem_freeptr(text);
        sysmem_freeptr(data);
    }
    void *data = nullptr;
    // Preset to 99 so that the 0 checked below must come from the call. For an unknown format this
    // writer still hands out a buffer, which has to be freed.
    unsigned long size = 99;
    jgraphics_write_image_surface_to_filedata(s, 7, &data, &size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    sysmem_freeptr(data);
    // A pointer that is not null, never followed, shows that the call itself stores null. The
    // base64 writer thus differs from the one above, which returns a buffer.
    char *text = reinterpret_cast<char *>(1);
    unsigned long length = 1;
    jgraphics_write_image_surface_to_base64(s, 7, &text, &length);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0u);
    jgraphics_surface_destroy(s);
}

TEST_F(ImageFiles, ResourcesByExtensionThenBareName) {
    // The two pictures differ in width, 3 for PNG and 4 for JPEG, so the width alone tells which
    // file was picked.
    const std::string png = encoded(pattern_image(juce::Image::ARGB, 3, 3), juce::PNGImageFormat());
    const std::string jpg = encoded(pattern_image(juce::Image::RGB, 4, 4), juce::JPEGImageFormat());
    dir.put("both.png", png);
    dir.put("both.jpg", jpg);
    dir.put("onlyjpg.jpg", jpg);
    dir.put("bare", png);
    _qbundle *bundle = qor::bundle_create(dir.dir.c_str());
    // "both" expects 3, so the PNG wins over the JPEG of the same name; "bare" is found without
    // any extension.
    const struct {
        const char *name;
        int width;
    } cases[] = {{"both", 3}, {"onlyjpg", 4}, {"bare", 3}, {"missing", 0}, {"../bare", 0}};
    for (const auto &c : cases) {
        t_jsurface *s = jgraphics_image_surface_create_from_resource(bundle, c.name);
        // A lookup that finds nothing is expected to read as width 0, and its result passes
        // through the same destroy call.
        EXPECT_EQ(jgraphics_image_surface_get_width(s), c.width) << c.name;
        jgraphics_surface_destroy(s);
    }
    atom exts[2];
    // The caller's order decides here: jpg is listed first, so "both" yields the JPEG, unlike the
    // lookup above.
    atom_setsym(exts, gensym("jpg"));
    atom_setsym(exts + 1, gensym("png"));
    void *data = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(jgraphics_get_resource_data(bundle, "both", 2, exts, &data, &size), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char *>(data), size), jpg);
    sysmem_freeptr(data);
    data = nullptr;
    // The preset values must survive both failing calls, which leave their outputs untouched.
    size = 5;
    jgraphics_get_resource_data(bundle, "missing", 2, exts, &data, &size);
    jgraphics_get_resource_data(nullptr, "both", 2, exts, &data, &size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(nullptr, "both"), nullptr);
    qor::bundle_free(bundle);
}

TEST(ImageFileTypes, ListAndSupportedKinds) {
    short count = 0;
    uint32_t *types = nullptr;
    char must_free = 1;
    jgraphics_getfiletypes(nullptr, &count, &types, &must_free);
    // Has to hold before index 33, the last entry, is read.
    ASSERT_EQ(count, 34);
    // The caller must not free the list.
    EXPECT_EQ(must_free, 0);
    EXPECT_EQ(types[0], FOURCC('M', 'o', 'o', 'V'));
    EXPECT_EQ(types[7], FOURCC('F', 'L', 'I', ' '));
    // The same code as at index 7: the list keeps its duplicates.
    EXPECT_EQ(types[30], FOURCC('F', 'L', 'I', ' '));
    EXPECT_EQ(types[33], FOURCC('s', 'v', 'g', ' '));
    EXPECT_EQ(jgraphics_image_file_supported(nullptr), 0);
}

} // namespace

namespace {

int g_qt_reads = 0;
long qt_installed(long) { return 1; }
t_jsurface *qt_read(const char *, int16_t) {
    ++g_qt_reads;
    // No other picture in these tests is 9 wide, so that width identifies this reader.
    return jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 9, 9);
}

TEST_F(ImageFiles, ReaderModuleAndFileKinds) {
    // The two registrations differ in their type code and in the third argument, 2 against 0, and
    // just the first counts as an image.
    fileformat_add(gensym(".qimgtest"), gensym("QIMG"), 2, nullptr, gensym(""));
    fileformat_add(gensym(".qtxttest"), gensym("QTXT"), 0, nullptr, gensym(""));
    EXPECT_NE(jgraphics_image_file_supported("a.qimgtest"), 0);
    EXPECT_EQ(jgraphics_image_file_supported("a.qtxttest"), 0);

    // With a reader module bound, files the toolkit cannot read go to it,
    // and every file counts as supported.
    dir.put("odd.qtxttest", "not an image for the toolkit");
    symbol *installed = gensym("qtimage_qt_installed");
    symbol *create = gensym("qtimage_image_surface_create_from_qtfile");
    // The module is found through the symbols' thing fields, so the function pointers are stored
    // there under an object cast.
    installed->thing = reinterpret_cast<object *>(qt_installed);
    create->thing = reinterpret_cast<object *>(qt_read);
    EXPECT_NE(jgraphics_image_file_supported("a.qtxttest"), 0);
    t_jsurface *s = jgraphics_image_surface_create_from_file("odd.qtxttest", path);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 9);
    EXPECT_EQ(g_qt_reads, 1);
    jgraphics_surface_destroy(s);
    // Symbols outlive the test; left bound, they would send later reads to the stubs above.
    installed->thing = nullptr;
    create->thing = nullptr;
    // With the symbols cleared, the same file that was read a moment ago is refused.
    EXPECT_EQ(jgraphics_image_surface_create_from_qtfile("odd.qtxttest", path), nullptr);
}

} // namespace
