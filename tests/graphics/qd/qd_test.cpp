// The legacy drawing layer: colours both ways, rectangle arithmetic, pen
// lines hanging below and to the right with their caps, clockwise arcs
// from twelve o'clock, erasing with the background, and the recording of
// polygons and regions. Pixels are read from a context's own surface.
#include "qor/object.h"
#include "qor/qd.h"

#include "graphics/context/context_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each drawing test gets its own 40 x 40 surface and a qd made on that surface's context, draws
// through qd calls, and then reads pixels back with at() and inked() or looks at the qd's own
// fields. The pen position, colours and recording state live in the qd, so the order of calls
// within a test matters. TearDown frees the qd before release() lets go of the context it was made
// on. The colour and rectangle tests work on plain values and need no fixture.
class Qd : public qor::test::ContextOnImage {
protected:
    void SetUp() override {
        make(40, 40);
        qd = qd_new(g_);
        ASSERT_NE(qd, nullptr);
    }
    void TearDown() override {
        object_free(qd);
        release();
    }
    jrgba at(int x, int y) {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface_, x, y, &c);
        return c;
    }
    // Alpha over one half counts as ink, so a faintly covered edge pixel reads as empty. The
    // negative checks rely on untouched pixels being transparent.
    bool inked(int x, int y) { return at(x, y).alpha > 0.5; }
    t_qd *qd = nullptr;
};

TEST(QdColours, LegacyComponentsConvertBothWays) {
    struct Case {
        double unit;
        uint16_t legacy;
    };
    // These fit scaling by 65535 and rounding to nearest: 0.5 gives 32767.5 and so 32768, 0.25
    // gives 16383.75 and so 16384. A unit above 1 is held at 65535 instead of wrapping.
    const Case cases[] = {{0, 0}, {1, 65535}, {0.5, 32768}, {0.25, 16384}, {1.5, 65535}};
    for (const Case &c : cases) {
        const jrgba in = {c.unit, c.unit, c.unit, 1};
        RGBColor out{};
        qd_JRGBAToRGBColor(&in, &out);
        EXPECT_EQ(out.red, c.legacy) << c.unit;
        EXPECT_EQ(out.blue, c.legacy) << c.unit;
    }
    // 32768 / 65535 is slightly over one half, hence the tolerance on blue. The legacy colour has
    // no alpha, so the result comes back opaque.
    const RGBColor white = {65535, 0, 32768};
    jrgba back{};
    qd_RGBColorToJRGBA(&white, &back);
    EXPECT_DOUBLE_EQ(back.red, 1.0);
    EXPECT_DOUBLE_EQ(back.green, 0.0);
    EXPECT_NEAR(back.blue, 0.5, 1e-4);
    EXPECT_DOUBLE_EQ(back.alpha, 1.0);
}

TEST(QdRects, ArithmeticAndConversions) {
    Rect r{};
    qd_SetRect(&r, 10, 20, 30, 50);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 50);
    qd_InsetRect(&r, 2, 3);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 23);
    EXPECT_EQ(r.right, 28);
    EXPECT_EQ(r.bottom, 47);
    // After this the rect is 10, 24, 26, 48, which gives the 16 x 24 size expected below.
    qd_OffsetRect(&r, -2, 1);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 48);

    qrect t{};
    qd_RectToTRect(&r, &t);
    EXPECT_EQ(t.x, 10);
    EXPECT_EQ(t.y, 24);
    EXPECT_EQ(t.width, 16);
    EXPECT_EQ(t.height, 24);
    // An inset moves the origin once and shrinks the size twice: width 16 - 2 * 1.5 = 13, height
    // 24 - 2 * 2 = 20.
    qd_InsetTRect(&t, 1.5, 2);
    EXPECT_EQ(t.x, 11.5);
    EXPECT_EQ(t.width, 13);
    EXPECT_EQ(t.height, 20);
    Rect back{};
    // Fractions are dropped: the left edge 11.5 becomes 11 and the right edge 24.5 becomes 24.
    qd_TRectToRect(&t, &back);
    EXPECT_EQ(back.left, 11);
    EXPECT_EQ(back.right, 24);
    // Only the size survives here. The rect still holds the previous result, so the zeros show
    // that left and top are written.
    qd_TRectToRectZero(&t, &back);
    EXPECT_EQ(back.left, 0);
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(back.right, 13);
    EXPECT_EQ(back.bottom, 20);

    const qrect box = {0, 0, 10, 10};
    EXPECT_TRUE(qd_TPtInTRect(&box, 10, 10)) << "the right and bottom edges are inside";
    EXPECT_TRUE(qd_TPtInTRect(&box, 0, 0));
    EXPECT_FALSE(qd_TPtInTRect(&box, 10.01, 5));
    EXPECT_FALSE(qd_TPtInTRect(&box, 5, -0.01));
    qrect same = box;
    EXPECT_TRUE(qd_EqualTRect(&box, &same));
    same.height = 9;
    EXPECT_FALSE(qd_EqualTRect(&box, &same));
}

