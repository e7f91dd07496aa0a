// A tour in its window on the test's own X server: the window at the tour
// file's size and not resizable, each stop patcher loaded from the search
// path with the backgrounds the stop's "opaque" asks for, moves between
// stops, the start-up preference turned off, and the end of the tour
// closing the window and freeing the guide.
#include "docs/tours/tour_guide.h"
#include "files/paths/path_internal.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"
#include "windows/frame/patcher_frame_component.h"
#include "support/window_settle.h"

#include "docs/tours/tour_holder.h"
#include "docs/tours/tour_holder_component.h"
#include "docs/tours/tour_listener.h"
#include "docs/tours/tour_patcher.h"
#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/registry.h"
#include "qor/patchline.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

std::string stop_document(const char *bgcolor) {
    return std::string(R"({"patcher": {"fileversion": 1, "classnamespace": "box",
        "rect": [10.0, 10.0, 300.0, 200.0], "locked_bgcolor": )") +
           bgcolor + R"(, "boxes": [], "lines": []}})";
}

std::vector<double> color_of(object *o, const char *attr) {
    std::vector<double> c(4, -1);
    object_attr_getdouble_array(o, gensym(attr), 4, c.data());
    return c;
}

// What reached the catching boxes, one line a message.
std::vector<std::string> g_caught;

void catch_anything(object *, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += std::string(" ") + (atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i)->name : "?");
    g_caught.push_back(line);
}

void register_catcher() {
    static bool done = false;
    if (done)
        return;
    done = true;
    qorclass *c = class_new("tourtest_catch", M(+[](symbol *, qlong, atom *) -> void * {
        return object_alloc(class_findbyname(gensym("box"), gensym("tourtest_catch")));
    }), nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, M(catch_anything), "anything", ATOM_GIMME, 0);
    class_register(gensym("box"), c);
}

const char kScripted[] = R"({"patcher": {"fileversion": 1, "classnamespace": "box",
    "rect": [10.0, 10.0, 300.0, 200.0], "boxes": [
    {"box": {"id": "obj-1", "qorclass": "newobj", "text": "tourtest_catch", "varname": "src",
             "numinlets": 1, "numoutlets": 0, "patching_rect": [20.0, 20.0, 90.0, 22.0]}},
    {"box": {"id": "obj-2", "qorclass": "newobj", "text": "tourtest_catch",
             "numinlets": 1, "numoutlets": 0, "patching_rect": [20.0, 80.0, 90.0, 22.0]}},
    {"box": {"id": "obj-3", "qorclass": "newobj", "text": "tourlistener",
             "numinlets": 1, "numoutlets": 1, "patching_rect": [150.0, 20.0, 90.0, 22.0]}},
    {"box": {"id": "obj-4", "qorclass": "newobj", "text": "tourtest_catch", "varname": "sink",
             "numinlets": 1, "numoutlets": 0, "patching_rect": [150.0, 80.0, 90.0, 22.0]}},
    {"box": {"id": "obj-5", "qorclass": "newobj", "text": "tourpatcher",
             "numinlets": 1, "numoutlets": 0, "patching_rect": [150.0, 140.0, 90.0, 22.0]}}],
    "lines": [
    {"patchline": {"source": ["obj-3", 0], "destination": ["obj-4", 0]}}]}})";

object *box_of_class(object *patcher, const char *classname) {
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box))
        if (object *o = jbox_get_object(box); o && std::string(object_classname(o)->name) == classname)
            return box;
    return nullptr;
}

void passes(int n = 4) {
    for (int i = 0; i < n; i++)
        sched_dequeue();
}

class TourWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        tourguide_initclass();
        previous_default = path_getdefault();
        int16_t path = 0;
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), QERR_NONE);
        path_setdefault(path, 0);
        folder.put("see_through.qorpat", stop_document("[0.2, 0.4, 0.6, 1.0]"));
        folder.put("opaque.qorpat", stop_document("[0.9, 0.1, 0.1, 1.0]"));
        folder.put("walk.qortour", R"({"title": "A Short Walk", "size": [640, 480],
            "bgcolor": [0.5, 0.5, 0.5, 1.0], "stops": [
            {"id": "first", "patcher": "see_through.qorpat"},
            {"id": "second", "patcher": "opaque.qorpat", "opaque": 1, "locked": 0},
            {"id": "third", "patcher": "no such stop.qorpat"}]})");
    }
    void TearDown() override {
        if (previous_default < 0)
            path_restoredefault(previous_default);
        else
            qor::path_cleardefault();
    }
    DocumentWindowHarness harness;
    TempFolder folder{"qor_tour_window"};
    int16_t previous_default = 0;
};

