// Box, line and patcher notifications reaching the views, on the main
// thread and from others; what a box notification does to the name table
// and the lines; the dirty state; redraw requests.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/naming/patcher_naming.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/notify/patcher_viewnotices.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_symbols.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "qor/patcher.h"
#include "qor/hashtab.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/linklist.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"
#include "support/hook_scope.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::PatcherTest;
using qor::test::TestBox;
using Log = std::vector<std::string>;

using PatcherNotifyTest = PatcherTest;

// Joins before it returns, so the work has posted everything by then and the test can read its log
// without a race. Nothing runs at the same time as the main thread; only the calling thread
// differs.
void on_thread(const std::function<void()> &work) { std::thread(work).join(); }

TEST_F(PatcherNotifyTest, OnTheMainThreadEveryViewHasItBeforeTheCallReturns) {
    object *p = patcher();
    Log first, second;
    view(p, &first);
    view(p, &second);
    TestBox *a = box(p);
    TestBox *b = box(p);
    object *ab = line(p, a, 0, b, 0);
    first.clear(); // what making the line told them
    second.clear();
    // Boxes are logged by id, numbered in the order they were made, so a is obj-1. Lines and
    // patchers are logged by class name.
    jpatcher_boxnotify(p, &a->b.b_ob, gensym("hint"));
    jpatcher_linenotify(p, ab, gensym("linechanged"));
    jpatcher_patchernotify(p, gensym("title"));
    Log expected = {"boxnotify hint obj-1", "linenotify linechanged jpatchline",
                    "patchernotify title jpatcher"};
    // Both logs are compared without running any queue: on the main thread the views are called
    // directly.
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

TEST_F(PatcherNotifyTest, FromAnotherThreadTheyArriveLaterInPostingOrder) {
    object *p = patcher();
    Log log;
    view(p, &log);
    TestBox *a = box(p);
    TestBox *b = box(p);
    object *ab = line(p, a, 0, b, 0);
    log.clear(); // what making the line told it
    on_thread([&] {
        // The kinds are mixed, and b comes before a, so the expected order can only come from one
        // shared queue and not from a pass over boxes and then lines.
        jpatcher_patchernotify(p, gensym("vis"));
        jpatcher_boxnotify(p, &b->b.b_ob, gensym("hint"));
        jpatcher_linenotify(p, ab, gensym("linechanged"));
        jpatcher_boxnotify(p, &a->b.b_ob, gensym("hint"));
    });
    // Still empty although the thread has finished: a notification from another thread waits until
    // the main thread runs the queue.
    EXPECT_TRUE(log.empty());
    sched_dequeue();
    EXPECT_EQ(log, (Log{"patchernotify vis jpatcher", "boxnotify hint obj-2",
                        "linenotify linechanged jpatchline", "boxnotify hint obj-1"}));
}

// A notification that waits on the queue must not hand a view a box or
// line freed meanwhile.
TEST_F(PatcherNotifyTest, AQueuedNotificationOfAFreedBoxOrLineIsDropped) {
    object *p = patcher();
    Log log;
    view(p, &log);
    TestBox *a = box(p);
    TestBox *b = box(p);
    TestBox *c = box(p);
    object *bc = line(p, b, 0, c, 0);
    object *ab = line(p, a, 0, b, 0);
    log.clear(); // what making the line told it
    // Four notifications are queued. The box a and the line bc are then freed directly, and ab
    // goes along with a, which leaves only the hint of c, obj-3.
    on_thread([&] {
        jpatcher_boxnotify(p, &a->b.b_ob, gensym("hint"));
        jpatcher_linenotify(p, bc, gensym("linechanged"));
        jpatcher_linenotify(p, ab, gensym("linechanged"));
        jpatcher_boxnotify(p, &c->b.b_ob, gensym("hint"));
    });
    object_free(a); // frees ab with it
    object_free(bc);
    // Freeing tells the view at once, as it happens on the main thread. Those entries are dropped
    // so that the log holds only what comes off the queue.
    log.clear();
    sched_dequeue();
    EXPECT_EQ(log, (Log{"boxnotify hint obj-3"}));
}

TEST_F(PatcherNotifyTest, ABoxsNameIsInTheTableFromSetUntilUnsetOrFree) {
    object *p = patcher();
    Log log;
    view(p, &log);
    TestBox *a = box(p);
    TestBox *b = box(p);
    hashtab *names = record(p)->p_varnames;
    void *found = nullptr;
    // A box enters the table under its name as soon as the name is set; the value stored is the
    // box object itself.
    jbox_setname(&a->b, gensym("alpha"));
    ASSERT_EQ(hashtab_lookup(names, gensym("alpha"), &found), QERR_NONE);
    EXPECT_EQ(found, &a->b.b_ob);
    // A rename takes the old name out before the new one goes in, which the views see as
    // varname_unset followed by varname_set.
    jbox_setname(&a->b, gensym("beta"));
    EXPECT_NE(hashtab_lookup(names, gensym("alpha"), &found), QERR_NONE);
    EXPECT_EQ(hashtab_lookup(names, gensym("beta"), &found), QERR_NONE);
    // Another box asking for the name gets the next free one; the first
    // one's end leaves only its own name.
    jbox_setname(&b->b, gensym("beta"));
    // The name given can differ from the one asked for, so callers have to read it back from the
    // box.
    EXPECT_EQ(b->b.b_varname, gensym("beta[1]"));
    object_free(a);
    EXPECT_NE(hashtab_lookup(names, gensym("beta"), &found), QERR_NONE);
    ASSERT_EQ(hashtab_lookup(names, gensym("beta[1]"), &found), QERR_NONE);
    EXPECT_EQ(found, &b->b.b_ob);
    object_free(b);
    EXPECT_NE(hashtab_lookup(names, gensym("beta[1]"), &found), QERR_NONE);
    // Freeing a named box sends only "free". Its name leaves the table without a varname_unset of
    // its own, so a view that tracks names has to handle both.
    EXPECT_EQ(log, (Log{"boxnotify varname_set obj-1", "boxnotify varname_unset obj-1",
                        "boxnotify varname_set obj-1", "boxnotify varname_set obj-2",
                        "boxnotify free obj-1", "boxnotify free obj-2"}));
}

// Thousands of names: every one found while the table grows and boxes
// go, the table's buckets stay short, and a small patcher keeps a small
// table.
TEST_F(PatcherNotifyTest, NamesStayFoundAsTheTableGrowsAndBoxesGo) {
    object *small = patcher();
    jbox_setname(&box(small)->b, gensym("only"));
    // A single name must not make the table grow beyond its default size.
    EXPECT_EQ(record(small)->p_varnames->t_slotcount, HASHTAB_DEFAULT_SLOTS);

    object *p = patcher();
    constexpr int kNames = 3000;
    auto name = [](int i) { return gensym(("many" + std::to_string(i)).c_str()); };
    std::vector<TestBox *> boxes;
    for (int i = 0; i < kNames; i++) {
        boxes.push_back(box(p));
        jbox_setname(&boxes.back()->b, name(i));
    }
    hashtab *names = record(p)->p_varnames;
    // With 3000 names this asks for at least 1500 slots, so the table must have grown while it was
    // being filled.
    EXPECT_LE(kNames, 2 * names->t_slotcount) << "at most two names a slot";
    // Frees the 1500 boxes with even numbers, so half the names leave a table that has already
    // grown.
    for (int i = 0; i < kNames; i += 2)
        object_free(boxes[size_t(i)]);
    // The second box moves from many1 to many0. After this many0 leads to boxes[1], many1 leads
    // nowhere, and the other odd names are unchanged.
    jbox_setname(&boxes[1]->b, name(0)); // a name given up is taken again
    for (int i = 0; i < kNames; i++) {
        object *want = nullptr; // the even boxes are gone, the second took the first name
        if (i == 0)
            want = &boxes[1]->b.b_ob;
        else if (i % 2 && i != 1)
            want = &boxes[size_t(i)]->b.b_ob;
        // Looks up all 3000 names, those given up included, which must come back null. Stops at
        // the first mismatch instead of reporting thousands.
        ASSERT_EQ(jpatcher_getnamedbox(p, name(i)), want) << i;
    }
    qlong count = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(jpatcher_getboxnames(p, &count, &keys), QERR_NONE);
    sysmem_freeptr(keys);
    // The 1500 odd boxes are left, and the renamed one counts once, under its new name. The array
    // of keys belongs to the caller, who frees it.
    EXPECT_EQ(count, kNames / 2);
    // many3 is still held and so gets a suffix, while many2 went with its box and comes back as it
    // is.
    EXPECT_EQ(jpatcher_uniqueboxname(p, name(3)), gensym("many3[1]"));
    EXPECT_EQ(jpatcher_uniqueboxname(p, name(2)), name(2));
    for (int i = 1; i < kNames; i += 2)
        object_free(boxes[size_t(i)]);
    ASSERT_EQ(jpatcher_getboxnames(p, &count, &keys), QERR_NONE);
    sysmem_freeptr(keys);
    EXPECT_EQ(count, 0);
}

TEST_F(PatcherNotifyTest, FreeingABoxFreesItsLinesAndMovingItRelaysThem) {
    object *p = patcher();
    TestBox *a = box(p);
    TestBox *b = box(p);
    TestBox *c = box(p);
    auto *ab = reinterpret_cast<jpatchline *>(line(p, a, 0, b, 0));
    auto *bc = reinterpret_cast<jpatchline *>(line(p, b, 0, c, 0));
    // This line runs past b, from a straight to c. It is the control: whatever happens to b must
    // leave it alone.
    auto *ac = reinterpret_cast<jpatchline *>(line(p, a, 1, c, 1));

    // Moving b relays the two lines that end at it. The l_updates counter of each line shows how
    // often that happened.
    jpatcher_boxnotify(p, &b->b.b_ob, ps_patching_rect);
    EXPECT_EQ(ab->l_updates, 1);
    EXPECT_EQ(bc->l_updates, 1);
    EXPECT_EQ(ac->l_updates, 0);

    // Under the deferred line update a move only marks the box.
    record(p)->p_deferredlineupdate = 1;
    // The value of p_tempmark is the bit a moved box gets in b_mark, so here bit 4 turns up on b
    // while the count of ab stays at 1.
    record(p)->p_tempmark = 4;
    jpatcher_boxnotify(p, &b->b.b_ob, ps_patching_rect);
    EXPECT_EQ(ab->l_updates, 1);
    EXPECT_EQ(b->b.b_mark & 4, 4);
    record(p)->p_deferredlineupdate = 0;

    // Takes ab and bc along, so one line of three is left. It must still be found by its boxes and
    // its outlet and inlet, 1 and 1.
    object_free(b);
    EXPECT_EQ(linklist_getsize(record(p)->p_lines), 1);
    EXPECT_EQ(jpatcher_getpatchline(p, &a->b.b_ob, 1, &c->b.b_ob, 1), &ac->l_ob);
}

// ---- dirty state ------------------------------------------------------------

TEST_F(PatcherNotifyTest, APatcherIsDirtyWhenItOrANestedPatcherChangedSinceItsSave) {
    object *top = patcher();
    object *sub = subpatcher(top);
    box(top, sub);
    EXPECT_EQ(jpatcher_getdirty(top), 0) << "no history, nothing changed";

    // Recording a change returns its serial number. Storing that number as p_savedserial further
    // down stands for a save made right after the change.
    qlong serial = qor::undomanager_record(record(sub)->controller);
    EXPECT_EQ(jpatcher_getdirty(sub), 1);
    EXPECT_EQ(jpatcher_getdirty(top), 1) << "a nested edit makes the document dirty";
    // Reports the patcher's own state without the nested ones, so top gives 0 here while
    // jpatcher_getdirty gives 1. The result goes through the pointer; starting from -1 shows that
    // it was written.
    qlong flag = -1;
    EXPECT_EQ(jpatcher_getdirty_fun(top, &flag), 0);
    EXPECT_EQ(flag, 0);

    // With the nested patcher saved at its latest change, top is no longer dirty either, though
    // nothing was done to top itself.
    record(sub)->p_savedserial = serial;
    EXPECT_EQ(jpatcher_getdirty(top), 0);

    qor::undomanager_record(record(top)->controller);
    EXPECT_EQ(jpatcher_getdirty(top), 1);
    // The unsaved change is still recorded; cansave only masks it, which is why it is set back
    // before the next case.
    record(top)->cansave = 0;
    EXPECT_EQ(jpatcher_getdirty(top), 0) << "what cannot be saved is never dirty";
    record(top)->cansave = 1;
    record(top)->collective = top; // anything stands for a collective
    EXPECT_EQ(jpatcher_getdirty(top), 0) << "a patcher of a collective is never dirty";
    record(top)->collective = nullptr;
}

TEST_F(PatcherNotifyTest, UpdatingTheDirtyStateGoesOutwardsToTheFirstPatcherWithAFile) {
    object *top = patcher();
    object *mid = subpatcher(top);
    box(top, mid);
    object *leaf = subpatcher(mid);
    // Three levels, each held by a box in the one above, give the notice a path from leaf over mid
    // to top.
    box(mid, leaf);
    Log top_log, mid_log, leaf_log;
    view(top, &top_log);
    view(mid, &mid_log);
    view(leaf, &leaf_log);
    // No patcher in the chain has a file of its own yet, so the notice goes all the way out.
    jpatcher_updatedirty(leaf);
    Log dirty = {"patchernotify dirty jpatcher"};
    EXPECT_EQ(leaf_log, dirty);
    EXPECT_EQ(mid_log, dirty);
    EXPECT_EQ(top_log, dirty);

    top_log.clear();
    mid_log.clear();
    leaf_log.clear();
    // The walk stops at mid, but only after telling it: mid is the document that the change in
    // leaf belongs to, and top has nothing to save for it.
    record(mid)->vol = -5; // an abstraction with its own file
    jpatcher_updatedirty(leaf);
    EXPECT_EQ(leaf_log, dirty);
    EXPECT_EQ(mid_log, dirty);
    EXPECT_TRUE(top_log.empty());
}

// ---- redraw -----------------------------------------------------------------

TEST_F(PatcherNotifyTest, ARedrawRequestFromAnyThreadOnlySpoolsUntilTheQueueRuns) {
    object *p = patcher();
    TestBox *a = box(p);
    TestBox *b = box(p);
    Log shown;
    view(p, &shown);
    // Counts one visible view by hand; the call with -1 at the end balances it.
    jpatcher_addvisibleview(p, 1);
    // A redraw request only marks the box, which makes it usable from another thread. The drawing
    // itself waits for the queue, hence the state FULL with 0 redraws.
    on_thread([&] { jbox_redraw(&a->b); });
    EXPECT_EQ(a->b.b_redrawstate, JBOX_REDRAWSTATE_FULL);
    EXPECT_EQ(a->b.b_redraws, 0);
    // Draws only the box that was marked and resets its state, so a later request can spool it
    // again.
    sysqelem_dequeue();
    EXPECT_EQ(a->b.b_redraws, 1);
    EXPECT_EQ(b->b.b_redraws, 0);
    EXPECT_EQ(a->b.b_redrawstate, 0);

    jbox_redraw(&b->b);
    // Draws at once without waiting for the queue. The queue run that follows must find nothing
    // more to do, so the count stays at 1.
    jpatcher_redrawpendingnow(p);
    EXPECT_EQ(b->b.b_redraws, 1);
    sysqelem_dequeue();
    EXPECT_EQ(b->b.b_redraws, 1) << "nothing left spooled";

    Log log;
    // This view joins late, so its log holds only the redraw of the whole patcher, which reaches
    // the views directly as a patcher notification.
    view(p, &log);
    jpatcher_redraw(p);
    EXPECT_EQ(log, (Log{"patchernotify redraw jpatcher"}));
    jpatcher_addvisibleview(p, -1);
}

TEST_F(PatcherNotifyTest, ASpooledRedrawReachesTheViewsAsRedrawOrRedrawcontents) {
    object *p = patcher();
    TestBox *a = box(p);
    TestBox *b = box(p);
    Log log;
    view(p, &log);
    jbox_redraw(&a->b);
    // Sets the state directly, as if only the contents had been asked for. The state decides the
    // message: FULL is sent as redraw, CONTENTS as redrawcontents.
    b->b.b_redrawstate = JBOX_REDRAWSTATE_CONTENTS;
    jpatcher_redrawpendingnow(p);
    // The later box, obj-2, comes first: the order is not that in which the boxes were made or the
    // redraws requested.
    EXPECT_EQ(log, (Log{"boxnotify redrawcontents obj-2", "boxnotify redraw obj-1"}));
    EXPECT_EQ(a->b.b_redrawstate, 0);
    EXPECT_EQ(b->b.b_redrawstate, 0);
    log.clear();
    jbox_boxnotifyredrawifspooled(&a->b.b_ob);
    EXPECT_TRUE(log.empty()) << "nothing spooled, nothing told";
}

// A patcher a box shows inside another patcher's view.
bool g_shown_in_box = false;

TEST_F(PatcherNotifyTest, ABoxViewSetsTheBackgroundByItsModeAndLeavesOthersAlone) {
    object *p = patcher();
    object *inner = subpatcher(p);
    TestBox *holder = box(p, inner);
    object *holder_ob = &holder->b.b_ob;
    const qor::PatchersHooks installed = qor::patchers_hooks();
    // The hook takes its answer from a global because it captures nothing; each case sets that
    // global before the call.
    qor::patchers_hooks().boxview_display_containingview = [](object *) { return g_shown_in_box; };
    // Gives this one box the bgmode attribute, which the override reads from the box that holds
    // the patcher.
    object_addattr_parse(holder_ob, gensym("bgmode"), gensym("long"), 0, "0");
    const jrgba drawn{0.5, 0.5, 0.5, 1};
    struct Case {
        bool shown;
        // Only a patcher shown in a box is affected. Mode 1 keeps the colour as drawn, while mode
        // 0 and the unknown mode 7 make it transparent.
        qlong mode;
        double alpha;
    } cases[] = {{false, 0, 1}, {true, 0, 0}, {true, 1, 1}, {true, 7, 0}};
    for (const Case &c : cases) {
        g_shown_in_box = c.shown;
        object_attr_setlong(holder_ob, gensym("bgmode"), c.mode);
        // The override changes the colour in place, so each case starts from a fresh copy. Only
        // alpha may change; red stays at 0.5.
        jrgba colour = drawn;
        jpatcher_bgcolor_override(inner, &colour);
        EXPECT_EQ(colour.alpha, c.alpha) << c.shown << " " << c.mode;
        EXPECT_EQ(colour.red, 0.5);
        jpatcher_bgcolor_override(p, &colour); // held by no box: untouched
        EXPECT_EQ(colour.alpha, c.alpha);
    }
    qor::patchers_hooks() = installed;
}

} // namespace

