/*
** tests/boxes/messagebox/jmessage_window_test.cpp
** A document holding a message box, opened as the user opens it in a
** real window on the test's own X server: the box is drawn in its
** colours with its text; a click of the pointer in the locked view sends
** its message down its line and darkens the box while held; unlocked, a
** double click opens its text, the keys typed and Return replace it, and
** the controller undoes that.
*/
#include "patcher/controller/controller_record.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/text/textfield_text_editor.h"
#include "support/atom_builders.h"
#include "support/document_window_harness.h"
#include "support/test_paths.h"

#include "qor/atom.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// What the object box below the message box heard.
std::vector<std::string> &heard() {
    // A static shared by the tests of this file. SetUp clears it, as it keeps its lines from one
    // test to the next.
    static std::vector<std::string> log;
    return log;
}

void sink_anything(object *, symbol *s, qlong argc, atom *argv) {
    heard().push_back(std::string(s->name) + (argc > 0 ? " " + atoms_as_text(argc, argv) : ""));
}

// Finds the class by name, so sink_class has to have run before a box of this kind is made. The
// creation arguments are ignored.
void *sink_new(symbol *, qlong, atom *) {
    return object_alloc(class_findbyname(gensym("box"), gensym("jmessage_window_sink")));
}

void sink_class() {
    // SetUp calls this for each test, but the class stays registered for the life of the process,
    // so later calls return here.
    if (class_findbyname(gensym("box"), gensym("jmessage_window_sink")))
        return;
    qorclass *c = class_new("jmessage_window_sink", reinterpret_cast<method>(sink_new), nullptr,
                            sizeof(object), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, reinterpret_cast<method>(sink_anything), "anything", ATOM_GIMME, 0);
    // Registered among the boxes, where the document's object box can find it by the name in its
    // text.
    class_register(gensym("box"), c);
}

// Turns a channel from 0 to 1 into a byte, rounded to the nearest: 0.85 is 216.75 and gives 217.
int byte(double v) { return int(std::lround(v * 255)); }

::testing::AssertionResult is(juce::Colour c, double r, double g, double b, int within = 4) {
    // Each channel may be off by "within" byte steps. Alpha is not compared.
    if (std::abs(c.getRed() - byte(r)) <= within && std::abs(c.getGreen() - byte(g)) <= within &&
        std::abs(c.getBlue() - byte(b)) <= within)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << c.toDisplayString(false);
}

// The document's numbers: the box at 20, 20, 120 wide (its height is
// fitted to its text), its fill, frame and text colours.
constexpr double kX = 20, kY = 20, kW = 120;
constexpr double kFill[3] = {0.9, 0.85, 0.5};
constexpr double kFrame[3] = {0.2, 0.3, 0.7};
constexpr double kText[3] = {0.6, 0.1, 0.1};

class MessageBoxWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a display the test is skipped. With one, a window that does not come up is a
        // failure.
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        // Has to come before the document is opened, which makes the sink box by its class name.
        sink_class();
        heard().clear();
        const std::string document =
            std::string(QOR_TESTS_BOXES_DIR) + "/messagebox/fixtures/message_box.qorpat";
        ASSERT_TRUE(harness.open(document)) << harness.failure();
        box = jpatcher_getboxfromid(harness.patcher(), gensym("obj-1"));
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(jbox_get_qorclass(box), gensym("message"));
        // The tests work out their pixels from these numbers, so the place and width are checked
        // against the fixture first. The height depends on the font and is taken as found.
        qrect r{};
        ASSERT_EQ(jbox_get_rect_for_view(box, harness.view(), &r), QERR_NONE);
        EXPECT_EQ(r.x, kX);
        EXPECT_EQ(r.y, kY);
        EXPECT_EQ(r.width, kW);
        height = r.height;
    }
    // Carries out the pending redraws and paints at once, so the pixels show the state of this
    // moment and not an earlier frame.
    juce::Image shown() {
        jpatcher_redrawpendingnow(harness.patcher());
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }
    static juce::Colour at(const juce::Image &image, const DocumentWindowHarness &h, double x,
                           double y) {
        // Maps a point of the patcher to the window, then rounds down to the pixel that contains
        // it.
        const juce::Point<float> p = h.window_point(x, y);
        return image.getPixelAt(int(std::floor(p.x)), int(std::floor(p.y)));
    }

    DocumentWindowHarness harness;
    object *box = nullptr;
    double height = 0;
};

