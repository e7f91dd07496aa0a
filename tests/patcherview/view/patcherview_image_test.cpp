// Images of a view without a window: the zoom an export draws at for each
// resolution (whole steps of 72 dots per inch, never below 1), what part
// of the patcher it shows (area, given boxes, selection, everything), the
// view's zoom, scroll position and selection untouched by any picture,
// and the PNG file: its size, its recorded resolution read from the bytes,
// and the refusal of a picture too large, which keeps the old file.
#include "tests/patcher/patcher_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/patcherview_export.h"
#include "patcherview/view/patcherview_image.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/sysmem.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

struct Size {
    long width, height;
    bool operator==(const Size &) const = default;
};

// The surface's size, and the surface destroyed; {-1, -1} for none.
Size size_of(t_jsurface *s) {
    if (!s)
        return {-1, -1};
    // Both sides are read before the surface is destroyed, as it cannot be asked afterwards.
    const Size size{jgraphics_image_surface_get_width(s), jgraphics_image_surface_get_height(s)};
    jgraphics_surface_destroy(s);
    return size;
}

// Lets a failed comparison print the sizes as numbers instead of raw bytes.
std::ostream &operator<<(std::ostream &o, const Size &s) {
    return o << s.width << " x " << s.height;
}

// Each byte goes through uint8_t first: a plain char may be signed, and a byte of 0x80 or more
// would then fill the upper bits with ones. The caller makes sure that four bytes are there.
uint32_t big_endian(const std::string &b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// What a PNG file's bytes say: its size from IHDR and the pixels per
// metre and unit of its pHYs chunk (-1 when it has none).
struct PngFacts {
    long width = -1, height = -1, ppm_x = -1, ppm_y = -1, unit = -1;
};

PngFacts read_png(const std::string &b) {
    PngFacts f;
    // 33 bytes are the 8 of the signature and the whole IHDR chunk: length, type, 13 bytes of data
    // and checksum. Anything shorter or different leaves every fact at -1.
    if (b.size() < 33 || b.compare(1, 3, "PNG") != 0 || b.compare(12, 4, "IHDR") != 0)
        return f;
    f.width = big_endian(b, 16), f.height = big_endian(b, 20);
    // Walks the chunks from just after the signature. Each has 12 bytes around its data (length,
    // type, checksum), and the loop stops when fewer than that remain.
    for (size_t at = 8; at + 12 <= b.size();) {
        const uint32_t length = big_endian(b, at);
        // The data holds two 4-byte numbers and the unit byte at offset 16 of the chunk, so 17
        // bytes must be present before they are read.
        if (b.compare(at + 4, 4, "pHYs") == 0 && length == 9 && at + 17 <= b.size()) {
            f.ppm_x = big_endian(b, at + 8), f.ppm_y = big_endian(b, at + 12);
            f.unit = uint8_t(b[at + 16]);
        }
        at += 12 + size_t(length);
    }
    return f;
}

// Owns the views a test makes, so several patchers can each have one, and reaches past the public
// calls to the canvas for selection and size.
class PatcherViewImage : public PatcherTest {
protected:
    void TearDown() override {
        // The views go before the base class tears down, while the patchers they show still exist.
        for (object *v : views_)
            object_free(v);
        PatcherTest::TearDown();
    }
    object *view_of(object *p, int w = 320, int h = 200) {
        views_.push_back(qor::test::headless_view(p));
        // No window gives the canvas a size, so it is set by hand.
        canvas(views_.back())->setSize(w, h);
        return views_.back();
    }
    static PatcherComponent *canvas(object *v) {
        return reinterpret_cast<patcherview *>(v)->v_component;
    }
    object *box_at(object *p, double x, double y, double w, double h) {
        TestBox *b = box(p);
        const qrect r{x, y, w, h};
        jbox_set_patching_rect(&b->b.b_ob, &r);
        return &b->b.b_ob;
    }
    static std::vector<object *> selected(object *v) { return canvas(v)->getSelectedBoxes(); }
    // Replaces the whole selection; an empty list passes a count of 0 and so selects nothing.
    static void select(object *v, std::vector<object *> boxes) {
        std::vector<atom> atoms(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&atoms[i], boxes[i]);
        canvas(v)->setSelectedBoxes(long(atoms.size()), atoms.data());
    }
    MessageThreadForTest message_thread_;
    std::vector<object *> views_;
};

TEST_F(PatcherViewImage, ExportsZoomByWholeStepsOf72DotsPerInch) {
    object *p = patcher();
    box_at(p, 10, 10, 40, 20);
    object *v = view_of(p);
    // With a fixed area of 50 by 40, the surface's size shows the zoom directly.
    const qrect area{0, 0, 50, 40};
    struct Case {
        qlong dpi;
        // The whole part of dpi / 72, at least 1: 143 / 72 = 1.99 gives 1, 300 / 72 = 4.17 gives 4
        // and so a picture of 200 by 160.
        double zoom;
    } cases[] = {
        // Below one step the picture keeps its canvas size; 0 and less
        // take the preference, 72 when none is set.
        {-5, 1.0}, {0, 1.0},   {1, 1.0},   {50, 1.0},  {71, 1.0},  {72, 1.0},  {100, 1.0},
        {143, 1.0}, {144, 2.0}, {150, 2.0}, {200, 2.0}, {216, 3.0}, {300, 4.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        // The zoom function is asked about real resolutions alone; the rows of 0 and less go
        // through the export, which replaces them first.
        if (c.dpi >= 1)
            EXPECT_EQ(qor::patcherview_export_zoom(c.dpi), c.zoom);
        const Size got = size_of(patcherview_getexportimagesurface_ex(v, c.dpi, 0, nullptr, 0, 0, area));
        EXPECT_EQ(got, (Size{long(50 * c.zoom), long(40 * c.zoom)}));
    }
    EXPECT_EQ(patcherview_get_zoomfactor(v), 1.0) << "the user's zoom is back";
}

TEST_F(PatcherViewImage, TheExportShowsTheAreaElseTheBoxesElseTheSelectionElseEverything) {
    // Each source gives a size of its own, so the size tells which was used: this box 40 by 20,
    // the next 30 by 30, and both together from (10, 10) to (130, 80), which is 120 by 70.
    object *p = patcher();
    object *a = box_at(p, 10, 10, 40, 20);
    object *b = box_at(p, 100, 50, 30, 30);
    object *v = view_of(p);
    atom given[1];
    atom_setobj(given, b);
    struct Case {
        const char *what;
        qrect area;
        qlong count;
        std::vector<object *> selection;
        Size size;
    } cases[] = {
        {"the area over everything else", {0, 0, 20, 16}, 1, {a}, {20, 16}},
        {"an area without height is none", {0, 0, 20, 0}, 1, {a}, {30, 30}},
        {"the given box, not the selection", {}, 1, {a}, {30, 30}},
        {"the selection", {}, 0, {a}, {40, 20}},
        {"everything when nothing is selected", {}, 0, {}, {120, 70}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        select(v, c.selection);
        // The given box is passed in every case; a count of 0 is what makes the export ignore it.
        EXPECT_EQ(size_of(patcherview_getexportimagesurface_ex(v, 72, c.count, given, 0, 0, c.area)),
                  c.size);
        EXPECT_EQ(selected(v), c.selection) << "the selection is left as it was";
    }
    EXPECT_EQ(size_of(patcherview_getexportimagesurface_ex(nullptr, 72, 0, nullptr, 0, 0, {})),
              (Size{-1, -1}));
}

TEST_F(PatcherViewImage, PicturesLeaveZoomScrollPositionAndSelectionAsTheyWere) {
    object *p = patcher();
    object *a = box_at(p, 10, 10, 40, 20);
    box_at(p, 900, 700, 30, 30); // room to scroll
    object *loose = box_at(p, 50, 50, 10, 10);
    object *v = view_of(p, 200, 150);
    // None of the pictures below is drawn at 1.5, so a zoom left behind by one of them would show.
    ASSERT_EQ(patcherview_set_zoomfactor(v, 1.5), QERR_NONE);
    PatcherViewport *viewport = canvas(v)->getViewport();
    viewport->setViewPosition(viewport->getViewPositionX() + 37, viewport->getViewPositionY() + 23);
    // Read back rather than computed, because the viewport may limit the position it was asked
    // for.
    const int left = viewport->getViewPositionX(), top = viewport->getViewPositionY();
    select(v, {a});

    using Zoomed = void *(*)(object *, qrect *, double);
    // This method takes a double, so it is fetched and called through its full signature instead
    // of through object_method like the others.
    const auto zoomed = reinterpret_cast<Zoomed>(object_getmethod(v, gensym("getzoomedimage")));
    ASSERT_NE(zoomed, nullptr);
    qrect rect{10, 10, 40, 20};
    qrect box_size{0, 0, 40, 20};
    struct Case {
        const char *what;
        // A function, not a surface, so that each picture is taken inside the loop, right before
        // the view's state is checked.
        std::function<void *()> take;
        Size size;
    } cases[] = {
        {"getimage at zoom 1",
         [&] { return object_method(v, gensym("getimage"), &rect); }, {40, 20}},
        {"getzoomedimage at 3", [&] { return zoomed(v, &rect, 3.0); }, {120, 60}},
        {"getzoomedimage refuses zoom 0", [&] { return zoomed(v, &rect, 0.0); }, {-1, -1}},
        {"getboximage at 4", [&] { return object_method(v, gensym("getboximage"), a, &box_size); },
         {160, 80}},
        {"getboximage of a box of another patcher",
         [&] { return object_method(v, gensym("getboximage"), v, &box_size); }, {-1, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(size_of(static_cast<t_jsurface *>(c.take())), c.size);
        // Checked after the refused pictures too: an early return must leave the view just as
        // untouched.
        EXPECT_EQ(patcherview_get_zoomfactor(v), 1.5);
        EXPECT_EQ(viewport->getViewPositionX(), left);
        EXPECT_EQ(viewport->getViewPositionY(), top);
        EXPECT_EQ(selected(v), std::vector<object *>{a});
    }
    (void)loose;
}

TEST_F(PatcherViewImage, TheFileRecordsTheResolutionItWasAskedFor) {
    TempFolder folder("qor_view_export");
    object *p = patcher();
    box_at(p, 10, 10, 40, 20);
    object *v = view_of(p);
    // Left, top, width and height, in the patcher's units.
    const double region[4] = {0, 0, 50, 40};
    struct Case {
        qlong dpi;
        // The width follows the whole-step zoom, while the recorded resolution follows the number
        // asked for: 216 gives 50 * 3 = 150 pixels and 216 / 0.0254 = 8503.9, rounded to 8504.
        long width, ppm;
    } cases[] = {
        {150, 100, 5906}, // 150 / 0.0254, rounded
        {72, 50, 2835},
        {50, 50, 1969}, // below one step: canvas size, the resolution as asked
        {216, 150, 8504},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        const std::string file = folder.full("at" + std::to_string(c.dpi) + ".png");
        ASSERT_EQ(patcherview_doexportimage(v, file.c_str(), c.dpi, region), QERR_NONE);
        const PngFacts f = read_png(folder.text("at" + std::to_string(c.dpi) + ".png"));
        EXPECT_EQ(f.width, c.width);
        // The region's proportions carry over: 100 pixels wide means 80 high.
        EXPECT_EQ(f.height, c.width * 40 / 50);
        EXPECT_EQ(f.ppm_x, c.ppm);
        EXPECT_EQ(f.ppm_y, c.ppm);
        EXPECT_EQ(f.unit, 1) << "metres";
    }
}

TEST_F(PatcherViewImage, APictureTooLargeIsRefusedAndTheOldFileStays) {
    TempFolder folder("qor_view_export");
    object *p = patcher();
    box_at(p, 10, 10, 400, 300);
    object *v = view_of(p);
    // Any text will do as the old file, since the check is that its bytes are still the same.
    folder.put("old.png", "the old image");
    PostCapture posts;
    const std::string file = folder.full("old.png");
    // 400 units at zoom 1,388 is far past what a picture may hold.
    EXPECT_NE(patcherview_doexportimage(v, file.c_str(), 100000, nullptr), QERR_NONE);
    // The zoom is 100000 / 72 = 1388 in whole steps, so the sides are 400 * 1388 = 555200 and 300
    // * 1388 = 416400.
    EXPECT_TRUE(posts.contains("export image: 555200 by 416400 pixels is too large"));
    EXPECT_EQ(folder.text("old.png"), "the old image");
    // Listing the whole folder would also reveal a partly written or temporary file beside the old
    // one.
    EXPECT_EQ(folder_tree(folder.dir), std::set<std::string>{"old.png"}) << "no leftover";
    // The limit is on each side: 16,384 pixels pass, one more does not.
    object *wide = patcher();
    box_at(wide, 0, 0, 8192, 10);
    object *u = view_of(wide);
    // 144 dots per inch draws at zoom 2, so 8192 becomes 16384 and the extra half unit makes it
    // 16385.
    const qrect edge{0, 0, 8192, 10}, past{0, 0, 8192.5, 10};
    EXPECT_EQ(size_of(patcherview_getexportimagesurface_ex(u, 144, 0, nullptr, 0, 0, edge)),
              (Size{16384, 20}));
    EXPECT_EQ(size_of(patcherview_getexportimagesurface_ex(u, 144, 0, nullptr, 0, 0, past)),
              (Size{-1, -1}));
    // An empty patcher writes nothing and says so.
    object *empty = patcher();
    object *w = view_of(empty);
    // Drops the message of the refused picture, so the check below sees what this export posts.
    posts.clear();
    EXPECT_NE(patcherview_doexportimage(w, folder.full("none.png").c_str(), 72, nullptr), QERR_NONE);
    EXPECT_TRUE(posts.contains("export image: nothing to do since patcher is empty"));
    // The refusal has to come before the file is created, or an empty one would be left behind.
    EXPECT_FALSE(std::filesystem::exists(folder.full("none.png")));
}

} // namespace
