// Making surfaces: cleared images, the size rules, caller memory wrapped
// without copying and released once by its last user, the argument checks
// of the wrapping creators, premultiplying, and RawImage itself.
#include "graphics/surface/image_surface.h"
#include "graphics/surface/raw_image.h"
#include "graphics/surface/raw_image_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Counts how often wrapped memory is given back. The creators take a plain function and an
// argument, so count is static and gets its object through arg.
struct Release {
    int calls = 0;
    static void count(void *arg) { ++static_cast<Release *>(arg)->calls; }
};

TEST(ImageSurfaceCreate, SizesFormatsAndRefusals) {
    const struct {
        // The format number and size asked for, whether a surface is expected, and its real size
        // and pixel format. The last three mean nothing in rows where made is false.
        int format, width, height;
        bool made;
        int w, h;
        juce::Image::PixelFormat pf;
    } cases[] = {
        {0, 0, 0, true, 1, 1, juce::Image::ARGB}, // 0 x 0 becomes 1 x 1
        {0, 7, 0, true, 7, 1, juce::Image::ARGB},
        {1, 5, 3, true, 5, 3, juce::Image::RGB},
        {2, 4, 4, true, 4, 4, juce::Image::SingleChannel},
        {9, 4, 4, true, 4, 4, juce::Image::SingleChannel}, // any other value: A8
        {0, 16384, 1, true, 16384, 1, juce::Image::ARGB},
        {0, 16385, 1, false, 0, 0, juce::Image::ARGB},
        {0, 1, 16385, false, 0, 0, juce::Image::ARGB},
        {0, -1, 5, false, 0, 0, juce::Image::ARGB},
    };
    for (const auto &c : cases) {
        t_jsurface *s = jgraphics_image_surface_create(c.format, c.width, c.height);
        // A mismatch ends the test here, before a surface that should exist is used as a null
        // pointer.
        ASSERT_EQ(s != nullptr, c.made) << c.format << " " << c.width << "x" << c.height;
        if (!s)
            continue;
        EXPECT_EQ(jgraphics_image_surface_get_width(s), c.w);
        EXPECT_EQ(jgraphics_image_surface_get_height(s), c.h);
        EXPECT_EQ(jgraphics_image_from_surface(s).getFormat(), c.pf);
        // A new surface carries one reference, so the single destroy below is enough to free it.
        EXPECT_EQ(s->references, 1);
        jgraphics_surface_destroy(s);
    }
}

TEST(ImageSurfaceCreate, ZeroByZeroIsOneTransparentBlackPixel) {
    t_jsurface *s = jgraphics_image_surface_create(0, 0, 0);
    ASSERT_NE(s, nullptr);
    int rowstride = 0, pixelstride = 0;
    const unsigned char *p =
        jgraphics_image_surface_lockpixels_readonly(s, 0, 0, 1, 1, &rowstride, &pixelstride);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pixelstride, 4);
    // The four bytes joined with "or" give 0 only if each of them is 0.
    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
    // The pointer is passed as null here; the lock is identified by the surface.
    jgraphics_image_surface_unlockpixels_readonly(s, nullptr);
    jgraphics_surface_destroy(s);
    // Asking a null surface for its size is allowed and answers 0.
    EXPECT_EQ(jgraphics_image_surface_get_width(nullptr), 0);
    EXPECT_EQ(jgraphics_image_surface_get_height(nullptr), 0);
}

