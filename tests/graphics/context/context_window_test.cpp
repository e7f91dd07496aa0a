// A context around the graphics object a real window's paint call lends,
// drawing through a zoom and an offset, puts on the screen exactly what
// the same calls put into an offscreen image.
#include "graphics/context/context_create.h"
#include "support/window_grab.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int width = 120, height = 90;
constexpr double pi = 3.14159265358979323846;
const juce::AffineTransform base = juce::AffineTransform::scale(2).translated(7, 5);

// The calls a box's paint method might make, over the logical area.
void draw(t_jgraphics *g) {
    jgraphics_set_source_rgba(g, 0.8, 0.1, 0.1, 1);
    jgraphics_rectangle(g, 2, 3, 20, 10);
    jgraphics_fill(g);
    jgraphics_save(g);
    jgraphics_clip(g, 25, 0, 30, 40);
    jgraphics_set_source_rgba(g, 0.1, 0.2, 0.9, 0.6);
    jgraphics_set_line_width(g, 2.5);
    jgraphics_arc(g, 35, 20, 12, 0, 1.5 * pi);
    jgraphics_stroke(g);
    jgraphics_restore(g);
    jgraphics_translate(g, 5, 25);
    jgraphics_scale(g, 1.5, 1);
    jgraphics_set_source_rgba(g, 0.2, 0.7, 0.3, 0.5);
    jgraphics_rectangle_rounded(g, 0, 0, 20, 12, 6, 6);
    jgraphics_fill(g);
}

// What a paint call does: an opaque background, then the context.
void paint(juce::Graphics &lent) {
    lent.fillAll(juce::Colours::white);
    t_jgraphics *g = jgraphics_create_internal(&lent, base, width / 2.0, height / 2.0);
    draw(g);
    jgraphics_destroy(g);
}

class LentPainting : public juce::Component {
public:
    LentPainting() { setSize(width, height); }
    void paint(juce::Graphics &g) override {
        ::paint(g);
        ++painted;
    }
    int painted = 0;
};

TEST(ContextWindow, PaintsOnScreenWhatItPaintsOffscreen) {
    qor::test::WindowGrab grab;
    if (!grab.ready())
        GTEST_SKIP() << grab.failure();
    LentPainting component;
    ASSERT_TRUE(grab.show(component)) << grab.failure();
    EXPECT_GE(component.painted, 1);
    const juce::Image screen = grab.pixels();
    ASSERT_EQ(screen.getWidth(), width);
    ASSERT_EQ(screen.getHeight(), height);

    juce::Image offscreen(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(offscreen);
        paint(g);
    }
    int differing = 0, inked = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const juce::Colour want = offscreen.getPixelAt(x, y), got = screen.getPixelAt(x, y);
            differing += want.getRed() != got.getRed() || want.getGreen() != got.getGreen() ||
                         want.getBlue() != got.getBlue();
            inked += want != juce::Colours::white;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 1000); // the drawing is there, not just the background
    // The first rect: logical (2, 3)-(22, 13) through zoom 2 and (7, 5).
    EXPECT_EQ(screen.getPixelAt(11, 11).getRed(), 204);
    EXPECT_EQ(screen.getPixelAt(10, 11), juce::Colour(juce::Colours::white));
}

} // namespace
