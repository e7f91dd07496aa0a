// The key commands of the shipped start-up file typed into a document's
// real window, with the pointer where a hand put it on the server: "n"
// puts an object box under the pointer (in the middle of what the window
// shows when the pointer is elsewhere) and opens it for typing, and the
// class typed and Return make it that object, drawn there; "m" does the
// same with a message box; a key whose class does not exist says so on
// the console; "z" and "Z" zoom around the pointer; "k" offers the boxes
// in a menu; Ctrl+E, the shortcut of the interface file's "edit",
// locks and unlocks the view; and Ctrl+Z while a new box's text is still
// being typed ends the edit first and then takes the typing back, which
// Ctrl+Shift+Z brings again.
#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/post_capture.h"
#include "support/test_theme.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "support/window_settle.h"

#include "files/files_entries.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/text/textfield_text_editor.h"
#include "patcherview/view/patcherview_object.h"
#include "runtime/application/interface/interface.h"
#include "windows/menubar/jm.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_record.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/menu.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include "support/fake_input.h"

#include <X11/keysym.h>

// Xlib names an event type KeyPress; the toolkit's class is meant here.
#undef KeyPress

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

// The document's numbers: an empty 360 x 240 canvas, "editing_bgcolor"
// with grid dots while unlocked, "bgcolor" alone when locked.
const juce::Colour kEditing = juce::Colour::fromFloatRGBA(0.8f, 0.6f, 0.4f, 1.0f);
const juce::Colour kLocked = juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.6f, 1.0f);
bool near(juce::Colour a, juce::Colour b) { return qor::test::near_rgb(a, b, 6); }
// Where the undo tests place their box, and what of it is drawn.
const qrect kPlace{90, 60, 60, 16};

class DocumentWindowKeyCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(hand.ready()) << "no XTest on the display";
        ASSERT_NE(application.app(), nullptr);
        // The shipped start-up file defines the keys, as start-up runs it.
        int16_t init = 0;
        ASSERT_EQ(path_frompathname((std::string(QOR_RESOURCES_DIR) + "/init/").c_str(), &init, nullptr), 0);
        qor::test::PostCapture posts;
        ASSERT_EQ(startupfile("keycommands.txt", init, FOURCC('T', 'E', 'X', 'T')), 0);
        ASSERT_TRUE(posts.lines().empty()) << posts.lines().front().text;
        ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/key_commands.qorpat"))
            << harness.failure();
        view()->v_gridsnap = 0;
        // A click on the empty canvas gives the view the keyboard.
        harness.click(harness.window_point(340, 220));
        harness.wait(1000);
    }
    // The keys stay defined for the process: they are made to do nothing,
    // as a key no file names, for the tests that come later.
    void TearDown() override {
        qlong count = 0;
        symbol **keys = nullptr;
        interface_keycommand_keys(gensym("patcher"), &count, &keys);
        for (qlong i = 0; i < count; i++) {
            atom def[3];
            atom_setsym(def, keys[i]);
            atom_setsym(def + 1, gensym("patcher"));
            atom_setsym(def + 2, gensym("nothing"));
            object_method_typed(application.app(), gensym("definecommand"), 3, def, nullptr);
        }
        if (keys)
            sysmem_freeptr(keys);
        jm_shutdown(); // a bar a test installed
    }
    patcherview *view() const { return reinterpret_cast<patcherview *>(harness.view()); }
    // The hand on the server puts the pointer over a canvas point.
    void point_at(double x, double y) {
        const juce::Point<int> on_screen =
            harness.window()->getScreenPosition() + harness.window_point(x, y).roundToInt();
        hand.move(on_screen.x, on_screen.y);
    }
    void type(const char *text) {
        for (const char *c = text; *c; c++)
            harness.x_type(*c == ' ' ? XK_space : static_cast<unsigned long>(*c));
    }
    std::vector<object *> boxes() const {
        std::vector<object *> all;
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            all.push_back(b);
        return all;
    }
    static qrect rect(object *box) {
        qrect r{};
        jbox_get_patching_rect(box, &r);
        return r;
    }
    static std::string classname(object *box) {
        object *o = jbox_get_object(box);
        return o ? object_classname(o)->name : "";
    }
    static std::string text(object *box) {
        object *field = jbox_get_textfield(box);
        const char *t = field ? static_cast<const char *>(object_method(field, gensym("getptr"))) : nullptr;
        return t ? t : "";
    }
    // The names on the document's undo (or redo) stack, the top first.
    std::vector<std::string> steps(bool redo) const {
        std::vector<std::string> names;
        undomanager *u = jpatchercontroller_undomanager(jpatcher_get_controller(harness.patcher()));
        for (undoable_command *cmd : *(redo ? u->u_redostack : u->u_undostack))
            names.push_back(cmd->c_name);
        return names;
    }
    // The shipped interface file's menus and keys, for the front window.
    void shipped_menus() {
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        jmenu_startup();
        object_attr_setobj(gensym("qor")->thing, gensym("activewindow"), harness.window_object());
    }
    // Chosen from its menu for the window, as the menu bar does.
    void choose(const char *name) {
        auto *c = reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym(name)));
        ASSERT_NE(c, nullptr) << name;
        ASSERT_EQ(interface_process(c->c_id, harness.window_object()), 0) << name;
    }
    // Ctrl+Z, or Ctrl+Shift+Z, as a hand presses them.
    void control_z(bool shift) {
        const unsigned int held = ControlMask | (shift ? ShiftMask : 0);
        harness.x_key(XK_Control_L, true);
        if (shift)
            harness.x_key(XK_Shift_L, true, ControlMask);
        harness.x_type(shift ? XK_Z : XK_z, held);
        if (shift)
            harness.x_key(XK_Shift_L, false, held);
        harness.x_key(XK_Control_L, false, ControlMask);
        // The window posts the key's command: it runs once the queue does.
        qor::test::pump_until([] { return !juce::dispatchNextMessageOnSystemQueue(true); });
    }
    // Pixels of the window inside the canvas rectangle that differ from
    // the editing background and its grid dots.
    int drawn_in(const juce::Image &shown, qrect r) {
        const juce::Point<float> at = harness.window_point(r.x, r.y);
        const juce::Colour dot = kEditing.contrasting(0.2f);
        int n = 0;
        for (int y = int(at.y) + 2; y < int(at.y + r.height) - 2; y++)
            for (int x = int(at.x) + 2; x < int(at.x + r.width) - 2; x++) {
                const juce::Colour c = shown.getPixelAt(x, y);
                n += !near(c, kEditing) && !near(c, dot) ? 1 : 0;
            }
        return n;
    }
    juce::Image shown() {
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        return harness.pixels();
    }

    qor::test::ApplicationScope application;
    DocumentWindowHarness harness;
    qor::test::FakeInput hand{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
};

