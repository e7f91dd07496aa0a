// Subclasses: deriving, constructing through a chain of superclasses,
// calling the superclass's and the running class's version of a method,
// and the diagnostic tester classes.
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/subclass.h"
#include "qor/symbol.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using qor::test::PostCapture;

using qor::test::M;

symbol *S(const char *text) { return gensym(text); }

// Classes here are registered under "nobox" and later looked up by name, so each one needs a name
// of its own; the stem only makes it readable.
std::string fresh(const char *stem) { return qor::test::unique_name("sub_", stem); }

// A chain A <- B <- C where each level adds a field, each constructor
// calls up with its own argument, and "describe" records which versions
// ran and what the class stack said meanwhile.
struct A {
    // The object header comes first, so a pointer to the struct is also a pointer to the object.
    object ob;
    // Its offset is handed to class_obexoffset_set in chain(). This is where an instance keeps its
    // extension; Bare further down has no such field.
    void *obex;
    qlong a;
    // The constructors leave this alone, so a test points it at its own string before it sends
    // "describe".
    std::string *trace;
};
struct B {
    // The superclass's struct must stay the first member. A's fields then lie at the same offsets
    // in A, B and C, which is what lets trace() and the inherited methods take any of the three.
    A base;
    qlong b;
};
struct C {
    B base;
    qlong c;
};

struct Chain {
    qorclass *a, *b, *c;
};
// The constructors receive only a value, so they read their own class from here. chain() must have
// filled it before an instance is made.
Chain g_chain;

// Appends one step to the record: the label, then the name of the class on the object's class
// stack or "-" if there is none, then a space. B's version run with B on the stack adds "B:", B's
// registered name and a space.
void trace(void *x, const char *what) {
    auto self = static_cast<A *>(x);
    if (self->trace) {
        *self->trace += what;
        // The attribute hands the class pointer over as an integer, with 0 for an empty stack, so
        // it has to be cast back before its name can be read.
        qorclass *stacked = reinterpret_cast<qorclass *>(
            static_cast<intptr_t>(object_attr_getlong(x, S("class_stack"))));
        *self->trace += stacked ? class_nameget(stacked)->name : "-";
        *self->trace += ' ';
    }
}

// Asks for an A, yet when reached through b_new or c_new it gets an instance of the class being
// constructed. That substitution is what makes the whole chain yield a single object.
void *a_new(qlong value) {
    auto x = static_cast<A *>(object_alloc(g_chain.a));
    if (x)
        x->a = value;
    return x;
}
// What B's constructor allocates for itself once its instance exists.
qorclass *g_helper_class = nullptr;

// Passes value + 1 up, so each level ends with a different number and a mixed-up field or argument
// shows. The instance comes from the superclass's constructor; B allocates none for itself.
void *b_new(qlong value) {
    auto x = static_cast<B *>(class_super_construct(g_chain.b, value + 1));
    if (x)
        x->b = value;
    // By now a_new has allocated the real instance, even when a C is under construction. This
    // second allocation must therefore give a plain A and not another C.
    void *helper = object_alloc(g_chain.a);
    // The class is noted before the helper is freed; the first test compares it with A.
    g_helper_class = object_class(helper);
    object_free(helper);
    return x;
}
// The top of the chain: 10 is kept here, b_new gets 11 and a_new gets 12.
void *c_new(qlong value) {
    auto x = static_cast<C *>(class_super_construct(g_chain.c, value + 1));
    if (x)
        x->c = value;
    return x;
}

void a_describe(A *x) { trace(x, "A:"); }
// Records itself before calling up, so the trace reads from the most derived class to the root.
void b_describe(B *x) {
    trace(x, "B:");
    object_super_method(x, S("describe"));
}
void c_describe(C *x) {
    trace(x, "C:");
    object_super_method(x, S("describe"));
}
// The "which" methods answer a fixed string and don't call up, so the result tells exactly which
// class's version was picked.
void *a_which(A *) { return const_cast<char *>("A"); }
void *b_which_b(B *) { return const_cast<char *>("B"); }
void *c_which(C *) { return const_cast<char *>("C"); }

// Derives before returning, so the methods a caller adds afterwards override the inherited ones. A
// null super gives a root class.
qorclass *make(const std::string &name, method ctor, qlong size, qorclass *super) {
    qorclass *c = class_new(name.c_str(), ctor, nullptr, size, nullptr, ATOM_LONG, 0);
    if (super)
        class_subclass(super, c);
    return c;
}

