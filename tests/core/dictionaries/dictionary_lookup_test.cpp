// The atom getters read plain values without a lock; these tests hold them
// to what the table says after every kind of change, under write-backs from
// notifications, out of memory, and writers on other threads.
#include "core/containers/container_notify.h"
#include "core/dictionaries/dictionary_internal.h"
#include "core/json_fake.h"
#include "core/memory/alloc_failure.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Equal texts give the same symbol pointer, which is why keys and message names can be compared
// with == below.
symbol *S(const std::string &text) { return gensym(text.c_str()); }

// What the getters say about a key: "absent", or "<type>:<text>".
std::string read_back(dictionary *d, symbol *key) {
    atom a;
    if (dictionary_getatom(d, key, &a) != 0) {
        // Both getters are asked about the key each time and must agree on whether it exists.
        EXPECT_EQ(dictionary_hasentry(d, key), 0) << key->name;
        return "absent";
    }
    EXPECT_EQ(dictionary_hasentry(d, key), 1) << key->name;
    switch (a.a_type) {
    case ATOM_LONG:
        return "long:" + std::to_string(a.a_w.w_long);
    case ATOM_FLOAT:
        // std::to_string writes six decimals, so 2.5 reads as "float:2.500000" in the table of
        // changes.
        return "float:" + std::to_string(a.a_w.w_float);
    case ATOM_SYM:
        return std::string("sym:") + a.a_w.w_sym->name;
    default:
        return "type:" + std::to_string(a.a_type);
    }
}

// One row of the table: apply starts from an empty dictionary. The lambdas convert to plain
// function pointers only because they capture nothing, so a new row has to reach everything
// through d, S or globals.
struct Change {
    const char *what;
    void (*apply)(dictionary *d);
    const char *expected; // read_back of "k" afterwards
};

TEST(DictionaryLookup, ReadsFollowEveryKindOfChange) {
    const Change changes[] = {
        {"new key", [](dictionary *d) { dictionary_appendlong(d, S("k"), 7); }, "long:7"},
        {"long replaced by float",
         [](dictionary *d) {
             dictionary_appendlong(d, S("k"), 7);
             dictionary_appendfloat(d, S("k"), 2.5);
         },
         "float:2.500000"},
        {"float replaced by symbol",
         [](dictionary *d) {
             dictionary_appendfloat(d, S("k"), 2.5);
             dictionary_appendsym(d, S("k"), S("word"));
         },
         "sym:word"},
        {"symbol replaced by string, read as a symbol",
         [](dictionary *d) {
             dictionary_appendsym(d, S("k"), S("word"));
             // The string is expected back as ATOM_SYM, so the getters have to turn a stored
             // string into a symbol when it is read.
             dictionary_appendstring(d, S("k"), "text");
         },
         "sym:text"},
        {"string replaced by long",
         [](dictionary *d) {
             dictionary_appendstring(d, S("k"), "text");
             dictionary_appendlong(d, S("k"), 3);
         },
         "long:3"},
        {"deleted",
         [](dictionary *d) {
             dictionary_appendlong(d, S("k"), 7);
             dictionary_deleteentry(d, S("k"));
         },
         "absent"},
        {"chucked",
         [](dictionary *d) {
             dictionary_appendlong(d, S("k"), 7);
             dictionary_chuckentry(d, S("k"));
         },
         "absent"},
        {"deleted and stored again",
         [](dictionary *d) {
             dictionary_appendlong(d, S("k"), 7);
             dictionary_deleteentry(d, S("k"));
             dictionary_appendlong(d, S("k"), 8);
         },
         "long:8"},
        {"cleared",
         [](dictionary *d) {
             dictionary_appendlong(d, S("k"), 7);
             dictionary_clear(d);
         },
         "absent"},
        {"cloned over from a table of another size",
         [](dictionary *d) {
             dictionary *src = dictionary_new_hashsize(1999);
             dictionary_appendlong(src, S("k"), 9);
             dictionary_appendlong(d, S("k"), 1);
             dictionary_appendlong(d, S("gone"), 1);
             dictionary_clone_to_existing(src, d);
             // The source is gone before the read, so the 9 must be held by d itself.
             object_free(src);
         },
         "long:9"},
        {"replaced by parsed text",
         [](dictionary *d) {
             dictionary_appendlong(d, S("k"), 1);
             qor::test::FakeJson::install();
             // The fake ignores the text it is given and always hands back a dictionary with k =
             // 4. The "{}" passed below therefore has no influence on the result.
             qor::test::FakeJson::parse = [](const char *, atom *out) -> qerr {
                 dictionary *parsed = dictionary_new();
                 dictionary_appendlong(parsed, S("k"), 4);
                 atom_setobj(out, parsed);
                 return 0;
             };
             dictionary_deserializeblob(d, 2, "{}");
             // The hook is shared by the whole program, so it is cleared before other tests can
             // run into it.
             qor::test::FakeJson::parse = nullptr;
         },
         "long:4"},
        {"changed through the atom getatoms hands out",
         [](dictionary *d) {
             dictionary_appendlong(d, S("k"), 7);
             qlong count = 0;
             atom *atoms = nullptr;
             ASSERT_EQ(dictionary_getatoms(d, S("k"), &count, &atoms), 0);
             ASSERT_EQ(count, 1);
             // This writes straight into the stored atom without telling the dictionary. The
             // getters must see 70, so they cannot answer from a copy made when 7 was stored.
             atom_setlong(atoms, 70);
         },
         "long:70"},
        {"read-only, then stored and deleted",
         [](dictionary *d) {
             dictionary_readonly(d, 1);
             // Stores made after the read-only call still take effect here: k reads back as 5.
             dictionary_appendlong(d, S("k"), 5);
             dictionary_appendlong(d, S("other"), 6);
             dictionary_deleteentry(d, S("other"));
         },
         "long:5"},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        dictionary *d = dictionary_new();
        change.apply(d);
        EXPECT_EQ(read_back(d, S("k")), change.expected);
        EXPECT_EQ(read_back(d, S("never stored")), "absent");
        object_free(d);
    }
}

