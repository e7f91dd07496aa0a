// Bar slots and the edge positioner: each kind keeps its edge on the
// reference's with and without keeping the size, never to a negative
// size; a hidden slot lies exactly its height above its shown place; two
// shows make one animation.
#include "tests/windows/frame/frame_fixture.h"

#include <gtest/gtest.h>

namespace qor::test::frame {
namespace {

TEST(ComponentPositioner, EachKindKeepsItsEdgeOnTheReference) {
    // Reference at (100, 50, 40, 30); positioned starts at (20, 10, 60, 20).
    const struct {
        int kind;
        bool keep;
        int offset;
        juce::Rectangle<int> expected;
    } cases[] = {
        {0, true, 0, {40, 10, 60, 20}},   // right edge to the reference's left, size kept
        {0, false, 0, {20, 10, 80, 20}},  // right edge stretched to 100
        {0, false, -5, {20, 10, 75, 20}},
        {1, true, 0, {140, 10, 60, 20}},  // left edge to the reference's right
        {1, false, 0, {140, 10, 0, 20}},  // the far edge (80) lies before 140: width 0
        {1, false, -100, {40, 10, 40, 20}}, // left edge to 40, right edge stays at 80
        {2, true, 0, {20, 30, 60, 20}},   // bottom edge to the reference's top
        {2, false, 0, {20, 10, 60, 40}},
        {3, true, 0, {20, 80, 60, 20}},   // top edge to the reference's bottom
        {3, false, 0, {20, 80, 60, 0}},   // the far edge (30) lies above 80: height 0
        {3, true, -20, {20, 60, 60, 20}}, // a hidden slot: its height up
        {7, false, 0, {20, 10, 60, 20}},  // an unknown kind leaves the bounds
    };
    for (const auto &c : cases) {
        juce::Component parent, reference, positioned;
        parent.addChildComponent(reference);
        parent.addChildComponent(positioned);
        reference.setBounds(100, 50, 40, 30);
        positioned.setBounds(20, 10, 60, 20);
        ComponentPositioner p(&reference, &positioned, c.kind, c.keep);
        positioned.setBounds(20, 10, 60, 20);
        p.setOffset(c.offset);
        p.updateBounds();
        EXPECT_EQ(positioned.getBounds(), c.expected) << "kind " << c.kind << " keep " << c.keep;
        EXPECT_GE(positioned.getWidth(), 0);
        EXPECT_GE(positioned.getHeight(), 0);
    }
}

TEST(ComponentPositioner, FollowsTheReferenceUntilDestroyed) {
    juce::Component reference, positioned;
    reference.setBounds(0, 0, 100, 34);
    positioned.setBounds(0, 0, 100, 20);
    {
        ComponentPositioner p(&reference, &positioned, 3, true);
        EXPECT_EQ(positioned.getY(), 34);
        reference.setBounds(0, 10, 100, 34);
        EXPECT_EQ(positioned.getY(), 44);
    }
    reference.setBounds(0, 100, 100, 34);
    EXPECT_EQ(positioned.getY(), 44);
}

class BarSlots : public FrameTest {};

TEST_F(BarSlots, AHiddenSlotLiesItsHeightAboveWhereItShows) {
    PatcherFrameComponent &f = make_frame(false);
    toolbar(1).addCommandItem(gensym("lock"));
    toolbar(2).addCommandItem(gensym("lock"));
    toolbar(3).addCommandItem(gensym("lock"));
    f.setToolbarMode(PatcherToolbarComponent::allToolbars, false);
    f.setBounds(0, 0, 500, 300);
    auto bar = bar_of_height(22);
    PatcherFrameBarContainerComponent &slot = *f.getMessageSlot();
    slot.setBarComponent(bar.get());
    const auto hidden = slot.getBounds();
    slot.animateBar(true, 0);
    const auto shown = slot.getBounds();
    EXPECT_EQ(hidden, shown.translated(0, -22));
    EXPECT_EQ(bar->getBounds(), slot.getLocalBounds());
    // Between the side toolbars, whatever they do.
    EXPECT_EQ(shown.getX(), toolbar(2).getRight());
    EXPECT_EQ(shown.getRight(), toolbar(3).getX());
    toolbar(2).setBounds(toolbar(2).getBounds().withWidth(50));
    EXPECT_EQ(slot.getX(), toolbar(2).getRight());
    toolbar(1).setBounds(toolbar(1).getBounds().translated(0, 7));
    EXPECT_EQ(slot.getY(), shown.getY() + 7);
    // Emptied, it keeps a picture of its last bar and lets the bar go.
    slot.setBarComponent(nullptr);
    EXPECT_EQ(bar->getParentComponent(), nullptr);
}

TEST_F(BarSlots, ShowingTwiceStartsOneAnimation) {
    PatcherFrameComponent &f = make_frame(false);
    f.setBounds(0, 0, 500, 300);
    auto bar = bar_of_height(30);
    PatcherFrameBarContainerComponent &slot = *f.getFindSlot();
    slot.setBarComponent(bar.get());
    auto &animator = juce::Desktop::getInstance().getAnimator();
    const auto start = slot.getBounds();
    slot.animateBar(true, 150);
    EXPECT_TRUE(animator.isAnimating(&slot));
    EXPECT_EQ(slot.getBounds(), start); // it starts where it was
    const auto target = animator.getComponentDestination(&slot);
    EXPECT_EQ(target, start.translated(0, 30));
    slot.animateBar(true, 150);
    EXPECT_EQ(slot.getBounds(), start);
    EXPECT_EQ(animator.getComponentDestination(&slot), target);
    animator.cancelAnimation(&slot, true);
    EXPECT_EQ(slot.getBounds(), target);
    EXPECT_TRUE(f.isFindVisible());
    EXPECT_FALSE(f.isFormatPaletteVisible());
}

} // namespace
} // namespace qor::test::frame
