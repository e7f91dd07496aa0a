/*
 * Checks the linked list through its public calls, the messages it answers and a few internal
 * helpers. The items are probe objects that write their freeing and the messages they receive into
 * global logs, so a test can tell an item that was freed from one merely taken out. The fixture
 * empties those logs before each test, and a lock guards them because probes are also freed on
 * several threads. Single-threaded basics run once per lock kind; later tests cover ownership,
 * sorting, walks whose callbacks change the list, and walks beside other threads. Whatever a list
 * gives up without freeing, the test has to free itself.
 */
#include "core/classes/class_record.h"
#include "core/containers/linklist_internal.h"

#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Items that tell when they are freed and what messages they receive.
struct Probe {
    // Must stay the first member: the same pointer serves as the object and as the Probe.
    object ob;
    qlong id;
    qlong key;      // for sorting
    linklist *home; // a list the probe looks itself up in while it is freed
};

// Guards the logs below. It is not recursive, so no probe may be freed and no helper such as
// freed() called while it is held.
std::mutex g_lock;
// Ids in the order of freeing. Some tests compare that order, not just the presence of an id.
std::vector<qlong> g_freed;
std::vector<std::pair<qlong, qlong>> g_poked; // (id, first argument)
void *g_lastarg;                              // the eighth argument of the last poke
std::vector<std::pair<qlong, std::vector<void *>>> g_words; // (id, every argument)

// The look-up in the home list comes before g_lock is taken, and it must answer -1: by the time an
// item is freed it has to be out of its list already.
void probe_free(Probe *p) {
    if (p->home) { // would deadlock if the list still held its lock
        EXPECT_EQ(linklist_objptr2index(p->home, p), -1);
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_freed.push_back(p->id);
}

// Keeps only the first and the eighth argument, which is enough to show that both ends of the
// argument list arrive.
void *probe_poke(Probe *p, void *a1, void *, void *, void *, void *, void *, void *, void *a8) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_poked.emplace_back(p->id, reinterpret_cast<qlong>(a1));
    g_lastarg = a8;
    return nullptr;
}

// Returns the probe itself, so that a caller can check that the method's result is passed back.
void *probe_words(Probe *p, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6, void *a7,
                  void *a8) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_words.push_back({p->id, {a1, a2, a3, a4, a5, a6, a7, a8}});
    return p;
}