// Builds the three classes on the first call and returns the same ones afterwards, so the tests
// can run in any order or alone.
const Chain &chain() {
    static bool made = false;
    if (made)
        return g_chain;
    made = true;
    g_chain.a = make(fresh("A"), M(a_new), sizeof(A), nullptr);
    // Set on A alone and before B derives from it. The offset holds for B and C too, since an A
    // sits at their start.
    class_obexoffset_set(g_chain.a, offsetof(A, obex));
    class_addmethod(g_chain.a, M(a_describe), "describe", ATOM_CANT, 0);
    class_addmethod(g_chain.a, M(a_which), "which", ATOM_CANT, 0);
    // Registration matters beyond object_new: class_super_construct finds the superclass by name,
    // so a class that is left unregistered breaks construction of those below it.
    class_register(S("nobox"), g_chain.a);
    g_chain.b = make(fresh("B"), M(b_new), sizeof(B), g_chain.a);
    class_addmethod(g_chain.b, M(b_describe), "describe", ATOM_CANT, 0);
    class_addmethod(g_chain.b, M(b_which_b), "which", ATOM_CANT, 0);
    class_register(S("nobox"), g_chain.b);
    g_chain.c = make(fresh("C"), M(c_new), sizeof(C), g_chain.b);
    class_addmethod(g_chain.c, M(c_describe), "describe", ATOM_CANT, 0);
    class_addmethod(g_chain.c, M(c_which), "which", ATOM_CANT, 0);
    class_register(S("nobox"), g_chain.c);
    return g_chain;
}

TEST(Subclass, ChainConstructsOneInstanceOfTheMostDerivedClass) {
    const Chain &k = chain();
    auto x = static_cast<C *>(object_new(S("nobox"), class_nameget(k.c), 10));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), k.c);
    // The argument grows by one per level on the way up: 10 in C, 11 in B, 12 in A.
    EXPECT_EQ(x->c, 10);
    EXPECT_EQ(x->base.b, 11);
    EXPECT_EQ(x->base.base.a, 12);
    // The slot that carries the class under construction must be empty again, or a later
    // allocation could take that class by mistake.
    EXPECT_EQ(class_inheritance_stack_get(), nullptr);
    // Once the instance is allocated, the constructors' own allocations
    // are of the classes they ask for.
    EXPECT_EQ(g_helper_class, k.a);
    object_free(x);

    // A middle class made by name is one of its own, and the slot is
    // empty again after it.
    auto y = static_cast<B *>(object_new(S("nobox"), class_nameget(k.b), 3));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(object_class(y), k.b);
    // Construction starts at B here, so there is one step up: 3 becomes 4.
    EXPECT_EQ(y->base.a, 4);
    EXPECT_EQ(class_inheritance_stack_get(), nullptr);
    object_free(y);
}

TEST(Subclass, SuperMethodWalksUpAndRestoresTheClassStack) {
    const Chain &k = chain();
    auto x = static_cast<C *>(object_new(S("nobox"), class_nameget(k.c), 1));
    ASSERT_NE(x, nullptr);
    std::string record;
    x->base.base.trace = &record;
    object_method(x, S("describe"));
    // C's version runs with an empty stack, B's with B, A's with A.
    const std::string a = class_nameget(k.a)->name, b = class_nameget(k.b)->name;
    // The stack holds the class whose version is running. The first version was called by
    // object_method and not through a super call, hence "-".
    EXPECT_EQ(record, "C:- B:" + b + " A:" + a + " ");
    EXPECT_EQ(object_attr_getlong(x, S("class_stack")), 0);

    // A stack already set is given back as it was.
    record.clear();
    // With B on the stack the search starts above B, so A's version runs although the object is a
    // C. C's and B's versions are skipped.
    object_class_stack_set(x, k.b);
    object_super_method(x, S("describe"));
    EXPECT_EQ(record, "A:" + a + " ");
    EXPECT_EQ(object_attr_getlong(x, S("class_stack")), qlong(reinterpret_cast<intptr_t>(k.b)));
    // object_super_method puts back what it found and doesn't clear it, so the test has to undo
    // its own setting.
    object_class_stack_set(x, nullptr);
    // The string is local to this test, so the object lets go of it before it is freed.
    x->base.base.trace = nullptr;
    object_free(x);
}

