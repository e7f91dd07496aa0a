// The image a layer is drawn from: what part of the layer it covers, that
// it is rendered again only where something was invalidated (all of it
// past ten invalid pieces), that a scroll keeps what stays visible where
// it now stands, and that it follows the display's pixel scale. The
// layer's children are plain components that count their paints.
#include "tests/patcherview/canvas/headless_canvas_fixture.h"

#include "patcherview/canvas/patcher_layer_component.h"
#include "patcherview/components/patcher_viewport.h"

#include "qor/geometry.h"
#include "qor/patcherview.h"

#include <memory>
#include <vector>

namespace {

using namespace qor::test;
using LayerImage = PatcherLayerComponent::PatcherLayerComponentImage;

struct Stroke : juce::Component {
    explicit Stroke(juce::Colour c) : colour(c) {}
    void paint(juce::Graphics &g) override {
        paints++;
        g.fillAll(colour);
    }
    juce::Colour colour;
    int paints = 0;
};

class LayerCache : public HeadlessCanvas {
protected:
    // An unlocked 300 x 200 view with a plain grey background (no grid,
    // no device area) and strokes on its patch-line layer.
    void SetUp() override {
        HeadlessCanvas::SetUp();
        p_ = patcher();
        const jrgba grey{0.8, 0.8, 0.8, 1};
        object_attr_setcolor(p_, gensym("editing_bgcolor"), &grey);
        record(p_)->gridsize[0] = record(p_)->gridsize[1] = 0;
        record(p_)->openinpresentation = 1;
        v_ = view_of(p_);
        patcherview_set_locked(v_, 0);
        canvas_of(v_)->setBounds(0, 0, 300, 200);
        layer_ = canvas_of(v_)->getPatchlineLayer();
        layer_->setBufferLayerToImage(true);
    }
    void TearDown() override {
        for (auto &s : strokes_)
            layer_->removeChildComponent(s.get());
        strokes_.clear();
        HeadlessCanvas::TearDown();
    }
    // A stroke over a canvas rectangle.
    Stroke *stroke(juce::Rectangle<int> canvas_rect, juce::Colour c) {
        strokes_.push_back(std::make_unique<Stroke>(c));
        juce::Point<int> at;
        canvas_of(v_)->canvasToComponentPosition(layer_, canvas_rect.getX(), canvas_rect.getY(),
                                                 at.x, at.y);
        strokes_.back()->setBounds(canvas_rect.withPosition(at));
        layer_->addAndMakeVisible(strokes_.back().get());
        return strokes_.back().get();
    }
    LayerImage *cache() { return layer_->getLayerImage(); }
    PatcherViewport *viewport() { return canvas_of(v_)->getViewport(); }
    // What the viewport shows, in the content component's coordinates.
    juce::Rectangle<int> shown() {
        return {viewport()->getViewPositionX(), viewport()->getViewPositionY(),
                viewport()->getMaximumVisibleWidth(), viewport()->getMaximumVisibleHeight()};
    }
    juce::Image paint_shown(float scale = 1.0f) { return paint(v_, shown(), scale); }
    // Every pixel: a stroke's colour inside it, grey elsewhere.
    std::string check(const juce::Image &shot, float scale = 1.0f) {
        const juce::Rectangle<int> area = shown();
        PatcherContentComponent *content = content_of(v_);
        return differences(shot, [&](int x, int y) {
            const juce::Point<int> at = area.getPosition() + juce::Point<int>(int(x / scale), int(y / scale));
            for (auto it = strokes_.rbegin(); it != strokes_.rend(); ++it)
                if (content->getLocalArea(layer_, (*it)->getBounds()).contains(at))
                    return (*it)->colour;
            return rgba(0.8, 0.8, 0.8);
        });
    }

