// The object extension: placement, named values and the fixed record,
// per-object methods and attributes, sticky tables, the mutex object, the
// end of an extension and the object system's boot.
#include "core/classes/class_record.h"
#include "core/threads/mutex_object.h"
#include "core/objects/obex_hooks.h"
#include "core/objects/obex_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;

// The function pointer goes through the plain type void (*)() on its way to method. Only the
// pointer's type changes, so whoever calls it must still pass the arguments of the real signature.
template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

symbol *sym(const char *text) { return gensym(text); }

// With slot at 32, an extension offset of 32 names that member. Offset 0 means no slot, and the
// placement test uses other offsets to see which ones are accepted.
struct Thing {
    object ob;
    void *slot; // offset 32
    qlong value;
};

// The serial number makes each call give a new name, such as obextest_thing_1 and then
// obextest_thing_2, so classes made by different tests do not share one.
std::string unique_name(const char *stem) {
    static int serial = 0;
    return std::string("obextest_") + stem + "_" + std::to_string(++serial);
}

// Counts the destructor runs of all classes made by thing_class. Tests set it to 0 just before the
// free they measure, since earlier frees count as well.
int things_freed = 0;
void thing_free(Thing *) { ++things_freed; }

// A class of the given header kind and extension offset.
qorclass *thing_class(uint8_t headerkind, qlong offset, qlong size = sizeof(Thing)) {
    qorclass *c = class_new(unique_name("thing").c_str(), nullptr, M(thing_free), size, nullptr, 0);
    // Header kind and offset are set before the class has instances, because object_alloc already
    // uses them: a class with a usable slot gets its extension at allocation.
    c->c_headerkind = headerkind;
    class_obexoffset_set(c, offset);
    return c;
}

// Frees the object and its class when the test scope ends.
struct Scoped {
    // The class must stay declared before the object. Members are initialised in declaration
    // order, and object_alloc needs the finished class.
    qorclass *c;
    void *x;
    Scoped(uint8_t headerkind, qlong offset)
        : c(thing_class(headerkind, offset)), x(object_alloc(c)) {}
    ~Scoped() {
        // The object goes first, since freeing it still needs its class for the destructor.
        object_free(x);
        class_free(c);
    }
};

// The extension is itself a hashtab, so it can be cast directly. The result is null while the
// object has no extension.
hashtab *table_of(void *x) { return static_cast<hashtab *>(object_obex_get(x)); }

TEST(ObexPlacement, WhereAnObjectKeepsItsExtension) {
    struct Case {
        const char *label;
        uint8_t headerkind;
        qlong offset;
        qlong size;
        // at_alloc says whether the extension exists straight after object_alloc; can_have says
        // whether object_obex_enforce can provide one at all. Only a full header with offset 0 has
        // the first false and the second true.
        bool at_alloc, can_have;
    } cases[] = {
        {"slot at 32", 0, 32, sizeof(Thing), true, true},
        {"short header with slot", 1, 16, sizeof(Thing), true, true},
        {"full header, offset 0", 0, 0, sizeof(Thing), false, true},
        {"short header, offset 0", 1, 0, sizeof(Thing), false, false},
        {"negative offset", 0, -8, sizeof(Thing), false, false},
        {"slot beyond the instance", 0, 40, 40, false, false},
        {"slot inside the header", 0, 8, sizeof(Thing), false, false},
    };
    for (const Case &k : cases) {
        qorclass *c = thing_class(k.headerkind, k.offset, k.size);
        auto *x = static_cast<Thing *>(object_alloc(c));
        ASSERT_NE(x, nullptr) << k.label;
        // Read before enforce is called, so it shows what the allocation alone did. Enforce then
        // returns the existing extension, makes one, or gives null where there is no place for it.
        EXPECT_EQ(object_obex_get(x) != nullptr, k.at_alloc) << k.label;
        void *obex = object_obex_enforce(x);
        EXPECT_EQ(obex != nullptr, k.can_have) << k.label;
        EXPECT_EQ(object_obex_get(x), obex) << k.label;
        // Storing a value depends on the same condition: it succeeds exactly in the rows that can
        // have an extension and gives -1 in the others, including a slot at 40 in a 40-byte
        // instance.
        EXPECT_EQ(object_obex_storelong(x, sym("n"), 3), k.can_have ? 0 : -1) << k.label;
        if (k.can_have) {
            // A fresh record starts with a retain count of 1 and a notify method not yet looked
            // up. The table holds one entry, the long just stored.
            mobex *r = qor::mobex_of(x);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->retain, 1);
            EXPECT_EQ(r->notify, MOBEX_NOTIFY_UNKNOWN);
            EXPECT_EQ(hashtab_getsize(table_of(x)), 1);
        }
        // Only this combination has no slot but does have an inlet chain. A container object there
        // points back to its owner and holds the extension.
        if (k.offset == 0 && k.headerkind == 0) {
            auto *container = reinterpret_cast<obex_container *>(x->ob.o_inlet);
            ASSERT_NE(container, nullptr) << "the extension hangs from the inlet chain";
            EXPECT_EQ(object_classname(container), sym("obex_container"));
            EXPECT_EQ(container->c_owner, &x->ob);
            EXPECT_EQ(container->c_obex, obex);
            EXPECT_EQ(class_getifloaded(sym("nobox"), sym("obex_container")),
                      object_class(container));
        }
        EXPECT_EQ(object_free(x), 0) << k.label;
        class_free(c);
    }
    EXPECT_EQ(object_obex_get(nullptr), nullptr);
    EXPECT_EQ(object_obex_enforce(nullptr), nullptr);
    EXPECT_EQ(object_obex_set(nullptr, nullptr), -1);
}

