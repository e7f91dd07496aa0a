// The session's key, button and focus state as the private connection
// reads it, with keys pressed through XTest on a display of the test's
// own: which legacy codes stand for which keys (left-hand modifiers only),
// the left button, whether this process holds the focus, and asking from
// another thread.
// Google Test before Xlib, whose macros (None, Bool) break its names.
#include <gtest/gtest.h>

#include "platform/x11/cursor_visibility.h"
#include "platform/x11/key_state.h"
#include "platform/x11/window_stacking.h"
#include "platform/x11/x_connection.h"
#include "support/fake_input.h"
#include "support/private_display.h"

#include <X11/keysym.h>

#include <thread>
#include <unistd.h>

namespace {

using namespace qor::platform;

class KeyState : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.started())
            GTEST_SKIP() << display.failure();
        x_connection_use_display(display.name());
        ASSERT_TRUE(input.ready());
    }
    void TearDown() override { x_connection_use_display(""); }

    qor::test::PrivateDisplay display;
    qor::test::FakeInput input{display.name()};
};

TEST_F(KeyState, EachCodeAnswersForItsLeftHandKeyOnly) {
    struct Case {
        unsigned long pressed;
        long code;
        bool down;
    };
    const Case cases[] = {
        {XK_Control_L, 55, true},  {XK_Control_R, 55, false}, {XK_Shift_L, 56, true},
        {XK_Shift_R, 56, false},   {XK_Caps_Lock, 57, true},  {XK_Alt_L, 58, true},
        {XK_Alt_R, 58, false},     {XK_Super_L, 59, true},    {XK_Super_R, 59, false},
        {XK_period, 47, true},     {XK_a, 0, true},           {XK_Escape, 53, true},
        {XK_Shift_L, 55, false},   {XK_Control_L, 59, false},
    };
    size_t pressed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "keysym " << c.pressed << " code " << c.code);
        if (!input.keycode(c.pressed))
            continue; // the server's keyboard has no such key
        ++pressed;
        EXPECT_FALSE(key_state_code_down(c.code));
        input.press(c.pressed);
        EXPECT_EQ(key_state_code_down(c.code), c.down);
        input.release(c.pressed);
        EXPECT_FALSE(key_state_code_down(c.code));
    }
    EXPECT_EQ(pressed, std::size(cases)); // the test server's keyboard has every key
}

TEST_F(KeyState, CodesWithoutAKeyAreNeverDown) {
    for (long code : {10L, 52L, 60L, 61L, 62L, 63L, 127L, 200L, -1L})
        EXPECT_EQ(key_state_keysym(code), 0u) << code;
    EXPECT_FALSE(key_state_code_down(60));
}

TEST_F(KeyState, TheLeftButton) {
    EXPECT_FALSE(key_state_left_button_down());
    input.button(true);
    EXPECT_TRUE(key_state_left_button_down());
    input.button(false);
    EXPECT_FALSE(key_state_left_button_down());
}

TEST_F(KeyState, InFrontOnlyWhileAWindowOfThisProcessHasTheFocus) {
    const Window ours = input.window_of(getpid());
    const Window theirs = input.window_of(getpid() + 100000);
    input.focus(ours);
    EXPECT_TRUE(key_state_process_in_front());
    input.focus(theirs);
    EXPECT_FALSE(key_state_process_in_front());
    input.focus(PointerRoot); // focus follows the pointer, which is over no window
    EXPECT_FALSE(key_state_process_in_front());
}

TEST_F(KeyState, AnyThreadMayAsk) {
    input.press(XK_Control_L);
    bool seen = false;
    std::thread worker([&seen] { seen = key_state_code_down(55) && !key_state_code_down(56); });
    worker.join();
    EXPECT_TRUE(seen);
}

TEST_F(KeyState, WithoutAWindowManagerThereIsNoStacking) {
    EXPECT_TRUE(window_stacking_order().empty());
}

TEST(KeyStateWithoutDisplay, NothingIsDownAndNothingIsInFront) {
    x_connection_use_display(":65000");
    EXPECT_FALSE(key_state_code_down(55));
    EXPECT_FALSE(key_state_left_button_down());
    EXPECT_FALSE(key_state_process_in_front());
    EXPECT_TRUE(window_stacking_order().empty());
    x_connection_use_display("");
}

TEST(CursorVisibility, EveryHideNeedsItsShow) {
    x_connection_use_display(":65000"); // counted without a server as with one
    EXPECT_EQ(cursor_hidden_count(), 0);
    EXPECT_EQ(cursor_hide(), 1);
    EXPECT_EQ(cursor_hide(), 2);
    EXPECT_EQ(cursor_show(), 1);
    EXPECT_EQ(cursor_show(), 0);
    EXPECT_EQ(cursor_show(), 0); // a show without a hide does nothing
    EXPECT_EQ(cursor_hide(), 1);
    EXPECT_EQ(cursor_show(), 0);
    x_connection_use_display("");
}

} // namespace
