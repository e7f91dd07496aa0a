/*
 * Tests the atomarray container by calling it directly, by sending it messages, and by passing it
 * through a stand-alone fake JSON layer. Most tests build an array of symbols from short texts,
 * act on it, and compare the text that show makes of the stored atoms. The ownership tests watch
 * the count of live dictionaries instead, so they see whether a held object was freed. Arrays and
 * objects that a test makes must be freed by it, unless an owning array has already done so.
 */
#include "core/dictionaries/dictionary_internal.h"
#include "core/json_fake.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Atoms written as text for comparison: longs as digits, symbols as text.
std::string show(const atomarray *x) {
    // Reads a_count and a_atoms directly instead of going through the accessors, so the text
    // reflects what is stored. An array holding the long 5 and the symbol b gives "5 b", and an
    // empty array gives "".
    std::string out;
    for (qlong i = 0; i < x->a_count; i++) {
        const atom &a = x->a_atoms[i];
        if (!out.empty())
            out += " ";
        // A null object pointer gets its own word, so a test can tell an empty object atom from
        // one that holds something.
        if (a.a_type == ATOM_SYM)
            out += a.a_w.w_sym->name;
        else if (a.a_type == ATOM_LONG)
            out += std::to_string(a.a_w.w_long);
        else if (a.a_type == ATOM_OBJ)
            out += a.a_w.w_obj ? "obj" : "null";
        else
            out += "?";
    }
    return out;
}

// The vector owns the atoms, so a caller that passes data() on must keep the vector in a local for
// as long as the pointer is used.
std::vector<atom> syms(std::initializer_list<const char *> texts) {
    std::vector<atom> out;
    for (const char *t : texts) {
        atom a;
        atom_setsym(&a, gensym(t));
        out.push_back(a);
    }
    return out;
}

// The local vector is destroyed on return, so this helper works only because atomarray_new copies
// the atoms instead of keeping the pointer.
atomarray *array_of(std::initializer_list<const char *> texts) {
    auto atoms = syms(texts);
    return atomarray_new(static_cast<qlong>(atoms.size()), atoms.data());
}

