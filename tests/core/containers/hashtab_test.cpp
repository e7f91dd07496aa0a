/*
 * Tests the hashtab container: storing and finding values, which values it frees, walks over it,
 * notices about changes, printed statistics and use from several threads. Values are mostly Probe
 * objects, which write their id to a global list when freed and log the messages they are sent,
 * while an observer logs the notices. The tests read those logs back to judge what the table did.
 * The logs are shared and guarded by g_lock, so the lock must not be held while calling anything
 * that frees a Probe or sends a notice. A value that the table does not own has to be freed by the
 * test.
 */
#include "core/classes/class_record.h"
#include "core/containers/container_notify.h"
#include "core/containers/hashtab_internal.h"

#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Values that tell when they are freed and what they are sent.
struct Probe {
    // The object header comes first, so that a Probe pointer can also be used as a pointer to its
    // object.
    object ob;
    qlong id;
};

// Guards the four logs below. It is not recursive, so code that holds it must not trigger
// probe_free, the message handlers or observe.
std::mutex g_lock;
std::vector<qlong> g_freed;
std::vector<std::pair<qlong, void *>> g_poked;
std::vector<std::vector<void *>> g_words; // every argument of each "words"

// Runs when a Probe is freed and records the id, which stays readable after the object is gone.
// The concurrent store test reaches this from several threads at once, hence the lock.
void probe_free(Probe *p) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_freed.push_back(p->id);
}

void *probe_poke(Probe *p, void *a1) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_poked.emplace_back(p->id, a1);
    return nullptr;
}

// Keeps the seven arguments in the order they arrived, so a test can detect one that was lost or
// swapped.
void *probe_words(Probe *, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6, void *a7) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_words.push_back({a1, a2, a3, a4, a5, a6, a7});
    return nullptr;
}

qorclass *probe_class() {
    // The initialiser of a function-local static runs once even when threads arrive together,
    // which matters because the last test makes probes from several threads.
    static qorclass *c = [] {
        qorclass *k =
            class_new("htprobe", nullptr, qor::as_method(probe_free), sizeof(Probe), nullptr, 0);
        class_addmethod(k, qor::as_method(probe_poke), "poke", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(probe_words), "words", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

Probe *probe(qlong id) {
    auto *p = static_cast<Probe *>(object_alloc(probe_class()));
    // The id is how the logs identify a probe, so a test gives a different number to each probe it
    // wants to tell apart.
    p->id = id;
    return p;
}

// Searches the log and never touches the probe, so it can be asked about an object that no longer
// exists.
bool freed(qlong id) {
    std::lock_guard<std::mutex> hold(g_lock);
    return std::find(g_freed.begin(), g_freed.end(), id) != g_freed.end();
}

// The same text gives the same symbol pointer, so a key can be written out again at each use
// instead of being kept in a variable.
symbol *key(const std::string &text) { return gensym(text.c_str()); }

struct Notice {
    void *sender;
    std::string message;
    void *data;
};
std::vector<Notice> g_notices;

// Copies the message name and keeps the sender only as an address, so a notice can be examined
// after the table that sent it is gone.
void observe(void *sender, symbol *message, void *data) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_notices.push_back({sender, message->name, data});
}

// Filters by sender, because the observer is not tied to one table. The names come back in the
// order they were sent.
std::vector<std::string> heard(void *sender) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<std::string> out;
    for (const Notice &n : g_notices)
        if (n.sender == sender)
            out.push_back(n.message);
    return out;
}

class HashtabTest : public ::testing::Test {
protected:
    // Ids are reused from test to test, so an old entry in g_freed would make a new probe look
    // freed. g_words is not reset here; the test that uses it clears it itself.
    void SetUp() override {
        std::lock_guard<std::mutex> hold(g_lock);
        g_freed.clear();
        g_poked.clear();
        g_notices.clear();
    }
    // Removes the observer even when a test has failed, so that later tests start without one.
    void TearDown() override { qor::container_notify_observe(nullptr); }
};

TEST_F(HashtabTest, SlotCountsAreOddAndDefaultTo59) {
    // Zero and negative requests give 59, an odd request is kept, and an even one goes up by one,
    // as 10 to 11 and 2 to 3.
    const std::pair<qlong, qlong> cases[] = {{0, 59}, {-5, 59}, {10, 11}, {7, 7}, {1, 1}, {2, 3}};
    for (auto [asked, got] : cases) {
        hashtab *x = hashtab_new(asked);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->t_slotcount, got) << asked;
        EXPECT_EQ(hashtab_getsize(x), 0);
        freeobject(x);
    }
}

