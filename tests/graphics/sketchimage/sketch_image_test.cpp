// "sketch_image": creation and sizes, pixel bytes as stored (never
// premultiplied), every message against the bytes read through the pixel
// lock, copies from other images and from "sketch" and "mgraphics"
// sources, the size limits, files, and named matrices through a stand-in
// video extension.
#include "graphics/graphics_entries.h"
#include "graphics/sketchimage/sketch_image.h"

#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/path.h"
#include "support/atom_builders.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::S;
using Bytes = std::array<int, 4>; // red, green, blue, alpha as stored

// Wraps an object pointer as an atom, so that an object can stand in a braced argument list beside
// the numbers and symbols built by L, F and S.
atom O(void *o) {
    atom a{};
    atom_setobj(&a, o);
    return a;
}

// Tests drive the object with send() and check it with bytes(), which goes to the surface
// directly. A fault in one message therefore can't be hidden by a matching fault in "getpixel".
// Objects made with make() belong to the fixture; anything a test allocates in another way it must
// free itself.
class SketchImage : public testing::Test {
protected:
    // Runs before each test, so both init functions are called many times in one process and have
    // to accept that.
    void SetUp() override {
        sketch_image_init();
        bitwrap_init();
    }
    // Runs even when an ASSERT has ended the test early, so images don't have to be freed at the
    // end of a test body.
    void TearDown() override {
        for (void *o : made)
            object_free(o);
    }
    t_sketch_image *make(std::vector<atom> args = {}) {
        auto *x = static_cast<t_sketch_image *>(object_new_typed(
            gensym("nobox"), gensym("sketch_image"), qlong(args.size()), args.data()));
        // A null result is handed back but not recorded, which keeps TearDown from freeing a null
        // pointer.
        if (x)
            made.push_back(x);
        return x;
    }
    // Sends a typed message and gives its result as an integer. The tests expect 0 for a message
    // that was carried out and -1 for one that was refused.
    qlong send(void *x, const char *selector, std::vector<atom> args = {}) {
        atom rv{};
        object_method_typed(x, gensym(selector), qlong(args.size()), args.data(), &rv);
        return atom_getlong(&rv);
    }
    // The message answers with an atomarray object, not with plain numbers. The values are copied
    // out as red, green, blue, alpha, and the array is then freed here because the caller gets
    // only the copy.
    std::array<double, 4> getpixel(t_sketch_image *x, qlong px, qlong py) {
        atom rv{};
        std::vector<atom> args{L(px), L(py)};
        object_method_typed(x, gensym("getpixel"), 2, args.data(), &rv);
        auto *a = static_cast<atomarray *>(atom_getobj(&rv));
        // Colour components lie between 0 and 1, so a -1 left in the result shows that the message
        // returned fewer than four values.
        std::array<double, 4> out{-1, -1, -1, -1};
        qlong n = 0;
        atom *v = nullptr;
        atomarray_getatoms(a, &n, &v);
        for (qlong i = 0; i < n && i < 4; ++i)
            out[size_t(i)] = atom_getfloat(v + i);
        object_free(a);
        return out;
    }
    // The stored bytes, read through the pixel lock.
    Bytes bytes(t_sketch_image *x, int px, int py) {
        int stride = 0;
        // Locking a 1 x 1 region at (px, py) gives a pointer straight to that pixel, so the stride
        // isn't needed for the address.
        unsigned char *p =
            jgraphics_image_surface_lockpixels_readonly(x->surface, px, py, 1, 1, &stride, nullptr);
        // Memory holds blue, green, red, alpha. Indexes 2, 1, 0, 3 turn that into the red, green,
        // blue, alpha order of Bytes.
        Bytes out{p[2], p[1], p[0], p[3]};
        jgraphics_image_surface_unlockpixels_readonly(x->surface, p);
        return out;
    }
    // Writes one pixel without scaling or clamping, the reverse of bytes(). It can set states such
    // as {10, 20, 30, 0}, colour under zero alpha. Values must lie in 0 to 255, since the casts
    // would wrap others.
    void put(t_sketch_image *x, int px, int py, Bytes b) {
        unsigned char *p =
            jgraphics_image_surface_lockpixels(x->surface, px, py, 1, 1, nullptr, nullptr);
        p[2] = (unsigned char)b[0], p[1] = (unsigned char)b[1], p[0] = (unsigned char)b[2];
        p[3] = (unsigned char)b[3];
        jgraphics_image_surface_unlockpixels(x->surface, p);
    }
    // Objects to be freed in TearDown, in the order they were made.
    std::vector<void *> made;
};

