// The save-by-name strip in a real patcher window: placed beside its
// toolbar item at several frame widths with its children laid out, its
// caption in the window's pixels, Return, Escape and focus loss with the
// owner's messages in order, the result line's timer and the fade run by
// the message loop (held while the pointer is over the strip), and the
// link shown only for two or more things saved.
#include "document_window_toolbar_fixture.h"

#include "windows/frame/bars/save_by_name_component.h"

#include "core/classes/class_record.h"
#include "support/class_helpers.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// The numbers are the test's own and SetUp installs them, so a pixel read back can be checked
// against this same table: the strip's ground against (20, 90, 30), its caption against (250, 250,
// 250).
inline const ThemeColour kStripTheme[] = {
    {"toolbar_background_active", 60, 70, 80},
    {"toolbar_background_inactive", 90, 90, 90},
    {"toolbar_enabled_off", 230, 230, 220},
    {"toolbar_enabled_on", 250, 200, 40},
    {"toolbar_disabled_active", 140, 150, 160},
    {"toolbar_disabled_inactive", 120, 120, 120},
    {"toolbar_searchbar_background", 40, 40, 40},
    {"toolbar_searchbar_text", 220, 220, 220},
    {"toolbar_searchbar_hilite", 80, 120, 200},
    {"toolbar_searchbar_emptytext", 150, 150, 150},
    {"toolbar_overlay_background", 20, 90, 30},
    {"qorwindow_posttext", 250, 250, 250},
    {"favicolor", 250, 120, 0},
};

// An owner that answers the strip and writes down what it was sent.
struct Owner {
    // Stays first: the pointer from object_alloc is used as an Owner, and &ob is what the strip
    // gets as its owner.
    object ob;
    // Points to the fixture's vector, which outlives the owner; show() sets it before any message
    // can arrive.
    std::vector<std::string> *heard;
    qlong count;
};

void o_getcount(Owner *x, qlong *out) {
    x->heard->push_back("getcount");
    *out = x->count;
}
void o_gettext(Owner *x, const char **out) {
    x->heard->push_back("gettext");
    *out = "snippet-metro001";
}
void o_getcmd(Owner *x, symbol **out) { *out = gensym("savesnippet"); }
void o_returnkey(Owner *x, const char *text) { x->heard->push_back(std::string("return ") + text); }
void o_focuslost(Owner *x, const char *text) { x->heard->push_back(std::string("focuslost ") + text); }
const char *o_description(Owner *) { return "Save Snippet"; }
const char *o_success(Owner *) { return "Snippet Saved!"; }
void o_editclicked(Owner *x) { x->heard->push_back("editclicked"); }
void o_disappeartime(Owner *x, qlong) { x->heard->push_back("disappeartime"); }
void o_cleanup(Owner *x) { x->heard->push_back("cleanup"); }

