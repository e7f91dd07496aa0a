// Box text to box dictionaries and boxes, class defaults in box
// dictionaries, entries applied to an attribute, argument placeholders in
// stored values, and binary data packed into dictionary entries.
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;

using qor::test::M;

symbol *S(const char *text) { return gensym(text); }

std::string fresh(const char *stem) { return qor::test::unique_name("boxtext_", stem); }

using Strings = std::vector<std::string>;

// Turns atoms into strings so that a whole value can be compared with one EXPECT_EQ and printed
// when it differs. The atom's type stays partly visible: a long 1 becomes "1" while a float 1
// becomes "1.00", so a test notices when one is stored in place of the other.
Strings texts(qlong argc, const atom *argv) {
    Strings out;
    for (qlong i = 0; i < argc; i++) {
        switch (argv[i].a_type) {
        case ATOM_LONG:
            out.push_back(std::to_string(argv[i].a_w.w_long));
            break;
        case ATOM_FLOAT:
            // std::to_string writes six decimals, and the first four characters are kept, which
            // cuts instead of rounding: 0.2 gives "0.200000" and then "0.20". Expected values in
            // the tests must be written in that form, such as "2.50" for 2.5.
            out.push_back(std::to_string(argv[i].a_w.w_float).substr(0, 4));
            break;
        case ATOM_SYM:
            out.push_back(argv[i].a_w.w_sym->name);
            break;
        case ATOM_OBJ:
            // An object shows only its class name, so two different string objects give the same
            // text. Tests that care about the content must look at the atom itself.
            out.push_back(std::string("obj:") + object_classname(argv[i].a_w.w_obj)->name);
            break;
        default:
            out.push_back("?");
        }
    }
    return out;
}

// Reads an entry through dictionary_copyatoms, whose result belongs to the caller and is freed
// here once the texts are taken. A missing key gives the single string "<absent>" instead of an
// empty list, so absence can be compared like any other value.
Strings entry(dictionary *d, const char *key) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (dictionary_copyatoms(d, S(key), &argc, &argv) != 0)
        return {"<absent>"};
    Strings out = texts(argc, argv);
    sysmem_freeptr(argv);
    return out;
}

std::string text_of(dictionary *d) {
    symbol *s = nullptr;
    return d && dictionary_getsym(d, S("text"), &s) == 0 ? s->name : "<none>";
}

// --- box text ---

TEST(BoxText, TextIsQuotedWholeWithQuotesAndBackslashesEscaped) {
    // The strings are C++ literals, so "a\\b" is three characters: a, one backslash, b. Text and
    // expected agree in all rows but one: "newobj @text hello" already names an attribute, so it
    // is read as box text and only "hello" ends up under "text". The other rows are taken whole,
    // even with quotes, semicolons, commas or a dollar sign in them.
    const struct {
        std::string text;
        Strings qorclass;
        std::string expected;
    } rows[] = {
        {"metro 100", {"newobj"}, "metro 100"},
        {"print \"hi there\"", {"newobj"}, "print \"hi there\""},
        {"a\\b", {"newobj"}, "a\\b"},
        {"ends with \\", {"newobj"}, "ends with \\"},
        {"\\\"", {"newobj"}, "\\\""},
        {"semi; comma, $1", {"newobj"}, "semi; comma, $1"},
        {"newobj @text hello", {"newobj"}, "hello"},
        {std::string(10000, 'x'), {"newobj"}, std::string(10000, 'x')},
    };
    for (const auto &row : rows) {
        dictionary *d = dictionary_fromboxtext(row.text.c_str());
        ASSERT_NE(d, nullptr) << row.text;
        EXPECT_EQ(entry(d, "qorclass"), row.qorclass) << row.text;
        // The label is cut to 40 characters here because one row is 10000 characters long.
        EXPECT_EQ(text_of(d), row.expected) << row.text.substr(0, 40);
        object_free(d);
    }
}

TEST(BoxText, TextTooLongForOneSymbolIsRefusedNotCut) {
    PostCapture cap;
    // 40000 bytes is more than the 32,767 a symbol can hold, so the text could only be stored by
    // cutting it. The test wants a null result and a posted error that names the length.
    std::string text(40000, 'y');
    EXPECT_EQ(dictionary_fromboxtext(text.c_str()), nullptr);
    EXPECT_TRUE(cap.contains("dictionary_fromboxtext: box text of 40000 bytes is longer than",
                             POST_KIND_ERROR));
    EXPECT_EQ(newobject_fromboxtext(nullptr, text.c_str()), nullptr);
}