TEST_F(HashtabTest, StoreAndLookUpEveryWay) {
    hashtab *x = hashtab_new(3); // few slots: buckets hold several keys
    Probe *p = probe(1);
    EXPECT_EQ(hashtab_store(x, key("a"), p), 0);
    EXPECT_EQ(hashtab_storelong(x, key("n"), -42), 0);
    EXPECT_EQ(hashtab_storesym(x, key("s"), key("text")), 0);
    EXPECT_EQ(hashtab_store(x, nullptr, key("under null")), 0); // null keys use slot 0
    EXPECT_EQ(hashtab_getsize(x), 4);

    // Starts as a non-null value, so the checks below show that the lookup really writes its
    // result.
    void *value = reinterpret_cast<void *>(1);
    EXPECT_EQ(hashtab_lookup(x, key("a"), &value), 0);
    EXPECT_EQ(value, p);
    // A miss also overwrites the output: value held p from the lookup before and must now be null.
    EXPECT_EQ(hashtab_lookup(x, key("absent"), &value), -1);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(hashtab_lookup(x, key("a"), nullptr), -1);
    EXPECT_EQ(hashtab_lookup(nullptr, key("a"), &value), -1);
    EXPECT_EQ(hashtab_lookup(x, nullptr, &value), 0);
    EXPECT_EQ(value, key("under null"));

    qlong n = 7;
    EXPECT_EQ(hashtab_lookuplong(x, key("n"), &n), 0);
    EXPECT_EQ(n, -42);
    EXPECT_EQ(hashtab_lookuplong(x, key("absent"), &n), -1);
    // The long variant behaves the same on a miss and writes 0, so the return code is what
    // separates a missing key from a stored zero.
    EXPECT_EQ(n, 0);
    symbol *s = nullptr;
    EXPECT_EQ(hashtab_lookupsym(x, key("s"), &s), 0);
    EXPECT_EQ(s, key("text"));
    hashtab_entry *entry = nullptr;
    EXPECT_EQ(hashtab_lookupentry(x, key("a"), &entry), 0);
    EXPECT_EQ(entry->e_key, key("a"));
    // An entry records the table that holds it. The tests that take entries out of a table check
    // that this link is cleared and set again.
    EXPECT_EQ(entry->e_owner, x);
    qlong flags = -1;
    EXPECT_EQ(hashtab_lookupflags(x, key("s"), &value, &flags), 0);
    // storesym was given no flags, so the data flag comes from the call itself. It is what keeps
    // the table from freeing the symbol.
    EXPECT_EQ(flags, HASHTAB_DATA);
    EXPECT_EQ(hashtab_lookupflags(x, key("s"), &value, nullptr), -1);
    EXPECT_EQ(hashtab_getkeyflags(x, key("n")), HASHTAB_DATA);
    // A missing key answers 0, the same as an entry without flags, so this call can't be used to
    // test whether a key is present.
    EXPECT_EQ(hashtab_getkeyflags(x, key("absent")), 0);
    freeobject(x);
    EXPECT_TRUE(freed(1)); // the long and the symbols were left alone
}

// Replacing a value: what becomes of the old one.
TEST_F(HashtabTest, ReplacingAValueFreesTheOldOneOnlyWhenOwned) {
    struct Case {
        const char *what;
        qlong tableflags;
        qerr (*store)(hashtab *, void *, void *);
        bool oldfreed;
    };
    // These wrappers capture nothing, so they convert to the plain function pointer in Case and
    // give the three store calls one signature.
    auto plain = [](hashtab *x, void *k, void *v) { return hashtab_store(x, k, v); };
    auto safe = [](hashtab *x, void *k, void *v) { return hashtab_store_safe(x, k, v); };
    auto reference = [](hashtab *x, void *k, void *v) {
        return hashtab_storeflags(x, k, v, HASHTAB_REFERENCE);
    };
    const Case cases[] = {
        {"store", 0, plain, true},
        {"store_safe", 0, safe, false},
        {"store into a reference table", HASHTAB_REFERENCE, plain, false},
        {"store into a data table", HASHTAB_DATA, plain, false},
        {"store over a reference entry", 0, reference, false},
    };
    qlong id = 0;
    for (const Case &c : cases) {
        hashtab *x = hashtab_new(0);
        hashtab_flags(x, c.tableflags);
        // Two new ids are drawn per case, 1 and 2, then 3 and 4, because g_freed grows over the
        // whole loop and a reused id would already be in it.
        qlong firstid = ++id, secondid = ++id;
        Probe *first = probe(firstid);
        Probe *second = probe(secondid);
        c.store(x, key("k"), first);
        c.store(x, key("k"), second);
        EXPECT_EQ(freed(firstid), c.oldfreed) << c.what;
        EXPECT_EQ(hashtab_getsize(x), 1) << c.what;
        void *value = nullptr;
        hashtab_lookup(x, key("k"), &value);
        EXPECT_EQ(value, second) << c.what;
        freeobject(x);
        // A first value that survived the replacement no longer belongs to any table, so the test
        // frees it.
        if (!c.oldfreed)
            freeobject(first);
        // Whether freeing the table also freed the second value depends on the flags of the case,
        // so the log decides whether it still has to be freed.
        if (!freed(secondid))
            freeobject(second);
    }
}