TEST(ImageSurfaceForData, RefusesWhatItWouldReadPast) {
    std::vector<unsigned char> memory(64 * 64 * 4);
    unsigned char *data = memory.data();
    const struct {
        unsigned char *data;
        int format, width, height, stride;
        // The stride must cover width x bytes per pixel. For width 4 that is 16 in format 0, 12 in
        // format 1 and 16 in format 2, whose pixels lie 4 bytes apart, so 15, 11 and 4 are
        // refused. A size of 0 is refused too, where the plain creator raises it to 1.
        bool made;
    } cases[] = {
        {data, 0, 4, 4, 16, true},   {data, 0, 4, 4, 15, false}, {data, 1, 4, 4, 12, true},
        {data, 1, 4, 4, 11, false},  {data, 2, 4, 4, 16, true},  {data, 2, 4, 4, 4, false},
        {data, 0, 0, 4, 16, false},  {data, 0, 4, 0, 16, false}, {data, 0, -2, 4, 16, false},
        {nullptr, 0, 4, 4, 16, false}, {data, 0, 16385, 1, 16385 * 4, false},
        {data, 0, 4, 4, -16, false},
    };
    for (const auto &c : cases) {
        // Both creators go through the same table, since premultiplying must not loosen the
        // checks.
        for (auto create : {jgraphics_image_surface_create_for_data,
                            jgraphics_image_surface_create_for_data_premult}) {
            Release r;
            t_jsurface *s =
                create(c.data, c.format, c.width, c.height, c.stride, Release::count, &r);
            EXPECT_EQ(s != nullptr, c.made)
                << c.format << " " << c.width << "x" << c.height << " stride " << c.stride;
            // In refused rows s is null, so this also relies on destroy accepting a null surface.
            jgraphics_surface_destroy(s);
            // A refused wrap never calls release: the memory stays the caller's.
            EXPECT_EQ(r.calls, c.made ? 1 : 0);
        }
    }
}

TEST(ImageSurfaceForData, WrapsWithoutCopyingAtTheGivenStrides) {
    const int width = 3, height = 2, stride = 20; // rows padded past 3 x 4
    std::vector<unsigned char> memory(size_t(stride) * height, 0);
    t_jsurface *s = jgraphics_image_surface_create_for_data(memory.data(), 0, width, height,
                                                            stride, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    // Writes through the surface land in the caller's bytes, blue first.
    jgraphics_image_surface_set_pixel(s, 2, 1, jrgba{1, 0, 0, 1});
    // Pixel (2, 1) starts at byte 1 x 20 + 2 x 4 = 28. Counting rows as 12 bytes would look at
    // byte 20 instead.
    const unsigned char *p = memory.data() + 2 * 4 + 1 * stride;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 255);
    // And the caller's bytes are what the surface reads.
    unsigned char *q = memory.data() + 1 * 4;
    // Alpha is set to 255 along with blue: the stored colour is premultiplied, so blue reads back
    // as exactly 1.0 only under full alpha.
    q[0] = 255, q[3] = 255;
    jrgba c;
    jgraphics_image_surface_get_pixel(s, 1, 0, &c);
    EXPECT_EQ(c.blue, 1.0);
    EXPECT_EQ(c.red, 0.0);
    int rowstride = 0, pixelstride = 0;
    // The lock returns an address inside the caller's own memory, byte 4 + 20 = 24, and not a
    // temporary copy.
    EXPECT_EQ(jgraphics_image_surface_lockpixels(s, 1, 1, 2, 1, &rowstride, &pixelstride),
              memory.data() + 4 + stride);
    EXPECT_EQ(rowstride, stride);
    EXPECT_EQ(pixelstride, 4);
    jgraphics_image_surface_unlockpixels(s, nullptr);
    jgraphics_surface_destroy(s);
}

TEST(ImageSurfaceForData, FormatsStrideThreeAndFour) {
    // Two rows of two pixels at 4 bytes, the widest of the formats tried; format 1 uses just 12 of
    // the 16 bytes.
    std::vector<unsigned char> memory(2 * 4 * 2);
    const struct {
        int format, pixelstride;
    } cases[] = {{1, 3}, {2, 4}, {0, 4}};
    for (const auto &c : cases) {
        t_jsurface *s = jgraphics_image_surface_create_for_data(
            memory.data(), c.format, 2, 2, 2 * c.pixelstride, nullptr, nullptr);
        ASSERT_NE(s, nullptr);
        int pixelstride = 0;
        ASSERT_NE(jgraphics_image_surface_lockpixels_readonly(s, 0, 0, 2, 2, nullptr, &pixelstride),
                  nullptr);
        EXPECT_EQ(pixelstride, c.pixelstride) << c.format;
        jgraphics_surface_destroy(s); // the lock goes with it
    }
}

