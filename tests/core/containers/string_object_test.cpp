/*
 * Exercises a text object that owns its character buffer, from creation through editing, copying
 * out, parsing to atoms and serialising. The checks watch the text and the capacity together,
 * because a capacity counts the terminator and decides when an append has to grow the buffer.
 * Buffers, atom arrays and handles that the calls hand out belong to the caller, so each test
 * frees them itself.
 */
#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string text(stringobj *x) {
    const char *t = string_getptr(x);
    return t ? t : "<none>";
}

TEST(StringObject, NewCopiesTheTextWithRoomForItsTerminator) {
    char source[] = "hello";
    stringobj *x = string_new(source);
    // The object must hold its own copy, or this write would turn its text into "Jello".
    source[0] = 'J';
    EXPECT_EQ(text(x), "hello");
    EXPECT_EQ(x->s_capacity, 6);
    object_free(x);
}

TEST(StringObject, WithoutTextEveryOperationStillWorks) {
    stringobj *x = string_new(nullptr);
    EXPECT_EQ(string_getptr(x), nullptr);
    // Missing text counts as length 0, and the result is length minus n: 0 - 2 = -2.
    EXPECT_EQ(string_chop(x, 2), -2);
    string_clear(x);
    string_substitute(x, "a", "b", 0);
    qlong size = 0;
    // A null pointer with size 0 asks the call to allocate. Even without text the caller gets an
    // empty string that it has to free.
    char *copy = nullptr;
    EXPECT_EQ(string_getvaluetext(x, &size, &copy), 0);
    EXPECT_STREQ(copy, "");
    sysmem_freeptr(copy);
    qlong count = 0;
    atom *atoms = nullptr;
    EXPECT_EQ(string_getvalueof(x, &count, &atoms), 0);
    EXPECT_EQ(count, 0);
    sysmem_freeptr(atoms);
    handle h = nullptr;
    EXPECT_EQ(string_serializeblob(x, &h), 0);
    EXPECT_STREQ(*h, "");
    sysmem_freehandle(h);
    string_append(x, "abc");
    EXPECT_EQ(text(x), "abc");
    object_free(x);

    x = string_new(nullptr);
    string_reserve(x, 10);
    EXPECT_EQ(text(x), "");
    EXPECT_EQ(x->s_capacity, 10);
    object_free(x);
}

TEST(StringObject, AppendGrowsByTheAppendedLengthPlus512) {
    struct Case {
        const char *start;
        qlong reserve;
        const char *added;
        qlong capacity;
    } cases[] = {
        {"abcde", 0, "0123456789", 6 + 10 + 512}, // 5 + 10 reaches the capacity 6
        {"ab", 5, "cde", 5 + 3 + 512},            // 2 + 3 reaches 5 exactly
        {"ab", 5, "cd", 5},                       // 2 + 2 stays below 5
        {"ab", 20, "cd", 20},
    };
    for (const Case &c : cases) {
        stringobj *x = string_new(c.start);
        // Reserving 0 leaves the first case at its own capacity of 6. In the third case "abcd" and
        // its terminator fill the 5 reserved bytes exactly, so nothing grows.
        string_reserve(x, c.reserve);
        string_append(x, c.added);
        EXPECT_EQ(text(x), std::string(c.start) + c.added) << c.start << "+" << c.added;
        EXPECT_EQ(x->s_capacity, c.capacity) << c.start << "+" << c.added;
        object_free(x);
    }
}

TEST(StringObject, AppendAndReplaceReadTheirOwnTextSafely) {
    stringobj *x = string_new("abc");
    // The source is the object's own buffer. With capacity 4, 3 + 3 forces it to grow, so the text
    // must still be readable while the buffer is being replaced.
    string_append(x, string_getptr(x));
    EXPECT_EQ(text(x), "abcabc");
    // The new text is the second half of the current one, so it has to be copied before the old
    // buffer is overwritten or released.
    string_replace(x, string_getptr(x) + 3);
    EXPECT_EQ(text(x), "abc");
    string_replace(x, "xyz");
    EXPECT_EQ(text(x), "xyz");
    string_clear(x);
    EXPECT_EQ(text(x), "");
    object_free(x);
}

// The result is the length minus n even when n is larger than the text: 4 - 10 gives -6 and an
// empty text. A zero or negative n changes nothing and returns the length, 4.
TEST(StringObject, ChopRemovesFromTheEnd) {
    struct Case {
        const char *start;
        qlong n;
        const char *left;
        qlong result;
    } cases[] = {
        {"abcd", 1, "abc", 3},  {"abcd", 4, "", 0},      {"abcd", 10, "", -6},
        {"abcd", 0, "abcd", 4}, {"abcd", -3, "abcd", 4},
    };
    for (const Case &c : cases) {
        stringobj *x = string_new(c.start);
        EXPECT_EQ(string_chop(x, c.n), c.result) << c.n;
        EXPECT_EQ(text(x), c.left) << c.n;
        object_free(x);
    }
}

// The search resumes behind each match, so "aaa" with "aa" to "b" becomes "ba". An empty search
// text matches nothing and leaves the string as it was.
TEST(StringObject, SubstituteReplacesEveryOccurrence) {
    struct Case {
        const char *start, *find, *replacement;
        qlong ignorecase;
        const char *result;
    } cases[] = {
        {"a-b-c", "-", "+", 0, "a+b+c"},
        {"Hello hello", "hello", "bye", 0, "Hello bye"},
        {"Hello hello", "HELLO", "bye", 1, "bye bye"},
        {"abc", "", "x", 0, "abc"},
        {"aaa", "aa", "b", 0, "ba"},
        {"abc", "b", "", 0, "ac"},
    };
    for (const Case &c : cases) {
        stringobj *x = string_new(c.start);
        string_substitute(x, c.find, c.replacement, c.ignorecase);
        EXPECT_EQ(text(x), c.result) << c.start << " " << c.find;
        object_free(x);
    }
}

