// A view of its own window under a running toolkit: the window shows the
// view's canvas in a native window, which hides and comes back in its
// place, hands out its peer, and goes with the view.
#include "tests/patcher/patcher_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/patcherview_toolkit.h"
#include "support/window_manager_atoms.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/message.h"
#include "qor/patcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

using namespace qor::test;

// The toolkit runs as the program starts it.
class PatcherViewWindow : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        patcherview_initjuce();
    }
    void TearDown() override {
        PatcherTest::TearDown();
        patcherview_uninitjuce();
    }
    WindowManagerAtoms atoms_;
};

TEST_F(PatcherViewWindow, TheWindowShowsTheCanvasAndKeepsItsPlaceWhenHidden) {
    jwind_initclass();
    object *p = patcher();
    qrect defrect{120, 90, 320, 200};
    jpatcher_set_defrect(p, &defrect);
    object *v = qor::patcherview_make(p, nullptr, 0);
    ASSERT_NE(v, nullptr);
    auto *x = reinterpret_cast<patcherview *>(v);
    auto *window = reinterpret_cast<t_jwind *>(x->v_window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->w_window, nullptr) << "no native window before it is shown";
    juce::ComponentPeer *peer = nullptr;
    object_method(window, gensym("getcomponentpeer"), &peer);
    EXPECT_EQ(peer, nullptr);

    object_method(v, gensym("vis"));
    QorTopLevelWindow *native = window->w_window;
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->isVisible());
    // The canvas, in the frame the window layer puts around it.
    EXPECT_EQ(native->getContentComponent(), x->v_frame ? x->v_frame : x->v_component);
    EXPECT_EQ(x->v_component->getWidth(), 320);
    EXPECT_EQ(x->v_component->getHeight(), 200);
    object_method(window, gensym("getcomponentpeer"), &peer);
    EXPECT_EQ(peer, native->getPeer());
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(qlong(object_method(window, gensym("focusonvis"))), 1);

    const juce::Rectangle<int> place = native->getBounds();
    object_method(v, gensym("invis"));
    EXPECT_FALSE(native->isVisible());
    EXPECT_EQ(native->getBounds(), place);
    object_method(v, gensym("vis"));
    EXPECT_EQ(window->w_window, native) << "the same window comes back";
    EXPECT_TRUE(native->isVisible());

    // Closing from the desktop closes the view, and the patcher with it.
    const qlong windows = jwind_getcount();
    freed_elsewhere(p);
    native->userTriedToCloseWindow();
    EXPECT_EQ(jwind_getcount(), windows - 1);
}

} // namespace
