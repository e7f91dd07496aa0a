// The views' toolkit layer under a running toolkit: start-up and
// shut-down, the event context each window event runs in, mouse
// listeners with canvas points, file drags answered by the owner.
#include "tests/patcher/patcher_fixture.h"

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_event_context_listener.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/patcherview_toolkit.h"
#include "files/paths/path_internal.h"
#include "support/temp_folder.h"
#include "support/window_manager_atoms.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/geometry.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/path.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// What a mouse listener's target heard, and the context it heard it in.
struct Heard {
    std::string name;
    object *view;
    // The canvas point for a button event; for a wheel event it holds the two wheel deltas
    // instead.
    qpt point;
    qlong modifiers;
    // Both are -1 when no event context was open. Wheel events do not look and store 0.
    qlong kind, variant;
    void *context_object;
};

struct Target {
    object ob;
    // Points at the fixture's list and has to be set before any event arrives, since the handlers
    // write through it unchecked.
    std::vector<Heard> *heard;
};

// The message name is a template argument, so one body serves both button messages and still
// records which of them was heard. The context is read inside the call because it is open only
// while the event runs.
template <const char *Name> void *on_mouse(Target *x, object *view, qpt pt, qlong modifiers) {
    const eventcontext *c = eventcontext_get();
    x->heard->push_back({Name, view, pt, modifiers, c ? c->kind : -1, c ? c->variant : -1,
                         c ? c->object : nullptr});
    return nullptr;
}

void *on_wheel(Target *x, object *view, qpt pt, qlong modifiers, double dx, double dy) {
    x->heard->push_back({"mousewheel", view, {dx, dy}, modifiers, 0, 0, nullptr});
    (void)pt;
    return nullptr;
}

// A template argument of this kind must be an array with static storage, which a string literal
// cannot be, so the names stand here as constants.
constexpr char k_down[] = "mousedown";
constexpr char k_up[] = "mouseup";

// An owner that takes dropped files only.
struct DropOwner {
    object ob;
    qlong drops;
};
// The returned 1 says the files were taken; the view passes it back to whoever asked.
void *owner_dropfiles(DropOwner *x, object *, qpt, qlong, atom *) {
    x->drops++;
    return reinterpret_cast<void *>(qlong(1));
}