TEST(Subclass, ThisMethodTakesTheRunningClassElseTheObjectsOwn) {
    const Chain &k = chain();
    auto x = static_cast<C *>(object_new(S("nobox"), class_nameget(k.c), 1));
    ASSERT_NE(x, nullptr);
    // Nothing is on the stack, so the object's own class decides. In the steps below the stack
    // wins over it, though the object stays a C throughout.
    EXPECT_STREQ(static_cast<char *>(object_this_method(x, S("which"))), "C");
    object_class_stack_set(x, k.b);
    EXPECT_STREQ(static_cast<char *>(object_this_method(x, S("which"))), "B");
    object_class_stack_set(x, k.a);
    EXPECT_STREQ(static_cast<char *>(object_this_method(x, S("which"))), "A");
    object_class_stack_set(x, nullptr);
    object_free(x);
}

TEST(Subclass, MissingSuperclassOrMethodPostsAndAnswersNull) {
    const Chain &k = chain();
    PostCapture cap;
    auto x = static_cast<A *>(object_new(S("nobox"), class_nameget(k.a), 1));
    ASSERT_NE(x, nullptr);
    // A is the root, so there is nothing above it: no method runs, and the error names the message
    // asked for.
    EXPECT_EQ(object_super_method(x, S("describe")), nullptr);
    EXPECT_TRUE(cap.contains("object_super_method: no super class or method for describe",
                             POST_KIND_ERROR));
    EXPECT_EQ(object_this_method(x, S("nosuch")), nullptr);
    EXPECT_TRUE(cap.contains("object_this_method: no method for nosuch", POST_KIND_ERROR));
    EXPECT_EQ(object_this_method(nullptr, S("which")), nullptr);
    EXPECT_EQ(object_super_method(nullptr, S("which")), nullptr);
    object_free(x);

    // The same root case for construction: no superclass means no instance.
    EXPECT_EQ(class_super_construct(k.a, 1), nullptr);
    // A superclass nobody registered is not found by name: null, and the
    // slot stays as it was.
    qorclass *orphan =
        class_new(fresh("orphan").c_str(), M(a_new), nullptr, sizeof(A), nullptr, ATOM_LONG, 0);
    qorclass *child =
        class_new(fresh("child").c_str(), nullptr, nullptr, sizeof(B), nullptr, ATOM_LONG, 0);
    // The link itself succeeds without registration; only the lookup during construction needs the
    // name.
    class_subclass(orphan, child);
    // Gives the slot a known value, so the check after the failed call means something.
    class_inheritance_stack_set(nullptr);
    EXPECT_EQ(class_super_construct(child, 1), nullptr);
    EXPECT_EQ(class_inheritance_stack_get(), nullptr);
    // Neither class was registered, so the test frees them itself, the child before the superclass
    // it points to.
    class_free(child);
    class_free(orphan);
}

// --- deriving ---

struct Counted {
    object ob;
    qlong value;
};
// Counts destructor calls. The test resets it just before the free it wants to measure.
int g_frees = 0;
void counted_free(Counted *) { g_frees++; }
qorclass *g_base = nullptr;
// Names g_base, but when it runs for a subclass without a constructor of its own, the instance is
// still of that subclass.
void *base_new(qlong value) {
    auto x = static_cast<Counted *>(object_alloc(g_base));
    if (x)
        x->value = value;
    return x;
}
// The number travels in the returned pointer, and the test casts it back to qlong.
void *base_get(Counted *x) { return reinterpret_cast<void *>(x->value); }
// The factor tells the two versions apart: for a value of 6 this answers 600 and the base's
// answers 6.
void *sub_get(Counted *x) { return reinterpret_cast<void *>(x->value * 100); }