// A client that writes back when it hears of a key has the last word.
dictionary *g_written;
// Limits the observer to one write-back per reset. Its own store sends notifications for the same
// key, and without this count it would call itself again and again.
std::atomic<int> g_writebacks{0};

TEST(DictionaryLookup, WriteBacksFromNotificationsAreSeen) {
    dictionary *d = dictionary_new();
    g_written = d;
    g_writebacks = 0;
    qor::container_notify_observe([](void *sender, symbol *message, void *data) {
        // The count is tested last, so only notifications for this table and this key use it up.
        // The first of them lets the observer act, whatever its message is.
        if (sender != g_written->d_table || data != S("k") || g_writebacks++ > 0)
            return;
        if (message == S("hashtab_entry_new"))
            dictionary_appendlong(g_written, S("k"), 99);
        else if (message == S("hashtab_entry_free"))
            dictionary_appendlong(g_written, S("k"), 98); // the key is still there then
    });
    // The store puts 1, the notification then puts 99, and the outer call must not write its own
    // value again afterwards.
    dictionary_appendlong(d, S("k"), 1); // a new key
    EXPECT_EQ(read_back(d, S("k")), "long:99");

    g_writebacks = 0;
    // The observer stores 98 while the key is being removed, yet the deletion must still win.
    dictionary_deleteentry(d, S("k"));
    EXPECT_EQ(read_back(d, S("k")), "absent");

    // The deletion has already used up the count, so this store is not answered and k really
    // starts at 1.
    dictionary_appendlong(d, S("k"), 1);
    g_writebacks = 0;
    // Reading 99 means that the first notification for a replaced value is the one for a new
    // entry. A free notification arriving first would have written 98 and silenced the rest.
    dictionary_appendlong(d, S("k"), 2); // a value replaced
    EXPECT_EQ(read_back(d, S("k")), "long:99");
    // The observer reads g_written, so it has to be removed before the dictionary is freed;
    // otherwise it would be left with a dangling pointer.
    qor::container_notify_observe(nullptr);
    object_free(d);
}

// Many keys coming and going (the index grows, and keys move back when a
// neighbour leaves), checked against a model after every round.
TEST(DictionaryLookup, ManyKeysComingAndGoingMatchAModel) {
    // With 600 possible keys, a size of 7 is far too small and 4099 leaves plenty of room.
    for (qlong slots : {0, 7, 4099}) {
        SCOPED_TRACE(slots);
        dictionary *d = dictionary_new_hashsize(slots);
        std::map<int, qlong> model;
        // The fixed seed gives each table size the same sequence of steps and makes a failure
        // repeatable.
        std::mt19937 random(1234);
        for (int round = 0; round < 30; round++) {
            for (int step = 0; step < 200; step++) {
                int k = static_cast<int>(random() % 600);
                symbol *key = S("key" + std::to_string(k));
                if (random() % 3 == 0) {
                    // Many of these keys are not stored at that moment. Deleting must succeed
                    // exactly when the model had the key too.
                    EXPECT_EQ(dictionary_deleteentry(d, key) == 0, model.erase(k) == 1);
                } else {
                    qlong v = static_cast<qlong>(random() % 100000);
                    ASSERT_EQ(dictionary_appendlong(d, key, v), 0);
                    model[k] = v;
                }
            }
            // Goes over all 600 possible keys, not just the model's, so that a deleted key that
            // still answers is noticed.
            for (int k = 0; k < 600; k++) {
                auto found = model.find(k);
                std::string expected =
                    found == model.end() ? "absent" : "long:" + std::to_string(found->second);
                ASSERT_EQ(read_back(d, S("key" + std::to_string(k))), expected) << k;
            }
        }
        EXPECT_EQ(dictionary_getentrycount(d), static_cast<qlong>(model.size()));
        object_free(d);
    }
}

