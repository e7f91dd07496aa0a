/*
** tests/objects/dictionary/dictobj_keypath_test.cpp
** Key paths walked with and without creating, indexed steps that fail
** instead of writing into the parent, final indexes in any base, and the
** silence of "contains" kept to its own call on two threads.
*/
#include "objects/dictionary/dictobj_record.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using qor::test::PostCapture;

// {"a": {"b": {"c": 1}}, "list": [1, {"x": 2}, 3], "n": 5}
dictionary *sample() {
    // The three keys at the top level are counted by the path test, so adding one here changes the
    // counts expected there.
    dictionary *d = dictionary_fromjson(R"({"a": {"b": {"c": 1}}, "list": [1, {"x": 2}, 3], "n": 5})");
    EXPECT_NE(d, nullptr);
    return d;
}

atom key_atom(const char *s) {
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// One path with its outcome. The fields holder, key and index are compared only when ok is true,
// and an index of -1 means the path ended without one.
struct PathCase {
    const char *path;
    bool create;
    bool ok;
    const char *holder; // the key the dictionary reached holds, or ""
    const char *key;
    qlong index;
};

TEST(DictobjKeyPath, PathsResolveCreateOrFailWithOneMessage) {
    // A step must lead to a dictionary: "list[1]::x" works because element 1 is {"x": 2}, while
    // "list[0]" is a number. A final index is only parsed and not checked against the value, so
    // "x[010]" gives 8 although there is no x, and "a::b::c[2]" gives 2 although c is a single
    // number.
    const PathCase cases[] = {
        {"n", false, true, "n", "n", -1},
        {"a::b::c", false, true, "c", "c", -1},
        {"list[1]::x", false, true, "x", "x", -1},
        {"x[010]", false, true, "", "x", 8},           // a C literal: octal
        {"x[0x10]", false, true, "", "x", 16},
        {"a::b::c[2]", false, true, "c", "c", 2},
        {"missing::c", false, false, "", "", -1},
        {"list[0]::x", false, false, "", "", -1},      // element 0 is no dictionary
        {"list[5]::x", true, false, "", "", -1},       // beyond the value: nothing made
        {"n[0]::x", true, false, "", "", -1},
        {"made::deeper::k", true, true, "", "k", -1},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.path);
        // A new sample for each case, because a creating walk changes the dictionary it is given.
        dictionary *d = sample();
        PostCapture posts;
        dictionary *at = nullptr;
        symbol *key = nullptr;
        qlong index = -1;
        const atom k = key_atom(c.path);
        const qerr err = dictobj_key_parse(nullptr, d, &k, c.create, &at, &key, &index);
        EXPECT_EQ(err == QERR_NONE, c.ok);
        if (c.ok) {
            EXPECT_EQ(key, gensym(c.key));
            EXPECT_EQ(index, c.index);
            if (c.holder[0])
                EXPECT_TRUE(dictionary_hasentry(at, gensym(c.holder)));
            EXPECT_EQ(posts.count("cannot access values"), 0u);
        } else {
            // Exactly one line: the failing step reports once, and the call does not add a second
            // message on its way out.
            EXPECT_EQ(posts.count("cannot access values"), 1u);
        }
        // A failed indexed step writes nothing anywhere.
        EXPECT_FALSE(dictionary_hasentry(d, gensym("x")));
        EXPECT_FALSE(dictionary_hasentry(d, gensym("list[5]")));
        // The creating case adds only "made" at the top, which makes 4. "deeper" lies inside it
        // and the final key k is not created, which is why that case names no holder.
        EXPECT_EQ(dictionary_getentrycount(d), c.create && c.ok ? 4 : 3);
        object_free(d);
    }
}

TEST(DictobjKeyPath, CreateMakesEachMissingStepAndReplacesAPlainValue) {
    dictionary *d = dictionary_new();
    PostCapture posts;
    dictionary *at = nullptr;
    symbol *key = nullptr;
    atom k = key_atom("a::b::c");
    // Without creating, the walk stops at the first missing step and the message names a, not b or
    // c. The second call then starts from a dictionary that is still empty.
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &at, &key, nullptr), QERR_GENERIC);
    EXPECT_TRUE(posts.contains("no dictionary named a, cannot access values"));
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 1, &at, &key, nullptr), QERR_NONE);
    EXPECT_EQ(key, gensym("c"));
    object *a = nullptr, *b = nullptr;
    // Walks the same two steps by hand to show that the dictionary returned is the one stored
    // under b and not a detached copy.
    ASSERT_EQ(dictionary_getdictionary(d, gensym("a"), &a), QERR_NONE);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(a), gensym("b"), &b), QERR_NONE);
    EXPECT_EQ(reinterpret_cast<dictionary *>(b), at);

    // A plain value in the way becomes a dictionary under the same key.
    dictionary_appendlong(d, gensym("v"), 3);
    k = key_atom("v::w");
    // The 3 stored under v is lost here: creating replaces whatever plain value stands in the way
    // of the path.
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 1, &at, &key, nullptr), QERR_NONE);
    EXPECT_TRUE(dictionary_entryisdictionary(d, gensym("v")));
    object_free(d);
}

TEST(DictobjKeyPath, KeysAreSymbolsLongsOrStrings) {
    dictionary *d = dictionary_new();
    dictionary *at = nullptr;
    symbol *key = nullptr;
    atom k;
    atom_setlong(&k, 42);
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &at, &key, nullptr), QERR_NONE);
    // A whole number is turned into its text and used as the key.
    EXPECT_EQ(key, gensym("42"));
    stringobj *s = string_new("p::q");
    atom_setobj(&k, s);
    // The text of a string object is parsed as a path like a symbol, so p is created and q is left
    // as the key.
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 1, &at, &key, nullptr), QERR_NONE);
    EXPECT_EQ(key, gensym("q"));
    atom_setfloat(&k, 1.5);
    // A float is refused even when creating is allowed.
    EXPECT_EQ(dictobj_key_parse(nullptr, d, &k, 1, &at, &key, nullptr), QERR_GENERIC);
    object_free(s);
    object_free(d);
}

// One thread walks a missing path silently while the other does so aloud on the same dictionary.
// If the silence were a shared switch, some "loud" lines would be lost or some "gone" lines
// posted. Neither walk creates anything, so the dictionary stays empty throughout.
TEST(DictobjKeyPath, ContainsOnOneThreadNeverSilencesAnother) {
    dictionary *d = dictionary_new();
    PostCapture posts;
    constexpr int kRounds = 300;
    std::thread quiet([&] {
        for (int i = 0; i < kRounds; i++) {
            dictionary *at = nullptr;
            symbol *key = nullptr;
            atom k = key_atom("gone::k");
            // The last argument asks for silence for this call only, which the plain
            // dictobj_key_parse does not offer.
            qor::dictobj::key_parse(nullptr, d, &k, false, &at, &key, nullptr, true);
        }
    });
    for (int i = 0; i < kRounds; i++) {
        dictionary *at = nullptr;
        symbol *key = nullptr;
        atom k = key_atom("loud::k");
        dictobj_key_parse(nullptr, d, &k, 0, &at, &key, nullptr);
    }
    // Joined before counting, so the counts cover all 300 rounds of both threads and d is no
    // longer in use when it is freed.
    quiet.join();
    EXPECT_EQ(posts.count("no dictionary named loud"), size_t(kRounds));
    EXPECT_EQ(posts.count("no dictionary named gone"), 0u);
    object_free(d);
}

} // namespace
