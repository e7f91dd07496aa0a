// What the application's look draws, read from images: pixels the look's
// numbers fix (menu panels and separators, icons at 0.3 opacity, button
// outlines and their alpha, scroll bar thumbs, tab lines, sort triangles,
// header gradients, disclosure triangles, row icons) against colours and
// coordinates the tests work out from those numbers.
#include "graphics/lookandfeel/qor_look_and_feel.h"

#include "look_test_theme.h"

namespace qor::test {
namespace {

// Ink colours that differ from the theme's, so a pixel matching one of them came from the colour
// the test handed in. This red is (220, 0, 0), not the toolkit's juce::Colours::red.
const juce::Colour white = juce::Colours::white, red(220, 0, 0), green(0, 160, 0);

// Style 2 is the one the tests below expect to have square, outlined panels, icons at the margin
// and no ticks.
struct SquareMenus : QorLookAndFeel {
    SquareMenus() { menu_style_ = 2; }
};

// The fade-out time is all that differs from the plain look, so the scroll bar test's fading cases
// rest on drawScrollbar choosing its thumb by this value.
struct FadingBars : QorLookAndFeel {
    int getScrollbarFadeOutTime() override { return 700; }
};

// Paints on an opaque ground, so a pixel read back is ink already mixed with the background and is
// compared with blend(ground, ink, coverage).
template <class Paint> juce::Image drawn(int w, int h, juce::Colour background, Paint paint) {
    juce::Image image = opaque_image(w, h, background);
    juce::Graphics g(image);
    paint(g);
    return image;
}

// Paints on a fully transparent image. A pixel's alpha is then coverage times opacity, and alpha 0
// proves that nothing was drawn there, which an opaque ground could not show for ink of its own
// colour.
template <class Paint> juce::Image drawn_clear(int w, int h, Paint paint) {
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    paint(g);
    return image;
}

// Pixels that differ between two images of one size, as their bounds.
juce::Rectangle<int> difference(const juce::Image &a, const juce::Image &b) {
    // Stays empty when the images are equal, which several tests use as "nothing was drawn". The
    // comparison is exact, so faint antialiased edges count too. Differences at (3, 4) and (7, 2)
    // give x 3, y 2, width 5, height 3.
    juce::Rectangle<int> found;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                found = found.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                        : found.getUnion({x, y, 1, 1});
    return found;
}

TEST_F(LookTest, MenuPanelsRoundedOrSquareAndOutlined) {
    // The tolerance of 1 in the checks below absorbs rounding: ARGB images store colours
    // multiplied by alpha, and reading a pixel back divides by it again.
    const juce::Colour fill = juce::Colour(198, 198, 198).withAlpha(0.95f);
    QorLookAndFeel rounded;
    const juce::Image r = drawn_clear(40, 30, [&](juce::Graphics &g) {
        rounded.drawPopupMenuBackground(g, 40, 30);
    });
    EXPECT_TRUE(near(r.getPixelAt(20, 15), fill, 1));
    EXPECT_TRUE(near(r.getPixelAt(3, 0), fill, 1)); // the top edge past the corner
    // With radius 3 the arc's centre is (3, 3), and the corner pixel's middle (0.5, 0.5) lies
    // about 3.5 from it, mostly outside. The full fill would have alpha 242, so a value under 100
    // shows the corner is cut.
    EXPECT_LT(r.getPixelAt(0, 0).getAlpha(), 100);  // corner 3
    EXPECT_LT(r.getPixelAt(39, 29).getAlpha(), 100);

    SquareMenus square;
    // The outline takes the menu's text colour, so setting that to red tells the outline from the
    // grey fill.
    square.setColour(juce::PopupMenu::textColourId, red);
    const juce::Image s = drawn_clear(40, 30, [&](juce::Graphics &g) {
        square.drawPopupMenuBackground(g, 40, 30);
    });
    // Two opposite corners and a point on the top and left edges. A fully red corner pixel rules
    // out rounding, and fill at (1, 1) just below shows that the outline is one pixel wide.
    for (auto p : {juce::Point<int>(0, 0), {39, 29}, {20, 0}, {0, 15}})
        EXPECT_TRUE(near(s.getPixelAt(p.x, p.y), red, 1)) << p.toString();
    EXPECT_TRUE(near(s.getPixelAt(1, 1), fill, 1));
    EXPECT_TRUE(near(s.getPixelAt(20, 15), fill, 1));
}

// Height 11 puts the separator's middle on a pixel's middle: row 5 gets
// black at 0x33, row 6 white at 0x66, from x = 5.5 to w - 5.5.
TEST_F(LookTest, MenuSeparatorIsADarkAndALightLine) {
    QorLookAndFeel look;
    const juce::Colour grey(128, 128, 128);
    const juce::Image image = drawn(100, 11, grey, [&](juce::Graphics &g) {
        // The first flag after the area marks a separator. The text is passed to show that a
        // separator ignores it: the rows beside the two lines must keep the plain grey.
        look.drawPopupMenuItem(g, {0, 0, 100, 11}, true, true, false, false, false, "ignored", "",
                               nullptr, nullptr);
    });
    // 0x33 is 51 of 255, a fifth, which takes grey 128 down to about 102; 0x66 is two fifths and
    // takes it up to about 179.
    const juce::Colour dark = blend(grey, juce::Colours::black, 0x33 / 255.0f);
    const juce::Colour light = blend(grey, white, 0x66 / 255.0f);
    // Columns 6 and 93 are the first and last that the lines cover whole. Columns 5 and 94 are
    // half covered and left out, while 4 and 95 below must be untouched.
    for (int x : {6, 50, 93}) {
        EXPECT_TRUE(near(image.getPixelAt(x, 5), dark)) << x;
        EXPECT_TRUE(near(image.getPixelAt(x, 6), light)) << x;
        EXPECT_EQ(image.getPixelAt(x, 4), grey) << x;
        EXPECT_EQ(image.getPixelAt(x, 7), grey) << x;
    }
    EXPECT_EQ(image.getPixelAt(4, 5), grey);
    EXPECT_EQ(image.getPixelAt(95, 5), grey);
}

// A 10 x 10 blue square icon in a 24-high item: fitted into (x0, 2, 20, 20)
// without enlarging, so it covers (x0 + 5, 7) to (x0 + 15, 17), in the text
// colour, at 0.3 when the item is inactive.
TEST_F(LookTest, MenuIconsTakeTheTextColourAndInactiveItemsFade) {
    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle(0, 0, 10, 10);
    icon.setPath(square);
    // Blue is wanted in none of the cases, so an icon drawn in its own fill instead of the text
    // colour fails.
    icon.setFill(juce::Colours::blue);
    const juce::Colour highlight(40, 40, 160);
    // x0 is the left of the icon's 20 x 20 box. The faded colour is three tenths red over white:
    // 255 falls to about 244 in the red channel and to about 178 in the other two.
    const struct {
        const char *what;
        bool square_style, active, highlighted;
        int x0;
        juce::Colour want;
    } cases[] = {
        {"active", false, true, false, 2, red},
        {"inactive", false, false, false, 2, blend(white, red, 0.3f)},
        {"highlighted", false, true, true, 2, green},
        {"square style: at the margin", true, true, false, 24, red},
    };
    for (const auto &c : cases) {
        QorLookAndFeel rounded;
        SquareMenus square_look;
        // A reference to one of the two objects, not a copy, so the colours set next reach the
        // look that draws and the square style's overrides stay in force.
        QorLookAndFeel &look = c.square_style ? square_look : rounded;
        look.setColour(juce::PopupMenu::highlightedBackgroundColourId, highlight);
        look.setColour(juce::PopupMenu::highlightedTextColourId, green);
        const juce::Image image = drawn(200, 24, white, [&](juce::Graphics &g) {
            // The text is empty so that the icon is the item's only ink. Red is passed as the
            // item's own text colour, yet the highlighted case wants green: the highlighted text
            // colour wins over it.
            look.drawPopupMenuItem(g, {0, 0, 200, 24}, false, c.active, c.highlighted, false, false,
                                   "", "", &icon, &red);
        });
        const juce::Colour ground = c.highlighted ? highlight : white;
        EXPECT_TRUE(near(image.getPixelAt(c.x0 + 10, 12), c.want)) << c.what;
        EXPECT_TRUE(near(image.getPixelAt(c.x0 + 5, 7), c.want)) << c.what;
        // This point lies inside the 20 x 20 box but outside the 10 x 10 icon centred in it, so it
        // takes the icon's colour if the icon is scaled up to the box.
        EXPECT_EQ(image.getPixelAt(c.x0 + 3, 4), ground) << c.what << ": the icon was enlarged";
        EXPECT_EQ(image.getPixelAt(c.x0 + 16, 12), ground) << c.what;
        // The highlight is inset by one pixel: of the 200 x 24 item, the outermost corners stay
        // white and (198, 22), one step in, is already highlighted.
        if (c.highlighted) {
            EXPECT_EQ(image.getPixelAt(0, 0), white);
            EXPECT_EQ(image.getPixelAt(199, 23), white);
            EXPECT_EQ(image.getPixelAt(198, 22), highlight);
        }
    }
}

// A tick only without an icon, and only in the rounded style; a submenu
// arrow whose left side stands at w - 0.6 h.
TEST_F(LookTest, MenuTicksAndSubmenuArrows) {
    QorLookAndFeel rounded;
    SquareMenus square;
    // Draws the same item with just the tick and submenu flags varying, so comparing two results
    // leaves the mark alone, wherever it falls.
    auto item = [&](QorLookAndFeel &look, bool ticked, bool submenu) {
        return drawn(200, 24, white, [&](juce::Graphics &g) {
            look.drawPopupMenuItem(g, {0, 0, 200, 24}, false, true, false, ticked, submenu, "", "",
                                   nullptr, &red);
        });
    };
    const juce::Image plain = item(rounded, false, false);
    const juce::Rectangle<int> tick = difference(plain, item(rounded, true, false));
    ASSERT_FALSE(tick.isEmpty());
    // The tick shares the icon's place, a box from x = 2 that is 24 - 4 = 20 wide. It may
    // therefore reach 22, with one more column allowed for the antialiased edge.
    EXPECT_GE(tick.getX(), 2);
    EXPECT_LE(tick.getRight(), 2 + 24 - 4 + 1);
    EXPECT_TRUE(difference(item(square, false, false), item(square, true, false)).isEmpty());

    const juce::Image arrowed = item(rounded, false, true);
    // The arrow's size follows the menu font's ascent. Since 24 / 1.3 is about 18.5, the font of
    // 14 is not shrunk for this row and its ascent can be used as it is.
    const float a = rounded.getPopupMenuFont().getAscent() * 0.6f; // 14 fits 24 / 1.3
    // The left side comes to 200 - 14.4 = 185.6, so column 185 is partly covered and is the first
    // to differ. The colour is read one column further in, where coverage is full.
    const float left = 200 - 0.6f * 24, tip = left + 0.6f * a;
    const juce::Rectangle<int> arrow = difference(plain, arrowed);
    EXPECT_EQ(arrow.getX(), int(left));
    EXPECT_NEAR(arrow.getRight(), tip, 1.0);
    EXPECT_NEAR(arrow.getCentreY(), 12, 1);
    EXPECT_TRUE(near(arrowed.getPixelAt(int(left) + 1, 12), red, 8));
}

// Outlines on a clear image: a 60 x 24 button's left edge runs at x = 0.5
// (stroke 1: column 0) or x = 1 (highlighted, stroke 2: columns 0 and 1);
// its right edge at 59.5 unless joined on the right (then at 60.5, outside).
TEST_F(LookTest, ButtonOutlines) {
    QorLookAndFeel look;
    const juce::Colour text = theme("qorwindow_posttext");
    // The point (0, 3) probes the top left corner, just under the top line on row 2. It is empty
    // while that corner is rounded and inked once a join on the left makes it square; a join on
    // the right leaves it rounded.
    const struct {
        const char *what;
        bool enabled, highlighted, in_window;
        int connected; // juce::Button::ConnectedEdgeFlags
        float alpha;
        std::vector<juce::Point<int>> drawn, empty;
    } cases[] = {
        {"no window", true, false, false, 0, 0.85f, {{0, 12}, {59, 12}, {30, 2}}, {{1, 12}, {0, 3}}},
        {"inactive window", true, false, true, 0, 0.85f, {{0, 12}, {59, 12}}, {{1, 12}}},
        {"disabled", false, false, true, 0, 0.5f, {{0, 12}, {59, 12}}, {{1, 12}}},
        {"highlighted", true, true, false, 0, 0.85f, {{0, 12}, {1, 12}, {58, 12}}, {{2, 12}}},
        {"joined left", true, false, false, juce::Button::ConnectedOnLeft, 0.85f, {{0, 3}}, {}},
        {"joined right", true, false, false, juce::Button::ConnectedOnRight, 0.85f, {{0, 12}},
         {{59, 12}, {0, 3}}},
    };
    for (const auto &c : cases) {
        // The window is kept off the desktop and so is not the active one. The enabled button
        // inside it must get the same 0.85 as a button in no window at all.
        juce::TopLevelWindow window("w", false);
        juce::TextButton button("b");
        button.setBounds(0, 0, 60, 24);
        button.setEnabled(c.enabled);
        button.setConnectedEdges(c.connected);
        if (c.in_window)
            window.addAndMakeVisible(button);
        const juce::Image image = drawn_clear(60, 24, [&](juce::Graphics &g) {
            // A background colour is passed although the look draws outlines only; the check of
            // the button's middle below would find this red if it were used as a fill.
            look.drawButtonBackground(g, button, juce::Colours::red, c.highlighted, false);
        });
        // A match needs full coverage as well as the right opacity: 0.85 is alpha 217, and a
        // half-covered pixel would read about 108.
        for (auto p : c.drawn)
            EXPECT_TRUE(near(image.getPixelAt(p.x, p.y), text.withAlpha(c.alpha), 3))
                << c.what << " at " << p.toString();
        for (auto p : c.empty)
            EXPECT_EQ(image.getPixelAt(p.x, p.y).getAlpha(), 0) << c.what << " at " << p.toString();
        EXPECT_EQ(image.getPixelAt(30, 12).getAlpha(), 0) << c.what << ": outlines are not filled";
        // The window does not own the button, and both are locals. Detaching the button here
        // leaves neither pointing at the other when they are destroyed.
        window.removeAllChildren();
    }
}

// Brightening needs a button that is both enabled and highlighted; a disabled one keeps the plain
// colour even under the pointer.
TEST_F(LookTest, ButtonTextColour) {
    QorLookAndFeel look;
    const juce::Colour text = theme("qorwindow_posttext");
    const struct {
        bool enabled, highlighted;
        juce::Colour want;
    } cases[] = {
        {true, false, text},
        {true, true, text.brighter(0.1f)},
        {false, true, text},
    };
    for (const auto &c : cases) {
        juce::TextButton button("OK");
        button.setBounds(0, 0, 60, 24);
        button.setEnabled(c.enabled);
        // The image is thrown away. Drawing the text sets the colour on the button itself, for
        // both its off and on states, and the checks read it from there.
        drawn(60, 24, white,
              [&](juce::Graphics &g) { look.drawButtonText(g, button, c.highlighted, false); });
        EXPECT_EQ(button.findColour(juce::TextButton::textColourOffId), c.want);
        EXPECT_EQ(button.findColour(juce::TextButton::textColourOnId), c.want);
    }
}

// A 15-wide vertical bar, thumb from 20 for 100: steady bars put an 8-wide
// grey thumb at (4, 24, 8, 92), fading ones a 7-wide themed one at (2, 24).
TEST_F(LookTest, ScrollbarThumbs) {
    const juce::Colour clear = juce::Colours::transparentBlack;
    const juce::Colour pale(193, 193, 193), dark(125, 125, 125);
    const juce::Colour fade_off = theme("scrollbar_fading_nonmouseover");
    const juce::Colour fade_on = theme("scrollbar_fading_mouseover");
    // "fits" makes the visible range the whole 1000, so there is nothing to scroll. A steady bar
    // then shows no thumb, while a fading bar still draws one.
    const struct {
        const char *what;
        bool fades, fits, over, vertical;
        juce::Colour at_middle, at_10; // at (5 or 70, ...) and at the tenth pixel across
    } cases[] = {
        {"steady", false, false, false, true, pale, pale},
        {"steady, pointed", false, false, true, true, dark, dark},
        {"steady, everything visible", false, true, false, true, clear, clear},
        {"steady, horizontal", false, false, false, false, pale, pale},
        {"fading", true, false, false, true, fade_off, clear},
        {"fading, pointed", true, false, true, true, fade_on, clear},
        {"fading, everything visible", true, true, false, true, fade_off, clear},
    };
    for (const auto &c : cases) {
        QorLookAndFeel steady;
        FadingBars fading;
        QorLookAndFeel &look = c.fades ? static_cast<QorLookAndFeel &>(fading) : steady;
        juce::ScrollBar bar(c.vertical);
        bar.setRangeLimits(0, 1000);
        bar.setCurrentRange(0, c.fits ? 1000 : 500);
        const int w = c.vertical ? 15 : 200, h = c.vertical ? 200 : 15;
        const juce::Image image = drawn_clear(w, h, [&](juce::Graphics &g) {
            look.drawScrollbar(g, bar, 0, 0, w, h, c.vertical, 20, 100, c.over, false);
        });
        // Swaps the axes for a horizontal bar, so one set of numbers, across the bar and along it,
        // serves both directions.
        auto at = [&](int across, int along) {
            return c.vertical ? image.getPixelAt(across, along) : image.getPixelAt(along, across);
        };
        // The steady thumb covers columns 4 to 11 and the fading one 2 to 8. Position 5 lies in
        // both, while 10 lies in the steady thumb alone and so tells the two widths apart.
        EXPECT_TRUE(near(at(5, 70), c.at_middle, 1)) << c.what;
        EXPECT_TRUE(near(at(10, 70), c.at_10, 1)) << c.what;
        EXPECT_EQ(at(0, 70).getAlpha(), 0) << c.what;
        // The thumb was given as 20 to 120. Taking 4 from each end leaves 24 to 116, so 22 and 117
        // are inside the given range but must stay clear.
        EXPECT_EQ(at(7, 22).getAlpha(), 0) << c.what << ": the thumb starts 4 in";
        EXPECT_EQ(at(7, 117).getAlpha(), 0) << c.what << ": and ends 4 before its end";
    }
    QorLookAndFeel look;
    juce::ScrollBar bar(true);
    bar.setRangeLimits(0, 1000);
    // The range is scrollable, 10 of 1000, so the empty result must come from the thumb size of 0.
    // Taking 4 from both ends of it would leave a length of -8.
    bar.setCurrentRange(0, 10);
    const juce::Image none = drawn_clear(15, 200, [&](juce::Graphics &g) {
        look.drawScrollbar(g, bar, 0, 0, 15, 200, true, 20, 0, false, false);
    });
    EXPECT_EQ(none.getPixelAt(7, 20).getAlpha(), 0) << "a thumb of size 0";
}

// An 80 x 24 tab: 1-unit lines centred on y = 1 and y = 23 cover half of
// rows 0-1 and 22-23; a tab behind the front one gets a separator centred
// on x = 80 (half of column 79) from y = 3.
TEST_F(LookTest, TabShapesFilledAndLined) {
    QorLookAndFeel look;
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.addTab("front", white, -1);
    bar.addTab("behind", white, -1);
    bar.setCurrentTabIndex(0);
    const juce::Colour top = theme("patcher_tab_top_line"), bottom = theme("patcher_tab_bottom_line");
    for (int index : {0, 1}) {
        // The bar owns its tab buttons, so this reference is good until clearTabs below.
        juce::TabBarButton &button = *bar.getTabButton(index);
        button.setBounds(0, 0, 80, 24);
        const juce::Colour fill = theme(index == 0 ? "patcher_active_tab" : "patcher_inactive_tab");
        const juce::Image image = drawn(80, 24, white, [&](juce::Graphics &g) {
            juce::Path shape;
            // The shape is built first and then filled. Its bounds must be the whole button, since
            // the lines and the separator are placed from the button's edges.
            look.createTabButtonShape(button, shape, false, false);
            EXPECT_EQ(shape.getBounds(), juce::Rectangle<float>(0, 0, 80, 24));
            look.fillTabButtonShape(button, g, shape, false, false);
        });
        SCOPED_TRACE(index);
        EXPECT_EQ(image.getPixelAt(40, 12), fill);
        // The line runs from y = 0.5 to 1.5 and so covers half of rows 0 and 1. On the front tab,
        // (100, 0, 0) over (250, 250, 250) gives about (175, 125, 125).
        EXPECT_TRUE(near(image.getPixelAt(40, 1), blend(fill, top, 0.5f)));
        EXPECT_TRUE(near(image.getPixelAt(40, 0), blend(fill, top, 0.5f)));
        EXPECT_TRUE(near(image.getPixelAt(40, 23), blend(fill, bottom, 0.5f)));
        EXPECT_EQ(image.getPixelAt(40, 2), fill);
        // One row above the separator's start: column 79 must still be plain fill here, for the
        // front tab and the one behind alike.
        EXPECT_EQ(image.getPixelAt(79, 2), fill);
        EXPECT_TRUE(near(image.getPixelAt(79, 12), index == 0 ? fill : blend(fill, top, 0.5f)));
    }
    bar.clearTabs();
}

// Tab titles: the front one in its colour, the others in theirs, lighter
// under the pointer; along the bar when it stands at the side.
TEST_F(LookTest, TabTitles) {
    QorLookAndFeel look;
    const juce::Colour active = theme("patcher_tab_text_active");
    const juce::Colour inactive = theme("patcher_tab_text_inactive");
    const struct {
        int index;
        bool over;
        juce::Colour want;
    } cases[] = {{0, false, active}, {0, true, active}, {1, false, inactive},
                 {1, true, inactive.brighter(0.37f)}};
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.addTab("MMMM", white, -1);
    bar.addTab("MMMM", white, -1);
    bar.setCurrentTabIndex(0);
    // The darkest ink of bold capitals is the text colour itself.
    auto darkest = [](const juce::Image &image) {
        // Brightness is the largest channel, so partly covered edge pixels lose to solid ink: for
        // (0, 0, 200) on white, half coverage reads about 228 and full coverage 200. If nothing
        // was drawn, the result stays white and the check fails.
        juce::Colour best = white;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getBrightness() < best.getBrightness())
                    best = image.getPixelAt(x, y);
        return best;
    };
    for (const auto &c : cases) {
        juce::TabBarButton &button = *bar.getTabButton(c.index);
        button.setBounds(0, 0, 120, 24);
        const juce::Image image = drawn(120, 24, white, [&](juce::Graphics &g) {
            look.drawTabButtonText(button, g, c.over, false);
        });
        EXPECT_TRUE(near(darkest(image), c.want, 6)) << c.index << (c.over ? " over" : "");
    }
    bar.clearTabs();
    juce::TabbedButtonBar side(juce::TabbedButtonBar::TabsAtLeft);
    side.addTab("A long title", white, -1);
    juce::TabBarButton &button = *side.getTabButton(0);
    button.setBounds(0, 0, 24, 120);
    const juce::Image blank = drawn(24, 120, white, [](juce::Graphics &) {});
    const juce::Rectangle<int> ink = difference(blank, drawn(24, 120, white, [&](juce::Graphics &g) {
                                                    look.drawTabButtonText(button, g, false, false);
                                                }));
    // The side tab is 24 wide and 120 high. Ink more than twice as high as it is wide shows that
    // the title was turned to run along the bar.
    EXPECT_GT(ink.getHeight(), 2 * ink.getWidth()) << ink.toString();
    side.clearTabs();
}

// A 100 x 20 column: the usable width 94 puts a sort triangle of width 6
// at x = 86.5 with its apex at x = 89.5; forwards the apex is at y = 8 and
// the base at y = 12, so pixel (88, 11) lies inside and (88, 8) nearly all
// outside; backwards the other way round.
TEST_F(LookTest, TableHeaderColumns) {
    QorLookAndFeel look;
    juce::TableHeaderComponent header;
    const juce::Colour mark = theme("toolbar_enabled_on");
    const juce::Colour pressed = theme("toolbar_background_active");
    // The pixel beside the apex is not quite free of the mark: the triangle covers about a
    // twenty-fourth of it. So the test asks for a clear distance from the mark's colour instead of
    // the exact ground.
    auto far_from_mark = [&](juce::Colour c) { return !near(c, mark, 60); };
    const struct {
        // The flags are the toolkit's own column flags: 0x20 is sorted forwards and 0x40 sorted
        // backwards.
        const char *what;
        int flags;
        bool down;
        juce::Colour ground;
    } cases[] = {
        {"unsorted", 0, false, white},
        {"forwards", 0x20, false, white},
        {"backwards", 0x40, false, white},
        {"pressed, forwards", 0x20, true, pressed},
    };
    for (const auto &c : cases) {
        const juce::Image image = drawn(100, 20, white, [&](juce::Graphics &g) {
            look.drawTableHeaderColumn(g, header, "", 1, 100, 20, false, c.down, c.flags);
        });
        // Both pixels are read in each case. The solid one and the nearly empty one change places
        // with the direction, so a triangle drawn upside down fails twice.
        const juce::Colour low = image.getPixelAt(88, 11), high = image.getPixelAt(88, 8);
        if (c.flags == 0x20) {
            EXPECT_EQ(low, mark) << c.what;
            EXPECT_TRUE(far_from_mark(high)) << c.what;
        } else if (c.flags == 0x40) {
            EXPECT_EQ(high, mark) << c.what;
            EXPECT_TRUE(far_from_mark(low)) << c.what;
        } else {
            EXPECT_EQ(low, c.ground) << c.what;
            EXPECT_EQ(high, c.ground) << c.what;
        }
        EXPECT_EQ(image.getPixelAt(50, 2), c.ground) << c.what;
        EXPECT_EQ(image.getPixelAt(85, 10), c.ground) << c.what << ": left of the triangle";
    }
    // The name starts at 8 and stops short of the triangle.
    const juce::Image blank = drawn(100, 20, white, [](juce::Graphics &) {});
    const juce::Image named = drawn(100, 20, white, [&](juce::Graphics &g) {
        look.drawTableHeaderColumn(g, header, "Name of a column", 1, 100, 20, false, false, 0x20);
    });
    const juce::Image marked = drawn(100, 20, white, [&](juce::Graphics &g) {
        look.drawTableHeaderColumn(g, header, "", 1, 100, 20, false, false, 0x20);
    });
    // Both images hold the triangle, so what differs is the name alone. Comparing with the blank
    // image instead would include the triangle in the bounds.
    const juce::Rectangle<int> name = difference(marked, named);
    EXPECT_GE(name.getX(), 8);
    EXPECT_LE(name.getRight(), 87);
    EXPECT_FALSE(difference(blank, marked).isEmpty());
}

// Columns 50 and 70 wide in a 200 x 20 header: white at 0.2 on the bottom
// row and on columns 49 and 119 down to row 18.
TEST_F(LookTest, TableHeaderBackground) {
    QorLookAndFeel look;
    juce::TableHeaderComponent header;
    header.addColumn("a", 1, 50, 10, 500, juce::TableHeaderComponent::notResizableOrSortable);
    header.addColumn("b", 2, 70, 10, 500, juce::TableHeaderComponent::notResizableOrSortable);
    header.setSize(200, 20);
    const juce::Colour fill = theme("toolbar_background_active");
    const juce::Colour once = blend(fill, white, 0.2f);
    // The black ground appears in no expected colour, so a part of the header that the look failed
    // to fill would show.
    const juce::Image image = drawn(200, 20, juce::Colours::black, [&](juce::Graphics &g) {
        look.drawTableHeaderBackground(g, header);
    });
    EXPECT_EQ(image.getPixelAt(100, 10), fill);
    EXPECT_TRUE(near(image.getPixelAt(100, 19), once));
    EXPECT_TRUE(near(image.getPixelAt(49, 10), once));
    EXPECT_TRUE(near(image.getPixelAt(119, 0), once));
    // Where a column's rule meets the bottom line, white must be laid on once. Fill (200, 210,
    // 220) becomes about (211, 219, 227); a second layer would make it about (220, 226, 233).
    EXPECT_TRUE(near(image.getPixelAt(49, 19), once)) << "the rules stop above the bottom line";
    EXPECT_EQ(image.getPixelAt(50, 10), fill);
    EXPECT_EQ(image.getPixelAt(48, 10), fill);
}

// 1-unit lines centred on y = 1 and on y = h - 1 over the inactive colour.
TEST_F(LookTest, BarBackgroundsAndToolbars) {
    QorLookAndFeel look;
    juce::Toolbar toolbar;
    const juce::Colour fill = theme("patcher_inactive_tab");
    const juce::Colour top = blend(fill, theme("patcher_tab_top_line"), 0.5f);
    const juce::Colour bottom = blend(fill, theme("patcher_tab_bottom_line"), 0.5f);
    const juce::Image bar = drawn(100, 30, white, [](juce::Graphics &g) {
        QorLookAndFeel::paintBarBackground(g, 100, 30);
    });
    const juce::Image tools = drawn(100, 30, white, [&](juce::Graphics &g) {
        look.paintToolbarBackground(g, 100, 30, toolbar);
    });
    // The two backgrounds must look the same, so one set of checks serves both. At a height of 30
    // the lower line is centred on 29 and half covers rows 28 and 29.
    for (const juce::Image &image : {bar, tools}) {
        EXPECT_EQ(image.getPixelAt(50, 15), fill);
        EXPECT_EQ(image.getPixelAt(50, 2), fill);
        EXPECT_TRUE(near(image.getPixelAt(50, 0), top));
        EXPECT_TRUE(near(image.getPixelAt(0, 1), top));
        EXPECT_TRUE(near(image.getPixelAt(99, 28), bottom));
        EXPECT_TRUE(near(image.getPixelAt(50, 29), bottom));
    }
}

// The gradient's stops at rows whose middles lie at a quarter and three
// quarters of the height (rows of a 101-high header, its end at y = 100).
TEST_F(LookTest, HeaderBackgroundGradient) {
    auto lerp = [](juce::Colour a, juce::Colour b, float t) { return a.interpolatedWith(b, t); };
    for (bool selected : {false, true}) {
        // Selection darkens the four gradient colours and the line by the same amount, so one
        // table of numbers serves both states.
        auto shade = [selected](juce::uint8 r, juce::uint8 g, juce::uint8 b) {
            return selected ? juce::Colour(r, g, b).darker(0.4f) : juce::Colour(r, g, b);
        };
        // The gradient has two stops close together, half at y = 50 and past at y = 51, which
        // makes a visible step in the middle: red falls from 225 to 219 within one row.
        const juce::Colour top = shade(236, 237, 250), half = shade(225, 228, 243),
                           past = shade(219, 221, 239), end = shade(189, 192, 212),
                           line = shade(153, 153, 153);
        for (bool bottom_line : {false, true}) {
            const juce::Image image = drawn(10, 101, white, [&](juce::Graphics &g) {
                QorLookAndFeel::fillHeaderBackground(g, 10, 101, selected, bottom_line);
            });
            SCOPED_TRACE(testing::Message() << "selected " << selected << " bottom " << bottom_line);
            EXPECT_EQ(image.getPixelAt(5, 0), line);
            // Row 25 has its middle at 25.5, which is 0.51 of the way from top to half: red goes
            // from 236 to about 230. Row 75 is halfway between past and end, with red about 204.
            EXPECT_TRUE(near(image.getPixelAt(5, 25), lerp(top, half, 25.5f / 50), 3));
            EXPECT_TRUE(near(image.getPixelAt(5, 75), lerp(past, end, (75.5f - 51) / 49), 3));
            // The last row's middle, 100.5, lies beyond the gradient's end, so without a bottom
            // line it shows the end colour itself.
            EXPECT_TRUE(near(image.getPixelAt(5, 100), bottom_line ? line : end, 3));
        }
    }
}

// In a 20-high row (m = 10): open points down between y = 6 and 14,
// closed points right between x = 10 and 17.
TEST_F(LookTest, DisclosureTriangles) {
    // The inside points sit near the triangle's broad side, the outside ones near its tip but off
    // the axis. A plain rectangle in the same bounds would cover both and fail.
    const struct {
        bool open;
        juce::Point<int> inside, outside;
    } cases[] = {{true, {13, 7}, {10, 12}}, {false, {11, 10}, {16, 6}}};
    for (const auto &c : cases) {
        const juce::Image image = drawn(30, 20, white, [&](juce::Graphics &g) {
            QorLookAndFeel::drawDisclosureTriangle(g, red, 20, c.open);
        });
        EXPECT_EQ(image.getPixelAt(c.inside.x, c.inside.y), red) << c.open;
        EXPECT_EQ(image.getPixelAt(c.outside.x, c.outside.y), white) << c.open;
    }
}

// Most checks here compare two headers that differ in one argument, so the position of a title or
// right text comes from the changed pixels and needs no knowledge of the rest of the header.
TEST_F(LookTest, SectionHeaders) {
    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), 13.0f, juce::Font::plain);
    auto header = [&](int w, bool selected, const juce::String &title, bool collapsible, bool open,
                      const juce::String &right) {
        return drawn(w, 20, white, [&](juce::Graphics &g) {
            QorLookAndFeel::paintSectionHeader(g, w, 20, selected, title, collapsible, open, font,
                                               right, true);
        });
    };
    // The triangle in the header's text colour.
    EXPECT_EQ(header(200, false, "", true, true, "").getPixelAt(13, 7),
              theme("toolbar_disabled_active"));
    // (13, 7) is the point that the disclosure test finds inside an open triangle in a row of
    // height 20. Selecting the header changes the triangle's colour there.
    EXPECT_EQ(header(200, true, "", true, true, "").getPixelAt(13, 7),
              theme("toolbar_enabled_off"));
    // The title starts at 23 after a triangle, else at 4.
    for (bool collapsible : {true, false}) {
        const juce::Rectangle<int> title = difference(header(200, false, "", collapsible, false, ""),
                                                      header(200, false, "Title", collapsible, false, ""));
        const int start = collapsible ? 23 : 4;
        // The first letter may start a little right of the text's origin, so up to 3 pixels are
        // allowed, but no ink may come before it.
        EXPECT_GE(title.getX(), start) << collapsible;
        EXPECT_LE(title.getX(), start + 3) << collapsible;
    }
    // The right text: only while open, ending 5 from the edge, never over
    // the title.
    const juce::String right = "12 items";
    // Measured with the same font that is handed to the header, so the text's left limit can be
    // worked out as 200 - 5 - rw.
    const int rw = font.getStringWidth(right);
    const juce::Rectangle<int> shown =
        difference(header(200, false, "Title", true, true, ""), header(200, false, "Title", true, true, right));
    EXPECT_GE(shown.getX(), 200 - 5 - rw);
    EXPECT_LE(shown.getRight(), 195);
    EXPECT_TRUE(difference(header(200, false, "Title", true, false, ""),
                           header(200, false, "Title", true, false, right))
                    .isEmpty());
    // With a title this long, the right text is dropped altogether. The images must be identical,
    // so it is neither clipped nor allowed to shorten the title.
    const juce::String longTitle = "A title long enough to reach the right text";
    EXPECT_TRUE(difference(header(200, false, longTitle, true, true, ""),
                           header(200, false, longTitle, true, true, right))
                    .isEmpty());
}