// An object whose class has no "object_clone".
object *unclonable() {
    // The static initialiser runs once, so the class is created a single time however many objects
    // are asked for.
    static qorclass *c = [] {
        qorclass *k = class_new("aa_unclonable", nullptr, nullptr, sizeof(object), nullptr, 0);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

TEST(AtomArray, NewCopiesTheAtomsAndSharesObjects) {
    atomarray *x = array_of({"a", "b"});
    EXPECT_EQ(show(x), "a b");
    EXPECT_EQ(atomarray_getflags(x), 0);
    EXPECT_EQ(atomarray_getsize(x), 2);
    // A count of zero with no source still yields a real array object. Its storage pointer is
    // null, not a block of zero atoms.
    atomarray *empty = atomarray_new(0, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->a_count, 0);
    EXPECT_EQ(empty->a_atoms, nullptr);
    object_free(x);
    object_free(empty);
}

TEST(AtomArray, SetAtomsReusesStorageOnlyForTheSameCount) {
    atomarray *x = array_of({"a", "b", "c"});
    // Kept so that the next call can be checked for writing into the same block: three atoms
    // replace three, and the address must not change.
    atom *before = x->a_atoms;
    auto three = syms({"x", "y", "z"});
    EXPECT_EQ(atomarray_setatoms(x, 3, three.data()), 0);
    EXPECT_EQ(x->a_atoms, before);
    EXPECT_EQ(show(x), "x y z");

    auto two = syms({"p", "q"});
    EXPECT_EQ(atomarray_setatoms(x, 2, two.data()), 0);
    EXPECT_EQ(show(x), "p q");

    // The array's own atoms as the source of a new size.
    atomarray_setatoms(x, 3, three.data());
    // The source lies inside the array's own block. From x y z, two atoms starting at index 1 give
    // y z, so the atoms must be read before the old block is given up.
    EXPECT_EQ(atomarray_setatoms(x, 2, x->a_atoms + 1), 0);
    EXPECT_EQ(show(x), "y z");

    // A count of zero answers -1 yet still empties the array, so a caller can't take -1 to mean
    // that the contents were left as they were.
    EXPECT_EQ(atomarray_setatoms(x, 0, two.data()), -1);
    EXPECT_EQ(x->a_count, 0);
    EXPECT_EQ(x->a_atoms, nullptr);
    EXPECT_EQ(atomarray_setatoms(nullptr, 2, two.data()), -1);
    object_free(x);
}

TEST(AtomArray, EditsKeepExactlyCountAtoms) {
    // Shifts leave the count alone. Shifting by -1 at index 1 moves C D onto places 1 and 2 and
    // leaves the old D at the end. Shifting by 1 at index 1 moves B C to places 2 and 3, drops D,
    // and leaves the old B in place 1. An index outside the array changes nothing.
    struct Case {
        const char *name;
        void (*edit)(atomarray *);
        const char *expected;
    } cases[] = {
        {"insert at front",
         [](atomarray *x) {
             atom a;
             atom_setsym(&a, gensym("X"));
             atomarray_insertatom(x, &a);
         },
         "X A B C D"},
        {"insert own atom", [](atomarray *x) { atomarray_insertatom(x, x->a_atoms + 3); },
         "D A B C D"},
        {"append", [](atomarray *x) { atomarray_appendatoms(x, 2, x->a_atoms); }, "A B C D A B"},
        {"chuck last", [](atomarray *x) { atomarray_chuckindex(x, 3); }, "A B C"},
        {"chuck first", [](atomarray *x) { atomarray_chuckindex(x, 0); }, "B C D"},
        {"chuck outside", [](atomarray *x) { atomarray_chuckindex(x, 4); }, "A B C D"},
        {"shift down", [](atomarray *x) { atomarray_shift(x, 1, -1); }, "A C D D"},
        {"shift up", [](atomarray *x) { atomarray_shift(x, 1, 1); }, "A B B C"},
        {"shift none", [](atomarray *x) { atomarray_shift(x, 1, 0); }, "A B C D"},
        {"shift outside", [](atomarray *x) { atomarray_shift(x, 9, 1); }, "A B C D"},
    };
    // A fresh A B C D for each case keeps one edit from affecting the next.
    for (const Case &c : cases) {
        atomarray *x = array_of({"A", "B", "C", "D"});
        c.edit(x);
        EXPECT_EQ(show(x), c.expected) << c.name;
        // The block must be exactly as large as the atoms it holds, with no spare room. After an
        // insert that means 5 * sizeof(atom), after a chuck 3 * sizeof(atom).
        EXPECT_EQ(sysmem_ptrsize(x->a_atoms), x->a_count * static_cast<qlong>(sizeof(atom)))
            << c.name;
        object_free(x);
    }
}

TEST(AtomArray, EmptyArraysFillThroughSetAtoms) {
    atomarray *x = atomarray_new(0, nullptr);
    atom a;
    atom_setlong(&a, 7);
    // There is no storage yet, so the insert has to allocate it. The append after the clear below
    // starts from the same state.
    EXPECT_EQ(atomarray_insertatom(x, &a), 0);
    EXPECT_EQ(show(x), "7");
    atomarray_clear(x);
    EXPECT_EQ(atomarray_appendatom(x, &a), 0);
    EXPECT_EQ(show(x), "7");
    // Removing the sole atom brings back the null storage pointer that a newly made empty array
    // has.
    atomarray_chuckindex(x, 0);
    EXPECT_EQ(x->a_count, 0);
    EXPECT_EQ(x->a_atoms, nullptr);
    object_free(x);
}

TEST(AtomArray, IndexAccessChecksTheRange) {
    atomarray *x = array_of({"a", "b"});
    atom a{};
    EXPECT_EQ(atomarray_getindex(x, 1, &a), 0);
    // Symbols can be compared by pointer, because gensym returns the same symbol for the same
    // text.
    EXPECT_EQ(atom_getsym(&a), gensym("b"));
    atom_setlong(&a, 5);
    EXPECT_EQ(atomarray_setindex(x, 0, &a), 0);
    EXPECT_EQ(show(x), "5 b");
    // With two atoms the valid indexes are 0 and 1, so these try one below the range, the first
    // index past it, and one far beyond.
    for (qlong bad : {-1, 2, 100}) {
        EXPECT_EQ(atomarray_getindex(x, bad, &a), -1) << bad;
        EXPECT_EQ(atomarray_setindex(x, bad, &a), -1) << bad;
    }
    EXPECT_EQ(atomarray_getindex(nullptr, 0, &a), -1);
    EXPECT_EQ(atomarray_getindex(x, 0, nullptr), -1);
    object_free(x);
}

TEST(AtomArray, CopyAtomsFillsTheCallersArrayOrANewOne) {
    atomarray *x = array_of({"a", "b", "c"});
    atom room[2];
    // On the way in, count is the room in the caller's array; on the way out, it is the number
    // copied. Here 2 of the 3 atoms fit, and the cut still counts as success.
    qlong count = 2;
    atom *into = room;
    EXPECT_EQ(atomarray_copyatoms(x, &count, &into), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(into, room);
    EXPECT_EQ(atom_getsym(room + 1), gensym("b"));

    // A zero count and a null pointer ask for a new block holding all the atoms. That block
    // belongs to the caller, which releases it with sysmem_freeptr.
    count = 0;
    atom *made = nullptr;
    EXPECT_EQ(atomarray_copyatoms(x, &count, &made), 0);
    EXPECT_EQ(count, 3);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, x->a_atoms);
    sysmem_freeptr(made);
    EXPECT_EQ(atomarray_copyatoms(nullptr, &count, &made), -1);

    qlong n = 0;
    atom *own = nullptr;
    // Unlike copyatoms, this hands out the array's own storage, so the pointer must not be freed
    // and goes stale once the array reallocates.
    EXPECT_EQ(atomarray_getatoms(x, &n, &own), 0);
    EXPECT_EQ(own, x->a_atoms);
    EXPECT_EQ(n, 3);
    object_free(x);
}

TEST(AtomArray, OwnershipFlagFreesHeldObjectsOnlyWhenFreed) {
    // Other dictionaries may be alive already, so the checks compare against this starting count
    // and not against zero.
    qlong live = qor::dictionary_instances();
    atom a;
    atom_setobj(&a, dictionary_new());
    atomarray *x = atomarray_new(1, &a);
    atomarray_flags(x, ATOMARRAY_OWNS_OBJECTS);
    object_free(x);
    EXPECT_EQ(qor::dictionary_instances(), live);

    dictionary *kept = dictionary_new();
    atom_setobj(&a, kept);
    x = atomarray_new(1, &a);
    atomarray_flags(x, ATOMARRAY_OWNS_OBJECTS);
    // Clearing drops the atoms without freeing their objects, even with the ownership flag set.
    // The dictionary therefore outlives both the clear and the free, and the test must release it.
    atomarray_clear(x);
    object_free(x);
    EXPECT_EQ(qor::dictionary_instances(), live + 1);
    object_free(kept);

    // Borrowed (flags 0): the array never frees what it holds.
    kept = dictionary_new();
    atom_setobj(&a, kept);
    x = atomarray_new(1, &a);
    object_free(x);
    EXPECT_EQ(qor::dictionary_instances(), live + 1);
    object_free(kept);
}

TEST(AtomArray, DuplicateSharesAndCloneCopiesObjects) {
    dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, gensym("n"), 3);
    atom a[3];
    atom_setobj(a, inner);
    // The three atoms cover an object that can be cloned, one that can't, and a null pointer. The
    // flag set below makes x responsible for freeing the first two.
    atom_setobj(a + 1, unclonable());
    atom_setobj(a + 2, nullptr);
    atomarray *x = atomarray_new(3, a);
    atomarray_flags(x, ATOMARRAY_OWNS_OBJECTS);

    atomarray *dup = atomarray_duplicate(x);
    // The duplicate holds the same object pointer but has flags 0. If it also owned the object,
    // freeing both arrays would free it twice.
    EXPECT_EQ(dup->a_atoms[0].a_w.w_obj, &inner->d_ob);
    EXPECT_EQ(atomarray_getflags(dup), 0);

    // Must exist before the clone call, because the messages checked below are posted while
    // cloning.
    qor::test::PostCapture cap;
    atomarray *clone = atomarray_clone(x);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(atomarray_getflags(clone), ATOMARRAY_OWNS_OBJECTS);
    object *copied = clone->a_atoms[0].a_w.w_obj;
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &inner->d_ob);
    qlong n = 0;
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<dictionary *>(copied), gensym("n"), &n), 0);
    EXPECT_EQ(n, 3);
    // An object that can't be cloned does not make the whole clone fail. Its place stays an object
    // atom with a null pointer, so later indexes keep their position.
    EXPECT_EQ(clone->a_atoms[1].a_type, ATOM_OBJ);
    EXPECT_EQ(clone->a_atoms[1].a_w.w_obj, nullptr);
    EXPECT_TRUE(cap.contains("atomarray_clone: non-clonable entity; class is aa_unclonable"));
    EXPECT_TRUE(cap.contains("atomarray_clone: non-clonable entity; class is <NULL>"));
    EXPECT_EQ(atomarray_clone(nullptr), nullptr);
    EXPECT_EQ(atomarray_duplicate(nullptr), nullptr);

    object_free(clone);
    object_free(dup);
    object_free(x);
}