// A patcher stand-in: "newobject" records the box dictionary it gets and
// answers a new object, or refuses.
struct FakePatcher {
    // The object header has to come first, because the code passes &p->ob where an object is
    // wanted and casts the allocated object back to FakePatcher.
    object ob;
    std::string qorclass;
    std::string text;
    // Nonzero makes fake_newobject fail before it records anything. new_patcher does not set it,
    // so the first half of the test counts on object_alloc handing out zeroed memory.
    qlong refuse;
    // Borrowed, not owned: the test frees the new object itself, after which this pointer must not
    // be followed.
    object *made;
};

// Expects one object atom, a wrapper dictionary whose "box" entry is the box dictionary. Anything
// else is answered with an error, so a caller that sends another shape shows up as a null result
// in the test.
qerr fake_newobject(FakePatcher *x, symbol *, qlong argc, atom *argv, atom *rv) {
    if (x->refuse || argc != 1 || argv[0].a_type != ATOM_OBJ)
        return QERR_GENERIC;
    auto wrapper = reinterpret_cast<dictionary *>(argv[0].a_w.w_obj);
    object *box = nullptr;
    if (dictionary_getdictionary(wrapper, S("box"), &box) != 0)
        return QERR_GENERIC;
    auto d = reinterpret_cast<dictionary *>(box);
    // Taking the first element works for a missing key too, since entry then answers "<absent>".
    x->qorclass = entry(d, "qorclass")[0];
    x->text = text_of(d);
    // An empty-handed atomarray serves as the new box. The test only compares pointers, so any
    // object that object_free accepts will do.
    x->made = static_cast<object *>(object_new(S("nobox"), S("atomarray")));
    atom_setobj(rv, x->made);
    return QERR_NONE;
}

