// Making and freeing patchers: the initial record, patcher ids, the
// legacy rectangle, nesting and schedulers, the symbol table, and the
// order in which a patcher frees its contents.
#include "tests/patcher/patcher_fixture.h"

#include "objects/events/loadbang_queue.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_symbols.h"
#include "qor/eventcontext.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/scheduler.h"

#include <cstring>
#include <string>

namespace {

using qor::test::PatcherTest;
using qor::test::TestBox;

using PatcherCreationTest = PatcherTest;

TEST_F(PatcherCreationTest, ANewPatcherHasTheDocumentDefaultsAndAnIdThatFindsIt) {
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    jpatcher *x = record(p);
    EXPECT_EQ(std::vector<double>(x->defrect, x->defrect + 4),
              (std::vector<double>{0, 0, 640, 480}));
    EXPECT_EQ(x->gridsize[0], 15);
    EXPECT_EQ(x->gridsize[1], 15);
    EXPECT_EQ(x->classnamespace, gensym("box"));
    EXPECT_EQ(x->locked, 1);
    EXPECT_EQ(x->cansave, 1);
    EXPECT_EQ(x->importing, 0);
    EXPECT_NE(x->controller, nullptr);
    EXPECT_EQ(jpatcher_frompatcherid(x->p_patcherid), p);
    EXPECT_TRUE(qor::loadbang_isqueued(p)) << "a patcher waits for its load bang";

    // Ids count up and never repeat, also after a patcher is gone.
    object *q = patcher();
    // The prefix is checked before the number is read from offset 4, so "pat-12" gives 12.
    ASSERT_EQ(std::strncmp(x->p_patcherid->name, "pat-", 4), 0);
    long first = std::atol(x->p_patcherid->name + 4);
    // The id symbol is fetched while q lives; its record is gone after free_now, but the symbol
    // can still be looked up.
    symbol *qid = record(q)->p_patcherid;
    EXPECT_EQ(std::atol(qid->name + 4), first + 1);
    free_now(q);
    EXPECT_EQ(jpatcher_frompatcherid(qid), nullptr);
    EXPECT_FALSE(qor::loadbang_isqueued(q));
    // Asking for an id uses up a number even with no patcher made. The freed q had first + 1, so
    // this one is first + 2.
    EXPECT_EQ(std::atol(jpatcher_newpatcherid()->name + 4), first + 2);
    EXPECT_EQ(jpatcher_frompatcherid(gensym("pat-0")), nullptr);
}

// Integers and floats may be mixed in the rectangle, and 20.5 arrives unrounded. The patcher also
// ends up unlocked, where one made without arguments is locked.
TEST_F(PatcherCreationTest, LegacyNumbersSetTheRectangleAndTheImportingFlag) {
    atom args[6];
    atom_setlong(args, 10);
    atom_setfloat(args + 1, 20.5);
    atom_setlong(args + 2, 300);
    atom_setlong(args + 3, 200);
    atom_setlong(args + 4, 0);
    atom_setlong(args + 5, 0);
    object *p = patcher(6, args);
    ASSERT_NE(p, nullptr);
    jpatcher *x = record(p);
    EXPECT_EQ(std::vector<double>(x->defrect, x->defrect + 4),
              (std::vector<double>{10, 20.5, 300, 200}));
    EXPECT_EQ(x->importing, 1);
    EXPECT_EQ(x->locked, 0);
    EXPECT_FALSE(qor::loadbang_isqueued(p)) << "the legacy text sends its own load bang";
}

TEST_F(PatcherCreationTest, ASubpatcherBorrowsItsParentsSchedulerAndNestsThroughItsBox) {
    object *top = patcher();
    void *top_scheduler = nullptr, *sub_scheduler = nullptr;
    ASSERT_EQ(object_obex_lookup(top, gensym("#S"), &top_scheduler), QERR_NONE);
    ASSERT_NE(top_scheduler, nullptr);
    EXPECT_NE(top_scheduler, scheduler_getglobal());

    // Taken before the subpatcher is made, to show that creation may switch schedulers on the way
    // but leaves the caller's in place.
    scheduler *before = scheduler_get();
    object *sub = subpatcher(top);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(scheduler_get(), before) << "creation gives the caller's scheduler back";
    ASSERT_EQ(object_obex_lookup(sub, gensym("#S"), &sub_scheduler), QERR_NONE);
    EXPECT_EQ(sub_scheduler, top_scheduler);
    EXPECT_EQ(gensym("#P")->thing, nullptr) << "#P goes back to what was loading";
    EXPECT_EQ(record(sub)->p_loadparent, nullptr);

    // The holding box nests it; the top frees box and subpatcher.
    object *other = patcher();
    // The box takes over sub: testbox_free frees it, so the fixture's subpatcher helper does not
    // list it for TearDown. The box also becomes the link by which sub finds its parent.
    TestBox *holder = box(top, sub);
    EXPECT_EQ(jpatcher_getparentpatcher(sub), top);
    EXPECT_EQ(jpatcher_get_toppatcher(sub), top);
    EXPECT_EQ(jpatcher_getparentpatcher(top), nullptr);
    EXPECT_EQ(jpatcher_get_toppatcher(other), other);
    (void)holder;

    static std::vector<object *> order;
    order.clear();
    auto visit = +[](object *p, void *) -> void * {
        order.push_back(p);
        return nullptr;
    };
    jpatcher_traverse_flags(top, visit, nullptr, nullptr, 0);
    EXPECT_EQ(order, (std::vector<object *>{top, sub}));
    order.clear();
    // Flag 2 turns the order round, so a contained patcher is visited before the one that holds
    // it.
    jpatcher_traverse_flags(top, visit, nullptr, nullptr, 2);
    EXPECT_EQ(order, (std::vector<object *>{sub, top}));
    void *found = nullptr;
    // The callback's non-null answer is handed back through found: top gives null, then sub
    // matches and returns itself.
    jpatcher_traverse_flags(
        top, +[](object *p, void *want) -> void * { return p == want ? p : nullptr; }, sub, &found,
        0);
    EXPECT_EQ(found, sub);
}

TEST_F(PatcherCreationTest, CreationRunsInsideOneLoadingContext) {
    static qlong seen = -1;
    EXPECT_EQ(jpatcher_loading_eventcontext(), 0);
    object *p = patcher();
    EXPECT_EQ(jpatcher_is_tlp_loading(p), 0) << "not under construction any more";
    EXPECT_EQ(jpatcher_loading_eventcontext(), 0) << "the context closes with the creation";
    // Opened by hand to imitate a load, and closed by the eventcontext_end below. The flag set on
    // the record supplies the other half, a patcher still under construction.
    eventcontext_begin(EVENTCONTEXT_LOADING, EVENTCONTEXT_VARIANT_CONSTRUCTION, nullptr, nullptr);
    EXPECT_EQ(jpatcher_loading_eventcontext(), 1);
    record(p)->p_construction |= JPATCHER_UNDER_CONSTRUCTION;
    seen = jpatcher_is_tlp_loading(p);
    eventcontext_end();
    EXPECT_EQ(seen, 1);
    // The context is closed by now, yet the answer is still 1, because the first question was
    // asked while it was open.
    EXPECT_EQ(jpatcher_is_tlp_loading(p), 1) << "computed once per construction";
    // Clears the flag set by hand, so the fixture does not free a patcher marked as under
    // construction.
    record(p)->p_construction = 0;
}

TEST_F(PatcherCreationTest, EveryVariableOfTheSymbolTableHoldsTheSymbolItNames) {
    size_t count = 0;
    const qor::PatcherSymbol *table = qor::patcher_symbols(&count);
    // The count is fixed, so adding or removing a symbol means changing it here too. Being an
    // assertion, it also keeps the table[count - 1] lookup below in range.
    ASSERT_EQ(count, 200u);
    for (size_t i = 0; i < count; i++)
        EXPECT_EQ(*table[i].variable, gensym(table[i].text)) << table[i].text;
    // The loop compares each variable with the text in its own row, so a variable paired with the
    // wrong text could still agree with it. These lines check some pairs against literals;
    // ps_jp_position, for one, holds plain "position".
    EXPECT_EQ(ps_qorclass, gensym("qorclass"));
    EXPECT_EQ(ps_pound_PD, gensym("#PD"));
    EXPECT_EQ(ps_jp_position, gensym("position"));
    EXPECT_EQ(ps__set, gensym("set"));
    EXPECT_EQ(ps_varname_unset, gensym("varname_unset"));
    EXPECT_STREQ(table[0].text, "object");
    EXPECT_STREQ(table[count - 1].text, "varname_unset");
}

// A patch line that logs "line <n>" as it is freed.
struct LoggedLine {
    object ob;
    object *patcher;
    qlong n;
};

// Logs first, then unlinks itself, so the patcher must still be standing when its lines are freed.
void loggedline_free(LoggedLine *x) {
    if (qor::test::freelog())
        qor::test::freelog()->push_back("line " + std::to_string(x->n));
    jpatcher_unlinkline(x->patcher, &x->ob);
}

// The line is linked into the patcher, which frees it; callers must not free it themselves.
object *logged_line(object *p, qlong n) {
    static qorclass *c = class_new("patcher_test_line", nullptr, qor::test::M(loggedline_free),
                                   sizeof(LoggedLine), nullptr, 0);
    auto *x = static_cast<LoggedLine *>(object_alloc(c));
    x->patcher = p;
    x->n = n;
    jpatcher_linkline(p, &x->ob);
    return &x->ob;
}

TEST_F(PatcherCreationTest, FreeingAnnouncesItThenFreesLinesBeforeBoxesAndBoxesFromTheFront) {
    object *p = patcher();
    std::vector<std::string> log, freed;
    view(p, &log);
    TestBox *a = box(p);
    TestBox *b = box(p);
    TestBox *c = box(p);
    logged_line(p, 1);
    logged_line(p, 2);
    // The expected order below is spelled in ids, so the numbering by creation is asserted first.
    ASSERT_EQ(id(a), "obj-1");
    ASSERT_EQ(id(c), "obj-3");
    (void)b;
    qlong before = qor::patcher_instances();
    // Drops the notices logged while boxes and lines were added, leaving those of the freeing
    // itself.
    log.clear();
    // Points the global log at a local vector. It must be null again before the vector goes out of
    // scope, or a box freed later would write to a dead object.
    qor::test::freelog() = &freed;
    // Also takes p off the fixture's list, so TearDown does not free it twice. The view forgets
    // its patcher on the "free" notice and so skips the unlinking when it is freed later.
    free_now(p);
    qor::test::freelog() = nullptr;
    EXPECT_EQ(qor::patcher_instances(), before - 1);
    EXPECT_EQ(log, (std::vector<std::string>{"patchernotify free jpatcher"}))
        << "the views hear of the end while everything stands, then are let go";
    EXPECT_EQ(freed, (std::vector<std::string>{"line 2", "line 1", "box obj-3", "box obj-2",
                                               "box obj-1"}));
}

} // namespace

