// The patch line component over a real line between real boxes in a
// headless canvas: hit squares, painting where the fixture's numbers put
// the line, badges, the watchpoint bubble and the travelling dot.
#include "tests/patcherview/components/patchline_component_fixture.h"

#include <cmath>

namespace qor::test {
namespace {

// Checks the patch line component by comparing its answers and pixels with geometry worked out
// from the fixture's end points. A test shows the line, sets its zoom or midpoints, then either
// converts canvas points to component pixels for hit tests or takes small shots around canvas
// points and looks at their colours. The helpers here supply the points and judge the pixels. A
// second group registers a paint method that records its arguments in a global, which has to be
// reset before each paint.
const double kLength = std::hypot(PatchlineComponentTest::kEndX - PatchlineComponentTest::kStartX,
                                  PatchlineComponentTest::kEndY - PatchlineComponentTest::kStartY);

// A point at fraction f along the straight line, pushed off it by d
// units to its left.
void along(double f, double d, double &x, double &y) {
    // (-dy, dx) is perpendicular to (dx, dy) and has the same length, so dividing by kLength makes
    // d a distance in canvas units. On a line running straight down, a positive d gives a smaller
    // x.
    const double dx = PatchlineComponentTest::kEndX - PatchlineComponentTest::kStartX;
    const double dy = PatchlineComponentTest::kEndY - PatchlineComponentTest::kStartY;
    x = PatchlineComponentTest::kStartX + f * dx - d * dy / kLength;
    y = PatchlineComponentTest::kStartY + f * dy + d * dx / kLength;
}

// Blue is not looked at. The limits let a blended edge pixel through: pure red at half strength
// over a grey of 204 gives red 229 and green 102, while the grey itself fails on green.
bool reddish(juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 150; }

// Whether some pixel of the shot is the line's red.
bool has_red(const juce::Image &image) {
    for (int y = 0; y < image.getHeight(); y++)
        for (int x = 0; x < image.getWidth(); x++)
            if (reddish(image.getPixelAt(x, y)))
                return true;
    return false;
}

// How many pixels of the shot differ from the background.
long marked(const juce::Image &image, juce::Colour background) {
    // The tolerance of 2 keeps small rounding differences in a colour from counting as marks.
    long n = 0;
    for (int y = 0; y < image.getHeight(); y++)
        for (int x = 0; x < image.getWidth(); x++)
            n += !near_colour(image.getPixelAt(x, y), background, 2);
    return n;
}

TEST(PatchlineHitSquare, SideIsZoomTimesThreeAndAHalfRoundedAtLeastOne) {
    // The side is 3.5 times the zoom, rounded, with a floor of 1: 0.1 gives 0.35, which would
    // round to 0 and becomes 1. Zoom 3 gives 10.5 and wants 11, so halves go up and not to the
    // even neighbour.
    const struct {
        double zoom;
        int side;
    } cases[] = {{0.1, 1}, {0.2, 1}, {0.5, 2}, {1.0, 4}, {1.5, 5}, {2.0, 7}, {3.0, 11}, {5.0, 18}};
    for (const auto &c : cases)
        EXPECT_EQ(PatchlineComponent::hitSquareSide(c.zoom), c.side) << "zoom " << c.zoom;
}

TEST_F(PatchlineComponentTest, IdentifiesItselfAndTakesNoClicks) {
    PatchlineComponent *c = show_line(line_);
    EXPECT_EQ(int(c->getProperties()[PatchlineComponent::PROP_PATCHLINECOMPONENT]), 1);
    EXPECT_EQ(int(c->getProperties()[PatcherComponent::PROP_SELECTED]), 0);
    EXPECT_EQ(c->getType(), gensym("patchline"));
    EXPECT_EQ(c->getObject(), line_);
    // Both start true so that the false results must have been written by the call.
    bool self = true, children = true;
    c->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
}

TEST_F(PatchlineComponentTest, HitsNearTheLineAndNotElsewhereInItsBox) {
    for (double z : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        PatchlineComponent *c = show_line(line_);
        zoom_lines(z);
        // Hit tests take component pixels, so canvas points are converted at the current zoom.
        auto local = [&](double cx, double cy) {
            int x = 0, y = 0;
            canvas()->canvasToComponentPosition(c, cx, cy, x, y);
            return juce::Point<int>(x, y);
        };
        double x, y;
        along(0.5, 0, x, y);
        // -7 is no segment index, so reading 0 afterwards proves that the hit test stored its
        // answer.
        int segment = -7;
        juce::Point<int> p = local(x, y);
        EXPECT_TRUE(c->hitTest(p.x, p.y, &segment));
        EXPECT_EQ(segment, 0);
        // 12 units is far beyond the hit square, which is 4 pixels wide at zoom 1 and 7 at zoom 2.
        along(0.5, 12, x, y);
        p = local(x, y);
        EXPECT_FALSE(c->hitTest(p.x, p.y, &segment));
        // The box's far corner lies inside its bounds but off the line.
        p = local(kEndX - 2, kStartY + 2);
        EXPECT_TRUE(c->getLocalBounds().contains(p));
        EXPECT_FALSE(c->hitTest(p.x, p.y));

        // A rubber band holding the whole line hits without asking it.
        segment = 42;
        // The band encloses the bounds with 3 pixels to spare. The 42 must survive, because this
        // way of hitting leaves the segment unwritten.
        EXPECT_TRUE(c->intersects(c->getBounds().expanded(3), &segment));
        EXPECT_EQ(segment, 42);
        // Shifted by its own width plus 5, the band leaves a gap of 5 pixels beside the bounds.
        EXPECT_FALSE(c->intersects(c->getBounds().translated(c->getWidth() + 5, 0), &segment));
    }
}

TEST_F(PatchlineComponentTest, TheHitSegmentComesFromTheLine) {
    // Down from the outlet, across, then down into the inlet.
    set_midpoints(line_, {kStartX, 380, kEndX, 380});
    PatchlineComponent *c = show_line(line_);
    // Two midpoints make three segments, counted from 0 at the outlet. There is one point on each
    // leg.
    const struct {
        double cx, cy;
        int segment;
    } cases[] = {{kStartX, 300, 0}, {230, 380, 1}, {kEndX, 390, 2}};
    for (const auto &k : cases) {
        int x = 0, y = 0, segment = -7;
        canvas()->canvasToComponentPosition(c, k.cx, k.cy, x, y);
        EXPECT_TRUE(c->hitTest(x, y, &segment)) << k.cx << ", " << k.cy;
        EXPECT_EQ(segment, k.segment);
    }
}

TEST_F(PatchlineComponentTest, PaintsTheLineWhereItsPointsLieAtEachZoom) {
    for (double z : {2.0, 1.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << z);
        show_line(line_);
        zoom_lines(z);
        // The shot on the line is tight, so red in it pins the position down. The one beside the
        // line is wider, so it also catches a line drawn somewhat out of place.
        for (double f : {0.2, 0.5, 0.8}) {
            double x, y;
            along(f, 0, x, y);
            EXPECT_TRUE(has_red(shot_around(x, y, 1))) << "on the line at " << f;
            along(f, 10, x, y);
            EXPECT_FALSE(has_red(shot_around(x, y, 3))) << "10 units off at " << f;
        }
    }
}

TEST_F(PatchlineComponentTest, APointerOverTheLineCastsAShadow) {
    PatchlineComponent *c = show_line(line_);
    double x, y;
    along(0.5, 0, x, y);
    const juce::Colour background = rgba(0.8, 0.8, 0.8); // the fixture's canvas
    // Counting pixels that differ from the canvas, instead of red ones, lets the shadow show up
    // without assuming its colour.
    const long quiet = marked(shot_around(x, y, 6), background);
    c->setMouseIsOver(true);
    const long hovered = marked(shot_around(x, y, 6), background);
    EXPECT_GT(hovered, quiet + 50);
    c->setMouseIsOver(false);
    // The count must return exactly to the first one: leaving may not strand any of the shadow.
    EXPECT_EQ(marked(shot_around(x, y, 6), background), quiet);
}

TEST_F(PatchlineComponentTest, LongestSegmentFirstOfEqualOnesWins) {
    PatchlineComponent *c = show_line(line_);
    // In the last case the second midpoint is the end point itself, so the third leg has length
    // zero and cannot compete.
    const struct {
        std::vector<double> midpoints;
        double x1, y1, x2, y2;
    } cases[] = {
        {{}, kStartX, kStartY, kEndX, kEndY},
        {{kStartX, 380, kEndX, 380}, kStartX, kStartY, kStartX, 380},
        // Two equal legs: the first wins.
        {{kStartX, kEndY, kEndX, kEndY}, kStartX, kStartY, kStartX, kEndY},
    };
    for (const auto &k : cases) {
        // The component stays the same while the midpoints change, so its answer has to follow the
        // line's present points.
        set_midpoints(line_, k.midpoints);
        double x1, y1, x2, y2;
        c->getLongestSegmentCanvasRelative(x1, y1, x2, y2);
        EXPECT_DOUBLE_EQ(x1, k.x1);
        EXPECT_DOUBLE_EQ(y1, k.y1);
        EXPECT_DOUBLE_EQ(x2, k.x2);
        EXPECT_DOUBLE_EQ(y2, k.y2);
    }
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

// What a line's paint method was told, and whether the view lent it a
// drawing context.
struct PaintSeen {
    // The -1 values differ from both 0 and 1, so an argument that was never recorded cannot pass
    // for a real one.
    int calls = 0;
    qlong selected = -1, flag = -1;
    bool had_context = false;
};
// Global because the paint method is a plain function with no parameter for the test's own data.
PaintSeen g_seen;

void recording_paint(object *, object *view, qlong selected, qlong flag) {
    g_seen.calls++;
    g_seen.selected = selected;
    g_seen.flag = flag;
    g_seen.had_context = patcherview_get_jgraphics(view) != nullptr;
}

// The selected argument is 1 only if the property is set and no boxes are moving; the flag follows
// the pointer alone. Selected, moving and hovered together therefore give 0 and 1.
TEST_F(PatchlineComponentTest, TheLinePaintsSelectedOnlyWhileNoBoxesMove) {
    jpatchline_addpaintmethod(gensym("patchline_component_test"), recording_paint, 1, 1);
    object_attr_setsym(line_, gensym("defpaintmethod"), gensym("patchline_component_test"));
    PatchlineComponent *c = show_line(line_);
    const struct {
        bool selected, moving, over;
        qlong want_selected, want_flag;
    } cases[] = {
        {false, false, false, 0, 0}, {true, false, false, 1, 0}, {true, true, false, 0, 0},
        {false, false, true, 0, 1},  {true, false, true, 1, 1},  {true, true, true, 0, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << k.selected << " moving " << k.moving
                                        << " over " << k.over);
        c->getProperties().set(PatcherComponent::PROP_SELECTED, k.selected ? 1 : 0);
        canvas()->setMovingBoxes(k.moving);
        c->setMouseIsOver(k.over);
        // Clearing the record makes the count of 1 below belong to this case alone.
        g_seen = {};
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        juce::Graphics g(image);
        // Painting straight into an image runs the paint method before the call returns, so the
        // record can be read at once.
        c->paintEntireComponent(g, false);
        EXPECT_EQ(g_seen.calls, 1);
        EXPECT_EQ(g_seen.selected, k.want_selected);
        EXPECT_EQ(g_seen.flag, k.want_flag);
        EXPECT_TRUE(g_seen.had_context);
        // The context is the view's only while the line paints.
        EXPECT_EQ(patcherview_get_jgraphics(v_), nullptr);
    }
    canvas()->setMovingBoxes(false);
}

} // namespace
} // namespace qor::test
