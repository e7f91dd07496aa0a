// The badge of a line with a watchpoint or a disabled line: when it
// exists, what it shows in which colour, and where its pixels fall.
#include "tests/patcherview/components/patchline_component_fixture.h"

#include "styles/colors/jcolor.h"

namespace qor::test {
namespace {

// Checks a line's badge at three levels: the look it computes from the line's state, its lifetime
// and place on the canvas, and the pixels it paints; a last test covers the temporary badge with
// the channel count. Tests change the line with set_watch or set_disabled and then have its
// component look again, through show_line, notify_linechanged or a hover, before reading the
// badge. Expected colours are written as Fill values, which colour_of turns into the constants
// that SetUp registers as named colours. Tracing is global state, which the base fixture switches
// off after each test.
enum Fill { None, Monitor, Break, Post, Disabled };

// The theme's badge colours, as the fixture names them.
const jrgba kMonitor{0.15, 0.6, 0.4, 1}, kBreak{0.85, 0.2, 0.2, 1}, kPost{0.2, 0.45, 0.85, 1},
    kDisabled{0.6, 0.6, 0.62, 1};

// A named colour as the toolkit sees it: channels times 255 truncated.
juce::Colour toolkit(const jrgba &c) {
    // Looks are compared for exact equality, so the conversion matters: the post colour's green of
    // 0.45 gives 114.75 and must become 114, where rounding would give 115.
    return juce::Colour(juce::uint8(c.red * 255), juce::uint8(c.green * 255),
                        juce::uint8(c.blue * 255), float(c.alpha));
}

juce::Colour colour_of(Fill f) {
    switch (f) {
    case Monitor:
        return toolkit(kMonitor);
    case Break:
        return toolkit(kBreak);
    case Post:
        return toolkit(kPost);
    case Disabled:
        return toolkit(kDisabled);
    // None has no colour of its own; the tests compare a fill just for visible badges and a centre
    // just where one is expected.
    default:
        return {};
    }
}

class PatchlineBadgeTest : public PatchlineComponentTest {
protected:
    void SetUp() override {
        PatchlineComponentTest::SetUp();
        const struct {
            const char *name;
            jrgba colour;
        } named[] = {{"patchline_badge_monitor", kMonitor},
                     {"patchline_badge_break", kBreak},
                     {"patchline_badge_post", kPost},
                     {"patchline_badge_disabled", kDisabled}};
        for (const auto &n : named)
            jcolor_new(gensym(n.name), &n.colour, &n.colour, 1, nullptr, nullptr);
    }
};

TEST_F(PatchlineBadgeTest, BadgeLooksFollowTheFlagsTheViewAndTracing) {
    // Flags are bits: 1 monitors, 2 breaks and 4 posts. They do not simply add up: 3 gives a
    // monitor ring with a break centre, 7 a plain break fill, 5 the post fill, and 4 alone the
    // disabled grey.
    struct Case {
        const char *what;
        bool disabled;
        qlong id, flags; // id 0 and flags 0: no watchpoint
        // Locking hides a watchpoint's badge unless tracing is on, while a disabled line keeps its
        // badge when locked. The hidden, locked line shows none even with tracing on.
        bool locked, tracing, hidden;
        bool visible;
        Fill fill, centre;
        const char *text;
        // False stands for dark grey text, expected just for a watchpoint that has a number but no
        // flags.
        bool white;
    } cases[] = {
        {"disabled, locked", true, 0, 0, true, false, false, true, Break, None, "x", true},
        {"monitor and break", false, 3, 3, false, false, false, true, Monitor, Break, "3", true},
        {"every flag", false, 4, 7, false, false, false, true, Break, None, "4", true},
        {"post alone", false, 5, 4, false, false, false, true, Disabled, None, "5", true},
        {"monitor and post", false, 6, 5, false, false, false, true, Post, None, "6", true},
        {"monitor", false, 12, 1, false, false, false, true, Monitor, None, "12", true},
        // A number outside 1..1000 takes the lowest free one.
        {"break", false, -1, 2, false, false, false, true, Break, None, "1", true},
        {"no flags", false, 9, 0, false, false, false, true, Disabled, None, "9", false},
        {"locked, quiet", false, 3, 1, true, false, false, false, None, None, "", false},
        {"locked, tracing", false, 3, 1, true, true, false, true, Monitor, None, "3", true},
        {"disabled, hidden, locked", true, 0, 0, true, true, true, false, None, None, "", false},
        {"disabled over a watchpoint", true, 8, 1, false, false, false, true, Break, None, "x",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The whole state is set before show_line, whose notify_linechanged makes the component
        // take it up.
        set_disabled(c.disabled);
        set_watch(c.id, c.flags);
        jpatchline_set_hidden(line_, c.hidden ? 1 : 0);
        patcherview_set_locked(v_, c.locked ? 1 : 0);
        qor::msgdebug_set_tracing(c.tracing);
        PatchlineComponent *line = show_line(line_);
        // The badge must exist even in the cases where it is not to be seen; being invisible is
        // part of its look.
        ASSERT_NE(line->getBadge(), nullptr);
        const auto look = line->getBadge()->computeLook();
        EXPECT_EQ(look.visible, c.visible);
        if (c.visible) {
            // Without tracing the badge is faded to 0.4, and the same factor applies to fill,
            // centre and text.
            const float alpha = c.tracing ? 1.0f : 0.4f;
            EXPECT_FLOAT_EQ(look.alpha, alpha);
            EXPECT_EQ(look.fill, colour_of(c.fill).withMultipliedAlpha(alpha));
            EXPECT_EQ(look.hasCentre, c.centre != None);
            if (c.centre != None) {
                EXPECT_EQ(look.centre, colour_of(c.centre).withMultipliedAlpha(alpha));
            }
            EXPECT_EQ(look.text, juce::String(c.text));
            EXPECT_EQ(look.textColour,
                      (c.white ? juce::Colours::white : juce::Colours::darkgrey)
                          .withMultipliedAlpha(alpha));
        }
    }
}

TEST_F(PatchlineBadgeTest, ABadgeLivesExactlyWhileAWatchpointOrDisabledStateDoes) {
    PatchlineComponent *line = show_line(line_);
    EXPECT_EQ(line->getBadge(), nullptr);
    set_disabled(true);
    line->notify_linechanged();
    ASSERT_NE(line->getBadge(), nullptr);
    EXPECT_EQ(line->getBadge()->getParentComponent(), canvas()->getPatchingToolsLayer());
    EXPECT_TRUE(line->getBadge()->isVisible());
    set_disabled(false);
    line->setMouseIsOver(true); // a hover checks too
    EXPECT_EQ(line->getBadge(), nullptr);
    set_watch(2, 1);
    // Leaving the line checks for a badge just as entering it does, so the new watchpoint shows up
    // without a notify_linechanged.
    line->setMouseIsOver(false);
    EXPECT_NE(line->getBadge(), nullptr);
    set_watch(0, 0);
    line->notify_linechanged();
    EXPECT_EQ(line->getBadge(), nullptr);
}

TEST_F(PatchlineBadgeTest, TheBadgeSitsAtTheLongestSegmentsMiddleAndFollowsTheLine) {
    set_watch(1, 1);
    PatchlineComponent *line = show_line(line_);
    PatchlineBadgeComponent *badge = line->getBadge();
    ASSERT_NE(badge, nullptr);
    double x, y, w, h;
    badge->getBoundsCanvasRelative(x, y, w, h);
    // The straight line's middle is (230, 310.5). The bounds reach 8 units left and up from it and
    // 10 right and down, so they start at (222, 302.5) and measure 18.
    const double cx = (kStartX + kEndX) / 2, cy = (kStartY + kEndY) / 2;
    EXPECT_DOUBLE_EQ(x, cx - 8);
    EXPECT_DOUBLE_EQ(y, cy - 8);
    EXPECT_DOUBLE_EQ(w, 18);
    EXPECT_DOUBLE_EQ(h, 18);
    // Half of the straight length: the line runs 159 across and 180 down, about 240.2 long, so the
    // badge sits some 120.1 along it.
    EXPECT_NEAR(badge->getDistanceAlongPath(), std::hypot(kEndX - kStartX, kEndY - kStartY) / 2,
                0.6);
    // Routed down, across, down: the first leg is the longest.
    set_midpoints(line_, {kStartX, 380, kEndX, 380});
    // The legs are 159.5, 159 and 20.5 long, so the first wins by just half a unit. Its middle is
    // at y 300.25, which is 79.75 along the path.
    line->notify_linechanged();
    // The badge is moved and not replaced, so the pointer taken earlier stays good.
    EXPECT_EQ(line->getBadge(), badge);
    juce::Rectangle<int> want;
    int x0, y0, x1, y1;
    // Both corners go through the canvas's own conversion, so the expected rectangle is in the
    // whole pixels of the badge's parent.
    canvas()->canvasToComponentPosition(badge->getParentComponent(), kStartX - 8,
                                        (kStartY + 380) / 2 - 8, x0, y0);
    canvas()->canvasToComponentPosition(badge->getParentComponent(), kStartX + 10,
                                        (kStartY + 380) / 2 + 10, x1, y1);
    EXPECT_EQ(badge->getBounds(), juce::Rectangle<int>::leftTopRightBottom(x0, y0, x1, y1));
    EXPECT_NEAR(badge->getDistanceAlongPath(), (380 - kStartY) / 2, 0.6);
}

TEST_F(PatchlineBadgeTest, AMonitorAndBreakBadgeIsRingedWithABreakCentre) {
    qor::msgdebug_set_tracing(true); // full alpha
    set_watch(1, 3);
    for (double z : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        show_line(line_);
        // Only lines that show_line has recorded are told of the new zoom, so show_line has to
        // come first.
        zoom_lines(z);
        const double cx = (kStartX + kEndX) / 2, cy = (kStartY + kEndY) / 2;
        // Sets just the size of the shot: 4 pixels each way give a 9 by 9 image whose pixel (4, 4)
        // covers the wanted point.
        const int r = 4;
        // The circle's centre is the canvas midpoint: 2.5 units right of
        // it, beside the number, lies in the centre, 6.5 units off in the
        // ring.
        EXPECT_TRUE(near_colour(shot_around(cx + 2.5, cy, r).getPixelAt(r, r),
                                colour_of(Break)));
        EXPECT_TRUE(near_colour(shot_around(cx - 6.5, cy, r).getPixelAt(r, r),
                                colour_of(Monitor)));
    }
}

TEST_F(PatchlineBadgeTest, TheChannelBadgeShowsOnMultichannelLinesWhileHovered) {
    // Built by hand because outlets_box appends its outlets without a type, and this one has to
    // carry a multichannel signal.
    auto *sig = static_cast<OutletsBox *>(object_alloc(outletsbox_class()));
    object_obex_store(sig, gensym("#P"), p_);
    jbox_new(&sig->b, JBOX_DRAWFIRSTIN, 0, nullptr);
    outlet_append(sig, nullptr, gensym("multichannelsignal"));
    const qrect at = {100, 50, 60, 22};
    jbox_set_patching_rect(&sig->b.b_ob, &at);
    object *dest = outlets_box(0, {100, 150, 60, 22});
    // Adds the inlet that the line below connects to as number 1.
    inlet_append(dest, dest, nullptr, nullptr);
    object *multi = jpatchline_new(p_, &sig->b.b_ob, 0, dest, 1);
    ASSERT_NE(multi, nullptr);
    PatchlineComponent *plain = show_line(line_), *many = show_line(multi);
    for (PatchlineComponent *c : {plain, many})
        c->setMouseIsOver(true);
    EXPECT_EQ(plain->getTemporaryBadge(), nullptr);
    // Asking for the badge directly does not bring it either: a line that is not multichannel has
    // no count to show.
    plain->updateTemporaryBadge(true);
    EXPECT_EQ(plain->getTemporaryBadge(), nullptr);
    ASSERT_NE(many->getTemporaryBadge(), nullptr);
    // Compared with the line's own attribute, so the test does not depend on a particular number
    // of channels.
    EXPECT_EQ(many->getTemporaryBadge()->getText(),
              juce::String(object_attr_getlong(multi, gensym("channels"))));
    many->setMouseIsOver(false);
    EXPECT_EQ(many->getTemporaryBadge(), nullptr);
    // The request works without a hover, which ended just above and took the badge with it.
    many->updateTemporaryBadge(true);
    EXPECT_NE(many->getTemporaryBadge(), nullptr);
}

} // namespace
} // namespace qor::test