qorclass *fake_patcher_class() {
    // The lambda runs on the first call only, so the class is built and registered once and later
    // calls get the same pointer.
    static qorclass *c = [] {
        qorclass *k =
            class_new(fresh("patcher").c_str(), nullptr, nullptr, sizeof(FakePatcher), nullptr, 0);
        class_addmethod(k, M(fake_newobject), "newobject", ATOM_GIMMEBACK, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// object_alloc gives memory without running C++ constructors, so the two strings are constructed
// in place before anything is assigned to them. Any further member with a constructor needs the
// same treatment here and a matching destructor call in free_patcher.
FakePatcher *new_patcher() {
    auto p = static_cast<FakePatcher *>(object_alloc(fake_patcher_class()));
    new (&p->qorclass) std::string();
    new (&p->text) std::string();
    return p;
}

void free_patcher(FakePatcher *p) {
    using std::string;
    // The strings are destroyed by hand before object_free releases the memory they live in; the
    // other order would touch freed memory. The using declaration above lets the destructor be
    // named ~string.
    p->qorclass.~string();
    p->text.~string();
    object_free(p);
}

TEST(BoxText, NewObjectsGoThroughThePatchersNewobject) {
    FakePatcher *p = new_patcher();
    object *made = newobject_fromboxtext(&p->ob, "metro \"fast\"");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, p->made);
    EXPECT_EQ(p->qorclass, "newobj");
    EXPECT_EQ(p->text, "metro \"fast\"");
    object_free(made);

    // The format is filled in first and parsed afterwards, giving @qorclass toggle @text "size
    // 12". The quotes keep the two words together as one value, which is why the patcher sees
    // "size 12".
    made = newobject_sprintf(&p->ob, "@qorclass %s @text \"%s %d\"", "toggle", "size", 12);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(p->qorclass, "toggle");
    EXPECT_EQ(p->text, "size 12");
    object_free(made);

    PostCapture cap;
    // The formatted text is too long for newobject_sprintf, which must answer null and post an
    // error instead of sending a shortened box text to the patcher.
    std::string huge(5000, 'z');
    EXPECT_EQ(newobject_sprintf(&p->ob, "@text %s", huge.c_str()), nullptr);
    EXPECT_TRUE(cap.contains("newobject_sprintf: box text does not fit", POST_KIND_ERROR));

    // From here on the patcher answers an error, and that must reach the caller as a null object.
    p->refuse = 1;
    EXPECT_EQ(newobject_fromboxtext(&p->ob, "metro 1"), nullptr);
    EXPECT_EQ(newobject_fromdictionary(nullptr, nullptr), nullptr);
    free_patcher(p);
}

// --- class defaults ---

struct Defaults {
    object ob;
};

// Builds a class in which an attribute's initial value differs from its "default", for instance 0
// against 7 for "level", so a test can tell which of them was used. Only "word" and "pair" also
// have a "legacydefault"; "level" and "colour" show what happens without one.
qorclass *defaults_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new(fresh("defaults").c_str(), nullptr, nullptr, sizeof(Defaults), nullptr, 0);
        class_addattr_parse(k, S("level"), S("long"), 0, "0");
        class_addattr_parse(k, S("colour"), S("float64"), 0, "0. 0. 0. 1.");
        class_addattr_parse(k, S("word"), S("symbol"), 0, "");
        class_addattr_parse(k, S("pair"), S("long"), 0, "0 0");
        class_attr_addattr_parse(k, S("level"), S("default"), S("long"), 0, "7");
        class_attr_addattr_parse(k, S("colour"), S("default"), S("float64"), 0, "0.2 0.4 0.6 1.");
        class_attr_addattr_parse(k, S("word"), S("default"), S("symbol"), 0, "hi");
        class_attr_addattr_parse(k, S("word"), S("legacydefault"), S("symbol"), 0, "old");
        class_attr_addattr_parse(k, S("pair"), S("default"), S("long"), 0, "1 2");
        class_attr_addattr_parse(k, S("pair"), S("legacydefault"), S("long"), 0, "3 4");
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Answers the same dictionary on every call. It holds only "level", with a value that
// defaults_class never uses, so 99 in a box dictionary can only have come from here.
void *overridden_prototype(object *, qorclass *) {
    static dictionary *d = [] {
        dictionary *k = dictionary_new();
        dictionary_appendlong(k, S("level"), 99);
        return k;
    }();
    return d;
}

TEST(ClassDefaults, MissingKeysTakeThePrototypesValues) {
    qorclass *c = defaults_class();
    dictionary *d = dictionary_new();
    // The key is set before the defaults are applied. It must still be 3 afterwards, not the
    // default 7, while the three missing keys are filled in.
    dictionary_appendlong(d, S("level"), 3);
    EXPECT_EQ(dictionary_copyunique_defaults(d, c), QERR_NONE);
    EXPECT_EQ(entry(d, "level"), Strings{"3"});
    EXPECT_EQ(entry(d, "word"), Strings{"hi"});
    EXPECT_EQ(entry(d, "pair"), (Strings{"1", "2"}));
    EXPECT_EQ(entry(d, "colour"), (Strings{"0.20", "0.40", "0.60", "1.00"}));
    // Arrays are the box dictionary's own clones.
    object *mine = nullptr, *prototypes = nullptr;
    dictionary_getatomarray(d, S("pair"), &mine);
    // A box that shared the prototype's array would let a change to one box reach the class
    // defaults, so the two pointers have to differ.
    dictionary_getatomarray(dictionary_prototypefromclass(c), S("pair"), &prototypes);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, prototypes);
    object_free(d);
}

TEST(ClassDefaults, LegacyDocumentsAndOverriddenPrototypes) {
    qorclass *c = defaults_class();
    // A document from before the modern interface is being loaded.
    dictionary *document = dictionary_sprintf("@modernui 0");
    dictionary *wrapper = dictionary_new();
    // The document goes into the wrapper under "appversion", and only the wrapper is freed at the
    // end.
    dictionary_appenddictionary(wrapper, S("appversion"), &document->d_ob);
    // Binding the wrapper to this symbol is what makes the lookup see an old document. The binding
    // is global, so it must be cleared before the wrapper is freed; otherwise the symbol would
    // point at freed memory and later tests would read it.
    S("#PD")->thing = &wrapper->d_ob;
    dictionary *d = dictionary_new();
    EXPECT_EQ(dictionary_copyunique_defaults(d, c), QERR_NONE);
    EXPECT_EQ(entry(d, "word"), Strings{"old"});
    EXPECT_EQ(entry(d, "pair"), (Strings{"3", "4"}));
    // "level" has no legacy default, so the ordinary one, 7, is used even for an old document.
    EXPECT_EQ(entry(d, "level"), Strings{"7"});
    S("#PD")->thing = nullptr;
    object_free(d);
    object_free(wrapper);

    // The patcher being loaded may answer a prototype of its own.
    qorclass *pc =
        class_new(fresh("overrider").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    class_addmethod(pc, M(overridden_prototype), "getoverriddenprototype", ATOM_CANT, 0);
    class_register(S("nobox"), pc);
    auto patcher = static_cast<object *>(object_alloc(pc));
    // Bound only around the one call and cleared before the patcher is freed, for the same reason
    // as the document above.
    S("#P")->thing = patcher;
    d = dictionary_new();
    dictionary_copyunique_defaults(d, c);
    S("#P")->thing = nullptr;
    EXPECT_EQ(entry(d, "level"), Strings{"99"});
    // The patcher's prototype replaces the class's instead of being merged with it: "word" has a
    // class default, yet stays absent because the patcher's dictionary lacks it.
    EXPECT_EQ(entry(d, "word"), Strings{"<absent>"});
    object_free(d);
    object_free(patcher);
}

// --- applying entries to an attribute ---

Strings entry_of(object *x, const char *attr) {
    qlong argc = 0;
    atom *argv = nullptr;
    // The null pointer and zero count ask for a fresh atom array, which this function then has to
    // free.
    object_attr_getvalueof(x, S(attr), &argc, &argv);
    Strings out = texts(argc, argv);
    sysmem_freeptr(argv);
    return out;
}

struct Target {
    object ob;
};

// The class is made once, but the attributes are added to each object, so every new target starts
// with the same values: toggle 0, colour 0 0 0 1, pair 1 foo and bgfill none.
object *new_target() {
    static qorclass *c = [] {
        qorclass *k =
            class_new(fresh("target").c_str(), nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto x = static_cast<object *>(object_alloc(c));
    object_addattr_parse(x, S("toggle"), S("long"), 0, "0");
    object_attr_addattr_parse(x, S("toggle"), S("style"), S("symbol"), 0, "onoff");
    object_addattr_parse(x, S("colour"), S("float64"), 0, "0. 0. 0. 1.");
    object_attr_addattr_parse(x, S("colour"), S("style"), S("symbol"), 0, "rgba");
    object_addattr_parse(x, S("pair"), S("atom"), 0, "1 foo");
    object_addattr_parse(x, S("bgfill"), S("atom"), 0, "none");
    // This mark is what makes "bgfill" a fill attribute. "toggle" lacks it, and the tests compare
    // the two.
    object_attr_addattr_parse(x, S("bgfill"), S("fill"), S("long"), 0, "1");
    object_addattr_parse(x, S("bgfill_angle"), S("long"), 0, "0");
    return x;
}

TEST(ApplyAttributes, ExactKeyElseTheFirstEntryThatFits) {
    // For "@a 5 @b 1 @c x" no key is called toggle, so entries are tried in order: 5 is over 1,
    // then 1 fits and is stored. The exact key in the first row skips that check, so 7 is
    // accepted. For "pair", "foo bar" fails because its first atom is a symbol where the attribute
    // holds a number, while "2.5 bar" matches number with number and symbol with symbol. Refused
    // rows list the target's starting value, since a refusal must change nothing.
    const struct {
        const char *what;
        const char *dict;
        const char *attr;
        qerr result;
        Strings value;
    } rows[] = {
        {"exact key wins", "@other 1 @toggle 7", "toggle", 0, {"7"}},
        {"onoff takes an integer of at most 1", "@a 5 @b 1 @c x", "toggle", 0, {"1"}},
        {"onoff refuses 2", "@a 2 @c x", "toggle", -1, {"0"}},
        {"onoff refuses a float", "@a 0.5", "toggle", -1, {"0"}},
        {"rgba wants a float first", "@a 1 0 0 0", "colour", -1, {"0.00", "0.00", "0.00", "1.00"}},
        {"rgba at most one", "@a 0.5 2. 0. 0.", "colour", -1, {"0.00", "0.00", "0.00", "1.00"}},
        {"rgba fits", "@a 0.5 0.25 0 1.", "colour", 0, {"0.50", "0.25", "0.00", "1.00"}},
        {"types pair by pair", "@a foo bar @b 2.5 bar", "pair", 0, {"2.50", "bar"}},
        {"nothing of that count", "@a 1 2 3", "pair", -1, {"1", "foo"}},
    };
    for (const auto &row : rows) {
        // A new target for each row keeps a value set by one row from being taken for the result
        // of the next.
        object *x = new_target();
        dictionary *d = dictionary_fromtext(row.dict);
        EXPECT_EQ(dictionary_applyattributes(d, x, S(row.attr)), row.result) << row.what;
        EXPECT_EQ(entry_of(x, row.attr), row.value) << row.what;
        object_free(d);
        object_free(x);
    }
}

TEST(ApplyAttributes, FillAttributesTakeTheEntriesNamedAfterThem) {
    object *x = new_target();
    // Nothing fits "bgfill" itself, but the entry named after it is taken.
    dictionary *d = dictionary_fromtext("@bgfill_angle 90 @other 1");
    // The result speaks for "bgfill" alone: it is an error even though the call did set
    // bgfill_angle, as the next check shows. Callers cannot read an error here as "nothing
    // changed".
    EXPECT_EQ(dictionary_applyattributes(d, x, S("bgfill")), QERR_GENERIC);
    EXPECT_EQ(object_attr_getlong(x, S("bgfill_angle")), 90);
    EXPECT_EQ(object_attr_getsym(x, S("bgfill")), S("none"));
    object_free(d);
    // An attribute that is no fill attribute takes no such entries.
    d = dictionary_fromtext("@toggle_angle 90");
    // The attribute exists on the target, so its staying 0 shows that the entry was passed over,
    // not that there was nowhere to put it.
    object_addattr_parse(x, S("toggle_angle"), S("long"), 0, "0");
    EXPECT_EQ(dictionary_applyattributes(d, x, S("toggle")), QERR_GENERIC);
    EXPECT_EQ(object_attr_getlong(x, S("toggle_angle")), 0);
    object_free(d);
    d = dictionary_fromtext("@bgfill linear");
    EXPECT_EQ(dictionary_applyattributes(d, x, S("bgfill")), QERR_NONE);
    EXPECT_EQ(object_attr_getsym(x, S("bgfill")), S("linear"));
    EXPECT_EQ(dictionary_applyattributes(nullptr, x, S("bgfill")), QERR_GENERIC);
    object_free(d);
    object_free(x);
}

// --- argument placeholders in stored values ---

struct Args {
    atom argv[3];
    // Slot 0 holds a name, and placeholders count from the slot after it: #1 is 5 and #2 is "bar".
    // The count of 3 passed by the tests includes the name.
    Args() {
        atom_setsym(&argv[0], S("counter"));
        atom_setlong(&argv[1], 5);
        atom_setsym(&argv[2], S("bar"));
    }
};

TEST(ReplaceArgs, StoredValuesChangeInPlaceAndTheOldOnesComeBack) {
    Args args;
    dictionary *d = dictionary_fromtext("@list #1 foo #2 @plain a b @kept #7");
    qlong count = 99;
    atom *atoms = nullptr;
    // A result of 1 means the stored value was changed. "#1 foo #2" becomes "5 foo bar" in the
    // dictionary, and the old atoms come back in an array that the caller must free.
    EXPECT_EQ(dictionary_replaceargs(d, S("list"), 3, args.argv, '#', 0, &count, &atoms), 1);
    EXPECT_EQ(texts(count, atoms), (Strings{"#1", "foo", "#2"}));
    EXPECT_EQ(entry(d, "list"), (Strings{"5", "foo", "bar"}));
    sysmem_freeptr(atoms);

    // Two ways to change nothing: "plain" has no placeholder at all, and "kept" has #7, for which
    // there is no argument, with the keep flag set so that it stays as written.
    const struct {
        const char *key;
        qlong keep;
        Strings stored;
    } unchanged[] = {{"plain", 0, {"a", "b"}}, {"kept", 1, {"#7"}}};
    for (const auto &row : unchanged) {
        count = 99;
        // A pointer that is not null and is never followed. Finding null afterwards proves that
        // the call cleared it, which starting from null could not show.
        atoms = reinterpret_cast<atom *>(&count);
        EXPECT_EQ(
            dictionary_replaceargs(d, S(row.key), 3, args.argv, '#', row.keep, &count, &atoms), 0)
            << row.key;
        EXPECT_EQ(count, 0) << row.key;
        EXPECT_EQ(atoms, nullptr) << row.key;
        EXPECT_EQ(entry(d, row.key), row.stored) << row.key;
    }

    // An absent key leaves the out arguments alone.
    count = 99;
    atoms = reinterpret_cast<atom *>(&count);
    // An absent key and an unchanged value both return 0. Only the out arguments tell them apart:
    // cleared for an unchanged value, untouched for an absent key, so callers should set them
    // beforehand.
    EXPECT_EQ(dictionary_replaceargs(d, S("absent"), 3, args.argv, '#', 0, &count, &atoms), 0);
    EXPECT_EQ(count, 99);
    EXPECT_EQ(atoms, reinterpret_cast<atom *>(&count));
    object_free(d);
}

TEST(ReplaceArgs, StringObjectsComeBackAsSymbols) {
    Args args;
    dictionary *d = dictionary_new();
    atom held[2];
    // The string objects are handed to the dictionary with the append; the test does not free them
    // itself.
    atom_setobj(&held[0], string_new("#2"));
    atom_setobj(&held[1], string_new("stays"));
    dictionary_appendatoms(d, S("texts"), 2, held);
    qlong count = 0;
    atom *atoms = nullptr;
    EXPECT_EQ(dictionary_replaceargs(d, S("texts"), 3, args.argv, '#', 0, &count, &atoms), 1);
    // Symbols are needed here for the texts to match: a string object would have come out as
    // "obj:" and its class name.
    EXPECT_EQ(texts(count, atoms), (Strings{"#2", "stays"}));
    sysmem_freeptr(atoms);
    qlong n = 0;
    atom *stored = nullptr;
    // Reads the entry as it is stored, without turning strings into symbols. A converting getter
    // would hide what the last check looks for.
    ASSERT_EQ(dictionary_getatoms_ext(d, S("texts"), 0, &n, &stored), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getsym(&stored[0]), S("bar"));
    EXPECT_EQ(stored[1].a_type, ATOM_OBJ); // not replaced: still the dictionary's string
    object_free(d);
}

// --- binary data ---

std::string packed_text(dictionary *d, const char *key) {
    object *array = nullptr;
    if (dictionary_getatomarray(d, S(key), &array) != 0)
        return "<none>";
    atom third;
    // Packed data is an array of three atoms: the byte count, the name and the packed text, so the
    // text is at index 2.
    atomarray_getindex(reinterpret_cast<atomarray *>(array), 2, &third);
    return atom_getsym(&third)->name;
}

TEST(BinaryData, PackedTextFollowsTheAlphabetLeastSignificantBitsFirst) {
    // Six bits make one character, and the lowest bits of the first byte go first. 0x40 has only
    // bit 6 set: the first group is 0, "A", and bit 6 is the lowest bit of the second group,
    // giving 1, "B". 0xFE starts with the low bits 111110, which is 62, "+". The last group is
    // filled with zero bits and no padding character follows, so one byte takes two characters and
    // three bytes take four.
    const struct {
        std::vector<unsigned char> bytes;
        std::string text;
    } rows[] = {
        {{0x00}, "AA"},
        {{0x01}, "BA"},
        {{0xFF}, "/D"}, // 6 ones, then 2 ones and 4 zero bits
        {{0x40}, "AB"},
        {{0x00, 0x00, 0x00}, "AAAA"},
        {{0xFF, 0xFF, 0xFF}, "////"},
        {{0xFE, 0xFF, 0xFF, 0x01}, "+///BA"},
    };
    for (const auto &row : rows) {
        dictionary *d = dictionary_new();
        ASSERT_EQ(binarydata_appendtodictionary(row.bytes.data(), qlong(row.bytes.size()),
                                                S("data"), S("blob"), d),
                  QERR_NONE);
        EXPECT_EQ(packed_text(d, "data"), row.text);
        object_free(d);
    }
}

TEST(BinaryData, RoundTripsThroughTheDictionary) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // The sizes cover all three remainders modulo 3, which decide how many bits the last character
    // carries.
    for (qlong size : {1, 2, 3, 4, 5, 6, 7, 63, 64, 255, 1000}) {
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        for (auto &b : bytes)
            b = static_cast<unsigned char>(random());
        dictionary *d = dictionary_new();
        ASSERT_EQ(binarydata_appendtodictionary(bytes.data(), size, S("data"), S("blob"), d),
                  QERR_NONE);
        // Once as stored, once after a getter that converts strings has
        // been through it.
        for (int pass = 0; pass < 2; pass++) {
            object *array = nullptr;
            if (pass == 0) {
                qlong n = 0;
                atom *stored = nullptr;
                dictionary_getatoms_ext(d, S("data"), 0, &n, &stored);
                ASSERT_EQ(n, 3);
                // The packed text must still be a string object at this point, so that the first
                // pass really decodes the stored form.
                ASSERT_EQ(stored[2].a_type, ATOM_OBJ);
            }
            ASSERT_EQ(dictionary_getatomarray(d, S("data"), &array), 0);
            void *data = nullptr;
            qlong got = 0;
            symbol *name = nullptr;
            ASSERT_EQ(atomarray_decodebinarydata(reinterpret_cast<atomarray *>(array), &data, &got,
                                                 &name),
                      QERR_NONE)
                << size;
            EXPECT_EQ(got, size);
            EXPECT_EQ(name, S("blob"));
            EXPECT_EQ(std::vector<unsigned char>(static_cast<unsigned char *>(data),
                                                 static_cast<unsigned char *>(data) + got),
                      bytes)
                << size;
            // The bit count divided by six, rounded up: 1 byte gives 13 / 6 = 2 characters, 2
            // bytes give 21 / 6 = 3 and 3 bytes give 29 / 6 = 4.
            EXPECT_EQ(packed_text(d, "data").size(), size_t((size * 8 + 5) / 6));
            sysmem_freeptr(data);
        }
        object_free(d);
    }
}

// A symbol holds at most 32,767 bytes of text; the packed text of 24,576
// bytes or more is longer, so any getter that made it a symbol lost data.
TEST(BinaryData, LargeDataSurvivesEveryConvertingGetter) {
    std::mt19937 random(11);
    // The first size is the exact boundary: 24576 * 8 / 6 is 32768 characters, one more than a
    // symbol holds.
    for (qlong size : {24576, 30000, 1000000}) {
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        for (auto &b : bytes)
            b = static_cast<unsigned char>(random());
        dictionary *d = dictionary_new();
        ASSERT_EQ(binarydata_appendtodictionary(bytes.data(), size, S("data"), S("blob"), d),
                  QERR_NONE);
        atom first;
        qlong n = 0;
        atom *atoms = nullptr;
        // Both getters run before any decoding, so a conversion that damaged the stored text would
        // show in the passes below. The atoms from dictionary_getatoms still belong to the
        // dictionary and are not freed here, unlike those from dictionary_copyatoms.
        ASSERT_EQ(dictionary_getatom(d, S("data"), &first), 0);
        ASSERT_EQ(dictionary_getatoms(d, S("data"), &n, &atoms), 0);
        ASSERT_EQ(n, 3);
        EXPECT_EQ(atoms[2].a_type, ATOM_OBJ) << size;
        // The second pass shows that fetching and decoding the array leaves the entry fit to be
        // decoded again.
        for (int pass = 0; pass < 2; pass++) {
            object *array = nullptr;
            ASSERT_EQ(dictionary_getatomarray(d, S("data"), &array), 0);
            void *data = nullptr;
            qlong got = 0;
            symbol *name = nullptr;
            ASSERT_EQ(atomarray_decodebinarydata(reinterpret_cast<atomarray *>(array), &data, &got,
                                                 &name),
                      QERR_NONE)
                << size << " pass " << pass;
            EXPECT_EQ(got, size);
            EXPECT_EQ(name, S("blob"));
            // Compared as one true or false, so a mismatch does not print up to a million bytes.
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), static_cast<unsigned char *>(data)))
                << size;
            sysmem_freeptr(data);
        }
        object_free(d);
    }
}