namespace {

using PatcherViewLeastTest = qor::test::PatcherTest;

TEST_F(PatcherViewLeastTest, AViewJoinsItsPatcherTakesItsNoticesAndEndsWithIt) {
    object *p = patcher();
    object *v = qor::test::headless_view(p);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(jpatcher_get_firstview(p), v);
    auto *view = reinterpret_cast<patcherview *>(v);
    TestBox *a = box(p);
    jpatcher_boxnotify(p, &a->b.b_ob, gensym("hint"));
    jpatcher_patchernotify(p, gensym("title"));
    // One box notice and one patcher notice make 2. Joining the patcher and making the box added
    // none to the count.
    EXPECT_EQ(view->v_notices, 2);
    object *w = qor::test::headless_view(p);
    // A view freed on its own has to leave the patcher's list, or the next notice would go to a
    // freed object.
    object_free(w);
    EXPECT_EQ(linklist_getsize(record(p)->p_views), 1);
    // Taken while the first view is still alive. Freeing the patcher must free that view too,
    // which is why the test never frees it itself.
    const qlong views = patcherview_instancecount();
    free_now(p);
    EXPECT_EQ(patcherview_instancecount(), views - 1);
}

} // namespace

namespace {

using PatcherSnapshotTest = qor::test::PatcherTest;

// Global because the hook that counts captures nothing. It is set to 0 at the start of the test.
int g_deleted = 0;

TEST_F(PatcherSnapshotTest, ClosingANeverSavedUntitledPatcherDeletesItsSnapshots) {
    qor::test::HooksEmptied<qor::PatchersHooks> scope(qor::patchers_hooks());
    // A plain linked list is enough for a snapshot list here, as the test only looks at whether
    // the delete hook is called.
    qor::patchers_hooks().snapshotlist_new = +[](object *, struct _dictionary *) -> object * {
        return static_cast<object *>(object_new(gensym("nobox"), gensym("linklist")));
    };
    qor::patchers_hooks().snapshotlist_deleteall = +[](object *) { g_deleted++; };
    g_deleted = 0;
    object *untitled = patcher();
    object *named = patcher();
    // Asking for the list is what gets this patcher one, so there is something to delete when it
    // closes.
    ASSERT_NE(jpatcher_get_snapshotlist(untitled), nullptr);
    // Both names look untitled. What tells the two patchers apart is the filename, which only the
    // second one has.
    record(untitled)->name = gensym("Untitled2");
    record(named)->name = gensym("Untitled3");
    record(named)->filename = gensym("Untitled3.qorpat");
    free_now(named);
    EXPECT_EQ(g_deleted, 0) << "a saved patcher keeps its snapshots";
    free_now(untitled);
    EXPECT_EQ(g_deleted, 1);
}

} // namespace

