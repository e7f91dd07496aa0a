/*
 * Checks the dictionary calls against a real dictionary: order of keys, conversion between kinds
 * of value, ownership of objects, cloning, path lookup, text and JSON forms, and use from several
 * threads. Tests on the Dictionary fixture get a new dictionary in d and have it freed afterwards,
 * while the path and text tests build their own. Ownership is judged by counting frees of a small
 * probe class, and posted messages are judged through a PostCapture that must exist before the
 * call that posts. The probe counter, the container observer and the FakeJson hooks are
 * process-wide, so tests compare the counter with an earlier reading and put the hooks back.
 */
#include "core/containers/container_notify.h"
#include "core/dictionaries/dictionary_internal.h"
#include "core/memory/sysmem_arena.h"
#include "core/json_fake.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Equal text gives the same symbol pointer, which is why the tests can compare symbols with
// EXPECT_EQ on the pointers instead of comparing names.
symbol *S(const char *text) { return gensym(text); }

// Joins the key names with single spaces, so one string comparison checks both which keys exist
// and their order. The key array belongs to the caller and is given back with dictionary_freekeys
// and the same count.
std::string ordered_keys(dictionary *d) {
    qlong count = 0;
    symbol **keys = nullptr;
    EXPECT_EQ(dictionary_getkeys_ordered(d, &count, &keys), 0);
    std::string out;
    for (qlong i = 0; i < count; i++)
        out += std::string(i ? " " : "") + keys[i]->name;
    dictionary_freekeys(d, count, keys);
    return out;
}

// Objects that count their frees, and a class without "object_clone".
std::atomic<int> g_probe_frees{0};
// The object header must stay the first member, because probes are handled through plain object
// pointers.
struct Probe {
    object ob;
};
// The counter only grows and is not reset between tests, so a test reads it first and then checks
// the difference.
void probe_free(Probe *) { g_probe_frees++; }
// The static makes the class on the first call and reuses it afterwards. The caller owns the
// returned probe until a store takes it over.
object *probe() {
    static qorclass *c =
        class_new("dict_probe", nullptr, qor::as_method(probe_free), sizeof(Probe), nullptr, 0);
    return static_cast<object *>(object_alloc(c));
}

class Dictionary : public ::testing::Test {
protected:
    void SetUp() override {
        d = dictionary_new();
        // Read after d is made, so d itself is in the count. A test that frees d early must
        // therefore expect live - 1.
        live = qor::dictionary_instances();
    }
    // Runs also when a test stopped at a failed ASSERT, so an observer left installed there does
    // not reach the next test. A test that frees d itself must set it to nullptr, or it would be
    // freed twice here.
    void TearDown() override {
        object_free(d);
        qor::container_notify_observe(nullptr);
    }
    dictionary *d = nullptr;
    qlong live = 0;
};

TEST_F(Dictionary, KeepsTheOrderKeysWereFirstStoredIn) {
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendlong(d, S("b"), 2);
    dictionary_appendlong(d, S("c"), 3);
    // Storing under an existing key may change the kind of the value, here from long to symbol,
    // but the key keeps its place and the count stays 3.
    dictionary_appendsym(d, S("b"), S("again"));
    EXPECT_EQ(ordered_keys(d), "a b c");
    EXPECT_EQ(dictionary_getentrycount(d), 3);
    // Positions count from zero: 1 is the second key, and 3 is one past the last of three keys,
    // which gives null and not an error code.
    EXPECT_EQ(dictionary_getorderedkey(d, 1), S("b"));
    EXPECT_EQ(dictionary_getorderedkey(d, 3), nullptr);
    symbol *value = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("b"), &value), 0);
    EXPECT_EQ(value, S("again"));

    qlong count = 0;
    symbol **keys = nullptr;
    EXPECT_EQ(dictionary_getkeys(d, &count, &keys), 0);
    EXPECT_EQ(count, 3);
    dictionary_freekeys(d, count, keys);

    dictionary_deleteentry(d, S("a"));
    EXPECT_EQ(ordered_keys(d), "b c");
    dictionary *empty = dictionary_new();
    // An empty dictionary is a success with count 0 and a null array; count and keys still hold
    // values from the earlier call, so this also shows that both are written.
    EXPECT_EQ(dictionary_getkeys_ordered(empty, &count, &keys), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keys, nullptr);
    // The count pointer is required: without it the call fails with -1.
    EXPECT_EQ(dictionary_getkeys(empty, nullptr, &keys), -1);
    object_free(empty);
}

TEST_F(Dictionary, TypedGettersConvertBetweenKinds) {
    dictionary_appendlong(d, S("long"), 7);
    dictionary_appendfloat(d, S("float"), 2.75);
    dictionary_appendsym(d, S("sym"), S("12abc"));
    dictionary_appendsym(d, S("word"), S("abc"));
    // Each row is one stored value read three ways. A float loses its fraction when read as a long
    // (2.75 gives 2), and a symbol is read by its leading digits (12abc gives 12 and 12.0).
    struct Case {
        const char *key;
        qlong asLong;
        double asFloat;
        qerr symResult;
    } cases[] = {
        {"long", 7, 7.0, -1},
        {"float", 2, 2.75, -1},
        {"sym", 12, 12.0, 0},
    };
    for (const Case &c : cases) {
        // -99 is no expected answer, so a getter that returned 0 without writing its out value
        // would be caught.
        qlong l = -99;
        double f = -99;
        symbol *s = nullptr;
        EXPECT_EQ(dictionary_getlong(d, S(c.key), &l), 0) << c.key;
        EXPECT_EQ(l, c.asLong) << c.key;
        EXPECT_EQ(dictionary_getfloat(d, S(c.key), &f), 0) << c.key;
        EXPECT_DOUBLE_EQ(f, c.asFloat) << c.key;
        EXPECT_EQ(dictionary_getsym(d, S(c.key), &s), c.symResult) << c.key;
        // A long or a float does not read as a symbol: the getter returns -1 but still overwrites
        // s. Callers must go by the result and not by s being null.
        if (c.symResult != 0) {
            EXPECT_EQ(s, S("")) << c.key;
        }
    }
    qor::test::PostCapture cap;
    qlong l = -1;
    // A symbol with no leading digits still counts as a success and reads as 0. The posted message
    // is the only thing that tells it from a real 0.
    EXPECT_EQ(dictionary_getlong(d, S("word"), &l), 0);
    EXPECT_EQ(l, 0);
    EXPECT_TRUE(cap.contains("abc: bad number"));

    // Absent keys leave the out values alone.
    l = 55;
    EXPECT_NE(dictionary_getlong(d, S("absent"), &l), 0);
    EXPECT_EQ(l, 55);
    EXPECT_NE(dictionary_getlong(nullptr, S("long"), &l), 0);
}