TEST_F(TourWindow, ATourWalksItsStopsInAFixedWindowAndEndsWithIt) {
    preferences_setlong("startuptour", 1);
    _tourguide *g = qor::tourguide_new(gensym("walk.qortour"));
    ASSERT_NE(g, nullptr);
    const qlong before = jwind_getcount();
    object_method(g, gensym("bang"));
    passes();
    ASSERT_EQ(jwind_getcount(), before + 1);
    ASSERT_NE(g->tourpatcher, nullptr);
    ASSERT_NE(g->tourview, nullptr);
    ASSERT_TRUE(harness.adopt(jwind_getat(before))) << harness.failure();
    // The file's size is the patcher's; toolbars, when the window has
    // them, come around it.
    qrect r{};
    jpatcher_get_rect(g->tourpatcher, &r);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
    EXPECT_GE(harness.window()->getWidth(), 640);
    EXPECT_GE(harness.window()->getHeight(), 480);
    EXPECT_FALSE(harness.window()->isResizable());
    EXPECT_EQ(object_attr_getlong(g->tourview, gensym("drawer_cantresize")), 1);
    EXPECT_EQ(preferences_getlong("startuptour"), 0) << "showing a tour turns the start-up tour off";

    // A stop that is not opaque lends the window its background and lets
    // the overlay show through its own.
    ASSERT_NE(g->stoppatcher, nullptr);
    EXPECT_EQ(color_of(g->tourpatcher, "locked_bgcolor"), (std::vector<double>{0.2, 0.4, 0.6, 1.0}));
    EXPECT_EQ(color_of(g->tourpatcher, "editing_bgcolor"), (std::vector<double>{0.2, 0.4, 0.6, 1.0}));
    EXPECT_EQ(color_of(g->stoppatcher, "locked_bgcolor"), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(gensym("__tourguide__")->thing, nullptr) << "the binding is cleared after the load";

    // The first stop shows at once over the whole frame.
    ASSERT_NE(g->holder, nullptr);
    TourHolderComponent *first = reinterpret_cast<_tourholder *>(g->holder)->component;
    ASSERT_NE(first, nullptr);
    const juce::Rectangle<int> whole = first->getBounds();
    EXPECT_TRUE(first->isVisible());
    EXPECT_GT(whole.getWidth(), 1);

    // An opaque stop keeps its own and the window takes the tour's.
    qor::tourguide_doselector(g, gensym("next"));
    ASSERT_NE(g->stoppatcher, nullptr);
    EXPECT_EQ(g->direction, -1);
    // Going forward, the next stop opens from a strip at the right edge.
    ASSERT_NE(g->holder, nullptr);
    TourHolderComponent *second = reinterpret_cast<_tourholder *>(g->holder)->component;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getBounds(), juce::Rectangle<int>(whole.getRight() - 1, whole.getY(), 1, whole.getHeight()));
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(true);
    EXPECT_EQ(second->getBounds(), whole);
    EXPECT_EQ(color_of(g->tourpatcher, "locked_bgcolor"), (std::vector<double>{0.5, 0.5, 0.5, 1.0}));
    EXPECT_EQ(color_of(g->stoppatcher, "locked_bgcolor"), (std::vector<double>{0.9, 0.1, 0.1, 1.0}));
    EXPECT_EQ(object_attr_getlong(g->tourview, gensym("locked")), 0);
    qor::tourguide_doselector(g, gensym("lock"));
    EXPECT_EQ(object_attr_getlong(g->stoppatcher, gensym("locked")), 1) << "the stop follows the view";

    // A stop whose patcher is missing shows the window's own patcher only.
    qor::tourguide_doselector(g, gensym("next"));
    EXPECT_EQ(g->stoppatcher, nullptr);
    EXPECT_EQ(g->stopview, nullptr);
    qor::tourguide_doselector(g, gensym("prev"));
    EXPECT_NE(g->stoppatcher, nullptr);

    // "end" closes the window; its patcher's going frees the guide (the
    // sanitizer catches any later touch of it).
    harness.forget();
    qor::tourguide_doselector(g, gensym("end"));
    passes();
}