TEST(AtomArray, FunallVisitsTheStoredAtomsInOrder) {
    atomarray *x = array_of({"a", "b", "c"});
    std::vector<atom *> seen;
    atomarray_funall(
        x, [](atom *a, void *data) { static_cast<std::vector<atom *> *>(data)->push_back(a); },
        &seen);
    ASSERT_EQ(seen.size(), 3u);
    // Comparing addresses shows that the callback receives the stored atoms and not copies, so a
    // callback that writes to its atom changes the array.
    EXPECT_EQ(seen[0], x->a_atoms);
    EXPECT_EQ(seen[2], x->a_atoms + 2);
    object_free(x);
}

TEST(AtomArray, AnswersItsMessages) {
    auto atoms = syms({"a", "b"});
    // The count is cast so that it travels as a qlong, the type atomarray_new is given for its
    // count.
    auto *x = static_cast<atomarray *>(
        object_new(gensym("nobox"), gensym("atomarray"), static_cast<qlong>(2), atoms.data()));
    ASSERT_NE(x, nullptr);
    // object_method returns a pointer, so a numeric answer comes back in the pointer's bits and is
    // cast to an integer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("getsize"))), 2);
    atom c;
    atom_setsym(&c, gensym("c"));
    object_method(x, gensym("append"), &c);
    EXPECT_EQ(show(x), "a b c");
    auto *copy = static_cast<atomarray *>(object_clone(x));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(show(copy), "a b c");
    qlong count = 0;
    atom *values = nullptr;
    // With a zero count and a null pointer the values arrive in a new block, which the test then
    // frees.
    EXPECT_EQ(object_getvalueof(x, &count, &values), 0);
    EXPECT_EQ(count, 3);
    sysmem_freeptr(values);
    EXPECT_EQ(object_setvalueof(x, 1, &c), 0);
    EXPECT_EQ(show(x), "c");
    object_free(copy);
    object_free(x);
}