// Only the packed shape is spared: an ordinary array's strings still
// become symbols when read.
TEST(BinaryData, OtherArraysStillHaveTheirStringsConverted) {
    const struct {
        qlong count;
        const char *text;
    } rows[] = {
        {3, "AAA"},  // one character short of what 3 bytes pack to
        {3, "AAAAA"}, // one too many
        {0, ""},
    };
    for (const auto &row : rows) {
        dictionary *d = dictionary_new();
        atom atoms[3];
        atom_setlong(&atoms[0], row.count);
        atom_setsym(&atoms[1], S("blob"));
        atom_setobj(&atoms[2], string_new(row.text));
        atomarray *array = atomarray_new(3, atoms);
        // With this flag the array is responsible for the string object in it. The array itself
        // goes to the dictionary, so freeing the dictionary at the end is the only cleanup.
        atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
        ASSERT_EQ(dictionary_appendatomarray(d, S("k"), &array->a_ob), QERR_NONE);
        qlong n = 0;
        atom *got = nullptr;
        ASSERT_EQ(dictionary_getatoms(d, S("k"), &n, &got), 0);
        ASSERT_EQ(n, 3);
        EXPECT_EQ(got[2].a_type, ATOM_SYM) << row.text;
        // gensym answers the same symbol for the same text, so comparing pointers compares the
        // text.
        EXPECT_EQ(atom_getsym(&got[2]), S(row.text));
        object_free(d);
    }
}