// A listener reports a line by its ends' scripting names, else their class
// names, after the notice has returned; a tour patcher box scripts the
// tour window's patcher, not its own stop's.
TEST_F(TourWindow, ListenersReportLinesAndTourPatchersScriptTheTourWindow) {
    register_catcher();
    folder.put("scripted.qorpat", kScripted);
    folder.put("scripted.qortour", R"({"stops": [{"id": "only", "patcher": "scripted.qorpat"}]})");
    _tourguide *g = qor::tourguide_new(gensym("scripted.qortour"));
    ASSERT_NE(g, nullptr);
    object_method(g, gensym("bang"));
    passes();
    ASSERT_NE(g->stoppatcher, nullptr);
    ASSERT_NE(g->listeners, nullptr);
    EXPECT_EQ(linklist_getsize(g->listeners), 1);

    // The stop's one line, from the listener to the box named "sink".
    object *line = jpatcher_get_firstline(g->stoppatcher);
    ASSERT_NE(line, nullptr);
    g_caught.clear();
    object_method(g, gensym("notify"), gensym("x"), gensym("lineconnected"), g->stopview, line);
    EXPECT_TRUE(g_caught.empty()) << "the report waits for the notice to return";
    passes();
    EXPECT_EQ(g_caught, (std::vector<std::string>{"lineconnected tourlistener sink"}));
    g_caught.clear();
    object_method(g, gensym("notify"), gensym("x"), gensym("linedisconnected"), g->tourview, line);
    passes();
    EXPECT_TRUE(g_caught.empty()) << "only the stop view's line notices count";

    object *tp = jbox_get_object(box_of_class(g->stoppatcher, "tourpatcher"));
    ASSERT_NE(tp, nullptr);
    atom title;
    atom_setsym(&title, gensym("Scripted Title"));
    object_method_typed(tp, gensym("title"), 1, &title, nullptr);
    passes();
    EXPECT_STREQ(object_attr_getsym(g->tourpatcher, gensym("title"))->name, "Scripted Title");

    object *tourpatcher = g->tourpatcher;
    object_free(tourpatcher); // closing the window frees the guide with it
    passes();
}

// The overlay darkens the window with the tour's colour, 0 0 0 0.4 when the
// file names none, except in the holes, where the stop's own background
// shows; a hole covers the whole pixels its rectangle touches.
TEST_F(TourWindow, TheOverlayDarkensAllButTheHoles) {
    _tourguide *g = qor::tourguide_new(gensym("walk.qortour"));
    ASSERT_NE(g, nullptr);
    const qlong before = jwind_getcount();
    object_method(g, gensym("bang"));
    passes();
    ASSERT_EQ(jwind_getcount(), before + 1);
    ASSERT_TRUE(harness.adopt(jwind_getat(before))) << harness.failure();
    ASSERT_NE(g->holder, nullptr);
    ASSERT_NE(g->maskrects, nullptr);
    auto *hole = static_cast<qrect *>(sysmem_newptr(sizeof(qrect)));
    *hole = {100.5, 120.0, 40.0, 30.0};
    linklist_append(g->maskrects, hole);
    juce::Component *frame = nullptr;
    object_method(g->tourview, gensym("getframecomponent"), &frame);
    ASSERT_NE(frame, nullptr);
    frame->repaint();
    ASSERT_TRUE(harness.paint_now());
    const juce::Image image = harness.pixels();
    const auto origin = frame->getScreenPosition() - harness.window()->getScreenPosition();
    auto pixel = [&](int x, int y) { return image.getPixelAt(origin.x + x, origin.y + y); };
    // The stop's background is 0.2 0.4 0.6 (51, 102, 153).
    const struct {
        int x, y;
        int r, g, b;
        const char *what;
    } cases[] = {
        {300, 300, 31, 61, 92, "outside: 0.6 of the background"},
        {120, 135, 51, 102, 153, "inside the hole"},
        {100, 135, 51, 102, 153, "the pixel the hole's left edge cuts into"},
        {141, 135, 31, 61, 92, "right of the hole"},
        {120, 150, 31, 61, 92, "below the hole"},
    };
    for (const auto &c : cases) {
        const juce::Colour p = pixel(c.x, c.y);
        EXPECT_NEAR(p.getRed(), c.r, 2) << c.what;
        EXPECT_NEAR(p.getGreen(), c.g, 2) << c.what;
        EXPECT_NEAR(p.getBlue(), c.b, 2) << c.what;
    }
    harness.forget();
    qor::tourguide_doselector(g, gensym("end"));
    passes();
}