TEST_F(HashtabTest, StoringTheValueAKeyAlreadyHoldsKeepsIt) {
    hashtab *x = hashtab_new(0);
    Probe *p = probe(1);
    hashtab_store(x, key("k"), p);
    // The old and the new value are the same object here. Freeing the old one as in a normal
    // replacement would leave the table with a dead pointer.
    hashtab_store(x, key("k"), p);
    EXPECT_FALSE(freed(1));
    void *value = nullptr;
    hashtab_lookup(x, key("k"), &value);
    EXPECT_EQ(value, p);
    // Reads the header to confirm that the object is still alive and not merely absent from the
    // log.
    EXPECT_EQ(p->ob.o_magic, OBJECT_MAGIC);
    freeobject(x); // freed exactly once (a second free would fail under the sanitizers)
    EXPECT_TRUE(freed(1));
}

TEST_F(HashtabTest, RawMemoryValuesGoBackAsBlocks) {
    // The blocks have no object header, so they can't be released as objects. The table flag
    // covers the replaced, the deleted and the remaining block, while the second table sets the
    // flag for a single key.
    hashtab *raw = hashtab_new(0);
    hashtab_flags(raw, HASHTAB_RAWMEMORY);
    hashtab_store(raw, key("a"), sysmem_newptr(16));
    hashtab_store(raw, key("a"), sysmem_newptr(16)); // replaces: first block freed
    hashtab_store(raw, key("b"), sysmem_newptr(16));
    hashtab_delete(raw, key("b"));
    hashtab *perkey = hashtab_new(0);
    hashtab_storeflags(perkey, key("c"), sysmem_newptr(16), HASHTAB_RAWMEMORY);
    freeobject(raw);
    freeobject(perkey); // the leak check fails if any block stays
}