// The static runs the lambda once per process, so the class is made and registered once and later
// tests reuse it.
qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("savebyname_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, M(o_getcount), "getcount", ATOM_CANT, 0);
        class_addmethod(k, M(o_gettext), "gettext", ATOM_CANT, 0);
        class_addmethod(k, M(o_getcmd), "getcmd", ATOM_CANT, 0);
        // The strip sends the quoted name, not the function's. ATOM_CANT describes no arguments,
        // so a handler's parameters must match what is sent.
        class_addmethod(k, M(o_returnkey), "savebynamereturnkey", ATOM_CANT, 0);
        class_addmethod(k, M(o_focuslost), "savebynamefocuslost", ATOM_CANT, 0);
        class_addmethod(k, M(o_description), "savebynamedescriptionstring", ATOM_CANT, 0);
        class_addmethod(k, M(o_success), "savebynamesuccessstring", ATOM_CANT, 0);
        class_addmethod(k, M(o_editclicked), "editclicked", ATOM_CANT, 0);
        class_addmethod(k, M(o_disappeartime), "disappeartime", ATOM_CANT, 0);
        class_addmethod(k, M(o_cleanup), "cleanup", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class SaveByNameWindow : public ToolbarWindowTest {
protected:
    void SetUp() override {
        ToolbarWindowTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it is checked
        // here before the frame is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        install_theme(kStripTheme);
        strip = dynamic_cast<SaveByNameComponent *>(frame->getSaveByName());
        ASSERT_NE(strip, nullptr);
        item = frame->getToolbarItemForCommand(gensym("savesnippet"));
        ASSERT_NE(item, nullptr) << "the shipped toolbar holds the command";
    }
    // Runs after a skipped or failed SetUp too, hence the null checks. The owner is freed only
    // once the strip has let go of it, and the base comes last because the strip belongs to its
    // frame.
    void TearDown() override {
        // The strip tells an owner it still holds it is done.
        if (strip)
            strip->setOwner(nullptr);
        if (owner)
            object_free(&owner->ob);
        ToolbarWindowTest::TearDown();
    }
    void show(qlong count) {
        if (!owner)
            owner = static_cast<Owner *>(object_alloc(owner_class()));
        // Filled in and the log cleared before the strip is shown, since showing it asks for the
        // count and the text. A second show in one test reuses the same owner.
        owner->heard = &heard;
        owner->count = count;
        heard.clear();
        frame->showSaveByName(&owner->ob);
        ASSERT_TRUE(settled());
    }
    bool heard_last(const char *message) {
        return !heard.empty() && heard.back() == message;
    }
    // How many pixels of the strip's caption area have the caption's colour.
    int caption_pixels() {
        // The count is only compared with zero or with another count, never with a fixed number,
        // as it depends on how the glyphs are drawn.
        juce::Image image = harness.pixels();
        const juce::Rectangle<int> r = in_window(*strip);
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); y++)
            for (int x = r.getX() + SaveByNameComponent::captionLeft; x < r.getX() + 110; x++)
                n += near_rgb(image.getPixelAt(x, y), theme_colour_in(kStripTheme, "qorwindow_posttext"), 40);
        return n;
    }
    // Near the window's top-left corner, clear of the strip, which sits at the frame's bottom.
    juce::Point<float> outside() const { return {5.0f, 5.0f}; }
    // The pointer onto a window point, on the X server (where the strip
    // reads it) and through the peer.
    void point_at(juce::Point<float> at) {
        // The X server's pointer takes screen coordinates, while harness.move takes the window
        // point as it is.
        const juce::Point<int> s = harness.window()->localPointToGlobal(at.toInt());
        hand.input.move(s.x, s.y);
        harness.move(at);
    }
    FakeInputHolder hand;

    SaveByNameComponent *strip = nullptr;
    juce::Component *item = nullptr;
    Owner *owner = nullptr;
    std::vector<std::string> heard;
};

TEST_F(SaveByNameWindow, PlacedBesideItsItemAtEveryWidthWithItsChildrenLaidOut) {
    show(1);
    for (int width : {900, 700, 520}) {
        SCOPED_TRACE(width);
        harness.window()->setSize(width, harness.window()->getHeight());
        ASSERT_TRUE(settled());
        const juce::Rectangle<int> at = frame->getLocalArea(item->getParentComponent(), item->getBounds());
        // The strip starts at the item's right edge unless its 310 pixels would pass the frame's.
        // In a frame 520 wide, an item ending at 250 would need 560, so the strip starts at 210;
        // one ending at 100 leaves it at 100.
        const int left = frame->getWidth() < at.getRight() + 310 ? frame->getWidth() - 310 : at.getRight();
        EXPECT_EQ(strip->getBounds(),
                  juce::Rectangle<int>(left, frame->getHeight() - at.getHeight(), 310, at.getHeight()));
        const int w = strip->getWidth(), h = strip->getHeight();
        // With w at 310 the field starts at 310 / 3 = 103 and is 310 - 103 - 18 = 189 wide,
        // leaving 18 pixels on the right and 6 above and below.
        EXPECT_EQ(strip->getField()->getBounds(), juce::Rectangle<int>(w / 3, 6, w - w / 3 - 18, h - 12));
    }
}

