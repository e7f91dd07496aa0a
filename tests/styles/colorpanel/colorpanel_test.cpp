// The colour panel hub with a fake platform panel behind its hook slots:
// switching clients, the phases a proxy hands its client (the mouse-track
// timer stepped directly), dialogs suppressed, the panel closing, the
// panel following the selection, and a pick with no client recolouring
// the front patcher window's selection as one undoable "colorchange".
#include "tests/patcher/controller/edit_fixture.h"

#include "styles/colorpanel/color_panel_mouse_track_timer.h"
#include "styles/colorpanel/color_selection_source.h"
#include "styles/colorpanel/colorpanel.h"
#include "styles/colorpanel/colorpanel_record.h"
#include "styles/colorpanel/colorproxy.h"
#include "styles/styles_hooks.h"

#include "core/legacy/legacy_keystate.h"
#include "runtime/application/application_record.h"
#include "runtime/startup/startup_internal.h"

#include "qor/attrprops.h"
#include "qor/styles.h"

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace qor::test {
namespace {

// What the fake platform panel was asked.
struct FakePanel {
    object *receiver = nullptr;
    std::vector<std::string> calls;
    // No colour part is -1, and showalpha starts at -1 likewise, so a test can tell a hook that
    // was not called from one that passed black or 0.
    jrgba last{-1, -1, -1, -1};
    qlong showalpha = -1;
} g_platform;

// The fakes keep their state at namespace scope because the lambdas put into the hook slots
// capture nothing. A test sets this flag, and the hub reads it through the key state source.
bool g_button_down = false;

// What a client's callback heard: the phase and the red of the colour
// (-1 without one).
using Heard = std::vector<std::pair<qlong, double>>;

// The owner is the Heard list that proxy() handed over. The tests expect phase 1 for the first
// pick of a gesture, 2 for later ones, 3 for its end and 4 for being detached; 3 and 4 carry no
// colour and are logged with -1.
void hear(void *owner, qlong phase, jrgba *colour) {
    static_cast<Heard *>(owner)->push_back({phase, colour ? colour->red : -1});
}

jrgba rgb(double r, double g = 0, double b = 0) { return jrgba{r, g, b, 1}; }

class ColorPanelHub : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        colorpanel_initclass();
        panel = qor::colorpanel_getinstance();
        ASSERT_NE(panel, nullptr);
        // Copied before the slots are filled below, since h refers to the live hooks; TearDown
        // puts the copy back.
        saved_hooks = qor::styles_hooks();
        qor::StylesHooks &h = qor::styles_hooks();
        h.colorpanel_init = [](object *r) {
            g_platform.receiver = r;
            g_platform.calls.push_back(r ? "init" : "init null");
        };
        h.colorpanel_show = [](const jrgba *c, qlong alpha) {
            g_platform.calls.push_back("show");
            g_platform.last = *c;
            g_platform.showalpha = alpha;
        };
        h.colorpanel_setcolor = [](const jrgba *c) {
            g_platform.calls.push_back("setcolor");
            g_platform.last = *c;
        };
        g_platform = FakePanel{};
        g_button_down = false;
        qor::KeyStateSource keys{};
        keys.leftmousedown = [] { return g_button_down; };
        saved_keys = qor::keystate_setsource(keys);
    }
    void TearDown() override {
        _colorpanel *x = qor::colorpanel_record();
        // The order matters: the client is detached while its proxy and list still exist, the
        // proxies are freed next, and the key source and the hooks go back after that.
        colorpanel_enable(x->client, nullptr, 0);
        // The record outlives the test, and a panel left as shown would make the next one start
        // with "setcolor" where it expects "init" and "show".
        x->shown = 0;
        for (object *p : proxies)
            object_free(p);
        g_qor_testing_dialogsuppress = 0;
        qor::keystate_setsource(saved_keys);
        qor::styles_hooks() = saved_hooks;
        EditTest::TearDown();
    }
    // A proxy whose callback logs into a list that outlives the test body,
    // since the proxy may still hear its detaching in TearDown.
    std::pair<object *, Heard *> proxy() {
        // A deque, because emplace_back leaves its earlier elements where they are; each proxy
        // holds the address of its list, which a growing vector would move.
        Heard &heard = heards.emplace_back();
        object *p = colorproxy_new(hear, &heard);
        proxies.push_back(p);
        return {p, &heard};
    }
    // Plays the platform panel reporting a colour, through the hub's "colorchanged" message. The
    // copy gives that message a colour it may write to.
    void pick(const jrgba &c) {
        jrgba copy = c;
        object_method(panel, gensym("colorchanged"), &copy);
    }
    // Runs the timer's callback by hand, so a test need not wait for the 100 ms interval. The
    // timer has to exist by then, so the tests call this after a pick has reached a client.
    static void tick() { qor::colorpanel_record()->timer->timerCallback(); }

    MessageThreadForTest ui;
    object *panel = nullptr;
    std::vector<object *> proxies;
    std::deque<Heard> heards;
    qor::StylesHooks saved_hooks{};
    qor::KeyStateSource saved_keys{};
};