TEST_F(HashtabTest, DuplicateFlagAddsASecondEntryThatLookupsDoNotSee) {
    hashtab *x = hashtab_new(0);
    hashtab_storelong(x, key("k"), 1);
    // Without the duplicate flag this store would replace the value 1. With it a second entry is
    // added behind the first, and a lookup stops at the first one.
    EXPECT_EQ(hashtab_storeflags(x, key("k"), reinterpret_cast<void *>(2),
                                 HASHTAB_DUPLICATE | HASHTAB_DATA),
              0);
    EXPECT_EQ(hashtab_getsize(x), 2);
    qlong n = 0;
    hashtab_lookuplong(x, key("k"), &n);
    EXPECT_EQ(n, 1);
    qlong count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(x, &count, &keys);
    // The keys are listed per entry, so the same key appears twice.
    EXPECT_EQ(count, 2);
    sysmem_freeptr(keys);
    // Removes just the first of the two entries, after which a lookup reaches the second one and
    // its value 2.
    hashtab_delete(x, key("k"));
    hashtab_lookuplong(x, key("k"), &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(hashtab_getkeyflags(x, key("k")), HASHTAB_DATA); // the flag itself is not kept
    freeobject(x);
}

TEST_F(HashtabTest, OwnershipPerKeyAndPerTable) {
    hashtab *x = hashtab_new(0);
    Probe *owned = probe(1), *held = probe(2), *later = probe(3);
    hashtab_store(x, key("owned"), owned);
    hashtab_storeflags(x, key("held"), held, HASHTAB_REFERENCE);
    hashtab_store(x, key("later"), later);
    // Flags can be changed after the store. This value went in as owned and is now plain data, so
    // the delete below leaves it alive.
    EXPECT_EQ(hashtab_keyflags(x, key("later"), HASHTAB_DATA), 0);
    EXPECT_EQ(hashtab_keyflags(x, key("absent"), HASHTAB_DATA), -1);
    EXPECT_EQ(hashtab_delete(x, key("owned")), 0);
    EXPECT_EQ(hashtab_delete(x, key("held")), 0);
    EXPECT_EQ(hashtab_delete(x, key("later")), 0);
    EXPECT_EQ(hashtab_delete(x, key("later")), -1);
    EXPECT_TRUE(freed(1));
    EXPECT_FALSE(freed(2) || freed(3));

    Probe *kept = probe(4);
    hashtab_store(x, key("kept"), kept);
    // Unlike delete, chuckkey takes the entry out without freeing the value, although this one was
    // stored as owned.
    EXPECT_EQ(hashtab_chuckkey(x, key("kept")), 0);
    EXPECT_EQ(hashtab_chuckkey(x, key("kept")), -1);
    EXPECT_FALSE(freed(4));
    EXPECT_EQ(hashtab_getsize(x), 0);

    // A table of references frees none of its values, however it ends.
    hashtab *refs = hashtab_new(0);
    hashtab_flags(refs, HASHTAB_REFERENCE);
    EXPECT_EQ(hashtab_getflags(refs), HASHTAB_REFERENCE);
    // Reuses probes that survived the deletes above. The three ways out are tried in turn:
    // deleting a key, clearing the table and freeing it.
    hashtab_store(refs, key("a"), held);
    hashtab_store(refs, key("b"), later);
    hashtab_delete(refs, key("a"));
    hashtab_clear(refs);
    EXPECT_EQ(hashtab_getsize(refs), 0);
    hashtab_store(refs, key("c"), kept);
    freeobject(refs);
    EXPECT_FALSE(freed(2) || freed(3) || freed(4));
    // None of these three was freed by a table, so the test is their last holder.
    for (Probe *p : {held, later, kept})
        freeobject(p);
    freeobject(x);
}

TEST_F(HashtabTest, ChuckKeepsEveryValueAndTellsTwice) {
    qor::container_notify_observe(observe);
    hashtab *x = hashtab_new(5);
    Probe *a = probe(1), *b = probe(2);
    hashtab_store(x, key("a"), a);
    hashtab_store(x, key("b"), b);
    // Answers -1 even though it does its work, so the result says nothing about success.
    EXPECT_EQ(hashtab_chuck(x), -1);
    EXPECT_FALSE(freed(1) || freed(2));
    // After the chuck, x serves only as an address to match in the log and must not be read
    // through. The chuck sends the same notice twice and none for the single entries.
    EXPECT_EQ(heard(x), (std::vector<std::string>{"hashtab_entry_new", "hashtab_entry_new",
                                                  "hashtab_free", "hashtab_free"}));
    freeobject(a);
    freeobject(b);
}

// A table emptied for reuse hands its entries out whole, and another
// table (or the same) takes them back under their keys.
TEST_F(HashtabTest, TakenEntriesKeepTheirValuesAndAreAdoptedBackUnderTheirKeys) {
    hashtab *x = hashtab_new(3);
    Probe *a = probe(1), *b = probe(2), *c = probe(3), *held = probe(4);
    hashtab_store(x, key("a"), a);
    hashtab_store(x, key("b"), b);
    hashtab_store(x, key("c"), c); // three keys in three slots: some share one
    hashtab_storeflags(x, key("held"), held, HASHTAB_REFERENCE);
    std::vector<hashtab_entry *> taken;
    // The callback has to be a plain function pointer, so the vector it fills is passed through
    // the void pointer.
    qor::ht_take_entries(
        x,
        [](hashtab_entry *e, void *out) {
            static_cast<std::vector<hashtab_entry *> *>(out)->push_back(e);
        },
        &taken);
    EXPECT_EQ(hashtab_getsize(x), 0);
    void *found = nullptr;
    EXPECT_EQ(hashtab_lookup(x, key("a"), &found), -1);
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_FALSE(freed(1) || freed(2) || freed(3) || freed(4)) << "entries and values live on";
    // An entry that has been taken out belongs to no table, and whoever took it must free it or
    // have it adopted.
    for (hashtab_entry *e : taken)
        EXPECT_EQ(e->e_owner, nullptr);

    hashtab *y = hashtab_new(0);
    // Sends the entry for "a" back to the table it came from and the other three to y, which is
    // why y ends up with a size of 3.
    for (hashtab_entry *e : taken)
        EXPECT_TRUE(qor::ht_adopt_entry(e->e_key == key("a") ? x : y, e));
    EXPECT_EQ(hashtab_lookup(x, key("a"), &found), 0);
    EXPECT_EQ(found, a);
    EXPECT_EQ(hashtab_getsize(y), 3);
    EXPECT_EQ(hashtab_lookup(y, key("c"), &found), 0);
    EXPECT_EQ(found, c);
    hashtab_entry *entry = nullptr;
    ASSERT_EQ(hashtab_lookupentry(y, key("b"), &entry), 0);
    EXPECT_EQ(entry->e_owner, y);

    // A key already held refuses the entry and keeps its own value.
    hashtab_entry *second = hashtab_entry_new(key("a"), probe(5));
    EXPECT_FALSE(qor::ht_adopt_entry(x, second));
    EXPECT_EQ(hashtab_lookup(x, key("a"), &found), 0);
    EXPECT_EQ(found, a);
    EXPECT_FALSE(freed(5));
    freeobject(second);
    EXPECT_TRUE(freed(5)) << "an entry nobody adopted frees its value";

    // Ownership goes with the entry: the reference stays unfreed.
    freeobject(y);
    // The entry for "held" was stored by reference and kept that flag through the take and the
    // adoption, so y frees 2 and 3 but not 4.
    EXPECT_TRUE(freed(2) && freed(3));
    EXPECT_FALSE(freed(4));
    freeobject(x);
    EXPECT_TRUE(freed(1));
    freeobject(held);
}

// A walk of the table that empties it meets no freed element, and every
// entry comes out once.
TEST_F(HashtabTest, EntriesTakenFromInsideAWalkOfTheTableComeOutOnce) {
    // Twelve keys in three slots put several entries in at least one bucket, so the walk is inside
    // a list when the table is emptied.
    hashtab *x = hashtab_new(3);
    for (qlong i = 0; i < 12; i++)
        hashtab_store(x, key("k" + std::to_string(i)), probe(i));
    struct Walk {
        hashtab *table;
        std::vector<hashtab_entry *> taken;
        int visits = 0;
    } walk{x, {}, 0};
    hashtab_funall(
        x,
        [](void *, void *w) -> qlong {
            auto *walk = static_cast<Walk *>(w);
            // Empties the table on the first visit, while the walk stands on one of the entries
            // being taken. Returning 0 afterwards lets the walk go on, which is the part under
            // test.
            if (walk->visits++ == 0)
                qor::ht_take_entries(
                    walk->table,
                    [](hashtab_entry *e, void *out) {
                        static_cast<std::vector<hashtab_entry *> *>(out)->push_back(e);
                    },
                    &walk->taken);
            return 0;
        },
        &walk);
    EXPECT_EQ(hashtab_getsize(x), 0);
    ASSERT_EQ(walk.taken.size(), 12u);
    std::vector<symbol *> keys;
    for (hashtab_entry *e : walk.taken)
        keys.push_back(static_cast<symbol *>(e->e_key));
    std::sort(keys.begin(), keys.end());
    // After sorting, equal keys would be neighbours, and unique would return a position before the
    // end if it found a pair.
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
    EXPECT_FALSE(freed(0));
    // Nobody adopted these entries, so freeing them here also frees the probes they own.
    for (hashtab_entry *e : walk.taken)
        freeobject(e);
    EXPECT_TRUE(freed(0) && freed(11));
    freeobject(x);
}

// Emptied in a table of references, entries still free nothing they hold.
TEST_F(HashtabTest, TakenEntriesOfATableOfReferencesStillHoldThemByReference) {
    hashtab *x = hashtab_new(0);
    hashtab_flags(x, HASHTAB_REFERENCE);
    Probe *p = probe(1);
    hashtab_store(x, key("p"), p);
    hashtab_entry *taken = nullptr;
    qor::ht_take_entries(
        x, [](hashtab_entry *e, void *out) { *static_cast<hashtab_entry **>(out) = e; }, &taken);
    ASSERT_NE(taken, nullptr);
    // The table goes first on purpose. When the entry is freed it can no longer ask the table for
    // its flags, so it must carry the reference flag itself.
    freeobject(x);
    freeobject(taken);
    EXPECT_FALSE(freed(1));
    freeobject(p);
}

TEST_F(HashtabTest, NotificationsAndTheirSilencingFlag) {
    qor::container_notify_observe(observe);
    hashtab *x = hashtab_new(0);
    hashtab_storelong(x, key("a"), 1);
    hashtab_delete(x, key("a"));
    hashtab_storelong(x, key("b"), 1);
    hashtab_chuckkey(x, key("b"));
    hashtab_storelong(x, key("c"), 1);
    hashtab_clear(x);
    // Deleting and chucking a key both announce hashtab_entry_free, whereas clearing sends one
    // hashtab_free for the table and nothing for the entry it drops.
    EXPECT_EQ(heard(x), (std::vector<std::string>{"hashtab_entry_new", "hashtab_entry_free",
                                                  "hashtab_entry_new", "hashtab_entry_free",
                                                  "hashtab_entry_new", "hashtab_free"}));
    {
        // The inner scope releases the lock before the next store, since observe takes the same
        // lock and would otherwise block for ever.
        std::lock_guard<std::mutex> hold(g_lock);
        EXPECT_EQ(g_notices[0].data, key("a")); // the key rides along
        g_notices.clear();
    }
    // The entry's flag silences that entry; the table's flag silences all.
    hashtab_storeflags(x, key("quiet"), nullptr, HASHTAB_SILENT | HASHTAB_DATA);
    hashtab_delete(x, key("quiet"));
    EXPECT_TRUE(heard(x).empty());
    // From here on the stores carry no silent flag of their own, so silence comes from the table.
    // It also covers the notice for freeing the table.
    hashtab_flags(x, HASHTAB_SILENT);
    hashtab_storelong(x, key("a"), 1);
    hashtab_delete(x, key("a"));
    hashtab_storelong(x, key("b"), 1);
    freeobject(x);
    EXPECT_TRUE(heard(x).empty());
}

TEST_F(HashtabTest, GetkeysFillsTheCallersArrayOrAllocatesOne) {
    hashtab *x = hashtab_new(0);
    // Starts at 5 so that the check for 0 shows the call resetting it.
    qlong count = 5;
    symbol **keys = nullptr;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0); // empty: count 0, keys null
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keys, nullptr);
    for (const char *k : {"a", "b", "c", "d", "e"})
        hashtab_storelong(x, key(k), 1);

    // Zero with a null pointer asks for a new array, which the test frees after reading it.
    count = 0;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);
    ASSERT_EQ(count, 5);
    std::vector<std::string> names;
    for (qlong i = 0; i < count; i++)
        names.push_back(keys[i]->name);
    // Keys come back in an order set by the slots, not by when they were stored, so they are
    // sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    sysmem_freeptr(keys);

    symbol *mine[2] = {};
    keys = mine;
    // Room for 2 of the 5 keys: the call fills the caller's array, stops there and still answers
    // 0.
    count = 2;
    EXPECT_EQ(hashtab_getkeys(x, &count, &keys), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(keys, mine);
    EXPECT_NE(mine[1], nullptr);

    count = 0;
    // A null table counts as empty and succeeds with a count of 0, while a null count pointer is
    // an error.
    EXPECT_EQ(hashtab_getkeys(nullptr, &count, &keys), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(hashtab_getkeys(x, nullptr, &keys), -1);
    freeobject(x);
}

qlong count_entry(void *entry, void *data) {
    // Checks that the walk hands over a live entry object and not the value stored in it.
    EXPECT_EQ(static_cast<hashtab_entry *>(entry)->e_ob.o_magic, OBJECT_MAGIC);
    ++*static_cast<qlong *>(data);
    return 0;
}
qlong collect_value(void *value, void *data) {
    // Treats the value as a Probe without checking, so the table must hold nothing else when this
    // is used.
    static_cast<std::vector<qlong> *>(data)->push_back(static_cast<Probe *>(value)->id);
    return 0;
}
qlong entry_key_order(void *a, void *b) {
    // Answers nonzero when the first key sorts before the second or equals it. Building a
    // std::string makes this a comparison of text and not of pointers.
    return std::string(static_cast<symbol *>(static_cast<hashtab_entry *>(a)->e_key)->name) <=
           static_cast<symbol *>(static_cast<hashtab_entry *>(b)->e_key)->name;
}
qlong collect_key(void *entry, void *data) {
    static_cast<std::vector<std::string> *>(data)->push_back(
        static_cast<symbol *>(static_cast<hashtab_entry *>(entry)->e_key)->name);
    return 0;
}
qlong id_is(void *value, void *data) {
    // The wanted id travels in the bits of the data pointer. The null test comes first, so that an
    // entry without a value does not match and is not read.
    return value && static_cast<Probe *>(value)->id == reinterpret_cast<qlong>(data);
}

TEST_F(HashtabTest, WalksReachEntriesValuesAndObjects) {
    hashtab *x = hashtab_new(7);
    for (qlong i = 1; i <= 4; i++)
        hashtab_store(x, key("p" + std::to_string(i)), probe(i));
    hashtab_storelong(x, key("number"), 12); // not an object: walks of values skip it
    hashtab_storeflags(x, key("ref"), probe(5), HASHTAB_DATA);

    qlong entries = 0;
    EXPECT_EQ(hashtab_funall(x, count_entry, &entries), 0);
    // Counts the four owned probes, the number and the value held as data.
    EXPECT_EQ(entries, 6);

    std::vector<std::string> sorted;
    EXPECT_EQ(hashtab_funall_sorted(x, collect_key, &sorted, entry_key_order), 0);
    EXPECT_EQ(sorted, (std::vector<std::string>{"number", "p1", "p2", "p3", "p4", "ref"}));

    // Has to go before the walk over the values, because collect_value reads what it is given as a
    // Probe and 12 is not an address of one.
    hashtab_chuckkey(x, key("number"));
    std::vector<qlong> values;
    hashtab_objfunall(x, collect_value, &values);
    std::sort(values.begin(), values.end());
    // The probe held as data is included here, in contrast to methodall below, which passes it
    // over.
    EXPECT_EQ(values, (std::vector<qlong>{1, 2, 3, 4, 5}));

    // methodall skips values held as data (flag 2 or 4).
    hashtab_methodall(x, gensym("poke"), reinterpret_cast<void *>(9), nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
    EXPECT_EQ(g_poked.size(), 4u);
    for (auto &[id, arg] : g_poked) {
        EXPECT_NE(id, 5);
        EXPECT_EQ(arg, reinterpret_cast<void *>(9));
    }

    // The spelled-out form hands each of its seven words over in place.
    void *w[7];
    // Gives 0x100, 0x201 and so on up to 0x706. All seven differ, so arguments that change places
    // can't go unnoticed.
    for (int i = 0; i < 7; i++)
        w[i] = reinterpret_cast<void *>(std::uintptr_t(0x100 * (i + 1) + i));
    g_words.clear();
    EXPECT_EQ(hashtab_methodall_imp(x, gensym("words"), w[0], w[1], w[2], w[3], w[4], w[5], w[6]),
              0);
    // One row of seven for each of the four probes not held as data.
    EXPECT_EQ(g_words, std::vector<std::vector<void *>>(4, std::vector<void *>(w, w + 7)));
    EXPECT_EQ(hashtab_methodall_imp(nullptr, gensym("words"), w[0], w[1], w[2], w[3], w[4], w[5],
                                    w[6]),
              QERR_GENERIC);

    void *found = nullptr;
    EXPECT_EQ(hashtab_findfirst(x, &found, id_is, reinterpret_cast<void *>(3)), 0);
    EXPECT_EQ(static_cast<Probe *>(found)->id, 3);
    EXPECT_EQ(hashtab_findfirst(x, &found, id_is, reinterpret_cast<void *>(99)), -1);
    // A failed search also clears the output, which still held probe 3.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(hashtab_findfirst(x, nullptr, id_is, nullptr), -1);

    // Passing null as the list asks for a new one. Chucking it afterwards discards the list
    // without freeing the values, which the table still holds.
    linklist *list = hashtab_tolinklist(x, nullptr);
    EXPECT_EQ(linklist_getsize(list), 5);
    linklist_chuck(list);
    linklist *entrylist = hashtab_entriestolinklist(x, nullptr);
    EXPECT_EQ(linklist_getsize(entrylist), 5);
    linklist_chuck(entrylist);
    hashtab *empty = hashtab_new(0);
    EXPECT_EQ(hashtab_tolinklist(empty, nullptr), nullptr);
    freeobject(empty);

    Probe *five = nullptr;
    // The pointer is fetched while the table still exists. The table won't free this probe, and
    // without the pointer the test could not do so either.
    hashtab_lookup(x, key("ref"), reinterpret_cast<void **>(&five));
    freeobject(x);
    EXPECT_TRUE(freed(1) && freed(4));
    EXPECT_FALSE(freed(5));
    freeobject(five);
}

TEST_F(HashtabTest, DeletingDuringAWalkIsSafe) {
    hashtab *x = hashtab_new(1); // one bucket: every key in one list
    for (qlong i = 1; i <= 5; i++)
        hashtab_store(x, key("k" + std::to_string(i)), probe(i));
    struct Walk {
        hashtab *table;
        std::vector<qlong> seen;
    } walk{x, {}};
    hashtab_funall(
        x,
        [](void *e, void *data) -> qlong {
            auto *w = static_cast<Walk *>(data);
            auto *entry = static_cast<hashtab_entry *>(e);
            qlong id = static_cast<Probe *>(entry->e_value)->id;
            // The id is read and noted before any deletion, because deleting the entry frees both
            // the entry and its value.
            w->seen.push_back(id);
            if (id == 2) {
                hashtab_delete(w->table, entry->e_key); // its own entry
                hashtab_delete(w->table, key("k4"));    // one still ahead
            }
            return 0;
        },
        &walk);
    // The visits follow the order of storing. 4 is missing because it was deleted before the walk
    // got there, and 5 shows that the walk survived losing its current entry.
    EXPECT_EQ(walk.seen, (std::vector<qlong>{1, 2, 3, 5}));
    EXPECT_TRUE(freed(2) && freed(4));
    EXPECT_EQ(hashtab_getsize(x), 3);
    freeobject(x);
}

TEST_F(HashtabTest, PrintPostsTheStatistics) {
    qor::test::PostCapture capture;
    hashtab *x = hashtab_new(3);
    hashtab_print(x);
    // With no filled slot the average would divide by zero; the table reports 0 instead.
    EXPECT_TRUE(capture.contains("average entries per non-empty slot is 0.000000"));
    capture.clear();
    hashtab_storelong(x, nullptr, 1);
    // Null keys go to slot 0, and the duplicate flag makes this a second entry instead of a
    // replacement. Two entries in one filled slot give both the average and the maximum of 2.
    hashtab_storeflags(x, nullptr, nullptr, HASHTAB_DUPLICATE);
    hashtab_print(x);
    EXPECT_TRUE(capture.contains("slot[0] contains 2 entries"));
    EXPECT_TRUE(capture.contains("total size is 2 entries"));
    EXPECT_TRUE(capture.contains("using 1 out of 3 slots"));
    EXPECT_TRUE(capture.contains("average entries per non-empty slot is 2.000000"));
    EXPECT_TRUE(capture.contains("maximum entries in a slot is 2"));
    freeobject(x);
}

TEST_F(HashtabTest, ReadonlyReachesEveryBucketNowAndLater) {
    hashtab *x = hashtab_new(3);
    hashtab_storelong(x, nullptr, 1); // slot 0
    hashtab_readonly(x, 1);
    // This slot had no bucket when the table was made read-only, so its new list must take over
    // the setting when it is created.
    hashtab_storelong(x, reinterpret_cast<void *>(1), 1); // slot 1, made read-only
    for (qlong i = 0; i < 2; i++)
        EXPECT_EQ(x->t_slots[i]->l_readonly, 1) << i;
    hashtab_readonly(x, 0);
    EXPECT_EQ(x->t_slots[1]->l_readonly, 0);
    // A list that can be changed again needs its lock, including this one, which was created while
    // the table was read-only.
    EXPECT_NE(x->t_slots[1]->l_lock, nullptr);
    freeobject(x);
}

// Takes the place of the function that makes entries and fails each time, which lets a test reach
// the failure path without running out of memory.
hashtab_entry *no_entry(void *, void *) { return nullptr; }

TEST_F(HashtabTest, AStoreWithoutAnEntryAnswersMinusOneAndChangesNothing) {
    qor::container_notify_observe(observe);
    hashtab *x = hashtab_new(0);
    hashtab_storelong(x, key("a"), 1);
    // The maker is shared by all tables, so the previous one is kept and put back before the test
    // goes on.
    qor::EntryMaker previous = qor::ht_entry_maker(no_entry);
    EXPECT_EQ(hashtab_store(x, key("b"), nullptr), -1);
    // The key exists, but a duplicate needs an entry of its own and so fails like a store under a
    // new key.
    EXPECT_EQ(hashtab_storeflags(x, key("a"), nullptr, HASHTAB_DUPLICATE), -1);
    EXPECT_EQ(hashtab_storelong(x, key("a"), 2), 0); // replacing needs no entry
    qor::ht_entry_maker(previous);
    EXPECT_EQ(hashtab_getsize(x), 1);
    void *value = nullptr;
    EXPECT_EQ(hashtab_lookup(x, key("b"), &value), -1);
    // The first store of "a" and its replacement each sent a notice, while the two failed stores
    // sent none.
    EXPECT_EQ(heard(x).size(), 2u); // the two stores that happened
    EXPECT_EQ(hashtab_store(nullptr, key("a"), nullptr), -1);
    freeobject(x);
}

TEST_F(HashtabTest, OperationsAreMessagesToo) {
    hashtab *x = hashtab_new(0);
    Probe *p = probe(1);
    EXPECT_EQ(object_method(x, gensym("class_hashtab")), reinterpret_cast<void *>(1));
    object_method(x, gensym("store"), key("k"), p);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(x, gensym("getsize"))), 1);
    void *value = nullptr;
    object_method(x, gensym("lookup"), key("k"), &value);
    EXPECT_EQ(value, p);
    object_method(x, gensym("delete"), key("k"));
    // Deleting by message frees an owned value just as the direct call does.
    EXPECT_TRUE(freed(1));
    object_free(x);
}