TEST_F(Dictionary, StringValuesReadAsTextOrTurnIntoSymbols) {
    dictionary_appendstring(d, S("s"), "some text");
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1);
    const char *text = nullptr;
    EXPECT_EQ(dictionary_getstring(d, S("s"), &text), 0);
    EXPECT_STREQ(text, "some text");
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1); // reading text converts nothing

    symbol *s = nullptr;
    // Reading as a symbol changes the stored entry itself: the string object is replaced by a
    // symbol, so the entry is no longer a string afterwards. The pointer in text came from that
    // string and is not read again below this point.
    EXPECT_EQ(dictionary_getsym(d, S("s"), &s), 0);
    EXPECT_EQ(s, S("some text"));
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 0);
    atom a;
    EXPECT_EQ(dictionary_getatom(d, S("s"), &a), 0);
    EXPECT_EQ(a.a_type, ATOM_SYM);

    // Strings inside an atom array turn into symbols when the atoms are read.
    atom list[2];
    atom_setobj(list, string_new("x"));
    atom_setlong(list + 1, 3);
    dictionary_appendatoms(d, S("list"), 2, list);
    qlong count = 0;
    atom *atoms = nullptr;
    // With flags 0 the atoms come back as stored, so the string is still an object. The plain
    // dictionary_getatoms below converts it, which is why this call has to come first.
    EXPECT_EQ(dictionary_getatoms_ext(d, S("list"), 0, &count, &atoms), 0);
    EXPECT_EQ(atoms[0].a_type, ATOM_OBJ);
    EXPECT_EQ(dictionary_getatoms(d, S("list"), &count, &atoms), 0);
    EXPECT_EQ(atoms[0].a_type, ATOM_SYM);
    EXPECT_EQ(atom_getsym(atoms), S("x"));
}

TEST_F(Dictionary, GetStringGivesTheTextOfEveryKind) {
    atom a;
    // A result of 0 does not promise useful text: longs and floats succeed with empty text. For a
    // dollar atom 3 gives $3, while 12 gives $0.
    struct Case {
        const char *key;
        int16_t type;
        qlong word;
        const char *text;
    } cases[] = {
        {"long", ATOM_LONG, 5, ""},          {"semi", ATOM_SEMI, 0, ";"},
        {"comma", ATOM_COMMA, 0, ","},       {"dollar", ATOM_DOLLAR, 3, "$3"},
        {"dollar12", ATOM_DOLLAR, 12, "$0"}, {"float", ATOM_FLOAT, 0, ""},
    };
    for (const Case &c : cases) {
        a.a_type = c.type;
        a.a_w.w_long = c.word;
        dictionary_appendatom(d, S(c.key), &a);
        const char *text = nullptr;
        EXPECT_EQ(dictionary_getstring(d, S(c.key), &text), 0) << c.key;
        EXPECT_STREQ(text, c.text) << c.key;
    }
    // A dollar-symbol atom stores its name without the sign, and the text puts it in front: 1-name
    // reads as $1-name.
    a.a_type = ATOM_DOLLSYM;
    a.a_w.w_sym = S("1-name");
    dictionary_appendatom(d, S("dollsym"), &a);
    dictionary_appendsym(d, S("sym"), S("plain"));
    const char *text = nullptr;
    EXPECT_EQ(dictionary_getstring(d, S("dollsym"), &text), 0);
    EXPECT_STREQ(text, "$1-name");
    EXPECT_EQ(dictionary_getstring(d, S("sym"), &text), 0);
    EXPECT_STREQ(text, "plain");
    // Preset to a known literal to show that a missing key returns -1 and leaves the out pointer
    // alone.
    text = "untouched";
    EXPECT_EQ(dictionary_getstring(d, S("absent"), &text), -1);
    EXPECT_STREQ(text, "untouched");
}

TEST_F(Dictionary, OneAtomStoredAsAtomsIsAnArrayOfOne) {
    atom one;
    atom_setlong(&one, 9);
    // dictionary_appendatoms makes an atom array even for a single atom, unlike
    // dictionary_appendlong. The entry's kind depends on the call used and not on the number of
    // atoms.
    EXPECT_EQ(dictionary_appendatoms(d, S("k"), 1, &one), 0);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("k")), 1);
    qlong count = 0;
    atom *atoms = nullptr;
    EXPECT_EQ(dictionary_getatoms(d, S("k"), &count, &atoms), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(atoms), 9);

    // A plain value reads as one atom: the entry's own.
    dictionary_appendlong(d, S("n"), 4);
    EXPECT_EQ(dictionary_getatoms(d, S("n"), &count, &atoms), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(atoms), 4);

    atom copy[1];
    // The caller offers its own buffer: into points at copy, and count says there is room for one
    // atom. The value is then checked in copy itself, to prove that this buffer was filled.
    atom *into = copy;
    count = 1;
    EXPECT_EQ(dictionary_copyatoms(d, S("k"), &count, &into), 0);
    EXPECT_EQ(atom_getlong(copy), 9);
    // A store of zero atoms is refused with -1, even with a valid atom pointer.
    EXPECT_EQ(dictionary_appendatoms(d, S("none"), 0, &one), -1);
}

TEST_F(Dictionary, ObjectGettersCheckTheClass) {
    dictionary *inner = dictionary_new();
    // The store hands inner over to d, so the test does not free it; the pointer stays usable only
    // while d holds the entry.
    dictionary_appenddictionary(d, S("dict"), &inner->d_ob);
    dictionary_appendlong(d, S("n"), 1);
    object *o = nullptr;
    EXPECT_EQ(dictionary_getdictionary(d, S("dict"), &o), 0);
    EXPECT_EQ(o, &inner->d_ob);
    // Cleared so that the next check can show that a getter for the wrong class writes the pointer
    // although it returns -1. A caller that ignores the result would use a dictionary as an atom
    // array.
    o = nullptr;
    EXPECT_EQ(dictionary_getatomarray(d, S("dict"), &o), -1);
    EXPECT_EQ(o, &inner->d_ob); // set anyway
    // Any non-null pointer will do here. It makes the clearing visible, which a null start value
    // would hide.
    o = reinterpret_cast<object *>(&o);
    EXPECT_EQ(dictionary_getobject(d, S("n"), &o), -1);
    EXPECT_EQ(o, nullptr); // cleared first
    EXPECT_EQ(dictionary_entryisdictionary(d, S("dict")), 1);
    EXPECT_EQ(dictionary_appenddictionary(d, S("x"), nullptr), -1);
    atomarray *array = atomarray_new(0, nullptr);
    // A refused store does not take the object, so the same array can be handed to the matching
    // call on the next line, which does take it.
    EXPECT_EQ(dictionary_appenddictionary(d, S("x"), &array->a_ob), -1);
    EXPECT_EQ(dictionary_appendatomarray(d, S("x"), &array->a_ob), 0);
}

