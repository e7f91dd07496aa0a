// The play circle: its ring, progress arc and glyph painted at the
// progress steps that matter; a click toggling the glyph and telling the
// owner "resume" or "pause".
#include "objects/widgets/play_circle_component.h"
#include "objects/widgets/widget_fixture.h"
#include "support/mouse_events.h"


#include <cmath>

namespace qor::test::widgets {
namespace {

const juce::Colour kRing(160, 160, 160);

// An owner that writes down what the component tells it.
struct Owner {
    object ob;
    std::vector<std::string> *heard;
    void *component;
};

qorclass *owner_class() {
    static qorclass *c = [] {
        auto resume = [](Owner *x, symbol *name, void *component) {
            x->heard->push_back(std::string("resume ") + (name ? name->name : "(null)"));
            x->component = component;
        };
        auto pause = [](Owner *x) { x->heard->push_back("pause"); };
        qorclass *k = class_new("playcircle_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, M(+resume), "resume", ATOM_CANT, 0);
        class_addmethod(k, M(+pause), "pause", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

using PlayCircle = WidgetTest;

// A point of the ring at the clock angle (radians clockwise from 12
// o'clock) on a W by W component.
juce::Point<int> on_ring(int W, double angle) {
    const double w = W - 3, r = w / 2, c = w / 2 + 1.5;
    return {int(std::floor(c + r * std::sin(angle))), int(std::floor(c - r * std::cos(angle)))};
}

TEST_F(PlayCircle, TheArcFollowsTheProgressAndTheGlyphTheState) {
    const juce::Colour arc = colour("toolbar_enabled_off");
    const double pi = juce::MathConstants<double>::pi;
    const struct {
        double progress;
        std::vector<double> filled, grey; // clock angles
    } cases[] = {
        {0, {0.3, pi / 2, pi, 1.5 * pi}, {}},
        {0.25, {0.2, pi / 4}, {0.75 * pi, pi, 1.5 * pi}},
        {1, {0.3, pi / 2, pi, 1.5 * pi}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.progress);
        PlayCircleComponent circle(nullptr);
        circle.setSize(64, 64);
        circle.setProgress(c.progress);
        const juce::Image shot = circle.createComponentSnapshot(circle.getLocalBounds());
        for (double a : c.filled)
            EXPECT_TRUE(near_rgb(at(shot, on_ring(64, a).x, on_ring(64, a).y), arc, 12)) << a;
        for (double a : c.grey)
            EXPECT_TRUE(near_rgb(at(shot, on_ring(64, a).x, on_ring(64, a).y), kRing, 12)) << a;
    }

    // The glyph box of 64 by 64: x 19.42, y 17.5, 25.2 by 29.
    const juce::Rectangle<float> g = PlayCircleComponent::glyphArea(64, 64);
    EXPECT_NEAR(g.getX(), 0.28 * 64 + 1.5, 1e-4);
    EXPECT_NEAR(g.getWidth(), 61 - 0.56 * 64, 1e-4);
    EXPECT_NEAR(g.getHeight(), 61 - 32, 1e-4);
    EXPECT_EQ(PlayCircleComponent::glyphArea(2, 2).getWidth(), 0); // never negative
    const int midY = int(g.getCentreY());
    const int gapX = int(g.getX() + 0.5f * g.getWidth()); // between the bars
    const int barX = int(g.getX() + 0.2f * g.getWidth());
    const int tipX = int(g.getX() + 0.9f * g.getWidth()); // near the triangle's tip
    PlayCircleComponent circle(nullptr);
    circle.setSize(64, 64);
    juce::Image play = circle.createComponentSnapshot(circle.getLocalBounds());
    EXPECT_TRUE(near_rgb(at(play, gapX, midY), arc, 12));
    EXPECT_TRUE(near_rgb(at(play, tipX, midY), arc, 40));
    EXPECT_EQ(at(play, tipX, int(g.getY()) + 2).getAlpha(), 0); // beside the slope
    circle.setState(1);
    juce::Image pause = circle.createComponentSnapshot(circle.getLocalBounds());
    EXPECT_EQ(at(pause, gapX, midY).getAlpha(), 0);
    EXPECT_TRUE(near_rgb(at(pause, barX, int(g.getY()) + 2), arc, 12));
}

TEST_F(PlayCircle, AClickTogglesAndTellsTheOwner) {
    auto *owner = static_cast<Owner *>(object_alloc(owner_class()));
    std::vector<std::string> heard;
    owner->heard = &heard;
    PlayCircleComponent circle(&owner->ob);
    circle.setName("take.wav");
    circle.setSize(22, 22);
    const juce::Point<float> mid(11, 11);
    for (int i = 0; i < 2; i++) {
        circle.mouseDown(pointer_at(circle, mid.x, mid.y));
        circle.mouseUp(pointer_at(circle, mid.x, mid.y));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"resume take.wav", "pause"}));
    EXPECT_EQ(owner->component, &circle);
    EXPECT_EQ(circle.getState(), 0);
    object_free(owner);
}

} // namespace
} // namespace qor::test::widgets