TEST_F(ColorPanelHub, EnablingASecondClientEndsTheFirstsGestureAndDetachesIt) {
    auto [a, first_log] = proxy();
    auto [b, second_log] = proxy();
    Heard &first = *first_log, &second = *second_log;
    const jrgba grey = rgb(0.5, 0.5, 0.5);
    colorproxy_enable(a, &grey, 1);
    EXPECT_EQ(g_platform.receiver, panel);
    EXPECT_EQ(g_platform.calls, (std::vector<std::string>{"init", "show"}));
    EXPECT_EQ(g_platform.last.red, 0.5);
    EXPECT_EQ(g_platform.showalpha, 1) << "the opacity control shows";
    EXPECT_EQ(qor::colorpanel_record()->client, a);

    g_button_down = true;
    // The button is down, so these two picks are one gesture, phases 1 and 2. Enabling b in the
    // middle of it makes the hub end it for a with 3 and then detach a with 4; the panel is
    // already shown and so gets "setcolor" and no second "show".
    pick(rgb(0.1));
    pick(rgb(0.2));
    const jrgba blue = rgb(0, 0, 1);
    colorproxy_enable(b, &blue, 0);
    EXPECT_EQ(first, (Heard{{1, 0.1}, {2, 0.2}, {3, -1}, {4, -1}}));
    EXPECT_EQ(g_platform.calls.back(), "setcolor");
    EXPECT_EQ(g_platform.last.blue, 1) << "the new client's colour is copied";
    pick(rgb(0.3));
    EXPECT_EQ(second, (Heard{{1, 0.3}}));
    EXPECT_EQ(first.size(), 4u) << "a detached proxy hears nothing more";

    // Only the attached proxy moves the panel.
    g_platform.calls.clear();
    const jrgba green = rgb(0, 1, 0);
    colorproxy_setcolor(a, &green);
    EXPECT_TRUE(g_platform.calls.empty());
    colorproxy_setcolor(b, &green);
    EXPECT_EQ(g_platform.calls, std::vector<std::string>{"setcolor"});
    EXPECT_EQ(qor::colorpanel_record()->color.green, 1);

    // Freeing the attached proxy ends its gesture and detaches it.
    std::erase(proxies, b);
    // The proxy is out of the list by now, or TearDown would free it a second time. It still hears
    // 3 and 4 while it is being freed, which needs its log to outlive it.
    object_free(b);
    EXPECT_EQ(second, (Heard{{1, 0.3}, {3, -1}, {4, -1}}));
    EXPECT_EQ(qor::colorpanel_record()->client, nullptr);
    EXPECT_FALSE(qor::colorpanel_record()->timer->isTimerRunning())
        << "tracking stops with the client";
}