TEST_F(Dictionary, DefaultsAreWrittenWhenTheGetterFails) {
    dictionary_appendlong(d, S("n"), 3);
    qlong l = 0;
    EXPECT_EQ(dictionary_getdeflong(d, S("n"), &l, 8), 0);
    EXPECT_EQ(l, 3);
    EXPECT_NE(dictionary_getdeflong(d, S("x"), &l, 8), 0);
    EXPECT_EQ(l, 8);
    double f = 0;
    EXPECT_NE(dictionary_getdeffloat(d, S("x"), &f, 1.5), 0);
    EXPECT_EQ(f, 1.5);
    symbol *s = nullptr;
    // The key exists but holds a long. The default applies to any failure of the getter and not
    // just to a missing key.
    EXPECT_NE(dictionary_getdefsym(d, S("n"), &s, S("fallback")), 0); // not a symbol
    EXPECT_EQ(s, S("fallback"));
    const char *t = nullptr;
    EXPECT_NE(dictionary_getdefstring(d, S("x"), &t, "def"), 0);
    EXPECT_STREQ(t, "def");
    atom def, got;
    atom_setlong(&def, 11);
    EXPECT_NE(dictionary_getdefatom(d, S("x"), &got, &def), 0);
    EXPECT_EQ(atom_getlong(&got), 11);
    qlong count = 0;
    atom *atoms = nullptr;
    // The default is passed back as the caller's own pointer and not as a copy, so atoms stays
    // valid only as long as def does and must not be freed.
    EXPECT_NE(dictionary_getdefatoms(d, S("x"), &count, &atoms, &def), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(atoms, &def);
    // On entry count is 1 and atoms still points at def from the call above, so def serves as the
    // offered buffer as well as the default. The key exists, so the value read is 3 and not 11.
    EXPECT_EQ(dictionary_copydefatoms(d, S("n"), &count, &atoms, &def), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(atoms), 3);
}

// Builds {a: {b: [1, {c: 5}, 7]}, list: [10, 20, 30], s: "t"}.
dictionary *path_fixture() {
    // Each inner object is handed to the container that stores it, so the tests that use this tree
    // free only the root.
    dictionary *root = dictionary_new();
    dictionary *a = dictionary_new();
    dictionary *leaf = dictionary_new();
    dictionary_appendlong(leaf, S("c"), 5);
    atom b[3];
    atom_setlong(b, 1);
    atom_setobj(b + 1, leaf);
    atom_setlong(b + 2, 7);
    dictionary_appendatoms(a, S("b"), 3, b);
    atom inner[1];
    // An object that is not a dictionary, stored so that a path can run into it and fail.
    atom_setobj(inner, atomarray_new(0, nullptr));
    dictionary_appendatoms(a, S("arrays"), 1, inner);
    dictionary_appenddictionary(root, S("a"), &a->d_ob);
    atom list[3];
    // Gives 10, 20 and 30, so that index 2 must read 30.
    for (int i = 0; i < 3; i++)
        atom_setlong(list + i, 10 * (i + 1));
    dictionary_appendatoms(root, S("list"), 3, list);
    dictionary_appendlong(root, S("n"), 4);
    return root;
}

TEST(DictionaryPaths, ReadValuesThroughNestedDictionariesAndIndexes) {
    dictionary *root = path_fixture();
    // A path goes down at each double colon, and an index picks one atom counted from zero. In
    // a::b[1]::c, a is a dictionary, atom 1 of its list b is the dictionary holding c, and c is 5.
    // An index past the end gives count 0 and null atoms, while -1 gives the whole list of three.
    struct Case {
        const char *path;
        qlong count;      // -1: left as it was
        qlong firstValue; // of the first atom when count > 0
    } cases[] = {
        {"a::b[1]::c", 1, 5}, {"list[2]", 1, 30}, {"list", 3, 10},      {"list[3]", 0, 0},
        {"list[-1]", 3, 10},  {"n", 1, 4},        {"a::absent", -1, 0}, {"absent", -1, 0},
    };
    for (const Case &c : cases) {
        // A missing last key is not an error: the call returns 0 and writes nothing. The only way
        // to notice it is a start value that no lookup gives, here -1.
        qlong count = -1;
        atom *atoms = nullptr;
        char error[DICTIONARY_GET_EX_ERROR_MAX] = "";
        EXPECT_EQ(dictionary_get_ex(root, S(c.path), &count, &atoms, error), 0) << c.path;
        EXPECT_EQ(count, c.count) << c.path;
        EXPECT_STREQ(error, "") << c.path;
        if (c.count > 0) {
            EXPECT_EQ(atom_getlong(atoms), c.firstValue) << c.path;
        } else if (c.count == 0) {
            EXPECT_EQ(atoms, nullptr) << c.path;
        }
    }
    object_free(root);
}

TEST(DictionaryPaths, ReportWhyAPathCannotBeWalked) {
    dictionary *root = path_fixture();
    // A component before the last must lead to a dictionary, or the walk fails with -1. The
    // message names the component that stopped it: b holds three atoms, so b[5] is out of range,
    // and b[0] is the number 1. A zero or positive index is left out of the name, but the negative
    // one in a[-1] stays part of it.
    struct Case {
        const char *path;
        const char *error;
    } cases[] = {
        {"x::c", "no dictionary named x, cannot get value"},
        {"n::c", "no dictionary named n, cannot get value"},
        {"x[0]::c", "no dictionary named x, cannot get value"},
        {"a::b[5]::c", "index 5 out of range for dictionary named b"},
        {"a::b[0]::c", "index 0 for dictionary named b is not itself a dictionary"},
        // An object that is not a dictionary is no dictionary to walk into.
        {"a::arrays[0]::c", "index 0 for dictionary named arrays is not itself a dictionary"},
        {"a[-1]::c", "no dictionary named a[-1], cannot get value"},
    };
    for (const Case &c : cases) {
        // 77 must survive the call, since a failed walk leaves the count alone.
        qlong count = 77;
        atom *atoms = nullptr;
        char error[DICTIONARY_GET_EX_ERROR_MAX] = "";
        EXPECT_EQ(dictionary_get_ex(root, S(c.path), &count, &atoms, error), -1) << c.path;
        EXPECT_STREQ(error, c.error) << c.path;
        EXPECT_EQ(count, 77) << c.path;
    }
    // The error text never passes the buffer it is given.
    std::vector<char> small(12, 'z');
    qlong count = 0;
    atom *atoms = nullptr;
    // Twelve bytes hold 11 characters and the terminator. The buffer starts full of z, so the
    // comparison holds only if the terminator was really written.
    EXPECT_EQ(dictionary_get_ex_sized(root, S("missing::c"), &count, &atoms, small.data(), 12), -1);
    EXPECT_STREQ(small.data(), "no dictiona");
    // The longest first component that survives the 2,048-byte cut.
    std::string longpath = std::string(2045, 'k') + "::c";
    std::vector<char> room(DICTIONARY_GET_EX_ERROR_MAX);
    // The message is 20 + 2045 + 18 = 2083 characters long, so DICTIONARY_GET_EX_ERROR_MAX has to
    // leave room for at least 2084 bytes. Shortening that constant would cut the text and fail
    // this check.
    EXPECT_EQ(dictionary_get_ex(root, S(longpath.c_str()), &count, &atoms, room.data()), -1);
    EXPECT_EQ(std::string(room.data()),
              "no dictionary named " + std::string(2045, 'k') + ", cannot get value");
    object_free(root);
}

TEST(DictionaryText, GroupsOfAtNamesBecomeEntries) {
    // Words before the first @name belong to no group and are dropped. Of the three groups, @last
    // has no values and so makes no entry, which leaves size and name.
    dictionary *d = dictionary_fromtext("ignored 1 @size 10 20 @name foo @last");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ordered_keys(d), "size name");
    EXPECT_EQ(dictionary_entryisatomarray(d, S("size")), 1);
    qlong count = 0;
    atom *atoms = nullptr;
    dictionary_getatoms(d, S("size"), &count, &atoms);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(atom_getlong(atoms + 1), 20);
    symbol *name = nullptr;
    // A group with one value is stored as a plain value and reads directly as a symbol, whereas
    // the two values of size became an atom array.
    EXPECT_EQ(dictionary_getsym(d, S("name"), &name), 0);
    EXPECT_EQ(name, S("foo"));
    object_free(d);

    // Text without any group still gives a dictionary, an empty one that the caller must free; it
    // is not reported as null.
    for (const char *empty : {"", "no groups here"}) {
        d = dictionary_fromtext(empty);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dictionary_getentrycount(d), 0) << empty;
        object_free(d);
    }
    // The format is filled in first and the result read as text, so this is the same as reading
    // @width 640.
    d = dictionary_sprintf("@%s %d", "width", 640);
    qlong width = 0;
    EXPECT_EQ(dictionary_getlong(d, S("width"), &width), 0);
    EXPECT_EQ(width, 640);
    object_free(d);
}

