// What a window record shows ("assoc": set when it is made, read-only,
// forgotten when the object goes) and the patcher behind it, which window
// is active, whether one may go full screen, and the patcher layer
// reaching real window records: a deferred "select" reaches the view of
// the active front window, and the window already open on a file is
// found through the view it shows.
#include "tests/patcher/patcher_fixture.h"

#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "support/boot.h"
#include "support/window_owner.h"
#include "windows/wind/jwind.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"
#include "qor/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Opens window records on headless patcher views and on plain owner objects, then checks what each
// window reports as shown, which one is active and how patcher calls find them. Views made through
// patcherview are listed so that teardown can free them, and free_view takes one off the list when
// a test needs it gone early. Windows are cleared before and after each test because the active
// window and the window list are shared by all tests. Teardown clears windows first, then frees
// the views, newest first, and leaves the patchers to the base fixture.
class JWindAssoc : public PatcherTest {
protected:
    void SetUp() override {
        boot();
        PatcherTest::SetUp();
        jwind_initclass();
        // A window left from an earlier test would change what jwind_getactive and
        // jwind_canfullscreen answer here.
        free_windows();
    }
    void TearDown() override {
        free_windows();
        for (auto it = views_.rbegin(); it != views_.rend(); ++it)
            object_free(*it);
        PatcherTest::TearDown();
    }
    object *patcherview(object *p) {
        object *v = qor::test::headless_view(p);
        views_.push_back(v);
        return v;
    }
    void free_view(object *v) {
        // Taken off the list before it is freed, so TearDown does not free it a second time.
        std::erase(views_, v);
        object_free(v);
    }
    static object *assoc(object *w) {
        return static_cast<object *>(object_attr_getobj(w, gensym("assoc")));
    }
    std::vector<object *> views_;
};

TEST_F(JWindAssoc, TheObjectShownIsGivenWhenMadeAndForgottenWhenItGoes) {
    object *p = patcher();
    object *v = patcherview(p);
    atom with_view, title[2], name;
    atom_setobj(&with_view, v);
    atom_setsym(title, gensym("@title"));
    atom_setsym(title + 1, gensym("Named"));
    // A symbol is not an object to show, so making the window must fail just as it does with no
    // atoms at all.
    atom_setsym(&name, gensym("notanobject"));
    const struct {
        std::vector<atom> args;
        object *shows; // null: no window is made
        const char *title;
    } cases[] = {
        {{}, nullptr, nullptr},
        {{with_view}, v, nullptr},
        {{with_view, title[0], title[1]}, v, "Named"}, // the owner's title, set through it
        {{name}, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        auto *w = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jwind"),
                                                         qlong(c.args.size()),
                                                         const_cast<atom *>(c.args.data())));
        if (!c.shows) {
            EXPECT_EQ(w, nullptr);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(assoc(w), c.shows);
        // "getassoc" takes no argument: a word passed anyway stays as it was.
        object guard{};
        // Points at a local so that a write by the getter would show up as a changed address.
        object *untouched = &guard;
        EXPECT_EQ(object_method(w, gensym("getassoc"), &untouched), c.shows);
        EXPECT_EQ(untouched, &guard);
        if (c.title) {
            EXPECT_STREQ(object_attr_getsym(c.shows, gensym("title"))->name, c.title);
        }
        object_free(w);
    }

    // Two windows on one view: the later one is found first, and freeing the view must clear
    // "assoc" in both. The windows themselves outlive the view and are left to teardown.
    t_jwind *w = jwind_new(v);
    t_jwind *twin = jwind_new(v);
    EXPECT_NE(object_attr_setobj(w, gensym("assoc"), p), QERR_NONE);
    EXPECT_EQ(assoc(&w->w_ob), v) << "read-only";
    EXPECT_EQ(jwind_findassoc(v), &twin->w_ob) << "the top one first";
    free_view(v);
    EXPECT_EQ(assoc(&w->w_ob), nullptr);
    EXPECT_EQ(assoc(&twin->w_ob), nullptr);
    EXPECT_EQ(jwind_findassoc(v), nullptr);
    EXPECT_EQ(jwind_getpatcher(&w->w_ob), nullptr);
}

TEST_F(JWindAssoc, ThePatcherOfAWindowIsItsOwnersOrItsOwner) {
    object *p = patcher(), *q = patcher();
    object *v = patcherview(p);
    WindowOwner *plain = window_owner("plain");
    WindowOwner *standing = window_owner("standing", q);
    const struct {
        object *assoc;
        object *answer;
    } cases[] = {
        {v, p},                  // the view's patcher
        {q, q},                  // a patcher shown directly
        {&standing->ob, q},      // an owner that names its patcher
        {&plain->ob, nullptr},   // something else
    };
    for (const auto &c : cases) {
        t_jwind *w = jwind_new(c.assoc);
        EXPECT_EQ(jwind_getpatcher(&w->w_ob), c.answer);
        EXPECT_EQ(object_attr_getobj(w, gensym("patcher")), c.answer);
        EXPECT_NE(object_attr_setobj(w, gensym("patcher"), p), QERR_NONE) << "read-only";
        // Only the window is freed here. The two plain owners serve later rows and are freed after
        // the loop.
        object_free(w);
    }
    object_free(plain);
    object_free(standing);
    EXPECT_EQ(jwind_getpatcher(nullptr), nullptr);
    EXPECT_EQ(jwind_getpatcher(p), nullptr) << "not a window";
}

