// The frame's layout and bounds conversions, off the desktop: for each
// toolbar mode, pin, kiosk, drawer and bar case, every child stands where
// the numbers below put it; the two conversions undo each other.
#include "tests/windows/frame/frame_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::test::frame {
namespace {

// The frame is W by H. F and M are the heights of the find and message bars and D is the drawer's
// width, all different so that a swapped term shows up in the sums.
constexpr int W = 600, H = 400, T = PatcherToolbarComponent::thickness, F = 20, M = 24, D = 120;

// One row of inputs. The expected bounds are not stored here but worked out from these flags in
// the test, and the index into items and pinned is the one passed to toolbar().
struct Case {
    const char *name;
    int mode;
    bool items[4]; // bottom, top, left, right
    bool pinned[4];
    bool drawer, kiosk, find, message;
};

const Case cases[] = {
    {"mode 0 hides every toolbar", 0, {1, 1, 1, 1}, {1, 1, 1, 1}, false, false, false, false},
    {"mode 1 shows the toolbars with items", 1, {1, 1, 0, 1}, {1, 1, 1, 1}, false, false, false, false},
    {"mode 1 ignores pins", 1, {1, 1, 1, 1}, {0, 0, 0, 0}, false, false, false, false},
    {"mode 2 shows pinned toolbars only", 2, {1, 1, 1, 1}, {1, 0, 0, 1}, false, false, false, false},
    {"mode 2 all pinned", 2, {1, 1, 1, 1}, {1, 1, 1, 1}, false, false, false, false},
    {"bars push the patcher under a pinned top toolbar", 2, {0, 1, 0, 0}, {1, 1, 1, 1}, false, false, true, true},
    {"find overlays under an unpinned top toolbar", 2, {0, 1, 0, 0}, {1, 0, 1, 1}, false, false, true, true},
    {"bars in mode 0", 0, {1, 1, 1, 1}, {1, 1, 1, 1}, false, false, true, true},
    {"message bar alone", 1, {0, 1, 0, 0}, {1, 1, 1, 1}, false, false, false, true},
    {"open drawer", 1, {1, 1, 1, 1}, {1, 1, 1, 1}, true, false, false, false},
    {"open drawer beside pinned sides in mode 2", 2, {1, 1, 1, 1}, {0, 1, 1, 1}, true, false, true, false},
    {"kiosk takes the toolbars' and drawer's room", 1, {1, 1, 1, 1}, {1, 1, 1, 1}, true, true, false, true},
};

// Whether a toolbar takes room from the patcher. Without items, in kiosk or in mode 0 it takes
// none; mode 1 disregards the pin and mode 2 requires it.
bool counts(const Case &c, int side) {
    return c.items[side] && !c.kiosk && (c.mode == 1 || (c.mode == 2 && c.pinned[side]));
}

class FrameLayout : public FrameTest {
protected:
    // Builds a fresh frame for one case. The old frame goes first, so the bars and drawer content
    // it pointed to are replaced only once nothing uses them.
    void build(const Case &c) {
        clear();
        PatcherFrameComponent &f = make_frame(c.mode == 2);
        // A side without items gets no pin either, so its pinned flag in the table has no effect
        // on the frame.
        for (int side = 0; side < 4; side++)
            if (c.items[side]) {
                toolbar(side).addCommandItem(gensym("newobject"));
                toolbar(side).setToolbarPinned(c.pinned[side], false);
            }
        f.setToolbarMode(static_cast<PatcherToolbarComponent::PatcherToolbarMode>(c.mode), false);
        find_ = bar_of_height(F);
        message_ = bar_of_height(M);
        f.getFindSlot()->setBarComponent(find_.get());
        f.getMessageSlot()->setBarComponent(message_.get());
        f.getFindSlot()->animateBar(c.find, 0);
        f.getMessageSlot()->animateBar(c.message, 0);
        // The frame becomes a child of a desktop component, because JUCE accepts only a component
        // already on the desktop for kiosk mode.
        if (c.kiosk) {
            kiosk_ = std::make_unique<juce::Component>("kiosk");
            kiosk_->addAndMakeVisible(f);
            kiosk_->addToDesktop(0);
            juce::Desktop::getInstance().setKioskModeComponent(kiosk_.get(), false);
        }
        f.setBounds(0, 0, W, H);
        if (c.drawer) {
            // The width goes on the view before the drawer opens. The view outlives the case, so
            // the attribute stays set for later ones.
            object_attr_setlong(view_, gensym("drawerwidth"), D);
            drawerContent_ = std::make_unique<juce::Component>("content");
            f.openDrawer(drawerContent_.get());
            f.cancelCurrentWindowAnimation();
            // The expected numbers assume a 600 by 400 frame, so the size is set again once the
            // drawer is open and its animation cancelled.
            f.setBounds(0, 0, W, H);
        }
        f.layout(0);
    }
    // Between cases: the frame and what it showed go, the view stays.
    void clear() {
        // Kiosk mode ends while its component still exists, and the frame leaves that parent
        // before either is destroyed. With no kiosk or frame the whole method does nothing, so it
        // can be called repeatedly.
        if (kiosk_) {
            juce::Desktop::getInstance().setKioskModeComponent(nullptr, false);
            kiosk_->removeChildComponent(frame_.get());
        }
        frame_.reset();
        kiosk_.reset();
    }
    // Covers tests that build without clearing at their end. It must run before the members below
    // are destroyed, as the frame holds plain pointers to them.
    void TearDown() override {
        clear();
        FrameTest::TearDown();
    }
    // The fixture owns these components; the frame is handed only raw pointers.
    std::unique_ptr<juce::Component> find_, message_, drawerContent_, kiosk_;
};

TEST_F(FrameLayout, EveryChildStandsWhereTheCaseSays) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build(c);
        PatcherFrameComponent &f = *frame_;
        const int top = counts(c, 1) ? T : 0, bottom = counts(c, 0) ? T : 0;
        const int left = counts(c, 2) ? T : 0, right = counts(c, 3) ? T : 0;
        // Under an unpinned top toolbar in modes 1 and 2 the find bar lies over the patcher
        // instead of pushing it. With both bars open, bars is then 24 rather than 44.
        const bool topUnpinned = c.mode != 0 && !c.pinned[1] && c.items[1];
        const int bars = (c.message ? M : 0) + (topUnpinned ? 0 : (c.find ? F : 0));
        const bool drawer = c.drawer && !c.kiosk;
        const int pw = W - left - right - (drawer ? D + DividerComponent::width : 0);
        const juce::Rectangle<int> p{left, top + bars, pw, H - top - bottom - bars};
        EXPECT_EQ(f.getPatcherComponent()->getBounds(), p);
        EXPECT_EQ(f.getFocusContainer()->getBounds(), f.getLocalBounds());
        // The top and bottom toolbars run across the side toolbars too, stopping only at the
        // divider. One that takes no room lies just outside the frame: in mode 0 without bars the
        // patcher fills it, so the bottom toolbar starts at y 400 and the top one at -T.
        const int span = p.getX() + right + p.getWidth();
        EXPECT_EQ(toolbar(0).getBounds(), juce::Rectangle<int>(0, p.getBottom(), span, T));
        EXPECT_EQ(toolbar(1).getBounds(), juce::Rectangle<int>(0, p.getY() - bars - T, span, T));
        // The terms cancel: sideY comes to 0 and sideH to 400 in every case, so the side toolbars
        // span the full height whatever else is showing.
        const int sideY = p.getY() - bars - top, sideH = top + bars + p.getHeight() + bottom;
        EXPECT_EQ(toolbar(2).getBounds(), juce::Rectangle<int>(p.getX() - T, sideY, T, sideH));
        EXPECT_EQ(toolbar(3).getBounds(), juce::Rectangle<int>(p.getRight(), sideY, T, sideH));
        // The slots hang under the top toolbar between the side toolbars.
        const int slotTop = p.getY() - bars;
        // A closed bar sits its own height higher, and the message slot follows the find slot's
        // lower edge. With the message bar alone, find is at slotTop - 20 and message at slotTop.
        const int findY = slotTop - (c.find ? 0 : F);
        EXPECT_EQ(f.getFindSlot()->getBounds(), juce::Rectangle<int>(p.getX(), findY, p.getWidth(), F));
        EXPECT_EQ(f.getMessageSlot()->getBounds(),
                  juce::Rectangle<int>(p.getX(), findY + F - (c.message ? 0 : M), p.getWidth(), M));
        // In kiosk the drawer keeps its size but is hidden and takes no room: dx is 600, so the
        // divider and drawer lie past the right edge.
        if (c.drawer) {
            const int dx = p.getRight() + right;
            EXPECT_EQ(f.getDivider()->getBounds(), juce::Rectangle<int>(dx, 0, DividerComponent::width, H));
            EXPECT_EQ(f.getDrawer()->getBounds(), juce::Rectangle<int>(dx + DividerComponent::width, 0, D, H));
            EXPECT_EQ(f.getDrawer()->isVisible(), !c.kiosk);
            EXPECT_EQ(drawerContent_->getBounds(), juce::Rectangle<int>(0, 0, D, H));
        }
        EXPECT_EQ(f.isFindVisible(), c.find);
        clear();
    }
}