TEST_F(Dictionary, ClearStartsAgainWithTheDefaultTable) {
    dictionary *big = dictionary_new_hashsize(1999);
    EXPECT_EQ(big->d_table->t_slotcount, 1999);
    dictionary_appendlong(big, S("a"), 1);
    dictionary_readonly(big, 1);
    // Clearing loses more than the entries: the table goes from the 1999 slots asked for to 59,
    // and the read-only mode is switched off. A caller that needs either must set it again.
    EXPECT_EQ(dictionary_clear(big), 0);
    EXPECT_EQ(big->d_table->t_slotcount, 59);
    EXPECT_EQ(big->d_table->t_readonly, 0);
    EXPECT_EQ(dictionary_getentrycount(big), 0);
    dictionary_appendlong(big, S("b"), 2);
    // Only b is listed, which shows that the order was emptied together with the table.
    EXPECT_EQ(ordered_keys(big), "b");
    object_free(big);
}

TEST_F(Dictionary, ClonesCopyValuesAndCloneObjects) {
    dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, S("x"), 1);
    dictionary_appenddictionary(d, S("inner"), &inner->d_ob);
    dictionary_appendstring(d, S("text"), "words");
    atom pair[2];
    atom_setlong(pair, 1);
    atom_setsym(pair + 1, S("two"));
    dictionary_appendatoms(d, S("pair"), 2, pair);
    object *shared = probe();
    // Held by reference, so a clone shares the same pointer and neither dictionary frees it. The
    // test has to free this probe itself.
    dictionary_appendobject_flags(d, S("shared"), shared, DICTIONARY_ENTRY_REFERENCE);
    object *lonely = probe();
    dictionary_appendobject(d, S("lonely"), lonely);
    dictionary_appendlong(d, S("n"), 5);

    qor::test::PostCapture cap;
    dictionary *copy = dictionary_clone(d);
    ASSERT_NE(copy, nullptr);
    // Every key is copied in order, lonely included, although its object could not be cloned.
    EXPECT_EQ(ordered_keys(copy), "inner text pair shared lonely n");
    object *o = nullptr;
    dictionary_getdictionary(copy, S("inner"), &o);
    EXPECT_NE(o, &inner->d_ob);
    qlong x = 0;
    // Reading through the clone's own inner dictionary shows that the nesting was copied with its
    // contents and not just as an empty shell.
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<dictionary *>(o), S("x"), &x), 0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(dictionary_entryisstring(copy, S("text")), 1);
    dictionary_getobject(copy, S("shared"), &o);
    EXPECT_EQ(o, shared);
    EXPECT_TRUE(cap.contains(
        "dictionary_clone_cb: non-clonable entity for key lonely; class is dict_probe"));
    // What is left of an object that cannot be cloned is an object atom with a null pointer. Code
    // that walks a clone must check the pointer as well as the type.
    atom lost;
    EXPECT_EQ(dictionary_getatom(copy, S("lonely"), &lost), 0);
    EXPECT_EQ(lost.a_type, ATOM_OBJ);
    EXPECT_EQ(lost.a_w.w_obj, nullptr);

    int frees = g_probe_frees;
    object_free(copy);
    EXPECT_EQ(g_probe_frees, frees); // the shared probe is d's to keep
    EXPECT_EQ(object_clone(nullptr), nullptr);
    EXPECT_EQ(dictionary_clone_to_existing(d, d), -1);
    // d still has its entry for this probe and is freed later, in TearDown. That works because an
    // entry held by reference does not free its object.
    object_free(shared);
}