TEST(AtomArray, SerialisesThroughTheJsonWriter) {
    qor::test::FakeJson::install();
    atomarray *x = array_of({"a", "b"});
    handle h = nullptr;
    ASSERT_EQ(atomarray_serializeblob(x, &h), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(*h, "[\"a\",\"b\"]");
    // The handle with the text belongs to the caller and is released separately from the array.
    sysmem_freehandle(h);
    EXPECT_EQ(atomarray_serializeblob(nullptr, &h), -1);
    EXPECT_EQ(atomarray_serializeblob(x, nullptr), -1);
    object_free(x);
}

TEST(AtomArray, DeserialisingTakesTheParsedAtomsAndTurnsStringsIntoSymbols) {
    qor::test::FakeJson::install();
    // Stands in for the parser and returns an owning array with a long and a string object,
    // whatever text it is given.
    qor::test::FakeJson::parse = [](const char *, atom *out) -> qerr {
        atom parsed[2];
        atom_setlong(parsed, 1);
        atom_setobj(parsed + 1, string_new("hi"));
        atomarray *made = atomarray_new(2, parsed);
        atomarray_flags(made, ATOMARRAY_OWNS_OBJECTS);
        atom_setobj(out, made);
        return 0;
    };
    // Borrowed contents: replacing them must not free the borrowed object.
    dictionary *borrowed = dictionary_new();
    atom a;
    atom_setobj(&a, borrowed);
    atomarray *x = atomarray_new(1, &a);
    // The 8 is the length of the text, counting the brackets, the comma and both quotes.
    EXPECT_EQ(atomarray_deserializeblob(x, 8, "[1,\"hi\"]"), 0);
    // show prints "obj" for an object atom, so "hi" proves that the string object was turned into
    // a symbol.
    EXPECT_EQ(show(x), "1 hi");
    // The ownership flag of the parsed array is not carried over; x keeps its own flags.
    EXPECT_EQ(atomarray_getflags(x), 0);
    EXPECT_EQ(dictionary_getentrycount(borrowed), 0); // still alive
    object_free(borrowed);

    // A parse result that is not an atomarray still answers 0. It is freed, and x keeps the
    // contents it had.
    qor::test::FakeJson::parse = [](const char *, atom *out) -> qerr {
        atom_setobj(out, dictionary_new());
        return 0;
    };
    qlong live = qor::dictionary_instances();
    EXPECT_EQ(atomarray_deserializeblob(x, 2, "{}"), 0);
    EXPECT_EQ(qor::dictionary_instances(), live); // the other result was freed
    EXPECT_EQ(show(x), "1 hi");
    // The hook is static and would stay in force for later tests if it were not reset.
    qor::test::FakeJson::parse = nullptr;
    object_free(x);
}

} // namespace