TEST(Subclass, DerivingCopiesLayoutMethodsAndAttributesAndMarksThem) {
    std::string base_name = fresh("base");
    g_base = class_new(base_name.c_str(), M(base_new), M(counted_free), sizeof(Counted), nullptr,
                       ATOM_LONG, 0);
    class_addmethod(g_base, M(base_get), "get", ATOM_CANT, 0);
    // The default "red" is checked later on an instance of the subclass, which shows that the
    // default is inherited along with the attribute.
    class_addattr_parse(g_base, S("colour"), S("symbol"), 0, "red");
    class_set_ui(g_base);
    class_register(S("nobox"), g_base);

    // No constructor and no destructor of its own: both come from the base.
    std::string sub_name = fresh("sub");
    qorclass *sub =
        class_new(sub_name.c_str(), nullptr, nullptr, sizeof(Counted) + 16, nullptr, ATOM_LONG, 0);
    ASSERT_EQ(class_subclass(g_base, sub), QERR_NONE);
    // Added after class_subclass, so it replaces the copied "get" and the method object gets
    // marked as an override.
    class_addmethod(sub, M(sub_get), "get", ATOM_CANT, 0);
    class_register(S("nobox"), sub);

    EXPECT_EQ(sub->c_superclass, g_base);
    EXPECT_TRUE(class_is_ui(sub));
    // The subclass passed no free function, so it must have taken over the base's.
    EXPECT_EQ(sub->c_freefun, g_base->c_freefun);

    // Inherited method objects name their origin; overrides keep that
    // and say they override.
    auto mo = reinterpret_cast<object *>(class_getmethod_object(sub, S("get")));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(object_attr_getsym(mo, S("derived")), class_nameget(g_base));
    EXPECT_EQ(object_attr_getlong(mo, S("overridden")), 1);
    EXPECT_EQ(object_attr_get(reinterpret_cast<object *>(class_getmethod_object(g_base, S("get"))),
                              S("derived")),
              nullptr);

    // Attributes are clones, not shared.
    object *mine = static_cast<object *>(class_attr_get(sub, S("colour")));
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, class_attr_get(g_base, S("colour")));

    // Made by name, the subclass gets an instance of its own through the
    // base's constructor, and its destructor runs once.
    auto x = static_cast<Counted *>(object_new(S("nobox"), class_nameget(sub), 6));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), sub);
    EXPECT_EQ(x->value, 6);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(x, S("get"))), 600);
    // No class is on the stack, so the search starts above the object's own class and reaches the
    // base's "get".
    EXPECT_EQ(reinterpret_cast<qlong>(object_super_method(x, S("get"))), 6);
    EXPECT_EQ(object_attr_getsym(x, S("colour")), S("red"));
    g_frees = 0;
    object_free(x);
    // Both classes hold the same free function, yet one object must lead to one call and not one
    // per class.
    EXPECT_EQ(g_frees, 1);
    // A null superclass is refused, and so is a class deriving from itself, which would make the
    // walk up endless.
    EXPECT_EQ(class_subclass(nullptr, sub), QERR_BADARG);
    EXPECT_EQ(class_subclass(sub, sub), QERR_BADARG);
}

TEST(Subclass, ClassStackIsPerThread) {
    const Chain &k = chain();
    auto x = static_cast<C *>(object_new(S("nobox"), class_nameget(k.c), 1));
    ASSERT_NE(x, nullptr);
    object_class_stack_set(x, k.a);
    // A value the attribute can't give for an empty stack, so the 0 seen later proves that the
    // thread did read it.
    qlong seen = -1;
    std::thread other([&] {
        seen = object_attr_getlong(x, S("class_stack"));
        // Written from the other thread to the same object; this thread must still find A there
        // afterwards.
        object_class_stack_set(x, k.b);
    });
    // The join comes first, so seen is complete and the other thread's write has happened before
    // either is checked.
    other.join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(object_attr_getlong(x, S("class_stack")), qlong(reinterpret_cast<intptr_t>(k.a)));
    object_class_stack_set(x, nullptr);
    object_free(x);
}

// Objects that cannot carry an extension still walk up one class at a
// time instead of calling the same version again and again.
struct Bare {
    object ob;
    std::string *trace;
};
// Unlike trace(), the bare methods don't check the pointer, so trace must be set before "describe"
// is sent.
void bare_base_describe(Bare *x) { *x->trace += "base "; }
void bare_mid_describe(Bare *x) {
    *x->trace += "mid ";
    // Must go on from mid and not from the object's class. Starting at top each time would find
    // mid again and never reach base.
    object_super_method(x, S("describe"));
}
void bare_top_describe(Bare *x) {
    *x->trace += "top ";
    object_super_method(x, S("describe"));
}

TEST(Subclass, SuperMethodOnObjectsWithoutExtension) {
    // Makes a class for objects without an extension. The header kind is set right after
    // class_new, before the class is derived from, registered or instantiated.
    auto shortheader = [](const std::string &name) {
        qorclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Bare), nullptr, 0);
        c->c_headerkind = 1;
        return c;
    };
    qorclass *base = shortheader(fresh("barebase"));
    class_addmethod(base, M(bare_base_describe), "describe", ATOM_CANT, 0);
    class_register(S("nobox"), base);
    qorclass *mid = shortheader(fresh("baremid"));
    class_subclass(base, mid);
    class_addmethod(mid, M(bare_mid_describe), "describe", ATOM_CANT, 0);
    class_register(S("nobox"), mid);
    qorclass *top = shortheader(fresh("baretop"));
    class_subclass(mid, top);
    class_addmethod(top, M(bare_top_describe), "describe", ATOM_CANT, 0);
    class_register(S("nobox"), top);

    auto x = static_cast<Bare *>(object_alloc(top));
    ASSERT_NE(x, nullptr);
    // A precondition of the test: with an extension present, the walk would not exercise the case
    // meant here.
    ASSERT_EQ(object_obex_get(x), nullptr);
    std::string record;
    x->trace = &record;
    object_method(x, S("describe"));
    EXPECT_EQ(record, "top mid base ");
    object_free(x);
}