TEST_F(Dictionary, CopiesIntoExistingDictionaries) {
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendlong(d, S("b"), 2);
    dictionary *dst = dictionary_new_hashsize(7);
    dictionary_appendlong(dst, S("b"), 20);
    dictionary_appendlong(dst, S("z"), 26);

    dictionary *unique = dictionary_clone(dst);
    // Here the destination comes first and the source second, the reverse of
    // dictionary_copy_to_existing. Keys already present keep their values, so b stays 20 and just
    // a is added, at the end.
    EXPECT_EQ(dictionary_copyunique(unique, d), 0);
    EXPECT_EQ(ordered_keys(unique), "b z a");
    qlong v = 0;
    dictionary_getlong(unique, S("b"), &v);
    EXPECT_EQ(v, 20);

    // The source comes first here. Existing keys take the new value but keep their place: b goes
    // from 20 to 2 and stays in front, z is untouched, and a is added last.
    EXPECT_EQ(dictionary_copy_to_existing(d, dst), 0);
    EXPECT_EQ(ordered_keys(dst), "b z a");
    dictionary_getlong(dst, S("b"), &v);
    EXPECT_EQ(v, 2);

    // The list of keys ends with a null pointer. A name the source does not have is passed over,
    // and the call still returns 0.
    symbol *some[] = {S("a"), S("missing"), nullptr};
    dictionary *chosen = dictionary_new();
    EXPECT_EQ(dictionary_copyentries(d, chosen, some), 0);
    EXPECT_EQ(ordered_keys(chosen), "a");

    EXPECT_EQ(d->d_table->t_slotcount, 59);
    // Unlike a copy, this replaces the target as a whole, table size included: d goes from 59
    // slots to the 7 of dst and takes over its order.
    EXPECT_EQ(dictionary_clone_to_existing(dst, d), 0);
    EXPECT_EQ(d->d_table->t_slotcount, 7);
    EXPECT_EQ(ordered_keys(d), "b z a");

    qor::test::PostCapture cap;
    dictionary_appendobject(d, S("p"), probe());
    // An object that cannot be cloned does not fail the copy. The result is still 0, and just the
    // posted message tells of it.
    EXPECT_EQ(dictionary_copyunique(chosen, d), 0);
    EXPECT_TRUE(cap.contains(
        "dictionary_copyunique_cb: non-clonable entity for key p; class is dict_probe"));
    EXPECT_EQ(dictionary_copy_to_existing(nullptr, d), -1);
    EXPECT_EQ(dictionary_merge_to_existing(d, d), -1);
    object_free(chosen);
    object_free(unique);
    object_free(dst);
}

TEST_F(Dictionary, ClonedStoresCloneOrFallBackToAReference) {
    qor::test::PostCapture cap;
    object *p = probe();
    atom a;
    atom_setobj(&a, p);
    // Asking for a clone of an object that has none still succeeds: the original is stored by
    // reference and a message is posted. The dictionary then does not own it, so deleting the
    // entry frees nothing and the probe stays with the caller.
    EXPECT_EQ(dictionary_appendatom_flags(d, S("p"), &a, DICTIONARY_ENTRY_CLONED), 0);
    EXPECT_TRUE(
        cap.contains("dictionary_appendatom_flags: non-clonable object; class is dict_probe"));
    int frees = g_probe_frees;
    dictionary_deleteentry(d, S("p"));
    EXPECT_EQ(g_probe_frees, frees); // held by reference
    object_free(p);

    dictionary *inner = dictionary_new();
    atom_setobj(&a, inner);
    EXPECT_EQ(dictionary_appendatom_flags(d, S("d"), &a, DICTIONARY_ENTRY_CLONED), 0);
    object *o = nullptr;
    dictionary_getdictionary(d, S("d"), &o);
    // The dictionary holds a copy, so the original still belongs to the caller and is freed below.
    EXPECT_NE(o, &inner->d_ob);
    object_free(inner);

    // Atoms cloned into an array: one that cannot be cloned leaves a null.
    atom two[2];
    atom_setobj(two, probe());
    atom_setlong(two + 1, 1);
    EXPECT_EQ(dictionary_appendatoms_flags(d, S("list"), 2, two, DICTIONARY_ENTRY_CLONED), 0);
    qlong count = 0;
    atom *atoms = nullptr;
    dictionary_getatoms(d, S("list"), &count, &atoms);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(atoms[0].a_w.w_obj, nullptr);
    // In an array the object that could not be cloned is not kept even by reference, unlike the
    // single value above. The probe is still the test's own.
    object_free(two[0].a_w.w_obj);
}

TEST_F(Dictionary, OwnsItsObjectValuesUnlessHeldByReference) {
    int frees = g_probe_frees;
    object *owned = probe();
    dictionary_appendobject(d, S("o"), owned);
    dictionary_appendobject(d, S("o"), owned); // the same object again: still held
    EXPECT_EQ(g_probe_frees, frees);
    // Replacing a value frees the object the entry owned, even when the new value is a plain
    // number. The pointer in owned is dead after this line.
    dictionary_appendlong(d, S("o"), 1); // replaced: freed
    EXPECT_EQ(g_probe_frees, frees + 1);

    // Deleting an entry held by reference leaves the object alive, so the count stays at frees + 1
    // and the test frees ref at the end.
    object *ref = probe();
    dictionary_appendobject_flags(d, S("r"), ref, DICTIONARY_ENTRY_REFERENCE);
    dictionary_deleteentry(d, S("r"));
    EXPECT_EQ(g_probe_frees, frees + 1);

    object *chucked = probe();
    dictionary_appendobject(d, S("c"), chucked);
    // Takes the entry out without freeing its object, which passes back to the caller.
    // dictionary_deleteentry would have freed it.
    EXPECT_EQ(dictionary_chuckentry(d, S("c")), 0);
    EXPECT_EQ(g_probe_frees, frees + 1);
    EXPECT_EQ(dictionary_hasentry(d, S("c")), 0);
    // A key that is already gone gives a nonzero result from both ways of removing it.
    EXPECT_NE(dictionary_chuckentry(d, S("c")), 0);
    EXPECT_NE(dictionary_deleteentry(d, S("c")), 0);

    // Raw memory goes back with sysmem_freeptr (a leak or bad free shows under ASan).
    dictionary_appendobject_flags(d, S("raw"), static_cast<object *>(sysmem_newptr(40)),
                                  DICTIONARY_ENTRY_RAWMEMORY);
    // The copy has the raw entry too, and it is freed before d. The memory block must still be
    // released only once.
    dictionary *copy = dictionary_clone(d);
    EXPECT_EQ(dictionary_hasentry(copy, S("raw")), 1);
    object_free(copy);
    dictionary_appendobject(d, S("later"), probe());
    dictionary *nested = dictionary_new();
    dictionary_appenddictionary(d, S("nested"), &nested->d_ob);
    object_free(d);
    // TearDown frees d again, so the pointer has to be cleared here.
    d = nullptr;
    // The two frees are the probe replaced by a number and the one stored under later, which went
    // with d. The probes in ref and chucked are not among them.
    EXPECT_EQ(g_probe_frees, frees + 2);
    // Only d has gone from the number taken in SetUp: copy and nested were made after it and are
    // freed again by now, nested through its owner.
    EXPECT_EQ(qor::dictionary_instances(), live - 1);
    object_free(ref);
    object_free(chucked);
}

