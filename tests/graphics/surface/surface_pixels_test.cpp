// Pixels of a surface: set and read back un-premultiplied, cleared areas,
// the one pixel lock and what its release tells the toolkit, the device
// offset, and scrolling with the exposed region.
#include "graphics/color/color_convert.h"
#include "graphics/path/path_record.h"
#include "graphics/surface/image_surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

// Drives small image surfaces through the library's C functions and checks them by reading single
// pixels back, or by looking into the surface record where pixels cannot tell. Apart from the test
// over caller memory, a smart pointer holds the surface, so it is destroyed even when an ASSERT
// leaves the test early. Null surfaces and numbers near INT_MAX are mixed in; where such a call
// has no result to compare, returning at all is the check.
struct SurfaceDeleter {
    void operator()(t_jsurface *s) const { jgraphics_surface_destroy(s); }
};
using Surface = std::unique_ptr<t_jsurface, SurfaceDeleter>;

Surface argb(int w, int h) { return Surface(jgraphics_image_surface_create(0, w, h)); }

// Adds and removes itself through the same raw pointer, so it must be destroyed before the pixel
// data. The test using it declares it after the surface, which gives that order.
struct ChangeCounter : juce::ImagePixelData::Listener {
    explicit ChangeCounter(juce::ImagePixelData *d) : data(d) { data->listeners.add(this); }
    ~ChangeCounter() override { data->listeners.remove(this); }
    void imageDataChanged(juce::ImagePixelData *) override { ++changes; }
    void imageDataBeingDeleted(juce::ImagePixelData *) override {}
    juce::ImagePixelData *data;
    int changes = 0;
};

TEST(SurfacePixels, SetAndGetUnpremultiplied) {
    Surface s = argb(4, 4);
    // The tolerance is about one stored step divided by alpha: 255 / 128 is about 2 for alpha 0.5,
    // and 255 / 64 about 4 for 0.25. Opaque colours must come back exactly.
    const struct {
        jrgba in;
        double tolerance; // a translucent colour loses bits to premultiplying
    } cases[] = {{{1, 0, 0, 1}, 0},         {{0.2, 0.4, 0.6, 1}, 0},
                 {{1, 0.5, 0, 0.5}, 2.0 / 255}, {{0.8, 0.2, 1, 0.25}, 4.0 / 255}};
    for (const auto &c : cases) {
        jgraphics_image_surface_set_pixel(s.get(), 3, 2, c.in);
        jrgba out;
        jgraphics_image_surface_get_pixel(s.get(), 3, 2, &out);
        const juce::Colour k = juce_color_from_jrgba(&c.in);
        EXPECT_NEAR(out.red, k.getRed() / 255.0, c.tolerance + 1e-12);
        EXPECT_NEAR(out.green, k.getGreen() / 255.0, c.tolerance + 1e-12);
        EXPECT_NEAR(out.blue, k.getBlue() / 255.0, c.tolerance + 1e-12);
        EXPECT_EQ(out.alpha, k.getAlpha() / 255.0);
    }
    // Stored premultiplied as the wrapping creators premultiply:
    // (255 * 128 + 127) >> 8.
    jgraphics_image_surface_set_pixel(s.get(), 0, 0, jrgba{1, 0, 0, 0.5});
    // Byte 2 is red and byte 3 alpha. The sum for red is 32767, which shifted right by 8 gives
    // 127, not 128.
    const unsigned char *p = jgraphics_image_surface_lockpixels_readonly(s.get(), 0, 0, 1, 1,
                                                                         nullptr, nullptr);
    EXPECT_EQ(p[2], 127);
    EXPECT_EQ(p[3], 128);
    jgraphics_image_surface_unlockpixels_readonly(s.get(), nullptr);

    // Outside the image: nothing written, transparent black read.
    jgraphics_image_surface_set_pixel(s.get(), 4, 0, jrgba{1, 1, 1, 1});
    jgraphics_image_surface_set_pixel(s.get(), -1, 0, jrgba{1, 1, 1, 1});
    jrgba out = {9, 9, 9, 9};
    jgraphics_image_surface_get_pixel(s.get(), 4, 0, &out);
    EXPECT_EQ(out.alpha, 0.0);
    out = {9, 9, 9, 9};
    jgraphics_image_surface_get_pixel(nullptr, 0, 0, &out);
    EXPECT_EQ(out.red + out.alpha, 0.0);
    jgraphics_image_surface_set_pixel(nullptr, 0, 0, out);
    jgraphics_image_surface_get_pixel(s.get(), 0, 0, nullptr);
}

