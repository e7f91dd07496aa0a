/*
** tests/objects/events/event_windows_test.cpp
** The patcher-event objects in real windows on the test's own X server:
** "closebang" bangs when the user closes its patcher's window (a
** subpatcher's window closing tells only the subpatcher), and "active"
** follows its window as the keyboard focus comes and goes.
*/
#include <gtest/gtest.h>

#include "tests/objects/events/events_fixture.h"

#include "runtime/startup/startup_internal.h"
#include "support/document_window_harness.h"
#include "support/fake_input.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/message.h"
#include "qor/window.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace qor::test;
using namespace qor::test::events;
using Heard = std::vector<std::string>;

bool has_heard(const std::string &line) {
    return std::find(heard().begin(), heard().end(), line) != heard().end();
}

class EventWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        make_test_classes();
        heard().clear();
    }

    TempFolder folder{"qor_event_windows"};
    DocumentWindowHarness harness;
};

TEST_F(EventWindows, ClosebangWhenTheUserClosesItsPatchersWindow) {
    Patch sub;
    sub.heard_by("closebang", "sub_closed");
    Patch top;
    top.heard_by("closebang", "top_closed");
    top.heard_by("freebang", "top_freed");
    top.add("p sub", &sub);
    folder.put("closing.qorpat", top.document());

    // Opened as the user opens it; the window's close frees the document,
    // so the harness only drives it.
    const qlong before = jwind_getcount();
    qor::process_command_line({folder.full("closing.qorpat")});
    ASSERT_EQ(jwind_getcount(), before + 1);
    ASSERT_TRUE(harness.adopt(jwind_getat(before))) << harness.failure();
    object *subpatcher = object_in(harness.patcher(), 5);
    ASSERT_TRUE(jpatcher_is_patcher(subpatcher));
    EXPECT_TRUE(heard().empty());

    object_method(subpatcher, gensym("vis"));
    ASSERT_EQ(jwind_getcount(), before + 2);
    QorTopLevelWindow *subwindow = reinterpret_cast<t_jwind *>(jwind_getat(before + 1))->w_window;
    ASSERT_NE(subwindow, nullptr);
    subwindow->closeButtonPressed();
    EXPECT_EQ(heard(), Heard{"sub_closed"}) << "the subpatcher's window alone";

    heard().clear();
    harness.window()->closeButtonPressed();
    EXPECT_EQ(jwind_getcount(), before);
    EXPECT_TRUE(has_heard("top_closed"));
    EXPECT_TRUE(has_heard("top_freed"));
    EXPECT_LT(std::find(heard().begin(), heard().end(), "top_closed") - heard().begin(),
              std::find(heard().begin(), heard().end(), "top_freed") - heard().begin())
        << "closed, then freed";
}

TEST_F(EventWindows, ActiveFollowsItsWindow) {
    Patch patch;
    patch.heard_by("active", "active");
    folder.put("active.qorpat", patch.document());
    ASSERT_TRUE(harness.open(folder.full("active.qorpat"))) << harness.failure();
    const char *display = std::getenv("DISPLAY");
    FakeInput hand(display ? display : "");
    ASSERT_TRUE(hand.ready());
    // Another window of the program takes the keyboard, as a click on it
    // would give it.
    juce::DocumentWindow another("another", juce::Colours::grey, 0);
    another.setBounds(700, 600, 120, 90);
    another.setVisible(true);
    ASSERT_NE(another.getPeer(), nullptr);
    auto xid = [](juce::Component &w) {
        return static_cast<Window>(reinterpret_cast<uintptr_t>(w.getPeer()->getNativeHandle()));
    };
    const Window ours = xid(*harness.window());
    const Window other = xid(another);

    // The new window takes the keyboard first; from there on each window
    // gets it when told.
    hand.focus(other);
    ASSERT_TRUE(pump_until([&] { return another.isActiveWindow(); }));
    struct Step {
        Window focus;
        const char *heard;
    };
    for (const Step &step :
         {Step{ours, "active 1"}, Step{other, "active 0"}, Step{ours, "active 1"}}) {
        SCOPED_TRACE(step.heard);
        heard().clear();
        hand.focus(step.focus);
        ASSERT_TRUE(pump_until([&] { return has_heard(step.heard); }))
            << ::testing::PrintToString(heard());
        EXPECT_EQ(heard(), Heard{step.heard});
    }
}

} // namespace