// A registered class whose "size" attribute has the default 7 and whose
// "pair" attribute holds two longs.
struct Sized {
    object ob;
    qlong size;
    qlong pair[2];
};

// Declared ahead because the two functions need each other: sized_new allocates from the class,
// and the class is made with sized_new as its constructor.
qorclass *sized_class();
void *sized_new() { return object_alloc(sized_class()); }

qorclass *sized_class() {
    // The lambda runs once, on the first call, so the class is built and registered a single time
    // however many tests ask for it.
    static qorclass *c = [] {
        qorclass *k =
            class_new("dict_sized", qor::as_method(sized_new), nullptr, sizeof(Sized), nullptr, 0);
        class_addattr(
            k, attr_offset_new(S("size"), S("long"), 0, nullptr, nullptr, offsetof(Sized, size)));
        class_addattr(k, attr_offset_array_new(S("pair"), S("long"), 2, 0, nullptr, nullptr, 0,
                                               offsetof(Sized, pair)));
        // The default is given as text and read as a long, so the prototype holds the number 7.
        class_attr_addattr_parse(k, S("size"), S("default"), S("long"), 0, "7");
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(Dictionary, AttributesGoInAndComeOutWithThePrototypeAsFallback) {
    qorclass *c = sized_class();
    // The prototype is shared by all who ask for it and is not freed here. A caller that wants a
    // dictionary of its own uses the clone made below.
    dictionary *proto = dictionary_prototypefromclass(c);
    qlong v = 0;
    EXPECT_EQ(dictionary_getlong(proto, S("size"), &v), 0);
    EXPECT_EQ(v, 7);
    auto *clone = reinterpret_cast<dictionary *>(class_cloneprototype(c));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, proto);
    // A clone of the prototype comes out in read-only mode too. The flag switches off locking, so
    // a clone meant for several threads would need it turned off first.
    EXPECT_EQ(clone->d_table->t_readonly, 1);
    EXPECT_EQ(dictionary_getlong(clone, S("size"), &v), 0);
    object_free(clone);

    auto *x = static_cast<Sized *>(object_new(S("nobox"), S("dict_sized")));
    ASSERT_NE(x, nullptr);
    // With no dictionary given, the value comes from the class prototype, which has 7 under size.
    EXPECT_EQ(dictionary_getattribute(nullptr, S("size"), S("size"), &x->ob), 0);
    EXPECT_EQ(x->size, 7);
    dictionary_appendlong(d, S("size"), 3);
    EXPECT_EQ(dictionary_getattribute(d, S("size"), S("size"), &x->ob), 0);
    EXPECT_EQ(x->size, 3);
    // The key is neither in d nor in the prototype, so there is nothing to fall back on and the
    // call fails.
    EXPECT_NE(dictionary_getattribute(d, S("absent"), S("size"), &x->ob), 0);

    x->pair[0] = 4;
    x->pair[1] = 5;
    EXPECT_EQ(dictionary_appendattribute(d, S("p"), S("pair"), &x->ob), 0);
    EXPECT_EQ(dictionary_appendattribute(d, S("s"), S("size"), &x->ob), 0);
    // The attribute's length decides how it is stored: two longs become an atom array, a single
    // long becomes a plain value.
    EXPECT_EQ(dictionary_entryisatomarray(d, S("p")), 1);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("s")), 0);
    qlong count = 0;
    atom *atoms = nullptr;
    dictionary_getatoms(d, S("p"), &count, &atoms);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(atom_getlong(atoms + 1), 5);
    EXPECT_EQ(dictionary_appendattribute(d, S("q"), S("nosuch"), &x->ob), -1);
    object_free(x);
}

TEST_F(Dictionary, EveryStoreTellsTheTablesClients) {
    // The observer lambda captures nothing, so what it needs must be static. Statics outlive one
    // run of the test, which is why both are set again below.
    static std::vector<symbol *> heard;
    static void *table;
    heard.clear();
    table = d->d_table;
    qor::container_notify_observe([](void *sender, symbol *message, void *data) {
        // The sender of the notification is the table inside the dictionary, not the dictionary.
        // The check also keeps out messages from other containers, as the observer serves the
        // whole process.
        if (sender == table && message == S("hashtab_entry_new"))
            heard.push_back(static_cast<symbol *>(data));
    });
    dictionary_appendlong(d, S("k"), 1);
    // Replacing a value sends the same message as a new key, so a client cannot tell the two apart
    // by its name. That makes two messages for one key.
    dictionary_appendlong(d, S("k"), 2);
    qor::container_notify_observe(nullptr);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], S("k"));
}

TEST_F(Dictionary, DumpPostsOneLinePerEntryAndDescends) {
    dictionary *inner = dictionary_new();
    dictionary_appendsym(inner, S("deep"), S("yes"));
    dictionary_appendlong(d, S("n"), 3);
    dictionary_appenddictionary(d, S("inner"), &inner->d_ob);
    atom items[2];
    atom_setsym(items, S("first"));
    atom_setobj(items + 1, dictionary_new());
    dictionary_appendatoms(d, S("list"), 2, items);

    qor::test::PostCapture cap;
    // With both arguments 0 the dump stays on the top level: an object shows as the name of its
    // class, and nothing inside it is listed.
    dictionary_dump(d, 0, 0);
    std::vector<std::string> flat;
    for (const auto &line : cap.lines())
        flat.push_back(line.text);
    EXPECT_EQ(flat, (std::vector<std::string>{"key: n, type 1, value 3",
                                              "key: inner, type 4, value dictionary",
                                              "key: list, type 4, value atomarray"}));
    cap.clear();
    // With both arguments set, the contents of a nested dictionary follow directly after its own
    // line, between begin and end marks. Array items are numbered from 0, and the empty dictionary
    // in the list prints the two marks with nothing between them.
    dictionary_dump(d, 1, 1);
    std::vector<std::string> deep;
    for (const auto &line : cap.lines()) {
        std::string text = line.text; // the system log's newline may show here
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        deep.push_back(text);
    }
    EXPECT_EQ(deep,
              (std::vector<std::string>{
                  "key: n, type 1, value 3", "key: inner, type 4, value dictionary", "--begin--",
                  "key: deep, type 3, value yes", "--end--", "key: list, type 4, value atomarray",
                  "-> atomarray (2 items)", "0: first", "1: dictionary", "--begin--", "--end--"}));
}

