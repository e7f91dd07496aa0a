/*
** tests/objects/dictionary/dictobj_registry_test.cpp
** Dictionaries shared by name: unique names, a second dictionary under a
** taken name, a name held by another kind of object, retaining look-ups
** and releases down to the last, copies, and a paste by name that finds
** the registered dictionary through the editing controller.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/patcher_fixture.h"
#include "support/post_capture.h"

#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qor::test::PatcherTest;
using qor::test::PostCapture;

// The reference made here is the caller's to end. The tests below register the dictionary, put it
// inside another one or hand it to a call that disposes of it, so few of them free the result
// directly.
dictionary *with_value(const char *key, qlong value) {
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym(key), value);
    return d;
}

// The start value of -1 is one that no test here stores, so a look-up that writes nothing cannot
// pass for a stored number.
qlong value_of(dictionary *d, const char *key) {
    qlong v = -1;
    dictionary_getlong(d, gensym(key), &v);
    return v;
}

TEST(DictobjRegistry, NamesAreGivenKeptAndNeverDoubled) {
    // No name, or the empty one: a fresh "u" and nine digits, written back.
    for (symbol *given : {static_cast<symbol *>(nullptr), gensym("")}) {
        // The name argument works both ways: the call reads it and writes the generated symbol
        // back. Each round therefore starts from its own local copy of the given value.
        symbol *name = given;
        dictionary *d = with_value("k", 1);
        ASSERT_EQ(dictobj_register(d, &name), d);
        ASSERT_TRUE(name);
        EXPECT_EQ(std::strlen(name->name), 10u) << name->name;
        EXPECT_EQ(name->name[0], 'u');
        EXPECT_EQ(dictobj_namefromptr(d), name);
        dictobj_release(d);
        // This look-up would retain what it found, so a non-null answer here would also leave a
        // reference that nobody gives back.
        EXPECT_EQ(dictobj_findregistered_retain(name), nullptr) << "the last release ends the name";
    }

    // A taken name keeps its dictionary; the newcomer is freed (AddressSanitizer
    // would report it used or leaked).
    symbol *name = gensym("dictobj_test_taken");
    dictionary *first = with_value("k", 1);
    ASSERT_EQ(dictobj_register(first, &name), first);
    dictionary *second = with_value("k", 2);
    // The answer is the dictionary to go on with, and second must not be touched after this line.
    // The test releases first just once, at its end, so being answered here adds no reference to
    // give back.
    EXPECT_EQ(dictobj_register(second, &name), first);
    EXPECT_EQ(dictobj_namefromptr(first), name);

    // A name held by an object of another kind answers null.
    symbol *other = gensym("dictobj_test_other");
    atomarray *held = atomarray_new(0, nullptr);
    // The atomarray goes under the same "dictionary" namespace that the dictobj calls search. In
    // another namespace the two names would not clash.
    ASSERT_EQ(object_register(gensym("dictionary"), other, held), held);
    // No pointer to this dictionary is kept, so the call has to dispose of it even when it answers
    // null.
    EXPECT_EQ(dictobj_register(with_value("k", 3), &other), nullptr);
    EXPECT_EQ(dictobj_findregistered_retain(other), nullptr);
    object_free(held);

    // Null arguments and unnamed dictionaries.
    dictionary *loose = dictionary_new();
    EXPECT_EQ(dictobj_register(nullptr, &name), nullptr);
    // With a null name pointer the dictionary is not taken over: loose is still used on the next
    // line and is freed by the test itself.
    EXPECT_EQ(dictobj_register(loose, nullptr), nullptr);
    EXPECT_EQ(dictobj_namefromptr(loose), nullptr);
    EXPECT_EQ(dictobj_findregistered_retain(nullptr), nullptr);
    EXPECT_EQ(dictobj_findregistered_retain(gensym("")), nullptr);
    object_free(loose);
    dictobj_release(first);
}

// The count can be followed in numbers. Registering leaves one reference and three look-ups make
// four. The maker's release leaves three, and each round of the last loop takes one and gives back
// two, so the third round ends at zero.
TEST(DictobjRegistry, LookUpsRetainAndTheLastReleaseFrees) {
    symbol *name = gensym("dictobj_test_shared");
    dictionary *d = with_value("k", 7);
    ASSERT_EQ(dictobj_register(d, &name), d);
    std::vector<dictionary *> held;
    for (int i = 0; i < 3; i++)
        held.push_back(dictobj_findregistered_retain(name));
    for (dictionary *h : held)
        EXPECT_EQ(h, d);
    dictobj_release(d); // the maker's reference
    for (dictionary *h : held) {
        // The value is read before the releases of the round. In the last round a single held
        // reference keeps the dictionary alive at this point.
        EXPECT_EQ(value_of(d, "k"), 7) << "still held";
        EXPECT_EQ(dictobj_findregistered_retain(name), d);
        // Both releases act on the same pointer. This one pays for the look-up just above, the
        // next for the one stored in held.
        dictobj_release(d);
        dictobj_release(h);
    }
    EXPECT_EQ(dictobj_findregistered_retain(name), nullptr);
}

TEST(DictobjRegistry, ACloneIsADeepUnregisteredCopy) {
    symbol *name = gensym("dictobj_test_clone");
    dictionary *d = with_value("k", 4);
    // The inner dictionary passes to the outer one, and the test never frees it separately.
    dictionary_appenddictionary(d, gensym("inner"), &with_value("j", 5)->d_ob);
    ASSERT_EQ(dictobj_register(d, &name), d);
    dictionary *copy = dictobj_findregistered_clone(name);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, d);
    EXPECT_EQ(dictobj_namefromptr(copy), nullptr);
    EXPECT_EQ(value_of(copy, "k"), 4);
    object *inner = nullptr, *original = nullptr;
    // Both pointers are borrowed from their parents, so they are only compared and read, and only
    // while copy and d are alive.
    dictionary_getdictionary(copy, gensym("inner"), &inner);
    dictionary_getdictionary(d, gensym("inner"), &original);
    ASSERT_TRUE(inner);
    EXPECT_NE(inner, original);
    EXPECT_EQ(value_of(reinterpret_cast<dictionary *>(inner), "j"), 5);
    // The clone has no registered name, so it is freed as a plain object, while d goes through the
    // registry's release.
    object_free(copy);
    EXPECT_EQ(dictobj_findregistered_clone(gensym("dictobj_test_absent")), nullptr);
    dictobj_release(d);
}

class DictobjPaste : public PatcherTest {};

TEST_F(DictobjPaste, APasteByNameFindsTheRegisteredDictionary) {
    // The pasted document nests as { boxes: [ { box: { ... } } ] }. It is built from the inside
    // out, and each level is handed to the one around it, which leaves doc as the only thing to
    // release.
    object *p = patcher();
    object *c = record(p)->controller;
    ASSERT_TRUE(c);
    dictionary *box = dictionary_new();
    dictionary_appendsym(box, gensym("qorclass"), gensym("newobj"));
    dictionary_appendstring(box, gensym("text"), "dictobj_test_nothing 1");
    // The stored origin 0 0 differs from the paste position 100 200 used below, so the final check
    // shows that the paste moved the box.
    double r[4] = {0, 0, 40, 20};
    atom ra[4];
    atom_setdouble_array(4, ra, 4, r);
    dictionary_appendatoms(box, gensym("patching_rect"), 4, ra);
    dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, gensym("box"), &box->d_ob);
    atom one;
    atom_setobj(&one, wrapper);
    atomarray *boxes = atomarray_new(1, &one);
    // With this flag the array owns the wrapper, which the test does not free itself.
    atomarray_flags(boxes, ATOMARRAY_OWNS_OBJECTS);
    dictionary *doc = dictionary_new();
    dictionary_appendatomarray(doc, gensym("boxes"), &boxes->a_ob);
    symbol *name = gensym("dictobj_test_paste");
    ASSERT_EQ(dictobj_register(doc, &name), doc);

    PostCapture posts;
    EXPECT_EQ(jpatchercontroller_pastedictionaryat(c, gensym("dictobj_test_unknown"), 0, 0), -1);
    EXPECT_EQ(posts.count("no dict for dictobj_test_unknown"), 1u);
    EXPECT_EQ(jpatchercontroller_pastedictionaryat(c, name, 100, 200), 0);
    ASSERT_EQ(linklist_getsize(record(p)->p_boxes), 1);
    // The size check above has to come first: with no box in the list there would be no head to
    // read.
    object *made = static_cast<object *>(record(p)->p_boxes->l_head->item);
    double at[4] = {};
    object_attr_getdouble_array(made, gensym("patching_rect"), 4, at);
    EXPECT_EQ(at[0], 100);
    EXPECT_EQ(at[1], 200);
    EXPECT_EQ(dictobj_findregistered_retain(name), doc) << "the paste gave its reference back";
    // Two releases follow, one for the look-up just made and one for the maker's reference. Had
    // the paste kept a reference, the name would still be found afterwards.
    dictobj_release(doc);
    dictobj_release(doc);
    EXPECT_EQ(dictobj_findregistered_retain(name), nullptr);
}

} // namespace