TEST(ObexPlacement, ASecondExtensionIsRefusedAndTheFirstKept) {
    Scoped t(0, 0);
    // Setting null where there is no extension succeeds without creating a container, so the inlet
    // chain stays empty.
    EXPECT_EQ(object_obex_set_sneaky(t.x, nullptr), 0);
    EXPECT_EQ(static_cast<object *>(t.x)->o_inlet, nullptr) << "nothing made for null";
    void *first = object_obex_enforce(t.x);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_obex_set_sneaky(t.x, first), 0) << "the same one again";

    hashtab *second = qor::obex_make();
    PostCapture cap;
    // A different extension is refused with an error naming the object's class, and the first one
    // stays in place. The refused one still belongs to the caller, which is why the test frees it
    // at the end.
    EXPECT_EQ(object_obex_set_sneaky(t.x, second), -1);
    const std::string expected = std::string("object_obex_set_sneaky: already existing outlet "
                                             "object hashtab for ") +
                                 object_classname(t.x)->name;
    EXPECT_TRUE(cap.contains(expected, POST_KIND_ERROR));
    EXPECT_EQ(object_obex_get(t.x), first);
    obex_free(second);
}

TEST(ObexValues, MirroredKeysLiveInTheFixedRecord) {
    Scoped t(0, 32);
    hashtab *obex = table_of(t.x);
    // The variable points to itself only to be non-null. A look-up that left it untouched would
    // then differ from one that wrote null.
    void *v = &v;
    // "#P" is a field of the record, so it is always found and simply answers null when unset. An
    // unknown key gives -1 but clears the output as well.
    EXPECT_EQ(object_obex_lookup(t.x, sym("#P"), &v), 0) << "answered from the record";
    EXPECT_EQ(v, nullptr);
    v = &v;
    EXPECT_EQ(object_obex_lookup(t.x, sym("obextest_unknown"), &v), -1);
    EXPECT_EQ(v, nullptr) << "cleared first";
    EXPECT_EQ(object_obex_lookup(t.x, sym("#P"), nullptr), -1);

    Scoped other(0, 32);
    struct Case {
        const char *key;
        // The number of table entries after storing this key. The first three keys go only into
        // the record and leave the table at 0; the last three go into both and raise it to 1, 2
        // and 3.
        qlong size_after;
    } cases[] = {{"#P", 0},   {"#B", 0},         {"#S", 0},
                 {"time", 1}, {"attributes", 2}, {"_parameter", 3}};
    for (const Case &k : cases) {
        // Keys kept in the table are owned by the extension, so each gets a table of its own to
        // free. The record-only keys just point to other.x, which its own scope frees.
        void *value = k.size_after ? static_cast<void *>(hashtab_new(7)) : other.x;
        EXPECT_EQ(object_obex_store(t.x, sym(k.key), value), 0) << k.key;
        EXPECT_EQ(hashtab_getsize(obex), k.size_after) << k.key;
        void *back = nullptr;
        EXPECT_EQ(object_obex_lookup(t.x, sym(k.key), &back), 0) << k.key;
        EXPECT_EQ(back, value) << k.key;
    }
    mobex *r = qor::mobex_of(t.x);
    EXPECT_EQ(r->patcher, other.x);
    EXPECT_EQ(r->box, other.x);
    EXPECT_EQ(r->scheduler, other.x);
    EXPECT_NE(r->attributes, nullptr);
    EXPECT_NE(r->time, nullptr);
    EXPECT_NE(r->parameter, nullptr);
}

// Covers each way a value can be held: owned, by reference, as raw memory, chucked after storing,
// as a record-only key, and as symbol or number. Only the owned object may be destroyed with x.
TEST(ObexValues, OwnedValuesDieWithTheExtensionOthersDoNot) {
    qorclass *c = thing_class(0, 32);
    auto *x = object_alloc(c);
    void *owned = object_alloc(c);
    void *referenced = object_alloc(c);
    void *chucked = object_alloc(c);
    void *patcher = object_alloc(c);
    void *raw = sysmem_newptr(16);
    object_obex_store(x, sym("owned"), owned);
    object_obex_storeflags(x, sym("ref"), referenced, OBEX_STORE_REF);
    object_obex_storeflags(x, sym("raw"), raw, OBEX_STORE_RAW);
    object_obex_store(x, sym("chucked"), chucked);
    object_obex_store(x, sym("#P"), patcher);
    object_obex_storesym(x, sym("s"), sym("hello"));
    object_obex_storelong(x, sym("n"), -12);
    // Chucking takes the entry out without freeing its value, so ownership returns to the test.
    EXPECT_EQ(object_obex_chuck(x, sym("chucked")), 0);

    symbol *s = nullptr;
    qlong n = 0;
    EXPECT_EQ(object_obex_lookupsym(x, sym("s"), &s), 0);
    EXPECT_EQ(s, sym("hello"));
    EXPECT_EQ(object_obex_lookuplong(x, sym("n"), &n), 0);
    EXPECT_EQ(n, -12);

    things_freed = 0;
    object_free(x);
    // The two are x itself and owned. The raw block is not an object and runs no destructor, and
    // the other three objects must survive to be freed by hand below.
    EXPECT_EQ(things_freed, 2) << "the object and the value it owned";
    for (void *alive : {referenced, chucked, patcher})
        EXPECT_EQ(object_isnogood(alive), 0);
    for (void *alive : {referenced, chucked, patcher})
        object_free(alive);
    class_free(c);
}

