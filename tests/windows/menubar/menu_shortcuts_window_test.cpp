// Menu shortcuts as the X server delivers them: a Control chord typed
// into whichever window has the keyboard (a patcher window opened before
// the menu bar was installed, the console, a patcher window opened after)
// reaches the command of the interface file, and Ctrl+E locks and unlocks
// a patcher window's view but not the console's; an interface read again
// brings its own keys and takes away those it no longer names; and a key
// the focused text editor uses itself stays the editor's.
#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/window_settle.h"
#include "support/x_key_events.h"

#include "dataview/console/qorwindow.h"
#include "dataview/console/qorwindowcontroller.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_newobject.h"
#include "patcherview/view/patcherview_object.h"
#include "runtime/startup/startup_internal.h"
#include "windows/menubar/jm.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

// Hears the commands sent to the name it is bound to.
struct Probe {
    object ob;
    std::vector<std::string> *heard;
};

void *probe_anything(Probe *x, symbol *s, qlong, atom *) {
    x->heard->push_back(s->name);
    return nullptr;
}

qorclass *probe_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("shortcut_test_probe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, qor::as_method(probe_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

class BoundProbe {
public:
    explicit BoundProbe(const char *name) : name_(gensym(name)) {
        x_ = static_cast<Probe *>(object_alloc(probe_class()));
        x_->heard = &heard;
        name_->thing = &x_->ob;
    }
    ~BoundProbe() {
        name_->thing = nullptr;
        object_free(&x_->ob);
    }
    BoundProbe(const BoundProbe &) = delete;
    BoundProbe &operator=(const BoundProbe &) = delete;
    std::vector<std::string> heard;

private:
    symbol *name_;
    Probe *x_;
};

// The interface file: "probe" on Ctrl+J, "gone" on Ctrl+L and "selectall"
// on Ctrl+A, all to the first probe; read again, "probe" goes to the
// second probe and "gone" has no key.
std::string interface_text(bool again) {
    const std::string probe = again ? "shortcut_probe_again" : "shortcut_probe";
    return std::string("{ \"interface\" : {\n \"commands\" : [\n") +
           "  { \"message\" : \"probe\", \"label\" : \"Probe\", \"target\" : \"" + probe +
           "\", \"shortcut\" : \"J\" },\n"
           "  { \"message\" : \"gone\", \"label\" : \"Gone\", \"target\" : \"shortcut_probe\"" +
           (again ? "" : ", \"shortcut\" : \"L\"") +
           " },\n"
           "  { \"message\" : \"selectall\", \"label\" : \"Select All\", \"target\" : "
           "\"shortcut_probe\", \"shortcut\" : \"A\" },\n"
           "  { \"message\" : \"edit\", \"label\" : \"Edit Mode\", \"target\" : \"owner\", "
           "\"shortcut\" : \"E\" }\n ],\n"
           " \"menus\" : [ { \"id\" : \"probemenu\", \"label\" : \"Probe\", \"commands\" : "
           "[ \"probe\", \"gone\", \"selectall\", \"edit\" ] } ],\n"
           " \"menubar\" : { \"id\" : \"probebar\", \"menus_runtime\" : [ \"probemenu\" ] }\n} }\n";
}

class MenuShortcutsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        jmenu_init();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    }
    void TearDown() override {
        for (object *p : patchers)
            object_free(p);
        if (console_made)
            qorwindowcontroller_shutdown();
        jm_shutdown();
    }
    void read_interface(bool again) {
        folder.put("shortcuts.json", interface_text(again));
        ASSERT_EQ(jmenu_interface_fromfile("shortcuts.json", path), 0);
    }
    // The bar made from the file, installed as the program's, as the
    // event pump's first pass installs it.
    void install_bar() { jmenu_startup(); }

    // A patcher window the harness does not hold.
    QorTopLevelWindow *open_another(const char *document) {
        const qlong before = jwind_getcount();
        qor::process_command_line({std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + document});
        if (jwind_getcount() != before + 1)
            return nullptr;
        object *wind = jwind_getat(before);
        patchers.push_back(jwind_getpatcher(wind));
        return reinterpret_cast<t_jwind *>(wind)->w_window;
    }
    QorTopLevelWindow *console() {
        qorwindow_initclass();
        qorwindowcontroller_showstandalone();
        console_made = true;
        qorwindowcontroller *controller = qorwindowcontroller_getstandalone();
        object *wind = controller ? qorwindowcontroller_getwind(controller) : nullptr;
        return wind ? reinterpret_cast<t_jwind *>(wind)->w_window : nullptr;
    }

    // A click in the middle of the component, through its window's peer:
    // its window takes the keyboard as a user's click gives it.
    void click(juce::Component &c) {
        juce::ComponentPeer *peer = c.getPeer();
        ASSERT_NE(peer, nullptr);
        const juce::Point<float> at =
            (c.getScreenBounds().getCentre() - peer->getComponent().getScreenPosition()).toFloat();
        for (auto mods : {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                          juce::ModifierKeys()}) {
            harness.wait(DocumentWindowHarness::step_ms);
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure, 0.0f, harness.now());
            qor::test::settle_windows();
        }
        harness.wait(1000);
    }
    // Control and the key, pressed and let go in the window, as the
    // server sends them.
    void control_chord(juce::Component &window, unsigned long keysym) {
        unsigned long t = static_cast<unsigned long>(harness.now());
        keys.send(window, XK_Control_L, true, ++t);
        keys.send(window, keysym, true, ++t, ControlMask);
        keys.send(window, keysym, false, ++t, ControlMask);
        keys.send(window, XK_Control_L, false, ++t, ControlMask);
        harness.wait(10);
    }
    // What the probe hears once the commands posted by the keys have run.
    bool heard(BoundProbe &probe, size_t count) {
        return qor::test::pump_until([&] { return probe.heard.size() >= count; }, 10000);
    }

    qor::test::ApplicationScope application;
    DocumentWindowHarness harness;
    qor::test::XKeyEvents keys; // on the harness's display
    qor::test::TempFolder folder{"qor_shortcuts"};
    int16_t path = 0;
    std::vector<object *> patchers;
    bool console_made = false;
};