// The class is registered once, on first use. Initialising a static local is thread-safe, which
// matters because the thread tests create probes on several threads.
qorclass *probe_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("llprobe", nullptr, qor::as_method(probe_free), sizeof(Probe), nullptr, 0);
        class_addmethod(k, qor::as_method(probe_poke), "poke", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(probe_words), "words", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// home is set to null because probe_free reads it for each probe. The caller owns the result until
// a list takes it.
Probe *probe(qlong id, qlong key = 0) {
    auto *p = static_cast<Probe *>(object_alloc(probe_class()));
    p->id = id;
    p->key = key;
    p->home = nullptr;
    return p;
}

// Tells whether an id was freed since the logs were last cleared, so ids must not be reused
// between two clearings if the answer is to mean anything.
bool freed(qlong id) {
    std::lock_guard<std::mutex> hold(g_lock);
    return std::find(g_freed.begin(), g_freed.end(), id) != g_freed.end();
}

// A null item is shown as -1, so an element without an item still takes up its place in the
// result.
std::vector<qlong> ids(linklist *x) {
    std::vector<qlong> out;
    for (qlong i = 0; i < linklist_getsize(x); i++) {
        auto *p = static_cast<Probe *>(linklist_getindex(x, i));
        out.push_back(p ? p->id : -1);
    }
    return out;
}

// A list of probes 1..n (ids), owned by the list unless flags say otherwise.
linklist *probes(linklist *x, qlong n) {
    // The key equals the id, so a list built here starts out in ascending order.
    for (qlong i = 1; i <= n; i++)
        linklist_append(x, probe(i, i));
    return x;
}

class LinklistTest : public ::testing::Test {
protected:
    // Tests reuse small ids such as 1 to 3. A left-over entry would make freed() answer true for a
    // probe that is still alive.
    void SetUp() override {
        std::lock_guard<std::mutex> hold(g_lock);
        g_freed.clear();
        g_poked.clear();
        g_words.clear();
    }
};

// Every lock kind behaves alike for a single thread.
struct Kind {
    // make returns a new list that the test must free. It is a plain function pointer, so the
    // lambdas in the table cannot capture anything.
    const char *name;
    linklist *(*make)();
};
// The order matters: the thread tests pick the first two entries by position, as those are the
// kinds that lock.
const Kind kKinds[] = {
    {"mutex", [] { return linklist_new(); }},
    {"rwlock", [] { return linklist_new_locktype(LINKLIST_LOCK_RWLOCK); }},
    {"nolock", [] { return linklist_new_locktype(LINKLIST_LOCK_NONE); }},
    {"readonly", [] { return linklist_new_readonly(1); }},
};

// Names each test run after its lock kind, so a failure shows which kind it concerns. Such names
// may hold only letters, digits and underscores.
std::string kind_name(const ::testing::TestParamInfo<Kind> &kind) { return kind.param.name; }

class LinklistKind : public LinklistTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(LinklistKind, IndexingAndInsertion) {
    linklist *x = probes(GetParam().make(), 3); // 1 2 3
    EXPECT_EQ(linklist_getsize(x), 3);
    EXPECT_EQ(linklist_getindex(x, 3), nullptr);
    EXPECT_EQ(linklist_getindex(x, -1), nullptr);
    // An index equal to the count appends and answers the count before.
    EXPECT_EQ(linklist_insertindex(x, probe(4), 3), 3);
    // A negative index is taken as the head and answers 0. An index beyond the end appends: 99 on
    // a list of five answers 5, the place the item really got.
    EXPECT_EQ(linklist_insertindex(x, probe(0), -7), 0);
    EXPECT_EQ(linklist_insertindex(x, probe(9), 99), 5);
    EXPECT_EQ(linklist_insertindex(x, probe(5), 2), 2);
    EXPECT_EQ(ids(x), (std::vector<qlong>{0, 1, 5, 2, 3, 4, 9}));
    void *two = linklist_getindex(x, 3);
    EXPECT_EQ(linklist_objptr2index(x, two), 3);
    EXPECT_EQ(linklist_objptr2index(x, nullptr), -1);
    // This probe never enters the list, so the failing calls below must leave it alone and the
    // test frees it.
    Probe *stranger = probe(77);
    EXPECT_EQ(linklist_objptr2index(x, stranger), -1);
    // 6 goes directly behind 2 and then 7 directly in front of it, which gives 7 2 6 in the
    // middle.
    EXPECT_NE(linklist_insertafterobjptr(x, probe(6), two), nullptr);
    EXPECT_NE(linklist_insertbeforeobjptr(x, probe(7), two), nullptr);
    // A reference that is not in the list, or null, makes the insertion fail; the item then still
    // belongs to the caller.
    EXPECT_EQ(linklist_insertafterobjptr(x, stranger, stranger), nullptr);
    EXPECT_EQ(linklist_insertbeforeobjptr(x, stranger, nullptr), nullptr);
    EXPECT_EQ(ids(x), (std::vector<qlong>{0, 1, 5, 7, 2, 6, 3, 4, 9}));
    freeobject(stranger);
    freeobject(x);
    for (qlong id : {0, 1, 2, 3, 4, 5, 6, 7, 9})
        EXPECT_TRUE(freed(id)) << id;
}

TEST_P(LinklistKind, PointerOperations) {
    linklist *x = probes(GetParam().make(), 4); // 1 2 3 4
    void *p1 = linklist_getindex(x, 0), *p3 = linklist_getindex(x, 2);
    void *p4 = linklist_getindex(x, 3);
    // Moving 1 behind 3 turns 1 2 3 4 into 2 3 1 4. The item is unlinked first, so it appears once
    // and the count stays the same.
    EXPECT_NE(linklist_moveafterobjptr(x, p1, p3), nullptr);
    EXPECT_EQ(ids(x), (std::vector<qlong>{2, 3, 1, 4}));
    EXPECT_NE(linklist_movebeforeobjptr(x, p4, linklist_getindex(x, 0)), nullptr);
    EXPECT_EQ(ids(x), (std::vector<qlong>{4, 2, 3, 1}));
    // An item cannot be placed relative to itself, nor to null; both calls answer null.
    EXPECT_EQ(linklist_moveafterobjptr(x, p1, p1), nullptr);
    EXPECT_EQ(linklist_movebeforeobjptr(x, p1, nullptr), nullptr);

    // Stepping: next, prev and last, from and to the ends.
    void *out = nullptr;
    // The order is now 4 2 3 1, so 4 is the head and 1 the tail. Stepping past either end must
    // overwrite out with null.
    linklist_next(x, p4, &out);
    EXPECT_EQ(static_cast<Probe *>(out)->id, 2);
    linklist_next(x, p1, &out);
    EXPECT_EQ(out, nullptr);
    linklist_prev(x, p4, &out);
    EXPECT_EQ(out, nullptr);
    linklist_last(x, &out);
    EXPECT_EQ(out, p1);
    linklist_prev(x, p1, &out);
    EXPECT_EQ(out, p3);
    linklist_next(x, nullptr, &out);
    EXPECT_EQ(out, nullptr);

    Probe *fresh = probe(5);
    // The new item takes over the old one's place. The old item is not freed, which is why p3 is
    // released by hand below.
    EXPECT_EQ(linklist_substitute(x, p3, fresh), 0);
    EXPECT_EQ(ids(x), (std::vector<qlong>{4, 2, 5, 1}));
    freeobject(p3);
    linklist_swap(x, 0, 3);
    linklist_swap(x, 0, 4); // out of range: nothing
    EXPECT_EQ(ids(x), (std::vector<qlong>{1, 2, 5, 4}));
    // Reversing 1 2 5 4 gives 4 5 2 1.
    linklist_reverse(x);
    EXPECT_EQ(ids(x), (std::vector<qlong>{4, 5, 2, 1}));

    qlong before = linklist_getsize(x);
    // The item is already present, so nothing is appended and the unchanged count 4 comes back,
    // not the item's index, which is 1.
    EXPECT_EQ(linklist_append_unique(x, fresh), before);
    EXPECT_EQ(linklist_getsize(x), before);
    // Ownership can be set for a single element. The list itself still owns its items, yet 5 must
    // survive when the list is freed.
    linklist_objptrflags(x, fresh, LINKLIST_REFERENCE);
    EXPECT_EQ(linklist_getobjptrflags(x, fresh), LINKLIST_REFERENCE);
    EXPECT_EQ(linklist_getobjptrflags(x, nullptr), 0);
    freeobject(x);
    EXPECT_FALSE(freed(5)); // its element held it by reference
    freeobject(fresh);
}

// An owner that keeps its items' elements places them without a search;
// each element stays the one its item came in, whatever the moves.
TEST_P(LinklistKind, KnownElementsAreInsertedAndMovedInPlace) {
    linklist *x = GetParam().make();
    std::vector<linklist_element *> held;
    // Without a reference an element goes to the head, hence the falling order. held[id - 1] is
    // the element of the probe with that id.
    for (qlong id = 1; id <= 4; id++) // each at the head: 4 3 2 1
        held.push_back(qor::ll_insert_element(x, probe(id), nullptr));
    held.push_back(qor::ll_insert_element(x, probe(5), held[2])); // after 3
    EXPECT_EQ(ids(x), (std::vector<qlong>{4, 3, 5, 2, 1}));
    // One step of a chain: each row starts from the order the row before it left.
    struct Move {
        qlong item, ref; // ids; 0 is no reference
        bool after;
        std::vector<qlong> order;
    };
    // From 4 3 5 2 1 the first row puts 1 behind 4, giving 4 1 3 5 2. With no reference, after
    // means the head and before means the tail.
    const Move moves[] = {
        {1, 4, true, {4, 1, 3, 5, 2}},  // behind another
        {4, 2, false, {1, 3, 5, 4, 2}}, // in front of another
        {2, 0, true, {2, 1, 3, 5, 4}},  // to the head
        {2, 0, false, {1, 3, 5, 4, 2}}, // to the tail
        {5, 5, true, {1, 3, 5, 4, 2}},  // onto itself: nothing
        {3, 1, true, {1, 3, 5, 4, 2}},  // where it stands already
        {4, 2, true, {1, 3, 5, 2, 4}},  // behind the tail
    };
    for (const Move &m : moves) {
        qor::ll_move_element(x, held[size_t(m.item - 1)],
                             m.ref ? held[size_t(m.ref - 1)] : nullptr, m.after);
        EXPECT_EQ(ids(x), m.order) << "move " << m.item;
        EXPECT_EQ(linklist_getsize(x), 5);
    }
    // A move has to relink elements rather than exchange their items, or a held pointer would end
    // up with a foreign item.
    for (qlong id = 1; id <= 5; id++)
        EXPECT_EQ(static_cast<Probe *>(held[size_t(id - 1)]->item)->id, id);
    // The last element and the ends still agree after every move.
    void *last = nullptr;
    linklist_last(x, &last);
    EXPECT_EQ(static_cast<Probe *>(last)->id, 4);
    // The item is fetched before the chuck, because the element must not be read afterwards. The
    // answer below is the new count, 4.
    auto *two = static_cast<Probe *>(held[1]->item);
    EXPECT_EQ(linklist_chuckptr(x, held[1]), 4);
    EXPECT_EQ(ids(x), (std::vector<qlong>{1, 3, 5, 4}));
    freeobject(x);
    EXPECT_FALSE(freed(2)) << "chucked, not freed";
    freeobject(two);
    for (qlong id : {1, 3, 4, 5})
        EXPECT_TRUE(freed(id)) << id;
}

// The wanted key travels as a number inside the data pointer; it is not an address to follow.
qlong key_is(void *item, void *data) {
    return static_cast<Probe *>(item)->key == reinterpret_cast<qlong>(data);
}
qlong key_odd(void *item, void *) { return static_cast<Probe *>(item)->key % 2; }
// Answers true for equal keys. This keeps a sort stable and lets insert_sorted place a new item in
// front of its equals.
qlong key_ascending(void *a, void *b) {
    return static_cast<Probe *>(a)->key <= static_cast<Probe *>(b)->key;
}

TEST_P(LinklistKind, SearchingAndCopying) {
    linklist *x = GetParam().make();
    void *array[4] = {};
    atom atoms[4];
    EXPECT_EQ(linklist_makearray(x, array, 4), -1); // empty: -1, not 0
    EXPECT_EQ(linklist_makeatomarray(x, atoms, 4), -1);
    probes(x, 5);
    // The limit is the room in the array: of five items only the first three are copied, and the
    // answer is the number copied.
    EXPECT_EQ(linklist_makearray(x, array, 3), 3);
    EXPECT_EQ(static_cast<Probe *>(array[2])->id, 3);
    EXPECT_EQ(linklist_makearray(x, nullptr, 3), -1);
    EXPECT_EQ(linklist_makeatomarray(x, atoms, 4), 4);
    EXPECT_EQ(atoms[3].a_type, ATOM_OBJ);
    EXPECT_EQ(reinterpret_cast<Probe *>(atoms[3].a_w.w_obj)->id, 4);

    void *found = nullptr;
    EXPECT_EQ(linklist_findfirst(x, &found, key_is, reinterpret_cast<void *>(4)), 3);
    EXPECT_EQ(static_cast<Probe *>(found)->id, 4);
    // A failed search must also clear found, which still points to probe 4 from the search before.
    EXPECT_EQ(linklist_findfirst(x, &found, key_is, reinterpret_cast<void *>(9)), -1);
    EXPECT_EQ(found, nullptr);

    linklist *odd = nullptr;
    // Because odd is null on entry, the call provides the result list. Its items remain in x as
    // well, so the result must be chucked, not freed with its items.
    linklist_findall(x, &odd, key_odd, nullptr);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(ids(odd), (std::vector<qlong>{1, 3, 5}));
    linklist_chuck(odd); // the items stay in x
    // Starts from a non-null value to show that a search without matches writes null instead of
    // leaving the pointer as it was.
    linklist *none = reinterpret_cast<linklist *>(1);
    linklist_findall(x, &none, key_is, reinterpret_cast<void *>(9));
    EXPECT_EQ(none, nullptr);

    EXPECT_EQ(linklist_issorted(x, key_ascending), 1);
    // Before the first element it may stand before: equal keys go first.
    EXPECT_EQ(linklist_insert_sorted(x, probe(6, 3), key_ascending), 2);
    // No key is as large as 9, so the item goes to the end; the answer 6 is its index.
    EXPECT_EQ(linklist_insert_sorted(x, probe(7, 9), key_ascending), 6);
    EXPECT_EQ(ids(x), (std::vector<qlong>{1, 2, 6, 3, 4, 5, 7}));
    EXPECT_EQ(linklist_issorted(x, key_ascending), 1);
    linklist_swap(x, 0, 1);
    EXPECT_EQ(linklist_issorted(x, key_ascending), 0);
    // A null list counts as sorted, just like a list too short to be out of order.
    EXPECT_EQ(linklist_issorted(nullptr, key_ascending), 1);
    EXPECT_EQ(linklist_match(x, x), 1);
    EXPECT_EQ(linklist_match(x, nullptr), 0);
    freeobject(x);
    for (qlong id = 1; id <= 7; id++)
        EXPECT_TRUE(freed(id));
}

TEST_P(LinklistKind, Removal) {
    linklist *x = probes(GetParam().make(), 6); // 1..6
    // Deleting and chucking by index both answer the index on success and -1 when there is no such
    // element. Only deleting frees the item.
    EXPECT_EQ(linklist_deleteindex(x, 1), 1);   // 2 freed
    EXPECT_TRUE(freed(2));
    void *p1 = linklist_getindex(x, 0);
    EXPECT_EQ(linklist_chuckindex(x, 0), 0); // 1 kept
    EXPECT_FALSE(freed(1));
    EXPECT_EQ(linklist_deleteindex(x, 10), -1);
    void *p3 = linklist_getindex(x, 0);
    // With 1 and 2 gone, 3 is at the head. Chucking it a second time must fail, as the item is no
    // longer in the list.
    EXPECT_EQ(linklist_chuckobject(x, p3), 0);
    EXPECT_EQ(linklist_chuckobject(x, p3), -1);
    EXPECT_EQ(linklist_deleteobject(x, linklist_getindex(x, 0)), 0); // 4 freed
    EXPECT_TRUE(freed(4));
    EXPECT_EQ(linklist_deleteobject(x, nullptr), -1);
    EXPECT_EQ(ids(x), (std::vector<qlong>{5, 6}));
    void *p5 = linklist_getindex(x, 0);
    // Elements are looked up afresh for each call, since an element that has left the list is no
    // longer valid.
    EXPECT_EQ(linklist_chuckptr(x, linklist_objptr2nodeptr(x, p5)), 1); // the new count
    EXPECT_EQ(linklist_deleteptr(x, linklist_objptr2nodeptr(x, linklist_getindex(x, 0))), 0);
    EXPECT_TRUE(freed(6));
    EXPECT_EQ(linklist_getsize(x), 0);
    EXPECT_EQ(linklist_removenode(x, nullptr), -1);
    // Unlinked, not released: the element and its item are the caller's.
    EXPECT_EQ(linklist_append_nolock(x, p5), 1);
    linklist_element *node = linklist_objptr2nodeptr(x, p5);
    // Removing a node only unlinks it. The element's memory then has to be released separately,
    // while the item p5 lives on.
    EXPECT_EQ(linklist_removenode(x, node), 0);
    EXPECT_EQ(linklist_removenode(x, node), -1); // the list is empty
    sysmem_freeptr(node);
    freeobject(x);
    EXPECT_FALSE(freed(1) || freed(3) || freed(5));
    // These three were chucked or unlinked, so no list will free them.
    for (void *p : {p1, p3, p5})
        freeobject(p);
}

// Runs the single-threaded tests above on all four kinds, including the two that work without a
// lock.
INSTANTIATE_TEST_SUITE_P(LockKinds, LinklistKind, ::testing::ValuesIn(kKinds), kind_name);

TEST_F(LinklistTest, NullListsGiveNeutralAnswers) {
    // Starts non-null, so that the null seen after the failed search must have been written by it.
    // Its address also serves as an arbitrary item that is not null.
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(linklist_getsize(nullptr), 0);
    EXPECT_EQ(linklist_getindex(nullptr, 0), nullptr);
    EXPECT_EQ(linklist_objptr2index(nullptr, &out), -1);
    EXPECT_EQ(linklist_append(nullptr, &out), -1);
    EXPECT_EQ(linklist_insertindex(nullptr, &out, 0), -1);
    EXPECT_EQ(linklist_deleteindex(nullptr, 0), -1);
    EXPECT_EQ(linklist_deleteobject(nullptr, &out), -1);
    EXPECT_EQ(linklist_deleteptr(nullptr, nullptr), -1);
    EXPECT_EQ(linklist_isiterating(nullptr), 0);
    EXPECT_EQ(linklist_findfirst(nullptr, &out, key_odd, nullptr), -1);
    EXPECT_EQ(out, nullptr);
    linklist_next(nullptr, &out, &out);
    EXPECT_EQ(out, nullptr);
    linklist_clear(nullptr);
    linklist_chuck(nullptr);
    linklist_sort(nullptr, key_ascending);
}

// Ownership: 1 and 2 hold by reference, 4 holds raw memory, none frees.
TEST_F(LinklistTest, OwnershipFlagsDecideWhatLeavingItemsBecome) {
    // One row is a way of taking an item out under given flags. listgone says whether the list
    // still has to be freed, freed whether the item should be gone.
    struct Case {
        qlong listflags;
        void (*remove)(linklist *);
        bool listgone; // the removal freed the list itself
        bool freed;
    };
    auto clear = [](linklist *x) { linklist_clear(x); };
    auto drop = [](linklist *x) { freeobject(x); };
    auto deleteindex = [](linklist *x) { linklist_deleteindex(x, 0); };
    const Case cases[] = {
        {0, clear, false, true},
        {0, drop, true, true},
        {0, deleteindex, false, true},
        {LINKLIST_REFERENCE, clear, false, false},
        {LINKLIST_REFERENCE, drop, true, false},
        {LINKLIST_DATA, deleteindex, false, false},
        {LINKLIST_DATA, drop, true, false},
    };
    // Each case uses a new id, so freed(id) cannot be answered by the probe of an earlier case.
    qlong id = 100;
    for (const Case &c : cases) {
        linklist *x = linklist_new();
        linklist_flags(x, c.listflags);
        EXPECT_EQ(linklist_getflags(x), c.listflags);
        Probe *p = probe(++id);
        linklist_append(x, p);
        c.remove(x);
        EXPECT_EQ(freed(id), c.freed) << "flags " << c.listflags;
        // Only an item the list left alone may be freed here; otherwise it would be freed twice.
        if (!c.freed)
            freeobject(p);
        if (!c.listgone)
            freeobject(x);
    }
    // Raw memory goes back with sysmem_freeptr (a leak or a double free
    // would fail under the sanitizers), and is never sent messages.
    linklist *raw = linklist_new();
    linklist_flags(raw, LINKLIST_RAWMEMORY);
    for (int i = 0; i < 3; i++)
        linklist_append(raw, sysmem_newptr(24));
    linklist_methodall(raw, gensym("poke"), nullptr);
    EXPECT_EQ(linklist_methodindex(raw, 0, gensym("poke")), nullptr);
    // The three blocks leave along different paths: one by index, two by clearing and, after a
    // further append, one with the list itself.
    linklist_deleteindex(raw, 0);
    linklist_clear(raw);
    linklist_append(raw, sysmem_newptr(8));
    freeobject(raw);
    EXPECT_TRUE(g_poked.empty());
}

TEST_F(LinklistTest, LeavingItemsAreFreedInOrderAfterTheLockIsReleased) {
    for (const Kind &kind : kKinds) {
        linklist *x = kind.make();
        for (qlong id = 1; id <= 3; id++) {
            Probe *p = probe(id);
            // With home set, each probe calls back into the list while it is being freed, which
            // works only once the list has let go of its lock.
            p->home = x;
            linklist_append(x, p);
        }
        linklist_deleteindex(x, 1);
        linklist_clear(x);
        // 2 leaves first by index, then clearing frees 1 and 3 in list order.
        EXPECT_EQ(g_freed, (std::vector<qlong>{2, 1, 3})) << kind.name;
        freeobject(x);
        // The next kind uses the same ids and compares the whole log, so it has to start empty.
        g_freed.clear();
    }
}

TEST_F(LinklistTest, ChuckFreesTheListButNotTheItems) {
    linklist *x = probes(linklist_new(), 3);
    // The pointers are collected first, as nothing can be read from the list once it is chucked.
    std::vector<void *> items;
    for (qlong i = 0; i < 3; i++)
        items.push_back(linklist_getindex(x, i));
    linklist_chuck(x);
    EXPECT_FALSE(freed(1) || freed(2) || freed(3));
    for (void *p : items)
        freeobject(p);
}

// Sorting is stable for an ordering that answers true for equal items.
TEST_F(LinklistTest, MergeSortIsStableAndMatchesStableSort) {
    // The sizes cover the empty list, a single item, small odd and even counts, and longer lists
    // that need several rounds of merging.
    for (qlong n : {0, 1, 2, 3, 7, 8, 33, 200}) {
        linklist *x = linklist_new();
        std::vector<std::pair<qlong, qlong>> expect;
        for (qlong i = 0; i < n; i++) {
            // The keys run 0 4 3 2 1 0 4 and so on. With only five values, longer lists hold many
            // equal keys, and without those stability could not be tested.
            qlong key = (i * 7919) % 5;
            linklist_append(x, probe(i, key));
            expect.emplace_back(key, i);
        }
        // Compares keys alone, so pairs with equal keys keep their ids in the order of insertion,
        // just as the list is expected to.
        std::stable_sort(expect.begin(), expect.end(),
                         [](auto &a, auto &b) { return a.first < b.first; });
        linklist_sort(x, key_ascending);
        std::vector<qlong> want;
        for (auto &kv : expect)
            want.push_back(kv.second);
        EXPECT_EQ(ids(x), want) << n;
        EXPECT_EQ(linklist_issorted(x, key_ascending), 1);
        // The list stays whole in both directions.
        void *out = nullptr;
        linklist_last(x, &out);
        qlong back = 0;
        // Stepping back from the tail must meet exactly n items, which shows that the backward
        // links were rebuilt along with the forward ones.
        while (out) {
            back++;
            linklist_prev(x, out, &out);
        }
        EXPECT_EQ(back, n);
        freeobject(x);
    }
}

// Answers false for equal keys, unlike key_ascending.
qlong key_less(void *a, void *b) {
    return static_cast<Probe *>(a)->key < static_cast<Probe *>(b)->key;
}

TEST_F(LinklistTest, StrictOrderingPutsEqualItemsOfLaterRunsFirst) {
    linklist *x = linklist_new();
    linklist_append(x, probe(1, 5));
    linklist_append(x, probe(2, 5));
    linklist_append(x, probe(3, 1));
    // 1 and 2 share key 5. Asked whether 1 may stand before 2, the ordering says no, so 2 is
    // placed first and the result is 3 2 1.
    linklist_sort(x, key_less);
    EXPECT_EQ(ids(x), (std::vector<qlong>{3, 2, 1}));
    freeobject(x);
}

TEST_F(LinklistTest, RotateMovesEndsAroundWithoutReducingN) {
    struct Case {
        qlong size, n;
        std::vector<qlong> want;
    };
    // A positive n brings the tail to the head n times, a negative one sends the head to the tail.
    // For three items 4 is a full turn plus one, giving 3 1 2; -5 is a full turn plus two steps
    // the other way and ends at 3 1 2 as well.
    const Case cases[] = {
        {3, 1, {3, 1, 2}}, {3, -1, {2, 3, 1}}, {3, 3, {1, 2, 3}},
        {3, 4, {3, 1, 2}}, {3, -5, {3, 1, 2}}, {3, 0, {1, 2, 3}},
        {1, 1, {1}},       {0, 2, {}},         {4, 2, {3, 4, 1, 2}},
    };
    for (const Case &c : cases) {
        linklist *x = probes(linklist_new(), c.size);
        linklist_rotate(x, c.n);
        EXPECT_EQ(ids(x), c.want) << c.size << " by " << c.n;
        void *out = nullptr;
        linklist_last(x, &out);
        // An empty list has no last item to compare with.
        if (c.size) {
            EXPECT_EQ(static_cast<Probe *>(out)->id, c.want.back());
        }
        freeobject(x);
    }
}

TEST_F(LinklistTest, ShuffleKeepsEveryItem) {
    linklist *x = probes(linklist_new(), 20);
    linklist_shuffle(x);
    std::vector<qlong> got = ids(x);
    // The shuffled order cannot be predicted, so only the set of items is checked, by sorting the
    // ids.
    std::sort(got.begin(), got.end());
    std::vector<qlong> want(20);
    for (qlong i = 0; i < 20; i++)
        want[i] = i + 1;
    EXPECT_EQ(got, want);
    freeobject(x);
}

// Walks -------------------------------------------------------------------

struct WalkLog {
    linklist *list;
    std::vector<qlong> visited;
    std::function<void(Probe *)> during;
};

// The id is logged before during runs, and p is not touched afterwards, because during may free
// the probe.
qlong log_visit(void *item, void *data) {
    auto *log = static_cast<WalkLog *>(data);
    auto *p = static_cast<Probe *>(item);
    log->visited.push_back(p->id);
    if (log->during)
        log->during(p);
    return 0;
}

TEST_F(LinklistTest, RemovingTheVisitedItemFreesItAtOnceAndTheWalkGoesOn) {
    linklist *x = probes(linklist_new(), 4);
    WalkLog log{x, {}, nullptr};
    log.during = [&](Probe *p) {
        if (p->id == 2) {
            // Here 0 means success, not an index: 2 stands at index 1. Since this is the element
            // being visited, it leaves at once and the count drops within the call.
            EXPECT_EQ(linklist_deleteobject(x, p), 0);
            EXPECT_TRUE(freed(2));
            EXPECT_EQ(linklist_getsize(x), 3);
        }
    };
    linklist_funall(x, log_visit, &log);
    EXPECT_EQ(log.visited, (std::vector<qlong>{1, 2, 3, 4}));
    EXPECT_EQ(ids(x), (std::vector<qlong>{1, 3, 4}));
    freeobject(x);
}

TEST_F(LinklistTest, RemovingAnotherItemDuringAWalkIsDeferredToTheEnd) {
    linklist *x = probes(linklist_new(), 4);
    WalkLog log{x, {}, nullptr};
    log.during = [&](Probe *p) {
        if (p->id != 1)
            return;
        EXPECT_EQ(linklist_isiterating(x), 1);
        EXPECT_EQ(linklist_deleteindex(x, 2), -1); // only marked
        EXPECT_TRUE(freed(3));                     // but its item is gone now
        // The marked element keeps its place until the walk ends: the count stays 4, index 2 reads
        // as null and the last item still has index 3.
        EXPECT_EQ(linklist_getsize(x), 4);
        EXPECT_EQ(linklist_getindex(x, 2), nullptr);
        EXPECT_EQ(linklist_objptr2index(x, linklist_getindex(x, 3)), 3);
    };
    linklist_funall(x, log_visit, &log);
    EXPECT_EQ(log.visited, (std::vector<qlong>{1, 2, 4}));
    EXPECT_EQ(linklist_isiterating(x), 0);
    EXPECT_EQ(ids(x), (std::vector<qlong>{1, 2, 4}));
    freeobject(x);
}

TEST_F(LinklistTest, ClearDuringAWalkFreesWhatItMarked) {
    linklist *x = probes(linklist_new(), 5);
    WalkLog log{x, {}, nullptr};
    log.during = [&](Probe *p) {
        if (p->id == 2) {
            linklist_clear(x);
            // Unlike a single deferred removal, clearing shows a count of 0 right away, even with
            // a walk under way.
            EXPECT_EQ(linklist_getsize(x), 0);
            for (qlong id = 1; id <= 5; id++)
                EXPECT_TRUE(freed(id)) << id;
            linklist_append(x, probe(9));
        }
    };
    linklist_funall(x, log_visit, &log);
    // The walk does not step into the freed elements nor the new one; the
    // marked elements are freed when it ends (else the leak check fails).
    EXPECT_EQ(log.visited, (std::vector<qlong>{1, 2}));
    EXPECT_EQ(ids(x), (std::vector<qlong>{9}));
    freeobject(x);
}

TEST_F(LinklistTest, NestedWalksNeverStepOntoAnElementAnotherWalkFreed) {
    // The inner walk frees its own visited element, which is the element
    // the outer walk goes on to; the outer walk must step past it.
    linklist *x = probes(linklist_new(), 4);
    // While the outer walk stands on 1, the inner one reaches 2 and removes it. Being the inner
    // walk's own visited element, it goes at once.
    WalkLog inner{x, {}, nullptr};
    inner.during = [&](Probe *p) {
        if (p->id == 2)
            linklist_deleteobject(x, p);
    };
    WalkLog outer{x, {}, nullptr};
    outer.during = [&](Probe *p) {
        if (p->id == 1)
            linklist_funall(x, log_visit, &inner);
        if (p->id == 3) // the outer walk's own element is exempt from the inner
            linklist_deleteobject(x, p);
    };
    linklist_funall(x, log_visit, &outer);
    EXPECT_EQ(inner.visited, (std::vector<qlong>{1, 2, 3, 4}));
    EXPECT_EQ(outer.visited, (std::vector<qlong>{1, 3, 4}));
    EXPECT_EQ(ids(x), (std::vector<qlong>{1, 4}));

    // An inner walk cannot free the element the outer walk is visiting.
    linklist *y = probes(linklist_new(), 3);
    // Used to recognise the element by address, so that the nested walk starts only from the outer
    // walk's first call.
    Probe *first = static_cast<Probe *>(linklist_getindex(y, 0));
    WalkLog killer{y, {}, nullptr};
    killer.during = [&](Probe *p) {
        if (p->id == 1) {
            // Both walks stand on this element, so the removal is only marked and answers -1.
            EXPECT_EQ(linklist_deleteindex(y, 0), -1) << "outer still visits it";
        }
    };
    WalkLog host{y, {}, nullptr};
    host.during = [&](Probe *p) {
        if (p == first) {
            linklist_funall(y, log_visit, &killer);
            // The inner walk has ended, but the outer one has not, so the marked element still
            // counts. It is unlinked after the outer walk, leaving 2 3.
            EXPECT_EQ(linklist_getsize(y), 3);
        }
    };
    linklist_funall(y, log_visit, &host);
    EXPECT_EQ(host.visited, (std::vector<qlong>{1, 2, 3}));
    EXPECT_EQ(ids(y), (std::vector<qlong>{2, 3}));
    freeobject(x);
    freeobject(y);
}

// A nonzero answer ends a breaking walk. The id is stored first, so the item that stops the walk
// is logged too.
qlong stop_at_three(void *item, void *data) {
    static_cast<std::vector<qlong> *>(data)->push_back(static_cast<Probe *>(item)->id);
    return static_cast<Probe *>(item)->id == 3;
}

// The spelled-out forms, for callers without variable argument lists:
// each word reaches its own parameter, in list order, and lists of data
// hear nothing.
TEST_F(LinklistTest, TheSpelledOutMethodCallsPassEveryWordInPlace) {
    linklist *x = probes(linklist_new(), 3);
    void *w[8];
    // Each word is different, 0x100, 0x201, 0x302 up to 0x807, so a dropped or exchanged argument
    // shows up in the comparison.
    for (int i = 0; i < 8; i++)
        w[i] = reinterpret_cast<void *>(std::uintptr_t(0x100 * (i + 1) + i));
    // The call by index takes seven words, the call to all items eight, so there is one expected
    // list for each.
    const std::vector<void *> all(w, w + 8), seven(w, w + 7);

    EXPECT_EQ(linklist_methodall_imp(x, gensym("words"), w[0], w[1], w[2], w[3], w[4], w[5], w[6],
                                     w[7]),
              0);
    ASSERT_EQ(g_words.size(), 3u);
    for (qlong i = 0; i < 3; i++) {
        EXPECT_EQ(g_words[size_t(i)].first, i + 1);
        EXPECT_EQ(g_words[size_t(i)].second, all);
    }

    g_words.clear();
    EXPECT_EQ(linklist_methodindex_imp(x, 1, gensym("words"), w[0], w[1], w[2], w[3], w[4], w[5],
                                       w[6]),
              linklist_getindex(x, 1)) << "the method's own result";
    ASSERT_EQ(g_words.size(), 1u);
    EXPECT_EQ(g_words[0].first, 2);
    // The method still logs eight parameters, but the call by index passed only seven. The last
    // one has no defined value and is cut off before comparing.
    g_words[0].second.resize(7);
    EXPECT_EQ(g_words[0].second, seven);

    g_words.clear();
    EXPECT_EQ(linklist_methodindex_imp(x, 5, gensym("words"), w[0], w[1], w[2], w[3], w[4], w[5],
                                       w[6]),
              nullptr);
    EXPECT_EQ(linklist_methodall_imp(nullptr, gensym("words"), w[0], w[1], w[2], w[3], w[4], w[5],
                                     w[6], w[7]),
              0);
    // Marked as data, the items are no longer treated as objects, so neither form may send them
    // anything.
    linklist_flags(x, LINKLIST_DATA);
    linklist_methodall_imp(x, gensym("words"), w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    EXPECT_EQ(linklist_methodindex_imp(x, 0, gensym("words"), w[0], w[1], w[2], w[3], w[4], w[5],
                                       w[6]),
              nullptr);
    EXPECT_TRUE(g_words.empty());
    // Ownership has to be restored before the list is freed, or the three probes would leak.
    linklist_flags(x, 0);
    freeobject(x);
}

TEST_F(LinklistTest, FunallBreakMethodallAndIndexCalls) {
    linklist *x = probes(linklist_new(), 4);
    std::vector<qlong> seen;
    EXPECT_EQ(linklist_funall_break(x, stop_at_three, &seen), 1);
    EXPECT_EQ(seen, (std::vector<qlong>{1, 2, 3}));
    seen.clear();
    linklist_deleteindex(x, 2);
    // With 3 deleted nothing stops the walk, so it runs to the end and answers 0.
    EXPECT_EQ(linklist_funall_break(x, stop_at_three, &seen), 0);

    linklist_methodall(x, gensym("poke"), reinterpret_cast<void *>(10), nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, reinterpret_cast<void *>(5));
    // The message reaches the remaining items in list order, each with the same first argument.
    EXPECT_EQ(g_poked, (std::vector<std::pair<qlong, qlong>>{{1, 10}, {2, 10}, {4, 10}}));
    EXPECT_EQ(g_lastarg, reinterpret_cast<void *>(5));
    linklist_methodindex(x, 1, gensym("poke"), reinterpret_cast<void *>(7), nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_poked.back(), (std::pair<qlong, qlong>{2, 7}));
    EXPECT_EQ(linklist_methodindex(x, 9, gensym("poke")), nullptr);
    linklist_flags(x, LINKLIST_DATA);
    size_t before = g_poked.size();
    linklist_methodall(x, gensym("poke"), nullptr);
    EXPECT_EQ(g_poked.size(), before);
    // Gives the items back to the list, which must free them at the end of the test.
    linklist_flags(x, 0);

    seen.clear();
    // Index 2 now holds 4, because 3 was deleted above.
    EXPECT_EQ(linklist_funindex(x, 2, stop_at_three, &seen), 0);
    EXPECT_EQ(seen, (std::vector<qlong>{4}));
    EXPECT_EQ(linklist_funindex(x, 7, stop_at_three, &seen), 0);
    freeobject(x);
}

TEST_F(LinklistTest, PruneRemovesMatchesWithOrWithoutFreeing) {
    linklist *x = probes(linklist_new(), 6);
    // The odd items are kept by pointer, since pruning with the chuck flag takes them out without
    // freeing them.
    std::vector<void *> odd;
    for (qlong i = 0; i < 6; i += 2)
        odd.push_back(linklist_getindex(x, i));
    linklist_prune(x, key_odd, nullptr, LINKLIST_PRUNE_CHUCK);
    EXPECT_EQ(ids(x), (std::vector<qlong>{2, 4, 6}));
    EXPECT_FALSE(freed(1) || freed(3) || freed(5));
    // Without the chuck flag a matching item is freed as well as removed.
    linklist_prune(x, key_is, reinterpret_cast<void *>(4), 0);
    EXPECT_EQ(ids(x), (std::vector<qlong>{2, 6}));
    EXPECT_TRUE(freed(4));
    for (void *p : odd)
        freeobject(p);
    freeobject(x);
}

TEST_F(LinklistTest, ReadonlyTogglingMakesTheLockWhenNeeded) {
    linklist *x = linklist_new_readonly(1);
    // A read-only list carries no lock, yet already records which type it will need. Leaving the
    // read-only state creates it.
    EXPECT_EQ(x->l_lock, nullptr);
    EXPECT_EQ(x->l_locktype, LINKLIST_LOCK_MUTEX);
    linklist_readonly(x, 0);
    EXPECT_NE(x->l_lock, nullptr);
    probes(x, 2);
    // Going back to read-only with items inside must leave the contents readable and the list able
    // to free them.
    linklist_readonly(x, 1);
    EXPECT_EQ(linklist_getsize(x), 2);
    freeobject(x);
}

TEST_F(LinklistTest, OperationsAreMessagesToo) {
    linklist *x = linklist_new();
    Probe *p = probe(1);
    object_method(x, gensym("append"), p);
    // A message returns its result as a pointer-sized word, so a count has to be cast back to a
    // number.
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(x, gensym("getsize"))), 1);
    EXPECT_EQ(object_method(x, gensym("getindex"), reinterpret_cast<void *>(0)), p);
    WalkLog log{x, {}, nullptr};
    // The walk's function travels as an untyped pointer argument, followed by its data.
    object_method(x, gensym("funallsafe"), reinterpret_cast<void *>(log_visit), &log);
    EXPECT_EQ(log.visited, (std::vector<qlong>{1}));
    object_method(x, gensym("clear"));
    EXPECT_TRUE(freed(1));
    object_free(x);
}