// The controller tells the patcher which attribute changed by its name:
// the patcher's style follows a style attribute, also on undo.
TEST_F(PatcherNotifyTest, AnAttributeSetThroughTheControllerReachesThePatchersStyleByName) {
    object *p = patcher();
    // The hook lambda captures nothing, so it reaches the local vector through this static
    // pointer, which is valid only while the test runs.
    static std::vector<symbol *> *changed;
    std::vector<symbol *> seen;
    changed = &seen;
    qor::PatchersHooks &h = qor::patchers_hooks();
    auto saved_is = h.attr_isstyleattr;
    auto saved_changed = h.style_attrchanged;
    // Only bgcolor counts as a style attribute here, which makes gridonopen the counterexample.
    h.attr_isstyleattr = [](object *, symbol *attr) { return qlong(attr == gensym("bgcolor")); };
    h.style_attrchanged = [](object *, symbol *attr) { changed->push_back(attr); };
    atom color[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(color + i, 0.5);
    object *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    // Goes through the controller rather than setting the attribute on the patcher, since the path
    // from the one to the other is what is tested. A result of 0 means success.
    EXPECT_EQ(jpatchercontroller_setpatcherattr(c, gensym("bgcolor"), 4, color), 0);
    atom on;
    atom_setlong(&on, 1);
    // Set the same way and just as successfully, but it must not reach the style hook, so the log
    // ends with bgcolor alone.
    EXPECT_EQ(jpatchercontroller_setpatcherattr(c, gensym("gridonopen"), 1, &on), 0);
    // Only these two hooks were replaced, so only they are put back.
    h.attr_isstyleattr = saved_is;
    h.style_attrchanged = saved_changed;
    EXPECT_EQ(seen, (std::vector<symbol *>{gensym("bgcolor")}));
}