TEST_F(MessageBoxWindow, IsDrawnWithItsFillFrameAndText) {
    const juce::Image image = shown();
    ASSERT_TRUE(image.isValid());
    // The right end of the box is past its text.
    EXPECT_TRUE(is(at(image, harness, kX + kW - 10, kY + height / 2), kFill[0], kFill[1], kFill[2]))
        << "the fill";
    EXPECT_TRUE(is(at(image, harness, kX + kW / 2, kY), kFrame[0], kFrame[1], kFrame[2]))
        << "the top of the frame";
    EXPECT_TRUE(is(at(image, harness, kX + kW / 2, kY + height - 1), kFrame[0], kFrame[1], kFrame[2]))
        << "the bottom of the frame";
    // "hello 0" in the text colour at the left of the box.
    int text_pixels = 0;
    // Starts 4 units in, clear of the frame. The margin of 60 lets in glyph edges blended with the
    // fill; fill and frame themselves are further than that from the text colour.
    for (double y = kY + 4; y < kY + height - 4; y++)
        for (double x = kX + 4; x < kX + 50; x++)
            text_pixels += is(at(image, harness, x, y), kText[0], kText[1], kText[2], 60) ? 1 : 0;
    EXPECT_GT(text_pixels, 10) << "the text is drawn";
    int beyond = 0;
    // The same count over the right end, 90 to 116 units into the box, where no text may reach.
    for (double y = kY + 4; y < kY + height - 4; y++)
        for (double x = kX + kW - 30; x < kX + kW - 4; x++)
            beyond += is(at(image, harness, x, y), kText[0], kText[1], kText[2], 60) ? 1 : 0;
    EXPECT_EQ(beyond, 0) << "and ends before the right of the box";
}

TEST_F(MessageBoxWindow, AClickWhenLockedSendsDownTheLineAndShowsWhileHeld) {
    // The rest relies on the document opening locked: in an unlocked view a click does not send.
    ASSERT_NE(patcherview_get_locked(harness.view()), 0);
    const juce::Point<float> where = harness.window_point(kX + kW - 10, kY + height / 2);
    harness.press(where);
    // Checked before the release, so the message is known to leave on the press.
    EXPECT_EQ(heard(), (std::vector<std::string>{"hello 0"}));
    juce::Image held = shown();
    EXPECT_TRUE(is(at(held, harness, kX + kW - 10, kY + height / 2), kFrame[0], kFrame[1], kFrame[2]))
        << "darkened while held";
    harness.release(where);
    // Still one line: the release ends the darkening and sends nothing more.
    EXPECT_EQ(heard().size(), 1u);
    juce::Image after = shown();
    EXPECT_TRUE(is(at(after, harness, kX + kW - 10, kY + height / 2), kFill[0], kFill[1], kFill[2]))
        << "its fill again once released";
}

TEST_F(MessageBoxWindow, UnlockedADoubleClickOpensTheTextForTypingAndTheControllerUndoesIt) {
    patcherview_set_locked(harness.view(), 0);
    const juce::Point<float> where = harness.window_point(kX + kW - 10, kY + height / 2);
    // Two clicks at the same point make the double click that opens the text.
    harness.click(where);
    harness.click(where);
    BoxComponent *component = harness.canvas()->boxComponentFromBox(box);
    ASSERT_NE(component, nullptr);
    ASSERT_TRUE(component->isEditing()) << "a double click opens the text";
    EXPECT_TRUE(heard().empty()) << "an unlocked click sends nothing";
    TextfieldTextEditor *editor = component->getTextfieldComponent()->getEditor();
    ASSERT_NE(editor, nullptr);
    // With the old text selected, the first key replaces it instead of adding to it.
    editor->selectAll();
    // A key press carries an upper case key code next to the character itself; the character is
    // what gets typed.
    for (char ch : std::string("bye $1"))
        harness.key(juce::KeyPress(juce::CharacterFunctions::toUpperCase(ch), 0, ch));
    harness.key(juce::KeyPress(juce::KeyPress::returnKey, 0, '\r'));
    EXPECT_FALSE(component->isEditing()) << "Return ends the edit";
    EXPECT_EQ(jpatcher_getboxfromid(harness.patcher(), gensym("obj-1")), box) << "the same box";
    object *c = jpatcher_get_controller(harness.patcher());
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "typing");
    atom three;
    atom_setlong(&three, 3);
    // The 3 fills the new text's "$1", and it stays as the box's argument for the bang below.
    typedmess(box, gensym("int"), 1, &three);
    EXPECT_EQ(heard(), (std::vector<std::string>{"bye 3"}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    heard().clear();
    typedmess(box, gensym("bang"), 0, nullptr);
    // Undo brings back the text but not the arguments: the old message now goes out with the 3,
    // where it first sent 0.
    EXPECT_EQ(heard(), (std::vector<std::string>{"hello 3"})) << "undone";
}

} // namespace
} // namespace qor::test
