// Attributes of attributes: values from other sources, adders for classes
// and objects, local copies, disabling, hiding, freezing, enumeration
// items, argument placeholders and the command tables.
#include "core/objects/obex_services.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;

using qor::test::M;

// Equal text gives the same symbol pointer, which is why the tests can compare symbols with
// EXPECT_EQ instead of comparing their names.
symbol *S(const char *text) { return gensym(text); }

std::string fresh(const char *stem) { return qor::test::unique_name("props_", stem); }

// An object with offset attributes, a notify method that records what it
// hears (its own notifications come back to it), and a typed constructor.
struct Thing {
    // Has to stay the first member: a Thing pointer is handed around as an object pointer, and the
    // library finds its header at that address.
    object ob;
    // The slot class_obexoffset_set points the class at. Attributes and entries held by one object
    // alone, such as "#P" in the placeholder test, hang from here.
    void *obex;
    qlong level;
    symbol *word;
    // Borrowed from the test, so the vector must outlive the notifications. Null means nothing is
    // recorded.
    std::vector<std::string> *heard;
};

// Built on first use and then shared by the tests, so a property added to one of its attributes
// stays there for tests that run later.
qorclass *g_thing = nullptr;

// Sums the arguments into level, so "1 2" gives 3 and no arguments give 0. The sum starts from
// whatever object_alloc left in the field, so it depends on that memory being zeroed.
void *thing_new(symbol *, qlong argc, atom *argv) {
    auto x = static_cast<Thing *>(object_alloc(g_thing));
    if (!x)
        return nullptr;
    for (qlong i = 0; i < argc; i++)
        x->level += atom_getlong(&argv[i]);
    return x;
}

// Treats data as an attribute object and asks it for its name, giving entries such as
// "attr_freeze:level". A notification with no data leaves no entry.
void thing_notify(Thing *x, symbol *, symbol *msg, void *, void *data) {
    if (x->heard && data)
        x->heard->push_back(std::string(msg->name) + ":" +
                            static_cast<symbol *>(object_method(data, S("getname")))->name);
}

// Answers with two atoms, level and then "valued". It allocates them when the count or the pointer
// comes in as zero; otherwise it writes into the caller's array, which must hold two. The second
// atom shows what callers do with a value longer than they need.
void *thing_getvalueof(Thing *x, qlong *argc, atom **argv) {
    if (!*argc || !*argv)
        *argv = static_cast<atom *>(sysmem_newptr(2 * sizeof(atom)));
    *argc = 2;
    atom_setlong(&(*argv)[0], x->level);
    atom_setsym(&(*argv)[1], S("valued"));
    return nullptr;
}