TEST_F(ColorPanelHub, AGestureEndsAtTheFirstTickAfterTheButtonComesUp) {
    auto [a, heard_log] = proxy();
    Heard &heard = *heard_log;
    const jrgba grey = rgb(0.5);
    colorproxy_enable(a, &grey, 1);
    g_button_down = true;
    pick(rgb(0.1));
    ASSERT_NE(qor::colorpanel_record()->timer, nullptr);
    EXPECT_TRUE(qor::colorpanel_record()->timer->isTimerRunning());
    EXPECT_EQ(qor::colorpanel_record()->timer->getTimerInterval(), 100);
    pick(rgb(0.2));
    pick(rgb(0.3));
    // The end of a gesture is found by polling the button: this tick sees it down and sends
    // nothing, the first one after the release sends phase 3, and the next finds no gesture open.
    tick();
    EXPECT_EQ(heard, (Heard{{1, 0.1}, {2, 0.2}, {2, 0.3}})) << "the button is still down";
    g_button_down = false;
    tick();
    tick();
    EXPECT_EQ(heard, (Heard{{1, 0.1}, {2, 0.2}, {2, 0.3}, {3, -1}})) << "one end per gesture";

    // The next drag begins again with phase 1; the panel's own close does
    // not end a gesture twice.
    g_button_down = true;
    pick(rgb(0.4));
    pick(rgb(0.5));
    g_button_down = false;
    tick();
    // The null colour detaches the client. Its gesture already ended at the tick, so 4 follows the
    // single 3 without another.
    colorpanel_enable(a, nullptr, 0);
    EXPECT_EQ(heard,
              (Heard{{1, 0.1}, {2, 0.2}, {2, 0.3}, {3, -1}, {1, 0.4}, {2, 0.5}, {3, -1}, {4, -1}}));
}

TEST_F(ColorPanelHub, NothingIsShownOrAttachedWhileDialogsAreSuppressed) {
    auto [a, heard_log] = proxy();
    Heard &heard = *heard_log;
    const jrgba red = rgb(1);
    g_qor_testing_dialogsuppress = 1;
    colorproxy_enable(a, &red, 1);
    EXPECT_TRUE(g_platform.calls.empty());
    EXPECT_EQ(qor::colorpanel_record()->client, nullptr);
    EXPECT_TRUE(heard.empty());
    g_qor_testing_dialogsuppress = 0;
    // The suppressed call left nothing to be carried out later, so the proxy has to be enabled
    // again.
    colorproxy_enable(a, &red, 1);
    EXPECT_EQ(qor::colorpanel_record()->client, a);
}

// A canvas whose selection has a colour, or none.
struct FakeCanvas : qor::ColorSelectionSource {
    bool selected = true;
    jrgba colour = jrgba{0.25, 0.5, 0.75, 1};
    // Writes the colour only when it answers true; with nothing selected the caller's value stays
    // as it was.
    bool getColorOfSelection(jrgba *c) override {
        if (selected)
            *c = colour;
        return selected;
    }
};

TEST_F(ColorPanelHub, ThePanelFollowsTheSelectionOnlyWhileShownWithoutAClient) {
    FakeCanvas canvas;
    colorpanel_notify_selection_changed(&canvas);
    EXPECT_TRUE(g_platform.calls.empty()) << "not shown yet";

    auto [a, heard_log] = proxy();
    Heard &heard = *heard_log;
    const jrgba red = rgb(1);
    colorproxy_enable(a, &red, 1);
    g_platform.calls.clear();
    colorpanel_notify_selection_changed(&canvas);
    EXPECT_TRUE(g_platform.calls.empty()) << "the client's colour stays";

    // Detaching by a null colour leaves the panel shown, which is the state in which it follows
    // the selection. No pick was made, so there is no gesture to end and the client hears just 4.
    colorproxy_enable(a, nullptr, 0);
    EXPECT_EQ(heard, (Heard{{4, -1}}));
    canvas.selected = false;
    colorpanel_notify_selection_changed(&canvas);
    EXPECT_TRUE(g_platform.calls.empty()) << "no selection, no change";
    canvas.selected = true;
    colorpanel_notify_selection_changed(&canvas);
    EXPECT_EQ(g_platform.calls, std::vector<std::string>{"setcolor"});
    EXPECT_EQ(g_platform.last.blue, 0.75);
    EXPECT_EQ(qor::colorpanel_record()->color.green, 0.5);
}

