// The reading walk takes a shortcut through read-only dictionaries; these
// tests hold it to dictionary_funall's order and entries in every state a
// dictionary's order list can be in.
#include "core/dictionaries/dictionary_internal.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

symbol *S(const std::string &text) { return gensym(text.c_str()); }

qlong note_key(dictionary_entry *e, void *keys) {
    static_cast<std::vector<std::string> *>(keys)->push_back(e->e_key->name);
    return 0;
}

std::vector<std::string> by_funall(dictionary *d) {
    std::vector<std::string> keys;
    dictionary_funall(d, note_key, &keys);
    return keys;
}

std::vector<std::string> by_reading_walk(dictionary *d) {
    std::vector<std::string> keys;
    qor::dictionary_walk_reading(d, note_key, &keys);
    return keys;
}

// Keys stored out of alphabetical order, some replaced in place (which
// keeps their place), some deleted and stored again (which moves them last).
dictionary *shuffled_dictionary() {
    dictionary *d = dictionary_new_hashsize(7);
    for (int i = 0; i < 40; i++)
        dictionary_appendlong(d, S("k" + std::to_string((i * 17) % 40)), i);
    for (int i = 0; i < 40; i += 3)
        dictionary_appendfloat(d, S("k" + std::to_string(i)), i * 0.5);
    for (int i = 1; i < 40; i += 5)
        dictionary_deleteentry(d, S("k" + std::to_string(i)));
    for (int i = 1; i < 40; i += 10)
        dictionary_appendsym(d, S("k" + std::to_string(i)), S("back"));
    return d;
}

TEST(DictionaryWalk, ReadingWalkSeesWhatFunallSees) {
    struct Case {
        const char *name;
        dictionary *(*make)();
        bool readonly;
    };
    const Case cases[] = {
        {"empty, writable", [] { return dictionary_new(); }, false},
        {"empty, read-only", [] { return dictionary_new(); }, true},
        {"one entry, read-only",
         [] {
             dictionary *d = dictionary_new();
             dictionary_appendlong(d, S("only"), 1);
             return d;
         },
         true},
        {"shuffled, writable", shuffled_dictionary, false},
        {"shuffled, read-only", shuffled_dictionary, true},
        {"everything deleted, read-only",
         [] {
             dictionary *d = dictionary_new();
             dictionary_appendlong(d, S("a"), 1);
             dictionary_appendlong(d, S("b"), 2);
             dictionary_deleteentry(d, S("a"));
             dictionary_deleteentry(d, S("b"));
             return d;
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dictionary *d = c.make();
        if (c.readonly)
            dictionary_readonly(d, 1);
        std::vector<std::string> expected = by_funall(d);
        EXPECT_EQ(by_reading_walk(d), expected);
        // The walk leaves no trace: the dictionary answers as before.
        EXPECT_EQ(by_funall(d), expected);
        EXPECT_EQ(linklist_isiterating(d->d_order), 0);
        object_free(d);
    }
}

// An entry deleted by an outer walk's callback stays in the order list,
// emptied, until that walk ends; a reading walk inside must step over it.
struct Nested {
    dictionary *d;
    std::vector<std::string> inner;
    bool done;
};

qlong delete_then_read(dictionary_entry *e, void *data) {
    auto *n = static_cast<Nested *>(data);
    if (n->done || std::string(e->e_key->name) != "b")
        return 0;
    n->done = true;
    dictionary_deleteentry(n->d, S("c"));
    n->inner = by_reading_walk(n->d);
    return 0;
}

TEST(DictionaryWalk, ReadingWalkInsideAWalkSkipsEntriesThatLeft) {
    for (bool readonly : {false, true}) {
        SCOPED_TRACE(readonly ? "read-only" : "writable");
        dictionary *d = dictionary_new();
        for (const char *k : {"a", "b", "c", "d"})
            dictionary_appendlong(d, S(k), 0);
        if (readonly)
            dictionary_readonly(d, 1);
        Nested n{d, {}, false};
        dictionary_funall(d, delete_then_read, &n);
        EXPECT_EQ(n.inner, (std::vector<std::string>{"a", "b", "d"}));
        EXPECT_EQ(by_reading_walk(d), (std::vector<std::string>{"a", "b", "d"}));
        object_free(d);
    }
}

TEST(DictionaryWalk, ReadingWalkRefusesMissingArguments) {
    std::vector<std::string> keys;
    qor::dictionary_walk_reading(nullptr, note_key, &keys);
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("a"), 1);
    dictionary_readonly(d, 1);
    qor::dictionary_walk_reading(d, nullptr, &keys);
    EXPECT_TRUE(keys.empty());
    object_free(d);
}

} // namespace