TEST_F(SketchImage, DefaultSizesAndCreationArguments) {
    t_sketch_image *x = make();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->width, 32);
    EXPECT_EQ(x->height, 32);
    EXPECT_EQ(getpixel(x, 31, 31), (std::array<double, 4>{0, 0, 0, 1}));
    // Column 32 is one past the last, and reading there answers opaque black. On a fresh image
    // that can't be told from a real pixel.
    EXPECT_EQ(getpixel(x, 32, 0), (std::array<double, 4>{0, 0, 0, 1}));
    EXPECT_EQ(bytes(x, 5, 5), (Bytes{0, 0, 0, 255}));
    const struct {
        std::vector<atom> args;
        // Two values are width and height, one value makes a square, and sizes below 1 are raised
        // to 1, so {0, -3} gives 1 x 1.
        qlong w, h;
    } cases[] = {{{L(10), L(5)}, 10, 5}, {{L(7)}, 7, 7}, {{L(0), L(-3)}, 1, 1}};
    for (const auto &c : cases) {
        t_sketch_image *y = make(c.args);
        EXPECT_EQ(y->width, c.w);
        EXPECT_EQ(y->height, c.h);
        // The width field and the surface are separate records of the same size, so both are
        // checked.
        EXPECT_EQ(jgraphics_image_surface_get_width(y->surface), c.w);
    }
    // The "size" attribute rebuilds; one value makes a square.
    std::vector<atom> size{L(6), L(3)};
    object_attr_setvalueof(x, gensym("size"), 2, size.data());
    EXPECT_EQ(jgraphics_image_surface_get_width(x->surface), 6);
    EXPECT_EQ(jgraphics_image_surface_get_height(x->surface), 3);
}

TEST_F(SketchImage, PixelsAreStoredAsGiven) {
    t_sketch_image *x = make({L(4), L(4)});
    // Components are clamped to 0 to 1 before they are stored: red 2 becomes 255 and alpha -1
    // becomes 0. Red stays 255 under alpha 0, which premultiplied storage couldn't hold.
    EXPECT_EQ(send(x, "setpixel", {L(0), L(0), F(2), F(0), F(0), F(-1)}), 0);
    EXPECT_EQ(bytes(x, 0, 0), (Bytes{255, 0, 0, 0}));
    // Half-transparent colour keeps its colour bytes.
    send(x, "setpixel", {L(1), L(0), F(0.5), F(0.25), F(1), F(0.5)});
    // Scaling by 255 drops the fraction: 0.5 gives 127.5 and is stored as 127, 0.25 gives 63.75
    // and is stored as 63.
    EXPECT_EQ(bytes(x, 1, 0), (Bytes{127, 63, 255, 127}));
    const auto back = getpixel(x, 1, 0);
    // Reading divides the stored byte by 255, so the 0.5 that was set comes back as 127 / 255,
    // about 0.498.
    EXPECT_DOUBLE_EQ(back[0], 127 / 255.0);
    EXPECT_DOUBLE_EQ(back[3], 127 / 255.0);
    // In an image 4 wide the last column is 3. Writing outside is refused with -1, whereas reading
    // outside still answers a colour.
    EXPECT_EQ(send(x, "setpixel", {L(4), L(0), F(1)}), -1);
    EXPECT_EQ(send(x, "setpixel", {L(-1), L(0), F(1)}), -1);

    // Only red and green are given here; the missing blue counts as 0 and the missing alpha as 1.
    send(x, "clear", {F(0), F(1)});
    EXPECT_EQ(bytes(x, 3, 3), (Bytes{0, 255, 0, 255}));
    send(x, "clearchannel", {S("blue"), F(0.5)});
    EXPECT_EQ(bytes(x, 2, 1), (Bytes{0, 255, 127, 255}));
    // Without arguments red goes from 0 to 255 while blue keeps its 127. Green and alpha were 255
    // already, so this check says nothing about them.
    send(x, "clearchannel");
    EXPECT_EQ(bytes(x, 2, 1), (Bytes{255, 255, 127, 255}));
    EXPECT_EQ(send(x, "clearchannel", {S("purple")}), -1);
}