TEST(StringObject, ValueTextCopiesIntoTheCallersBufferOrANewOne) {
    stringobj *x = string_new("abcdef");
    char small[3] = {'x', 'x', 'x'};
    char *into = small;
    // The size includes the terminator: 3 bytes take "ab" and a zero, and the rest of the text is
    // cut off.
    qlong size = 3;
    EXPECT_EQ(string_getvaluetext(x, &size, &into), 0);
    EXPECT_STREQ(small, "ab");

    qlong none = 0;
    char *made = nullptr;
    EXPECT_EQ(string_getvaluetext(x, &none, &made), 0);
    EXPECT_STREQ(made, "abcdef");
    // The size now reports the bytes allocated, 6 characters plus the terminator.
    EXPECT_EQ(none, 7);
    sysmem_freeptr(made);

    EXPECT_EQ(string_setvaluetext(x, "new"), 0);
    EXPECT_EQ(text(x), "new");
    // Setting a text fits the capacity to it, 3 + 1, and does not keep the larger earlier one of
    // 7.
    EXPECT_EQ(x->s_capacity, 4);
    object_free(x);
}

TEST(StringObject, SetPtrTakesOverTheBuffer) {
    stringobj *x = string_new("old");
    // The object will free this buffer, so it has to come from sysmem_newptr and must not be freed
    // here.
    auto *buffer = static_cast<char *>(sysmem_newptr(32));
    std::strcpy(buffer, "taken");
    string_setptr(x, buffer);
    EXPECT_EQ(string_getptr(x), buffer);
    // Capacity is worked out from the text, 5 + 1, not from the 32 bytes allocated.
    EXPECT_EQ(x->s_capacity, 6);
    string_setptr(x, buffer); // its own buffer again: kept, not freed
    EXPECT_EQ(text(x), "taken");
    object_free(x); // frees the buffer (ASan reports a leak or double free otherwise)
}

TEST(StringObject, ValueOfParsesAndWritesAtoms) {
    stringobj *x = string_new("1 2.5 foo");
    qlong count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(string_getvalueof(x, &count, &atoms), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atoms[0].a_type, ATOM_LONG);
    EXPECT_EQ(atoms[1].a_type, ATOM_FLOAT);
    EXPECT_EQ(atom_getsym(atoms + 2), gensym("foo"));

    atoms[2].a_w.w_sym = gensym("bar");
    ASSERT_EQ(string_setvalueof(x, count, atoms), 0);
    EXPECT_EQ(text(x), "1 2.5 bar");
    // "1 2.5 bar" has 9 characters, plus the terminator.
    EXPECT_EQ(x->s_capacity, 10);
    sysmem_freeptr(atoms);

    // Through the value protocol.
    atom one;
    atom_setlong(&one, 42);
    EXPECT_EQ(object_setvalueof(x, 1, &one), 0);
    EXPECT_EQ(text(x), "42");
    // Zero atoms leave an empty text, not a missing one.
    EXPECT_EQ(string_setvalueof(x, 0, nullptr), 0);
    EXPECT_EQ(text(x), "");
    object_free(x);
}

TEST(StringObject, CloneOwnsACopyOfTheText) {
    stringobj *x = string_new("same");
    string_reserve(x, 100);
    auto *copy = static_cast<stringobj *>(object_clone(x));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(string_getptr(copy), string_getptr(x));
    EXPECT_EQ(text(copy), "same");
    // The copy is sized to its text, 4 + 1, and does not inherit the 100 bytes reserved in the
    // original.
    EXPECT_EQ(copy->s_capacity, 5);
    string_append(copy, "!");
    EXPECT_EQ(text(x), "same");
    EXPECT_EQ(x->s_capacity, 100);
    object_free(copy);
    object_free(x);
}

TEST(StringObject, SerialisesAsItsTextInAHandle) {
    stringobj *x = string_new("text");
    handle h = nullptr;
    ASSERT_EQ(string_serializeblob(x, &h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 5);
    EXPECT_STREQ(*h, "text");
    sysmem_freehandle(h);
    EXPECT_EQ(string_serializeblob(x, nullptr), -1);

    // The size counts the terminator, so 4 bytes keep three characters, "abc". A size of 0 is
    // refused below, and the old text stays.
    EXPECT_EQ(string_deserializeblob(x, 4, "abcdef"), 0);
    EXPECT_EQ(text(x), "abc");
    EXPECT_EQ(x->s_capacity, 4);
    EXPECT_EQ(string_deserializeblob(x, 0, "abc"), -1);
    EXPECT_EQ(text(x), "abc");
    object_free(x);
}

TEST(StringObject, AnswersItsMessagesAndReadsAsASymbol) {
    auto *x = static_cast<stringobj *>(object_new(gensym("nobox"), gensym("string"), "hi"));
    ASSERT_NE(x, nullptr);
    object_method(x, gensym("append"), " there");
    EXPECT_STREQ(static_cast<const char *>(object_method(x, gensym("getptr"))), "hi there");
    atom a;
    atom_setobj(&a, x);
    // Reading the object's atom as a symbol gives the interned form of its current text, so it
    // equals gensym of the same words.
    EXPECT_EQ(atom_getsym(&a), gensym("hi there"));
    EXPECT_EQ(atomisstring(&a), 1);
    EXPECT_EQ(atomisatomarray(&a), 0);
    EXPECT_EQ(atom_getobjclass(&a, gensym("string")), x);
    EXPECT_EQ(atom_getobjclass(&a, gensym("dictionary")), nullptr);
    object_free(x);
}

} // namespace