// Threads ------------------------------------------------------------------

class LinklistThreads : public LinklistTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(LinklistThreads, ConcurrentAppendsWalksAndRemovals) {
    linklist *x = GetParam().make();
    constexpr int kThreads = 6, kEach = 300;
    std::atomic<qlong> visits{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++) {
                // Thread t uses the ids from t * 1000 on. As i stays below 300, the ranges do not
                // overlap.
                Probe *p = probe(t * 1000 + i);
                linklist_append(x, p);
                if (i % 50 == 0)
                    linklist_funall(
                        x,
                        [](void *, void *v) -> qlong {
                            // The callback only counts and does not look into the item, which
                            // another thread may be removing at that moment.
                            static_cast<std::atomic<qlong> *>(v)->fetch_add(1);
                            return 0;
                        },
                        &visits);
                if (i % 3 == 0) {
                    // Each thread deletes only probes it appended itself, so the item must be
                    // found, even if a walk elsewhere defers unlinking its element.
                    EXPECT_EQ(linklist_deleteobject(x, p), 0);
                }
            }
        });
    }
    for (auto &th : threads)
        th.join();
    // Of 300 appends per thread the 100 with i divisible by 3 are deleted again, leaving 6 * 200 =
    // 1200. The count is exact because all walks, and with them the deferred removals, are over.
    EXPECT_EQ(linklist_getsize(x), kThreads * (kEach - kEach / 3));
    // How many items each walk meets depends on timing, so no exact number can be expected.
    EXPECT_GT(visits.load(), 0);
    freeobject(x);
}