// Alpha is set by distance from the key colour: 0 at the key, a ramp, then full. The arguments are
// the key's red, green and blue, then 0.1 and 0.2 for the ramp, then 0 and 1, which match the
// alphas found at its two ends. In bytes 0.1 is about 25 and 0.2 is 51, and 25 + 51 = 76 is where
// alpha is already 255.
TEST_F(SketchImage, ChromaKeyRamp) {
    t_sketch_image *x = make({L(4), L(1)});
    put(x, 0, 0, {0, 255, 0, 255});   // the key itself
    put(x, 1, 0, {38, 255, 0, 255});  // distance 38
    // The near pixels differ from the key in a single channel, so the distance can be read off
    // directly: 255 - 179 = 76.
    put(x, 2, 0, {0, 179, 0, 255});   // distance 76
    put(x, 3, 0, {255, 0, 255, 255}); // far away
    send(x, "alphachroma", {F(0), F(1), F(0), F(0.1), F(0.2), F(0), F(1)});
    EXPECT_EQ(bytes(x, 0, 0)[3], 0);
    EXPECT_EQ(bytes(x, 1, 0)[3], 64);
    EXPECT_EQ(bytes(x, 2, 0)[3], 255);
    EXPECT_EQ(bytes(x, 3, 0)[3], 255);
    EXPECT_EQ(bytes(x, 1, 0)[0], 38); // colour untouched
}

TEST_F(SketchImage, AdjustChannelAndBlendChannelClamp) {
    t_sketch_image *x = make({L(2), L(1)});
    put(x, 0, 0, {10, 20, 30, 255});
    put(x, 1, 0, {10, 20, 30, 0});
    // The first 0.5 scales and the second is added. A byte of 255 gives 127 + 127 = 254, not 255,
    // because both halves lose their fraction; a byte of 0 gives just the added 127.
    send(x, "adjustchannel", {S("alpha"), F(0.5), F(0.5)});
    EXPECT_EQ(bytes(x, 0, 0)[3], 254);
    EXPECT_EQ(bytes(x, 1, 0)[3], 127);
    EXPECT_EQ(send(x, "adjustchannel", {S("nope")}), -1);

    t_sketch_image *src = make({L(2), L(1)});
    // The source bytes, 200 and 0, lie on either side of the old value 100, so blending is tried
    // both upwards and downwards.
    put(src, 0, 0, {200, 0, 0, 255});
    put(src, 1, 0, {0, 0, 0, 255});
    // A blend above 1 would give the old byte a negative weight.
    for (double level : {2.0, -1.0, 0.5}) {
        // The pass before has changed these pixels, so they are set back for each level.
        put(x, 0, 0, {100, 0, 0, 255});
        put(x, 1, 0, {100, 0, 0, 255});
        EXPECT_EQ(send(x, "blendchannel", {O(src), F(level), S("red"), S("red"), L(0)}), 0);
        // Levels are clamped to 0 to 1: 2.0 acts as 1 and gives the source, -1.0 acts as 0 and
        // keeps the old 100. At 0.5 the results are (200 + 100) / 2 = 150 and (0 + 100) / 2 = 50.
        const int want0 = level >= 1 ? 200 : level <= 0 ? 100 : 150;
        const int want1 = level >= 1 ? 0 : level <= 0 ? 100 : 50;
        EXPECT_EQ(bytes(x, 0, 0)[0], want0) << level;
        EXPECT_EQ(bytes(x, 1, 0)[0], want1) << level;
    }
    // Invert, into another channel.
    send(x, "copychannel", {O(src), S("red"), S("green"), L(1)});
    // The source channel is named before the destination, so the source's red 200 arrives in green
    // as 255 - 200 = 55.
    EXPECT_EQ(bytes(x, 0, 0)[1], 55);
    // A number in place of the source object is refused, and so is an unknown destination channel.
    EXPECT_EQ(send(x, "copychannel", {L(3), S("red"), S("red")}), -1);
    EXPECT_EQ(send(x, "copychannel", {O(src), S("red"), S("mauve")}), -1);
}