TEST_F(Dictionary, ReadOnlyModeTakesNoLocksAndStillWorks) {
    dictionary_readonly(d, 1);
    EXPECT_EQ(d->d_table->t_readonly, 1);
    // The mode has to reach both structures, the table and the order list, as each has its own
    // flag.
    EXPECT_EQ(d->d_order->l_readonly, 1);
    // Read-only does not forbid changes: stores, the turning of a string into a symbol, and
    // deletes all still work. It only drops the locks, so the caller must keep other threads away
    // while it changes anything.
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendstring(d, S("s"), "t");
    symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("s"), &s), 0);
    EXPECT_EQ(dictionary_deleteentry(d, S("a")), 0);
    EXPECT_EQ(ordered_keys(d), "s");
    dictionary_readonly(d, 0);
    EXPECT_EQ(d->d_order->l_readonly, 0);

    qorclass *c = class_new("dict_prototyped", nullptr, nullptr, sizeof(object), nullptr, 0);
    dictionary *proto = dictionary_prototypefromclass(c);
    ASSERT_NE(proto, nullptr);
    // The prototype is made once for each class, and later calls give the same pointer.
    EXPECT_EQ(dictionary_prototypefromclass(c), proto);
    EXPECT_EQ(proto->d_table->t_readonly, 1);
    EXPECT_EQ(dictionary_prototypefromclass(nullptr), nullptr);
    class_free(c);
}

TEST_F(Dictionary, ConcurrentReadersTurnAStringIntoOneSymbolOnce) {
    // Every round, several threads read the same string value at once: it
    // must become a symbol exactly once and be freed exactly once.
    constexpr int kReaders = 4, kRounds = 200;
    // One place more than there are readers, because the main thread takes part as well. Each
    // round passes the barrier twice, and a thread that left its loop early would leave the others
    // waiting.
    std::barrier sync(kReaders + 1);
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; t++)
        readers.emplace_back([&] {
            for (int round = 0; round < kRounds; round++) {
                sync.arrive_and_wait(); // the string is in place
                symbol *s = nullptr;
                // Mismatches are counted and checked after the join, so a reader goes on to the
                // second wait even when a value is wrong.
                if (dictionary_getsym(d, S("s"), &s) != 0 || s != S("shared text"))
                    wrong++;
                sync.arrive_and_wait(); // every reader is done
            }
        });
    for (int round = 0; round < kRounds; round++) {
        dictionary_appendstring(d, S("s"), "shared text");
        sync.arrive_and_wait();
        // The second wait holds back the next store until every reader has finished, so a string
        // is never replaced while it is being read. The race under test is only between the
        // readers.
        sync.arrive_and_wait();
    }
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(Dictionary, ConcurrentStoresAndReadsKeepTableAndOrderInStep) {
    constexpr int kThreads = 4, kKeys = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; t++)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kKeys; i++) {
                std::string key = "k" + std::to_string(i);
                dictionary_appendlong(d, S(key.c_str()), t);
                // The value is not checked, since another thread may replace or delete the key
                // between the store and the read.
                qlong v;
                dictionary_getlong(d, S(key.c_str()), &v);
                // Thread 1 deletes keys 1, 4, 7 and so on, while threads 0 and 3 both delete 0, 3,
                // 6. Each key thus has at least one thread deleting it while others store it.
                if (i % 3 == t % 3)
                    dictionary_deleteentry(d, S(key.c_str()));
            }
        });
    for (auto &w : workers)
        w.join();
    qlong count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(d, &count, &keys);
    // Which keys survive depends on timing, so no fixed number can be expected. What must hold is
    // that the two ways of counting agree.
    EXPECT_EQ(count, dictionary_getentrycount(d));
    dictionary_freekeys(d, count, keys);
}

// A dictionary past a few keys carves its records from one arena. Keys
// that come, go and come back, replaced values, clearing and cloning must
// leave every record whole at every size (the sanitizer build checks each
// block, and that every chunk goes with the dictionary), and what a
// client of the table makes when told of a store is never the arena's.
TEST_F(Dictionary, ManyKeysComeGoAndComeBackWithEveryRecordWhole) {
    static int carving_clients;
    carving_clients = 0;
    qor::container_notify_observe([](void *, symbol *, void *) {
        // A client told of a store must not run with an arena current, or whatever it allocates
        // would be carved from the dictionary's memory and vanish with it.
        if (qor::arena_current())
            carving_clients++;
    });
    // The sizes run from a handful of keys to thousands, with 31, 32 and 33 side by side to catch
    // mistakes at a boundary.
    for (int keys : {5, 31, 32, 33, 500, 5000}) {
        dictionary *x = dictionary_new_hashsize(keys > 100 ? keys : 0);
        auto key = [](int i) { return S(("many" + std::to_string(i)).c_str()); };
        for (int i = 0; i < keys; i++)
            ASSERT_EQ(dictionary_appendlong(x, key(i), i), 0);
        for (int i = 0; i < keys; i += 2)
            dictionary_appendstring(x, key(i), "replaced"); // in place, order kept
        // Takes out keys changed by the step before as well as untouched ones: 0 and 6 hold
        // strings by now, 3 and 9 still hold numbers.
        for (int i = 0; i < keys; i += 3)
            EXPECT_EQ(dictionary_deleteentry(x, key(i)), 0);
        for (int i = 0; i < keys; i += 6)
            dictionary_appendsym(x, key(i), S("back")); // at the end now
        dictionary *copy = dictionary_clone(x);
        for (dictionary *each : {x, copy}) {
            int expected = 0;
            for (int i = 0; i < keys; i++) {
                // After the three passes 0 and 6 are back with a new value, 3 and 9 are gone, 2
                // and 4 hold the replaced text, and 1 and 5 still have their numbers. A key is
                // missing only when it divides by 3 but not by 6.
                bool present = i % 3 != 0 || i % 6 == 0;
                expected += present;
                const char *text = nullptr;
                // dictionary_getstring succeeds on numbers too, so its result tells whether a key
                // is present, whatever kind of value it has.
                ASSERT_EQ(dictionary_getstring(each, key(i), &text) == 0, present) << keys << " " << i;
                qlong n = -1;
                if (i % 6 == 0) {
                    EXPECT_STREQ(text, "back");
                } else if (present && i % 2 == 0) {
                    EXPECT_STREQ(text, "replaced");
                } else if (present) {
                    EXPECT_TRUE(dictionary_getlong(each, key(i), &n) == 0 && n == i) << i;
                }
            }
            EXPECT_EQ(dictionary_getentrycount(each), expected) << keys;
        }
        // The keys that came back stand after all the others.
        if (keys > 6) {
            qlong count = 0;
            symbol **order = nullptr;
            dictionary_getkeys_ordered(x, &count, &order);
            // The integer division gives the largest multiple of 6 below keys, the last key stored
            // again: 30 for 31, 32 and 33 keys, 498 for 500.
            EXPECT_EQ(order[count - 1], key((keys - 1) / 6 * 6));
            dictionary_freekeys(x, count, order);
        }
        dictionary_clear(copy);
        EXPECT_EQ(dictionary_getentrycount(copy), 0);
        // Stores once more after the clear, to show that the emptied copy can still make records.
        // x is freed before copy, so nothing in copy may depend on it.
        dictionary_appendlong(copy, key(1), 1);
        object_free(x);
        object_free(copy);
    }
    qor::container_notify_observe(nullptr);
    EXPECT_EQ(carving_clients, 0);
}