TEST_F(ColorPanelHub, ClosingThePanelDetachesTheClientAndStopsFollowing) {
    auto [a, heard_log] = proxy();
    Heard &heard = *heard_log;
    const jrgba red = rgb(1);
    colorproxy_enable(a, &red, 1);
    g_button_down = true;
    pick(rgb(0.2));
    // The client hears what it would at a switch to another client, 3 and then 4, and the platform
    // is given a null receiver. The second close further down finds the panel no longer shown and
    // does nothing.
    object_method(panel, gensym("panelclosing"));
    EXPECT_EQ(heard, (Heard{{1, 0.2}, {3, -1}, {4, -1}}));
    EXPECT_EQ(qor::colorpanel_record()->client, nullptr);
    EXPECT_EQ(g_platform.calls.back(), "init null") << "the panel's reports stop";

    g_platform.calls.clear();
    FakeCanvas canvas;
    colorpanel_notify_selection_changed(&canvas);
    object_method(panel, gensym("panelclosing"));
    EXPECT_TRUE(g_platform.calls.empty()) << "closed: no following, no second close";
}

// ---- no client: the selection of the front patcher window ----

// A box with two colours; its setters note whether "editactive" was on.
struct PaintBox {
    // Has to stay first, because the same address serves as PaintBox, as jbox and as object in the
    // calls below.
    jbox b;
    double color[4];
    double bgcolor[4];
    symbol *colorattrname;
    char editactive;
    // Null until paintbox() sets it, so colours set while the box is being made are not logged.
    std::vector<std::string> *log;
};

qerr paintbox_set(PaintBox *x, object *attr, qlong argc, atom *argv) {
    // One setter serves both colours and learns from the attribute which was meant; a name other
    // than "bgcolor" goes to color. Fewer than four values leave the rest as they were, and
    // further ones are ignored.
    symbol *name = static_cast<symbol *>(object_method(attr, gensym("getname")));
    double *into = name == gensym("bgcolor") ? x->bgcolor : x->color;
    for (qlong i = 0; i < argc && i < 4; ++i)
        into[i] = atom_getfloat(argv + i);
    if (x->log)
        x->log->push_back(std::string(name->name) + (x->editactive ? " active" : " idle"));
    return QERR_NONE;
}

void paintbox_free(PaintBox *x) { jbox_free(&x->b); }

qorclass *g_box_classes[3];

// Each kind has its own instance with the number fixed at compile time, and so finds its class in
// g_box_classes. It takes a single object atom, the dictionary that
// CLASS_FLAG_DICTIONARY_CONSTRUCTOR asks for, and answers null to other arguments. jbox_new comes
// before the field is set and jbox_ready after it, since a box should be complete when it is
// declared ready.
template <int kind> void *paintbox_new(symbol *, qlong argc, atom *argv) {
    if (argc != 1 || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<PaintBox *>(object_alloc(g_box_classes[kind]));
    jbox_new(&x->b, 0, argc, argv);
    x->colorattrname = gensym("");
    jbox_ready(&x->b);
    return x;
}

void add_colour(qorclass *k, const char *name, size_t offset) {
    class_addattr(k, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr,
                                           M(paintbox_set), 0, long(offset)));
    class_attr_setstyle(k, gensym(name));
}

// "cp_paintbox": "color", "bgcolor" and "colorattrname"; "cp_stylebox":
// only "bgcolor", which its style map calls "color"; "cp_plainbox": no
// colour at all.
template <int kind> qorclass *box_class(const char *name) {
    qorclass *k = class_new(name, M(paintbox_new<kind>), M(paintbox_free), sizeof(PaintBox),
                            nullptr, ATOM_GIMME, 0);
    jbox_initclass(k, 0);
    k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    class_addattr(k, attr_offset_new(gensym("editactive"), gensym("char"), 0, nullptr, nullptr,
                                     offsetof(PaintBox, editactive)));
    const std::string n = name;
    if (n == "cp_paintbox") {
        add_colour(k, "color", offsetof(PaintBox, color));
        add_colour(k, "bgcolor", offsetof(PaintBox, bgcolor));
        class_addattr(k, attr_offset_new(gensym("colorattrname"), gensym("symbol"), 0, nullptr,
                                         nullptr, offsetof(PaintBox, colorattrname)));
    } else if (n == "cp_stylebox") {
        add_colour(k, "bgcolor", offsetof(PaintBox, bgcolor));
        class_attr_stylemap(k, gensym("bgcolor"), gensym("color"));
    }
    class_addstyleattr(k);
    class_register(gensym("box"), k);
    g_box_classes[kind] = k;
    return k;
}

// The front window: a "jwind" whose owner is the view.
struct FrontWindow {
    object ob;
    object *owner;
};