namespace {

using PatcherDisposeTest = qor::test::PatcherTest;

TEST_F(PatcherDisposeTest, DisposingFreesTheHoldingBoxOrThePatcherLater) {
    object *top = patcher();
    object *sub = subpatcher(top);
    box(top, sub);
    qlong before = qor::patcher_instances();
    // The freeing is queued, which is why the box count is still 1 until sched_dequeue runs. Then
    // the box goes and takes sub with it.
    jpatcher_dispose(sub);
    EXPECT_EQ(linklist_getsize(record(top)->p_boxes), 1) << "nothing happens at once";
    sched_dequeue();
    EXPECT_EQ(linklist_getsize(record(top)->p_boxes), 0);
    EXPECT_EQ(qor::patcher_instances(), before - 1);

    // The count was before - 1 once sub was gone; making this patcher brings it back to before,
    // and disposing of it returns it to before - 1.
    object *alone = subpatcher(top); // held by no box
    jpatcher_dispose(alone);
    sched_dequeue();
    EXPECT_EQ(qor::patcher_instances(), before - 1);
}

} // namespace

namespace {

using PatcherNestingTest = qor::test::PatcherTest;

// An owner other than a box answers "parentpatcher".
struct Owner {
    object ob;
    object *parent;
};

// The answer goes out through result; the return value carries nothing.
void *owner_parentpatcher(Owner *x, object **result) {
    *result = x->parent;
    return nullptr;
}

TEST_F(PatcherNestingTest, AnOwnerNamesTheParentAndThePlugDeviceChoosesTheHubHolder) {
    static qorclass *c = [] {
        qorclass *k =
            class_new("patcher_test_owner_object", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, qor::test::M(owner_parentpatcher), "parentpatcher", ATOM_CANT, 0);
        return k;
    }();
    // Boxes nest leaf in mid and mid in top, so freeing top frees the chain. The owned patcher
    // hangs below leaf through its owner alone and is freed by the fixture.
    object *top = patcher();
    object *mid = subpatcher(top);
    box(top, mid);
    object *leaf = subpatcher(mid);
    box(mid, leaf);
    object *owned = patcher();
    auto *owner = static_cast<Owner *>(object_alloc(c));
    owner->parent = leaf;
    record(owned)->p_owner = &owner->ob;
    EXPECT_EQ(jpatcher_getparentpatcher(owned), leaf);
    EXPECT_EQ(jpatcher_get_toppatcher(owned), top);

    // No plug device up the chain: the top-level patcher holds the hub.
    EXPECT_EQ(jpatcher_get_hubholder(owned), top);
    // The outermost patcher still run by the same device holds it.
    int device = 0, other = 0;
    // The addresses of the two ints tell the devices apart; the flag stores them as plain data,
    // not as objects. Going up from owned, leaf and mid share one device and top has another, so
    // mid is the holder.
    object_obex_storeflags(leaf, gensym("##plugdevice##"), &device, HASHTAB_DATA);
    object_obex_storeflags(mid, gensym("##plugdevice##"), &device, HASHTAB_DATA);
    object_obex_storeflags(top, gensym("##plugdevice##"), &other, HASHTAB_DATA);
    EXPECT_EQ(jpatcher_get_hubholder(owned), mid);
    EXPECT_EQ(jpatcher_get_hubholder(top), top);
    // The owner is detached before it is freed, because owned lives on until TearDown and would
    // keep a dangling pointer.
    record(owned)->p_owner = nullptr;
    object_free(owner);
}

} // namespace
