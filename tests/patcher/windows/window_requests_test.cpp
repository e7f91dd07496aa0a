// The patcher's window requests: what "window" does with and without a
// view, the legacy font state and the box font drawn from it, requests
// to views, closing and its debugger check, new views and progress.
#include "tests/patcher/patcher_fixture.h"

#include "core/symbols/symbol_binding.h"
#include "objects/objects_entries.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/notify/patcher_messagebar.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/windows/patcher_windows.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "windows/wind/jwind.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"

#include <map>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

std::vector<std::string> g_heard;

// Logs every message its inlet takes as "selector atom atom ...".
struct Receiver {
    object ob;
};

void receiver_anything(Receiver *, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; i++)
        line += " " + (argv[i].a_type == ATOM_SYM ? std::string(atom_getsym(argv + i)->name)
                                                   : std::to_string(atom_getlong(argv + i)));
    g_heard.push_back(line);
}

object *new_receiver() {
    static qorclass *c = [] {
        qorclass *k = class_new("windows_test_receiver", nullptr, nullptr, sizeof(Receiver),
                                nullptr, 0);
        class_addmethod(k, M(receiver_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

atom sym_atom(const char *s) {
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
atom long_atom(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom float_atom(double v) {
    atom a;
    atom_setfloat(&a, v);
    return a;
}

void *send(object *p, const char *selector, std::vector<atom> args) {
    return typedmess(p, gensym(selector), int16_t(args.size()), args.data());
}

patcherview *least(object *view) { return reinterpret_cast<patcherview *>(view); }

// Puts back the patcher's hook table as it was, whatever a test filled in.
struct KeepHooks {
    qor::PatchersHooks saved = qor::patchers_hooks();
    ~KeepHooks() { qor::patchers_hooks() = saved; }
};

qlong linecount(object *p) {
    return qlong(reinterpret_cast<intptr_t>(object_method(p, gensym("getlinecount"))));
}

class WindowRequests : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        jwind_initclass();
        g_heard.clear();
    }
    // The least view, freed at the end unless the test closed it.
    object *least_view(object *p) {
        object *v = qor::test::headless_view(p);
        made_.push_back(v);
        return v;
    }
    void TearDown() override {
        for (object *v : made_)
            object_free(v);
        PatcherTest::TearDown();
    }
    // The views made so far were freed by the test (closed).
    void closed() { made_.clear(); }
    object *top() { return patcher(); }
    std::vector<object *> made_;
};

TEST_F(WindowRequests, GetsizeWithoutAViewAnswersThroughTheRelayingThispatcher) {
    thispatcher_initclass();
    struct Case {
        qrect defrect;
        const char *answer;
    } cases[] = {
        {{0, 0, 640, 480}, "window size 0 0 640 480"},
        {{10, 20, 300, 200}, "window size 10 20 310 220"},
    };
    for (const Case &c : cases) {
        g_heard.clear();
        object *p = top();
        ASSERT_EQ(jpatcher_set_defrect(p, &c.defrect), QERR_NONE);
        // Made while its patcher is the one loading, as a box is.
        object *relay = nullptr;
        {
            qor::SymbolBinding loading(gensym("#P"), p);
            relay = static_cast<object *>(object_new(gensym("box"), gensym("thispatcher")));
        }
        ASSERT_NE(relay, nullptr);
        object *receiver = new_receiver();
        for (qlong i = 0; i < outlet_count(relay); i++)
            outlet_add(outlet_nth(relay, i), receiver);
        send(relay, "window", {sym_atom("getsize")});
        EXPECT_EQ(g_heard, std::vector<std::string>{c.answer});
        // Asked directly, no box relays, so nobody hears an answer, and
        // the request does not wait for a view either.
        send(p, "window", {sym_atom("getsize")});
        EXPECT_EQ(g_heard.size(), 1u);
        EXPECT_EQ(record(p)->p_pendingvis, nullptr);
        object_free(relay);
        object_free(receiver);
    }
}

TEST_F(WindowRequests, WithAViewEveryOtherRequestGoesToTheFirstView) {
    object *p = top();
    object *first = least_view(p), *second = least_view(p);
    send(p, "window", {sym_atom("getsize")});
    send(p, "window", {sym_atom("flags"), sym_atom("nogrow")});
    send(p, "window", {sym_atom("linecount"), long_atom(5)});
    EXPECT_EQ(least(first)->v_windowcalls, 2);
    EXPECT_EQ(least(second)->v_windowcalls, 0);
    EXPECT_EQ(linecount(p), 5);
    // Not a symbol first: nothing happens.
    send(p, "window", {long_atom(3)});
    send(p, "window", {});
    EXPECT_EQ(least(first)->v_windowcalls, 2);
}

TEST_F(WindowRequests, RequestsWithoutAViewWaitAndNogrowHidesTheBarsOfImportedPatchers) {
    for (bool imported : {false, true}) {
        SCOPED_TRACE(imported ? "imported" : "not imported");
        object *p = top();
        record(p)->p_imported = imported;
        record(p)->statusbarvisible = 1;
        record(p)->toolbarvisible = 1;
        send(p, "window", {sym_atom("flags"), sym_atom("nogrow")});
        send(p, "window", {sym_atom("linecount"), long_atom(7)});
        EXPECT_EQ(linecount(p), 7);
        EXPECT_EQ(record(p)->statusbarvisible, imported ? 0 : 1);
        EXPECT_EQ(record(p)->toolbarvisible, imported ? 0 : 1);
        ASSERT_NE(record(p)->p_pendingvis, nullptr);
        EXPECT_EQ(linklist_getsize(record(p)->p_pendingvis), 1);
        object *view = jpatcher_vis(p);
        ASSERT_NE(view, nullptr);
        made_.push_back(view);
        EXPECT_EQ(least(view)->v_windowcalls, 1);
        EXPECT_EQ(record(p)->p_pendingvis, nullptr);
    }
}

// A font table of three fonts and a map that replaces one name.
qlong table_number(symbol *name) {
    static const std::map<std::string, qlong> numbers{{"Arial", 3}, {"Lato", 7}, {"Menlo", 0}};
    auto it = numbers.find(name->name);
    return it == numbers.end() ? -1 : it->second;
}
symbol *table_name(qlong number) {
    return gensym(number == 3 ? "Arial" : number == 7 ? "Lato" : number == 0 ? "Menlo" : "");
}
double table_size(int16_t size) { return size + 1; }
symbol *map_font(symbol *name, char *replaced) {
    *replaced = name == gensym("Geneva");
    return *replaced ? gensym("Arial") : name;
}

class LegacyFonts : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        auto &h = qor::patchers_hooks();
        h.fontinfo_getnumber = table_number;
        h.fontinfo_getname = table_name;
        h.fontinfo_getsize = table_size;
        h.fontmap_getmapping = map_font;
    }
    KeepHooks hooks_;
};

TEST_F(LegacyFonts, SetfontFillsTheLegacyStateWithOrWithoutAView) {
    struct Case {
        const char *name;
        const char *patcherfont;
        const char *font;
        int16_t number;
    } cases[] = {
        {"Sans Serif", "Lato", "Lato", 7},     // the patcher's font, numbered
        {"Sans Serif", "Unknown", "Unknown", -100},
        {"Geneva", "Lato", "Arial", -200},     // replaced by the map
        {"Arial", "Lato", "Arial", 3},
        {"Courier", "Lato", "Courier", -100},  // the table does not know it
    };
    for (const Case &c : cases) {
        for (bool with_view : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (with_view ? " with a view" : ""));
            object *p = patcher();
            record(p)->fontname = gensym(c.patcherfont);
            object *v = with_view ? qor::test::headless_view(p) : nullptr;
            send(p, "window", {sym_atom("setfont"), sym_atom(c.name), long_atom(12)});
            ASSERT_NE(record(p)->p_legacy, nullptr);
            EXPECT_EQ(record(p)->p_legacy->fontname, gensym(c.font));
            EXPECT_EQ(record(p)->p_legacy->fontnum, c.number);
            EXPECT_EQ(record(p)->p_legacy->fontsize, 12);
            EXPECT_EQ(record(p)->p_pendingvis, nullptr);
            if (v) {
                EXPECT_EQ(least(v)->v_windowcalls, 0);
            }
            if (v)
                object_free(v);
        }
    }
}

TEST_F(LegacyFonts, BoxFontFollowsTheStateSetfontLeft) {
    object *p = patcher();
    int16_t size = -1;
    symbol *name = nullptr;
    // No "setfont" yet: the table's font of the number, which is answered.
    EXPECT_EQ(jpatcher_getboxfont(p, 7, &size, &name), 7);
    EXPECT_EQ(name, gensym("Lato"));
    EXPECT_EQ(size, -1);
    EXPECT_EQ(jpatcher_getboxfont(p, 7, nullptr, nullptr), 7);

    struct Case {
        const char *setfont;
        int16_t given;
        const char *font;
    } cases[] = {
        {"Arial", 7, "Arial"},      // a numbered font of its own
        {"Geneva", 7, "Arial"},     // replaced by the map (-200)
        {"Courier", 7, "Lato"},     // unknown (-100): the number's font
        {"Courier", 99, "Courier"}, // ... unless the table has none
        {"Menlo", 3, "Arial"},      // number 0 counts as unknown too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setfont);
        send(p, "window", {sym_atom("setfont"), sym_atom(c.setfont), float_atom(9.5)});
        size = -1;
        EXPECT_EQ(jpatcher_getboxfont(p, c.given, &size, &name), 0);
        EXPECT_EQ(name, gensym(c.font));
        EXPECT_EQ(size, 10); // the table's size for 9
    }
}

TEST_F(WindowRequests, ViewSendsToEveryViewOrOneByIndex) {
    object *p = top();
    object *a = least_view(p), *b = least_view(p);
    send(p, "view", {sym_atom("locked"), long_atom(1)});
    EXPECT_EQ(least(a)->v_locked, 1);
    EXPECT_EQ(least(b)->v_locked, 1);
    send(p, "view", {long_atom(1), sym_atom("presentation"), long_atom(1)});
    EXPECT_EQ(least(a)->v_presentation, 0);
    EXPECT_EQ(least(b)->v_presentation, 1);
    // With an index the view's answer is the answer.
    EXPECT_EQ(send(p, "view", {long_atom(0), sym_atom("vis")}), a);
    EXPECT_EQ(send(p, "view", {long_atom(2), sym_atom("vis")}), nullptr);
    EXPECT_EQ(send(p, "view", {long_atom(-1), sym_atom("vis")}), nullptr);
    EXPECT_EQ(send(p, "view", {long_atom(0)}), nullptr);
    EXPECT_EQ(send(p, "view", {long_atom(0), long_atom(4)}), nullptr);
    EXPECT_EQ(least(b)->v_visible, 0);
}

TEST_F(WindowRequests, FrontAndFrontnocheckShowThePatcherLaterFromTheMainQueue) {
    for (const char *selector : {"front", "frontnocheck"}) {
        SCOPED_TRACE(selector);
        object *p = top();
        send(p, selector, {});
        EXPECT_EQ(jpatcher_get_firstview(p), nullptr);
        sched_dequeue();
        object *view = jpatcher_get_firstview(p);
        ASSERT_NE(view, nullptr);
        made_.push_back(view);
    }
    // A patcher freed before the queue runs is not shown.
    object *gone = patcher();
    send(gone, "front", {});
    free_now(gone);
    sched_dequeue();
}

// A window with an "active" flag and the object it shows ("assoc").
struct TestWindow {
    object ob;
    char active;
    object *assoc;
};

qorclass *window_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("windows_test_window", nullptr, nullptr, sizeof(TestWindow),
                                nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("active"), gensym("char"), 0, nullptr, nullptr,
                                         offsetof(TestWindow, active)));
        class_addattr(k, attr_offset_new(gensym("assoc"), gensym("object"), 0, nullptr, nullptr,
                                         offsetof(TestWindow, assoc)));
        return k;
    }();
    return c;
}