TEST_F(SketchImage, CopyPixelsClipsAndBlends) {
    t_sketch_image *src = make({L(20), L(2)});
    // Red is ten times the column, so a copied byte tells which source column it came from.
    for (int i = 0; i < 20; ++i)
        put(src, i, 0, {i * 10, 0, 0, 255});
    t_sketch_image *x = make({L(20), L(2)});
    // The first pair places the source in this image: at -10, source column 10 lands in column 0
    // and column 19 in column 9. The zeros in the last pair don't make the copy empty.
    EXPECT_EQ(send(x, "copypixels", {O(src), L(-10), L(0), L(0), L(0), L(0), L(0)}), 0);
    EXPECT_EQ(bytes(x, 0, 0)[0], 100);
    EXPECT_EQ(bytes(x, 9, 0)[0], 190);
    EXPECT_EQ(bytes(x, 10, 0)[0], 0); // beyond the source's end: untouched
    // Beyond either image: nothing, and still 0.
    EXPECT_EQ(send(x, "copypixels", {O(src), L(30), L(0)}), 0);
    EXPECT_EQ(send(x, "copypixels", {O(src), L(0), L(0), L(25), L(0)}), 0);
    // A number as the source also answers 0 here, unlike "copychannel", which answers -1 for it.
    EXPECT_EQ(send(x, "copypixels", {L(5)}), 0);

    // Blend at half: colour halfway, the destination's alpha kept.
    t_sketch_image *dst = make({L(1), L(1)});
    put(dst, 0, 0, {0, 100, 0, 77});
    put(src, 0, 0, {200, 0, 0, 255});
    // With weight 127 out of 256, red is 200 x 127 >> 8 = 99 and green is 100 x 129 >> 8 = 50. The
    // source is 20 x 2 and the destination 1 x 1, so just the first pixel is used.
    send(dst, "blendpixels", {O(src), F(0.5)});
    EXPECT_EQ(bytes(dst, 0, 0), (Bytes{99, 50, 0, 77})); // weight (128 x 255) >> 8
    // Full alpha counts as 256: the source exactly.
    send(dst, "blendpixels", {O(src), F(1)});
    EXPECT_EQ(bytes(dst, 0, 0), (Bytes{200, 0, 0, 77}));
}

// Stand-ins for the scriptable drawing's surfaces.
struct t_fake_source {
    // The object header has to come first, because the runtime handles a pointer to this struct as
    // a pointer to an object.
    object header;
    void *obex;
    qlong fsaa;
    // Borrowed: the test that made the surface destroys it, after freeing the sources that point
    // to it.
    t_jsurface *surface;
};