// Builds the class once and returns the cached one afterwards. The attributes and methods are all
// in place before class_register makes the class reachable by name.
qorclass *thing_class() {
    if (g_thing)
        return g_thing;
    qorclass *c = class_new(fresh("thing").c_str(), M(thing_new), nullptr, sizeof(Thing), nullptr,
                            ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(Thing, obex));
    // ATOM_CANT marks a method that takes raw C arguments, not atoms, and so is not meant to be
    // called as an ordinary typed message.
    class_addmethod(c, M(thing_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, M(thing_getvalueof), "getvalueof", ATOM_CANT, 0);
    // The attribute stores no value itself: it reads and writes at this offset inside whichever
    // object it is used with. That is why a cloned or shared attribute still reaches each object's
    // own field.
    class_addattr(
        c, attr_offset_new(S("level"), S("long"), 0, nullptr, nullptr, offsetof(Thing, level)));
    class_addattr(
        c, attr_offset_new(S("word"), S("symbol"), 0, nullptr, nullptr, offsetof(Thing, word)));
    // The label is attached by looking up "word" in the class, so this must come after word has
    // been added. With an unknown name the call returns QERR_GENERIC.
    class_attr_addattr_parse(c, S("word"), S("label"), S("symbol"), 0, "Word");
    class_register(S("nobox"), c);
    g_thing = c;
    return c;
}

// A thing that hears its own notifications.
Thing *new_thing(std::vector<std::string> *heard = nullptr) {
    // Calling thing_class inside the argument list makes sure the class is registered before
    // object_new looks it up by name.
    auto x = static_cast<Thing *>(object_new(S("nobox"), class_nameget(thing_class()), 0, 0, 0));
    if (x) {
        // Assigned after construction, so nothing sent while the object is being built can reach
        // the vector.
        x->heard = heard;
        // Without this the object would not be sent its own notifications and heard would stay
        // empty.
        object_obex_autostimulate_set(x, 1);
    }
    return x;
}

// Turns atoms into strings so that values of mixed type compare in one step. A count of zero gives
// an empty list without touching argv, so null is fine then.
std::vector<std::string> texts(qlong argc, const atom *argv) {
    std::vector<std::string> out;
    for (qlong i = 0; i < argc; i++) {
        switch (argv[i].a_type) {
        case ATOM_LONG:
            out.push_back(std::to_string(argv[i].a_w.w_long));
            break;
        case ATOM_SYM:
            out.push_back(argv[i].a_w.w_sym->name);
            break;
        default:
            // Other types become a marker, so an unexpected atom type shows up as a mismatch and
            // the wrong union member is never read.
            out.push_back("?");
        }
    }
    return out;
}

using Strings = std::vector<std::string>;

// Every successful set uses a new number, 5, 6, 11, 31 and then 40, so a setter that did nothing
// would leave the previous value behind and fail its check.
TEST(AttrSources, SettingFromEverySource) {
    Thing *x = new_thing();
    Thing *other = new_thing();
    ASSERT_NE(x, nullptr);
    // Written straight into the field, which the attribute reads by offset, so no setter is
    // involved on the source side.
    other->level = 31;
    binbuf *b = binbuf_new();
    atom eleven;
    atom_setlong(&eleven, 11);
    binbuf_append(b, nullptr, 1, &eleven);

    EXPECT_EQ(object_attr_setparse(x, S("level"), "5"), QERR_NONE);
    EXPECT_EQ(x->level, 5);
    EXPECT_EQ(object_attr_setformat(x, S("level"), "l", 6), QERR_NONE);
    EXPECT_EQ(x->level, 6);
    EXPECT_EQ(object_attr_setbinbuf(x, S("level"), b), QERR_NONE);
    EXPECT_EQ(x->level, 11);
    EXPECT_EQ(object_attr_setattrval(x, S("level"), S("level"), &other->ob), QERR_NONE);
    EXPECT_EQ(x->level, 31);
    other->level = 40; // its value is "40 valued"
    // The value comes from the other object's getvalueof, which returns two atoms. The long
    // attribute takes the first, 40, and the symbol after it has no effect.
    EXPECT_EQ(object_attr_setobjval(x, S("level"), &other->ob), QERR_NONE);
    EXPECT_EQ(x->level, 40);
    EXPECT_NE(object_attr_setparse(x, S("nosuch"), "1"), QERR_NONE);

    freeobject(b);
    object_free(other);
    object_free(x);
}

TEST(AttrSources, AttributesAndObjectsMadeWithValues) {
    const struct {
        const char *what;
        object *attr;
        Strings expected;
    } rows[] = {
        {"parse", attribute_new_parse(S("a"), S("long"), 0, "1 2 3"), {"1", "2", "3"}},
        {"format", attribute_new_format(S("a"), S("symbol"), 0, "s", S("x")), {"x"}},
        {"empty symbol", attribute_new_parse(S("a"), S("symbol"), 0, ""), {""}},
        {"atoms", attribute_new_atoms(S("a"), S("long"), 0, 0, nullptr), {}},
    };
    for (const auto &row : rows) {
        ASSERT_NE(row.attr, nullptr) << row.what;
        // A zero count and a null pointer ask the getter to allocate the result, which the test
        // then owns and frees. The row with no atoms has to yield an empty list.
        qlong argc = 0;
        atom *argv = nullptr;
        object_method(row.attr, S("get"), nullptr, &argc, &argv);
        EXPECT_EQ(texts(argc, argv), row.expected) << row.what;
        sysmem_freeptr(argv);
        object_free(row.attr);
    }

    Thing *source = new_thing();
    // Must be set before the table below, since the objects are constructed as the table is
    // initialised and two of them read this level.
    source->level = 4;
    const struct {
        const char *what;
        void *made;
        qlong level;
    } made[] = {
        {"parse", object_new_parse(S("nobox"), class_nameget(thing_class()), "1 2"), 3},
        {"format", object_new_format(S("nobox"), class_nameget(thing_class()), "ll", 5, 6), 11},
        {"attrval",
         object_new_attrval(S("nobox"), class_nameget(thing_class()), S("level"), &source->ob), 4},
        {"objval", object_new_objval(S("nobox"), class_nameget(thing_class()), &source->ob), 4},
    };
    // The expected levels are the constructor's sums: 1 + 2 is 3 and 5 + 6 is 11. From the
    // object's value the arguments are "4 valued", and the symbol counts as 0, so the level is 4.
    for (const auto &row : made) {
        ASSERT_NE(row.made, nullptr) << row.what;
        EXPECT_EQ(static_cast<Thing *>(row.made)->level, row.level) << row.what;
        object_free(row.made);
    }
    // An unregistered class name gives null, with no object to free.
    EXPECT_EQ(object_new_parse(S("nobox"), S("no_such_class_here"), "1"), nullptr);
    object_free(source);
}

TEST(AttrAdders, HoldersMissingGiveMinusOneAndKeepNothing) {
    qorclass *c = thing_class();
    EXPECT_EQ(class_addattr_parse(nullptr, S("a"), S("long"), 0, "1"), QERR_GENERIC);
    EXPECT_EQ(object_addattr_parse(nullptr, S("a"), S("long"), 0, "1"), QERR_GENERIC);
    EXPECT_EQ(class_attr_addattr_parse(c, S("nosuch"), S("label"), S("symbol"), 0, "x"),
              QERR_GENERIC);
    EXPECT_EQ(class_attr_addattr_format(c, S("nosuch"), S("label"), S("symbol"), 0, "s", S("x")),
              QERR_GENERIC);
    Thing *x = new_thing();
    // Captures console output from here on, so the message posted by the failing call below can be
    // checked.
    PostCapture cap;
    EXPECT_EQ(object_attr_addattr_parse(x, S("nosuch"), S("label"), S("symbol"), 0, "x"),
              QERR_GENERIC);
    EXPECT_TRUE(cap.contains("object_attr_enforcelocal: could not enforce nosuch in"));
    // The failed add must not have left a property or a half-made attribute behind.
    EXPECT_EQ(object_attr_attr_get(x, S("nosuch"), S("label")), nullptr);
    EXPECT_EQ(class_attr_attr_setvalueof(c, S("nosuch"), S("label"), 0, nullptr), QERR_GENERIC);
    object_free(x);
}

TEST(AttrAdders, ObjectPropertiesGoToALocalCopy) {
    qorclass *c = thing_class();
    Thing *x = new_thing();
    Thing *y = new_thing();
    // Adding a property through an object first gives that object its own clone of the class's
    // attribute, then changes the clone. So x reads "Mine" while y still reads "Word".
    ASSERT_EQ(object_attr_addattr_parse(x, S("word"), S("label"), S("symbol"), 0, "Mine"),
              QERR_NONE);
    EXPECT_EQ(object_attr_attr_getsym(x, S("word"), S("label")), S("Mine"));
    EXPECT_EQ(object_attr_attr_getsym(y, S("word"), S("label")), S("Word"));
    object *classattr = static_cast<object *>(class_attr_get(c, S("word")));
    // The pointers prove where the attribute lives: x answers with a different object from the
    // class's, while y still answers with the class's own.
    EXPECT_NE(object_attr_get(x, S("word")), classattr);
    EXPECT_EQ(object_attr_get(y, S("word")), classattr);
    EXPECT_EQ(object_attr_getsym(classattr, S("label")), S("Word"));
    // The local copy still reads and writes the object's own storage.
    object_attr_setsym(x, S("word"), S("hello"));
    EXPECT_EQ(x->word, S("hello"));
    EXPECT_EQ(y->word, nullptr);
    // Once local, enforcing again changes nothing.
    object *local = object_attr_get(x, S("word"));
    EXPECT_EQ(object_attr_enforcelocal(x, S("word")), QERR_NONE);
    EXPECT_EQ(object_attr_get(x, S("word")), local);

    // Properties read through every accessor.
    atom seven;
    atom_setlong(&seven, 7);
    // The class has no "order" property on level, so this adds one to x's local copy alone.
    ASSERT_EQ(object_attr_addattr_atoms(x, S("level"), S("order"), S("long"), 0, 1, &seven),
              QERR_NONE);
    EXPECT_EQ(object_attr_attr_getlong(x, S("level"), S("order")), 7);
    atom eight;
    atom_setlong(&eight, 8);
    // The property exists by now, so this replaces its value, 7 becoming 8, and does not add a
    // second one.
    EXPECT_EQ(object_attr_attr_setvalueof(x, S("level"), S("order"), 1, &eight), QERR_NONE);
    qlong argc = 0;
    atom *argv = nullptr;
    EXPECT_EQ(object_attr_attr_getvalueof(x, S("level"), S("order"), &argc, &argv), QERR_NONE);
    EXPECT_EQ(texts(argc, argv), Strings{"8"});
    sysmem_freeptr(argv);
    // A property that is missing reads as 0 here, so y shows no trace of what was added to x.
    EXPECT_EQ(object_attr_attr_getlong(y, S("level"), S("order")), 0);
    object_free(y);
    object_free(x);
}

TEST(AttrDisabled, TheTableDecidesOnceItExists) {
    qorclass *c = thing_class();
    std::vector<std::string> heard;
    Thing *x = new_thing(&heard);
    Thing *y = new_thing();
    // Puts the default on the class: an object with no table of its own takes its answer from this
    // property.
    ASSERT_EQ(class_attr_addattr_parse(c, S("level"), S("disabled"), S("char"), 0, "1"), QERR_NONE);
    EXPECT_EQ(object_attr_getdisabled(x, S("level")), 1);
    // Creates x's table. From then on the table answers for x, so the 0 written next wins although
    // the class still says 1.
    EXPECT_EQ(object_attr_setdisabled(x, S("level"), 1), QERR_NONE);
    EXPECT_EQ(object_attr_setdisabled(x, S("level"), 0), QERR_NONE);
    EXPECT_EQ(object_attr_getdisabled(x, S("level")), 0);
    EXPECT_EQ(object_attr_getdisabled(x, S("word")), 0); // not in the table: enabled
    // y was never given a table, so it still follows the class's property.
    EXPECT_EQ(object_attr_getdisabled(y, S("level")), 1);
    EXPECT_EQ(object_attr_setdisabled(x, S("nosuch"), 1), QERR_GENERIC);
    // Two entries for two successful calls: the failed call on "nosuch" sends no notification.
    EXPECT_EQ(heard, (Strings{"attr_setdisabled:level", "attr_setdisabled:level"}));
    // The class outlives this test, so the property put on its attribute is written back with no
    // values.
    class_attr_attr_setvalueof(c, S("level"), S("disabled"), 0, nullptr);
    object_free(y);
    object_free(x);
}

TEST(AttrInvisible, AddsToTheObjectsCopyOrSetsTheOneThere) {
    qorclass *c = thing_class();
    std::vector<std::string> heard;
    Thing *x = new_thing(&heard);
    Thing *y = new_thing();
    // Neither x nor the class has the property yet, so it is added to a local copy made for x, and
    // y keeps reading 0.
    EXPECT_EQ(object_attr_setinvisible(x, S("word"), 1), QERR_NONE);
    EXPECT_EQ(object_attr_attr_getlong(x, S("word"), S("invisible")), 1);
    EXPECT_EQ(object_attr_attr_getlong(y, S("word"), S("invisible")), 0);
    EXPECT_EQ(object_attr_setinvisible(x, S("word"), 0), QERR_NONE);
    EXPECT_EQ(object_attr_attr_getlong(x, S("word"), S("invisible")), 0);
    EXPECT_EQ(object_attr_setinvisible(x, S("nosuch"), 1), QERR_GENERIC);
    // Counts the matching entries and does not compare the whole list, so other notifications
    // heard along the way do not matter.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "attr_setinvisible:word"), 2);

    // When the class's attribute has the property, that one is set.
    ASSERT_EQ(class_attr_addattr_parse(c, S("level"), S("invisible"), S("char"), 0, "0"),
              QERR_NONE);
    // The property is found on the class's attribute and set in place. No local copy is made, so
    // the change reaches x as well, as the checks below show.
    EXPECT_EQ(object_attr_setinvisible(y, S("level"), 1), QERR_NONE);
    EXPECT_EQ(class_attr_get(c, S("level")), object_attr_get(y, S("level")));
    EXPECT_EQ(object_attr_attr_getlong(x, S("level"), S("invisible")), 1);
    // Puts the shared class attribute back to visible for whatever test uses it next.
    object_attr_setinvisible(y, S("level"), 0);
    object_free(y);
    object_free(x);
}

// An attribute two objects hold alike: both answer with it and neither
// frees it; a property changed through one of them goes to that one's own
// clone, whichever way it is changed, and the other keeps the shared one.
TEST(AttrShared, SharedUntilAPropertyChangesThroughTheObject) {
    qorclass *c = thing_class();
    // Cloned so that the new label does not touch the class's attribute. The test owns the clone
    // and frees it at the end; the objects only borrow it.
    object *shared = static_cast<object *>(object_clone(class_attr_get(c, S("word"))));
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(object_addattr_parse(shared, S("label"), S("symbol"), 0, "Shared"), QERR_NONE);
    struct Change {
        const char *what;
        void (*change)(Thing *x);
        const char *label; // what x's label reads then
    };
    // The local clone takes over the shared attribute's properties, so hiding it or making it
    // local keeps the label "Shared". Only the first change replaces the label.
    const Change changes[] = {
        {"a property added",
         [](Thing *x) { object_attr_addattr_parse(x, S("word"), S("label"), S("symbol"), 0, "Mine"); },
         "Mine"},
        {"hidden", [](Thing *x) { object_attr_setinvisible(x, S("word"), 1); }, "Shared"},
        {"made local", [](Thing *x) { object_attr_enforcelocal(x, S("word")); }, "Shared"},
    };
    for (const Change &ch : changes) {
        SCOPED_TRACE(ch.what);
        Thing *x = new_thing();
        Thing *y = new_thing();
        // The shared attribute has the same name as the class's word and takes precedence over it
        // in both objects.
        ASSERT_EQ(object_addattr_shared(x, shared), QERR_NONE);
        ASSERT_EQ(object_addattr_shared(y, shared), QERR_NONE);
        EXPECT_TRUE(object_attr_isshared(x, S("word")));
        // An attribute that simply comes from the class does not count as shared.
        EXPECT_FALSE(object_attr_isshared(x, S("level")));
        EXPECT_EQ(object_attr_get(x, S("word")), shared);
        EXPECT_EQ(object_attr_attr_getsym(y, S("word"), S("label")), S("Shared"));
        // Values stay in each object's own storage.
        object_attr_setsym(x, S("word"), S("hello"));
        EXPECT_EQ(x->word, S("hello"));
        EXPECT_EQ(y->word, nullptr);

        // After the change x answers with its own clone and has let go of the shared attribute,
        // while y must see no difference.
        ch.change(x);
        EXPECT_FALSE(object_attr_isshared(x, S("word")));
        EXPECT_NE(object_attr_get(x, S("word")), shared);
        EXPECT_EQ(object_attr_attr_getsym(x, S("word"), S("label")), S(ch.label));
        EXPECT_EQ(object_attr_get(y, S("word")), shared);
        EXPECT_EQ(object_attr_attr_getsym(y, S("word"), S("label")), S("Shared"));
        EXPECT_EQ(object_attr_attr_getlong(y, S("word"), S("invisible")), 0);
        // Freed before y is looked at again, so a shared attribute wrongly freed along with x
        // would show up in the steps that follow.
        object_free(x);
        // Dropped again, the class's attribute answers.
        EXPECT_EQ(object_chuckattr(y, S("word")), QERR_NONE);
        EXPECT_EQ(object_attr_get(y, S("word")), class_attr_get(c, S("word")));
        object_free(y);
        EXPECT_EQ(object_attr_getsym(shared, S("label")), S("Shared")) << "still alive";
    }
    object_free(shared);
}

TEST(AttrFreeze, FrozenValueStaysWhileTheLiveOneMoves) {
    std::vector<std::string> heard;
    Thing *x = new_thing(&heard);
    qlong argc = 0;
    atom *argv = nullptr;

    // Never frozen: thawing fails silently, reading frozen-only fails.
    EXPECT_EQ(object_attr_freeze(x, S("level"), 0), QERR_GENERIC);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(object_attr_getvalueof_frozen(x, S("level"), 1, &argc, &argv), QERR_GENERIC);

    object_attr_setlong(x, S("level"), 3);
    // Drops what the set above produced, so the last entry checked next can only come from the
    // freeze.
    heard.clear();
    EXPECT_EQ(object_attr_freeze(x, S("level"), 1), QERR_NONE);
    EXPECT_EQ(heard.back(), "attr_freeze:level");
    object_attr_setlong(x, S("level"), 5);
    // The flag matters only when nothing is frozen: 0 then falls back to the live value and 1
    // fails. While frozen both give 3, although the live level is already 5.
    const struct {
        qlong frozenonly;
        Strings expected;
    } frozen_rows[] = {{0, {"3"}}, {1, {"3"}}};
    for (const auto &row : frozen_rows) {
        argc = 0;
        argv = nullptr;
        EXPECT_EQ(object_attr_getvalueof_frozen(x, S("level"), row.frozenonly, &argc, &argv),
                  QERR_NONE);
        EXPECT_EQ(texts(argc, argv), row.expected);
        sysmem_freeptr(argv);
    }

    // Thawed, the live value answers; frozen again, the new value is kept.
    EXPECT_EQ(object_attr_freeze(x, S("level"), 0), QERR_NONE);
    argc = 0;
    argv = nullptr;
    EXPECT_EQ(object_attr_getvalueof_frozen(x, S("level"), 0, &argc, &argv), QERR_NONE);
    EXPECT_EQ(texts(argc, argv), Strings{"5"});
    sysmem_freeptr(argv);
    EXPECT_EQ(object_attr_getvalueof_frozen(x, S("level"), 1, &argc, &argv), QERR_GENERIC);
    // Thawing also leaves the "frozen" property reading 0.
    EXPECT_EQ(object_attr_attr_getlong(x, S("level"), S("frozen")), 0);
    EXPECT_EQ(object_attr_freeze(x, S("level"), 1), QERR_NONE);
    // The second freeze took the value of that moment, 5. Moving the live level to 9 tells it
    // apart from both the live value and the first frozen value, 3.
    object_attr_setlong(x, S("level"), 9);
    argc = 0;
    argv = nullptr;
    EXPECT_EQ(object_attr_getvalueof_frozen(x, S("level"), 1, &argc, &argv), QERR_NONE);
    EXPECT_EQ(texts(argc, argv), Strings{"5"});
    sysmem_freeptr(argv);

    // Another instance is untouched.
    Thing *y = new_thing();
    EXPECT_EQ(object_attr_getvalueof_frozen(y, S("level"), 1, &argc, &argv), QERR_GENERIC);
    EXPECT_EQ(object_attr_freeze(x, S("nosuch"), 1), QERR_GENERIC);
    object_free(y);
    object_free(x);
}

TEST(AttrEnumEnabled, KeptPerObjectAndHandedOutAsCopies) {
    Thing *x = new_thing();
    qlong argc = 0;
    atom *argv = nullptr;
    // Thing has no attribute called "mode": the item list is kept under the name given, and asking
    // before one is stored is an error.
    EXPECT_EQ(object_attr_getenumenabled(x, S("mode"), &argc, &argv), QERR_GENERIC);
    atom items[2];
    atom_setsym(&items[0], S("fast"));
    atom_setsym(&items[1], S("slow"));
    EXPECT_EQ(object_attr_setenumenabled(x, S("mode"), 2, items), QERR_NONE);
    EXPECT_EQ(object_attr_getenumenabled(x, S("mode"), &argc, &argv), QERR_NONE);
    EXPECT_EQ(texts(argc, argv), (Strings{"fast", "slow"}));
    // The list handed out is the caller's copy and has to be freed here; the object keeps its own.
    sysmem_freeptr(argv);
    object_free(x);
}

TEST(AttrObsolete, AcceptedAndAnsweringNothing) {
    Thing *x = new_thing();
    atom a;
    // Starts out pointing at a real atom with a count of 1, so the checks can tell that the getter
    // clears both and does not merely leave them alone.
    atom *argv = &a;
    qlong argc = 1;
    EXPECT_EQ(object_attr_obsolete_getter(x, nullptr, &argc, &argv), QERR_NONE);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv, nullptr);
    EXPECT_EQ(object_attr_obsolete_setter(x, nullptr, 1, &a), QERR_NONE);
    object_method_obsolete(x, S("old"), 0, nullptr);
    object_free(x);
}