void *frontwindow_getowner(FrontWindow *x) { return x->owner; }

class ColorPanelPick : public ColorPanelHub {
protected:
    void SetUp() override {
        ColorPanelHub::SetUp();
        // SetUp runs for each test, but the classes are to be registered once, so function-local
        // statics make them at the first test and keep them for the later ones.
        static const bool made = [] {
            box_class<0>("cp_paintbox");
            box_class<1>("cp_stylebox");
            box_class<2>("cp_plainbox");
            return true;
        }();
        (void)made;
        static qorclass *window = [] {
            qorclass *k = class_new("jwind", nullptr, nullptr, sizeof(FrontWindow), nullptr, 0);
            class_addmethod(k, M(frontwindow_getowner), "getowner", ATOM_CANT, 0);
            return k;
        }();
        p = patcher();
        c = controller_of(p);
        v = least_view(p);
        front = static_cast<FrontWindow *>(object_alloc(window));
        front->owner = v;
        app = reinterpret_cast<qor::ApplicationObject *>(qor::application_object_init());
        ASSERT_NE(app, nullptr);
        // The application record outlives the test, so its front window is kept here and put back
        // in TearDown. In between, the hub gets to this test's view by way of front and its
        // "getowner".
        saved_front = app->activenonfloatingwindow;
        app->activenonfloatingwindow = &front->ob;
    }
    void TearDown() override {
        // Put back before front is freed, so that the application is not left pointing at a dead
        // window.
        if (app)
            app->activenonfloatingwindow = saved_front;
        object_free(&front->ob);
        ColorPanelHub::TearDown();
    }
    PaintBox *paintbox(int kind) {
        static const char *names[3] = {"cp_paintbox", "cp_stylebox", "cp_plainbox"};
        const std::string spec =
            std::string("@qorclass ") + names[kind] + " @patching_rect 0 0 40 20";
        dictionary *outer = dictionary_new();
        // The box's dictionary goes under the key "box", the same nesting a patcher document uses,
        // and "newobject" returns the box made from it in rv. The wrapper is freed here once the
        // box exists.
        dictionary_appenddictionary(outer, gensym("box"), &dictionary_fromtext(spec.c_str())->d_ob);
        atom a = obj(&outer->d_ob), rv;
        object_method_typed(p, gensym("newobject"), 1, &a, &rv);
        object_free(outer);
        auto *x = static_cast<PaintBox *>(atom_getobj(&rv));
        if (x)
            x->log = &log;
        return x;
    }
    void select(const std::vector<object *> &boxes, const std::vector<object *> &lines) {
        std::vector<atom> a(boxes.size()), l(lines.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            atom_setobj(&a[i], boxes[i]);
        for (size_t i = 0; i < lines.size(); ++i)
            atom_setobj(&l[i], lines[i]);
        // Both lists are set on every call, so an empty one clears that part of the selection left
        // by a former call.
        object_attr_setvalueof(v, gensym("selectedboxes"), qlong(a.size()), a.data());
        object_attr_setvalueof(v, gensym("selectedlines"), qlong(l.size()), l.data());
    }
    static double red_of(object *o, const char *attr) {
        double rgba[4] = {-1, -1, -1, -1};
        object_attr_getdouble_array(o, gensym(attr), 4, rgba);
        return rgba[0];
    }

    object *p = nullptr, *c = nullptr, *v = nullptr;
    FrontWindow *front = nullptr;
    qor::ApplicationObject *app = nullptr;
    object *saved_front = nullptr;
    std::vector<std::string> log;
};

TEST_F(ColorPanelPick, SelectedBoxesThenLinesChangeInOneUndoableStep) {
    PaintBox *one = paintbox(0), *two = paintbox(0);
    // The reds differ, 0.1 and 0.2, so that the undo at the end must bring back each box's own
    // colour and not one shared value.
    object_attr_setdouble_array(&one->b.b_ob, gensym("color"), 4,
                                std::vector<double>{0.1, 0, 0, 1}.data());
    object_attr_setdouble_array(&two->b.b_ob, gensym("color"), 4,
                                std::vector<double>{0.2, 0, 0, 1}.data());
    object *a = make(p, 0, 100), *b = make(p, 0, 200);
    ASSERT_EQ(jpatchercontroller_connectobjects(c, a, 0, b, 0, nullptr), 0);
    object *line = jpatcher_getpatchline(p, a, 0, b, 0);
    ASSERT_NE(line, nullptr);
    const double old_line = red_of(line, "patchlinecolor");
    select({&one->b.b_ob, &two->b.b_ob}, {line});
    // Drops what the two colour sets above logged, so that the list holds what the pick alone
    // does.
    log.clear();
    const size_t before = steps(p);

    pick(jrgba{0.9, 0.5, 0.25, 1});
    EXPECT_EQ(red_of(&one->b.b_ob, "color"), 0.9);
    EXPECT_EQ(red_of(&two->b.b_ob, "color"), 0.9);
    EXPECT_EQ(red_of(line, "patchlinecolor"), 0.9);
    EXPECT_EQ(log, (std::vector<std::string>{"color active", "color active"}))
        << "boxes in order, each while editactive is on; the line through its colorattrname";
    EXPECT_EQ(one->editactive, 0);
    // Two boxes and a line change in one transaction, so the undo history grows by one and the
    // single undo below restores the three of them.
    EXPECT_EQ(steps(p), before + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c),
                 jpatchercontroller_localizedtransaction(gensym("colorchange")));
    EXPECT_EQ(object_attr_getinherited(&one->b.b_ob, gensym("color")), 0)
        << "the colour is the box's own, not its style's";

    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(red_of(&one->b.b_ob, "color"), 0.1);
    EXPECT_EQ(red_of(&two->b.b_ob, "color"), 0.2);
    EXPECT_EQ(red_of(line, "patchlinecolor"), old_line);
}