// Classes last as long as the process, so one is built per name and kept. A later call with the
// same name returns the first class, whatever getter it asks for.
qorclass *fake_class(const char *name, const char *getter) {
    static std::map<std::string, qorclass *> made;
    if (made.count(name))
        return made[name];
    // The constructor only returns null because instances come from object_alloc in fake_source,
    // which doesn't go through it.
    qorclass *c = class_new(name, qor::test::M(+[](symbol *) -> void * { return nullptr; }),
                            nullptr, sizeof(t_fake_source), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, qor::test::M(+[](t_fake_source *x) { return (void *)x->surface; }), getter,
                    ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("fsaa"), gensym("long"), 0, nullptr, nullptr,
                                     offsetof(t_fake_source, fsaa)));
    // A namespace of the test's own: the real "mgraphics" class of the
    // same name must still register when its tests run in this process.
    class_register(gensym("sketch_image_test"), c);
    made[name] = c;
    return c;
}

// Sets the fields by hand, since no constructor runs. The caller frees the result.
t_fake_source *fake_source(const char *name, const char *getter, t_jsurface *surface) {
    auto *x = static_cast<t_fake_source *>(object_alloc(fake_class(name, getter)));
    x->surface = surface;
    x->fsaa = 0;
    return x;
}

TEST_F(SketchImage, FromSketchAndMgraphicsSources) {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 2);
    {
        int stride = 0;
        unsigned char *p = jgraphics_image_surface_lockpixels(s, 0, 0, 4, 2, &stride, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 4; ++i) {
                // Rows may be padded, so the row step is the stride reported by the lock and not 4
                // x 4 bytes.
                unsigned char *q = p + y * stride + i * 4;
                q[2] = (unsigned char)(i * 40 + y * 20); // red
                q[1] = 64, q[0] = 0, q[3] = 128;
            }
        jgraphics_image_surface_unlockpixels(s, p);
    }
    // "mgraphics": premultiplied colours come back unpremultiplied.
    t_fake_source *mg = fake_source("mgraphics", "get_surface_private", s);
    t_sketch_image *x = make({O(mg)});
    EXPECT_EQ(x->width, 4);
    // Dividing by alpha rounds to the nearest byte: 40 x 255 / 128 = 79.7 gives 80, and 64 x 255 /
    // 128 = 127.5 gives 128.
    EXPECT_EQ(bytes(x, 1, 0), (Bytes{80, 128, 0, 128})); // 40 and 64 at alpha 128

    // "sketch" with fsaa: half the size, each pixel the average of its block,
    // alpha fixed.
    t_fake_source *sk = fake_source("sketch", "getsurface", s);
    sk->fsaa = 1;
    t_sketch_image *y = make({O(sk)});
    EXPECT_EQ(y->width, 2);
    EXPECT_EQ(y->height, 1);
    // Pixel (1, 0) covers columns 2 and 3 of both rows, so red is 440 / 4 = 110. Green stays 64
    // although the source alpha is 128: this path doesn't unpremultiply.
    EXPECT_EQ(bytes(y, 1, 0), (Bytes{(80 + 120 + 100 + 140) / 4, 64, 0, 255}));
    // Another image is copied as it is.
    t_sketch_image *z = make({O(x)});
    EXPECT_EQ(z->width, 4);
    EXPECT_EQ(bytes(z, 1, 0), bytes(x, 1, 0));
    // Any other object copies nothing: the image keeps the size it was given.
    t_fake_source *other = fake_source("notanimage", "getsurface", s);
    t_sketch_image *w = make({O(other), L(5), L(6)});
    EXPECT_EQ(w->width, 5);
    EXPECT_EQ(bytes(w, 0, 0), (Bytes{0, 0, 0, 255}));
    // The sources aren't in the fixture's list and are freed here. The images are freed later, in
    // TearDown, when the test has already given up its surface.
    object_free(other);
    object_free(mg);
    object_free(sk);
    jgraphics_surface_destroy(s);
}