TEST_F(SaveByNameWindow, ReturnSavesTheTypedNameAndShowsTheResultThenFades) {
    show(2);
    // Four pixels in from the corner lies right of the field, which ends 18 pixels before the
    // edge, so the strip's own background shows there.
    EXPECT_TRUE(toolbar_near(pixel(in_window(*strip).getBottomRight() - juce::Point<int>(4, 4)),
                             theme_colour_in(kStripTheme, "toolbar_overlay_background")));
    const int editing = caption_pixels();
    EXPECT_GT(editing, 0) << "the caption \"Save Snippet\" is drawn";
    EXPECT_EQ(strip->getField()->getEditor()->getText(), "snippet-metro001");
    EXPECT_TRUE(strip->getField()->getEditor()->hasKeyboardFocus(true));
    // A pointer left over the strip would hold the fade, and the wait for "cleanup" would run out.
    harness.move(outside());
    // End puts the caret after the text and drops any selection, so the x is appended instead of
    // replacing the name.
    harness.x_type(XK_End);
    harness.x_type(XK_x);
    harness.x_type(XK_Return);
    ASSERT_TRUE(settled());
    // The whole list is compared, so a "focuslost" sent as the field is hidden after Return would
    // fail here.
    EXPECT_EQ(heard, (std::vector<std::string>{"getcount", "gettext", "return snippet-metro001x",
                                               "disappeartime"}));
    EXPECT_EQ(strip->getCaption(), "Snippet Saved!");
    EXPECT_NE(caption_pixels(), editing);
    EXPECT_TRUE(strip->getLink()->isVisible()) << "two things saved offer the link";
    EXPECT_FALSE(strip->getField()->isVisible());
    // The timer, then the fade, both run by the message loop.
    ASSERT_TRUE(pump_until([&] { return heard_last("cleanup"); }, 10000));
    EXPECT_FALSE(strip->isVisible());
    EXPECT_EQ(strip->getOwner(), nullptr);
}

TEST_F(SaveByNameWindow, EscapeCancelsAndThePointerOverTheStripHoldsTheFade) {
    if (!hand.input.ready())
        GTEST_SKIP() << "no pointer on the test's X server";
    show(1);
    // Over the strip before Escape, so the hold already applies when the timer runs out.
    point_at(in_window(*strip).getCentre().toFloat());
    harness.x_type(XK_Escape);
    ASSERT_TRUE(settled());
    // Escape reaches the owner as the same message a lost focus sends, with the text as it stood.
    EXPECT_EQ(heard, (std::vector<std::string>{"getcount", "gettext", "focuslost snippet-metro001",
                                               "disappeartime"}));
    EXPECT_EQ(strip->getCaption(), "Save cancelled");
    EXPECT_FALSE(strip->getLink()->isVisible());
    // Past the second of a cancel the strip stays while the pointer is on it.
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    // The condition is only the clock, so the result is not needed; the loop keeps running timers
    // for the 1500 milliseconds.
    pump_until([&] { return juce::Time::getMillisecondCounter() > until; }, 5000);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(strip->isFading());
    EXPECT_FALSE(heard_last("cleanup"));
    point_at(outside());
    ASSERT_TRUE(pump_until([&] { return heard_last("cleanup"); }, 5000));
}

TEST_F(SaveByNameWindow, LeavingTheFieldCancelsAndOneThingSavedHasNoLink) {
    show(1);
    harness.move(outside());
    // A click on the canvas takes the focus from the field.
    harness.click(harness.window_point(200, 200));
    ASSERT_TRUE(pump_until([&] { return heard_last("disappeartime"); }, 5000));
    // Index 2 follows "getcount" and "gettext", which showing the strip sent.
    EXPECT_EQ(heard[2], "focuslost snippet-metro001");
    EXPECT_EQ(strip->getCaption(), "Save cancelled");
    ASSERT_TRUE(pump_until([&] { return heard_last("cleanup"); }, 5000));

    // Saved this time, still with a count of 1: the missing link now comes from the count and not
    // from a cancel. The test ends with the strip still shown, so TearDown takes the owner from
    // it.
    show(1);
    harness.x_type(XK_Return);
    ASSERT_TRUE(settled());
    EXPECT_EQ(strip->getCaption(), "Snippet Saved!");
    EXPECT_FALSE(strip->getLink()->isVisible());
}

} // namespace
} // namespace qor::test