TEST_F(DocumentWindowKeyCommands, NThenAClassAndReturnMakeThatObjectUnderThePointer) {
    point_at(90, 60);
    type("n");
    std::vector<object *> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    ASSERT_NE(harness.canvas()->getCurrentEditBox(), nullptr);
    EXPECT_EQ(harness.canvas()->getCurrentEditBox()->getBox(), made[0]) << "open for typing";
    type("thispatcher");
    harness.x_type(XK_Return);
    made = boxes();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(classname(made[0]), "thispatcher");
    EXPECT_DOUBLE_EQ(rect(made[0]).x, 90);
    EXPECT_DOUBLE_EQ(rect(made[0]).y, 60);
    EXPECT_EQ(harness.canvas()->getCurrentEditBox(), nullptr) << "Return ended the edit";
    // The box is drawn where it stands, and nothing of it elsewhere.
    const juce::Image image = shown();
    const qrect r = rect(made[0]);
    EXPECT_GT(drawn_in(image, r), int(r.width * r.height) / 2);
    EXPECT_EQ(drawn_in(image, qrect{200, 150, 100, 60}), 0);

    // The keyboard is the canvas's again: the next key makes the next box.
    point_at(200, 150);
    type("n");
    EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(DocumentWindowKeyCommands, WithThePointerElsewhereTheBoxGoesInTheMiddleOfTheView) {
    hand.move(1010, 760); // off the window
    type("n");
    std::vector<object *> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    const qrect shown = harness.canvas()->getVisibleCanvasRect();
    EXPECT_NEAR(rect(made[0]).x, shown.x + shown.width / 2, 1);
    EXPECT_NEAR(rect(made[0]).y, shown.y + shown.height / 2, 1);
}

TEST_F(DocumentWindowKeyCommands, MMakesAMessageBoxOfWhatIsTyped) {
    if (!class_findbyname(gensym("box"), gensym("message")))
        GTEST_SKIP() << "no message box class";
    point_at(60, 90);
    type("m");
    type("hello");
    harness.x_type(XK_Return);
    const std::vector<object *> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(std::string(object_classname(made[0])->name), "message");
    EXPECT_DOUBLE_EQ(rect(made[0]).x, 60);
    EXPECT_DOUBLE_EQ(rect(made[0]).y, 90);
    const qrect r = rect(made[0]);
    EXPECT_GT(drawn_in(shown(), r), int(r.width * r.height) / 2);
}

TEST_F(DocumentWindowKeyCommands, AKeyForAClassThatDoesNotExistSaysSoAndMakesNothing) {
    atom def[4];
    atom_setsym(def, gensym("q"));
    atom_setsym(def + 1, gensym("patcher"));
    atom_setsym(def + 2, gensym("insertobj"));
    atom_setsym(def + 3, gensym("keycommands_test_nosuchbox"));
    object_method_typed(gensym("qor")->thing, gensym("definecommand"), 4, def, nullptr);
    point_at(90, 60);
    qor::test::PostCapture posts;
    type("q");
    EXPECT_TRUE(posts.contains("insertobj: no box class \"keycommands_test_nosuchbox\"", POST_KIND_ERROR));
    EXPECT_TRUE(boxes().empty()) << "not even a placeholder";
}

TEST_F(DocumentWindowKeyCommands, ZoomKeysStepTheZoomAroundThePointer) {
    point_at(120, 80);
    const juce::Point<float> before = harness.window_point(120, 80);
    const struct {
        unsigned long keysym;
        unsigned int state;
        double zoom;
    } steps[] = {{XK_z, 0, 1.25}, {XK_z, 0, 1.5}, {XK_Z, ShiftMask, 1.25}, {XK_Z, ShiftMask, 1.0}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.zoom);
        if (s.state)
            harness.x_key(XK_Shift_L, true);
        harness.x_type(s.keysym, s.state);
        if (s.state)
            harness.x_key(XK_Shift_L, false, ShiftMask);
        EXPECT_DOUBLE_EQ(harness.canvas()->getZoomFactor(), s.zoom);
        const juce::Point<float> after = harness.window_point(120, 80);
        EXPECT_NEAR(after.x, before.x, 1.5) << "the point under the pointer stays";
        EXPECT_NEAR(after.y, before.y, 1.5);
    }
}

// Drives the menu a key opens, from inside the menu's wait, once it is
// up: a timer, since a message that posts itself again would keep the
// loop from ever reaching the key.
struct MenuDriver : juce::Timer {
    std::function<void(juce::Component &)> drive;
    bool ran = false;
    juce::uint32 since = juce::Time::getMillisecondCounter();
    void timerCallback() override {
        if (juce::Component *menu = qor::test::open_menu_window()) {
            stopTimer();
            ran = true;
            drive(*menu);
        } else if (juce::Time::getMillisecondCounter() > since + 10000) {
            stopTimer();
        }
    }
};