TEST(ReplaceArgs, PlaceholdersTakeThePatchersArguments) {
    Thing *x = new_thing();
    atom atoms[3];
    atom_setsym(&atoms[0], S("#0"));
    atom_setsym(&atoms[1], S("#1"));
    atom_setsym(&atoms[2], S("#2"));
    // No patcher is stored in x yet, so there are no arguments to draw on. The call fails and
    // leaves the atoms as they were.
    EXPECT_EQ(object_replaceargs(x, 3, atoms, '#', 0), QERR_GENERIC);
    EXPECT_EQ(texts(3, atoms), (Strings{"#0", "#1", "#2"}));

    // Any object with "arguments" serves as the patcher.
    Thing *patcher = new_thing();
    ASSERT_EQ(object_addattr_parse(patcher, S("arguments"), S("atom"), 0, "10 foo"), QERR_NONE);
    // The lookup goes through the "#P" entry of the object. Freeing x does not free the patcher,
    // so the test frees it separately.
    object_obex_store(x, S("#P"), patcher);
    // The patcher has two arguments, so "#0" becomes 10, "#1" becomes foo and "#2" has nothing to
    // take. With keep 0 it turns into 0, with keep 1 it stays as written.
    const struct {
        qlong keep;
        Strings expected;
    } rows[] = {{0, {"10", "foo", "0"}}, {1, {"10", "foo", "#2"}}};
    for (const auto &row : rows) {
        // The replacement happens in place, so the placeholders have to be written again before
        // each round.
        atom_setsym(&atoms[0], S("#0"));
        atom_setsym(&atoms[1], S("#1"));
        atom_setsym(&atoms[2], S("#2"));
        EXPECT_EQ(object_replaceargs(x, 3, atoms, '#', row.keep), QERR_NONE);
        EXPECT_EQ(texts(3, atoms), row.expected);
    }
    object_free(x);
    object_free(patcher);
}