std::vector<object *> g_windows; // bottom first; the last is the front

object *front_window() { return g_windows.empty() ? nullptr : g_windows.back(); }
qlong iterate_windows(qlong (*fn)(object *, void *, object *), void *arg) {
    for (auto it = g_windows.rbegin(); it != g_windows.rend(); ++it) {
        auto *owner = static_cast<object *>(object_attr_getobj(*it, gensym("assoc")));
        if (!owner)
            continue;
        if (const qlong answer = fn(owner, arg, *it))
            return answer;
    }
    return 0;
}

class WindowsInFront : public WindowRequests {
protected:
    void SetUp() override {
        WindowRequests::SetUp();
        qor::patchers_hooks().window_front = front_window;
        qor::patchers_hooks().window_iterate = iterate_windows;
    }
    void TearDown() override {
        for (object *w : g_windows)
            object_free(w);
        g_windows.clear();
        WindowRequests::TearDown();
    }
    object *window(object *assoc, char active = 1) {
        auto *w = static_cast<TestWindow *>(object_alloc(window_class()));
        w->active = active;
        w->assoc = assoc;
        g_windows.push_back(&w->ob);
        return &w->ob;
    }
    KeepHooks hooks_;
};

TEST_F(WindowsInFront, SelectReachesTheFrontWindowsViewOnlyWhenItShowsThisPatcher) {
    object *p = top(), *other = top();
    object *mine = least_view(p), *theirs = least_view(other);
    struct Case {
        object *assoc;
        char active;
        qlong selects;
    } cases[] = {
        {mine, 1, 1},
        {mine, 0, 0},   // not active
        {theirs, 1, 0}, // another patcher's view
        {p, 1, 0},      // not a view at all
    };
    for (const Case &c : cases) {
        least(mine)->v_selects = least(theirs)->v_selects = 0;
        window(c.assoc, c.active);
        send(p, "select", {});
        EXPECT_EQ(least(mine)->v_selects, 0); // not before the queue runs
        sched_dequeue();
        EXPECT_EQ(least(mine)->v_selects, c.selects);
        EXPECT_EQ(least(theirs)->v_selects, 0);
    }
    // No window at all.
    for (object *w : g_windows)
        object_free(w);
    g_windows.clear();
    send(p, "select", {});
    sched_dequeue();
}