const char kMasked[] = R"({"patcher": {"fileversion": 1, "classnamespace": "box",
    "rect": [10.0, 10.0, 300.0, 200.0], "locked_bgcolor": [0.2, 0.4, 0.6, 1.0], "boxes": [
    {"box": {"id": "obj-1", "qorclass": "tourmask", "patching_rect": [40.0, 50.0, 60.0, 30.0]}},
    {"box": {"id": "obj-2", "qorclass": "tourmask", "command": "no_such_toolbar_command",
             "patching_rect": [150.0, 50.0, 60.0, 30.0]}},
    {"box": {"id": "obj-3", "qorclass": "tourbutton", "identifier": "next",
             "patching_rect": [40.0, 120.0, 60.0, 30.0]}},
    {"box": {"id": "obj-4", "qorclass": "tourbutton", "identifier": "pv_zoomin",
             "patching_rect": [150.0, 120.0, 60.0, 30.0]}}],
    "lines": []}})";

// A stop's masks and buttons: a mask's hole over its own box, a mask whose
// command has no toolbar item dropped whole, "pv_" buttons leaving their
// commands enabled, and a button's click running its action after the
// notice returns.
TEST_F(TourWindow, MasksOpenHolesAndButtonsRunTheirActions) {
    folder.put("masked.qorpat", kMasked);
    folder.put("masked.qortour", R"({"stops": [{"id": "one", "patcher": "masked.qorpat"},
        {"id": "two", "patcher": "see_through.qorpat"}]})");
    _tourguide *g = qor::tourguide_new(gensym("masked.qortour"));
    ASSERT_NE(g, nullptr);
    object_method(g, gensym("bang"));
    passes();
    ASSERT_NE(g->stoppatcher, nullptr);
    ASSERT_NE(g->maskrects, nullptr);
    ASSERT_EQ(linklist_getsize(g->maskrects), 1) << "the mask without a toolbar item is dropped";
    const auto *r = static_cast<qrect *>(linklist_getindex(g->maskrects, 0));
    EXPECT_EQ(r->x, 40.0 + double(g->offsetx));
    EXPECT_EQ(r->y, 50.0 + double(g->offsety));
    EXPECT_EQ(r->width, 60.0);
    EXPECT_EQ(r->height, 30.0);
    const std::pair<const char *, qlong> enabling[] = {
        {"zoomin", 0}, {"no_such_toolbar_command", 1}, {"lock", 1}};
    for (auto [command, flag] : enabling) {
        qlong decides = -1;
        object_method(g, gensym("updatecommand"), gensym(command), &decides);
        EXPECT_EQ(decides, flag) << command;
    }
    object *next = nullptr;
    for (object *box = jpatcher_get_firstobject(g->stoppatcher); box; box = jbox_get_nextobject(box))
        if (object_attr_getsym(jbox_get_object(box), gensym("identifier")) == gensym("next"))
            next = jbox_get_object(box);
    ASSERT_NE(next, nullptr);
    object_method(next, gensym("mouseup"), g->stopview, nullptr, nullptr, nullptr);
    EXPECT_EQ(g->current, 0) << "the action waits for the notice to return";
    passes();
    EXPECT_EQ(g->current, 1);
    EXPECT_EQ(g->direction, -1);
    object_free(g->tourpatcher);
    passes();
}

const char kOverlapping[] = R"({"patcher": {"fileversion": 1, "classnamespace": "box",
    "rect": [10.0, 10.0, 300.0, 200.0], "locked_bgcolor": [0.2, 0.4, 0.6, 1.0], "boxes": [
    {"box": {"id": "obj-1", "qorclass": "tourmask", "clickenabled": 1, "patching_rect": [40.0, -80.0, 60.0, 30.0]}},
    {"box": {"id": "obj-2", "qorclass": "tourmask", "clickenabled": 1, "patching_rect": [80.0, -70.0, 60.0, 30.0]}}],
    "lines": []}})";

// Which mask a press reached: each mask's notices land here by its left.
std::vector<double> g_pressed;

