// Zoomable components: placed from canvas rectangles at the zoom, in
// their parent's coordinates, a parent before its children; moved at once
// when not shown even while a fade time is set; painting with the zoom
// transform marks them painted.
#include "patcherview/components/zoom_controller.h"
#include "patcherview/components/zoomable_component.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace {

// Every Rect appends its name here when asked for its rectangle, so the vector shows the order in
// which a zoom visits components. It is shared by all the tests, so one that compares it must
// clear it first.
std::vector<std::string> g_order;

// A component with a fixed canvas rectangle that logs each request for it. Its paint fills 2 by 2
// canvas units through the transform it is given, so the size of the red square in pixels reveals
// the zoom.
class Rect : public ZoomableComponent {
public:
    Rect(ZoomController *zc, const char *name, double x, double y, double w, double h)
        : ZoomableComponent(zc), name_(name), x_(x), y_(y), w_(w), h_(h) {}
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override {
        g_order.push_back(name_);
        x = x_, y = y_, w = w_, h = h_;
    }
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override {
        g.setColour(juce::Colours::red);
        g.fillRect(juce::Rectangle<float>(0, 0, 2, 2).transformedBy(t));
    }

private:
    std::string name_;
    double x_, y_, w_, h_;
};

// The world: a large component whose pixels are canvas points at the zoom
// plus 32768, inside a root that a zoom change walks.
struct World {
    juce::Component root, world;
    // Declared after root and world because it takes their addresses, and so destroyed before
    // them.
    ZoomController zc{&root, &world};
    World() {
        root.setBounds(0, 0, 400, 300);
        root.addAndMakeVisible(world);
        // The offset of -32768 puts canvas point (0, 0) at root's top left corner, with 32768
        // pixels on each side of it for negative coordinates.
        world.setBounds(-32768, -32768, 65536, 65536);
    }
};

TEST(ZoomableComponent, AZoomPlacesEveryComponentOnceAParentBeforeItsChildren) {
    // Declared first so that it is destroyed last, after every component in the test.
    juce::ScopedJuceInitialiser_GUI ui;
    World w;
    Rect a(&w.zc, "a", 10, 20, 30, 40), b(&w.zc, "b", -5, -5, 10, 10);
    Rect inner(&w.zc, "inner", 12, 24, 4, 4);
    w.world.addAndMakeVisible(a);
    w.world.addAndMakeVisible(b);
    a.addAndMakeVisible(inner);
    g_order.clear();
    w.zc.ZoomTo(2.0);
    EXPECT_EQ(g_order, (std::vector<std::string>{"b", "a", "inner"})) << "last child first";
    // For inner, 12 and 24 at zoom 2 are 24 and 48; less a's 20 and 40 that leaves 4 and 8.
    const struct {
        Rect *r;
        juce::Rectangle<int> bounds;
    } cases[] = {
        {&a, {32768 + 20, 32768 + 40, 60, 80}},
        {&b, {32768 - 10, 32768 - 10, 20, 20}},
        {&inner, {4, 8, 8, 8}}, // in a's coordinates
    };
    for (const auto &k : cases)
        EXPECT_EQ(k.r->getBounds(), k.bounds);
    EXPECT_EQ(w.zc.getZoomTransform().mat00, 2.0f);
    EXPECT_EQ(w.zc.getInverseZoomTransform().mat00, 0.5f);
}

TEST(ZoomableComponent, ACanvasRectangleRoundsEachCornerToThePixel) {
    juce::ScopedJuceInitialiser_GUI ui;
    World w;
    // Sizes come from the rounded corners: in the last row x runs from -1.5 to 1, giving -2 to 1
    // and width 3, while y runs from 1.5 to 4, giving 2 to 4 and height 2, though both sides
    // measure 2.5 pixels.
    const struct {
        double zoom, x, y, wd, ht;
        juce::Rectangle<int> bounds; // less the origin offset
    } cases[] = {
        {1.0, 0.4, 0.6, 10.2, 10.2, {0, 1, 11, 10}},
        {1.5, 1, 1, 3, 3, {2, 2, 4, 4}}, // 1.5 -> 2, 6 -> 6
        {0.5, -3, 3, 5, 5, {-2, 2, 3, 2}},
    };
    for (const auto &k : cases) {
        Rect r(&w.zc, "r", k.x, k.y, k.wd, k.ht);
        w.world.addAndMakeVisible(r);
        w.zc.ZoomTo(k.zoom);
        EXPECT_EQ(r.getBounds() - juce::Point<int>(32768, 32768), k.bounds) << k.zoom;
        w.world.removeChildComponent(&r);
    }
}

TEST(ZoomableComponent, NotShownItMovesAtOnceEvenWithAFadeTime) {
    juce::ScopedJuceInitialiser_GUI ui;
    World w;
    Rect r(&w.zc, "r", 10, 10, 10, 10);
    w.world.addAndMakeVisible(r);
    w.zc.setFadeTime(500);
    // Root was never added to the desktop, so nothing inside it counts as showing.
    ASSERT_FALSE(r.isShowing());
    w.zc.ZoomTo(3.0);
    EXPECT_EQ(r.getBounds(), juce::Rectangle<int>(32768 + 30, 32768 + 30, 30, 30));
    EXPECT_FALSE(juce::Desktop::getInstance().getAnimator().isAnimating(&r));
    EXPECT_TRUE(r.getProperties()[ZoomableComponent::PROP_ZOOMABLECOMPONENT]);
}

TEST(ZoomableComponent, PaintingUsesTheZoomAndMarksItPainted) {
    juce::ScopedJuceInitialiser_GUI ui;
    World w;
    Rect r(&w.zc, "r", 0, 0, 10, 10);
    w.world.addAndMakeVisible(r);
    w.zc.ZoomTo(2.0);
    EXPECT_FALSE(r.hasBeenPainted());
    // The snapshot paints synchronously, without a window or a message loop.
    const juce::Image shot = r.createComponentSnapshot(r.getLocalBounds());
    EXPECT_TRUE(r.hasBeenPainted());
    EXPECT_EQ(shot.getPixelAt(3, 3), juce::Colours::red) << "2 units are 4 pixels";
    // Pixel (5, 5) lies inside the 20 by 20 component but beyond the 4 pixel square, so it stays
    // transparent.
    EXPECT_EQ(shot.getPixelAt(5, 5).getAlpha(), 0);
}

} // namespace