// The transaction lock is made by whichever thread takes it first; every
// thread must still get the same one, and it nests on one thread.
TEST_F(Dictionary, TheTransactionLockGroupsOperationsAcrossThreads) {
    constexpr int kThreads = 4, kRounds = 300;
    dictionary_appendlong(d, S("count"), 0);
    std::barrier start(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; t++)
        workers.emplace_back([&] {
            start.arrive_and_wait(); // first takers race to make the lock
            for (int i = 0; i < kRounds; i++) {
                dictionary_transaction_lock(d);
                dictionary_transaction_lock(d); // recursive
                qlong n = -1;
                dictionary_getlong(d, S("count"), &n);
                // Invites another thread in between the read and the write. Without the lock two
                // threads could both read 10 and both store 11, and one step would be lost.
                std::this_thread::yield();
                dictionary_appendlong(d, S("count"), n + 1);
                // Each lock needs its own unlock; with just one, the other threads would wait for
                // ever.
                dictionary_transaction_unlock(d);
                dictionary_transaction_unlock(d);
            }
        });
    for (auto &w : workers)
        w.join();
    qlong n = 0;
    dictionary_getlong(d, S("count"), &n);
    // Every step must have counted: 4 threads with 300 rounds each make 1200.
    EXPECT_EQ(n, kThreads * kRounds);
}

TEST_F(Dictionary, AnswersItsMessages) {
    auto *made = static_cast<dictionary *>(object_new(S("nobox"), S("dictionary")));
    ASSERT_NE(made, nullptr);
    // The cast matters because the value goes through a general message call: a bare 6 is an int,
    // while appendlong works with a qlong.
    object_method(made, S("appendlong"), S("n"), static_cast<qlong>(6));
    // The message result comes back as a pointer-sized value, so a count has to be cast to an
    // integer before it is compared.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(made, S("getentrycount"))), 1);
    auto *copy = static_cast<dictionary *>(object_method(made, S("newcopy")));
    ASSERT_NE(copy, nullptr);
    qlong n = 0;
    EXPECT_EQ(dictionary_getlong(copy, S("n"), &n), 0);
    EXPECT_EQ(n, 6);
    atom a;
    atom_setobj(&a, made);
    EXPECT_EQ(atomisdictionary(&a), 1);
    EXPECT_EQ(atom_getobjclass(&a, S("dictionary")), made);
    object_free(copy);
    object_free(made);
}

TEST_F(Dictionary, EntriesAnswerForTheirValues) {
    atom a;
    atom_setobj(&a, string_new("v"));
    // The entry takes over the string held in the atom, so the test does not free it.
    dictionary_entry *e = dictionary_entry_new(S("key"), &a);
    EXPECT_EQ(dictionary_entry_getkey(e), S("key"));
    atom got;
    dictionary_entry_getvalue(e, &got);
    EXPECT_EQ(got.a_type, ATOM_SYM); // the string became a symbol (and was freed)
    qlong count = 0;
    atom *atoms = nullptr;
    // Reads the entry again and finds the symbol, which shows that the value read before changed
    // the entry and not just the atom given out.
    dictionary_entry_getvalues(e, &count, &atoms);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(atom_getsym(atoms), S("v"));
    object_free(e);
    // An entry may be made without a value; it then reads as an atom of type ATOM_NONE.
    e = dictionary_entry_new(S("empty"), nullptr);
    dictionary_entry_getvalue(e, &got);
    EXPECT_EQ(got.a_type, ATOM_NONE);
    object_free(e);
}

TEST_F(Dictionary, JsonFormsGoThroughTheReaderAndWriter) {
    qor::test::FakeJson::install();
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendsym(d, S("b"), S("x"));
    handle h = nullptr;
    ASSERT_EQ(dictionary_serializeblob(d, &h), 0);
    EXPECT_STREQ(*h, "{\"a\":1,\"b\":\"x\"}");
    // A successful call leaves the handle with the caller, who must free it.
    sysmem_freehandle(h);

    qor::test::PostCapture cap;
    postdictionary(&d->d_ob);
    EXPECT_TRUE(cap.contains("{\"a\":1,\"b\":\"x\"}"));
    cap.clear();
    // When no writer can be had, serializing returns -1 and posting stays silent. The flag is
    // static, so it is set back before anything else uses the writer.
    qor::test::FakeJson::refuse_writer = true;
    postdictionary(&d->d_ob);
    EXPECT_EQ(dictionary_serializeblob(d, &h), -1);
    qor::test::FakeJson::refuse_writer = false;
    EXPECT_TRUE(cap.lines().empty());

    qor::test::FakeJson::parse = [](const char *, atom *out) -> qerr {
        dictionary *parsed = dictionary_new();
        dictionary_appendlong(parsed, S("parsed"), 1);
        atom_setobj(out, parsed);
        return 0;
    };
    dictionary *before = d;
    // The 12 is the length of the text. The parsed contents replace what d held, so a and b are
    // gone, but d stays the same object and pointers to it remain good.
    EXPECT_EQ(dictionary_deserializeblob(d, 12, "{\"parsed\":1}"), 0);
    EXPECT_EQ(d, before);
    EXPECT_EQ(ordered_keys(d), "parsed");
    EXPECT_EQ(qor::dictionary_instances(), live); // the parsed shell went
    dictionary *fresh = dictionary_fromjson("{\"parsed\":1}");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ordered_keys(fresh), "parsed");
    object_free(fresh);

    qor::test::FakeJson::parse = [](const char *, atom *out) -> qerr {
        atom_setobj(out, atomarray_new(0, nullptr));
        return 0;
    };
    // The parse itself succeeds here, but its result is an atom array. Only a dictionary is
    // accepted, so the caller gets null.
    EXPECT_EQ(dictionary_fromjson("[]"), nullptr);
    qor::test::FakeJson::parse = [](const char *, atom *) -> qerr { return 3; };
    // The parser's own error code comes through unchanged, and d keeps the contents it had before
    // the call.
    EXPECT_EQ(dictionary_deserializeblob(d, 3, "bad"), 3);
    EXPECT_EQ(ordered_keys(d), "parsed");
    // The hook is static and would otherwise still be in place for tests that run later.
    qor::test::FakeJson::parse = nullptr;
}

} // namespace
