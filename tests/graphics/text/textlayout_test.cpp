// Text layouts: laying out in a rect (empty rects, the first baseline,
// wrapping, cutting, block placement), measuring, character boxes, and
// drawing: ink inside the character boxes, the justifications placing it
// at the rect's edges and centre, and the colour through the context.
#include "graphics/context/ink.h"
#include "graphics/context/context_fixture.h"
#include "graphics/path/path_record.h"

#include "qor/jgraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Lays text out with one font and checks it first by numbers, then by pixels. The fixture owns a
// layout and a font and releases both. Its methods wrap the calls the tests share: text goes in
// through a rectangle, then line counts and character boxes come out. The drawing tests add a
// surface, draw the same layout on it and compare the ink with those boxes or with the rectangle.
struct Layout {
    t_jtextlayout *l = jtextlayout_create();
    t_jfont *font = jfont_create("DejaVu Sans", JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    ~Layout() {
        jtextlayout_destroy(l);
        jfont_destroy(font);
    }
    // Justification and flags are taken as plain integers and cast here, so a test can pass a
    // number or a named constant.
    void set(const char *text, double x, double y, double w, double h, int just, int flags = 0) {
        jtextlayout_set(l, text, font, x, y, w, h, t_jgraphics_text_justification(just),
                        t_jgraphics_textlayout_flags(flags));
    }
    // The range starts at character 0, and a count of -1 means up to the end. The result starts at
    // -1, so an unwritten count differs from a layout of zero lines.
    int lines() {
        int n = -1;
        jtextlayout_measuretext(l, 0, -1, 1, nullptr, nullptr, &n);
        return n;
    }
    // A refused index is recorded as a failure but does not stop the test, which goes on with a
    // zeroed rectangle.
    qrect box(qlong i) {
        qrect r{};
        EXPECT_EQ(jtextlayout_getcharbox(l, i, &r), QERR_NONE);
        return r;
    }
    double ascent() {
        t_jgraphics_font_extents e;
        jfont_extents(font, &e);
        return e.ascent;
    }
};

TEST(TextLayout, AnEmptyRectLeavesAnEmptyLayout) {
    Layout t;
    // The layout is filled first, so the zero counts that follow show that an empty rectangle
    // clears the old text. One side of zero is enough.
    t.set("some text", 0, 0, 100, 100, 1);
    ASSERT_GT(jtextlayout_getnumchars(t.l), 0);
    for (auto [w, h] : {std::pair{100.0, 0.0}, {0.0, 100.0}}) {
        t.set("some text", 0, 0, w, h, 1);
        EXPECT_EQ(jtextlayout_getnumchars(t.l), 0);
        EXPECT_EQ(t.lines(), 0);
    }
    double w = -1, h = -1;
    int n = -1;
    // A wrap width of 0 is answered, not ignored: the three outputs change from -1 to 0.
    jfont_text_measuretext_wrapped(t.font, "some text", 0, 1, &w, &h, &n);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(n, 0);
}

TEST(TextLayout, WrappedTextHangsFromTheTopAndCountsItsLines) {
    Layout t;
    // A width of 50 holds either word but not both, which forces the break at the space.
    t.set("first second", 3.4, 10, 50, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT);
    EXPECT_EQ(t.lines(), 2);
    const qrect first = t.box(0);
    // The baseline is what gets rounded, not the top of the box. With an ascent of 11.3 the
    // baseline would go from 21.3 to 21, and the box would start at 9.7.
    EXPECT_DOUBLE_EQ(first.y + t.ascent(), jgraphics_round(10 + t.ascent()));
    EXPECT_DOUBLE_EQ(first.x, 3); // the left edge rounded
    const qrect last = t.box(jtextlayout_getnumchars(t.l) - 1);
    EXPECT_GT(last.y, first.y);
    double w = 0, h = 0;
    int n = 0;
    jfont_text_measuretext_wrapped(t.font, "first second", 50, 1, &w, &h, &n);
    EXPECT_EQ(n, 2);
    EXPECT_LE(w, 50);
    // The wrapped height runs from the top of the first line to the bottom of the last.
    EXPECT_NEAR(h, last.y + last.height - first.y, 0.01);
}

TEST(TextLayout, TrailingWhitespaceCountsOnlyWhenAsked) {
    Layout t;
    // Text set without a rectangle has no place to hang from, so its baseline is y 0 and its boxes
    // begin at minus the ascent.
    jtextlayout_settext(t.l, "ab   ", t.font);
    double with = 0, without = 0;
    jtextlayout_measuretext(t.l, 0, -1, 1, &with, nullptr, nullptr);
    jtextlayout_measuretext(t.l, 0, -1, 0, &without, nullptr, nullptr);
    EXPECT_GT(with, without + 5);
    double part = 0;
    jtextlayout_measuretext(t.l, 1, 1, 0, &part, nullptr, nullptr); // "b" alone
    EXPECT_NEAR(part, t.box(1).width, 0.01);
    EXPECT_EQ(t.box(0).y, -t.ascent()); // baseline at 0
}

TEST(TextLayout, SingleLineIsCutAtTheWidthWithDotsWhenAsked) {
    Layout t;
    const char *text = "a rather long line that cannot fit";
    // The dots are separate '.' characters that belong to the layout and are counted with the
    // rest, so the last character can be checked directly. The total is still below the length of
    // the text.
    t.set(text, 0, 0, 60, 30, 1, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    const qlong n = jtextlayout_getnumchars(t.l);
    ASSERT_GT(n, 3);
    EXPECT_LT(n, qlong(std::strlen(text)));
    qlong c = 0;
    ASSERT_EQ(jtextlayout_getchar(t.l, n - 1, &c), QERR_NONE);
    EXPECT_EQ(c, '.');
    EXPECT_EQ(t.lines(), 1);
    // The text has no full stop of its own, so a '.' at the end could come from nothing but an
    // added ellipsis. Without that flag the line is simply cut.
    t.set(text, 0, 0, 60, 30, 1, JGRAPHICS_TEXTLAYOUT_NOWRAP);
    ASSERT_EQ(jtextlayout_getchar(t.l, jtextlayout_getnumchars(t.l) - 1, &c), QERR_NONE);
    EXPECT_NE(c, '.');
    EXPECT_EQ(t.lines(), 1);
}

TEST(TextLayout, QueriesRefuseNullAndIndexesOutside) {
    Layout t;
    jtextlayout_settext(t.l, "ab", t.font);
    qrect r;
    qlong c = 0;
    EXPECT_EQ(jtextlayout_getcharbox(t.l, 0, nullptr), QERR_GENERIC);
    EXPECT_EQ(jtextlayout_getcharbox(nullptr, 0, &r), QERR_GENERIC);
    // With two characters the valid indexes are 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(jtextlayout_getcharbox(t.l, 2, &r), QERR_GENERIC);
    EXPECT_EQ(jtextlayout_getchar(t.l, 0, nullptr), QERR_GENERIC);
    EXPECT_EQ(jtextlayout_getchar(nullptr, 0, &c), QERR_GENERIC);
    ASSERT_EQ(jtextlayout_getchar(t.l, 1, &c), QERR_NONE);
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(jtextlayout_getnumchars(nullptr), 0);
    // A null layout still gives a path, an empty one, and the caller has to destroy it like any
    // other.
    t_jpath *empty = jtextlayout_createpath(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(jgraphics_juce_path_from_path(empty).isEmpty());
    jgraphics_path_destroy(empty);
    t_jpath *outlines = jtextlayout_createpath(t.l);
    EXPECT_FALSE(jgraphics_juce_path_from_path(outlines).isEmpty());
    jgraphics_path_destroy(outlines);
    jtextlayout_destroy(nullptr);
}

class TextLayoutInk : public qor::test::ContextOnImage {
protected:
    // The pixel loops below run over exactly this size, so the two must change together.
    void SetUp() override { make(200, 60); }
};

// Every pixel with ink lies in a character box (antialiasing may reach
// one pixel past it).
TEST_F(TextLayoutInk, InkLiesInsideTheCharacterBoxes) {
    Layout t;
    // The width of 120 makes the text wrap, so boxes on more than one line are tested, and letters
    // such as "j", "Q" and "q" put ink below the baseline.
    t.set("Quick brown fox jumps; Wq.", 4, 3, 120, 55, 1);
    ASSERT_GE(t.lines(), 2);
    jtextlayout_draw(t.l, g_);
    juce::RectangleList<int> boxes;
    for (qlong i = 0; i < jtextlayout_getnumchars(t.l); i++) {
        const qrect b = t.box(i);
        // Boxes have fractional edges, so each is rounded outwards to whole pixels before the
        // extra pixel is added.
        boxes.add(juce::Rectangle<double>(b.x, b.y, b.width, b.height)
                      .getSmallestIntegerContainer()
                      .expanded(1));
    }
    int inked = 0;
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 200; x++)
            if (qor::test::alpha_at(surface_, x, y) > 0) {
                inked++;
                EXPECT_TRUE(boxes.containsPoint({x, y})) << x << "," << y;
            }
    // Guards the loop above, which would pass without a single check if nothing had been drawn.
    EXPECT_GT(inked, 100);
}

TEST_F(TextLayoutInk, JustificationPlacesTheInkAtTheEdgesAndCentre) {
    Layout t;
    // The rectangle runs from x 20 to 180, so centred ink must have its middle near 100.
    const double x = 20, width = 160;
    const struct {
        int just;
        const char *what;
    } cases[] = {{JGRAPHICS_TEXT_JUSTIFICATION_LEFT, "left"},
                 {JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED, "centred"},
                 {JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, "centred both ways"},
                 {JGRAPHICS_TEXT_JUSTIFICATION_RIGHT, "right"}};
    for (const auto &c : cases) {
        // A fresh surface for each case, since ink left by the one before would widen the bounds
        // being measured.
        make(200, 60);
        t.set("HIH", x, 5, width, 50, c.just);
        jtextlayout_draw(t.l, g_);
        const auto ink = qor::test::inked(surface_, 40);
        ASSERT_FALSE(ink.isEmpty()) << c.what;
        // "H" keeps a side bearing of a pixel or two between box and ink.
        if (c.just == JGRAPHICS_TEXT_JUSTIFICATION_LEFT)
            EXPECT_NEAR(ink.getX(), x, 2.5) << c.what;
        else if (c.just == JGRAPHICS_TEXT_JUSTIFICATION_RIGHT)
            EXPECT_NEAR(ink.getRight(), x + width, 2.5) << c.what;
        else
            EXPECT_NEAR(ink.getX() + ink.getWidth() / 2.0, x + width / 2, 1.0) << c.what;
        if (c.just == JGRAPHICS_TEXT_JUSTIFICATION_CENTERED) {
            // The middle of the rectangle is y 30. The tolerance is wide because capitals have no
            // descenders, so their ink sits off the middle of the line's full height.
            EXPECT_NEAR(ink.getY() + ink.getHeight() / 2.0, 5 + 25, 4.0) << c.what;
        }
    }
}

TEST_F(TextLayoutInk, DrawsInItsColourThroughTheContextsColourOffset) {
    Layout t;
    t.set("HHHH", 4, 4, 190, 50, 1);
    const jrgba red{1, 0, 0, 1};
    jtextlayout_settextcolor(t.l, &red);
    // The offset is added to the layout's own colour: red (1, 0, 0) plus (0, 0, 1) gives (1, 0,
    // 1), read back as bytes 255, 0, 255.
    jgraphics_translate_source_rgba(g_, 0, 0, 1, 0); // blue added to colours
    jtextlayout_draw(t.l, g_);
    const auto ink = qor::test::inked(surface_, 254);
    ASSERT_FALSE(ink.isEmpty());
    // The left stem of the first "H" reaches the top left corner of the ink, so that pixel carries
    // the text colour.
    const auto b = qor::test::bytes_at(surface_, ink.getX(), ink.getY());
    EXPECT_EQ(b.red, 255);
    EXPECT_EQ(b.green, 0);
    EXPECT_EQ(b.blue, 255);
}

TEST_F(TextLayoutInk, DrawFollowsTheUserMatrix) {
    Layout t;
    t.set("HHH", 0, 0, 100, 30, 1);
    // The layout's rectangle stays at the origin and just the context moves, so ink starting at
    // 80, 20 or beyond shows that the matrix was applied when drawing.
    jgraphics_translate(g_, 80, 20);
    jtextlayout_draw(t.l, g_);
    const auto ink = qor::test::inked(surface_, 40);
    EXPECT_GE(ink.getX(), 80);
    EXPECT_GE(ink.getY(), 20);
}

} // namespace