TEST_F(FrameLayout, TheConversionsUndoEachOther) {
    const Case roundTrips[] = {
        {"no toolbars", 0, {1, 1, 1, 1}, {1, 1, 1, 1}, false, false, false, false},
        {"pinned toolbars and an open drawer", 2, {1, 1, 1, 1}, {1, 1, 1, 1}, true, false, true, true},
        {"some pinned, message bar", 2, {1, 1, 1, 1}, {0, 1, 1, 0}, false, false, false, true},
    };
    // The rectangles include a single pixel, a negative x and a size larger than the frame, so the
    // conversion must not clamp to the current window.
    const juce::Rectangle<int> patchers[] = {{0, 0, 300, 200}, {40, 60, 1, 1}, {-20, 15, 640, 480}};
    for (const Case &c : roundTrips) {
        SCOPED_TRACE(c.name);
        build(c);
        PatcherFrameComponent &f = *frame_;
        for (const auto &p : patchers) {
            const auto w = f.getBoundsForPatcherComponentBounds(p);
            EXPECT_EQ(f.getPatcherComponentBoundsForWindowBounds(w), p);
            EXPECT_GE(w.getWidth(), p.getWidth());
        }
        // The frame's own size holds the patcher where it lies now.
        EXPECT_EQ(f.getBoundsForPatcherComponentBounds(f.getPatcherComponent()->getBounds()),
                  f.getLocalBounds());
        clear();
    }
}