// Takes only the mutex and read-write lists, as the other two kinds have no lock to protect them
// between threads.
INSTANTIATE_TEST_SUITE_P(LockedKinds, LinklistThreads, ::testing::Values(kKinds[0], kKinds[1]),
                         kind_name);

// Walk A pauses on element 1 (its next is 2); on another thread walk B
// visits 2 and frees it. A must go on with 3, never touching freed 2.
TEST_F(LinklistTest, AConcurrentWalkNeverStepsOntoAnElementFreedByAnother) {
    for (const Kind &kind : {kKinds[0], kKinds[1]}) {
        linklist *x = probes(kind.make(), 3);
        // A promise can be fulfilled only once, so each lock kind needs its own pair.
        std::promise<void> paused, resume;
        std::shared_future<void> go = resume.get_future().share();
        WalkLog a{x, {}, nullptr};
        a.during = [&](Probe *p) {
            if (p->id == 1) {
                paused.set_value();
                go.wait();
            }
        };
        std::thread walker([&] { linklist_funall(x, log_visit, &a); });
        // B may start only when A is known to be inside its call on 1 and has not yet moved on to
        // 2.
        paused.get_future().wait();
        WalkLog b{x, {}, nullptr};
        b.during = [&](Probe *p) {
            if (p->id == 2) {
                // The answer is the index 1, not -1: A is still walking, but it visits 1, so B is
                // the only walk standing on 2.
                EXPECT_EQ(linklist_deleteindex(x, 1), 1) << "its own element goes at once";
            }
        };
        linklist_funall(x, log_visit, &b);
        EXPECT_TRUE(freed(2));
        // A is released only after B has finished, so 2 is certainly gone when A takes its next
        // step.
        resume.set_value();
        walker.join();
        EXPECT_EQ(a.visited, (std::vector<qlong>{1, 3})) << kind.name;
        EXPECT_EQ(ids(x), (std::vector<qlong>{1, 3}));
        freeobject(x);
        // The log is cleared because the next kind reuses ids 1 to 3. The list is freed before the
        // lock is taken, since freeing a probe takes g_lock too and would otherwise deadlock.
        std::lock_guard<std::mutex> hold(g_lock);
        g_freed.clear();
    }
}

} // namespace