// These keys live both in the table and in the record. If chucking cleared only the table, the
// record would go on answering with a value that its new owner may already have freed.
TEST(ObexValues, ChuckingAMirroredKeyForgetsItInTheRecord) {
    Scoped t(0, 32);
    for (const char *key : {"attributes", "_parameter"}) {
        hashtab *held = hashtab_new(7);
        object_obex_store(t.x, sym(key), held);
        EXPECT_EQ(object_obex_chuck(t.x, sym(key)), 0);
        void *v = nullptr;
        object_obex_lookup(t.x, sym(key), &v);
        EXPECT_EQ(v, nullptr) << key << ": no answer for a value the extension gave up";
        // After the chuck the table belongs to the test again, so it is freed here.
        object_free(held);
    }
    EXPECT_EQ(object_obex_chuck(nullptr, sym("x")), -1);
}

// What reached the far end of a dump outlet.
std::vector<std::string> dumped;
// Joins selector and numbers into one line, so "size" with 4 and 5 becomes "size 4 5". All atoms
// are read as longs.
void dump_heard(object *, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += " " + std::to_string(atom_getlong(argv + i));
    dumped.push_back(line);
}

TEST(ObexDumpout, SendsThroughTheStoredOutletOrAnswersTheLookup) {
    Scoped sender(0, 32);
    Scoped listener(0, 32);
    // The method is bound to "anything", so the listener accepts whatever selector the outlet
    // sends, here both size and empty.
    class_addmethod(listener.c, M(dump_heard), "anything", ATOM_GIMME, 0);
    dumped.clear();
    atom args[2];
    atom_setlong(args, 4);
    atom_setlong(args + 1, 5);
    // Without an outlet stored under "dumpout" the call hands back the failed look-up's -1 and
    // sends nothing.
    EXPECT_EQ(object_obex_dumpout(sender.x, sym("size"), 2, args), -1) << "no entry";
    EXPECT_EQ(object_obex_dumpout(nullptr, sym("size"), 2, args), -1);

    outlet *out = outlet_new(sender.x, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(outlet_add(out, listener.x), 0);
    // Stored as a reference: the outlet belongs to the sender and goes with it, so the extension
    // must not free it too.
    ASSERT_EQ(object_obex_storeflags(sender.x, sym("dumpout"), out, OBEX_STORE_REF), 0);
    EXPECT_EQ(object_obex_dumpout(sender.x, sym("size"), 2, args), 0);
    EXPECT_EQ(object_obex_dumpout(sender.x, sym("empty"), 0, nullptr), 0);
    EXPECT_EQ(dumped, (std::vector<std::string>{"size 4 5", "empty"}));
    // Disconnected while both ends exist. The listener was declared last and is destroyed first,
    // so the sender's outlet would otherwise still be connected to it.
    outlet_rm(out, listener.x);
}

TEST(ObexFlags, SettersMakeTheExtensionAndFlipTheirBit) {
    using setter = qerr (*)(void *, qlong);
    struct Case {
        const char *label;
        setter set;
        qlong bit;
    } cases[] = {
        {"autostimulate", object_obex_autostimulate_set, OBEX_FLAG_SELFNOTIFY},
        {"schedpurge", object_obex_needsschedpurge_set, OBEX_FLAG_SCHEDPURGE},
        {"queuepurge", object_obex_needsqueuepurge_set, OBEX_FLAG_QUEUEPURGE},
    };
    for (const Case &k : cases) {
        // This object starts without an extension. Reading its flags gives 0, and the setter has
        // to make the extension before it can set the bit.
        Scoped t(0, 0);
        EXPECT_EQ(object_obex_flags_get(t.x), 0) << k.label;
        EXPECT_EQ(k.set(t.x, 1), 0) << k.label;
        EXPECT_EQ(object_obex_flags_get(t.x), k.bit) << k.label;
        EXPECT_EQ(k.set(t.x, 0), 0) << k.label;
        EXPECT_EQ(object_obex_flags_get(t.x), 0) << k.label;
        // A short header with offset 0 has no place for an extension, so the setter cannot keep
        // the flag and returns -1.
        Scoped none(1, 0);
        EXPECT_EQ(k.set(none.x, 1), -1) << k.label << ": no extension can be had";
    }
    Scoped t(0, 32);
    EXPECT_EQ(object_obex_needsconsolepurge_get(t.x), 0);
    // The bit is set directly in the record, so this checks the getter on its own: it turns the
    // flag into a plain 1.
    qor::mobex_of(t.x)->flags |= OBEX_FLAG_CONSOLEPURGE;
    EXPECT_EQ(object_obex_needsconsolepurge_get(t.x), 1);
}

qerr thing_notify(Thing *, symbol *, symbol *, void *, void *) { return 0; }

TEST(ObexNotify, TheNotifyMethodIsLookedUpOncePerObject) {
    Scoped with(0, 32);
    class_addmethod(with.c, M(thing_notify), "notify", ATOM_CANT, 0);
    // The method was added after the object was allocated but before this first look-up, so it is
    // still found. The result is then kept in the record's notify field.
    EXPECT_EQ(object_obex_notify_get(with.x), M(thing_notify));
    EXPECT_EQ(qor::mobex_of(with.x)->notify, M(thing_notify));

    Scoped without(0, 32);
    EXPECT_EQ(object_obex_notify_get(without.x), nullptr);
    // Null in the record means "looked up, none there" and differs from MOBEX_NOTIFY_UNKNOWN. A
    // notify method added to the class later therefore stays unseen by this object, while a new
    // object starts as unknown and finds it.
    EXPECT_EQ(qor::mobex_of(without.x)->notify, nullptr) << "none found: 0 is cached";
    class_addmethod(without.c, M(thing_notify), "notify", ATOM_CANT, 0);
    EXPECT_EQ(object_obex_notify_get(without.x), nullptr) << "not looked up again";
    void *fresh = object_alloc(without.c);
    EXPECT_EQ(object_obex_notify_get(fresh), M(thing_notify)) << "a new object looks it up";
    object_free(fresh);

    // Without a record there is nowhere to keep the answer, and the raw result for a missing
    // method, method_false, is returned where an object with a record gives null.
    Scoped shortheader(1, 0);
    EXPECT_EQ(object_obex_notify_get(shortheader.x), M(method_false))
        << "without a record, asked every time";
}

// A stand-in attribute: answers its name, clones itself, and has a getter.
struct FakeAttr {
    object ob;
    symbol *name;
    qlong value;
};
qorclass *fake_attr_class = nullptr;
// Goes up each time an attribute is destroyed. It lets the tests tell deleting or replacing an
// attribute, which frees it, from chucking it, which does not.
int attrs_freed = 0;

symbol *fake_getname(FakeAttr *a) { return a->name; }
void fake_free(FakeAttr *) { ++attrs_freed; }
// Follows the getter convention: if the caller passes a null atom pointer, an atom is allocated
// and the caller must free it with sysmem_freeptr. A buffer passed in is reused and must hold at
// least one atom.
qerr fake_get(void *target, FakeAttr *a, qlong *argc, atom **argv) {
    if (!*argv)
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
    *argc = 1;
    atom_setlong(*argv, a->value);
    return 0;
}
method fake_getmethod(FakeAttr *, symbol *which) {
    return which == sym("get") ? M(fake_get) : nullptr;
}
// Declared ahead because fake_clone calls fake_attr, while fake_attr needs the address of
// fake_clone to build the class. The default value may appear only here, not again at the
// definition.
FakeAttr *fake_attr(const char *name, qlong value = 0);
FakeAttr *fake_clone(FakeAttr *a) { return fake_attr(a->name->name, a->value); }

FakeAttr *fake_attr(const char *name, qlong value) {
    if (!fake_attr_class) {
        fake_attr_class =
            class_new("obextest_attribute", nullptr, M(fake_free), sizeof(FakeAttr), nullptr, 0);
        class_addmethod(fake_attr_class, M(fake_getname), "getname", ATOM_CANT, 0);
        class_addmethod(fake_attr_class, M(fake_clone), "object_clone", ATOM_CANT, 0);
        class_addmethod(fake_attr_class, M(fake_getmethod), "getmethod", ATOM_CANT, 0);
    }
    auto *a = static_cast<FakeAttr *>(object_alloc(fake_attr_class));
    a->name = name ? sym(name) : nullptr;
    a->value = value;
    return a;
}

TEST(ObexAttributes, OwnAttributesAreAddedReplacedDeletedAndChucked) {
    Scoped t(0, 0);
    attrs_freed = 0;
    EXPECT_EQ(object_addattr(t.x, &fake_attr("color", 5)->ob), 0);
    ASSERT_NE(qor::mobex_of(t.x)->attributes, nullptr) << "the table is made on demand";

    qlong argc = 0;
    // Starting from null makes the getter allocate the atom, so it is freed after the check.
    atom *argv = nullptr;
    EXPECT_EQ(object_attr_getvalueof(t.x, sym("color"), &argc, &argv), 0);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(atom_getlong(argv), 5);
    sysmem_freeptr(argv);
    EXPECT_EQ(object_attr_getvalueof(t.x, sym("size"), &argc, &argv), -1);

    // The count can be followed step by step: replacing color frees the first one (1), chucking
    // size frees nothing (still 1), and deleting color frees the second (2).
    EXPECT_EQ(object_addattr(t.x, &fake_attr("color", 6)->ob), 0);
    EXPECT_EQ(attrs_freed, 1) << "the older attribute of that name is freed";
    FakeAttr *size = fake_attr("size");
    EXPECT_EQ(object_addattr(t.x, &size->ob), 0);
    EXPECT_EQ(object_chuckattr(t.x, sym("size")), 0);
    EXPECT_EQ(attrs_freed, 1) << "chucked, not freed";
    EXPECT_EQ(object_deleteattr(t.x, sym("color")), 0);
    EXPECT_EQ(attrs_freed, 2);
    // Deleting a name that is not in an existing table counts as success. Only an object with no
    // table at all gives -1, as the rows below show.
    EXPECT_EQ(object_deleteattr(t.x, sym("absent")), 0);
    object_free(size);

    FakeAttr *nameless = fake_attr(nullptr);
    Scoped none(0, 0);
    // The results are worked out while the array is being filled, in row order, and compared
    // afterwards. Bad arguments give -2, a missing table -1.
    struct Case {
        const char *label;
        qerr result, expected;
    } cases[] = {
        {"add, null object", object_addattr(nullptr, &nameless->ob), -2},
        {"add, null attribute", object_addattr(t.x, nullptr), -2},
        {"add, nameless", object_addattr(t.x, &nameless->ob), -2},
        {"delete, null name", object_deleteattr(t.x, nullptr), -2},
        {"delete, no table", object_deleteattr(none.x, sym("color")), -1},
        {"chuck, no table", object_chuckattr(none.x, sym("color")), -1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(k.result, k.expected) << k.label;
    // The add refused this attribute, so it never changed hands and is still the test's to free.
    object_free(nameless);
}

// Look-ups by name skip the extension of an object whose class has no
// object with attributes of its own: the counts must follow every way a
// table comes and goes, or an object's own attribute would go unseen.
TEST(ObexAttributes, EachClassCountsItsObjectsWithOwnAttributes) {
    // These objects are not held in Scoped, because the test frees objects and classes at chosen
    // points and reads the class counters in between.
    auto *a = static_cast<Thing *>(object_alloc(thing_class(0, 32)));
    auto *a2 = static_cast<Thing *>(object_alloc(object_class(a)));
    auto *b = static_cast<Thing *>(object_alloc(thing_class(0, 0)));
    qorclass *ca = object_class(a), *cb = object_class(b);
    auto count = [](qorclass *c) { return c->c_own_attribute_objects; };
    EXPECT_EQ(object_attr_get(a, sym("shade")), nullptr);
    // Once an extension without a record has been set anywhere in the process, as the end of this
    // test does, look-ups no longer use the shortcut. The check is therefore made only while that
    // counter is zero.
    if (!qor::g_unrecorded_extensions.load())
        EXPECT_FALSE(qor::may_have_own_attributes(a));

    FakeAttr *shade = fake_attr("shade");
    EXPECT_EQ(object_addattr(a, &shade->ob), 0);
    EXPECT_EQ(count(ca), 1);
    EXPECT_EQ(object_attr_get(a, sym("shade")), &shade->ob) << "found while counted";
    EXPECT_EQ(object_attr_get(a2, sym("shade")), nullptr) << "another object's own";
    EXPECT_EQ(object_addattr(a, &fake_attr("tone")->ob), 0);
    EXPECT_EQ(count(ca), 1) << "a second attribute, the same table";
    EXPECT_EQ(object_addattr(b, &fake_attr("shade")->ob), 0);
    EXPECT_EQ(count(cb), 1) << "an extension in an inlet chain counts alike";

    EXPECT_EQ(object_obex_store(a, sym("attributes"), hashtab_new(0)), 0);
    EXPECT_EQ(count(ca), 1) << "a table replaced by another";
    // The pointer is fetched before the chuck, since the extension no longer answers with it
    // afterwards. The test then owns the table and frees it.
    hashtab *taken = qor::obex_own_attributes(a);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(object_obex_chuck(a, sym("attributes")), 0);
    EXPECT_EQ(count(ca), 0) << "a table taken out";
    object_free(taken);
    EXPECT_EQ(object_obex_store(a, sym("attributes"), hashtab_new(0)), 0);
    // Unlike chucking, this frees the table too, so there is nothing left for the test to release.
    // The class count still has to drop from 1 to 0.
    EXPECT_EQ(qor::obex_delete(a, sym("attributes")), 0);
    EXPECT_EQ(count(ca), 0) << "a table deleted";

    // An extension moved to an object of another class is counted there.
    EXPECT_EQ(object_addattr(a2, &fake_attr("hue")->ob), 0);
    hashtab *moved = qor::obex_of(a2);
    // Setting null takes the extension off the object without freeing it; the pointer in moved is
    // now the only way to reach it.
    ASSERT_EQ(object_obex_set(a2, nullptr), 0);
    // B's own extension is freed to make room, and its pointer is cleared before the moved one is
    // set. The class of b must lose one for the freed table and gain one for the table that
    // arrives.
    obex_free(qor::obex_of(b));
    ASSERT_EQ(object_obex_set(b, nullptr), 0);
    EXPECT_EQ(count(cb), 0) << "a table freed with its extension";
    ASSERT_EQ(object_obex_set(b, moved), 0);
    EXPECT_EQ(count(ca), 0);
    EXPECT_EQ(count(cb), 1);
    EXPECT_NE(object_attr_get(b, sym("hue")), nullptr);
    object_free(b);
    EXPECT_EQ(count(cb), 0) << "a table freed with its object";
    object_free(a);
    object_free(a2);
    // The classes are freed last, because their counters are read and their objects are freed
    // before this point.
    class_free(ca);
    class_free(cb);

    // An extension set without a record: its table is read without one, so
    // from then on look-ups always ask.
    Scoped bare(0, 32);
    // Made with hashtab_new and not with obex_make, so this extension has no fixed record. Its
    // attribute table can be found only through the "attributes" entry stored below.
    hashtab *plain = hashtab_new(0);
    hashtab *own = hashtab_new(0);
    FakeAttr *hue = fake_attr("hue");
    hashtab_store(own, sym("hue"), &hue->ob);
    hashtab_store(plain, sym("attributes"), own);
    // The slot already holds the extension made at allocation. It is freed by hand because plain
    // takes its place.
    obex_free(object_obex_get(bare.x));
    ASSERT_EQ(object_obex_set(bare.x, plain), 0);
    EXPECT_EQ(object_attr_get(bare.x, sym("hue")), &hue->ob);
}

// The two functions start from different bases, so the result tells which one ran. With the value
// 0 of a new object, the object's own method gives 100 and the class method 200.
qlong own_bang(Thing *x) { return 100 + x->value; }
qlong class_bang(Thing *x) { return 200 + x->value; }

TEST(ObexMethods, AnObjectsOwnMethodsComeFirstForEveryInstance) {
    qorclass *c = thing_class(0, 0);
    class_addmethod(c, M(class_bang), "bang", 0);
    auto *a = static_cast<Thing *>(object_alloc(c));
    auto *b = static_cast<Thing *>(object_alloc(c));
    EXPECT_EQ(object_addmethod(a, M(own_bang), "bang", 0), 0);
    // Adding a method to one object marks the whole class, so that dispatch looks for a method
    // table in each instance. B has none and must still reach the class method.
    EXPECT_NE(c->c_flags & CLASS_FLAG_OBJECT_METHODS, 0);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(a, sym("bang"))), 100);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(b, sym("bang"))), 200)
        << "an instance without a table dispatches as before";

    // Fetched while the method is still in a's table. Chucking it then hands this object to the
    // test, which frees it before adding the method again.
    method_object *mo = object_getmethod_object(&a->ob, sym("bang"));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(mo->mo_entry.m_fun, M(own_bang));

    EXPECT_EQ(object_chuckmethod(a, sym("bang")), 0);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(a, sym("bang"))), 200);
    object_free(mo);
    object_addmethod(a, M(own_bang), "bang", 0);
    // Deleting frees the method object along with the entry, so nothing is left to free here, and
    // dispatch falls back to the class method.
    EXPECT_EQ(object_deletemethod(a, sym("bang")), 0);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(a, sym("bang"))), 200);

    Scoped shortheader(1, 0);
    // Two kinds of failure are kept apart: -2 for a null argument, and -1 when the arguments are
    // fine but the object can have no extension or has no method table.
    struct Case {
        const char *label;
        qerr result, expected;
    } cases[] = {
        {"add, null object", object_addmethod(nullptr, M(own_bang), "bang", 0), -2},
        {"add, null name", object_addmethod(a, M(own_bang), nullptr, 0), -2},
        {"add, no extension possible", object_addmethod(shortheader.x, M(own_bang), "bang", 0), -1},
        {"delete, null selector", object_deletemethod(a, nullptr), -2},
        {"delete, no table", object_deletemethod(b, sym("bang")), -1},
        {"chuck, null object", object_chuckmethod(nullptr, sym("bang")), -2},
        {"chuck, no table", object_chuckmethod(b, sym("bang")), -1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(k.result, k.expected) << k.label;
    object_free(a);
    object_free(b);
    class_free(c);
}

TEST(ObexMethods, ArgumentTypesAreStoredAndStickyAttributesCloned) {
    Scoped t(0, 32);
    FakeAttr *hidden = fake_attr("hidden", 1);
    // A value in the sticky_method table is to be cloned onto each method added afterwards, so it
    // has to be in place before the object_addmethod call below.
    ASSERT_EQ(object_sticky(t.x, sym("sticky_method"), sym("hidden"), &hidden->ob), 0);
    ASSERT_EQ(object_addmethod(t.x, M(own_bang), "go", ATOM_LONG, ATOM_DEFFLOAT, ATOM_SYM, 0), 0);
    method_object *mo = object_getmethod_object(static_cast<object *>(t.x), sym("go"));
    ASSERT_NE(mo, nullptr);
    // The types are stored as one byte each, in the order given and ended by 0, which is why they
    // can be compared as a C string.
    EXPECT_STREQ(mo->mo_entry.m_type, "\x01\x06\x03");
    void *clone = nullptr;
    // The method object is an object with an extension of its own, and its record holds the
    // attributes cloned onto it. The lookup is by the attribute's name.
    hashtab *own = qor::mobex_of(mo)->attributes;
    ASSERT_NE(own, nullptr) << "the method object carries the sticky attribute";
    EXPECT_EQ(hashtab_lookup(own, sym("hidden"), &clone), 0);
    EXPECT_NE(clone, hidden) << "a clone, not the sticky value itself";
}

TEST(ObexSticky, TablesAreMadeOnDemandAndClearedWhole) {
    struct Case {
        const char *label;
        symbol *key;
    } cases[] = {{"null key", nullptr}, {"all", sym("all")}};
    for (const Case &k : cases) {
        Scoped t(0, 32);
        // Needed for its class only, which a and b are made from. It is destroyed at the end of
        // the pass, so both must be freed by then; the two clears see to that.
        Scoped v1(0, 0);
        void *a = object_alloc(v1.c);
        void *b = object_alloc(v1.c);
        EXPECT_EQ(object_sticky(t.x, sym("sticky_attr"), sym("a"), static_cast<object *>(a)), 0);
        EXPECT_EQ(object_sticky(t.x, sym("sticky_attr"), sym("b"), static_cast<object *>(b)), 0);
        void *table = nullptr;
        ASSERT_EQ(object_obex_lookup(t.x, sym("sticky_attr"), &table), 0);
        EXPECT_EQ(hashtab_getsize(static_cast<hashtab *>(table)), 2);
        // A named key removes just that entry and frees its value, so the table shrinks from 2 to
        // 1 and stays in the extension.
        EXPECT_EQ(object_sticky_clear(t.x, sym("sticky_attr"), sym("a")), 0);
        EXPECT_EQ(hashtab_getsize(static_cast<hashtab *>(table)), 1);
        // Reset after a has been freed, so the 1 expected next is b alone, freed along with the
        // table.
        things_freed = 0;
        EXPECT_EQ(object_sticky_clear(t.x, sym("sticky_attr"), k.key), 0) << k.label;
        EXPECT_EQ(things_freed, 1) << k.label << ": the table frees what it owns";
        EXPECT_EQ(object_obex_lookup(t.x, sym("sticky_attr"), &table), -1) << k.label;
        // The table itself is gone after a whole clear, not just emptied, so a second clear finds
        // nothing and gives -1.
        EXPECT_EQ(object_sticky_clear(t.x, sym("sticky_attr"), k.key), -1) << k.label;
    }
    Scoped t(0, 32);
    // A null table name or a null value is refused with -2. Good arguments on an object that
    // cannot have an extension give -1.
    EXPECT_EQ(object_sticky(t.x, nullptr, sym("k"), static_cast<object *>(t.x)), -2);
    EXPECT_EQ(object_sticky(t.x, sym("t"), sym("k"), nullptr), -2);
    Scoped none(1, 0);
    EXPECT_EQ(object_sticky(none.x, sym("t"), sym("k"), static_cast<object *>(t.x)), -1);
}

TEST(ObexNamespace, TheNamespaceARegisteredClassWasStoredIn) {
    qorclass *registered = thing_class(0, 0);
    ASSERT_EQ(class_register(sym("nobox"), registered), 0);
    qorclass *loose = thing_class(0, 0);
    void *x = object_alloc(registered);
    EXPECT_EQ(class_namespace(registered), sym("nobox"));
    EXPECT_EQ(object_namespace(x), sym("nobox"));
    // A class that was never registered answers with the empty symbol and not with null, and so do
    // a null class and a null object. Callers can use the result as a symbol without a check.
    EXPECT_EQ(class_namespace(loose), sym(""));
    EXPECT_EQ(class_namespace(nullptr), sym(""));
    EXPECT_EQ(object_namespace(nullptr), sym(""));
    object_free(x);
    // Only the unregistered class is freed here; the registered one stays in the registry.
    class_free(loose);
}

TEST(ObexMutexObject, OwnsAMutexOfTheAskedKind) {
    object *recursive = mutex_object_new(2);
    ASSERT_NE(recursive, nullptr);
    EXPECT_EQ(object_classname(recursive), sym("mutex_object"));
    EXPECT_EQ(class_getifloaded(sym("nobox"), sym("mutex_object")), object_class(recursive));
    systhread_mutex m = reinterpret_cast<mutex_object *>(recursive)->m_mutex;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(systhread_mutex_lock(m), 0);
    // Two successful locks on one thread need two unlocks. A mutex that is not recursive would
    // refuse the second attempt.
    EXPECT_EQ(systhread_mutex_trylock(m), 0) << "recursive: the owner may lock again";
    systhread_mutex_unlock(m);
    systhread_mutex_unlock(m);
    EXPECT_EQ(object_free(recursive), 0);

    // Stored in an extension, it dies with it.
    Scoped t(0, 32);
    object_obex_store(t.x, sym("attr_lock"), mutex_object_new(0));
    // The class already exists by now, so this shows that the set-up function may be called again
    // and still succeeds.
    EXPECT_EQ(mutex_object_init(), 0);
}

TEST(ObexFree, TheDetachLoopEndsEvenWhenADetachLowersNothing) {
    // No registered object can be found, so no detach lowers the count: the
    // loop must still end, with every server dropped from the object's list.
    struct Case {
        const char *label;
        int servers;
    } cases[] = {{"one server", 1}, {"two servers", 2}, {"three servers", 3}};
    for (const Case &k : cases) {
        qorclass *c = thing_class(0, 32);
        void *x = object_alloc(c);
        std::vector<void *> servers;
        for (int i = 0; i < k.servers; i++)
            servers.push_back(object_alloc(c));
        mobex *r = qor::mobex_of(x);
        // The record is filled by hand with servers that were never registered. One server is held
        // as a direct pointer, several in a linklist, and the loop at the end of an extension must
        // cope with both forms.
        r->servercount = k.servers;
        if (k.servers == 1) {
            r->servers = servers[0];
        } else {
            linklist *list = linklist_new();
            for (void *s : servers)
                linklist_append(list, s);
            r->servers = list;
        }
        PostCapture cap;
        things_freed = 0;
        EXPECT_EQ(object_free(x), 0) << k.label;
        EXPECT_EQ(things_freed, 1) << k.label << ": the servers are not freed";
        // Each server is reported exactly once: three servers give three reports. More would mean
        // that the loop visited a server again, fewer that it stopped early.
        EXPECT_EQ(cap.count("could not be detached", POST_KIND_BUG), size_t(k.servers)) << k.label;
        for (void *s : servers)
            object_free(s);
        class_free(c);
    }
}

TEST(ObexFree, ADamagedExtensionIsReportedAndLeftAlone) {
    qorclass *c = thing_class(0, 32);
    auto *x = static_cast<Thing *>(object_alloc(c));
    auto *obex = static_cast<hashtab *>(x->slot);
    // Clearing the magic number makes the extension fail the check for a valid object. The pointer
    // is kept in a local, because x is gone after the free.
    obex->t_ob.o_magic = 0;
    PostCapture cap;
    EXPECT_EQ(object_free(x), 0);
    EXPECT_TRUE(cap.contains("bad obex object"));
    // object_free left the damaged extension as it was, so the test repairs the magic number and
    // frees it; otherwise it would leak.
    obex->t_ob.o_magic = OBJECT_MAGIC;
    obex_free(obex);
    class_free(c);
}

TEST(ObexBoot, BootsOnceAndShutsDown) {
    // Noted before the second obex_init. If that call built the classes anew, the look-up would
    // give a different pointer.
    qorclass *hashtab_class = class_getifloaded(sym("nobox"), sym("hashtab"));
    ASSERT_NE(hashtab_class, nullptr);
    for (const char *name : {"linklist", "hashtab_entry", "quickmap", "method_object"})
        EXPECT_NE(class_getifloaded(sym("nobox"), sym(name)), nullptr) << name;
    EXPECT_EQ(obex_init(), 0);
    EXPECT_EQ(class_getifloaded(sym("nobox"), sym("hashtab")), hashtab_class)
        << "the second call boots nothing";
    EXPECT_NE(qor::registered_namespaces(), nullptr);
    ASSERT_NE(qor::registered_pointers(), nullptr);
    EXPECT_EQ(qor::registered_pointers()->t_slotcount, 3499);
    EXPECT_EQ(obex_shutdown(), 0);
}

std::vector<std::string> g_released;

// Shut-down stops background work before it frees what that work may use,
// and passes on the projects' answer; without the higher folders it has
// nothing to release and succeeds.
TEST(ObexBoot, ShutdownReleasesTheHigherFoldersInOrder) {
    // The guard leaves the hooks empty, so the first shut-down below has nothing to call and must
    // still report success.
    qor::test::HooksEmptied<qor::ObexHooks> emptied(qor::obex_hooks());
    EXPECT_EQ(obex_shutdown(), QERR_NONE);

    g_released.clear();
    qor::ObexHooks &h = qor::obex_hooks();
    // The hooks are set with lambdas that capture nothing, so the order is logged in a global
    // vector and not in a local one.
    h.backgroundtask_terminate = [] { g_released.push_back("tasks"); };
    h.object_refpage_free = []() -> void * {
        g_released.push_back("refpages");
        return nullptr;
    };
    h.parameter_free = [] { g_released.push_back("parameters"); };
    // The only hook whose result counts. It returns an error so that the test can tell a result
    // passed on from a fixed success.
    h.project_shutdown = []() -> qerr {
        g_released.push_back("projects");
        return QERR_GENERIC;
    };
    EXPECT_EQ(obex_shutdown(), QERR_GENERIC);
    EXPECT_EQ(g_released,
              (std::vector<std::string>{"tasks", "refpages", "parameters", "projects"}));
}

} // namespace
