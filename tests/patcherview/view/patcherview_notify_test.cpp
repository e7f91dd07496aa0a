// The document's notices to a view: what reaches the canvas and the
// view's clients, what is ignored, a patcher's "free" ending the view, and
// the view's "notify" (explorer target, transactions, selections, the
// console's state).
#include "tests/patcher/patcher_fixture.h"

#include "patcher/patchers/patcher_extra.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"
#include "support/headless_view.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Sends notices to a patcher view by hand and checks what it does with them. The fixture makes one
// patcher with a headless view, and Client objects attached to the view, a box or the patcher log
// each message they hear into the shared list heard_. Tests send boxnotify, linenotify or
// patchernotify through notice(), or call the view's notify directly, then compare heard_, the
// canvas's components or the fields that rec() exposes. Command refreshes are queued, so
// refreshes() drains the queue before it reads the count.
patcherview *rec(object *v) { return reinterpret_cast<patcherview *>(v); }

// Hears "notify" and writes "message data" for each.
struct Client {
    object ob;
    // Points at the fixture's list and is not owned. It must be set before the client is attached,
    // because client_notify follows it unchecked.
    std::vector<std::pair<std::string, void *>> *heard;
};

// Keeps only the message name and the data pointer. The sender is dropped, so tests that care
// about it need a method of their own, as seer_notify is.
void *client_notify(Client *x, symbol *, symbol *msg, void *, void *data) {
    x->heard->push_back({msg->name, data});
    return nullptr;
}