TEST_F(WindowsInFront, WindowAlreadyOpenFindsTheTopLevelPatcherOfTheFile) {
    object *p = top();
    record(p)->filename = gensym("a.qorpat");
    record(p)->vol = -5;
    object *holder = top();
    object *sub = subpatcher(holder);
    record(sub)->filename = gensym("a.qorpat");
    record(sub)->vol = -5;
    box(holder, sub); // held by a box: not a document window's patcher
    window(least_view(sub));
    EXPECT_EQ(jpatcher_windowalreadyopen("a.qorpat", -5), nullptr);
    window(least_view(p));
    window(p); // a window that shows no view
    struct Case {
        const char *name;
        int16_t path;
        bool found;
    } cases[] = {
        {"a.qorpat", -5, true}, {"a.qorpat", 0, true}, {"a.qorpat", -6, false},
        {"b.qorpat", 0, false}, {"A.qorpat", -5, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jpatcher_windowalreadyopen(c.name, c.path), c.found ? p : nullptr)
            << c.name << " " << c.path;
    EXPECT_EQ(jpatcher_windowalreadyopen(nullptr, 0), nullptr);
}

// Each view closes its window; a view may go while another still shows
// the patcher, the last asks the patcher, and the last one's close ends
// the patcher with it.
TEST_F(WindowRequests, WcloseClosesEveryViewUnlessTheDebuggerHoldsOneOfItsObjects) {
    object *p = top();
    TestBox *b = box(p);
    jwind_initclass();
    for (int i = 0; i < 2; i++) {
        object *view = qor::patcherview_make(p, nullptr, 0), *window = nullptr;
        ASSERT_NE(view, nullptr);
        object_method(view, gensym("getholder"), &window);
        ASSERT_NE(window, nullptr);
    }
    object *held = qor::patchers_hooks().box_object ? qor::patchers_hooks().box_object(&b->b.b_ob)
                                                     : &b->b.b_ob;
    msg_stack *stack = msg_stack_current();
    ASSERT_NE(stack, nullptr);
    msg_stack_push(stack, held, gensym("bang"), 0, nullptr);
    send(p, "wclose", {});
    msg_stack_pop(stack);
    // The last view asked and was refused; the error shows in the
    // patcher's message bar, on the object, once.
    EXPECT_EQ(linklist_getsize(record(p)->p_views), 1);
    object *on = nullptr;
    const char *message = nullptr;
    ASSERT_EQ(jpatcher_get_obtrusiveerror(p, 0, &on, &message, nullptr, nullptr, nullptr, nullptr,
                                          nullptr),
              QERR_NONE);
    EXPECT_STREQ(message, "patcher cannot be closed because objects are in use by debugger");
    EXPECT_EQ(on, held);
    EXPECT_NE(jpatcher_get_obtrusiveerror(p, 1, &on, &message, nullptr, nullptr, nullptr, nullptr,
                                          nullptr),
              QERR_NONE);
    // Another object in the debugger does not hold this patcher back.
    TestBox *elsewhere = box(top());
    msg_stack_push(stack, &elsewhere->b.b_ob, gensym("bang"), 0, nullptr);
    EXPECT_EQ(jpatcher_forbidclose(p), 0);
    msg_stack_pop(stack);
    EXPECT_EQ(jpatcher_forbidclose(p), 0);
    const qlong windows = jwind_getcount();
    send(p, "wclose", {});
    freed_elsewhere(p);
    EXPECT_EQ(jwind_getcount(), windows - 1);
    EXPECT_EQ(jpatcher_forbidclose(nullptr), 0);
}

bool g_contains = false;
bool contains_bpatcher(object *) { return g_contains; }

TEST_F(WindowRequests, NewViewsAndTheViewsAPatcherHas) {
    object *p = top();
    EXPECT_EQ(object_method(p, gensym("getnthview"), nullptr), nullptr);
    auto *made = static_cast<object *>(object_method(p, gensym("makeview")));
    ASSERT_NE(made, nullptr);
    made_.push_back(made);
    auto *boxview = static_cast<object *>(object_method(p, gensym("getboxview")));
    ASSERT_NE(boxview, nullptr);
    made_.push_back(boxview);
    object *owner = top();
    auto *owned = static_cast<object *>(object_method(p, gensym("makeview"), owner));
    ASSERT_NE(owned, nullptr);
    made_.push_back(owned);
    EXPECT_EQ(object_attr_getlong(made, gensym("viewownswindow")), 1);
    EXPECT_EQ(object_attr_getlong(boxview, gensym("viewownswindow")), 0);
    EXPECT_EQ(object_attr_getobj(owned, gensym("owner")), owner);
    EXPECT_EQ(object_attr_getobj(made, gensym("patcher")), p);
    auto nth = [p](qlong i) {
        return object_method(p, gensym("getnthview"), reinterpret_cast<void *>(i));
    };
    EXPECT_EQ(nth(0), made);
    EXPECT_EQ(nth(1), boxview);
    EXPECT_EQ(nth(2), owned);
    EXPECT_EQ(nth(3), nullptr);
    EXPECT_EQ(nth(-1), nullptr);

    // Only a patcher in a box that views a patcher can display a view.
    KeepHooks hooks;
    qor::patchers_hooks().box_containsbpatcher = contains_bpatcher;
    object *holder = top();
    object *sub = subpatcher(holder);
    box(holder, sub);
    for (bool contains : {false, true}) {
        g_contains = contains;
        EXPECT_EQ(object_method(sub, gensym("candisplayview")),
                  reinterpret_cast<void *>(qlong(contains)));
        EXPECT_EQ(object_method(p, gensym("candisplayview")), nullptr);
    }
}

TEST_F(WindowRequests, ProgressAndWindowModesReachTheViews) {
    object *p = top();
    object *a = least_view(p), *b = least_view(p);
    TestBox *x = box(p), *y = box(p);
    object_method(p, gensym("startprogress"), &x->b.b_ob, reinterpret_cast<void *>(1));
    object_method(p, gensym("startprogress"), &y->b.b_ob, reinterpret_cast<void *>(1));
    object_method(p, gensym("stopprogress"), &x->b.b_ob);
    for (object *v : {a, b})
        EXPECT_EQ(*least(v)->v_progress, std::vector<object *>{&y->b.b_ob});
    // The window modes need a first view and do nothing without one.
    object *bare = top();
    send(bare, "fullscreen", {long_atom(1)});
    send(bare, "topmost", {long_atom(1)});
    object_method(bare, gensym("savewindow"), nullptr, nullptr);
}

TEST_F(WindowRequests, SelectboxOpensTheBoxForTypingNowOrWhenTheFirstViewOpens) {
    object *p = top();
    TestBox *b = box(p);
    atom ref;
    atom_setobj(&ref, &b->b.b_ob);
    send(p, "selectbox", {sym_atom("obj-999")}); // names no box
    send(p, "selectbox", {});
    EXPECT_EQ(record(p)->p_pendingvis, nullptr);
    send(p, "selectbox", {ref});
    ASSERT_NE(record(p)->p_pendingvis, nullptr);
    // Boxes made meanwhile do not change which box waits.
    box(p);
    object *view = jpatcher_vis(p);
    ASSERT_NE(view, nullptr);
    made_.push_back(view);
    EXPECT_EQ(least(view)->v_editbox, &b->b.b_ob);
    EXPECT_EQ(least(view)->v_highlight[0], 0);
    EXPECT_EQ(least(view)->v_highlight[1], -1);
    // With a view the first view opens it at once.
    TestBox *c = box(p);
    send(p, "selectbox", {sym_atom(id(c).c_str())});
    EXPECT_EQ(least(view)->v_editbox, &c->b.b_ob);
}

} // namespace