TEST_F(FrameLayout, BoundsForThePatcherAndBarsAndTheSavedRectangle) {
    // The left toolbar is unpinned, so the patcher starts at x 0 and is 600 - T wide. Adding the
    // three pinned toolbars and both bars back gives exactly the whole frame, 0, 0, 600, 400.
    build({"", 2, {1, 1, 1, 1}, {1, 1, 0, 1}, false, false, true, true});
    PatcherFrameComponent &f = *frame_;
    const auto p = f.getPatcherComponent()->getBounds();
    EXPECT_EQ(f.getBoundsForPatcherAndVisibleBars(),
              juce::Rectangle<int>(p.getX(), p.getY() - T - F - M, p.getWidth() + T, T + F + M + p.getHeight() + T));
    qrect saved{10, 100, 300, 200};
    f.adjustPatcherRectForSave(&saved);
    // The saved rectangle grows upwards by the visible bars only, not the toolbars: y goes from
    // 100 to 56 and height from 200 to 244, leaving the lower edge at 300.
    EXPECT_EQ(saved.y, 100 - F - M);
    EXPECT_EQ(saved.height, 200 + F + M);
    f.adjustPatcherRectForSave(nullptr); // a null rectangle is skipped
}

TEST_F(FrameLayout, ToolbarsByPositionAndItemsByCommand) {
    PatcherFrameComponent &f = make_frame(false);
    for (int bad : {-1, 4, 100})
        EXPECT_EQ(f.getPatcherToolbarComponent(bad), nullptr);
    // The same command goes on toolbar 3 before toolbar 1, yet the look-up below returns the one
    // on 1, so the order of adding does not decide.
    toolbar(3).addCommandItem(gensym("lock"));
    toolbar(1).addCommandItem(gensym("lock"));
    toolbar(2).addCommandItem(gensym("zoom"));
    EXPECT_EQ(f.getToolbarItemForCommand(gensym("lock"))->getParentComponent(), &toolbar(1));
    EXPECT_EQ(f.getToolbarItemForCommand(gensym("zoom"))->getParentComponent(), &toolbar(2));
    EXPECT_EQ(f.getToolbarItemForCommand(gensym("none")), nullptr);
}

TEST_F(FrameLayout, ModeTwoStaysOnlyForTheEditorToolbars) {
    for (const char *id : {"patchereditor", "liveeditor9", "other", ""}) {
        // The id is set before each frame is constructed on the shared view. For any id but the
        // two editor ones, a request for mode 2 ends up as mode 1, the empty id included.
        object_attr_setsym(view_, gensym("toolbarid"), gensym(id));
        PatcherFrameComponent f(view_);
        f.setToolbarMode(PatcherToolbarComponent::dynamicToolbars, false);
        const bool editor = std::string(id) == "patchereditor" || std::string(id) == "liveeditor9";
        EXPECT_EQ(f.getToolbarMode(), editor ? 2 : 1) << id;
    }
}

} // namespace
} // namespace qor::test::frame