    object *p_ = nullptr, *v_ = nullptr;
    PatcherLayerComponent *layer_ = nullptr;
    std::vector<std::unique_ptr<Stroke>> strokes_;
};

TEST_F(LayerCache, ItCoversTheVisiblePartOfTheLayersChildren) {
    Stroke *a = stroke({10, 10, 60, 20}, juce::Colours::red);
    Stroke *b = stroke({280, 150, 50, 30}, juce::Colours::green);
    Stroke *far = stroke({5000, 5000, 10, 10}, juce::Colours::blue);
    const juce::Rectangle<int> visible = layer_->getLocalArea(content_of(v_), shown());
    ASSERT_EQ(visible.getWidth(), 300);
    EXPECT_EQ(cache()->getVisibleBoundsOfOwner(), visible);
    const juce::Rectangle<int> children =
        a->getBounds().getUnion(b->getBounds()).getUnion(far->getBounds());
    EXPECT_EQ(cache()->getBoundsOfChildComponents(), children);
    EXPECT_EQ(cache()->getBounds(), children.getIntersection(visible));
    EXPECT_EQ(check(paint_shown()), "");
    EXPECT_EQ(far->paints, 0) << "what cannot be seen is not rendered";
    EXPECT_EQ(cache()->getImage().getWidth(), cache()->getBounds().getWidth());
}

TEST_F(LayerCache, OnlyWhatWasInvalidatedIsRenderedAgain) {
    Stroke *a = stroke({10, 10, 60, 20}, juce::Colours::red);
    Stroke *b = stroke({200, 150, 50, 30}, juce::Colours::green);
    EXPECT_EQ(check(paint_shown()), "");
    ASSERT_EQ(cache()->renders(), 1);
    ASSERT_EQ(a->paints, 1);

    EXPECT_EQ(check(paint_shown()), "");
    EXPECT_EQ(cache()->renders(), 1) << "nothing invalidated: not rendered";
    EXPECT_EQ(a->paints + b->paints, 2);

    a->colour = juce::Colours::orange;
    a->repaint();
    EXPECT_EQ(check(paint_shown()), "");
    EXPECT_EQ(cache()->renders(), 2);
    EXPECT_EQ(a->paints, 2);
    EXPECT_EQ(b->paints, 1) << "the part far from the repaint stays";

    // Small holes away from both strokes split the valid area into more
    // than ten pieces: the next render takes everything visible.
    for (int i = 0; cache()->getValidArea().getNumRectangles() <= LayerImage::max_invalid_pieces;
         i++) {
        ASSERT_LT(i, 20);
        juce::Point<int> at;
        canvas_of(v_)->canvasToComponentPosition(layer_, 80 + 10 * i, 60 + 5 * (i % 3), at.x, at.y);
        layer_->repaint(juce::Rectangle<int>(at.x, at.y, 3, 3));
    }
    EXPECT_EQ(check(paint_shown()), "");
    EXPECT_EQ(cache()->renders(), 3);
    EXPECT_EQ(a->paints, 3);
    EXPECT_EQ(b->paints, 2);
}

// The viewport scrolls 25 pixels right and 15 down: what stays visible
// keeps its pixels at its new place, and only the newly exposed strip is
// rendered.
TEST_F(LayerCache, AScrollKeepsWhatStaysVisibleWhereItNowStands) {
    Stroke *a = stroke({40, 20, 60, 20}, juce::Colours::red);
    Stroke *b = stroke({200, 150, 50, 30}, juce::Colours::green);
    Stroke *edge = stroke({290, 100, 20, 20}, juce::Colours::blue);
    // Strokes far outside on both sides keep the image the size of the
    // viewport (a smaller one is made anew, and rendered whole, when its
    // size changes).
    stroke({-500, -500, 5, 5}, juce::Colours::black);
    stroke({2000, 2000, 5, 5}, juce::Colours::black);
    EXPECT_EQ(check(paint_shown()), "");
    ASSERT_EQ(cache()->renders(), 1);
    ASSERT_EQ(cache()->getPixelScale(), 1.0f);
    juce::Component *world = canvas_of(v_)->getCanvasComponent();
    world->setTopLeftPosition(world->getPosition() - juce::Point<int>(25, 15));
    EXPECT_EQ(check(paint_shown()), "");
    EXPECT_EQ(cache()->renders(), 2);
    EXPECT_EQ(a->paints, 1);
    EXPECT_EQ(b->paints, 1);
    EXPECT_EQ(edge->paints, 2) << "it reaches into the exposed strip";
}

TEST_F(LayerCache, ItIsRenderedAtTheDisplaysPixelScale) {
    Stroke *a = stroke({10, 10, 60, 20}, juce::Colours::red);
    stroke({200, 150, 50, 30}, juce::Colours::green);
    const juce::Image twice = paint_shown(2.0f);
    EXPECT_EQ(cache()->getPixelScale(), 2.0f);
    EXPECT_EQ(cache()->getImage().getWidth(), 2 * cache()->getBounds().getWidth());
    EXPECT_EQ(cache()->getImage().getHeight(), 2 * cache()->getBounds().getHeight());
    EXPECT_EQ(check(twice, 2.0f), "");
    EXPECT_EQ(check(paint_shown(1.0f)), "");
    EXPECT_EQ(cache()->renders(), 2) << "a new scale renders again";
    EXPECT_EQ(a->paints, 2);
    cache()->releaseResources();
    EXPECT_FALSE(cache()->getImage().isValid());
    EXPECT_EQ(check(paint_shown()), "");
    EXPECT_EQ(cache()->renders(), 3) << "a dropped image is made again";
}

} // namespace