void *heard_mask(object *, symbol *, symbol *msg, void *sender, void *) {
    qrect r{};
    if (msg == gensym("tourmask_mousedown") && sender &&
        jbox_get_rect_for_sym(static_cast<object *>(sender), gensym("patching_rect"), &r) == QERR_NONE)
        g_pressed.push_back(r.x);
    return nullptr;
}

object *mask_listener() {
    static qorclass *c = [] {
        qorclass *k = class_new("tourtest_masklistener", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, M(heard_mask), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

// Presses on the overlay through the tour window's own peer, where it
// takes them: outside the stop's patcher, above it here, as masks over a
// toolbar lie. Half-open holes (the left edge in, the right edge out),
// both of two overlapping masks acting on a press in both, nothing
// outside; and the overlay leaving the drawer uncovered once it opens.
TEST_F(TourWindow, PressesReachEveryMaskTheyFallInAndTheDrawerStaysUncovered) {
    folder.put("overlap.qorpat", kOverlapping);
    folder.put("overlap.qortour", R"({"stops": [{"id": "one", "patcher": "overlap.qorpat"}]})");
    _tourguide *g = qor::tourguide_new(gensym("overlap.qortour"));
    ASSERT_NE(g, nullptr);
    const qlong before = jwind_getcount();
    object_method(g, gensym("bang"));
    passes();
    ASSERT_EQ(jwind_getcount(), before + 1);
    ASSERT_TRUE(harness.adopt(jwind_getat(before))) << harness.failure();
    ASSERT_NE(g->holder, nullptr);
    TourHolderComponent *overlay = reinterpret_cast<_tourholder *>(g->holder)->component;
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(g->maskboxes, nullptr);
    object *listener = mask_listener();
    for (qlong i = 0; i < linklist_getsize(g->maskboxes); i++)
        object_attach_byptr(listener, jbox_get_object(static_cast<object *>(linklist_getindex(g->maskboxes, i))));
    // Mask rectangles are the overlay's own points.
    auto press = [&](double x, double y) {
        g_pressed.clear();
        const juce::Point<int> at = harness.window()->getLocalPoint(
            overlay, juce::Point<int>(int(x + double(g->offsetx)), int(y + double(g->offsety))));
        harness.click(at.toFloat());
        harness.wait(400);
        std::sort(g_pressed.begin(), g_pressed.end()); // in whatever order the masks are listed
        return g_pressed;
    };
    const struct {
        double x, y;
        std::vector<double> reached;
        const char *what;
    } cases[] = {
        {90, -60, {40, 80}, "inside both: both act"},
        {40, -75, {40}, "the first's left edge is inside it"},
        {100, -75, {}, "its right edge is outside, above the second"},
        {100, -65, {80}, "its right edge, inside the second"},
        {60, -51, {40}, "one pixel above its bottom edge"},
        {60, -50, {}, "its bottom edge"},
        {200, -120, {}, "outside every mask"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(press(c.x, c.y), c.reached) << c.what;

    juce::Component *frame = nullptr;
    object_method(g->tourview, gensym("getframecomponent"), &frame);
    auto *patcherframe = dynamic_cast<PatcherFrameComponent *>(frame);
    ASSERT_NE(patcherframe, nullptr);
    auto *content = new juce::Component;
    patcherframe->openDrawer(content);
    ASSERT_TRUE(pump_until([&] {
        return patcherframe->getDrawerWidth() > 0 &&
               overlay->getRight() <= patcherframe->getWidth() - patcherframe->getDrawerWidth();
    })) << "the overlay refits beside the open drawer: drawer " << patcherframe->getDrawerWidth() << ", frame "
        << patcherframe->getWidth() << ", overlay right " << overlay->getRight();
    patcherframe->closeDrawer();
    delete content;
    for (qlong i = 0; i < linklist_getsize(g->maskboxes); i++)
        object_detach_byptr(listener, jbox_get_object(static_cast<object *>(linklist_getindex(g->maskboxes, i))));
    object_free(listener);
    harness.forget();
    qor::tourguide_doselector(g, gensym("end"));
    passes();
}

TEST_F(TourWindow, ATourWithoutStopsOpensNothingAndFreesItself) {
    folder.put("empty.qortour", R"({"stops": []})");
    const qlong windows_before = jwind_getcount();
    qor_showtour(nullptr, gensym("empty.qortour"));
    passes();
    EXPECT_EQ(jwind_getcount(), windows_before);
}

} // namespace
