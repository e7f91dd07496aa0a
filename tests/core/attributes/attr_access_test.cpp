// Attributes by name: lookup and targets, setting with the modified mark
// and "attr_modified", attribute messages through dispatch, typed
// accessors, "@name" creation arguments, creation dictionaries, the
// attribute lock and the dirty test.
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::S;

using qor::test::PostCapture;

// Tests reading, setting and describing attributes by name on objects of a small class, Thing,
// whose attributes mostly write straight into its fields. A test can therefore compare what the
// attribute calls report with what the memory holds. Things also record the notifications and
// dumps they receive in g_heard, which shows who was told of a change and in which order.
// ThingHolder makes a Thing with recording on, modified marks cleared and the list empty, so it
// has to be created before anything is counted. Some tests install hooks or alter attributes
// belonging to the class, and they undo this at their end.
symbol *sym(const char *text) { return gensym(text); }

// Goes through void (*)(), the generic function pointer type, so functions of differing signatures
// can be stored as methods without a compiler warning about the cast.
template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

// Joins values with blanks. "%g" prints 1.0 as "1", so the text does not tell a float from an
// integer, and a type not handled here appears as "?" with its number.
std::string show(const atom *atoms, qlong count) {
    std::string out;
    for (qlong i = 0; i < count; i++) {
        const atom &a = atoms[i];
        if (!out.empty())
            out += ' ';
        // A long symbol name is cut to 63 characters by snprintf.
        char buf[64];
        if (a.a_type == ATOM_LONG)
            snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a.a_w.w_long));
        else if (a.a_type == ATOM_FLOAT)
            snprintf(buf, sizeof buf, "%g", a.a_w.w_float);
        else if (a.a_type == ATOM_SYM)
            snprintf(buf, sizeof buf, "%s", a.a_w.w_sym ? a.a_w.w_sym->name : "(null)");
        else
            snprintf(buf, sizeof buf, "?%d", a.a_type);
        out += buf;
    }
    return out;
}

// "(none)" means that the getter failed or the attribute was not found, while an attribute with no
// values gives an empty string. The fetched atoms are the caller's to free.
std::string value_of(void *x, const char *name) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(x, sym(name), &argc, &argv) != 0)
        return "(none)";
    std::string out = show(argv, argc);
    sysmem_freeptr(argv);
    return out;
}

// What objects of the test classes heard: notifications and dumps.
struct Heard {
    void *receiver;
    std::string message;
    // The changed attribute for "attr_modified", null for a dump.
    void *data;
};
// Entries are kept in order of arrival. ThingHolder empties the list, and tests empty it again
// between steps.
std::vector<Heard> g_heard;

void thing_notify(object *x, symbol *, symbol *message, void *, void *data) {
    g_heard.push_back({x, message->name, data});
}

// Only the low 16 bits of the count are used, both in the text and for walking the atoms. A value
// of 12 for "x" is recorded as "dumpout x 1: 12".
void thing_dumpout(object *x, symbol *name, qlong count, atom *argv) {
    g_heard.push_back({x,
                       "dumpout " + std::string(name->name) + " " +
                           std::to_string(static_cast<int16_t>(count)) + ": " +
                           show(argv, static_cast<int16_t>(count)),
                       nullptr});
}

struct Thing {
    // Has to stay first, since the same pointer is used as an object and as a Thing.
    object ob;
    qlong size[2];
    // How many entries of size are in use. The array attribute keeps it up to date through the
    // offset it is given.
    qlong sizecount;
    double color[3];
    qlong colorcount;
    qlong x;
    // No class attribute uses this field. Tests hang attributes of their own on it, so a write
    // here proves that theirs was used.
    qlong other;
    symbol *label;
    qlong secret;
    qlong readonly;
    qlong nodict;
    qlong parameter_enable;
    symbol *style;
    atom list;
};

// With null accessors the attribute reads and writes the field at the offset directly.
object *offset_attr(const char *name, const char *type, size_t offset, qlong flags = 0) {
    return attr_offset_new(sym(name), sym(type), flags, nullptr, nullptr, qlong(offset));
}