// Icons at (18, 4) and (36, 4); the name from 36, or 54 after a second
// icon; the description after the name; nothing past a narrow row's edge.
TEST_F(LookTest, ListRows) {
    juce::Image first(juce::Image::RGB, 8, 8, false), second(juce::Image::RGB, 8, 8, false);
    first.clear(first.getBounds(), red);
    second.clear(second.getBounds(), green);
    const juce::Colour stripe(230, 235, 240);
    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), 13.0f, juce::Font::plain);
    auto row = [&](int w, const juce::Image &b, const juce::String &name, const juce::String &desc,
                   bool dash) {
        return drawn(w, 20, white, [&](juce::Graphics &g) {
            // The row's ground is filled with the colour already set on the graphics context, so
            // the caller has to choose it before this call. The stripe checks below depend on
            // that.
            g.setColour(stripe);
            QorLookAndFeel::paintRowItem(g, w, 20, false, false, font, first, b, name, desc, dash);
        });
    };
    const juce::Image icons = row(300, second, "", "", false);
    // The first and last pixel of the 8 x 8 icon, and the stripe just outside it at 17 and 26,
    // show that it is drawn at its own size.
    EXPECT_EQ(icons.getPixelAt(18, 4), red);
    EXPECT_EQ(icons.getPixelAt(25, 11), red);
    EXPECT_EQ(icons.getPixelAt(36, 4), green);
    EXPECT_EQ(icons.getPixelAt(17, 4), stripe);
    EXPECT_EQ(icons.getPixelAt(26, 4), stripe);
    EXPECT_EQ(icons.getPixelAt(299, 19), stripe);

    const struct {
        const juce::Image *second;
        int start;
    } starts[] = {{nullptr, 36}, {&second, 54}};
    for (const auto &s : starts) {
        // An empty image stands for "no second icon", and the name then moves left from 54 to 36.
        // The reference keeps the temporary image alive until the end of the loop body.
        const juce::Image &b = s.second ? *s.second : juce::Image();
        const juce::Rectangle<int> name = difference(row(300, b, "", "", false), row(300, b, "name", "", false));
        EXPECT_GE(name.getX(), s.start);
        EXPECT_LE(name.getX(), s.start + 3);
    }
    // The name is measured in bold, the weight it is drawn in; the plain font's width could put
    // this limit too far left and let the description overlap the name.
    const int after = 36 + font.boldened().getStringWidth("name");
    const juce::Rectangle<int> desc =
        difference(row(300, {}, "name", "", false), row(300, {}, "name", "what it does", false));
    EXPECT_GE(desc.getX(), after);
    // The last argument must change what is drawn between a name and its description.
    EXPECT_FALSE(difference(row(300, {}, "name", "what it does", false),
                            row(300, {}, "name", "what it does", true))
                     .isEmpty());
    // The name would start at 36, exactly this row's width, so no room is left and neither the
    // name, the dash nor the description may leave a mark.
    EXPECT_TRUE(difference(row(36, {}, "", "", false), row(36, {}, "name", "more", true)).isEmpty());
}

} // namespace
} // namespace qor::test