TEST_F(DocumentWindowKeyCommands, KOffersTheBoxesAndMakesTheChosenOneThere) {
    point_at(150, 100);
    std::vector<std::string> items;
    MenuDriver driver;
    driver.drive = [&](juce::Component &menu) {
        for (auto *child : menu.getChildren())
            if (auto *handler = child->getAccessibilityHandler())
                items.push_back(handler->getTitle().toStdString());
        if (qor::test::highlight_menu_item(menu, juce::CharPointer_UTF8("Inlet\u2009\u2009(\u2009i\u2009)")))
            menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
        else
            juce::PopupMenu::dismissAllActiveMenus();
    };
    driver.startTimer(5);
    type("k");
    driver.stopTimer();
    ASSERT_TRUE(driver.ran) << "the menu came up";
    // The boxes this patcher can make, by name; a key whose class is
    // missing offers nothing.
    const std::vector<std::string> offered = {
        "Comment\u2009\u2009(\u2009c\u2009)", "Inlet\u2009\u2009(\u2009i\u2009)",
        "Object Box\u2009\u2009(\u2009n\u2009)", "Outlet\u2009\u2009(\u2009o\u2009)",
        "Panel\u2009\u2009(\u2009p\u2009)", "Patcher View\u2009\u2009(\u2009B\u2009)",
        "Slider\u2009\u2009(\u2009s\u2009)"};
    std::vector<std::string> expected = offered;
    if (class_findbyname(gensym("box"), gensym("message")))
        expected.insert(expected.begin() + 2, "Message Box\u2009\u2009(\u2009m\u2009)");
    EXPECT_EQ(items, expected);
    const std::vector<object *> made = boxes();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(std::string(object_classname(made[0])->name), "inlet");
    EXPECT_DOUBLE_EQ(rect(made[0]).x, 150);
    EXPECT_DOUBLE_EQ(rect(made[0]).y, 100);
    // The k was let go in its menu, where the canvas does not hear it: it
    // is released all the same, before another key is typed.
    EXPECT_TRUE(qor::test::pump_until([] { return PatcherComponent::getCurrentKeysDown().empty(); }, 2000))
        << "k is still held";
}

TEST_F(DocumentWindowKeyCommands, ControlEOfTheShippedInterfaceLocksAndUnlocksTheView) {
    ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
    jmenu_startup();
    object_attr_setobj(gensym("qor")->thing, gensym("activewindow"), harness.window_object());
    // The canvas's middle, clear of what the frame draws at its edges.
    auto background = [&] { return shown().getPixelAt(int(harness.window_point(181, 121).x),
                                                       int(harness.window_point(181, 121).y)); };
    ASSERT_TRUE(near(background(), kEditing));
    const struct {
        bool locked;
        juce::Colour colour;
    } steps[] = {{true, kLocked}, {false, kEditing}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.locked);
        harness.x_key(XK_Control_L, true);
        harness.x_type(XK_e, ControlMask);
        harness.x_key(XK_Control_L, false, ControlMask);
        ASSERT_TRUE(qor::test::pump_until([&] { return (view()->v_locked != 0) == s.locked; }, 10000));
        EXPECT_TRUE(near(background(), s.colour));
        qlong state = -1;
        jmenu_command_getstate(gensym("edit"), &state);
        EXPECT_EQ(state, s.locked ? 0 : 1) << "checked while open for editing";
    }
}

