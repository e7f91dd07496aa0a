/*
** tests/objects/console/print_popup_test.cpp
** The bubble of a "print" box in a document's window on the test's own
** X server, fed from another thread: the main thread shows the last line
** without its time prefix over the box, and "popup 0", from whichever
** thread, ends the bubble there.
*/
#include "windows/auxiliary/popup_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace qor::test;

// Opens a document with one print box, sends the object messages from a worker thread, and
// compares what is on the desktop before and after sched_dequeue. The worker is joined before each
// check, so the bubble's state depends only on whether the main thread has drained its queue. The
// console side is read from the capture, which holds the lines without waiting for that turn.
const char kDocument[] = R"({
  "patcher" : {
    "fileversion" : 1, "classnamespace" : "box", "rect" : [ 60.0, 60.0, 420.0, 300.0 ],
    "locked" : 1,
    "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "newobj", "numinlets" : 1,
                  "numoutlets" : 0, "patching_rect" : [ 120.0, 100.0, 160.0, 22.0 ],
                  "text" : "print worker @popup 1 @time 1" } } ],
    "lines" : [ ]
  }
})";

// The bubbles on the desktop: there is one print box, so at most one.
PopupComponent *shown_bubble() {
    // The bubble is a desktop window of its own, not a child of the canvas, so it is looked for
    // among the top-level components.
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *bubble = dynamic_cast<PopupComponent *>(desktop.getComponent(i)))
            return bubble;
    return nullptr;
}

class PrintBubble : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        // The file has to exist before the harness opens it by its full path.
        folder.put("print.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("print.qorpat"))) << harness.failure();
        box = jpatcher_get_firstobject(harness.patcher());
        ASSERT_NE(box, nullptr);
        print = jbox_get_object(box);
        ASSERT_NE(print, nullptr);
        // Makes sure the box text really produced a print object, since the messages are sent to
        // it directly.
        ASSERT_EQ(object_classname(print), gensym("print"));
    }
    void TearDown() override {
        // The desktop's animator is shared by the process, so a running animation is waited out
        // before the members are destroyed and the next test begins.
        EXPECT_TRUE(pump_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    }

    // From another thread, as a scheduler's clock would send them.
    void from_worker(int lines) {
        // Sends the numbers from 0 up to lines - 1, so 50 lines end with 49.
        std::thread worker([this, lines] {
            atom a;
            for (int i = 0; i < lines; ++i) {
                atom_setlong(&a, i);
                object_method_typed(print, gensym("list"), 1, &a, nullptr);
            }
        });
        worker.join();
    }

    // Declared before the harness and so destroyed after it, keeping the folder until the harness
    // is gone.
    TempFolder folder{"qor_print_bubble"};
    DocumentWindowHarness harness;
    object *box = nullptr;
    object *print = nullptr;
    PostCapture capture;
};

TEST_F(PrintBubble, TheLastLineFromAnotherThreadShowsOverTheBoxOnTheMainThread) {
    from_worker(50);
    EXPECT_EQ(shown_bubble(), nullptr) << "nothing is shown before the main thread's turn";
    // The line has already reached the console, with its time in front, although no bubble is up
    // yet.
    EXPECT_TRUE(capture.contains("ms - 49"));
    sched_dequeue();
    PopupComponent *bubble = shown_bubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getText(), "49") << "the line without its time";
    EXPECT_EQ(bubble->getBoxComponent(), harness.canvas()->boxComponentFromBox(box));
    EXPECT_TRUE(bubble->isVisible());
}

TEST_F(PrintBubble, TurningThePopupOffFromAnotherThreadEndsTheBubbleOnTheMainThread) {
    from_worker(1);
    sched_dequeue();
    // A SafePointer turns null when its component is deleted, so the bubble can still be asked
    // about after it has gone.
    juce::Component::SafePointer<PopupComponent> bubble(shown_bubble());
    ASSERT_NE(bubble.getComponent(), nullptr);

    std::thread worker([this] { object_attr_setlong(print, gensym("popup"), 0); });
    worker.join();
    EXPECT_NE(bubble.getComponent(), nullptr) << "a component is never deleted off the main thread";
    sched_dequeue();
    EXPECT_EQ(bubble.getComponent(), nullptr);

    // Sends 0, 1 and 2 with the popup off: the queue is drained again, yet no new bubble may
    // appear.
    from_worker(3);
    sched_dequeue();
    EXPECT_EQ(shown_bubble(), nullptr);
    EXPECT_TRUE(capture.contains("ms - 2")) << "the lines still go to the console";
}

} // namespace