// Threads ------------------------------------------------------------------

TEST_F(HashtabTest, ConcurrentStoresIntoFreshSlotsLoseNothing) {
    // Rounds of threads released together onto a new table: the first
    // stores into each empty slot race to make its bucket.
    constexpr int kThreads = 8, kKeys = 64;
    for (int round = 0; round < 20; round++) {
        hashtab *x = hashtab_new(5);
        // Each thread counts itself in and spins until all eight have arrived, so that their first
        // stores fall as close together as possible.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; t++) {
            // The thread number is captured by value because the loop goes on changing t. The rest
            // is captured by reference, which holds because the threads are joined before those
            // variables go away.
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) {
                }
                // The keys are i * 8 + t + 1, so thread 0 uses 1, 9, 17 and thread 7 ends at 63 *
                // 8 + 8 = 512. No two threads share a key and none is null, so the size must come
                // to 512.
                for (int i = 0; i < kKeys; i++)
                    hashtab_storelong(x, reinterpret_cast<void *>(uintptr_t(i * kThreads + t + 1)),
                                      i);
            });
        }
        for (auto &th : threads)
            th.join();
        ASSERT_EQ(hashtab_getsize(x), kThreads * kKeys) << round;
        freeobject(x); // a bucket lost in the race would show as a leak
    }
}

TEST_F(HashtabTest, ConcurrentStoresOfOneKeyLeaveOneEntryAndFreeEveryReplacedValue) {
    hashtab *x = hashtab_new(3);
    constexpr int kThreads = 6, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            // The ids run from 0 to 1199 without repeats. All stores use one key, so each store
            // after the first replaces a value that the table owns.
            for (int i = 0; i < kEach; i++)
                hashtab_store(x, key("shared"), probe(t * kEach + i));
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(hashtab_getsize(x), 1);
    freeobject(x);
    // Taken after the table is freed, because that frees the last probe and probe_free needs the
    // same lock. The 1199 replaced values and the last one make 1200 frees.
    std::lock_guard<std::mutex> hold(g_lock);
    EXPECT_EQ(g_freed.size(), size_t(kThreads * kEach));
}

} // namespace