// Whichever allocation runs out, what was stored reads back and what was
// not stays absent.
TEST(DictionaryLookup, OutOfMemoryLosesNothingThatWasStored) {
    for (qlong after = 0; after < 200; after += 3) {
        SCOPED_TRACE(after);
        dictionary *d = dictionary_new();
        if (!d)
            continue;
        // Armed only after the dictionary exists, so the failure falls among the stores. Each pass
        // moves it three allocations further along, from 0 up to 198.
        qor::alloc_fail_next(2, after);
        // Remembers what each store reported. A reported failure must leave the key absent, and a
        // reported success must leave it readable.
        std::vector<bool> stored(60);
        for (int k = 0; k < 60; k++)
            stored[k] = dictionary_appendlong(d, S("m" + std::to_string(k)), k) == 0;
        qor::alloc_fail_next(0);
        for (int k = 0; k < 60; k++)
            EXPECT_EQ(read_back(d, S("m" + std::to_string(k))),
                      stored[k] ? "long:" + std::to_string(k) : "absent")
                << k;
        // A dictionary that has been through a failed allocation must still accept new keys.
        ASSERT_EQ(dictionary_appendlong(d, S("after"), 1), 0);
        EXPECT_EQ(read_back(d, S("after")), "long:1");
        object_free(d);
    }
}

// Readers on several threads while a writer replaces, deletes and adds:
// every read gives a value some store put there, or absent for the keys
// that come and go; never a torn or stale-after-delete value.
TEST(DictionaryLookup, ReadersBesideAWriterSeeOnlyStoredValues) {
    constexpr int kKeys = 64, kReaders = 3, kRounds = 3000;
    dictionary *d = dictionary_new();
    // All 64 keys are stored before the readers start, so an even key that is missing later cannot
    // simply be one that had not been added yet.
    for (int k = 0; k < kKeys; k++)
        dictionary_appendlong(d, S("c" + std::to_string(k)), qlong(k) << 32);
    std::atomic<bool> done{false};
    // The readers only count mistakes here; the verdict is given once, after they have been
    // joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; t++)
        readers.emplace_back([&, t] {
            // Each reader starts at a different key, 0, 1 or 2, and then walks round all of them.
            unsigned n = t;
            while (!done.load()) {
                int k = static_cast<int>(n++ % kKeys);
                atom a;
                // Values of key k always carry k in their high half; the
                // odd keys come and go, the even ones stay.
                if (dictionary_getatom(d, S("c" + std::to_string(k)), &a) != 0) {
                    if (k % 2 == 0)
                        wrong++;
                    continue;
                }
                // Type and value are judged together, so a type from one store combined with the
                // value of another does not pass as either kind.
                bool good = (a.a_type == ATOM_LONG && (a.a_w.w_long >> 32) == k) ||
                            (a.a_type == ATOM_SYM && a.a_w.w_sym == S("sym" + std::to_string(k)));
                if (!good)
                    wrong++;
            }
        });
    for (int round = 0; round < kRounds; round++) {
        int k = round % kKeys;
        symbol *key = S("c" + std::to_string(k));
        // Round 3 deletes key 3, and round 67 comes back to it (67 % 64 = 3) and stores it again.
        // Even keys never take this branch, which is what the readers rely on.
        if (k % 2 && round % 3 == 0)
            dictionary_deleteentry(d, key);
        else if (round % 5 == 0)
            dictionary_appendsym(d, key, S("sym" + std::to_string(k)));
        else
            dictionary_appendlong(d, key, (qlong(k) << 32) | round);
    }
    // The readers loop until this is set and use d and the counters by reference, so they must be
    // stopped and joined before the result is read and the dictionary freed.
    done = true;
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(wrong, 0);
    object_free(d);
}

} // namespace