TEST_F(SketchImage, FlipSwapAndScale) {
    t_sketch_image *x = make({L(3), L(3)});
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 3; ++i)
            put(x, i, y, {i * 10 + y, 0, 0, 255});
    send(x, "flip", {L(0), L(1)});
    EXPECT_EQ(bytes(x, 2, 0)[0], 22);
    EXPECT_EQ(bytes(x, 2, 1)[0], 21); // the middle row stays
    // The first argument mirrors columns, the second rows. After both flips the corner (0, 0)
    // holds the pixel from the opposite corner.
    send(x, "flip", {L(1), L(0)});
    EXPECT_EQ(bytes(x, 0, 0)[0], 22);
    send(x, "flip"); // both back
    EXPECT_EQ(bytes(x, 2, 0)[0], 20);

    // Unequal sides make the exchange of width and height visible; the pixel at (2, 0) must move
    // to (0, 2).
    t_sketch_image *r = make({L(3), L(2)});
    put(r, 2, 0, {99, 0, 0, 255});
    EXPECT_EQ(send(r, "swapxy"), 0);
    EXPECT_EQ(r->width, 2);
    EXPECT_EQ(r->height, 3);
    EXPECT_EQ(bytes(r, 0, 2)[0], 99);

    // Sides smaller than 4 are raised to 4 by "scale", while creation allows sizes down to 1.
    EXPECT_EQ(send(x, "scale", {L(2), L(2)}), 0);
    EXPECT_EQ(x->width, 4);
    EXPECT_EQ(x->height, 4);
    // A single value changes the width and leaves the height as it is.
    EXPECT_EQ(send(x, "scale", {L(100)}), 0);
    EXPECT_EQ(x->width, 100);
    EXPECT_EQ(x->height, 4);
    EXPECT_EQ(jgraphics_image_surface_get_width(x->surface), 100);
}

TEST_F(SketchImage, HugeSizesAreRefused) {
    qor::test::PostCapture posts;
    t_sketch_image *x = make({L(5), L(5)});
    EXPECT_EQ(send(x, "scale", {L(20000), L(10)}), -1);
    EXPECT_EQ(x->width, 5);
    std::vector<atom> size{L(100000), L(3)};
    // No result is looked at for the attribute, so the refusal shows in the unchanged size and in
    // the posted text.
    object_attr_setvalueof(x, gensym("size"), 2, size.data());
    EXPECT_EQ(x->width, 5);
    EXPECT_EQ(jgraphics_image_surface_get_width(x->surface), 5);
    EXPECT_TRUE(posts.contains("too large"));
}

TEST_F(SketchImage, ReadsFilesFromTheSearchPath) {
    qor::test::TempFolder dir{"qor_sketch"};
    juce::Image image(juce::Image::ARGB, 3, 2, true);
    // The one red pixel is off the corners, so a mirrored or shifted picture would fail the byte
    // check below.
    image.setPixelAt(1, 1, juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    // The length is passed explicitly because PNG data contains zero bytes, which would cut short
    // a string built from the pointer alone.
    dir.put("pic.png", std::string(static_cast<const char *>(out.getData()), out.getDataSize()));
    std::string full = dir.full("pic.png");
    qor::test::PostCapture posts;
    t_sketch_image *x = make();
    EXPECT_EQ(send(x, "read", {S(full.c_str())}), 0);
    EXPECT_EQ(x->width, 3);
    EXPECT_EQ(bytes(x, 1, 1), (Bytes{255, 0, 0, 255}));
    // A failed read answers -1, posts the name, and leaves the picture loaded before in place.
    EXPECT_EQ(send(x, "read", {S("no_such_picture.png")}), -1);
    EXPECT_TRUE(posts.contains("sketch_image: can't find file no_such_picture.png"));
    EXPECT_EQ(x->width, 3);
    EXPECT_EQ(send(x, "read"), -1);
    // Made from a file that cannot be loaded: the size it was given.
    t_sketch_image *y = make({S("no_such_picture.png"), L(8), L(6)});
    EXPECT_EQ(y->width, 8);
    EXPECT_EQ(jgraphics_image_surface_get_height(y->surface), 6);
}

} // namespace
