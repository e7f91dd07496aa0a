// The generic clone, method objects, object references and the
// typed-method attribute setter.
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/subclass.h"
#include "qor/symbol.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::test::PostCapture;

using qor::test::M;

// Symbols are interned: the same text gives the same pointer, which is why the tests below can
// compare symbols with EXPECT_EQ.
symbol *S(const char *text) { return gensym(text); }

std::string fresh(const char *stem) { return qor::test::unique_name("clone_", stem); }

// One class keeps its extension in a slot, the other in its inlet chain.
struct Slotted {
    // The header must stay the first member, because the tests use a pointer to the instance as a
    // pointer to its object. The same holds for the other instance structs here.
    object ob;
    void *obex;
    qlong number;
    double ratio;
};
struct Plain {
    object ob;
    qlong number;
};

// Built once, on the first call, by the initialiser of a function-local static; later calls return
// the same class.
qorclass *slotted_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new(fresh("slotted").c_str(), nullptr, nullptr, sizeof(Slotted), nullptr, 0);
        // Tells the object system where in the instance the extension pointer lives. Without it
        // the extension would hang from the inlet chain, as it does for the plain class.
        class_obexoffset_set(k, offsetof(Slotted, obex));
        class_addmethod(k, M(object_clone_generic), "object_clone", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// No extension offset is set, so an instance starts without an extension and gets one in its inlet
// chain once something, such as an attribute, needs it.
qorclass *plain_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new(fresh("plain").c_str(), nullptr, nullptr, sizeof(Plain), nullptr, 0);
        class_addmethod(k, M(object_clone_generic), "object_clone", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Has the same instance layout as the plain class but no object_clone method. That missing method
// is the whole difference between clonable and not clonable.
qorclass *unclonable_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new(fresh("unclonable").c_str(), nullptr, nullptr, sizeof(Plain), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A clone that merely copied the instance bytes would also copy the slot pointer, and both objects
// would then own one extension. The fields must match while the two slots differ.
TEST(Clone, SlotExtensionIsTheCopysOwn) {
    auto x = static_cast<Slotted *>(object_alloc(slotted_class()));
    ASSERT_NE(x, nullptr);
    x->number = 42;
    x->ratio = 0.5;
    object_obex_storelong(x, S("kept"), 1);
    auto copy = static_cast<Slotted *>(object_clone(x));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->number, 42);
    EXPECT_EQ(copy->ratio, 0.5);
    ASSERT_NE(copy->obex, nullptr);
    EXPECT_NE(copy->obex, x->obex);
    // Only own attributes travel; other extension values stay behind.
    qlong kept = 0;
    EXPECT_NE(object_obex_lookuplong(copy, S("kept"), &kept), QERR_NONE);
    // Freeing both frees two extensions (the address checker would see a
    // shared one freed twice).
    object_free(copy);
    object_free(x);
}

TEST(Clone, OwnAttributesAreClonedAndInletsLeftBehind) {
    auto x = static_cast<Plain *>(object_alloc(plain_class()));
    ASSERT_NE(x, nullptr);
    x->number = 7;
    // The values are given as text and parsed by the attribute's type, so "3" is read back below
    // as the long 3 and "hello" as a symbol.
    ASSERT_EQ(object_addattr_parse(x, S("label"), S("symbol"), 0, "hello"), QERR_NONE);
    ASSERT_EQ(object_addattr_parse(x, S("size"), S("long"), 0, "3"), QERR_NONE);
    ASSERT_NE(x->ob.o_inlet, nullptr); // the extension lives in the inlet chain

    // Calls the generic clone directly, while the slot test goes through object_clone and the
    // class's method.
    auto copy = static_cast<Plain *>(object_clone_generic(x));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->number, 7);
    // The number is copied but the wiring is not: the outlet list starts empty, and the inlet
    // chain differs because it holds the copy's own extension.
    EXPECT_EQ(copy->ob.o_outlet, nullptr);
    EXPECT_NE(copy->ob.o_inlet, x->ob.o_inlet);
    EXPECT_NE(object_obex_get(copy), object_obex_get(x));
    const char *names[] = {"label", "size"};
    for (const char *name : names) {
        object *mine = object_attr_get(copy, S(name));
        ASSERT_NE(mine, nullptr) << name;
        EXPECT_NE(mine, object_attr_get(x, S(name))) << name;
    }
    EXPECT_EQ(object_attr_getsym(copy, S("label")), S("hello"));
    EXPECT_EQ(object_attr_getlong(copy, S("size")), 3);
    // The copy's attributes are its own.
    object_attr_setlong(copy, S("size"), 9);
    EXPECT_EQ(object_attr_getlong(x, S("size")), 3);
    object_free(copy);
    object_free(x);
}

TEST(Clone, ClonableAndTheGenericCloneOfNothing) {
    auto x = object_alloc(plain_class());
    auto y = object_alloc(unclonable_class());
    object *reference = object_reference_new(static_cast<object *>(x));
    method_object *mo = method_object_new(M(object_clone_generic), "m", 0);
    // Each row is asked twice, through the object and through its class, and both answers must
    // agree. The null row has no class to look up, so class_clonable is handed null.
    const struct {
        const char *what;
        void *object;
        qlong clonable;
    } rows[] = {{"own clone", x, 1},
                {"no clone", y, 0},
                {"reference", reference, 1},
                {"method object", mo, 1},
                {"null", nullptr, 0}};
    for (const auto &row : rows) {
        EXPECT_EQ(object_clonable(row.object), row.clonable) << row.what;
        EXPECT_EQ(class_clonable(row.object ? object_class(row.object) : nullptr), row.clonable)
            << row.what;
    }
    // An object whose class has no clone method gives null, and so does the generic clone of null;
    // the attribute function given a null first argument returns an error code instead.
    EXPECT_EQ(object_clone(y), nullptr);
    EXPECT_EQ(object_clone_generic(nullptr), nullptr);
    EXPECT_EQ(object_clone_attr_fun(nullptr, x), QERR_GENERIC);
    // The reference is freed before x, the object it refers to.
    object_free(mo);
    object_free(reference);
    object_free(y);
    object_free(x);
}

// --- method objects ---

void *answer(void *, qlong n) { return reinterpret_cast<void *>(n + 1); }

TEST(MethodObject, EntryAccessorsAndCloneKeepWhatItCarries) {
    // The argument types are a variadic list ended by 0. They end up in the entry in the same
    // order, with the 0 kept as terminator: long, symbol, 0.
    method_object *mo = method_object_new(M(answer), "answer", ATOM_LONG, ATOM_SYM, 0);
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(method_object_getname(mo), S("answer"));
    EXPECT_EQ(method_object_getmethod(mo), M(answer));
    messlist *entry = method_object_getmesslist(mo);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_type[0], ATOM_LONG);
    EXPECT_EQ(entry->m_type[1], ATOM_SYM);
    EXPECT_EQ(entry->m_type[2], 0);
    // The same answers through messages.
    EXPECT_EQ(object_method(mo, S("getname")), S("answer"));
    object_method(mo, S("setname"), S("renamed"));
    EXPECT_EQ(method_object_getname(mo), S("renamed"));

    // Gives the method object an attribute of its own. The clone must carry an equal one with the
    // value 1, but as a separate attribute object.
    object_addattr_parse(mo, S("documented"), S("long"), 0, "1");
    auto copy = static_cast<method_object *>(object_clone(mo));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(method_object_getname(copy), S("renamed"));
    EXPECT_EQ(method_object_getmethod(copy), M(answer));
    EXPECT_EQ(object_attr_getlong(copy, S("documented")), 1);
    EXPECT_NE(object_attr_get(copy, S("documented")), object_attr_get(mo, S("documented")));

    // Setting the entry replaces name, function and types together, so the copy's earlier name
    // "renamed" gives way to "other". The original method object is not involved.
    messlist other = {S("other"), M(answer), {ATOM_FLOAT, 0}};
    method_object_setmesslist(copy, &other);
    EXPECT_EQ(method_object_getname(copy), S("other"));
    EXPECT_EQ(method_object_getmesslist(copy)->m_type[0], ATOM_FLOAT);

    // With a null function the object is still made, but its entry carries no name: getname gives
    // null although "nothing" was passed.
    method_object *empty = method_object_new(nullptr, "nothing", ATOM_LONG, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(method_object_getname(empty), nullptr);
    object_free(empty);
    object_free(copy);
    object_free(mo);
}

// --- references ---

struct Target {
    // The methods store their own first argument in receiver. This shows which object a forwarded
    // message really ran on, which the counters alone would not.
    object ob;
    qlong bangs;
    qlong last;
    void *receiver;
};
void target_bang(Target *x) {
    x->bangs++;
    x->receiver = x;
}
void target_int(Target *x, qlong n) {
    x->last = n;
    x->receiver = x;
}
qorclass *target_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new(fresh("target").c_str(), nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_addmethod(k, M(target_bang), "bang", 0);
        class_addmethod(k, M(target_int), "int", ATOM_LONG, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST(ObjectReference, ForwardsWhatItsClassLacksToTheReferencedObject) {
    auto target = static_cast<Target *>(object_alloc(target_class()));
    ASSERT_NE(target, nullptr);
    object *reference = object_reference_new(&target->ob);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(object_classname(reference), S("object_reference"));
    // Asked with the selector "bang", the decorator method answers with the object that a message
    // of that name is passed on to.
    EXPECT_EQ(object_method(reference, S("decorator"), S("bang")), target);

    // The reference's class has no bang of its own, so the message goes to the target. The method
    // must get the target as its object, not the reference, or it would write into the wrong
    // instance.
    object_method(reference, S("bang"));
    EXPECT_EQ(target->bangs, 1);
    EXPECT_EQ(target->receiver, target);
    object_method(reference, S("int"), 12);
    EXPECT_EQ(target->last, 12);

    // A clone refers to the same object; neither owns it.
    auto copy = static_cast<object *>(object_clone(reference));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(object_reference_decorator(copy, S("bang")), target);
    object_free(copy);
    object_free(reference);
    // Both references are gone by now, yet the target is still valid and answers a second bang
    // sent straight to it, which brings the count to 2.
    EXPECT_FALSE(object_isnogood(target));
    typedmess(&target->ob, S("bang"), 0, nullptr);
    EXPECT_EQ(target->bangs, 2);
    object_free(target);
}

// --- typed-method attributes ---

struct Typed {
    object ob;
    qlong sum;
    symbol *last;
};
// Has the signature of an ATOM_GIMME method: selector, count, atoms. It adds to sum without
// resetting it, so a call that should do nothing must leave sum at 0 for the later 1 + 2 + 4 = 7
// to hold.
void typed_values(Typed *x, symbol *s, qlong argc, atom *argv) {
    x->last = s;
    for (qlong i = 0; i < argc; i++)
        x->sum += atom_getlong(&argv[i]);
}

TEST(AttrTypedfun, CallsTheMethodObjectItCarries) {
    qorclass *c = class_new(fresh("typed").c_str(), nullptr, nullptr, sizeof(Typed), nullptr, 0);
    class_register(S("nobox"), c);
    auto x = static_cast<Typed *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    object *attr = attribute_new(S("values"), S("long"), 0, nullptr, M(attr_typedfun_set));
    ASSERT_NE(attr, nullptr);
    atom args[3];
    atom_setlong(&args[0], 1);
    atom_setlong(&args[1], 2);
    atom_setlong(&args[2], 4);

    PostCapture cap;
    // Without a method object the setter posts an error but still returns QERR_NONE, so a caller
    // cannot tell from the result that nothing was called.
    EXPECT_EQ(attr_typedfun_set(x, attr, 3, args), QERR_NONE);
    EXPECT_TRUE(cap.contains("attr_typedfun_set: no method object", POST_KIND_ERROR));
    EXPECT_EQ(x->sum, 0);

    method_object *mo = method_object_new(M(typed_values), "values", ATOM_GIMME, 0);
    ASSERT_NE(mo, nullptr);
    // The method object travels as an object atom in an attribute named typedfun, which is added
    // to the attribute itself and not to x. The setter looks for it there.
    atom held;
    atom_setobj(&held, mo);
    ASSERT_EQ(object_addattr_atoms(attr, S("typedfun"), S("object"), 0, 1, &held), QERR_NONE);
    EXPECT_EQ(attr_typedfun_set(x, attr, 3, args), QERR_NONE);
    EXPECT_EQ(x->sum, 7);
    EXPECT_EQ(x->last, S("values"));
    // A null attribute, unlike a missing method object, is refused with an error code.
    EXPECT_EQ(attr_typedfun_set(x, nullptr, 3, args), QERR_BADARG);

    // The attribute only refers to the method object, so each of them is freed separately.
    object_free(attr);
    object_free(mo);
    object_free(x);
}

} // namespace