// Builds the packed shape from parts that need not agree, so a test can break one of them at a
// time. Passing 2 for natoms leaves the third atom out.
atomarray *array_of(qlong count, const char *name, atom third, qlong natoms = 3) {
    atom atoms[3];
    atom_setlong(&atoms[0], count);
    atom_setsym(&atoms[1], S(name));
    atoms[2] = third;
    return atomarray_new(natoms, atoms);
}

TEST(BinaryData, MalformedInputIsRefusedAndOutputsCleared) {
    atom text, number;
    atom_setsym(&text, S("AAAA"));
    atom_setlong(&number, 4);
    atom bad_char, short_text;
    // Four characters is the right length for 3 bytes, so this row can only be refused for the
    // quote character, not for its length.
    atom_setsym(&bad_char, S("AA\"A"));
    atom_setsym(&short_text, S("AA"));
    const struct {
        const char *what;
        atomarray *array;
    } rows[] = {
        {"two atoms", array_of(3, "n", text, 2)},
        {"zero count", array_of(0, "n", text)},
        {"negative count", array_of(-3, "n", text)},
        {"no text", array_of(3, "n", number)},
        {"outside the alphabet", array_of(3, "n", bad_char)},
        {"count the text cannot carry", array_of(1000000000000, "n", short_text)},
    };
    for (const auto &row : rows) {
        // The outputs start with stale values, and the pointer is never followed. Finding them
        // null and zero shows that a refusal clears them, so a caller cannot go on with data from
        // an earlier call.
        void *data = reinterpret_cast<void *>(1);
        qlong size = 5;
        symbol *name = S("stale");
        EXPECT_EQ(atomarray_decodebinarydata(row.array, &data, &size, &name), QERR_GENERIC)
            << row.what;
        EXPECT_EQ(data, nullptr) << row.what;
        EXPECT_EQ(size, 0) << row.what;
        EXPECT_EQ(name, nullptr) << row.what;
        object_free(row.array);
    }
    void *data = nullptr;
    qlong size = 0;
    symbol *name = nullptr;
    EXPECT_EQ(atomarray_decodebinarydata(nullptr, &data, &size, &name), QERR_GENERIC);
    atomarray *fine = array_of(3, "n", text);
    // The array is well formed, so the missing output pointer is the only reason for the error.
    EXPECT_EQ(atomarray_decodebinarydata(fine, nullptr, &size, &name), QERR_GENERIC);
    object_free(fine);

    unsigned char byte = 1;
    dictionary *d = dictionary_new();
    // Each of these four calls spoils one argument and keeps the others usable: the data, the
    // size, the key and the dictionary. The entry count after them shows that a refused call
    // leaves nothing half added.
    EXPECT_EQ(binarydata_appendtodictionary(nullptr, 1, S("k"), S("n"), d), QERR_GENERIC);
    EXPECT_EQ(binarydata_appendtodictionary(&byte, -1, S("k"), S("n"), d), QERR_GENERIC);
    EXPECT_EQ(binarydata_appendtodictionary(&byte, 1, nullptr, S("n"), d), QERR_GENERIC);
    EXPECT_EQ(binarydata_appendtodictionary(&byte, 1, S("k"), S("n"), nullptr), QERR_GENERIC);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
}

} // namespace