// The view of a window, and whether it is locked.
patcherview *view_of(QorTopLevelWindow *window) {
    return reinterpret_cast<patcherview *>(
        reinterpret_cast<t_jwind *>(window->getWindowObject())->w_assoc);
}

TEST_F(MenuShortcutsWindow, AControlChordReachesItsCommandFromEveryWindowWhicheverCameFirst) {
    BoundProbe probe("shortcut_probe");
    read_interface(false);
    // The first window is up before the bar is installed; the console and
    // a second patcher window come after.
    ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/keys_document.qorpat"))
        << harness.failure();
    install_bar();
    QorTopLevelWindow *consoleWindow = console();
    ASSERT_NE(consoleWindow, nullptr);
    QorTopLevelWindow *second = open_another("box_frame.qorpat");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(keys.ready());

    const struct {
        const char *why;
        QorTopLevelWindow *window;
        juce::Component *focus;
        bool editable; // Ctrl+E locks its view
    } windows[] = {
        {"the window opened first", harness.window(), harness.canvas(), true},
        {"the console", consoleWindow, consoleWindow->getContentComponent(), false},
        {"the window opened second", second, second->getContentComponent(), true},
    };
    size_t expected = 0;
    for (const auto &w : windows) {
        SCOPED_TRACE(w.why);
        // Raised and given the keyboard as a window manager does on a
        // click, then clicked: the application takes it as its front
        // window, the one the commands are for.
        w.window->toFront(true);
        click(*w.focus);
        ASSERT_TRUE(qor::test::pump_until([&] {
            return object_attr_getobj(gensym("qor")->thing, gensym("activewindow")) ==
                   w.window->getWindowObject();
        }, 10000));
        control_chord(*w.window, XK_j);
        ASSERT_TRUE(heard(probe, ++expected));
        EXPECT_EQ(probe.heard.back(), "probe");
        // Without Control the key is the window's own.
        keys.send(*w.window, XK_j, true, static_cast<unsigned long>(harness.now()) + 1);
        keys.send(*w.window, XK_j, false, static_cast<unsigned long>(harness.now()) + 2);
        const char locked = view_of(w.window)->v_locked;
        qor::test::PostCapture posts;
        control_chord(*w.window, XK_e);
        control_chord(*w.window, XK_l);
        ASSERT_TRUE(heard(probe, ++expected));
        EXPECT_EQ(probe.heard.back(), "gone") << "a plain j ran nothing";
        EXPECT_EQ(view_of(w.window)->v_locked, w.editable ? !locked : locked) << "Ctrl+E";
        EXPECT_FALSE(posts.contains("", POST_KIND_ERROR)) << "nothing refused the command";
        if (w.editable) {
            control_chord(*w.window, XK_e);
            EXPECT_TRUE(qor::test::pump_until([&] { return view_of(w.window)->v_locked == locked; }, 10000));
        }
    }
}

TEST_F(MenuShortcutsWindow, AnInterfaceReadAgainBringsItsKeysAndTakesAwayThoseItDropped) {
    BoundProbe probe("shortcut_probe");
    BoundProbe again("shortcut_probe_again");
    read_interface(false);
    install_bar();
    ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/keys_document.qorpat"))
        << harness.failure();
    click(*harness.canvas());
    control_chord(*harness.window(), XK_j);
    ASSERT_TRUE(heard(probe, 1));

    read_interface(true);
    control_chord(*harness.window(), XK_l); // no longer a shortcut
    control_chord(*harness.window(), XK_j); // the new command's
    control_chord(*harness.window(), XK_a);
    ASSERT_TRUE(heard(probe, 2));
    // The posted commands run in order: the last one heard came after the
    // others had their turn.
    EXPECT_EQ(probe.heard, (std::vector<std::string>{"probe", "selectall"}))
        << "Ctrl+L names nothing now, and Ctrl+J is the new command's";
    EXPECT_EQ(again.heard, std::vector<std::string>{"probe"});
}

TEST_F(MenuShortcutsWindow, AKeyTheBoxTextEditorUsesStaysTheEditors) {
    BoundProbe probe("shortcut_probe");
    read_interface(false);
    install_bar();
    ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/keys_document.qorpat"))
        << harness.failure();
    click(*harness.canvas());
    object *box = patcherview_newobjectbox(harness.view(), 30, 30);
    ASSERT_NE(box, nullptr);
    harness.x_type(XK_a);
    harness.x_type(XK_b);
    control_chord(*harness.window(), XK_a); // the editor selects its text
    control_chord(*harness.window(), XK_j);
    ASSERT_TRUE(heard(probe, 1));
    EXPECT_EQ(probe.heard, std::vector<std::string>{"probe"}) << "Ctrl+A was the editor's";
    auto *editor = dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE(editor, nullptr) << "the box is still being edited";
    EXPECT_EQ(editor->getText(), "ab");
    EXPECT_EQ(editor->getHighlightedRegion().getLength(), 2) << "all of it selected";
}

} // namespace