TEST_F(ColorPanelPick, TheAttributeIsColorattrnameElseColorElseTheStyleMapsName) {
    struct Row {
        int kind;
        const char *colorattrname; // null: left as made
        const char *expected;      // null: nothing set
    } rows[] = {
        {0, "bgcolor", "bgcolor"},  // its own choice
        {0, nullptr, "color"},      // none chosen
        {0, "nosuchattr", "color"}, // what its style map calls "color"
        {1, nullptr, "bgcolor"},    // no "color": the style map's name
        {2, nullptr, nullptr},      // no colour at all: left alone
    };
    // Each row makes a box and selects it alone, so boxes from earlier rows stay out of the pick
    // and the log they share gets one entry or none.
    for (const Row &row : rows) {
        PaintBox *x = paintbox(row.kind);
        if (row.colorattrname)
            object_attr_setsym(&x->b.b_ob, gensym("colorattrname"), gensym(row.colorattrname));
        select({&x->b.b_ob}, {});
        log.clear();
        pick(jrgba{0.6, 0, 0, 1});
        const std::vector<std::string> expected =
            row.expected ? std::vector<std::string>{std::string(row.expected) + " active"}
                         : std::vector<std::string>{};
        EXPECT_EQ(log, expected) << "kind " << row.kind << " colorattrname "
                                 << (row.colorattrname ? row.colorattrname : "-");
    }
}

TEST_F(ColorPanelPick, APickGoesNowhereWithoutAPatcherWindowOrASelection) {
    PaintBox *x = paintbox(0);
    const size_t before = steps(p);
    select({}, {});
    pick(rgb(0.7));
    select({&x->b.b_ob}, {});
    front->owner = &x->b.b_ob; // a window that is no patcher's
    pick(rgb(0.7));
    front->owner = v;
    // The box is still selected and the owner is the view again, so here the missing front window
    // alone stops the pick; the two picks before lacked a selection and a patcher view.
    app->activenonfloatingwindow = nullptr;
    pick(rgb(0.7));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(steps(p), before);

    // With a client attached the pick is the client's alone.
    app->activenonfloatingwindow = &front->ob;
    // Window and selection are valid again, so without a client the next pick would recolour the
    // box; the attached proxy gets it as phase 1 instead.
    auto [a, heard_log] = proxy();
    Heard &heard = *heard_log;
    const jrgba red = rgb(1);
    colorproxy_enable(a, &red, 0);
    pick(rgb(0.7));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(heard, (Heard{{1, 0.7}}));
}

} // namespace
} // namespace qor::test