TEST(SurfacePixels, ClearMakesTheAreaTransparentAndClipsToTheImage) {
    Surface s = argb(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            jgraphics_image_surface_set_pixel(s.get(), x, y, jrgba{0, 1, 0, 1});
    jgraphics_image_surface_clear(s.get(), 2, 2, 3, 3);
    // Rows -10 to 0 meet the image in row 0 alone, and x + width exceeds an int, so the clipping
    // must not depend on a plain int sum.
    jgraphics_image_surface_clear(s.get(), 5, -10, INT_MAX, 11); // row 0, column 5
    jgraphics_image_surface_clear(s.get(), INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    jgraphics_image_surface_clear(nullptr, 0, 0, 1, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            jrgba c;
            jgraphics_image_surface_get_pixel(s.get(), x, y, &c);
            const bool cleared = (x >= 2 && x < 5 && y >= 2 && y < 5) || (x == 5 && y == 0);
            EXPECT_EQ(c.alpha, cleared ? 0.0 : 1.0) << x << "," << y;
        }
}

TEST(SurfaceLock, PointsAtTheAreaAndWritesReachTheImage) {
    Surface s = argb(8, 8);
    int rowstride = 0, pixelstride = 0;
    unsigned char *p =
        jgraphics_image_surface_lockpixels(s.get(), 3, 5, 2, 2, &rowstride, &pixelstride);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pixelstride, 4);
    // The stride steps over whole image rows, at least 32 bytes here, not over the 8 bytes of the
    // two locked pixels.
    EXPECT_GE(rowstride, 8 * 4);
    unsigned char *q = p + rowstride + pixelstride; // (4, 6)
    q[0] = 255, q[3] = 255;                           // opaque blue
    jgraphics_image_surface_unlockpixels(s.get(), p);
    jrgba c;
    jgraphics_image_surface_get_pixel(s.get(), 4, 6, &c);
    EXPECT_EQ(c.blue, 1.0);
    EXPECT_EQ(c.alpha, 1.0);
}

TEST(SurfaceLock, RefusesAreasOutsideAndCutsTheSize) {
    Surface s = argb(8, 8);
    // A start inside the image locks, with the size cut to what remains; a start outside, or a
    // size of zero or less, is refused. From (7, 7) one pixel is left, although 7 + INT_MAX
    // overflows an int.
    const struct {
        int x, y, w, h;
        bool locked;
    } cases[] = {{0, 0, 8, 8, true},      {6, 6, 100, 100, true}, {7, 7, INT_MAX, INT_MAX, true},
                 {8, 0, 1, 1, false},     {0, -1, 1, 1, false},   {0, 0, 0, 1, false},
                 {2, 2, -3, 1, false}};
    for (const auto &c : cases) {
        unsigned char *p =
            jgraphics_image_surface_lockpixels(s.get(), c.x, c.y, c.w, c.h, nullptr, nullptr);
        EXPECT_EQ(p != nullptr, c.locked) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        if (p) {
            // For x = 6 at most 2 columns remain of the 100 asked for. The record must be read
            // before the unlock drops it.
            EXPECT_LE(s->lock->width, 8 - c.x);
            jgraphics_image_surface_unlockpixels(s.get(), p);
        }
    }
    EXPECT_EQ(jgraphics_image_surface_lockpixels(nullptr, 0, 0, 1, 1, nullptr, nullptr), nullptr);
    jgraphics_image_surface_unlockpixels(nullptr, nullptr);
    jgraphics_image_surface_unlockpixels(s.get(), nullptr); // no lock: nothing
}

TEST(SurfaceLock, OneLockAtATimeTheSecondKept) {
    Surface s = argb(4, 4);
    unsigned char *first = jgraphics_image_surface_lockpixels(s.get(), 0, 0, 4, 4, nullptr, nullptr);
    unsigned char *second =
        jgraphics_image_surface_lockpixels_readonly(s.get(), 1, 1, 2, 2, nullptr, nullptr);
    // The first pointer is compared with null but not read through, since the second lock has
    // replaced its lock. One unlock is therefore enough.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(s->lock, nullptr);
    EXPECT_EQ(s->lock->data, second);
    EXPECT_EQ(s->lock->width, 2);
    jgraphics_image_surface_unlockpixels_readonly(s.get(), second);
    EXPECT_EQ(s->lock, nullptr);
}

TEST(SurfaceLock, ReleasingAReadWriteLockTellsTheToolkit) {
    Surface s = argb(4, 4);
    ChangeCounter counter(jgraphics_image_from_surface(s.get()).getPixelData());
    unsigned char *p = jgraphics_image_surface_lockpixels(s.get(), 0, 0, 4, 4, nullptr, nullptr);
    // Taking a read-write lock can itself report a change in JUCE, so counting starts after it and
    // the 1 below belongs to the release.
    counter.changes = 0;
    jgraphics_image_surface_unlockpixels(s.get(), p);
    EXPECT_EQ(counter.changes, 1);
    p = jgraphics_image_surface_lockpixels_readonly(s.get(), 0, 0, 4, 4, nullptr, nullptr);
    jgraphics_image_surface_unlockpixels_readonly(s.get(), p);
    EXPECT_EQ(counter.changes, 1);
    // A read-write lock released by locking again tells it too.
    jgraphics_image_surface_lockpixels(s.get(), 0, 0, 4, 4, nullptr, nullptr);
    counter.changes = 0;
    jgraphics_image_surface_lockpixels_readonly(s.get(), 0, 0, 4, 4, nullptr, nullptr);
    EXPECT_EQ(counter.changes, 1);
    jgraphics_image_surface_unlockpixels_readonly(s.get(), nullptr);
}

TEST(SurfaceLock, ALockStillHeldGoesWithTheSurface) {
    // Over caller memory, so that the release proves the image is gone;
    // the sanitizer proves the lock went with it.
    std::vector<unsigned char> memory(16);
    bool released = false;
    // Two pixels of 4 bytes make the stride of 8. The pointer is raw because the flag is checked
    // after an explicit destroy, while flag and buffer are still alive.
    t_jsurface *s = jgraphics_image_surface_create_for_data(
        memory.data(), 0, 2, 2, 8, [](void *arg) { *static_cast<bool *>(arg) = true; }, &released);
    ASSERT_NE(jgraphics_image_surface_lockpixels(s, 0, 0, 2, 2, nullptr, nullptr), nullptr);
    jgraphics_surface_destroy(s);
    EXPECT_TRUE(released);
}

TEST(SurfaceOffset, MovesTheGraphicsOriginByTheRoundedChange) {
    juce::ScopedJuceInitialiser_GUI ui; // takes the graphics' font cache with it
    Surface s = argb(8, 2);
    double x = -1, y = -1;
    jgraphics_surface_get_device_offset(s.get(), &x, &y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    // Without graphics the offset is only stored.
    jgraphics_surface_set_device_offset(s.get(), 1.25, 0);
    // Made after 1.25 was stored, the graphics starts at origin 0, so the next call moves it by
    // the difference, 3.75 - 1.25. The test does not delete it; the mark below makes it the
    // surface's.
    s->graphics = new juce::Graphics(s->image); // as a first context makes it
    s->owns_graphics = 1;
    jgraphics_surface_set_device_offset(s.get(), 3.75, 0); // moves by round(2.5) = 3
    jgraphics_surface_get_device_offset(s.get(), &x, nullptr);
    EXPECT_EQ(x, 3.75);
    s->graphics->setColour(juce::Colours::red);
    // User (0, 0) must land in column 3. Truncating 2.5, or rounding it to even, would paint
    // column 2; rounding the whole 3.75 would paint column 4.
    s->graphics->fillRect(0, 0, 1, 1);
    jrgba c;
    for (int px = 0; px < 8; ++px) {
        jgraphics_image_surface_get_pixel(s.get(), px, 0, &c);
        EXPECT_EQ(c.alpha, px == 3 ? 1.0 : 0.0) << px;
    }
    jgraphics_surface_set_device_offset(nullptr, 1, 1);
    jgraphics_surface_get_device_offset(nullptr, &x, &y);
}

TEST(SurfaceScroll, MovesTheAreaAndAnswersTheExposedRegion) {
    // The strip lies on the side the content leaves: down by 10 uncovers rows 0 to 9, left by 25
    // uncovers columns 75 to 99.
    const struct {
        int dx, dy;
        juce::Rectangle<int> exposed; // inside the area (0, 0, 100, 100)
    } cases[] = {{0, 10, {0, 0, 100, 10}},
                 {0, -10, {0, 90, 100, 10}},
                 {-25, 0, {75, 0, 25, 100}},
                 {0, 0, {}}};
    for (const auto &c : cases) {
        Surface s = argb(100, 100);
        jgraphics_image_surface_set_pixel(s.get(), 50, 50, jrgba{1, 0, 0, 1});
        t_jpath *exposed = nullptr;
        jgraphics_image_surface_scroll(s.get(), 0, 0, 100, 100, c.dx, c.dy, &exposed);
        // A path comes back even when nothing moved; it is then empty, and the caller still
        // destroys it.
        ASSERT_NE(exposed, nullptr);
        jrgba moved;
        jgraphics_image_surface_get_pixel(s.get(), 50 + c.dx, 50 + c.dy, &moved);
        EXPECT_EQ(moved.red, 1.0) << c.dx << "," << c.dy;
        const juce::Path &path = jgraphics_juce_path_from_path(exposed);
        EXPECT_EQ(path.getBounds().toNearestInt(), c.exposed) << c.dx << "," << c.dy;
        if (!c.exposed.isEmpty()) {
            // The region is the strip, not merely its bounds.
            EXPECT_TRUE(path.contains(c.exposed.getCentre().toFloat()));
            // The probe lies between the centre and the strip: for dx = -25 it is x = 63, short of
            // the strip's edge at 75. A path covering the whole area would contain it.
            EXPECT_FALSE(path.contains(50.5f - c.dx / 2.0f, 50.5f - c.dy / 2.0f));
        }
        jgraphics_path_destroy(exposed);
    }
}

TEST(SurfaceScroll, NoPathWithoutAnOutAndNothingForNull) {
    Surface s = argb(10, 10);
    jgraphics_image_surface_set_pixel(s.get(), 0, 0, jrgba{0, 0, 1, 1});
    jgraphics_image_surface_scroll(s.get(), 0, 0, 10, 10, 2, 3, nullptr);
    jrgba c;
    jgraphics_image_surface_get_pixel(s.get(), 2, 3, &c);
    EXPECT_EQ(c.blue, 1.0);
    // A junk value that is not read through: it shows that the call sets the output to null even
    // without a surface.
    t_jpath *exposed = reinterpret_cast<t_jpath *>(1);
    jgraphics_image_surface_scroll(nullptr, 0, 0, 10, 10, 2, 3, &exposed);
    EXPECT_EQ(exposed, nullptr);
    jgraphics_image_surface_scroll(s.get(), INT_MAX, 0, 10, 10, INT_MAX, 3, nullptr);
}

} // namespace