TEST(ImageSurfaceForData, SingleChannelPixelsAreFourBytesApart) {
    unsigned char memory[2 * 4 * 2];
    // A filler that is neither 0 nor the value written makes a stray write to the unused bytes
    // visible.
    std::memset(memory, 0xEE, sizeof memory);
    t_jsurface *s = jgraphics_image_surface_create_for_data(memory, 2, 2, 2, 8, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    jgraphics_image_surface_set_pixel(s, 1, 1, jrgba{0, 0, 0, 0.5});
    // Row 1 starts at byte 8 and its second pixel 4 bytes on. Alpha 0.5 is 127.5 in bytes and is
    // rounded up to 128.
    EXPECT_EQ(memory[8 + 4], 128);
    for (int i = 13; i < 16; ++i)
        EXPECT_EQ(memory[i], 0xEE) << i; // the rest of the word is never touched
    // Clearing, too, touches only the first byte of each 4-byte pixel.
    jgraphics_image_surface_clear(s, 0, 0, 2, 2);
    EXPECT_EQ(memory[0] | memory[4] | memory[8] | memory[12], 0);
    EXPECT_EQ(memory[1], 0xEE);
    jgraphics_surface_destroy(s);
}

TEST(ImageSurfaceForData, ReleasedOnceByTheLastUser) {
    std::vector<unsigned char> memory(4 * 4 * 4);
    Release r;
    t_jsurface *s =
        jgraphics_image_surface_create_for_data(memory.data(), 0, 4, 4, 16, Release::count, &r);
    ASSERT_NE(s, nullptr);
    // Brings the count to 2, so the first destroy leaves the surface usable and releases nothing.
    jgraphics_surface_reference(s);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(r.calls, 0);
    {
        // A toolkit image that shares the pixels outlives the surface.
        juce::Image image = jgraphics_image_from_surface(s);
        // The last reference to the surface goes, but image still holds the pixels. Release has to
        // wait until image leaves this scope, or it would be left pointing at memory already given
        // back.
        jgraphics_surface_destroy(s);
        EXPECT_EQ(r.calls, 0);
        EXPECT_EQ(image.getWidth(), 4);
    }
    EXPECT_EQ(r.calls, 1);
}

TEST(ImageSurfaceForData, PremultipliesArgbInPlace) {
    const struct {
        // The formula is (colour x alpha + 127) >> 8, so 50 at alpha 64 gives 3327 >> 8 = 12. Full
        // alpha is an exception: the formula would turn 200 into 51127 >> 8 = 199, yet the bytes
        // must stay as they are.
        unsigned char in[4], out[4]; // blue, green, red, alpha
    } cases[] = {
        {{255, 0, 0, 128}, {127, 0, 0, 128}}, // (255 * 128 + 127) >> 8
        {{200, 100, 50, 255}, {200, 100, 50, 255}},
        {{200, 100, 50, 0}, {0, 0, 0, 0}},
        {{200, 100, 50, 64}, {50, 25, 12, 64}},
        {{255, 255, 255, 1}, {1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        // With width 1 and stride 8 the second four bytes are row padding, which premultiplying
        // must skip.
        unsigned char px[8]; // one pixel, then one past the width left alone
        std::memcpy(px, c.in, 4);
        std::memcpy(px + 4, c.in, 4);
        t_jsurface *s =
            jgraphics_image_surface_create_for_data_premult(px, 0, 1, 1, 8, nullptr, nullptr);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::memcmp(px, c.out, 4), 0) << int(c.in[0]) << " a " << int(c.in[3]);
        EXPECT_EQ(std::memcmp(px + 4, c.in, 4), 0);
        jgraphics_surface_destroy(s);
    }
    unsigned char rgb[3] = {200, 100, 50};
    t_jsurface *s = jgraphics_image_surface_create_for_data_premult(rgb, 1, 1, 1, 3, nullptr, nullptr);
    EXPECT_EQ(rgb[0], 200); // other formats are wrapped unchanged
    jgraphics_surface_destroy(s);
}

TEST(ImageSurfaceJuce, SharesTheToolkitImage) {
    juce::Image image(juce::Image::ARGB, 3, 3, true);
    t_jsurface *s = jgraphics_image_surface_create_from_juce_image(image);
    ASSERT_NE(s, nullptr);
    // Drawn after the surface was made, so the surface can only see it if the pixels are shared.
    image.setPixelAt(1, 1, juce::Colours::red);
    jrgba c;
    jgraphics_image_surface_get_pixel(s, 1, 1, &c);
    EXPECT_EQ(c.red, 1.0);
    EXPECT_EQ(jgraphics_image_from_surface(s).getPixelData(), image.getPixelData());
    jgraphics_surface_destroy(s);
    // An image without pixels gives no surface, and in the other direction a null surface gives an
    // invalid image.
    EXPECT_EQ(jgraphics_image_surface_create_from_juce_image(juce::Image()), nullptr);
    EXPECT_FALSE(jgraphics_image_from_surface(nullptr).isValid());
}

TEST(RawImage, TypeCloneAndOwnMemory) {
    std::vector<unsigned char> memory(2 * 2 * 4, 0);
    Release r;
    t_jsurface *s =
        jgraphics_image_surface_create_for_data(memory.data(), 0, 2, 2, 8, Release::count, &r);
    juce::Image image = jgraphics_image_from_surface(s);
    // From here on image is the only user of the caller's memory, which is why dropping it further
    // down triggers the release.
    jgraphics_surface_destroy(s);
    // The type id tells this kind of image from the toolkit's own; the copy below must report it
    // too.
    EXPECT_EQ(image.getPixelData()->createType()->getTypeID(), 101);

    // A copy owns fresh memory: changing it leaves the caller's bytes alone.
    image.setPixelAt(0, 0, juce::Colours::white);
    juce::Image copy = image.createCopy();
    copy.setPixelAt(1, 1, juce::Colours::white);
    // Byte 8 + 4 + 3 is the alpha of pixel (1, 1) in the caller's memory. It is still 0 although
    // that pixel was painted in the copy.
    EXPECT_EQ(memory[8 + 4 + 3], 0);
    EXPECT_EQ(copy.getPixelAt(0, 0), juce::Colours::white);
    EXPECT_EQ(copy.getPixelData()->createType()->getTypeID(), 101);
    // Gives up the last use of the wrapped memory while copy is still alive.
    image = juce::Image();
    EXPECT_EQ(r.calls, 1); // the copy holds no claim on the caller's memory

    // The type's own images are packed and cleared when asked.
    juce::Image made(RawImageType().create(juce::Image::RGB, 5, 2, true));
    juce::Image::BitmapData bits(made, juce::Image::BitmapData::readOnly);
    EXPECT_EQ(bits.pixelStride, 3);
    // Five pixels of 3 bytes make 15 with no padding, so the two rows fill the 30 bytes checked
    // below.
    EXPECT_EQ(bits.lineStride, 15);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(bits.data[i], 0);

    // The toolkit's renderer draws into it (its font cache goes with ui).
    juce::ScopedJuceInitialiser_GUI ui;
    juce::Image canvas(RawImageType().create(juce::Image::ARGB, 4, 4, true));
    {
        // The drawing context lives in its own scope and is finished before the pixels are read.
        juce::Graphics g(canvas);
        g.setColour(juce::Colours::blue);
        g.fillRect(1, 1, 2, 2);
    }
    // The rectangle covers columns 1 and 2 of rows 1 and 2: (1, 2) lies inside it, while (3, 3)
    // keeps its cleared, transparent value.
    EXPECT_EQ(canvas.getPixelAt(1, 2), juce::Colours::blue);
    EXPECT_EQ(canvas.getPixelAt(3, 3).getAlpha(), 0);
}

} // namespace
