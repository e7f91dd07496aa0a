// The plug-in's editor as a user meets it, on the test's own X server with
// the LV2 gain plug-in built beside the tests (it has no editor of its
// own, so the generic one stands in): the window's place and raising, its
// pixels with a slider for each "Gain", "windowclosing" told only when the
// user closes the window, the application's active window, the peer's
// style bit, and the editor view in a component of ours, which outlives
// the wrapper that made it.
// GoogleTest comes first: the X headers define None. The UI library's own
// X headers give its connection to the server, on which the window is
// given the focus wherever the library opened it.
#include <gtest/gtest.h>
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/midiaudio/plugins/plugin_fixture.h"

#include "midiaudio/plugins/jpluginwrapper_editorview.h"
#include "midiaudio/plugins/plugin_window.h"
#include "qor/atom.h"
#include "qor/registry.h"
#include "support/application_scope.h"
#include "support/window_grab.h"
#include "support/window_settle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qor::test::plugins {
namespace {

using qor::plugins::PluginWindow;

constexpr const char *kGain = "urn:qortest:gain";

struct Client {
    object ob;
    std::vector<std::string> *heard;
};

void *client_notify(Client *x, symbol *, symbol *msg, void *, void *) {
    x->heard->push_back(msg->name);
    return nullptr;
}

// Attached to the wrapper for one test, and detached however it ends.
struct Listening {
    Listening(object *wrapper) : wrapper(wrapper) {
        client = static_cast<Client *>(object_alloc(client_class()));
        client->heard = &heard;
        attached = object_attach_byptr(client, wrapper) == 0;
    }
    ~Listening() {
        object_detach_byptr(client, wrapper);
        object_free(client);
    }
    static qorclass *client_class();
    object *wrapper;
    Client *client;
    bool attached;
    std::vector<std::string> heard;
};

qorclass *Listening::client_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("qortest_editorclient", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, qor::as_method(client_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class PluginEditor : public PluginWrapperTest {
protected:
    void SetUp() override {
        PluginWrapperTest::SetUp();
        if (!grab.ready())
            GTEST_SKIP() << grab.failure();
        x = make("LV2", "gain", kGain);
        ASSERT_NE(x, nullptr);
    }

    jpluginwrapper *record() const { return reinterpret_cast<jpluginwrapper *>(x); }
    PluginWindow *window() const { return static_cast<PluginWindow *>(record()->editorwindow); }
    long open(long left = 0, long top = 0) {
        return message<long (*)(object *, long, long, long)>(x, "openeditor")(x, 0, left, top);
    }
    void close() { message<void (*)(object *)>(x, "closeeditor")(x); }
    juce::Component *component() {
        juce::Component *c = reinterpret_cast<juce::Component *>(1);
        message<void (*)(object *, juce::Component **)>(x, "getcomponent")(x, &c);
        return c;
    }
    std::vector<double> rect() {
        double r[4] = {-1, -1, -1, -1};
        object_attr_getdouble_array(x, gensym("windowrect"), 4, r);
        return {r[0], r[1], r[2], r[3]};
    }
    void give_focus() {
        ::Display *d = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSetInputFocus(d, ::Window(window()->getWindowHandle()), RevertToParent, CurrentTime);
        XFlush(d);
    }
    // Runs the message loop for a while: the generic editor's controls
    // follow their parameters on a timer.
    static void run_for(int ms) {
        const auto until = juce::Time::getMillisecondCounter() + juce::uint32(ms);
        pump_until([&] { return juce::Time::getMillisecondCounter() >= until; });
    }

    ApplicationScope application;
    WindowGrab grab;
    object *x = nullptr;
};

template <class T> void collect(juce::Component &c, std::vector<T *> &out) {
    if (auto *t = dynamic_cast<T *>(&c))
        out.push_back(t);
    for (juce::Component *child : c.getChildren())
        collect(*child, out);
}

// How many of the region's pixels differ from the colour at its corner.
int marked(const juce::Image &image, juce::Rectangle<int> region) {
    const juce::Colour ground = image.getPixelAt(region.getX(), region.getY());
    int n = 0;
    for (int py = region.getY(); py < region.getBottom(); ++py)
        for (int px = region.getX(); px < region.getRight(); ++px)
            n += image.getPixelAt(px, py) != ground;
    return n;
}

TEST_F(PluginEditor, TheGenericEditorShowsASliderForEachGainAndFollowsTheParameter) {
    EXPECT_EQ(open(), 0);
    ASSERT_NE(window(), nullptr);
    juce::Component *editor = component();
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(dynamic_cast<juce::GenericAudioProcessorEditor *>(editor), nullptr)
        << "a plug-in without an editor gets the generic one";
    EXPECT_EQ(window()->getContentComponent(), editor);
    EXPECT_FALSE(editor->isBroughtToFrontOnMouseClick());
    EXPECT_EQ(window()->getName(), "QorTestGain");

    std::vector<juce::Slider *> sliders;
    collect(*editor, sliders);
    ASSERT_EQ(sliders.size(), 2u);
    std::vector<juce::Label *> labels;
    collect(*editor, labels);
    int gains = 0;
    for (juce::Label *l : labels)
        gains += l->getText() == "Gain";
    EXPECT_EQ(gains, 2) << "each parameter is shown under its own name";

    // The window as the server holds its pixels, with the first "Gain" at
    // both ends of its range: what changes between the two is the thumb
    // crossing the slider's track from one end to the other.
    const juce::Rectangle<int> track =
        sliders[0]->getScreenBounds() - window()->getScreenPosition();
    auto shown = [&](double value) {
        message<void (*)(object *, long, double)>(x, "setparameter")(x, 0, value);
        run_for(300);
        EXPECT_TRUE(grab.paint_now(*window()));
        return grab.pixels_of(*window());
    };
    const juce::Image low = shown(0.0);
    const juce::Image high = shown(1.0);
    ASSERT_TRUE(low.isValid() && high.isValid());
    ASSERT_EQ(low.getBounds(), high.getBounds());
    EXPECT_GT(marked(low, low.getBounds()), 500) << "the editor is drawn";
    juce::Rectangle<int> changed;
    for (int py = 0; py < low.getHeight(); ++py)
        for (int px = 0; px < low.getWidth(); ++px)
            if (low.getPixelAt(px, py) != high.getPixelAt(px, py))
                changed = changed.isEmpty() ? juce::Rectangle<int>(px, py, 1, 1)
                                            : changed.getUnion({px, py, 1, 1});
    ASSERT_FALSE(changed.isEmpty()) << "the slider follows its parameter";
    EXPECT_LE(changed.getX(), track.getX() + 10) << "the thumb left the low end";
    EXPECT_GE(changed.getRight(), track.getRight() - 10) << "and came to the high end";
    EXPECT_LT(changed.getHeight(), low.getHeight() / 2) << "the second slider stayed";
}

TEST_F(PluginEditor, OpensAtItsPlaceRaisesWithoutANewWindowAndMovesOnlyForAPoint) {
    EXPECT_EQ(rect(), (std::vector<double>{0, 0, 500, 200})) << "no window yet";
    open();
    PluginWindow *first = window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isUsingNativeTitleBar());
    EXPECT_EQ(first->getScreenPosition(), juce::Point<int>(100, 100));
    const juce::Rectangle<int> bounds = first->getScreenBounds();
    EXPECT_EQ(rect(), (std::vector<double>{100, 100, double(bounds.getWidth()),
                                           double(bounds.getHeight())}));
    EXPECT_EQ(bounds.getWidth(), component()->getWidth()) << "the window fits its editor";

    struct Step {
        long left, top;
        juce::Point<int> at;
    } steps[] = {{0, 0, {100, 100}}, {250, 180, {250, 180}}, {0, 40, {0, 40}}, {0, 0, {0, 40}}};
    for (const Step &s : steps) {
        SCOPED_TRACE(std::to_string(s.left) + "," + std::to_string(s.top));
        EXPECT_EQ(open(s.left, s.top), 0);
        EXPECT_EQ(window(), first) << "an open window is only raised";
        EXPECT_EQ(window()->getScreenPosition(), s.at);
    }

    // The rectangle takes four values and moves nothing; three are refused.
    atom three[3], four[4];
    for (int i = 0; i < 4; ++i) {
        if (i < 3)
            atom_setfloat(&three[i], 10.0 * (i + 1));
        atom_setfloat(&four[i], 10.0 * (i + 1));
    }
    EXPECT_NE(object_attr_setvalueof(x, gensym("windowrect"), 3, three), 0);
    EXPECT_EQ(object_attr_setvalueof(x, gensym("windowrect"), 4, four), 0);
    EXPECT_EQ(window()->getScreenPosition(), juce::Point<int>(0, 40));

    close();
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(component(), nullptr);
    EXPECT_EQ(rect(), (std::vector<double>{0, 0, 500, 200}));
    close(); // nothing open: nothing happens

    open(300, 200);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->getScreenPosition(), juce::Point<int>(300, 200))
        << "a new window goes where it is asked to";
}

TEST_F(PluginEditor, OnlyTheUsersCloseTellsTheClients) {
    Listening clients(x);
    ASSERT_TRUE(clients.attached);

    open();
    close();
    EXPECT_TRUE(clients.heard.empty()) << "the engine's own close tells nobody";

    open();
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(grab.paint_now(*window()));
    // The user clicked the title bar's close button: the peer hands the
    // window manager's message on as this (the road over the real program
    // has the window manager close it).
    window()->userTriedToCloseWindow();
    EXPECT_EQ(clients.heard, (std::vector<std::string>{"windowclosing"}));
    EXPECT_EQ(window(), nullptr) << "the wrapper forgot the window";
    EXPECT_EQ(component(), nullptr);
    EXPECT_EQ(rect(), (std::vector<double>{0, 0, 500, 200}));
}

TEST_F(PluginEditor, TheActiveWindowIsTheWrapperUntilItsWindowCloses) {
    object *app = application.app();
    ASSERT_NE(app, nullptr);
    open();
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(pump_until([&] {
        give_focus();
        return window()->isActiveWindow();
    }));
    EXPECT_EQ(object_attr_getobj(app, gensym("activewindow")), x);
    EXPECT_EQ(object_attr_getobj(app, gensym("activenonfloatingwindow")), x);
    close();
    EXPECT_EQ(object_attr_getobj(app, gensym("activewindow")), nullptr);
    EXPECT_EQ(object_attr_getobj(app, gensym("activenonfloatingwindow")), nullptr);

    // Closed by the user while active, the window lets the wrapper go too:
    // the wrapper may be freed while the application still asks for it.
    open();
    ASSERT_TRUE(pump_until([&] {
        give_focus();
        return window()->isActiveWindow();
    }));
    ASSERT_EQ(object_attr_getobj(app, gensym("activewindow")), x);
    window()->userTriedToCloseWindow();
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(object_attr_getobj(app, gensym("activewindow")), nullptr);
    EXPECT_EQ(object_attr_getobj(app, gensym("activenonfloatingwindow")), nullptr);
}

TEST_F(PluginEditor, ThePeerIsAskedForNoLayerBackingUnlessTheEngineWantsLayers) {
    for (char wants : {0, 1}) {
        SCOPED_TRACE(int(wants));
        owner->viewwantslayer = wants;
        open();
        ASSERT_NE(window(), nullptr);
        ASSERT_NE(window()->getPeer(), nullptr);
        const bool bit = (window()->getPeer()->getStyleFlags() & PluginWindow::kNoLayerBacking) != 0;
        EXPECT_EQ(bit, wants == 0) << "the peer was made with the window's own flags";
        EXPECT_NE(window()->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasCloseButton, 0);
        close();
    }
}

TEST_F(PluginEditor, TheEditorViewScrollsOffsetsAndOutlivesItsWrapper) {
    auto geteditor = message<void *(*)(object *)>(x, "geteditor");
    auto *view = static_cast<jpluginwrapper_editorview *>(geteditor(x));
    ASSERT_NE(view, nullptr);
    juce::Component *shown = nullptr;
    object_method(view, gensym("patchercomponent"), &shown);
    auto *viewport = dynamic_cast<juce::Viewport *>(shown);
    ASSERT_NE(viewport, nullptr);
    juce::Component *editor = viewport->getViewedComponent();
    ASSERT_NE(dynamic_cast<juce::GenericAudioProcessorEditor *>(editor), nullptr);

    juce::Component holder;
    holder.setSize(120, 60);
    holder.addAndMakeVisible(viewport);
    viewport->setBounds(holder.getLocalBounds());
    ASSERT_GT(editor->getWidth(), 120);

    auto updateoffset = message<void (*)(object *, double, double)>(&view->ob, "updateoffset");
    updateoffset(&view->ob, -10.7, -3.2);
    EXPECT_EQ(editor->getPosition(), juce::Point<int>(-10, -3)) << "each truncated";

    struct Bars {
        const char *attribute;
        long value;
        bool h, v;
    } bars[] = {{"enablehscroll", 5, true, false},
                {"enablevscroll", 1, true, true},
                {"enablehscroll", 0, false, true},
                {"enablevscroll", 0, false, false}};
    for (const Bars &b : bars) {
        SCOPED_TRACE(std::string(b.attribute) + " " + std::to_string(b.value));
        object_attr_setlong(view, gensym(b.attribute), b.value);
        EXPECT_EQ(object_attr_getlong(view, gensym(b.attribute)), b.value != 0);
        EXPECT_EQ(viewport->isHorizontalScrollBarShown(), b.h);
        EXPECT_EQ(viewport->isVerticalScrollBarShown(), b.v);
    }

    // The wrapper goes first: the view's editor goes with the instance it
    // shows, and the view is left an empty viewport in its place.
    object_free(x);
    made.clear();
    EXPECT_EQ(viewport->getViewedComponent(), nullptr);
    EXPECT_EQ(viewport->getParentComponent(), &holder);
    object_free(view);
    EXPECT_EQ(holder.getNumChildComponents(), 0) << "the view took its viewport away";
}

TEST_F(PluginEditor, WithoutAnInstanceNothingOpens) {
    // A view freed before its wrapper leaves the wrapper nothing to drop.
    auto *view = message<void *(*)(object *)>(x, "geteditor")(x);
    ASSERT_NE(view, nullptr);
    object_free(view);
    jpluginwrapper_free(record()); // the instance goes; the object stays
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(message<void *(*)(object *)>(x, "geteditor")(x), nullptr);
    EXPECT_EQ(component(), nullptr);
    EXPECT_EQ(rect(), (std::vector<double>{0, 0, 500, 200}));
}

} // namespace
} // namespace qor::test::plugins