TEST_F(JWindAssoc, OneWindowIsActiveTheLastBroughtForward) {
    t_jwind *a = owned_window("a");
    EXPECT_EQ(jwind_getactive(), &a->w_ob);
    t_jwind *b = owned_window("b");
    t_jwind *c = owned_window("c");
    // Gathered while all three windows exist, since owner_of needs the window. Freeing a window
    // below leaves its owner to be freed at the end.
    std::vector<WindowOwner *> owners{owner_of(a), owner_of(b), owner_of(c)};
    // Joins the titles of all active windows, so "c" proves that c is active and that a and b are
    // not; two active windows would read as "ab" or the like. It walks all three pointers, so it
    // is called only before the first one is freed.
    auto active = [&] {
        std::string out;
        for (t_jwind *w : {a, b, c})
            out += object_attr_getlong(w, gensym("active")) ? owner_of(w)->title->name : "";
        return out;
    };
    EXPECT_EQ(active(), "c") << "a new window comes active";
    object_method(a, gensym("bringtofront"));
    EXPECT_EQ(active(), "a");
    object_attr_setlong(b, gensym("active"), 1);
    EXPECT_EQ(active(), "b");
    EXPECT_EQ(jwind_getactive(), &b->w_ob);
    // Switching the active window off promotes no other window, unlike freeing the active one
    // further down.
    object_attr_setlong(b, gensym("active"), 0);
    EXPECT_EQ(jwind_getactive(), nullptr);
    object_attr_setlong(c, gensym("active"), 1);
    object_free(b); // not the active one: nothing changes
    b = nullptr;
    EXPECT_EQ(jwind_getactive(), &c->w_ob);
    object_free(c); // the active one: the top window takes over
    c = nullptr;
    EXPECT_EQ(jwind_getactive(), &a->w_ob);
    object_free(a);
    EXPECT_EQ(jwind_getactive(), nullptr);
    for (WindowOwner *o : owners)
        object_free(o);
}

TEST_F(JWindAssoc, FullScreenIsPossibleUnlessAWindowIsZoomed) {
    // One zoomed window is enough to answer 0 wherever it stands: {0, 1, 0} opens three windows
    // and only the second is zoomed.
    const struct {
        std::vector<qlong> zoomed;
        qlong can;
    } cases[] = {{{}, 1}, {{0}, 1}, {{0, 0}, 1}, {{1}, 0}, {{0, 1, 0}, 0}};
    for (const auto &c : cases) {
        for (qlong z : c.zoomed)
            object_attr_setlong(owned_window("w"), gensym("zoomed"), z);
        EXPECT_EQ(jwind_canfullscreen(), c.can) << c.zoomed.size();
        // Each row must start without windows, or a zoomed one would carry over into the next
        // answer.
        jwind_closeall();
    }
}

TEST_F(JWindAssoc, SelectReachesTheViewOfTheActiveFrontWindow) {
    object *p = patcher(), *other = patcher();
    object *mine = patcherview(p), *theirs = patcherview(other);
    auto selects = [](object *v) { return reinterpret_cast<::patcherview *>(v)->v_selects; };
    t_jwind *w = jwind_new(mine);
    // The rows build on each other and must keep their order: the window is made inactive, then
    // another is opened in front, then the first is brought back. The running total for its view
    // goes 1, 1, 1, 2, which is why each row compares with the count before it.
    const struct {
        const char *step;
        void (*arrange)(t_jwind *w, object *theirs);
        qlong selected;
    } cases[] = {
        {"front and active", [](t_jwind *, object *) {}, 1},
        {"inactive", [](t_jwind *x, object *) { object_attr_setlong(x, gensym("active"), 0); }, 0},
        {"another in front", [](t_jwind *, object *v) { jwind_new(v); }, 0},
        {"brought back", [](t_jwind *x, object *) { object_method(x, gensym("bringtofront")); }, 1},
    };
    qlong before = 0;
    for (const auto &c : cases) {
        c.arrange(w, theirs);
        object_method(p, gensym("select"));
        EXPECT_EQ(selects(mine), before) << "later, from the main queue: " << c.step;
        sched_dequeue();
        EXPECT_EQ(selects(mine) - before, c.selected) << c.step;
        EXPECT_EQ(selects(theirs), 0) << c.step;
        before = selects(mine);
    }
    // The view gone, its window shows nothing and nothing is selected.
    free_view(mine);
    // The view's counter can no longer be read, so the check is only that the queued select runs
    // through without its view.
    object_method(p, gensym("select"));
    sched_dequeue();
}

TEST_F(JWindAssoc, TheWindowAlreadyOpenOnAFileIsFoundThroughItsView) {
    object *p = patcher();
    record(p)->filename = gensym("song.qorpat");
    record(p)->vol = -7;
    EXPECT_EQ(jpatcher_windowalreadyopen("song.qorpat", -7), nullptr) << "no window yet";
    // A window that shows no patcher view, which the search has to pass over.
    owned_window("empty");
    jwind_new(patcherview(p));
    // A path of 0 accepts the name in whatever folder: with the record's vol at -7, both -7 and 0
    // find the patcher and -8 does not.
    const struct {
        const char *name;
        int16_t path;
        bool found;
    } cases[] = {
        {"song.qorpat", -7, true},
        {"song.qorpat", 0, true},
        {"song.qorpat", -8, false},
        {"other.qorpat", 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jpatcher_windowalreadyopen(c.name, c.path), c.found ? p : nullptr)
            << c.name << " " << c.path;
}

} // namespace
} // namespace qor::test