qorclass *thing_class() {
    // Built at the first call and then shared by the tests, so a change to one of its attributes
    // has to be undone by the test that made it.
    static qorclass *c = [] {
        qorclass *k = class_new("attrtest_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_addmethod(k, M(thing_notify), "notify", ATOM_CANT, 0);
        class_addmethod(k, M(thing_dumpout), "dumpout", ATOM_CANT, 0);
        class_addattr(k, attr_offset_array_new(sym("size"), sym("long"), 2, 0, nullptr, nullptr,
                                               offsetof(Thing, sizecount), offsetof(Thing, size)));
        class_addattr(k,
                      attr_offset_array_new(sym("color"), sym("float64"), 3, 0, nullptr, nullptr,
                                            offsetof(Thing, colorcount), offsetof(Thing, color)));
        class_addattr(k, offset_attr("x", "long", offsetof(Thing, x)));
        class_addattr(k, offset_attr("label", "symbol", offsetof(Thing, label)));
        // 0x300 keeps users from both reading and setting the attribute. The 0x200 used for
        // "readonly" below blocks only setting.
        class_addattr(k, offset_attr("secret", "long", offsetof(Thing, secret), 0x300));
        class_addattr(k, offset_attr("readonly", "long", offsetof(Thing, readonly), 0x200));
        // This flag keeps the attribute out of dictionaries: processing skips its key and the
        // check reports it as invalid.
        class_addattr(k, offset_attr("nodict", "long", offsetof(Thing, nodict), 0x10000000));
        class_addattr(k,
                      offset_attr("parameter_enable", "long", offsetof(Thing, parameter_enable)));
        class_addattr(k, offset_attr("style", "symbol", offsetof(Thing, style)));
        class_addattr(k, offset_attr("list", "atom", offsetof(Thing, list)));
        // Has no field in Thing and no fixed count, which is what the array tests need. Since its
        // values do not sit in the object, tests clear them by hand.
        class_addattr(k, attribute_new(sym("values"), sym("long"), 0, nullptr, nullptr));
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// A fresh object that hears its own notifications.
struct ThingHolder {
    Thing *t;
    // The object is told to hear its own notifications first, and the list is emptied last, so
    // nothing that happened while it was being made is counted.
    ThingHolder() {
        t = static_cast<Thing *>(object_alloc(thing_class()));
        object_obex_autostimulate_set(t, 1);
        object_attr_cleanall(t);
        g_heard.clear();
    }
    ~ThingHolder() { object_free(t); }
    object *attr(const char *name) { return object_attr_get(t, sym(name)); }
    // Reads the mark from the attribute's own header. The name must exist, since the result of the
    // lookup is used without a check.
    bool modified(const char *name) {
        return reinterpret_cast<qorattr *>(attr(name))->a_flags & ATTR_FLAG_MODIFIED;
    }
};

std::vector<std::string> heard_messages() {
    std::vector<std::string> out;
    for (const Heard &h : g_heard)
        out.push_back(h.message);
    return out;
}

TEST(AttrLookup, OwnAttributesComeBeforeTheClasss) {
    ThingHolder h;
    object *classx = h.attr("x");
    ASSERT_NE(classx, nullptr);
    // Same name as the class's "x" but aimed at another field, so the field that changes tells
    // which of the two was found.
    object *own = offset_attr("x", "long", offsetof(Thing, other));
    ASSERT_EQ(object_addattr(h.t, own), 0);
    EXPECT_EQ(h.attr("x"), own);
    EXPECT_EQ(object_attr_setlong(h.t, sym("x"), 4), 0);
    EXPECT_EQ(h.t->other, 4);
    EXPECT_EQ(h.t->x, 0);
    EXPECT_EQ(object_attr_get(h.t, sym("nothing")), nullptr);
    EXPECT_EQ(object_attr_get(nullptr, sym("x")), nullptr);
    EXPECT_EQ(object_attr_get(h.t, nullptr), nullptr);
    EXPECT_EQ(object_attr_gettarget(h.t, sym("x")), h.t);

    // The class's names first, then the object's own that the class lacks.
    object_addattr(h.t, offset_attr("extra", "long", offsetof(Thing, other)));
    qlong count = 0;
    symbol **names = nullptr;
    EXPECT_EQ(object_attr_getnames(h.t, &count, &names), 0);
    // The class has 11 attributes and "extra" makes 12. The object's own "x" is not listed a
    // second time.
    ASSERT_EQ(count, 12);
    EXPECT_EQ(names[11], sym("extra"));
    for (qlong i = 0; i < 11; i++)
        EXPECT_NE(names[i], sym("extra"));
    sysmem_freeptr(names);
}

// A class that supplies an attribute, its target and its names itself.
struct Supplier {
    object ob;
    // The attribute's offset is applied to this object and not to the Supplier, because it is the
    // one returned as target.
    Thing *storage;
};
object *g_supplied = nullptr;
object *supplier_attr_get(Supplier *, symbol *name) {
    return name == gensym("virtual") ? g_supplied : nullptr;
}
void *supplier_gettarget(Supplier *x, symbol *) { return x->storage; }
// Allocated with sysmem_newptr because the caller of object_attr_getnames releases the list with
// sysmem_freeptr.
qerr supplier_getnames(Supplier *, qlong *count, symbol ***names) {
    *names = static_cast<symbol **>(sysmem_newptr(sizeof(symbol *)));
    (*names)[0] = gensym("virtual");
    *count = 1;
    return 0;
}

TEST(AttrLookup, ClassesSupplyAttributesTargetsAndNames) {
    qorclass *c = class_new("attrtest_supplier", nullptr, nullptr, sizeof(Supplier), nullptr, 0);
    class_addmethod(c, M(thing_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, M(supplier_attr_get), "attr_get", ATOM_CANT, 0);
    class_addmethod(c, M(supplier_gettarget), "attr_gettarget", ATOM_CANT, 0);
    class_addmethod(c, M(supplier_getnames), "attr_getnames", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    // Not added to a class or an object. It is reachable only through "attr_get", so the test
    // frees it itself.
    g_supplied = offset_attr("virtual", "long", offsetof(Thing, x));
    ThingHolder storage;
    // Not registered with ThingHolder's setup, so hearing its own notifications has to be switched
    // on for it separately.
    auto x = static_cast<Supplier *>(object_alloc(c));
    x->storage = storage.t;
    object_obex_autostimulate_set(x, 1);

    EXPECT_EQ(object_attr_get(x, sym("virtual")), g_supplied);
    EXPECT_EQ(object_attr_gettarget(x, sym("virtual")), storage.t);
    EXPECT_EQ(object_attr_setlong(x, sym("virtual"), 42), 0);
    EXPECT_EQ(storage.t->x, 42);
    EXPECT_EQ(object_attr_getlong(x, sym("virtual")), 42);
    // Both the object and the target hear of the change.
    ASSERT_EQ(g_heard.size(), 2u);
    // The object that was asked comes first and the target second.
    EXPECT_EQ(g_heard[0].receiver, x);
    EXPECT_EQ(g_heard[1].receiver, storage.t);
    EXPECT_EQ(g_heard[1].data, g_supplied);

    qlong count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], sym("virtual"));
    sysmem_freeptr(names);
    object_free(x);
    object_free(g_supplied);
}

TEST(AttrLookup, ClassesWithoutAttributeMessagesListNoNames) {
    qorclass *c = class_new("attrtest_noattrs", nullptr, nullptr, sizeof(Thing), nullptr, 0);
    class_addattr(c, offset_attr("x", "long", offsetof(Thing, x)));
    // Marks the class as having no attribute messages. Its "x" exists but must not be listed.
    c->c_flags |= 0x10000;
    auto x = static_cast<object *>(object_alloc(c));
    qlong count = 99;
    // A count of 99 and a non-null pointer are put in beforehand, so the checks prove that both
    // were overwritten and not merely left at zero.
    symbol **names = reinterpret_cast<symbol **>(&count);
    EXPECT_EQ(object_attr_getnames(x, &count, &names), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    object_free(x);
    class_free(c);
}

TEST(AttrSet, SetsMarksAndNotifies) {
    ThingHolder h;
    atom rgb[3] = {F(1), F(0.5), F(0)};
    EXPECT_EQ(object_attr_setvalueof(h.t, sym("color"), 3, rgb), 0);
    EXPECT_EQ(value_of(h.t, "color"), "1 0.5 0");
    EXPECT_TRUE(h.modified("color"));
    EXPECT_FALSE(h.modified("size"));
    ASSERT_EQ(heard_messages(), std::vector<std::string>{"attr_modified"});
    EXPECT_EQ(g_heard[0].data, h.attr("color"));

    // The setter's own result comes back; the mark and the notice still follow.
    g_heard.clear();
    // Without a value the setter refuses, and its QERR_BADARG is passed on unchanged.
    EXPECT_EQ(object_attr_setvalueof(h.t, sym("x"), 0, nullptr), QERR_BADARG);
    EXPECT_TRUE(h.modified("x"));
    EXPECT_EQ(heard_messages(), std::vector<std::string>{"attr_modified"});

    // A missing attribute, a null object and a null name give -1, which differs from an error
    // reported by a setter.
    g_heard.clear();
    EXPECT_EQ(object_attr_setvalueof(h.t, sym("missing"), 1, rgb), -1);
    EXPECT_EQ(object_attr_setvalueof(nullptr, sym("x"), 1, rgb), -1);
    EXPECT_EQ(object_attr_setvalueof(h.t, nullptr, 1, rgb), -1);
    object *nosetter = offset_attr("nosetter", "long", offsetof(Thing, other));
    // Sets the attribute up again with a getter only. Setting it must then fail without a
    // notification, unlike the setter that refuses above.
    attr_object_setup(nosetter, sym("nosetter"), sym("long"), 0, M(attr_offset_get), nullptr);
    object_addattr(h.t, nosetter);
    g_heard.clear();
    EXPECT_EQ(object_attr_setvalueof(h.t, sym("nosetter"), 1, rgb), -1);
    EXPECT_TRUE(g_heard.empty());

    // Touching marks and notifies without setting.
    object_attr_cleanall(h.t);
    // Written directly into the field, so only the touch can account for the mark.
    h.t->x = 5;
    EXPECT_EQ(object_attr_touch(h.t, sym("x")), 0);
    EXPECT_TRUE(h.modified("x"));
    EXPECT_EQ(h.t->x, 5);
    EXPECT_EQ(object_attr_touch(h.t, sym("missing")), -1);
    g_heard.clear();
    // Words that name attributes are touched even though others fail: "size" and "label" give the
    // two notifications, while "missing" and the number 3 make the result -1.
    EXPECT_EQ(object_attr_touch_parse(h.t, "size label missing 3"), -1);
    EXPECT_TRUE(h.modified("size"));
    EXPECT_TRUE(h.modified("label"));
    EXPECT_EQ(g_heard.size(), 2u);

    EXPECT_EQ(object_attr_cleanall(h.t), 0);
    for (const char *name : {"x", "size", "label", "color"})
        EXPECT_FALSE(h.modified(name)) << name;
}

// An attribute class of its own whose accessors and kind later methods
// replace: what an attribute answers is read from its header only while
// its class keeps the messages every attribute class is given.
qerr kind_get(void *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    // Gives the caller memory for the value if it brought none, so it has to come before *argv is
    // written.
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setlong(*argv, static_cast<Thing *>(x)->other);
    return QERR_NONE;
}
// An empty list leaves the value alone and still reports success.
qerr kind_set(void *x, object *, qlong argc, atom *argv) {
    if (argc > 0)
        static_cast<Thing *>(x)->other = atom_getlong(argv);
    return QERR_NONE;
}
// Returns twice the stored number, so the value read shows whether this getter or kind_get was
// called.
qerr kind_get_doubled(void *x, object *attr, qlong *argc, atom **argv) {
    const qerr r = kind_get(x, attr, argc, argv);
    atom_setlong(*argv, 2 * atom_getlong(*argv));
    return r;
}
// Answers with the doubling getter and the ordinary setter, and with null for other names.
void *kind_getmethod(object *, symbol *which) {
    if (which == sym("get"))
        return reinterpret_cast<void *>(M(kind_get_doubled));
    return which == sym("set") ? reinterpret_cast<void *>(M(kind_set)) : nullptr;
}
// A null answer says that the object is not an attribute.
void *kind_not_an_attribute(object *) { return nullptr; }

TEST(AttrSet, AClassThatReplacesWhatEveryAttributeAnswersIsHeardAfterItsFirstUse) {
    qorclass *kind =
        class_new("attrtest_kind", nullptr, M(attr_object_delete), sizeof(qorattr), nullptr, 0);
    // Gives the class the messages common to attribute classes. It has to come before the first
    // object is made and used.
    attr_setup_class(kind);
    class_register(sym("nobox"), kind);
    ThingHolder h;
    auto *attr = static_cast<object *>(object_alloc(kind));
    attr_object_setup(attr, sym("kinded"), sym("long"), 0, M(kind_get), M(kind_set));
    object_addattr(h.t, attr);
    atom seven = L(7), five = L(5);

    // The first uses find the class's messages to be the common ones.
    EXPECT_EQ(object_attr_setvalueof(h.t, sym("kinded"), 1, &seven), 0);
    EXPECT_EQ(value_of(h.t, "kinded"), "7");
    EXPECT_TRUE(h.modified("kinded"));

    // Accessors the class answers for itself are asked from then on.
    class_addmethod(kind, M(kind_getmethod), "getmethod", ATOM_CANT, 0);
    EXPECT_EQ(value_of(h.t, "kinded"), "14");
    // The setter stores 5 as it is and the getter doubles it, hence "10" below.
    EXPECT_EQ(object_attr_setvalueof(h.t, sym("kinded"), 1, &five), 0);
    EXPECT_EQ(value_of(h.t, "kinded"), "10");

    // Objects that no longer say they are attributes keep their words to
    // themselves: a value set marks nothing.
    object_attr_cleanall(h.t);
    // Replaces the answer that identifies the object as an attribute. Reading and setting go on
    // working, with 7 read as 14, but the modified mark is no longer made.
    class_addmethod(kind, M(kind_not_an_attribute), "class_attribute", 0);
    EXPECT_EQ(object_attr_setvalueof(h.t, sym("kinded"), 1, &seven), 0);
    EXPECT_EQ(value_of(h.t, "kinded"), "14");
    EXPECT_FALSE(h.modified("kinded"));
}

// Object boxes: an attribute the box lacks is the object's it holds.
struct Box {
    object ob;
    // The object that is asked when the box itself lacks an attribute.
    object *held;
};
object *box_object(object *box) { return reinterpret_cast<Box *>(box)->held; }

TEST(AttrSet, ABoxPassesAttributesItLacksToItsObject) {
    qorclass *c = class_new("newobj", nullptr, nullptr, sizeof(Box), nullptr, 0);
    class_addmethod(c, M(thing_notify), "notify", ATOM_CANT, 0);
    // Replaces the function that finds the object in a box. The earlier one is kept and put back
    // at the end, because the hook is shared by the whole process.
    auto previous = qor::attr_box_object_install(box_object);
    ThingHolder h;
    auto box = static_cast<Box *>(object_alloc(c));
    box->held = &h.t->ob;
    object_obex_autostimulate_set(box, 1);
    g_heard.clear();
    EXPECT_EQ(object_attr_setlong(box, sym("x"), 9), 0);
    EXPECT_EQ(h.t->x, 9);
    // The thing also hears its own notifications, so a count of one shows that only the box, the
    // object that was asked, is told. The mark still lands on the held object's attribute.
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].receiver, box);
    EXPECT_EQ(g_heard[0].data, h.attr("x"));
    EXPECT_TRUE(h.modified("x"));
    qor::attr_box_object_install(previous);
    object_free(box);
    class_free(c);
}

TEST(AttrDispatch, AttributesAnswerGetAndSetMessages) {
    ThingHolder h;
    h.t->x = 12;
    // The value does not come back as a result. It is sent out through "dumpout" as name, count
    // and values.
    EXPECT_EQ(typedmess(&h.t->ob, sym("getx"), 0, nullptr), nullptr);
    ASSERT_EQ(heard_messages(), std::vector<std::string>{"dumpout x 1: 12"});

    g_heard.clear();
    // Integers sent to a float64 attribute are converted on the way in.
    atom rgb[3] = {L(1), L(0), L(0)};
    typedmess(&h.t->ob, sym("color"), 3, rgb);
    EXPECT_EQ(value_of(h.t, "color"), "1 0 0");
    EXPECT_TRUE(h.modified("color"));
    EXPECT_EQ(heard_messages(), std::vector<std::string>{"attr_modified"});

    // The word path notifies but leaves no modified mark.
    object_attr_cleanall(h.t);
    g_heard.clear();
    atom two[2] = {L(3), L(4)};
    // The untyped call passes pointer-sized arguments, so the count 2 travels as a pointer.
    object_method(h.t, sym("size"), reinterpret_cast<void *>(2), two);
    EXPECT_EQ(value_of(h.t, "size"), "3 4");
    EXPECT_FALSE(h.modified("size"));
    EXPECT_EQ(heard_messages(), std::vector<std::string>{"attr_modified"});

    // Attributes users may not read or set are not messages.
    PostCapture cap;
    typedmess(&h.t->ob, sym("getsecret"), 0, nullptr);
    EXPECT_TRUE(cap.contains("doesn't understand \"getsecret\"", 1));
    typedmess(&h.t->ob, sym("readonly"), 1, two);
    EXPECT_TRUE(cap.contains("doesn't understand \"readonly\"", 1));
    EXPECT_EQ(h.t->readonly, 0);
    typedmess(&h.t->ob, sym("getreadonly"), 0, nullptr);
    // Still two after this message: "getreadonly" is understood, because the attribute is closed
    // only to setting.
    EXPECT_EQ(cap.count("doesn't understand"), 2u);

    // "get" with no name after it names no attribute.
    EXPECT_EQ(object_attr_getdump(h.t, sym("get")), -1);
    EXPECT_EQ(object_attr_getdump(h.t, sym("getlabel")), 0);
    // This class has neither the attribute nor a "dumpout" method, so there is nothing to send and
    // nowhere to send it.
    qorclass *nodump = class_new("attrtest_nodump", nullptr, nullptr, sizeof(Thing), nullptr, 0);
    auto plain = static_cast<object *>(object_alloc(nodump));
    EXPECT_EQ(object_attr_getdump(plain, sym("getx")), -1);
    object_free(plain);
    class_free(nodump);
}

TEST(AttrFlags, UserAccessByName) {
    ThingHolder h;
    struct Case {
        const char *name;
        qlong get, set;
    };
    // A missing attribute answers 0 to both questions instead of failing.
    for (Case c :
         {Case{"x", 1, 1}, Case{"secret", 0, 0}, Case{"readonly", 1, 0}, Case{"missing", 0, 0}}) {
        EXPECT_EQ(object_attr_usercanget(h.t, sym(c.name)), c.get) << c.name;
        EXPECT_EQ(object_attr_usercanset(h.t, sym(c.name)), c.set) << c.name;
    }
}

TEST(AttrTyped, SingleValuesByType) {
    ThingHolder h;
    // Only its address is used, to stand for an object pointer.
    int marker = 0;
    EXPECT_EQ(object_attr_setlong(h.t, sym("x"), -7), 0);
    EXPECT_EQ(object_attr_getlong(h.t, sym("x")), -7);
    EXPECT_EQ(object_attr_getfloat(h.t, sym("x")), -7.0);
    // The field is an integer, so 2.9 is cut to 2 and not rounded to 3.
    EXPECT_EQ(object_attr_setfloat(h.t, sym("x"), 2.9), 0);
    EXPECT_EQ(h.t->x, 2);
    EXPECT_EQ(object_attr_setlong(h.t, sym("x"), 300), 0);
    // Only the low byte is returned: 300 - 256 = 44.
    EXPECT_EQ(object_attr_getchar(h.t, sym("x")), 44);
    EXPECT_EQ(object_attr_setchar(h.t, sym("x"), -1), 0);
    EXPECT_EQ(h.t->x, -1);
    EXPECT_EQ(object_attr_setsym(h.t, sym("label"), sym("hello")), 0);
    EXPECT_EQ(object_attr_getsym(h.t, sym("label")), sym("hello"));
    EXPECT_EQ(object_attr_setobj(h.t, sym("list"), &marker), 0);
    EXPECT_EQ(object_attr_getobj(h.t, sym("list")), &marker);

    // A missing attribute and a null object both read as zero or null, so a caller cannot tell
    // them from a stored zero.
    for (void *x : {static_cast<void *>(h.t), static_cast<void *>(nullptr)}) {
        EXPECT_EQ(object_attr_getlong(x, sym("missing")), 0);
        EXPECT_EQ(object_attr_getfloat(x, sym("missing")), 0.0);
        EXPECT_EQ(object_attr_getsym(x, sym("missing")), nullptr);
        EXPECT_EQ(object_attr_getchar(x, sym("missing")), 0);
        EXPECT_EQ(object_attr_getobj(x, sym("missing")), nullptr);
    }
    EXPECT_EQ(object_attr_setlong(nullptr, sym("x"), 1), -1);
    EXPECT_EQ(object_attr_setsym(h.t, nullptr, sym("a")), -1);
    // Setting with no atoms empties the attribute, and an empty attribute reads as 0.
    object_method(h.attr("values"), sym("set"), nullptr, nullptr, nullptr);
    EXPECT_EQ(object_attr_getlong(h.t, sym("values")), 0);
}

TEST(AttrTyped, ArraysCopyWhatFitsAndSetAnyCount) {
    ThingHolder h;
    std::vector<qlong> five = {1, 2, 3, 4, 5};
    EXPECT_EQ(object_attr_setlong_array(h.t, sym("values"), 5, five.data()), 0);
    qlong two[2] = {0, 0};
    // The result is the number of values the attribute has, 5, although only the 2 that fit are
    // copied. A caller can use it to see that its buffer was too small.
    EXPECT_EQ(object_attr_getlong_array(h.t, sym("values"), 2, two), 5);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);

    // More values than the stack buffer holds are all set.
    std::vector<double> many(300);
    for (size_t i = 0; i < many.size(); i++)
        many[i] = double(i) + 0.5;
    EXPECT_EQ(object_attr_setdouble_array(h.t, sym("values"), 300, many.data()), 0);
    std::vector<qlong> back(300);
    EXPECT_EQ(object_attr_getlong_array(h.t, sym("values"), 300, back.data()), 300);
    EXPECT_EQ(back[299], 299);

    std::vector<float> floats = {0.5f, 1.5f};
    // Two values into an attribute with room for three: the count becomes 2, and the reads below
    // report it.
    EXPECT_EQ(object_attr_setfloat_array(h.t, sym("color"), 2, floats.data()), 0);
    double d[3] = {};
    EXPECT_EQ(object_attr_getdouble_array(h.t, sym("color"), 3, d), 2);
    EXPECT_EQ(d[1], 1.5);
    float f[1] = {};
    EXPECT_EQ(object_attr_getfloat_array(h.t, sym("color"), 1, f), 2);
    EXPECT_EQ(f[0], 0.5f);

    // Bytes are taken as unsigned, so 200 and 255 do not turn negative.
    const uint8_t bytes[3] = {200, 7, 255};
    EXPECT_EQ(object_attr_setchar_array(h.t, sym("values"), 3, bytes), 0);
    EXPECT_EQ(value_of(h.t, "values"), "200 7 255");
    // 513 is 2 * 256 + 1, so the byte read back is 1.
    EXPECT_EQ(object_attr_setlong(h.t, sym("values"), 513), 0);
    uint8_t byte[1] = {};
    EXPECT_EQ(object_attr_getchar_array(h.t, sym("values"), 1, byte), 1);
    EXPECT_EQ(byte[0], 1);

    symbol *const names[2] = {sym("a"), sym("b")};
    // The attribute's type decides how values are kept, so it is switched to symbols for this
    // step.
    object_method(h.attr("values"), sym("settype"), sym("symbol"));
    EXPECT_EQ(object_attr_setsym_array(h.t, sym("values"), 2, names), 0);
    symbol *got[2] = {};
    EXPECT_EQ(object_attr_getsym_array(h.t, sym("values"), 2, got), 2);
    EXPECT_EQ(got[1], sym("b"));
    // Emptied before the type goes back to "long", so no symbol is left behind under an integer
    // type.
    object_method(h.attr("values"), sym("set"), nullptr, nullptr, nullptr);
    object_method(h.attr("values"), sym("settype"), sym("long"));

    EXPECT_EQ(object_attr_getlong_array(h.t, sym("missing"), 2, two), 0);
    // Reading without a buffer reports 0, while setting from a null pointer or on a null object
    // gives -1. A negative count is refused with QERR_BADARG.
    EXPECT_EQ(object_attr_getlong_array(h.t, sym("values"), 2, nullptr), 0);
    EXPECT_EQ(object_attr_setlong_array(h.t, sym("values"), 2, nullptr), -1);
    EXPECT_EQ(object_attr_setlong_array(nullptr, sym("values"), 2, five.data()), -1);
    EXPECT_EQ(object_attr_setlong_array(h.t, sym("values"), -1, five.data()), QERR_BADARG);
}

// Copies the parsed atoms into a vector and frees the originals, so tests need not track them.
std::vector<atom> parse(const char *text) {
    qlong count = 0;
    atom *atoms = nullptr;
    atom_setparse(&count, &atoms, text);
    std::vector<atom> out(atoms, atoms + count);
    sysmem_freeptr(atoms);
    return out;
}

TEST(AttrArgs, OffsetIsTheFirstGroup) {
    struct Case {
        const char *text;
        qlong offset;
    };
    // The offset is the index of the first symbol that has text after its "@". In "1 @ 2" the bare
    // "@" does not start a group, so the count 3 is returned, meaning there are none.
    for (Case c : {Case{"1 2 @size 3 4 @color 1 0 0", 2}, Case{"@size 3", 0}, Case{"1 2 3", 3},
                   Case{"1 @ 2", 3}, Case{"", 0}, Case{"a b @c", 2}}) {
        std::vector<atom> atoms = parse(c.text);
        EXPECT_EQ(attr_args_offset(static_cast<int16_t>(atoms.size()), atoms.data()), c.offset)
            << c.text;
    }
    // With null atoms the count comes back as given, even when it is negative.
    EXPECT_EQ(attr_args_offset(3, nullptr), 3);
    EXPECT_EQ(attr_args_offset(-1, nullptr), -1);
}

TEST(AttrArgs, ProcessSetsEveryValidGroupAndReportsTheOthers) {
    ThingHolder h;
    PostCapture cap;
    // The leading 1 and 2 belong to no group and are ignored. "foo" and "readonly" are reported
    // without stopping the groups after them.
    std::vector<atom> args = parse("1 2 @size 3 4 @foo 9 @color 1 0 0 @readonly 1 @label");
    attr_args_process(h.t, qlong(args.size()), args.data());
    EXPECT_EQ(value_of(h.t, "size"), "3 4");
    EXPECT_EQ(value_of(h.t, "color"), "1 0 0");
    EXPECT_TRUE(cap.contains("attrtest_thing: \"foo\" is not a valid attribute argument", 1));
    EXPECT_TRUE(cap.contains("attrtest_thing: \"readonly\" is not a valid attribute argument", 1));
    EXPECT_EQ(h.t->readonly, 0);
    // Sent as messages: notified, but not marked modified.
    EXPECT_FALSE(h.modified("size"));
    EXPECT_EQ(g_heard.size(), 3u); // size, color and the empty label group

    // A bare "@" is a value like any other.
    std::vector<atom> bare = parse("@list @ @x 5");
    attr_args_process(h.t, qlong(bare.size()), bare.data());
    EXPECT_EQ(value_of(h.t, "list"), "@");
    EXPECT_EQ(h.t->x, 5);
    // Null atoms or a null object have to be tolerated; the calls need only return.
    attr_args_process(h.t, 3, nullptr);
    attr_args_process(nullptr, qlong(bare.size()), bare.data());
}

TEST(AttrArgs, DictionaryStoresOneValueAsAtomAndSeveralAsArray) {
    dictionary *d = dictionary_new();
    // The 0 before the first group is dropped and "@c" has no values, so only "a" and "b" become
    // entries.
    std::vector<atom> args = parse("0 @a 1 @b 2 3 @c");
    attr_args_dictionary(d, qlong(args.size()), args.data());
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    EXPECT_EQ(dictionary_entryisatomarray(d, sym("a")), 0);
    qlong a = 0;
    EXPECT_EQ(dictionary_getlong(d, sym("a"), &a), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(dictionary_entryisatomarray(d, sym("b")), 1);
    qlong count = 0;
    atom *atoms = nullptr;
    // The atoms are not freed here, unlike those from the attribute getters. They are read before
    // the dictionary is released.
    dictionary_getatoms(d, sym("b"), &count, &atoms);
    EXPECT_EQ(show(atoms, count), "2 3");
    EXPECT_EQ(dictionary_hasentry(d, sym("c")), 0);
    object_free(d);
}

TEST(AttrDictionary, ProcessAppliesEntriesAndLeavesNoMarks) {
    ThingHolder h;
    dictionary *d = dictionary_new();
    atom rgb[3] = {F(0.25), F(0.5), F(1)};
    dictionary_appendatoms(d, sym("color"), 3, rgb);
    dictionary_appendlong(d, sym("x"), 8);
    dictionary_appendstring(d, sym("label"), "from text");
    // This key, "unknown" and "style" are passed over without stopping the rest.
    // "parameter_enable" is applied like an ordinary attribute.
    dictionary_appendlong(d, sym("nodict"), 5);
    dictionary_appendlong(d, sym("unknown"), 5);
    dictionary_appendsym(d, sym("style"), sym("fancy"));
    dictionary_appendlong(d, sym("parameter_enable"), 1);
    atom withtext[2] = {L(1), L(2)};
    dictionary_appendatoms(d, sym("size"), 2, withtext);
    attr_dictionary_process(h.t, d);

    EXPECT_EQ(value_of(h.t, "color"), "0.25 0.5 1");
    EXPECT_EQ(h.t->x, 8);
    EXPECT_EQ(h.t->label, sym("from text"));
    EXPECT_EQ(h.t->nodict, 0);
    EXPECT_EQ(h.t->style, nullptr);
    EXPECT_EQ(h.t->parameter_enable, 1);
    EXPECT_EQ(value_of(h.t, "size"), "1 2");
    for (const char *name : {"color", "x", "label", "size", "parameter_enable"})
        EXPECT_FALSE(h.modified(name)) << name;

    // Texts inside an atom array reach the attribute as symbols, and the
    // dictionary keeps its own atoms.
    atom texts[2];
    atom_setobj(&texts[0], string_new("one"));
    atom_setobj(&texts[1], string_new("two"));
    dictionary *d2 = dictionary_new();
    atomarray *array = atomarray_new(2, texts);
    // The array owns the two strings, so releasing the dictionary that holds it releases them too.
    // They have to remain strings in there, which is why the attribute is given symbols instead.
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(d2, sym("list"), &array->a_ob);
    attr_dictionary_process(h.t, d2);
    EXPECT_EQ(h.t->list.a_type, ATOM_SYM);
    // "list" has room for one atom, so only the first of the two texts is kept.
    EXPECT_EQ(h.t->list.a_w.w_sym, sym("one"));
    object_free(d2);
    object_free(d);
}

TEST(AttrDictionary, AnArrayAttributeTakesTheArrayItself) {
    ThingHolder h;
    object *list = h.attr("list");
    // An attribute can carry attributes itself. "atomarray" set to 1 on "list" asks for the array
    // object to be handed over whole instead of its atoms.
    object_addattr(list, attribute_new(sym("atomarray"), sym("long"), 0, nullptr, nullptr));
    object_attr_setlong(list, sym("atomarray"), 1);
    atom two[2] = {L(1), L(2)};
    dictionary *d = dictionary_new();
    dictionary_appendatoms(d, sym("list"), 2, two);
    attr_dictionary_process(h.t, d);
    EXPECT_EQ(h.t->list.a_type, ATOM_OBJ);
    EXPECT_EQ(object_classname(h.t->list.a_w.w_obj), sym("atomarray"));
    object_free(d);
    // "list" belongs to the class shared by the tests, so the extra attribute must be removed
    // again or later dictionaries would be handled differently.
    object_deleteattr(list, sym("atomarray"));
}

TEST(AttrDictionary, CheckReportsKeysTheObjectCannotTake) {
    ThingHolder h;
    dictionary *d = dictionary_new();
    // "#P" is no attribute of the class, yet it is passed over without a report. The other two
    // wrong keys are posted, and the check still returns 0.
    for (const char *key : {"x", "bogus", "nodict", "#P"})
        dictionary_appendlong(d, sym(key), 1);
    PostCapture cap;
    EXPECT_EQ(attr_dictionary_check(h.t, d), 0);
    EXPECT_TRUE(cap.contains("invalid attribute bogus", 1));
    EXPECT_TRUE(cap.contains("invalid attribute nodict", 1));
    EXPECT_EQ(cap.count("invalid attribute"), 2u);
    object_free(d);
}

// A class whose objects cannot carry an extension: short header, no slot.
struct Bare {
    // Laid out by hand instead of starting with an object, because the short header has no place
    // for an extension.
    messlist *m;
    int64_t magic;
    qlong value;
};

TEST(AttrLock, IsRecursiveAndExcludesOtherThreads) {
    qorclass *bare = class_new("attrtest_bare", nullptr, nullptr, sizeof(Bare), nullptr, 0);
    // Selects the short header and must be set before an object is allocated. Such an object
    // cannot store a lock of its own, yet locking has to work for it as well.
    bare->c_headerkind = 1;
    ThingHolder h;
    auto b = static_cast<object *>(object_alloc(bare));
    for (void *x : {static_cast<void *>(h.t), static_cast<void *>(b)}) {
        // The same thread locks twice. A lock that was not recursive would hang at the second
        // call.
        EXPECT_EQ(object_attr_lock(x), 0);
        EXPECT_EQ(object_attr_lock(x), 0);
        std::atomic<bool> entered{false};
        std::thread other([&] {
            object_attr_lock(x);
            entered = true;
            object_attr_unlock(x);
        });
        // Gives the other thread time to reach the lock. It must still be waiting afterwards,
        // because this thread holds the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(entered.load());
        EXPECT_EQ(object_attr_unlock(x), 0);
        // The lock was taken twice, so it is free only after the second unlock. Joining before
        // that would wait for ever.
        EXPECT_EQ(object_attr_unlock(x), 0);
        other.join();
        EXPECT_TRUE(entered.load());
    }
    // The lock is made once per object and then found again.
    void *stored = nullptr;
    // The lock is kept in the object's extension under this name, so looking it up shows whether
    // the same one is used again.
    object_obex_lookup(h.t, sym("attr_lock"), &stored);
    EXPECT_NE(stored, nullptr);
    object_attr_lock(h.t);
    void *again = nullptr;
    object_obex_lookup(h.t, sym("attr_lock"), &again);
    EXPECT_EQ(again, stored);
    object_attr_unlock(h.t);

    ThingHolder never;
    // No lock was made for this object, so unlocking reports -1 instead of making one.
    EXPECT_EQ(object_attr_unlock(never.t), -1);
    EXPECT_EQ(object_attr_lock(nullptr), -1);
    EXPECT_EQ(object_attr_unlock(nullptr), -1);
    object_free(b);
    class_free(bare);
}

// Defaults as "transform-defaults.json" would hold them, for attrtest_thing.
int g_loads = 0;
// While false, test_defaults returns null as if there were no defaults to read.
bool g_defaults_ready = false;
// Builds two levels: class name, then attribute name with its default atoms. "color" gets two
// values, 0.5000000001 and 0, "x" gets 0 and "size" an entry without values.
dictionary *test_defaults() {
    g_loads++;
    if (!g_defaults_ready)
        return nullptr;
    dictionary *forclass = dictionary_new();
    atom rgb[3] = {F(0.5000000001), L(0), S("red")};
    dictionary_appendatoms(forclass, sym("color"), 2, rgb);
    dictionary_appendatoms(forclass, sym("x"), 1, rgb + 1);
    // Stands for any generated name, so a label such as "u123000045" counts as unchanged.
    atom unique = S("##uniqueid##");
    dictionary_appendatoms(forclass, sym("label"), 1, &unique);
    dictionary_appendatoms(forclass, sym("size"), 0, rgb);
    dictionary *all = dictionary_new();
    dictionary_appenddictionary(all, sym("attrtest_thing"), &forclass->d_ob);
    return all;
}

TEST(AttrDirty, ComparesModifiedValuesWithTheClassDefaults) {
    auto previous = qor::attr_defaults_install(test_defaults);
    ThingHolder h;
    g_loads = 0;
    // Without defaults every modified attribute is dirty, and the read is
    // tried again next time.
    object_attr_setlong(h.t, sym("x"), 0);
    EXPECT_EQ(object_attr_getdirty(h.t, sym("x")), 1);
    EXPECT_EQ(object_attr_getdirty(h.t, sym("x")), 1);
    // Two questions, two loads: a null result is not remembered.
    EXPECT_EQ(g_loads, 2);
    g_defaults_ready = true;

    struct Case {
        const char *name;
        std::vector<atom> value;
        qlong dirty;
    };
    // A value is clean only if it has as many atoms as the default and each matches. 0.5 is close
    // enough to 0.5000000001 but 0.5001 is not, and a third colour value is one too many. "values"
    // has no default, so a modified value there is dirty.
    const Case cases[] = {
        {"x", {L(0)}, 0},
        {"x", {L(1)}, 1},
        {"color", {F(0.5), F(0)}, 0},
        {"color", {F(0.5001), F(0)}, 1},
        {"color", {F(0.5), F(0), F(0)}, 1},
        {"label", {S("u123000045")}, 0},
        {"label", {S("custom")}, 1},
        {"size", {L(1), L(2)}, 1},
        {"values", {L(1)}, 1},
    };
    for (const Case &c : cases) {
        std::vector<atom> v = c.value;
        object_attr_setvalueof(h.t, sym(c.name), qlong(v.size()), v.data());
        EXPECT_EQ(object_attr_getdirty(h.t, sym(c.name)), c.dirty)
            << c.name << " " << show(v.data(), v.size());
    }
    // One more load than before the table, so the defaults are kept once they have been read.
    EXPECT_EQ(g_loads, 3);

    // Clean while unmodified or without a value; dirty while frozen.
    object_attr_setlong(h.t, sym("x"), 7);
    object_attr_cleanall(h.t);
    EXPECT_EQ(object_attr_getdirty(h.t, sym("x")), 0);
    EXPECT_EQ(object_attr_getdirty(h.t, sym("missing")), 0);
    // Equal to the default and therefore clean, so the 1 below can only come from "frozen".
    object_attr_setlong(h.t, sym("x"), 0);
    object *x = h.attr("x");
    object_addattr(x, attribute_new(sym("frozen"), sym("char"), 0, nullptr, nullptr));
    object_attr_setlong(x, sym("frozen"), 1);
    EXPECT_EQ(object_attr_getdirty(h.t, sym("x")), 1);
    // "x" is the class's own attribute, so a "frozen" left on it would reach the tests that
    // follow.
    object_deleteattr(x, sym("frozen"));
    EXPECT_EQ(object_attr_getdirty(h.t, sym("x")), 0);

    // The loader is shared by the process and is put back for later tests.
    qor::attr_defaults_install(previous);
    g_defaults_ready = false;
}

TEST(AttrDirty, AtomIsDirtyRules) {
    atom text;
    // A default may be a string object, and it is compared by its text with the symbol's name.
    atom_setobj(&text, string_new("red"));
    struct Case {
        atom value, dflt;
        qlong dirty;
    };
    // Numbers are compared by value across types, so 2 matches 2.0, with a small tolerance for
    // floats. NAN does not equal itself and is dirty. The unique-name default matches a generated
    // name such as "u000000001", but not a number.
    const Case cases[] = {
        {F(0.5), F(0.5000000001), 0},
        {F(0.5), F(0.5001), 1},
        {L(2), F(2.0), 0},
        {S("a"), F(2.0), 1},
        {F(NAN), F(NAN), 1},
        {L(3), L(3), 0},
        {L(3), L(4), 1},
        {F(3.0), L(3), 0},
        {S("red"), text, 0},
        {S("blue"), text, 1},
        {S("a"), S("a"), 0},
        {L(1), S("##uniqueid##"), 1},
        {S("u000000001"), S("##uniqueid##"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(atom_isdirty(&c.value, &c.dflt), c.dirty)
            << show(&c.value, 1) << " vs " << show(&c.dflt, 1);
    // The string was made for this test and the comparisons only read it, so it is freed here.
    object_free(text.a_w.w_obj);
}

} // namespace