// Ctrl+Z while a new box's text is being typed is first the editor's own
// undo; once the editor has nothing left, it is the document's, which
// takes the box away with its edit and nothing typed, and Ctrl+Shift+Z
// brings the box back.
TEST_F(DocumentWindowKeyCommands, ControlZWhileANewBoxIsTypedUndoesTheTypingThenTheBox) {
    shipped_menus();
    point_at(90, 60);
    type("n");
    ASSERT_EQ(boxes().size(), 1u);
    const std::vector<std::string> placed = steps(false);
    ASSERT_FALSE(placed.empty()) << "placing the box is a step";
    type("metro 100");
    BoxComponent *edited = harness.canvas()->getCurrentEditBox();
    ASSERT_NE(edited, nullptr) << "still open for typing";
    ASSERT_NE(edited->getTextfieldComponent()->getEditor(), nullptr);

    control_z(false);
    ASSERT_EQ(harness.canvas()->getCurrentEditBox(), edited) << "the editor's own undo";
    EXPECT_EQ(edited->getTextfieldComponent()->getEditor()->getText(), "");
    EXPECT_EQ(steps(false), placed);

    control_z(false);
    EXPECT_EQ(harness.canvas()->getCurrentEditBox(), nullptr);
    EXPECT_TRUE(boxes().empty()) << "the document's undo took the box";
    EXPECT_EQ(harness.canvas()->getNumBoxComponents(), 0);
    EXPECT_EQ(steps(false).size(), placed.size() - 1);
    EXPECT_TRUE(qor::test::pump_until([&] { return drawn_in(shown(), kPlace) == 0; }, 5000))
        << "nothing of the box is left drawn";

    control_z(true);
    ASSERT_EQ(boxes().size(), 1u) << "Redo places the box again";
    EXPECT_EQ(text(boxes()[0]), "");
    EXPECT_EQ(steps(false), placed);
    EXPECT_EQ(harness.canvas()->getNumBoxComponents(), 1);
    EXPECT_GT(drawn_in(shown(), kPlace), 0);
}

// Undo and Redo chosen from the menu bar while the text is still being
// typed: the edit ends first, what was typed is a step of its own, and
// that step is what Undo takes back and Redo brings again.
TEST_F(DocumentWindowKeyCommands, UndoFromTheMenuWhileANewBoxIsTypedTakesTheTypingBack) {
    shipped_menus();
    point_at(90, 60);
    type("n");
    ASSERT_EQ(boxes().size(), 1u);
    const std::vector<std::string> placed = steps(false);
    type("metro 100");
    ASSERT_NE(harness.canvas()->getCurrentEditBox(), nullptr);

    choose("undo");
    EXPECT_EQ(harness.canvas()->getCurrentEditBox(), nullptr) << "the edit ended";
    ASSERT_EQ(boxes().size(), 1u) << "the placed box stays: only the typing went";
    EXPECT_EQ(text(boxes()[0]), "");
    EXPECT_EQ(steps(false), placed);
    EXPECT_EQ(steps(true).size(), 1u) << "the typing waits to be redone";
    EXPECT_EQ(harness.canvas()->getNumBoxComponents(), 1);

    choose("redo");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(classname(boxes()[0]), "newobj") << "the typed text made the box's object again";
    EXPECT_EQ(text(boxes()[0]), "metro 100");
    EXPECT_TRUE(steps(true).empty());
    EXPECT_GT(drawn_in(shown(), kPlace), 0) << "drawn where it was placed";

    // All the way back: the typing, then the placing.
    choose("undo");
    choose("undo");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(harness.canvas()->getNumBoxComponents(), 0);
}

// An undo the view does not carry out (a script sending the editing
// controller "undo") frees the box whose text is being typed: the typing
// goes with it, unentered, and Redo places the box as it was placed.
TEST_F(DocumentWindowKeyCommands, AScriptsUndoTakesTheBoxBeingTypedIntoWithItsTyping) {
    point_at(90, 60);
    type("n");
    ASSERT_EQ(boxes().size(), 1u);
    const std::vector<std::string> placed = steps(false);
    type("metro 100");
    ASSERT_NE(harness.canvas()->getCurrentEditBox(), nullptr);

    object *controller = jpatcher_get_controller(harness.patcher());
    object_method(controller, gensym("undo"));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(harness.canvas()->getCurrentEditBox(), nullptr);
    EXPECT_EQ(harness.canvas()->getNumBoxComponents(), 0);
    EXPECT_EQ(steps(true), placed) << "nothing typed was entered";

    object_method(controller, gensym("redo"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(text(boxes()[0]), "");
    EXPECT_EQ(steps(false), placed);
    EXPECT_GT(drawn_in(shown(), kPlace), 0);
}

} // namespace