qorclass *target_class() {
    static qorclass *c = [] {
        qorclass *k = class_new(unique_name("pvtk_", "target").c_str(), nullptr, nullptr,
                                sizeof(Target), nullptr, 0);
        // The handlers take raw pointers and a point by value, not atoms, hence ATOM_CANT. No
        // handler exists for moves, so the move that starts each click leaves no record.
        class_addmethod(k, M(on_mouse<k_down>), "mousedown", ATOM_CANT, 0);
        class_addmethod(k, M(on_mouse<k_up>), "mouseup", ATOM_CANT, 0);
        class_addmethod(k, M(on_wheel), "mousewheel", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

qorclass *dropowner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new(unique_name("pvtk_", "dropowner").c_str(), nullptr, nullptr,
                                sizeof(DropOwner), nullptr, 0);
        class_addmethod(k, M(owner_dropfiles), "dropfiles", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class PatcherViewToolkit : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        jwind_initclass();
        patcherview_initclass();
        patcherview_initjuce();
    }
    // The toolkit ends last, so that the targets and whatever the base fixture releases go while
    // it still runs.
    void TearDown() override {
        for (object *o : others_)
            object_free(o);
        PatcherTest::TearDown();
        patcherview_uninitjuce();
    }
    // Each call makes a new target, all writing to the same list. They are freed in TearDown,
    // after the tests have freed their views, so a registered listener never refers to a freed
    // target.
    Target *target() {
        auto *t = static_cast<Target *>(object_alloc(target_class()));
        t->heard = &heard_;
        others_.push_back(&t->ob);
        return t;
    }
    // A shown view of its own window, its canvas at the window's origin.
    object *shown_view(object *p) {
        qrect r{40, 40, 400, 300};
        jpatcher_set_defrect(p, &r);
        object *v = qor::patcherview_make(p, nullptr, 0);
        // Making the view does not show it; the message does, and clicks need the peer of a shown
        // window. The caller frees the view.
        object_method(v, gensym("vis"));
        return v;
    }
    static patcherview *rec(object *v) { return reinterpret_cast<patcherview *>(v); }
    // Only for a view with a window of its own, as v_window is followed unchecked.
    static QorTopLevelWindow *native(object *v) {
        return reinterpret_cast<t_jwind *>(rec(v)->v_window)->w_window;
    }
    // A click through the window's peer, at a point of the canvas.
    static void click(object *v, juce::Point<float> at, juce::int64 time) {
        // The point is in pixels of the canvas component, before any zoom or scroll is undone, and
        // is converted to the window's coordinates for the peer.
        QorTopLevelWindow *w = native(v);
        juce::ComponentPeer *peer = w->getPeer();
        const auto inpeer = w->getLocalPoint(rec(v)->v_component, at);
        const auto type = juce::MouseInputSource::InputSourceType::mouse;
        const auto none = juce::ModifierKeys();
        const auto left = none.withFlags(juce::ModifierKeys::leftButtonModifier);
        const float pressure = juce::MouseInputSource::defaultPressure;
        // The pointer first arrives with no button, then the left button goes down and comes up,
        // 10 milliseconds apart. Later clicks in a test pass a larger time so that the events stay
        // in order.
        peer->handleMouseEvent(type, inpeer, none, pressure, 0.0f, time);
        peer->handleMouseEvent(type, inpeer, left, pressure, 0.0f, time + 10);
        peer->handleMouseEvent(type, inpeer, none, pressure, 0.0f, time + 20);
    }
    WindowManagerAtoms atoms_;
    std::vector<Heard> heard_;
    std::vector<object *> others_;
};

TEST_F(PatcherViewToolkit, StartUpInstallsTheLookTheListenerAndTooltipsAndShutDownEndsThem) {
    EXPECT_TRUE(qor::patcherview_toolkit_running());
    EXPECT_NE(dynamic_cast<QorLookAndFeel *>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    ASSERT_NE(qor::patcherview_event_context_listener(), nullptr);
    ASSERT_NE(qor::patcherview_tooltip_window(), nullptr);
    patcherview_initjuce(); // once only
    // One shut-down ends the toolkit although it was started twice: the starts are not counted.
    patcherview_uninitjuce();
    EXPECT_FALSE(qor::patcherview_toolkit_running());
    EXPECT_EQ(qor::patcherview_event_context_listener(), nullptr);
    EXPECT_EQ(qor::patcherview_tooltip_window(), nullptr);
    patcherview_uninitjuce(); // nothing left to end
    // Started again so that the fixture's teardown finds the toolkit as SetUp left it.
    patcherview_initjuce();
}

// The drawings cached by file name hold toolkit objects: they go when the
// toolkit goes, and a drawing asked for afterwards is read from its file
// again (here the file is gone by then, so nothing is found).
TEST_F(PatcherViewToolkit, ShutDownEmptiesTheDrawingCache) {
    TempFolder dir{"qor_toolkit_svg"};
    dir.put("toolkit_icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                                "height=\"10\"><rect width=\"10\" height=\"10\"/></svg>");
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(dir.dir.c_str(), &path, nullptr), 0);
    // The suffix is added only when no file type is known for it yet.
    if (!fileformat_suffixtotype(gensym(".svg")))
        fileformat_add(gensym(".svg"), gensym("svg "), 0, gensym("SVG"), gensym(""));
    // The default folder is shared by the whole process. It is remembered here and dealt with at
    // the end, so that later lookups do not go to the temporary folder.
    const int16_t previous = path_getdefault();
    path_setdefault(path, 0);
    symbol *name = gensym("toolkit_icon.svg");
    void *drawable = nullptr;
    EXPECT_NE(jsvg_load_drawable(name, &drawable), nullptr);
    // With the file gone, the next load can succeed only from the cache, and after the shut-down
    // the same call has nowhere left to find it.
    std::filesystem::remove(dir.full("toolkit_icon.svg"));
    EXPECT_NE(jsvg_load_drawable(name, &drawable), nullptr) << "kept while the toolkit runs";
    patcherview_uninitjuce();
    EXPECT_EQ(jsvg_load_drawable(name, &drawable), nullptr);
    jsvg_uncache_drawable(name);
    patcherview_initjuce();
    if (previous < 0)
        path_restoredefault(previous);
    else
        qor::path_cleardefault();
}

TEST_F(PatcherViewToolkit, EachEventTypeOpensAUserInterfaceContextOfItsVariant) {
    // Event types 0 to 4 each have a variant of their own; 5, 6 and the out-of-range -1 all fall
    // to variant 0 but still open a context.
    const struct {
        int type;
        qlong variant;
    } cases[] = {{0, 512}, {1, 768}, {2, 256}, {3, 770}, {4, 771}, {5, 0}, {6, 0}, {-1, 0}};
    PatcherviewEventContextListener *listener = qor::patcherview_event_context_listener();
    for (const auto &c : cases) {
        // The context open beforehand is remembered, because ending the event must bring back that
        // very one, not merely close the new one.
        const eventcontext *before = eventcontext_get();
        listener->eventContextBegin(c.type, nullptr, 1);
        const eventcontext *now = eventcontext_get();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->kind, 2) << c.type;
        EXPECT_EQ(now->variant, c.variant) << c.type;
        EXPECT_EQ(now->object, nullptr);
        listener->eventContextEnd(0);
        EXPECT_EQ(eventcontext_get(), before);
    }
}

// At zoom 200 % a click 100 pixels right of the canvas origin is at 50,
// and it runs in a pointer context carrying the view's window.
TEST_F(PatcherViewToolkit, ListenersHearClicksAsCanvasPointsInsideTheWindowsContext) {
    object *p = patcher();
    object *v = shown_view(p);
    ASSERT_NE(native(v), nullptr);
    ASSERT_EQ(patcherview_set_zoomfactor(v, 2.0), QERR_NONE);
    // Zooming kept the centre in place: the window's corner shows this.
    qrect visible{};
    // Read after zooming, as the zoom may have moved the corner; the expected points are counted
    // from it.
    object_method(v, gensym("getvisiblecanvasrect"), &visible);
    Target *t = target();
    EXPECT_EQ(qlong(object_method(v, gensym("addmouselistener"), t)), 0);
    click(v, {100, 30}, 1000);
    ASSERT_EQ(heard_.size(), 2u);
    EXPECT_EQ(heard_[0].name, "mousedown");
    EXPECT_EQ(heard_[1].name, "mouseup");
    EXPECT_EQ(heard_[0].view, v);
    // 100 pixels at zoom 2 are 50 canvas units, and 30 pixels down are 15.
    EXPECT_DOUBLE_EQ(heard_[0].point.x, visible.x + 50);
    EXPECT_DOUBLE_EQ(heard_[0].point.y, visible.y + 15);
    // Only the one bit is tested, so other modifiers that may be set do not matter.
    EXPECT_EQ(heard_[0].modifiers & 16, 16) << "the left button";
    EXPECT_EQ(heard_[0].kind, 2);
    EXPECT_EQ(heard_[0].variant, 512);
    EXPECT_EQ(heard_[0].context_object, rec(v)->v_window);

    // A new peer carries the window too.
    native(v)->removeFromDesktop();
    native(v)->addToDesktop();
    native(v)->setVisible(true);
    heard_.clear();
    click(v, {10, 10}, 2000);
    ASSERT_FALSE(heard_.empty());
    EXPECT_EQ(heard_[0].context_object, rec(v)->v_window);
    object_free(v);
}

TEST_F(PatcherViewToolkit, OneRemovalTakesEveryListenerOfTheObject) {
    object *p = patcher();
    object *v = shown_view(p);
    Target *t = target();
    // Adding and removing answer 0 when done and -1 when refused: here for a null object, and
    // below for one with no listener registered.
    EXPECT_EQ(qlong(object_method(v, gensym("addmouselistener"), nullptr)), -1);
    EXPECT_EQ(qlong(object_method(v, gensym("removemouselistener"), t)), -1) << "none yet";
    object_method(v, gensym("addmouselistener"), t);
    // Adding the same object again makes a second listener instead of being ignored. One click
    // then gives 2 listeners times 2 events, 4 records, and a single removal takes both.
    object_method(v, gensym("addmouselistener"), t);
    click(v, {5, 5}, 1000);
    EXPECT_EQ(heard_.size(), 4u) << "two listeners hear each event";
    EXPECT_EQ(qlong(object_method(v, gensym("removemouselistener"), t)), 0);
    EXPECT_EQ(qlong(object_method(v, gensym("removemouselistener"), t)), -1);
    heard_.clear();
    click(v, {5, 5}, 2000);
    EXPECT_TRUE(heard_.empty());
    object_free(v);
}

// A listener left registered goes with its view; the canvas is gone
// first, so the listener must not reach for it.
TEST_F(PatcherViewToolkit, ListenersLeftBehindGoWithTheView) {
    object *p = patcher();
    object *v = shown_view(p);
    object_method(v, gensym("addmouselistener"), target());
    object_method(v, gensym("addmouselistener"), target());
    object_free(v); // ASan reports a listener leaked or touching the freed canvas
    SUCCEED();
}

TEST_F(PatcherViewToolkit, FileDragsGoToTheOwner) {
    object *p = patcher();
    auto *owner = static_cast<DropOwner *>(object_alloc(dropowner_class()));
    others_.push_back(&owner->ob);
    atom args[2];
    // The view is made from its patcher and its owner, so the owner is in place from the start.
    atom_setobj(args, p);
    atom_setobj(args + 1, owner);
    auto *v = static_cast<object *>(
        object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args));
    ASSERT_NE(v, nullptr);
    using drag_fn = void *(*)(object *, qpt, qlong, atom *);
    // The point is passed by value, so the method is fetched and called through its true
    // signature. The cast by way of void (*)() avoids compiler warnings about unlike function
    // types.
    auto ask = [v](const char *name) {
        method m = object_getmethod(v, gensym(name));
        return qlong(reinterpret_cast<drag_fn>(reinterpret_cast<void (*)()>(m))(v, {1, 2}, 0, nullptr));
    };
    EXPECT_EQ(ask("isinterestedinfiledrag"), 1) << "an owner with dropfiles takes files";
    EXPECT_EQ(ask("dropfiles"), 1);
    // Exactly one, so asking about interest did not itself drop anything. The test never sets the
    // counter, so this relies on object_alloc giving zeroed memory.
    EXPECT_EQ(owner->drops, 1);
    EXPECT_EQ(ask("dragenter"), 0) << "the owner has no dragenter";
    // A view without an owner has nobody to take the files, so it declines the drag.
    object *plain = qor::patcherview_make(p, nullptr, 1);
    EXPECT_EQ(qlong(reinterpret_cast<drag_fn>(reinterpret_cast<void (*)()>(
                  object_getmethod(plain, gensym("isinterestedinfiledrag"))))(plain, {0, 0}, 0,
                                                                            nullptr)),
              0);
    object_free(plain);
    // The owner is in others_ and is freed in TearDown, so it outlives the view that refers to it.
    object_free(v);
}

} // namespace