// --- the diagnostic classes ---

TEST(Subclass, TesterSubclassCallsUpThenFakebangs) {
    PostCapture cap;
    // The attribute text is applied as part of construction, so both values can be read straight
    // away.
    auto x = static_cast<object *>(
        object_new_parse(S("nobox"), S("obex_tester_subclass"), "@mylong 3 @mysym there"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), S("obex_tester_subclass"));
    EXPECT_EQ(object_attr_getlong(x, S("mylong")), 3);
    EXPECT_EQ(object_attr_getsym(x, S("mysym")), S("there"));

    atom five;
    atom_setlong(&five, 5);
    typedmess(x, S("int"), 1, &five);
    auto lines = cap.lines();
    // Exactly two lines, in this order: the superclass's "int" posts first, then the subclass adds
    // its own line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "int 5");
    EXPECT_EQ(lines[1].text, "fakebang");

    // Inherited messages answer as the superclass's do.
    atom rv;
    // Preset to 0, so the 25 must have come from the call. Without an argument the same message
    // answers -1.
    atom_setlong(&rv, 0);
    object_method_typed(x, S("gimmeback"), 1, &five, &rv);
    EXPECT_EQ(atom_getlong(&rv), 25);
    object_method_typed(x, S("gimmeback"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);

    cap.clear();
    typedmess(x, S("bang"), 0, nullptr);
    // No method has this name, so the message lands in "anything", which reports the selector and
    // the argument count.
    typedmess(x, S("whatever"), 0, nullptr);
    EXPECT_TRUE(cap.contains("bang"));
    EXPECT_TRUE(cap.contains("anything whatever with 0 arguments"));

    cap.clear();
    object_method_typed(x, S("complete"), 0, nullptr, nullptr);
    EXPECT_TRUE(cap.contains("complete"));
}

TEST(Subclass, TesterCarriesMarksCategoriesAndDefaults) {
    qorclass *c = class_findbyname(S("nobox"), S("obex_tester"));
    ASSERT_NE(c, nullptr);
    auto hidden = reinterpret_cast<object *>(class_getmethod_object(c, S("myhiddenmess")));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(object_attr_getlong(hidden, S("undocumented")), 1);
    EXPECT_EQ(object_attr_getlong(hidden, S("obsolete")), 1);

    // Expected category for each attribute. The loop first checks that the category exists, then
    // compares it, and prints the attribute's name on failure.
    const struct {
        const char *attr;
        const char *category;
    } categories[] = {{"mychar", "Numbers"},  {"mylong", "Numbers"},    {"myfloat", "Numbers"},
                      {"mylongs", "Numbers"}, {"mysym", "Words"},       {"myatom", "Words"},
                      {"myheld", "Words"},    {"mythreadlong", "Words"}};
    for (const auto &row : categories) {
        object *attr = class_attr_attr_get(c, S(row.attr), S("category"));
        ASSERT_NE(attr, nullptr) << row.attr;
        EXPECT_EQ(object_attr_getsym(class_attr_get(c, S(row.attr)), S("category")),
                  S(row.category))
            << row.attr;
    }
    // Asking for an attribute's attribute that was never set gives null.
    EXPECT_EQ(class_attr_attr_get(c, S("mylong"), S("label")), nullptr);

    dictionary *prototype = dictionary_prototypefromclass(c);
    ASSERT_NE(prototype, nullptr);
    qlong value = 0;
    // 0 is the success code here; the value itself arrives through the pointer and must be the
    // class default, 7.
    EXPECT_EQ(dictionary_getlong(prototype, S("mylong"), &value), 0);
    EXPECT_EQ(value, 7);

    qorclass *sub = class_findbyname(S("nobox"), S("obex_tester_subclass"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->c_superclass, c);
    auto subint = reinterpret_cast<object *>(class_getmethod_object(sub, S("int")));
    ASSERT_NE(subint, nullptr);
    // An override keeps both marks: it is flagged as overridden and still names the class the
    // method came from.
    EXPECT_EQ(object_attr_getlong(subint, S("overridden")), 1);
    EXPECT_EQ(object_attr_getsym(subint, S("derived")), S("obex_tester"));
}

} // namespace