TEST_F(Qd, CreationValuesAndCopiedState) {
    double x = -1, y = -1;
    qd_GetPenLoc(qd, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    jrgba c{};
    qd_GetForeJColor(qd, &c);
    EXPECT_EQ(c.alpha, 1);
    qd_GetOpJColor(qd, &c);
    EXPECT_EQ(c.alpha, 0);
    EXPECT_EQ(qd->q_penwidth, 1);

    qd_MoveTo(qd, 3, 4);
    qd_PenSize(qd, 5, 6);
    // Any non-null pointer would do here; it only has to differ from the null that the copy must
    // keep.
    qd->q_word3 = qd;
    t_qd *other = qd_new(nullptr);
    qd_copystate(other, qd);
    EXPECT_EQ(other->q_penx, 3);
    EXPECT_EQ(other->q_penheight, 6);
    EXPECT_EQ(other->q_g, nullptr) << "the context stays its own";
    EXPECT_EQ(other->q_word3, nullptr) << "and so does the third word";
    object_free(other);
}

TEST_F(Qd, LinesHangByHalfThePenWithSquareOrRoundCaps) {
    qd_PenSize(qd, 2, 2);
    // The pen starts at (0, 0) and both ends shift by half its size. The centre line at y = 1 then
    // covers rows 0 and 1, which leaves row 2 clear.
    qd_LineTo(qd, 10, 0);
    // From (1, 1) to (11, 1), 2 wide, square caps one pixel past each end.
    EXPECT_TRUE(inked(0, 0));
    EXPECT_TRUE(inked(0, 1));
    EXPECT_TRUE(inked(11, 1));
    EXPECT_FALSE(inked(12, 1));
    EXPECT_FALSE(inked(5, 2));
    EXPECT_EQ(jgraphics_get_line_cap(g_), JGRAPHICS_LINE_CAP_SQUARE);
    double x = 0, y = 0;
    // The reported position is the one asked for, 10, without the half-pen shift used for drawing.
    qd_GetPenLoc(qd, &x, &y);
    EXPECT_EQ(x, 10);
    qd_MoveTo(qd, 0, 20);
    // A diagonal takes the round cap. Shifted by 1 it runs from (1, 21) to (11, 31), straight
    // through the probed (6, 26).
    qd_LineTo(qd, 10, 30);
    EXPECT_EQ(jgraphics_get_line_cap(g_), JGRAPHICS_LINE_CAP_ROUND);
    EXPECT_TRUE(inked(6, 26));
}

TEST_F(Qd, ArcsRunClockwiseFromTwelve) {
    Rect r{};
    // The centre is (20, 20), so each of the four probes sits in a different quarter, well within
    // the radius of 20.
    qd_SetRect(&r, 0, 0, 40, 40);
    qd_PaintArc(qd, &r, 0, 90);
    EXPECT_TRUE(inked(30, 10)) << "twelve to three";
    EXPECT_FALSE(inked(10, 10));
    EXPECT_FALSE(inked(30, 30));
    EXPECT_FALSE(inked(10, 30));
}

TEST_F(Qd, EraseRectPaintsTheBackgroundAndLeavesTheForegroundAsSource) {
    const RGBColor red = {65535, 0, 0}, blue = {0, 0, 65535};
    qd_RGBForeColor(qd, &red);
    qd_RGBBackColor(qd, &blue);
    Rect r{};
    qd_SetRect(&r, 0, 0, 10, 10);
    qd_EraseRect(qd, &r);
    // No colour is set between the erase and this paint, so red here shows that erasing did not
    // leave the background as the source.
    qd_SetRect(&r, 20, 0, 30, 10);
    qd_PaintRect(qd, &r);
    EXPECT_EQ(at(5, 5).blue, 1);
    EXPECT_EQ(at(25, 5).red, 1);
    EXPECT_EQ(at(25, 5).blue, 0);
}

TEST_F(Qd, RecordingBuildsOutlinesInsteadOfDrawing) {
    qd_OpenRgn(qd);
    qd_OpenPoly(qd); // already recording: nothing changes
    EXPECT_EQ(qd->q_recording, 2);
    qd_MoveTo(qd, 5, 5);
    qd_LineTo(qd, 35, 5);
    qd_LineTo(qd, 35, 35);
    qd_LineTo(qd, 5, 35);
    EXPECT_FALSE(inked(20, 5)) << "nothing drawn while recording";
    // Closing the kind that is not being recorded returns null and must not end the region.
    EXPECT_EQ(qd_ClosePoly(qd), nullptr);
    EXPECT_EQ(qd->q_recording, 2) << "the region still records";
    t_jpath *rgn = qd_CloseRgn(qd);
    ASSERT_NE(rgn, nullptr);
    EXPECT_EQ(qd->q_recording, 0);
    EXPECT_EQ(qd_CloseRgn(qd), nullptr);
    // The outline has no line back to (5, 5); painting fills it all the same. Painting does not
    // consume the path, which the test still has to dispose of.
    qd_PaintRgn(qd, rgn);
    EXPECT_TRUE(inked(30, 10));
    EXPECT_FALSE(inked(2, 2));
    qd_DisposeRgn(rgn);
}

} // namespace
