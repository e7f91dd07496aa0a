// The patcher view object: its four forms of creation, the canvas's
// place, the count of views alive, showing and hiding counted once per
// transition, activation, titles, the owner answering first, the
// attributes' setters and closing a view of a patcher held by a box.
#include "tests/patcher/patcher_fixture.h"

#include "files/files_entries.h"
#include "patcher/patchers/patcher_extra.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"
#include "support/headless_view.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "windows/wind/jwind.h"
#include "support/window_owner.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/dictionary.h"
#include "qor/patcherfile.h"
#include "qor/preferences.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <cmath>

#include <cstring>
#include <vector>

namespace {

using namespace qor::test;

// Drives the view object through its messages and attributes and checks the outcome in its record,
// its patcher, its window and its owner. The fixture makes views in a window of their own or
// headless, remembers them and frees them newest first, so a test that ends a view itself must
// call forget() before that. Owner and AttrOwner stand for objects that answer in the view's
// place, while Listener counts the attribute changes that the view announces. Where a frame or
// drawer is needed, the process-wide hook table is filled with small lambdas.
patcherview *rec(object *v) { return reinterpret_cast<patcherview *>(v); }

// An object that makes views for itself and answers what its views ask.
struct Owner {
    object ob;
    // What owner_okclose hands back. The test sets it to 7, a value unlike the view's own answers
    // of 0 and 3, so it can be told whose answer came back.
    int16_t okclose_result;
    qlong invis_heard;
    qlong rawsaves;
};

// The answer travels through result, while the method's own return value is always null. A view
// that passes the question on must therefore read result.
void *owner_okclose(Owner *x, char *, int16_t *result) {
    if (result)
        *result = x->okclose_result;
    return nullptr;
}
void *owner_invis(Owner *x, object *) {
    x->invis_heard++;
    return nullptr;
}

// Keeps two classes, one bare and one with methods, so that tests can compare a view whose owner
// answers with one that must fall back. The reference c aliases the chosen static, so assigning to
// it stores the class for later calls.
qorclass *owner_class(bool with_methods) {
    static qorclass *plain = nullptr, *full = nullptr;
    qorclass *&c = with_methods ? full : plain;
    if (!c) {
        c = class_new(unique_name("pvtest_", "owner").c_str(), nullptr, nullptr, sizeof(Owner),
                      nullptr, 0);
        if (with_methods) {
            class_addmethod(c, M(owner_okclose), "okclose", ATOM_CANT, 0);
            class_addmethod(c, M(owner_invis), "patcherview_invis", ATOM_CANT, 0);
        }
        class_register(gensym("nobox"), c);
    }
    return c;
}

// Hears what a view tells its clients.
struct Listener {
    object ob;
    qlong visible_notices;
    qlong title_notices;
};

// For "attr_modified" the data is the attribute object, which is asked for its name. Other
// messages leave name null, which matches neither symbol, so both counts stay as they are.
void *listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data) {
    symbol *name = msg == gensym("attr_modified") && data
                       ? static_cast<symbol *>(object_method(data, gensym("getname")))
                       : nullptr;
    x->visible_notices += name == gensym("visible");
    x->title_notices += name == gensym("title");
    return nullptr;
}

qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new(unique_name("pvtest_", "listener").c_str(), nullptr, nullptr,
                                sizeof(Listener), nullptr, 0);
        class_addmethod(k, M(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class PatcherViewObject : public PatcherTest {
protected:
    // The window class is set up along with the view class, because many of the tests make views
    // that open a window of their own.
    void SetUp() override {
        PatcherTest::SetUp();
        jwind_initclass();
        patcherview_initclass();
    }
    // Views go before the objects in others_, since those include the owners, listeners and
    // windows that views may still refer to. The patchers are left to the base class, after their
    // views.
    void TearDown() override {
        for (auto it = views_.rbegin(); it != views_.rend(); ++it)
            object_free(*it);
        for (object *o : others_)
            object_free(o);
        PatcherTest::TearDown();
    }
    // Creates the view through the class registry with plain atoms, as any caller would, so the
    // argument parsing is tested too. A refused creation returns null and is not remembered.
    object *make(std::vector<atom> args) {
        auto *v = static_cast<object *>(
            object_new_typed(gensym("nobox"), gensym("patcherview"), qlong(args.size()), args.data()));
        if (v)
            views_.push_back(v);
        return v;
    }
    object *headless(object *p) {
        views_.push_back(headless_view(p));
        return views_.back();
    }
    // The form with a patcher alone, which gives the view a window that it owns and frees.
    object *windowed(object *p) { return make({obj(p)}); }
    // Call this before freeing a view or sending it something that ends it; otherwise TearDown
    // frees the same view again.
    void forget(object *v) { std::erase(views_, v); }
    // Works for any struct that has its object header in a member named ob. The object is freed in
    // TearDown, after the views.
    template <class T> T *other(qorclass *c) {
        auto *o = static_cast<T *>(object_alloc(c));
        others_.push_back(&o->ob);
        return o;
    }
    static atom obj(void *o) {
        atom a;
        atom_setobj(&a, o);
        return a;
    }
    static atom word(const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    static atom num(qlong n) {
        atom a;
        atom_setlong(&a, n);
        return a;
    }
    // The number of shown views that the patcher counts, as opposed to the number of views that
    // exist.
    static qlong visviews(object *p) { return record(p)->p_extra->visviews.load(); }
    MessageThreadForTest message_thread_;
    std::vector<object *> views_, others_;
};

TEST_F(PatcherViewObject, FourFormsOfCreationAndNoViewWithoutAPatcherFirst) {
    object *p = patcher();
    Owner *owner = other<Owner>(owner_class(false));
    t_jwind *given = qor::test::owned_window("given");
    // The window is remembered before its owner, so TearDown frees them in that order. Both were
    // made before the loop and so do not disturb the window counts taken in it.
    others_.push_back(&given->w_ob);
    others_.push_back(&qor::test::owner_of(given)->ob);
    struct Case {
        const char *form;
        std::vector<atom> args;
        bool window, owns, frees_window;
        object *owner;
    } cases[] = {
        {"(patcher)", {obj(p)}, true, true, true, nullptr},
        {"(patcher, owner)", {obj(p), obj(owner)}, true, true, true, &owner->ob},
        {"(patcher, the empty symbol)", {obj(p), word("")}, false, false, false, nullptr},
        {"(patcher, jwind, window)", {obj(p), word("jwind"), obj(given)}, true, false, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        // Taken afresh for each row: a view with a window of its own raises the count by one and
        // gives it back when freed, and the other two forms leave it alone.
        const qlong windows = jwind_getcount();
        object *v = make(c.args);
        ASSERT_NE(v, nullptr);
        object *holder = nullptr;
        object_method(v, gensym("getholder"), &holder);
        EXPECT_EQ(holder != nullptr, c.window);
        // Compares the pointers, not the text. That works because c refers to an element of this
        // same array, so only the last row matches.
        if (c.form == cases[3].form) {
            EXPECT_EQ(holder, &given->w_ob);
        }
        EXPECT_EQ(object_attr_getlong(v, gensym("viewownswindow")), c.owns ? 1 : 0);
        EXPECT_EQ(object_attr_getobj(v, gensym("owner")), c.owner);
        EXPECT_EQ(object_attr_getobj(v, gensym("patcher")), p);
        // The window layer frames the canvas of a window of the view's own.
        EXPECT_EQ(rec(v)->v_frame != nullptr, c.frees_window);
        EXPECT_EQ(jwind_getcount(), windows + (c.frees_window ? 1 : 0));
        forget(v);
        object_free(v);
        EXPECT_EQ(jwind_getcount(), windows);
    }
    // The window given stays with its maker.
    EXPECT_FALSE(object_isnogood(&given->w_ob));
    // The refused lists are an empty one, a number, a symbol without a patcher before it, a null
    // object, and a live object that is not a patcher.
    for (std::vector<atom> bad :
         {std::vector<atom>{}, {num(3)}, {word("jwind")}, {obj(nullptr)}, {obj(owner)}})
        EXPECT_EQ(make(bad), nullptr);
}

TEST_F(PatcherViewObject, TheCanvasStandsAtTheDefaultRectangleAndAHelpPatcherNearTheCorner) {
    // The help patcher at 300, 250 is brought to 100, 100, while the one at 40, 30 stays. In the
    // last row 10.4999999999 gives 11 and 20.49999999 gives 21: rounding the doubles directly
    // would give 10 and 20, but in single precision they are 10.5 and 20.5.
    struct Case {
        qrect defrect;
        bool help;
        juce::Rectangle<int> canvas;
    } cases[] = {
        {{300, 250, 400, 300}, false, {300, 250, 400, 300}},
        {{300, 250, 400, 300}, true, {100, 100, 400, 300}},
        {{40, 30, 400, 300}, true, {40, 30, 400, 300}},
        {{10.4999999999, 0.5, 99.2, 20.49999999}, false, {11, 1, 99, 21}},
    };
    for (const Case &c : cases) {
        object *p = patcher();
        ASSERT_EQ(jpatcher_set_defrect(p, &c.defrect), QERR_NONE);
        // Set before the view is made, because the canvas already has its place when headless()
        // returns.
        record(p)->ishelpfile = c.help;
        object *v = headless(p);
        ASSERT_NE(rec(v)->v_component, nullptr);
        EXPECT_EQ(rec(v)->v_component->getBounds(), c.canvas) << c.defrect.x << " " << c.help;
    }
}

// A document's rectangle may hold any double: the canvas stands at the
// values clamped, one line names the patcher, and the patcher keeps its own.
TEST_F(PatcherViewObject, AnOutOfRangeDefaultRectangleIsClampedForTheCanvasOnly) {
    // NaN and minus infinity become 0, 1e300 becomes 10000000 and a width of -1e12 becomes 0. The
    // last row is in range and must post nothing.
    struct Case {
        qrect defrect;
        juce::Rectangle<int> canvas;
        bool posted;
    } cases[] = {
        {{std::nan(""), 10, 400, 300}, {0, 10, 400, 300}, true},
        {{1e300, -HUGE_VAL, 400, 300}, {10000000, 0, 400, 300}, true},
        {{5, 6, -1e12, 300}, {5, 6, 0, 300}, true},
        {{5, 6, 400, 300}, {5, 6, 400, 300}, false},
    };
    for (const Case &c : cases) {
        // Made anew for each row and before the view, so it catches what creation posts and
        // nothing from an earlier row.
        PostCapture posts;
        object *p = patcher();
        ASSERT_EQ(jpatcher_set_defrect(p, &c.defrect), QERR_NONE);
        qrect kept{};
        jpatcher_get_defrect(p, &kept);
        object *v = headless(p);
        EXPECT_EQ(rec(v)->v_component->getBounds(), c.canvas) << c.defrect.x;
        EXPECT_EQ(posts.contains("window rectangle out of range"), c.posted) << c.defrect.x;
        qrect after{};
        jpatcher_get_defrect(p, &after);
        // Compares bytes, because NaN is not equal to itself and comparing the first row field by
        // field would fail.
        EXPECT_EQ(std::memcmp(&after, &kept, sizeof kept), 0) << "the patcher keeps its values";
    }
}

// Compares with a starting count instead of zero, so views alive elsewhere do not matter. A
// headless view counts just as one with a window does.
TEST_F(PatcherViewObject, TheCountOfViewsFollowsEachCreationAndFree) {
    object *p = patcher();
    const qlong before = patcherview_instancecount();
    object *a = headless(p), *b = windowed(p);
    EXPECT_EQ(patcherview_instancecount(), before + 2);
    forget(a);
    object_free(a);
    EXPECT_EQ(patcherview_instancecount(), before + 1);
    forget(b);
    object_free(b);
    EXPECT_EQ(patcherview_instancecount(), before);
}

TEST_F(PatcherViewObject, ShowingAndHidingCountOncePerTransition) {
    object *p = patcher();
    object *v = headless(p);
    Listener *heard = other<Listener>(listener_class());
    object_attach_byptr(heard, v);
    // Two "vis" and one "makevisible" are a single transition, so the patcher's count reaches 1,
    // not 3.
    object_method(v, gensym("vis"));
    object_method(v, gensym("vis"));
    object_method(v, gensym("makevisible"));
    EXPECT_EQ(visviews(p), 1);
    EXPECT_EQ(patcherview_get_visible(v), 1);
    // At least one notice is asked for, not an exact number; what is exact is that hiding an
    // already hidden view adds none.
    EXPECT_GE(heard->visible_notices, 1);
    object_method(v, gensym("invis"));
    EXPECT_EQ(visviews(p), 0);
    const qlong notices = heard->visible_notices;
    object_method(v, gensym("invis"));
    EXPECT_EQ(visviews(p), 0);
    EXPECT_EQ(heard->visible_notices, notices) << "hiding a hidden view does nothing";
    // Showing through the attribute's setter has to count just as the "vis" message does.
    ASSERT_EQ(patcherview_set_visible(v, 1), QERR_NONE);
    EXPECT_EQ(visviews(p), 1);
    // Detached while the view still exists; the listener itself is freed later, in TearDown.
    object_detach_byptr(heard, v);
    forget(v);
    object_free(v); // a shown view hides as it goes
    EXPECT_EQ(visviews(p), 0);
}

TEST_F(PatcherViewObject, HidingTheOnlyWindowViewKeepsItsPlaceAsTheDefaultRectangle) {
    object *p = patcher();
    object *v = windowed(p);
    object_method(v, gensym("vis"));
    // The frame around the canvas, when the window layer gives one, is
    // what the window places.
    auto outer = [&](object *view) -> juce::Component * {
        return rec(view)->v_frame ? rec(view)->v_frame : rec(view)->v_component;
    };
    // Stands in for the user moving the window; hiding then writes these four numbers into the
    // patcher's default rectangle.
    outer(v)->setBounds(50, 60, 300, 200);
    object_method(v, gensym("invis"));
    qrect r{};
    jpatcher_get_defrect(p, &r);
    EXPECT_EQ(r.x, 50);
    EXPECT_EQ(r.y, 60);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 200);
    // With a second window view the rectangle stays.
    object *w = windowed(p);
    object_method(v, gensym("vis"));
    // Now two views of the patcher have windows, so these bounds must not be stored: x stays 50
    // and does not become 1.
    outer(v)->setBounds(1, 2, 3, 4);
    object_method(v, gensym("invis"));
    jpatcher_get_defrect(p, &r);
    EXPECT_EQ(r.x, 50);
    (void)w;
}

TEST_F(PatcherViewObject, ActivatingTellsTheWindowsPreviousTargetAndRepeatsNothing) {
    object *p = patcher();
    object *a = windowed(p), *b = windowed(p);
    object *window = nullptr;
    object_method(a, gensym("getholder"), &window);
    object_method(b, gensym("activate"), reinterpret_cast<void *>(qlong(1)));
    ASSERT_EQ(object_attr_getlong(b, gensym("active")), 1);
    // Plays the part of a window whose commands last went to b, although b has a window of its
    // own. Activating a must then find b through this attribute and turn it off.
    object_attr_setobj(window, gensym("commandtarget"), b);
    object_method(a, gensym("activate"), reinterpret_cast<void *>(qlong(1)));
    EXPECT_EQ(object_attr_getlong(a, gensym("active")), 1);
    EXPECT_EQ(object_attr_getlong(b, gensym("active")), 0) << "the previous target was told";
    EXPECT_EQ(object_attr_getobj(window, gensym("commandtarget")), a);
    // Activating again with the same state changes nothing.
    object_attr_setobj(window, gensym("commandtarget"), b);
    // Any nonzero number means active, so 5 is the state a already has. The target was set back to
    // b just before, and its staying there shows that the call did nothing.
    object_method(a, gensym("activate"), reinterpret_cast<void *>(qlong(5)));
    EXPECT_EQ(object_attr_getobj(window, gensym("commandtarget")), b);
}

// A box of the class "active" whose object is itself; it logs what it hears.
struct ActiveBox {
    jbox b;
    std::vector<qlong> *heard;
};

void activebox_int(ActiveBox *x, qlong n) {
    if (x->heard)
        x->heard->push_back(n);
}
void activebox_free(ActiveBox *x) { jbox_free(&x->b); }

// The name "active" is the point of this class: the view's walk picks objects by it, and a box of
// another class is passed over.
qorclass *activebox_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("active", nullptr, M(activebox_free), sizeof(ActiveBox), nullptr, 0);
        class_addmethod(k, M(activebox_int), "int", ATOM_LONG, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

// The patcher is stored under "#P" before jbox_new, which has no argument for it. The log may be
// shared by several boxes, as the test below does with top.
ActiveBox *active_box(object *p, std::vector<qlong> *heard) {
    auto *x = static_cast<ActiveBox *>(object_alloc(activebox_class()));
    object_obex_store(x, gensym("#P"), p);
    jbox_new(&x->b, 0, 0, nullptr);
    x->heard = heard;
    return x;
}

TEST_F(PatcherViewObject, ActiveObjectsHearTheirWindowTurnActiveAndInactive) {
    object *p = patcher();
    std::vector<qlong> top, nested;
    active_box(p, &top);
    object *inner = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    // Puts the inner patcher into a box of the outer one, so that the walk can reach it from the
    // top.
    box(p, inner);
    active_box(inner, &nested);

    // The step alone: only an object of that class, with the state given.
    EXPECT_EQ(patcherview_activate_iterfun(reinterpret_cast<void *>(qlong(1)),
                                           &active_box(p, &top)->b.b_ob),
              0);
    // An ordinary box and a null object are both accepted, do nothing and give 0, the same result
    // as for a matching box.
    EXPECT_EQ(patcherview_activate_iterfun(reinterpret_cast<void *>(qlong(1)), &box(p)->b.b_ob), 0);
    EXPECT_EQ(patcherview_activate_iterfun(nullptr, nullptr), 0);
    // Only the box handed to the function heard the state; the one made earlier with the same log
    // did not.
    EXPECT_EQ(top, (std::vector<qlong>{1}));
    top.clear();

    object *v = windowed(p);
    object_method(v, gensym("activate"), reinterpret_cast<void *>(qlong(1)));
    // Two boxes in this patcher share the log, so one activation adds two entries. The logs are
    // not cleared before the deactivation, which adds two zeros to top and one to nested.
    EXPECT_EQ(top, (std::vector<qlong>{1, 1}));
    EXPECT_EQ(nested, (std::vector<qlong>{1})) << "nested patchers are walked too";
    object_method(v, gensym("activate"), reinterpret_cast<void *>(qlong(0)));
    EXPECT_EQ(top, (std::vector<qlong>{1, 1, 0, 0}));
    EXPECT_EQ(nested, (std::vector<qlong>{1, 0}));
}

TEST_F(PatcherViewObject, TitlesOfSubpatchersAreBracketedUnlessExplicit) {
    object *top = patcher();
    object *sub = subpatcher(top);
    box(top, sub);
    object *v = headless(sub);
    object_attr_setchar(v, gensym("locked"), 0);
    EXPECT_STREQ(patcherview_gettitle(rec(v))->name, "[sub patch]");
    EXPECT_EQ(object_attr_getlong(v, gensym("titleoverride")), 0);
    // The name and title are written straight into the patcher's record, with no notice sent, so
    // the view has to work its title out again each time it is asked.
    record(sub)->name = gensym("inner");
    EXPECT_STREQ(patcherview_gettitle(rec(v))->name, "[inner]");
    record(sub)->title = gensym("Mixer");
    EXPECT_STREQ(object_attr_getsym(v, gensym("title"))->name, "Mixer");
    // An explicit title is shown without brackets and reported as an override, unlike the earlier
    // one that came from the name.
    EXPECT_EQ(object_attr_getlong(v, gensym("titleoverride")), 1);
    // A top-level patcher's title has no brackets; the view's own wins.
    object *w = headless(top);
    object_attr_setchar(w, gensym("locked"), 0);
    EXPECT_STREQ(patcherview_gettitle(rec(w))->name, "sub patch");
    object_attr_setsym(w, gensym("title"), gensym("Mine"));
    EXPECT_STREQ(patcherview_gettitle(rec(w))->name, "Mine");
}

TEST_F(PatcherViewObject, TheOwnerAnswersFirst) {
    object *p = patcher();
    Owner *owner = other<Owner>(owner_class(true));
    object *a = windowed(p);
    // Starts at a value that is none of the answers, so a 0 afterwards proves that the view wrote
    // it.
    int16_t result = -5;
    EXPECT_EQ(qlong(object_method(a, gensym("okclose"), nullptr, &result)), 0);
    EXPECT_EQ(result, 0);
    // This second window view changes the answer for a, which has no owner, from 0 to 3. The view
    // b is in the same position, but its owner's 7 is what comes back.
    object *b = make({obj(p), obj(owner)});
    EXPECT_EQ(qlong(object_method(a, gensym("okclose"), nullptr, &result)), 3) << "two window views";
    EXPECT_EQ(result, 3);
    owner->okclose_result = 7;
    EXPECT_EQ(qlong(object_method(b, gensym("okclose"), nullptr, &result)), 7);
    EXPECT_EQ(result, 7);
    qlong saved = 0;
    EXPECT_EQ(qlong(object_method(a, gensym("rawsave"), &saved)), -1) << "no owner's method";
    object_method(b, gensym("vis"));
    object_method(b, gensym("invis"));
    // The owner is told once, for the one time its view was shown and then hidden.
    EXPECT_EQ(owner->invis_heard, 1);
    // With nowhere to put the list the call fails with -1. Given both pointers it returns 0 and
    // allocates an array, which the caller frees.
    EXPECT_EQ(qlong(object_method(a, gensym("gettypelist"), nullptr, nullptr)), -1);
    qlong count = 0;
    uint32_t *types = nullptr;
    EXPECT_EQ(qlong(object_method(a, gensym("gettypelist"), &count, &types)), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], jpatcher_filetype(p));
    sysmem_freeptr(types);
    char ext[64] = "";
    object_method(a, gensym("getdefext"), ext);
    EXPECT_STREQ(ext, ".qorpat");
    // The default extension follows the patcher's file name: ".qorpat" before a name is set,
    // ".qorhelp" once the name ends in ".help".
    record(p)->filename = gensym("synth.help");
    object_method(a, gensym("getdefext"), ext);
    EXPECT_STREQ(ext, ".qorhelp");
    EXPECT_EQ(object_method(a, gensym("getassoc")), a);
    EXPECT_EQ(object_method(a, gensym("subpatcher"), nullptr, nullptr), p);
    // The index chooses the patcher: 0 gives the view's own, and 1 gives null because there is no
    // other.
    EXPECT_EQ(object_method(a, gensym("subpatcher"), reinterpret_cast<void *>(qlong(1)), nullptr),
              nullptr);
    EXPECT_EQ(qlong(object_method(a, gensym("refcountoverride"))), 0);
    // The answer turns from 0 to 1 after both fields are set; the test does not tell which of them
    // would be enough alone.
    record(p)->editedabstraction = 1;
    record(p)->vol = -3;
    EXPECT_EQ(qlong(object_method(a, gensym("refcountoverride"))), 1);
}

TEST_F(PatcherViewObject, SettersRefuseNoValueAndNormaliseFlags) {
    object *p = patcher();
    object *v = headless(p);
    // Each setter gets a count of zero and a null pointer, so it must check the count before it
    // looks at a first atom.
    for (const char *name : {"visible", "locked", "presentation", "owner", "grid", "fitinwindow",
                             "explorertarget", "enablehscroll", "hasvertscroll", "bgcolor",
                             "zoomfactor", "dirty", "title"}) {
        EXPECT_NE(object_attr_setvalueof(v, gensym(name), 0, nullptr), QERR_NONE) << name;
    }
    // A flag given as 2 is stored as 1, so code that compares a flag with 1 keeps working.
    atom two = num(2);
    ASSERT_EQ(object_attr_setvalueof(v, gensym("locked"), 1, &two), QERR_NONE);
    EXPECT_EQ(rec(v)->v_locked, 1);
    ASSERT_EQ(object_attr_setvalueof(v, gensym("grid"), 1, &two), QERR_NONE);
    EXPECT_EQ(rec(v)->v_grid, 1);
    atom word_atom = word("x");
    EXPECT_EQ(object_attr_setvalueof(v, gensym("enablehscroll"), 1, &word_atom), QERR_GENERIC);
    // A zoom factor that is no positive finite number is refused.
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        // A refused factor must also leave the old one in place, hence the check for 1.0 after
        // each try.
        EXPECT_NE(patcherview_set_zoomfactor(v, bad), QERR_NONE) << bad;
        EXPECT_EQ(patcherview_get_zoomfactor(v), 1.0);
    }
    // The background colour is the patcher's locked background.
    double colour[4] = {0.25, 0.5, 0.75, 1};
    ASSERT_EQ(object_attr_setdouble_array(v, gensym("bgcolor"), 4, colour), QERR_NONE);
    double back[4] = {};
    object_attr_getdouble_array(p, gensym("locked_bgcolor"), 4, back);
    EXPECT_EQ(std::vector<double>(back, back + 4), std::vector<double>(colour, colour + 4));
    EXPECT_EQ(patcherview_set_jgraphics(nullptr, nullptr), QERR_GENERIC);
    EXPECT_EQ(patcherview_get_jgraphics(nullptr), nullptr);
}

TEST_F(PatcherViewObject, ManyChangesMakeOneCommandRefresh) {
    object *p = patcher();
    object *v = headless(p);
    // Empties the queue of whatever creating the view put there, so that before is a settled
    // number.
    sysqelem_dequeue();
    const qlong before = rec(v)->v_commandrefreshes;
    object_method(v, gensym("vis"));
    patcherview_setpresentation(rec(v), 1);
    patcherview_setpresentation(rec(v), 0);
    // The field is read directly here, since draining the queue first would run the very refresh
    // that must still be waiting.
    EXPECT_EQ(rec(v)->v_commandrefreshes, before) << "not before the queue runs";
    sysqelem_dequeue();
    EXPECT_EQ(rec(v)->v_commandrefreshes, before + 1);
}

// Closing the only window of a subpatcher frees the view and keeps the
// box's contents; closing a top-level document's frees its patcher.
TEST_F(PatcherViewObject, ClosingFreesThePatcherOnlyWhenNothingHoldsIt) {
    object *top = patcher();
    object *sub = subpatcher(top);
    box(top, sub);
    object *v = windowed(sub);
    // Closing frees the view, so it is taken off the fixture's list while the pointer still means
    // something.
    forget(v);
    object_method(v, gensym("close"));
    EXPECT_FALSE(object_isnogood(sub));
    EXPECT_EQ(linklist_getsize(record(sub)->p_views), 0);

    object *doc = patcher();
    object *w = windowed(doc);
    forget(w);
    // Nothing holds this document, so closing its last window frees it as well, and the fixture
    // must not free it again.
    freed_elsewhere(doc);
    const qlong before = patcherview_instancecount();
    object_method(w, gensym("close"));
    // The document cannot be looked at any more, so the count of views is what shows that the
    // close went through.
    EXPECT_EQ(patcherview_instancecount(), before - 1);
}

} // namespace

namespace {

using qor::test::PatcherTest;

// Windows closed all at once (the quit) close their views, which let
// their windows go; a window freed by others leaves its view windowless.
TEST_F(PatcherViewObject, WindowsClosedByOthersLeaveTheirViewsSound) {
    object *doc = patcher();
    object *v = windowed(doc);
    forget(v);
    freed_elsewhere(doc);
    const qlong views = patcherview_instancecount();
    // A result of 0 means that no window refused. The view was forgotten and its patcher handed
    // over beforehand, because both end inside this call.
    EXPECT_EQ(jwind_closeall(), 0);
    EXPECT_EQ(patcherview_instancecount(), views - 1);

    object *p = patcher();
    object *w = windowed(p);
    object *window = nullptr;
    object_method(w, gensym("getholder"), &window);
    ASSERT_NE(window, nullptr);
    object_free(window);
    // The variable still holds the freed window's address, so reading null afterwards proves that
    // the view dropped its window and wrote its answer. The view lives on and is freed in
    // TearDown.
    object_method(w, gensym("getholder"), &window);
    EXPECT_EQ(window, nullptr);
}

} // namespace

namespace {

// An owner with its own title, dirty mark and component.
struct AttrOwner {
    object ob;
    symbol *title;
    char dirty;
    juce::Component *component;
};

// Gives the component both through out and as the return value, so a caller may use either.
void *attrowner_getcomponent(AttrOwner *x, juce::Component **out) {
    if (out)
        *out = x->component;
    return x->component;
}

qorclass *attrowner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new(unique_name("pvtest_", "attrowner").c_str(), nullptr, nullptr,
                                sizeof(AttrOwner), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("title"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(AttrOwner, title)));
        class_addattr(k, attr_offset_new(gensym("dirty"), gensym("char"), 0, nullptr, nullptr,
                                         offsetof(AttrOwner, dirty)));
        class_addmethod(k, M(attrowner_getcomponent), "getcomponent", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(PatcherViewObject, AttributesTheOwnerHasAreTheOwnersElseThePatchers) {
    object *p = patcher();
    object *plain = headless(p);
    EXPECT_EQ(object_attr_getlong(plain, gensym("listwindow")), 1);
    EXPECT_EQ(object_attr_getlong(plain, gensym("operateselected")), 1);
    // Read before the preference exists. Once 5 is stored under the same key, a newly made view
    // reports 1, so the value is reduced to a flag.
    EXPECT_EQ(object_attr_getlong(plain, gensym("autolockunselected")), 0) << "never stored";
    simpleprefs_init();
    ASSERT_NE(simpleprefs_dictionary(), nullptr);
    dictionary_appendlong(simpleprefs_dictionary(), gensym("autolockunselected"), 5);
    EXPECT_EQ(object_attr_getlong(headless(p), gensym("autolockunselected")), 1);
    // The preferences outlive this test, so the entry is removed to bring back the state in which
    // it was never stored.
    dictionary_deleteentry(simpleprefs_dictionary(), gensym("autolockunselected"));
    juce::Component *c = nullptr;
    object_method(plain, gensym("getcomponent"), &c);
    EXPECT_EQ(c, rec(plain)->v_component) << "no frame: the canvas";
    record(p)->name = gensym("song");
    EXPECT_STREQ(object_attr_getsym(plain, gensym("name"))->name, "song") << "the patcher's";

    AttrOwner *owner = other<AttrOwner>(attrowner_class());
    owner->title = gensym("From the owner");
    juce::Component mine;
    owner->component = &mine;
    object *v = make({obj(p), obj(owner)});
    EXPECT_STREQ(object_attr_getsym(v, gensym("title"))->name, "From the owner");
    EXPECT_EQ(object_attr_getlong(v, gensym("titleoverride")), 1);
    // Setting the attribute on the view must write through to the owner's own field, which the
    // next line reads directly.
    object_attr_setchar(v, gensym("dirty"), 1);
    EXPECT_EQ(owner->dirty, 1);
    object_method(v, gensym("getcomponent"), &c);
    EXPECT_EQ(c, &mine);
    // The file's names are the patcher's when the owner has none.
    EXPECT_STREQ(object_attr_getsym(v, gensym("name"))->name, "song");
}

} // namespace

namespace {

// A global, because the hooks are plain function pointers whose lambdas cannot capture a local. It
// keeps its contents between tests, so the test clears it first.
std::vector<std::string> g_hooked;

// What the folders above give a view through its hook table: a frame
// around the canvas, a drawer, the console's attachment.
TEST_F(PatcherViewObject, TheHooksGiveAFrameADrawerAndTheConsolesAttachment) {
    // Starts from an empty table, so only the hooks assigned below take part.
    qor::test::HooksEmptied<qor::ViewHooks> scope(qor::view_hooks());
    g_hooked.clear();
    qor::ViewHooks &h = qor::view_hooks();
    // The frame is allocated here and nothing in the test deletes it; it belongs to whoever asked
    // for it.
    h.frame_new = [](object *) -> juce::Component * { return new juce::Component("frame"); };
    // Turns the canvas's rectangle into the frame's by changing it in place. Entries 2 and 3 are
    // the width and height, so 300 by 200 becomes 320 by 240 and the corner stays at 0, 0.
    h.frame_bounds_for_canvas = [](juce::Component *, long rect[4]) {
        rect[2] += 20; // a drawer's room beside the canvas
        rect[3] += 40; // a toolbar above it
    };
    h.drawercontroller_new = [](object *) {
        g_hooked.push_back("drawer");
        // A linklist does for the drawer, since the test asks only whether the view holds an
        // object there.
        return static_cast<object *>(object_new(gensym("nobox"), gensym("linklist")));
    };
    h.qorwindow_attach = [](object *) { g_hooked.push_back("attach"); };
    h.qorwindow_detach = [](object *) { g_hooked.push_back("detach"); };
    object *p = patcher();
    qrect r{0, 0, 300, 200};
    jpatcher_set_defrect(p, &r);
    object *v = windowed(p);
    ASSERT_NE(rec(v)->v_frame, nullptr);
    EXPECT_EQ(rec(v)->v_frame->getBounds(), juce::Rectangle<int>(0, 0, 320, 240));
    juce::Component *c = nullptr;
    object_method(v, gensym("getcomponent"), &c);
    EXPECT_EQ(c, rec(v)->v_frame) << "the window shows the frame";
    EXPECT_NE(object_attr_getobj(v, gensym("drawercontroller")), nullptr);
    object_method(v, gensym("vis"));
    object_method(v, gensym("invis"));
    // The order shows when each hook runs: the drawer as the view is made, the attachment when it
    // is shown, the detachment when it is hidden.
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"drawer", "attach", "detach"}));
    // A view with no window has neither frame nor drawer.
    object *inbox = headless(p);
    EXPECT_EQ(rec(inbox)->v_frame, nullptr);
    EXPECT_EQ(rec(inbox)->v_drawercontroller, nullptr);
}