// --- commands ---

qlong g_last_a = 0;
// Keeps its first argument to show that it was passed through, and returns 77 so that its result
// cannot be mistaken for the 0 given for an unknown command.
qlong run_command(void *, symbol *, void *a, void *, void *) {
    g_last_a = reinterpret_cast<qlong>(a);
    return 77;
}
qlong always_enabled(void *, symbol *) { return 1; }
void *command_message(void *, symbol *, qlong, atom *, atom *) { return nullptr; }

TEST(Commands, TablesMethodsAndEnablers) {
    std::string name = fresh("commands");
    // Registered without a constructor, so the instance below comes straight from object_alloc.
    qorclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Thing), nullptr, 0);
    class_register(S("nobox"), c);
    auto x = object_alloc(c);
    // Starts non-null so that the failed lookup can be seen to reset it.
    method fn = M(run_command);
    EXPECT_EQ(object_getcommand(x, S("go"), &fn), QERR_GENERIC);
    EXPECT_EQ(fn, nullptr);
    EXPECT_EQ(object_handlecommand(x, S("go"), nullptr, nullptr, nullptr), 0);

    ASSERT_EQ(class_addcommand(c, M(run_command), nullptr, nullptr, S("go")), QERR_NONE);
    // Has an enabler and its own message function, unlike "go", so the two commands cover both
    // forms of registration.
    ASSERT_EQ(class_addcommand(c, M(run_command), M(always_enabled), M(command_message), S("stop")),
              QERR_NONE);
    // Without a message function the command itself answers the message.
    EXPECT_EQ(class_method(c, S("go")), M(run_command));
    EXPECT_EQ(class_method(c, S("stop")), M(command_message));
    // The message is registered with this type, which marks a method taking a list of atoms and
    // giving its result back in an atom.
    EXPECT_EQ(class_mess(c, S("go"))->m_type[0], ATOM_GIMMEBACK);

    EXPECT_EQ(object_getcommand(x, S("go"), &fn), QERR_NONE);
    EXPECT_EQ(fn, M(run_command));
    EXPECT_EQ(object_handlecommand(x, S("go"), reinterpret_cast<void *>(5), nullptr, nullptr), 77);
    EXPECT_EQ(g_last_a, 5);
    // A command without an enabler counts as disabled, the same as one that does not exist. For
    // "stop" the answer is what its enabler returns.
    const struct {
        const char *command;
        qlong enabled;
    } rows[] = {{"go", 0}, {"stop", 1}, {"nosuch", 0}};
    for (const auto &row : rows)
        EXPECT_EQ(object_commandenabled(x, S(row.command)), row.enabled) << row.command;
    EXPECT_EQ(object_getenabler(x, S("stop"), &fn), QERR_NONE);
    EXPECT_EQ(fn, M(always_enabled));
    // A missing class gives QERR_BADARG here, whereas the attribute adders above answer it with
    // QERR_GENERIC.
    EXPECT_EQ(class_addcommand(nullptr, M(run_command), nullptr, nullptr, S("x")), QERR_BADARG);
    object_free(x);
}

} // namespace