// The function-local static makes the class once per process, however many tests ask for it. The
// method takes raw C arguments instead of atoms, hence ATOM_CANT.
qorclass *client_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("view_notify_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, M(client_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// A box class that can show a view of another patcher (not showing one).
void *viewbox_displays(TestBox *) { return nullptr; }

// Has TestBox's layout and free method, so it acts as a normal box in the patcher; the extra
// "displaycontainingview" method is what sets it apart from the boxes that box() makes.
qorclass *viewbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("view_notify_test_viewbox", nullptr, M(testbox_free), sizeof(TestBox),
                                nullptr, 0);
        class_addmethod(k, M(viewbox_displays), "displaycontainingview", ATOM_CANT, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

class ViewNotices : public PatcherTest {
protected:
    // The view class has to exist before headless_view can make an instance. A failed assertion
    // here skips the test body but not TearDown, which is why TearDown checks v_ for null.
    void SetUp() override {
        PatcherTest::SetUp();
        patcherview_initclass();
        p_ = patcher();
        v_ = qor::test::headless_view(p_);
        ASSERT_NE(v_, nullptr);
    }
    // Clients go first, so nothing the view says while it is being freed can reach them. The base
    // class's teardown comes last, once the view of its patcher is gone.
    void TearDown() override {
        for (Client *c : clients_)
            object_free(c);
        if (v_)
            object_free(v_);
        PatcherTest::TearDown();
    }
    // Accepts any object, be it the view, a box or the patcher. The log pointer is filled in
    // before attaching, and clients_ keeps the client so that TearDown can free it.
    Client *listen_to(object *o) {
        auto *c = static_cast<Client *>(object_alloc(client_class()));
        c->heard = &heard_;
        object_attach_byptr_register(c, o, gensym("nobox"));
        clients_.push_back(c);
        return c;
    }
    object *ready_box() {
        TestBox *t = box(p_);
        jbox_ready(&t->b);
        return &t->b.b_ob;
    }
    // Builds the box by hand, since box() would give an ordinary one. jbox_new takes no patcher
    // argument, so the patcher is stored under "#P" beforehand; jbox_ready follows once the box is
    // complete.
    object *view_box() {
        auto *x = static_cast<TestBox *>(object_alloc(viewbox_class()));
        object_obex_store(x, gensym("#P"), p_);
        jbox_new(&x->b, 0, 0, nullptr);
        jbox_ready(&x->b);
        return &x->b.b_ob;
    }
    // The arguments are taken by value so that the call gets writable atoms even when a test loops
    // over a const table. An empty list is sent with a count of zero.
    void notice(const char *selector, std::vector<atom> args) {
        object_method_typed(v_, gensym(selector), qlong(args.size()), args.data(), nullptr);
    }
    static atom s(const char *text) {
        atom a;
        atom_setsym(&a, gensym(text));
        return a;
    }
    static atom o(void *x) {
        atom a;
        atom_setobj(&a, x);
        return a;
    }
    static atom l(qlong n) {
        atom a;
        atom_setlong(&a, n);
        return a;
    }
    // Runs the pending queue first, so a refresh asked for just before is counted. The result is a
    // running total: compare it with an earlier reading, not with a fixed number.
    qlong refreshes() {
        sysqelem_dequeue();
        return rec(v_)->v_commandrefreshes;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto &h : heard_)
            out.push_back(h.first);
        return out;
    }

    // Constructed with the fixture, so it is in place before SetUp makes the view and lasts until
    // after TearDown has freed it.
    MessageThreadForTest message_thread_;
    object *p_ = nullptr;
    // A test whose notice ends the view must set this to null, or TearDown would free the view a
    // second time.
    object *v_ = nullptr;
    std::vector<Client *> clients_;
    std::vector<std::pair<std::string, void *>> heard_;
};

// Had any of the "free" rows been acted on, the box's component would be gone, so its survival and
// the count of 1 show that they were dropped. The silent client shows that nothing was passed on
// either.
TEST_F(ViewNotices, MalformedNoticesChangeNothing) {
    object *b = ready_box();
    PatcherComponent *canvas = rec(v_)->v_component;
    ASSERT_NE(canvas->boxComponentFromBox(b), nullptr);
    listen_to(v_);
    const struct {
        const char *selector;
        std::vector<atom> args;
    } cases[] = {
        {"boxnotify", {s("free")}},             // the name alone
        {"boxnotify", {s("free"), o(nullptr)}}, // no box
        {"boxnotify", {l(3), o(b)}},            // a name that is no symbol
        {"boxnotify", {}},
        {"linenotify", {s("lineconnected")}},
        {"linenotify", {l(1), o(b)}},
        {"patchernotify", {l(1)}},
        {"patchernotify", {}},
    };
    for (const auto &c : cases)
        notice(c.selector, c.args);
    EXPECT_NE(canvas->boxComponentFromBox(b), nullptr);
    EXPECT_EQ(canvas->getNumBoxComponents(), 1);
    EXPECT_TRUE(heard_.empty());
}

TEST_F(ViewNotices, ClientsHearNewFreedAndRestackedBoxesAndConnections) {
    listen_to(v_);
    object *b = ready_box();
    TestBox *t = box(p_);
    jbox_ready(&t->b);
    // The local variable hides the fixture's line() from its own initialiser onwards, so the call
    // needs this->.
    object *line = this->line(p_, reinterpret_cast<TestBox *>(b), 0, t, 0);
    heard_.clear();
    const struct {
        const char *selector;
        const char *name;
        void *subject;
        const char *heard; // null: the clients hear nothing
    } cases[] = {
        {"boxnotify", "zorder", b, "boxnotify_zorder"},
        {"boxnotify", "color", b, nullptr},
        {"linenotify", "lineconnected", line, "lineconnected"},
        {"linenotify", "linedisconnected", line, "linedisconnected"},
        {"linenotify", "color", line, nullptr},
        {"boxnotify", "free", b, "boxnotify_freeobject"},
        {"boxnotify", "newobject", b, "boxnotify_newobject"},
    };
    // The order of the rows matters. "free" takes the component off the canvas and "newobject"
    // after it brings it back, which the last expectation checks. The box itself lives through its
    // "free" row, because only the notice is sent.
    for (const auto &c : cases) {
        heard_.clear();
        notice(c.selector, {s(c.name), o(c.subject)});
        if (!c.heard) {
            EXPECT_TRUE(heard_.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(heard_.size(), 1u) << c.name;
        EXPECT_EQ(heard_[0].first, c.heard);
        EXPECT_EQ(heard_[0].second, c.subject);
    }
    EXPECT_NE(rec(v_)->v_component->boxComponentFromBox(b), nullptr) << "made again";
}

// A line made by a message into the patcher is told to the view as it is
// made, and its removal too.
TEST_F(ViewNotices, ClientsHearALineMadeAndRemovedByScripting) {
    TestBox *from = box(p_), *to = box(p_);
    jbox_ready(&from->b);
    jbox_ready(&to->b);
    grow(from, 0, to, 0);
    listen_to(v_);
    // Clears the log before each message, so connections() reports only what that one message
    // caused. The four atoms are the source box, its outlet, the destination box and its inlet.
    auto send = [&](const char *selector) {
        std::vector<atom> args = {o(&from->b.b_ob), l(0), o(&to->b.b_ob), l(0)};
        heard_.clear();
        object_method_typed(p_, gensym(selector), qlong(args.size()), args.data(), nullptr);
    };
    // The line notices among what the clients heard.
    auto connections = [&] {
        std::vector<std::pair<std::string, void *>> out;
        for (const auto &h : heard_)
            if (h.first == "lineconnected" || h.first == "linedisconnected")
                out.push_back(h);
        return out;
    };
    send("connect");
    object *line = jpatcher_get_firstline(p_);
    ASSERT_NE(line, nullptr);
    using Heard = std::vector<std::pair<std::string, void *>>;
    EXPECT_EQ(connections(), (Heard{{"lineconnected", line}}));
    send("disconnect");
    // The line has been removed by now, so its pointer serves only as an address to compare and
    // must not be followed.
    EXPECT_EQ(connections(), (Heard{{"linedisconnected", line}}));
    // Whatever the patcher noted in connecting while it handled the messages must be gone once
    // both are done.
    EXPECT_TRUE(record(p_)->p_extra->connecting.empty());
}

// The client sits on the box, not on the view. Both rectangle names make the box hear one
// "moved_or_resized", whose data is the view that moved it; "hidden" is the control row, after
// which the box hears nothing.
TEST_F(ViewNotices, AMovedBoxHearsItAfterItsComponentMoved) {
    object *b = ready_box();
    listen_to(b);
    for (const char *name : {"patching_rect", "presentation_rect", "hidden"}) {
        heard_.clear();
        notice("boxnotify", {s(name), o(b)});
        const bool moved = std::string(name) != "hidden";
        ASSERT_EQ(heard_.size(), moved ? 1u : 0u) << name;
        if (moved) {
            EXPECT_EQ(heard_[0].first, "moved_or_resized");
            EXPECT_EQ(heard_[0].second, v_);
        }
    }
}

// Records where the box's component stood when the box heard of its move.
juce::Rectangle<int> *g_seen = nullptr;
// Read only while g_seen is set, so the test assigns both before the move and needs to clear only
// g_seen afterwards.
PatcherComponent *g_seen_canvas = nullptr;

// Looks up the component during the call itself, so the bounds stored are those in force when the
// box is told. The sender is the box, which is also the key for the lookup.
void *seer_notify(Client *, symbol *, symbol *msg, void *sender, void *) {
    if (msg == gensym("moved_or_resized") && g_seen)
        if (BoxComponent *c = g_seen_canvas->boxComponentFromBox(static_cast<object *>(sender)))
            *g_seen = c->getBounds();
    return nullptr;
}

// Moves the box through jbox_set_patching_rect instead of a hand-made notice, so the whole path
// from the rectangle to the box's message is run.
TEST_F(ViewNotices, TheBoxHearsOfItsMoveOnlyOnceItsComponentMoved) {
    object *b = ready_box();
    static qorclass *seer = [] {
        qorclass *k = class_new("view_notify_test_seer", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, M(seer_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    // This client is not in clients_, so the test detaches and frees it itself. Its heard pointer
    // is left unset, since seer_notify does not use it.
    auto *c = static_cast<Client *>(object_alloc(seer));
    object_attach_byptr_register(c, b, gensym("nobox"));
    juce::Rectangle<int> seen;
    g_seen = &seen;
    g_seen_canvas = rec(v_)->v_component;
    const qrect r{200, 150, 40, 20};
    jbox_set_patching_rect(b, &r);
    // g_seen points at a local variable, so it is cleared before any later message could write
    // through it.
    g_seen = nullptr;
    const juce::Rectangle<int> now = g_seen_canvas->boxComponentFromBox(b)->getBounds();
    // If the box had heard nothing, seen would still be the empty default rectangle. Requiring a
    // non-empty one makes the comparison below fail in that case.
    EXPECT_FALSE(now.isEmpty());
    EXPECT_EQ(seen, now);
    object_detach_byptr(c, b);
    object_free(c);
}

TEST_F(ViewNotices, TheBoxSelectionSurvivesAContainedViewChange) {
    object_attr_setchar(v_, gensym("locked"), 0); // a locked view selects nothing
    object *b = ready_box();
    object *shows = view_box();
    // The box about to be remade is put first, so the checks at the end also show that the order
    // of the selection is kept.
    atom both[2] = {o(shows), o(b)};
    object_attr_setvalueof(v_, gensym("selectedboxes"), 2, both);
    PatcherComponent *canvas = rec(v_)->v_component;
    // A box that cannot show a view keeps its component.
    BoxComponent *before = canvas->boxComponentFromBox(b);
    notice("boxnotify", {s("viewvisibilitychanged"), o(b)});
    EXPECT_EQ(canvas->boxComponentFromBox(b), before);

    // One that can is made again; the selection is what it was.
    ASSERT_NE(canvas->boxComponentFromBox(shows), nullptr);
    notice("boxnotify", {s("viewvisibilitychanged"), o(shows)});
    // The old and new pointers are not compared, because a new component may be given the address
    // of the old one. The count of 2 shows that no extra component was left behind.
    EXPECT_NE(canvas->boxComponentFromBox(shows), nullptr);
    EXPECT_EQ(canvas->getNumBoxComponents(), 2);
    qlong n = 0;
    atom *kept = nullptr;
    // With a null pointer and a zero count passed in, the getter allocates the atoms, and the
    // caller has to free them.
    object_attr_getvalueof(v_, gensym("selectedboxes"), &n, &kept);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getobj(kept), shows);
    EXPECT_EQ(atom_getobj(kept + 1), b);
    sysmem_freeptr(kept);
}

TEST_F(ViewNotices, APatcherFreeEndsTheViewAndLeavesThePatcher) {
    const qlong views = patcherview_instancecount();
    object *b = ready_box();
    (void)b;
    notice("patchernotify", {s("free"), o(p_)});
    v_ = nullptr; // freed by the notice
    // The view is gone, while the patcher can still be asked for its first view and answers that
    // it has none.
    EXPECT_EQ(patcherview_instancecount(), views - 1);
    EXPECT_EQ(jpatcher_get_firstview(p_), nullptr);
}

// The notices carry only the attribute's name and the patcher, not the value, so the view has to
// read the new value from the patcher into its own fields.
TEST_F(ViewNotices, ThePatchersToolbarIdAndScrollFlagsReachTheView) {
    object_attr_setsym(p_, gensym("toolbarid"), gensym("sparse"));
    object_attr_setchar(p_, gensym("enablehscroll"), 0);
    for (const char *name : {"toolbarid", "enablehscroll"})
        notice("patchernotify", {s(name), o(p_)});
    EXPECT_EQ(rec(v_)->v_toolbarid, gensym("sparse"));
    EXPECT_EQ(rec(v_)->v_enablehscroll, 0);
}

// Both clients are alive and the "free" messages are only simulated. The view must compare the
// sender with its target: the stranger's message leaves the field alone and the target's clears
// it.
TEST_F(ViewNotices, AFreedExplorerTargetIsForgottenAndOthersAreNot) {
    Client *target = listen_to(p_);
    Client *stranger = listen_to(p_);
    rec(v_)->v_explorertarget = &target->ob;
    object_method(v_, gensym("notify"), gensym("nobox"), gensym("free"), stranger, nullptr);
    EXPECT_EQ(rec(v_)->v_explorertarget, &target->ob);
    object_method(v_, gensym("notify"), gensym("nobox"), gensym("free"), target, nullptr);
    EXPECT_EQ(rec(v_)->v_explorertarget, nullptr);
}

TEST_F(ViewNotices, TransactionsSelectionsAndTheConsoleRefreshCommands) {
    juce::Component frame;
    std::vector<juce::Component *> timed;
    // The hook is a plain function pointer, so its lambda cannot capture timed; a static pointer
    // gives it access.
    static std::vector<juce::Component *> *s_timed;
    s_timed = &timed;
    // The hook table is shared by the whole process, so a copy is taken here and put back once the
    // transaction part is over.
    qor::ViewHooks saved = qor::view_hooks();
    qor::view_hooks().frame_update_toolbar_timers = [](juce::Component *f) { s_timed->push_back(f); };
    rec(v_)->v_frame = &frame;
    auto say = [this](const char *msg, void *data) {
        object_method(v_, gensym("notify"), gensym("nobox"), gensym(msg), p_, data);
    };
    qlong before = refreshes();
    say("begintransaction", nullptr);
    EXPECT_EQ(refreshes(), before);
    say("endtransaction", nullptr);
    EXPECT_EQ(refreshes(), before + 1);
    // The toolbar timers were updated at both ends of the transaction, though the commands were
    // refreshed only at its end.
    EXPECT_EQ(timed, (std::vector<juce::Component *>{&frame, &frame}));
    // The frame is a local of this test, so the view must let go of it before the test returns.
    rec(v_)->v_frame = nullptr;
    qor::view_hooks() = saved;

    // The data of "attr_modified" is the attribute object. A change of "selectedboxes" refreshes
    // the commands and one of "locked" does not.
    object *attr = static_cast<object *>(object_attr_get(v_, gensym("selectedboxes")));
    object *other = static_cast<object *>(object_attr_get(v_, gensym("locked")));
    ASSERT_NE(attr, nullptr);
    before = refreshes();
    say("attr_modified", other);
    EXPECT_EQ(refreshes(), before);
    say("attr_modified", attr);
    EXPECT_EQ(refreshes(), before + 1);

    // The console: rows shown follow each change; an error, once seen,
    // stays.
    const struct {
        qlong d;
        char hasrows, error;
        bool refresh;
    } console[] = {{0, 0, 0, false}, {1, 1, 0, true},  {1, 1, 0, false}, {0, 0, 0, true},
                   {-1, 1, 1, true}, {0, 0, 1, true},  {5, 1, 1, true}};
    // State carries over from row to row. From no rows, 1 gives rows and a refresh, a second 1
    // changes nothing and 0 takes the rows away. Then -1 sets both flags, and after the next 0
    // only the error is left. The number travels inside the data pointer itself.
    for (const auto &c : console) {
        before = refreshes();
        say("qorwindow_updated", reinterpret_cast<void *>(c.d));
        EXPECT_EQ(rec(v_)->v_consolehasrows, c.hasrows) << c.d;
        EXPECT_EQ(rec(v_)->v_consoleerror, c.error) << c.d;
        EXPECT_EQ(refreshes(), before + (c.refresh ? 1 : 0)) << c.d;
    }
}

} // namespace