TEST_F(PatcherViewObject, HidewindowHidesTheLastViewAndEndsAnyOther) {
    object *p = patcher();
    object *a = headless(p);
    object *b = headless(p);
    object_method(b, gensym("hidewindow"));
    EXPECT_EQ(linklist_getsize(record(p)->p_views), 2) << "a hidden view: nothing";
    object_method(b, gensym("vis"));
    // Forgotten first, because hiding b while a still exists frees b. It does not matter that a is
    // itself hidden at that moment.
    forget(b);
    const qlong views = patcherview_instancecount();
    object_method(b, gensym("hidewindow"));
    EXPECT_EQ(patcherview_instancecount(), views - 1) << "another view stays: this one ends";
    object_method(a, gensym("vis"));
    // Now a is the patcher's last view, so the same message only hides it and the count of views
    // stays the same.
    object_method(a, gensym("hidewindow"));
    EXPECT_EQ(patcherview_get_visible(a), 0) << "the last view hides";
    EXPECT_EQ(patcherview_instancecount(), views - 1);
}

TEST_F(PatcherViewObject, PresentationUpdatesTheTitleForTheViewsClients) {
    object *p = patcher();
    object *v = headless(p);
    Listener *heard = other<Listener>(listener_class());
    object_attach_byptr(heard, v);
    // The 7 is stored as 1, and the listener must hear exactly one change of "title" although no
    // title was set.
    patcherview_setpresentation(rec(v), 7);
    EXPECT_EQ(rec(v)->v_presentation, 1);
    EXPECT_EQ(heard->title_notices, 1) << "the title may read differently now";
    object_detach_byptr(heard, v);
}

} // namespace
