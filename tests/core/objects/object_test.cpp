// Objects: allocation, creation by name, validity, the value protocol,
// retain counting and the free path.
#include "core/classes/class_record.h"
#include "core/objects/obex_record.h"
#include "boxes/boxes_entries.h"
#include "core/objects/obex_services.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::PostCapture;

// Casts by way of void (*)() so that one helper takes constructors, destructors and value methods
// of any signature. The signature is lost in the cast: the compiler no longer checks that the
// argument types given to class_new fit the function's parameters.
template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

// The object header has to stay the first member, because the tests use one address both as a
// Probe and as an object. The fields after it are plain storage in which constructors and value
// methods leave what they received.
struct Probe {
    object ob;
    void *obex; // offset 32: the slot of classes with an extension offset
    qlong a, b;
    double f;
    symbol *s;
};

symbol *sym(const char *text) { return gensym(text); }
symbol *nobox() { return sym("nobox"); }

// One counter serves all stems, so no two calls in a run give the same name: "words" may give
// "objtest_words_5" and the next stem gets 6. Classes made by registered_class are not freed by
// the tests, so a repeated name would meet an earlier registration.
std::string unique_name(const char *stem) {
    static int serial = 0;
    return std::string("objtest_") + stem + "_" + std::to_string(++serial);
}

// The log lives as long as the process and is shared by the tests, so a test clears it before the
// free it wants to observe. It has no lock; the threaded test reads it only after its threads are
// joined.
std::vector<std::string> &freed() {
    static std::vector<std::string> log;
    return log;
}

// The destructors only append their letter, so the log shows which ones ran, in what order and how
// often. They release no memory themselves.
void free_a(Probe *) { freed().push_back("A"); }
void free_b(Probe *) { freed().push_back("B"); }
void free_c(Probe *) { freed().push_back("C"); }

// A registered class whose constructor allocates a Probe and keeps two words.
qorclass *registered_class(const std::string &name, method mnew, int t1 = 0, int t2 = 0,
                           int t3 = 0) {
    // The argument type list is closed by a zero. A type left at its default of 0 therefore ends
    // the list early: with t1 and t2 given, t3 is the end mark, and the last 0 is needed only when
    // all three are used.
    qorclass *c = class_new(name.c_str(), mnew, M(free_a), sizeof(Probe), nullptr, t1, t2, t3, 0);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(class_register(nobox(), c), 0);
    return c;
}

// A constructor receives just its declared arguments and not the class it builds, so the new_
// functions read the class here. A test must set it before it creates an object by name, or the
// object would be allocated from the class of an earlier test.
qorclass *current_class = nullptr;

Probe *new_words(qlong a, qlong b) {
    auto *x = static_cast<Probe *>(object_alloc(current_class));
    x->a = a;
    x->b = b;
    return x;
}

// The double comes first, so the caller has to pass it as a real floating-point argument and not
// as an integer word. Both values are kept for the test to compare.
Probe *new_float_sym(double f, symbol *s) {
    auto *x = static_cast<Probe *>(object_alloc(current_class));
    x->f = f;
    x->s = s;
    return x;
}

// Keeps the name, the count and the first atom read as a long. With a count of 0 argv is not
// touched and b becomes -1, which tells an empty call from one whose first atom is 0.
Probe *new_gimme(symbol *s, qlong argc, atom *argv) {
    auto *x = static_cast<Probe *>(object_alloc(current_class));
    x->s = s;
    x->a = argc;
    x->b = argc > 0 ? atom_getlong(argv) : -1;
    return x;
}

// Runs the same checks for both header kinds: kind 0 has four header words, kind 1 only the first
// two, so the zero-filled part starts at a different offset.
TEST(ObjectAlloc, FillsTheHeaderAndZeroFillsTheBody) {
    struct Case {
        uint8_t headerkind;
        bool fullheader;
    } cases[] = {{0, true}, {1, false}};
    for (const Case &k : cases) {
        qorclass *c =
            class_new(unique_name("hdr").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
        // Has to be set before object_alloc, which lays the object out by it.
        c->c_headerkind = k.headerkind;
        auto *x = static_cast<Probe *>(object_alloc(c));
        ASSERT_NE(x, nullptr);
        // The first word points at the second entry of the class's message list, not at its start.
        // object_class relies on this to get from an object back to its class.
        EXPECT_EQ(x->ob.o_messlist, c->c_messlist + 1);
        EXPECT_EQ(x->ob.o_magic, OBJECT_MAGIC);
        EXPECT_EQ(object_class(x), c) << "the class is read from the first word";
        EXPECT_EQ(object_isnogood(x), 0);
        // With the short header these two words belong to the body, and the byte loop below covers
        // them instead.
        if (k.fullheader) {
            EXPECT_EQ(x->ob.o_inlet, nullptr);
            EXPECT_EQ(x->ob.o_outlet, nullptr);
        }
        // The body begins at byte 32 or 16. With 8-byte words a Probe has 72 bytes, so the loop
        // checks 40 bytes for the full header and 56 for the short one.
        const char *body = reinterpret_cast<char *>(x) + (k.fullheader ? 32 : 16);
        for (size_t i = 0; i < sizeof(Probe) - (k.fullheader ? 32 : 16); i++)
            ASSERT_EQ(body[i], 0) << "byte " << i;
        EXPECT_EQ(object_free(x), 0);
        class_free(c);
    }
    EXPECT_EQ(object_alloc(nullptr), nullptr);
}

// A superclass constructor calls object_alloc with its own class even when a subclass is being
// built. The inheritance slot holds the class really wanted, and the first allocation by one of
// its ancestors uses the slot up.
TEST(ObjectAlloc, ASuperclassConstructorAllocatesTheSubclassInstanceOnce) {
    // This class is smaller than Probe. If object_alloc(a) took its size from a and not from b,
    // the Probe fields read further down would lie outside the block.
    qorclass *a =
        class_new(unique_name("A").c_str(), nullptr, nullptr, sizeof(object) + 8, nullptr, 0);
    qorclass *b = class_new(unique_name("B").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    qorclass *unrelated =
        class_new(unique_name("U").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    b->c_superclass = a;
    b->c_flags |= CLASS_FLAG_NO_ZERO_FILL;

    // Announces that an instance of b is under construction. The unrelated allocation next must
    // neither become a b nor empty the slot, since unrelated is not in b's superclass chain.
    class_inheritance_stack_set(b);
    void *other = object_alloc(unrelated);
    EXPECT_EQ(object_class(other), unrelated) << "not an ancestor: the slot stays";
    EXPECT_EQ(class_inheritance_stack_get(), b);

    auto *x = static_cast<Probe *>(object_alloc(a));
    EXPECT_EQ(object_class(x), b) << "an ancestor allocates the subclass";
    EXPECT_EQ(class_inheritance_stack_get(), nullptr);
    EXPECT_EQ(x->a, 0) << "always zero-filled, whatever the class flags";
    EXPECT_EQ(x->s, nullptr);

    std::atomic<qorclass *> seen{b};
    std::thread([&] { seen = class_inheritance_stack_get(); }).join();
    EXPECT_EQ(seen.load(), nullptr) << "the slot is per thread";

    // Objects are freed before their classes, because the first word of each object points into
    // its class's message list.
    object_free(x);
    object_free(other);
    for (qorclass *c : {a, b, unrelated})
        class_free(c);
}

TEST(ObjectValidity, ClassAndNameOfGoodAndBadObjects) {
    qorclass *c = class_new(unique_name("v").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    auto *x = static_cast<Probe *>(object_alloc(c));
    // The magic is right and only the first word is null, so the checks on it exercise the first
    // word apart from the magic.
    object zeroword = {nullptr, OBJECT_MAGIC, nullptr, nullptr};

    EXPECT_EQ(object_isnogood(nullptr), 1);
    EXPECT_EQ(object_isnogood(&zeroword), 1);
    EXPECT_EQ(object_class(nullptr), nullptr);
    EXPECT_EQ(object_class(&zeroword), nullptr);
    EXPECT_EQ(object_classname(nullptr), sym(""));
    EXPECT_EQ(object_classname(x), c->c_sym);

    // A null object has the empty symbol as its class name, so comparing it with sym("") gives 1.
    // A null name gives 0 in both rows, even when the object is null too.
    struct Case {
        void *object;
        symbol *name;
        qlong expected;
    } cases[] = {
        {x, c->c_sym, 1},      {x, sym("other"), 0},   {x, nullptr, 0},
        {nullptr, sym(""), 1}, {nullptr, c->c_sym, 0}, {nullptr, nullptr, 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(object_classname_compare(k.object, k.name), k.expected)
            << (k.name ? k.name->name : "(null)");

    // Here the first word is good and only the magic is wrong. It is put back before object_free,
    // which refuses an object with a bad magic and would leave x allocated.
    x->ob.o_magic = 0;
    EXPECT_EQ(object_isnogood(x), 1);
    x->ob.o_magic = OBJECT_MAGIC;
    object_free(x);
    class_free(c);
}

TEST(ObjectNew, ByNameWithWordArguments) {
    std::string name = unique_name("words");
    current_class = registered_class(name, M(new_words), ATOM_LONG, ATOM_LONG);
    // The casts make each number a qlong, the type that new_words declares for both parameters.
    auto *x = static_cast<Probe *>(object_new(nobox(), sym(name.c_str()), qlong(3), qlong(-4)));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->a, 3);
    EXPECT_EQ(x->b, -4);
    object_free(x);

    // This form takes a fixed row of eight pointer-sized words, with null for the unused ones. The
    // 7 travels as a pointer and arrives in new_words as the qlong a.
    auto *y = static_cast<Probe *>(object_new_imp(nobox(), sym(name.c_str()),
                                                  reinterpret_cast<void *>(7), nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->a, 7);
    object_free(y);

    // Creation gives null for two different reasons: here the name is not registered at all, and
    // below the class is registered but has no constructor to call.
    EXPECT_EQ(object_new(nobox(), sym("objtest_no_such_class")), nullptr);
    std::string bare = unique_name("noctor");
    registered_class(bare, nullptr);
    EXPECT_EQ(object_new(nobox(), sym(bare.c_str())), nullptr) << "no constructor function";
}

// Each row declares two argument types and passes one or two atoms. A float given for a long is
// cut to 2 from 2.5, and a missing ATOM_DEFLONG becomes 0. A missing ATOM_LONG, or a symbol where
// a long is due, stops the creation and posts an error.
TEST(ObjectNew, TypedArgumentsAreConvertedToTheDeclaredTypes) {
    atom args[3];
    struct Case {
        const char *label;
        int t1, t2;
        int argc;
        atom a0, a1;
        bool made;
        qlong a, b;
        const char *posted;
    } cases[] = {
        {"long, deflong [2.5]",
         ATOM_LONG,
         ATOM_DEFLONG,
         1,
         {ATOM_FLOAT, {.w_float = 2.5}},
         {},
         true,
         2,
         0,
         nullptr},
        {"long, deflong [7 8]",
         ATOM_LONG,
         ATOM_DEFLONG,
         2,
         {ATOM_LONG, {.w_long = 7}},
         {ATOM_LONG, {.w_long = 8}},
         true,
         7,
         8,
         nullptr},
        {"long, long [2.5]",
         ATOM_LONG,
         ATOM_LONG,
         1,
         {ATOM_FLOAT, {.w_float = 2.5}},
         {},
         false,
         0,
         0,
         "missing arguments for message \"%s\""},
        {"long, long [foo 1]",
         ATOM_LONG,
         ATOM_LONG,
         2,
         {ATOM_SYM, {.w_sym = gensym("foo")}},
         {ATOM_LONG, {.w_long = 1}},
         false,
         0,
         0,
         "bad arguments for message \"%s\""},
    };
    for (const Case &k : cases) {
        std::string name = unique_name("typed");
        current_class = registered_class(name, M(new_words), k.t1, k.t2);
        // Both atoms are copied in every round, but k.argc tells object_new_typed how many count.
        // In the rows with one argument the second is an empty atom that must not be taken as a
        // value.
        args[0] = k.a0;
        args[1] = k.a1;
        // The capture has to exist before the call that posts. A new one in each round keeps an
        // error of one row from satisfying the check of the next.
        PostCapture cap;
        auto *x = static_cast<Probe *>(object_new_typed(nobox(), sym(name.c_str()), k.argc, args));
        EXPECT_EQ(x != nullptr, k.made) << k.label;
        if (x) {
            EXPECT_EQ(x->a, k.a) << k.label;
            EXPECT_EQ(x->b, k.b) << k.label;
            object_free(x);
        }
        if (k.posted) {
            // The expected text is a format because the message carries the class name, which is
            // different in each round.
            char text[256];
            std::snprintf(text, sizeof text, k.posted, name.c_str());
            EXPECT_TRUE(cap.contains(text, POST_KIND_ERROR)) << k.label;
        }
    }
}

TEST(ObjectNew, TypedFloatSymbolAndGimmeConstructors) {
    std::string name = unique_name("fs");
    // One atom is passed for two declared types: the long 3 is converted to the double 3.0, and
    // the absent symbol takes its default, which is not a null pointer.
    current_class = registered_class(name, M(new_float_sym), ATOM_FLOAT, ATOM_DEFSYM);
    atom one;
    atom_setlong(&one, 3);
    auto *x = static_cast<Probe *>(object_new_typed(nobox(), sym(name.c_str()), 1, &one));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->f, 3.0);
    EXPECT_EQ(x->s, sym("")) << "a defaulted symbol is the empty symbol";
    object_free(x);

    std::string gname = unique_name("gimme");
    // With ATOM_GIMME the arguments are not converted one by one: the constructor gets the whole
    // list as a count and an array, which is why it sees 2 and 11 here.
    current_class = registered_class(gname, M(new_gimme), ATOM_GIMME);
    atom two[2];
    atom_setlong(&two[0], 11);
    atom_setsym(&two[1], sym("x"));
    auto *g = static_cast<Probe *>(object_new_typed(nobox(), sym(gname.c_str()), 2, two));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->s, sym(gname.c_str())) << "a gimme constructor gets the class name";
    EXPECT_EQ(g->a, 2);
    EXPECT_EQ(g->b, 11);
    object_free(g);

    EXPECT_EQ(object_new_typed(nobox(), sym("objtest_no_such_class"), 0, nullptr), nullptr);
}

TEST(ObjectDictionary, OnlyADictionaryObjectIsTheDictionaryArgument) {
    // The class only bears the name "dictionary" and is not registered, and its instances are
    // Probes. That is enough for object_dictionaryarg, so code that receives its result can't
    // conclude more about the layout from this check.
    qorclass *dict = class_new("dictionary", nullptr, nullptr, sizeof(Probe), nullptr, 0);
    qorclass *other =
        class_new(unique_name("d").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    void *d = object_alloc(dict);
    void *o = object_alloc(other);
    atom a;
    atom_setobj(&a, d);
    EXPECT_EQ(object_dictionaryarg(1, &a), d);
    // With a count of 0 the atom is not considered, although it still holds the dictionary.
    EXPECT_EQ(object_dictionaryarg(0, &a), nullptr);
    atom_setobj(&a, o);
    EXPECT_EQ(object_dictionaryarg(1, &a), nullptr);
    atom_setlong(&a, 1);
    EXPECT_EQ(object_dictionaryarg(1, &a), nullptr);
    object_free(d);
    object_free(o);
    class_free(dict);
    class_free(other);
}

// object_free refuses three kinds of bad pointer with -2. Null and a null first word are refused
// without a post, while a wrong magic under a good first word posts an error.
TEST(ObjectFree, BadPointersAreRefusedAndTouchNothing) {
    object zeroword = {nullptr, OBJECT_MAGIC, nullptr, nullptr};
    qorclass *c =
        class_new(unique_name("bad").c_str(), nullptr, M(free_a), sizeof(Probe), nullptr, 0);
    auto *x = static_cast<Probe *>(object_alloc(c));
    freed().clear();
    PostCapture cap;

    EXPECT_EQ(object_free(nullptr), -2);
    EXPECT_EQ(object_free(&zeroword), -2);
    EXPECT_EQ(zeroword.o_magic, OBJECT_MAGIC) << "touches nothing";
    EXPECT_EQ(cap.lines().size(), 0u);

    x->ob.o_magic = 12345;
    EXPECT_EQ(object_free(x), -2) << "nothing was freed";
    EXPECT_TRUE(cap.contains("bad object", POST_KIND_ERROR));
    EXPECT_TRUE(freed().empty());

    cap.clear();
    // Unlike object_free, this form does post for a null pointer, so the captured lines are
    // cleared first to keep the earlier "bad object" post out of the check.
    freeobject(nullptr);
    EXPECT_TRUE(cap.contains("freeobject: 0: bad object", POST_KIND_ERROR));

    // The refusals left x whole: with its magic restored it is freed normally, and the destructor
    // runs exactly once.
    x->ob.o_magic = OBJECT_MAGIC;
    EXPECT_EQ(object_free(x), 0);
    EXPECT_EQ(freed(), std::vector<std::string>{"A"});
    class_free(c);
}

// The chain is c, then b, then a. Destructors run from the most derived class upwards, a class
// without one is skipped, and the same function found again further up counts as inherited. With
// free_a in all three classes the log holds one "A", not three.
TEST(ObjectFree, DestructorsRunFromTheClassUpThroughItsSuperclasses) {
    struct Case {
        const char *label;
        method fa, fb, fc;
        std::vector<std::string> expected;
    } cases[] = {
        {"each its own", M(free_a), M(free_b), M(free_c), {"C", "B", "A"}},
        {"inherited destructors run once", M(free_a), M(free_a), M(free_a), {"A"}},
        {"a gap in the chain", M(free_a), nullptr, M(free_c), {"C", "A"}},
        {"short header", M(free_a), M(free_b), M(free_c), {"C", "B", "A"}},
    };
    for (const Case &k : cases) {
        qorclass *a = class_new(unique_name("A").c_str(), nullptr, k.fa, sizeof(Probe), nullptr, 0);
        qorclass *b = class_new(unique_name("B").c_str(), nullptr, k.fb, sizeof(Probe), nullptr, 0);
        qorclass *c = class_new(unique_name("C").c_str(), nullptr, k.fc, sizeof(Probe), nullptr, 0);
        b->c_superclass = a;
        c->c_superclass = b;
        // Only the object's own class gets the short header, and this happens before the
        // allocation. The order of destructors must not depend on the header kind.
        if (std::strcmp(k.label, "short header") == 0)
            c->c_headerkind = 1;
        void *x = object_alloc(c);
        freed().clear();
        EXPECT_EQ(object_free(x), 0);
        EXPECT_EQ(freed(), k.expected) << k.label;
        for (qorclass *r : {a, b, c})
            class_free(r);
    }
}

TEST(ObjectFree, TheHashXBindingIsClearedAndTheMagicGoes) {
    qorclass *c = class_new(unique_name("x").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    auto *x = static_cast<object *>(object_alloc(c));
    auto *other = static_cast<object *>(object_alloc(c));
    symbol *hash_x = sym("#X");
    // The binding is made by hand. Freeing the object must clear it, as the symbol would otherwise
    // keep pointing at freed memory.
    hash_x->thing = x;
    object_free(x);
    EXPECT_EQ(hash_x->thing, nullptr);
    hash_x->thing = other;
    // A third object is freed while #X is bound to other. The free path must therefore compare the
    // binding with the object being freed and not simply clear it.
    void *y = object_alloc(c);
    object_free(y);
    EXPECT_EQ(hash_x->thing, other) << "another object's binding stays";
    hash_x->thing = nullptr;
    object_free(other);
    class_free(c);
}

// The count behaves as if it starts at 1 for the creator. Two retains make 3, object_free takes it
// to 2 and still returns 0, the first release leaves 1 with the object usable, and the second
// reaches 0 and runs the destructor.
TEST(ObjectRetain, ARetainedObjectOutlivesFreeUntilTheLastRelease) {
    qorclass *c =
        class_new(unique_name("r").c_str(), nullptr, M(free_a), sizeof(Probe), nullptr, 0);
    auto *x = static_cast<Probe *>(object_alloc(c));
    freed().clear();
    ASSERT_EQ(object_retain(x), 0);
    ASSERT_EQ(object_retain(x), 0);
    EXPECT_EQ(object_free(x), 0);
    EXPECT_EQ(object_release(x), 0);
    EXPECT_TRUE(freed().empty());
    EXPECT_EQ(object_isnogood(x), 0);
    EXPECT_EQ(object_release(x), 0);
    EXPECT_EQ(freed(), std::vector<std::string>{"A"});

    qorclass *shortclass =
        class_new(unique_name("rs").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    shortclass->c_headerkind = 1;
    void *s = object_alloc(shortclass);
    // An object with the short header can't be counted. The failed retain leaves nothing to
    // release, so object_release_canfree answers 1 and a plain object_free ends it.
    EXPECT_EQ(object_retain(s), -1) << "no extension can be had";
    EXPECT_EQ(object_release_canfree(s), 1);
    object_free(s);
    class_free(c);
    class_free(shortclass);
}

TEST(ObjectRetain, ConcurrentRetainsAndReleasesFreeExactlyOnce) {
    qorclass *c =
        class_new(unique_name("rc").c_str(), nullptr, M(free_a), sizeof(Probe), nullptr, 0);
    void *x = object_alloc(c);
    freed().clear();
    constexpr int threads = 8, rounds = 500;
    // These 4000 retains (8 threads times 500 rounds) are taken before any thread starts. Each
    // round below retains once and releases twice, a net loss of one, so the threads together use
    // up exactly this reserve and the count can't reach zero while they run.
    for (int i = 0; i < threads * rounds; i++)
        object_retain(x);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([x] {
            for (int i = 0; i < rounds; i++) {
                object_retain(x);
                object_release(x);
                object_release(x);
            }
        });
    for (std::thread &t : pool)
        t.join();
    EXPECT_TRUE(freed().empty());
    // Only the creator's reference is left after the join, so this release is the one that must
    // run the destructor, and only once.
    object_release(x);
    EXPECT_EQ(freed(), std::vector<std::string>{"A"});
    class_free(c);
}

// The value protocol: methods that keep what they receive.
qlong stored_argc = 0;
// Set by the _ext methods alone. A test that finds it unchanged knows that a plain method took the
// call.
void *stored_extra = nullptr;

// Writes into the caller's atom if there is one. Otherwise it allocates one with sysmem_newptr,
// which the caller then owns and must release with sysmem_freeptr.
qerr value_get(Probe *x, qlong *argc, atom **argv) {
    if (!*argv) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
    }
    *argc = 1;
    atom_setlong(*argv, x->a);
    return 0;
}
// The result 5 is no error meant for anyone: it differs from the usual 0, so a test can see that
// the method's own result comes back through the protocol unchanged.
qerr value_set(Probe *x, qlong argc, atom *argv) {
    stored_argc = argc;
    x->a = atom_getlong(argv);
    return 5;
}
// Notes the extra and leaves the rest to value_get, so the plain and the _ext form differ only in
// what stored_extra shows.
qerr value_get_ext(Probe *x, qlong *argc, atom **argv, void *extra) {
    stored_extra = extra;
    return value_get(x, argc, argv);
}
qerr value_set_ext(Probe *x, qlong argc, atom *argv, void *extra) {
    stored_extra = extra;
    return value_set(x, argc, argv);
}

TEST(ObjectValue, GetAndSetThroughTheObjectsMethods) {
    qorclass *c =
        class_new(unique_name("val").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    class_addmethod(c, M(value_get), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, M(value_set), "setvalueof", ATOM_CANT, 0);
    auto *x = static_cast<Probe *>(object_alloc(c));
    atom in;
    atom_setlong(&in, 42);
    EXPECT_EQ(object_setvalueof(x, 1, &in), 5);
    EXPECT_EQ(stored_argc, 1);
    // A count of 0 and a null array ask the getter to allocate, so the test has to free argv
    // afterwards.
    qlong argc = 0;
    atom *argv = nullptr;
    EXPECT_EQ(object_getvalueof(x, &argc, &argv), 0);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(atom_getlong(argv), 42);
    sysmem_freeptr(argv);

    // Without the _ext methods the plain ones answer, the extra unseen.
    stored_extra = nullptr;
    atom_setlong(&in, 9);
    EXPECT_EQ(object_setvalueof_ext(x, 1, &in, &in), 5);
    EXPECT_EQ(stored_extra, nullptr);
    EXPECT_EQ(x->a, 9);

    // The _ext methods are added after x was created and used, and the calls that follow must
    // reach them and no longer the plain ones.
    class_addmethod(c, M(value_get_ext), "getvalueof_ext", ATOM_CANT, 0);
    class_addmethod(c, M(value_set_ext), "setvalueof_ext", ATOM_CANT, 0);
    atom out;
    // outp points at an atom on the stack, so the getter writes there and nothing has to be freed.
    // The address of argc passed as the extra serves only as a pointer that is easy to recognise.
    atom *outp = &out;
    argc = 1;
    EXPECT_EQ(object_getvalueof_ext(x, &argc, &outp, &argc), 0);
    EXPECT_EQ(stored_extra, &argc);
    EXPECT_EQ(atom_getlong(&out), 9);

    // The calls are made while the table is being built; the loop only compares the results. Each
    // row has one required pointer null and must give -2. A null extra is not an error, as other
    // tests pass one and succeed.
    struct Case {
        const char *label;
        qerr result;
    } nulls[] = {
        {"get, null object", object_getvalueof(nullptr, &argc, &outp)},
        {"get, null count", object_getvalueof(x, nullptr, &outp)},
        {"get, null atoms", object_getvalueof(x, &argc, nullptr)},
        {"set, null atoms", object_setvalueof(x, 1, nullptr)},
        {"get_ext, null count", object_getvalueof_ext(x, nullptr, &outp, nullptr)},
        {"set_ext, null object", object_setvalueof_ext(nullptr, 1, &in, nullptr)},
        {"default, null count", object_getvalueof_default(x, nullptr, &outp)},
    };
    for (const Case &k : nulls)
        EXPECT_EQ(k.result, -2) << k.label;
    object_free(x);
    class_free(c);
}

// What the "_ext" forms answer is kept for the class: attributes that make
// an object answer them, its own or its class's, added after a value was
// set or read, still take the call.
qlong ext_attr_calls = 0;
// Adds 1000 to what it stores, so the value itself shows that the attribute and not value_set took
// the call. The second parameter, unused here, is the attribute.
qerr ext_attr_set(Probe *x, void *, qlong argc, atom *argv) {
    ext_attr_calls++;
    x->a = argc > 0 ? atom_getlong(argv) + 1000 : -1;
    return QERR_NONE;
}
// Writes straight into *argv without allocating, so a caller has to supply an atom. The added 1
// marks the answer as coming from this getter.
qerr ext_attr_get(Probe *x, void *, qlong *argc, atom **argv) {
    ext_attr_calls++;
    *argc = 1;
    atom_setlong(*argv, x->a + 1);
    return QERR_NONE;
}

TEST(ObjectValue, TheExtFormsFollowAttributesAddedAfterUse) {
    qorclass *c =
        class_new(unique_name("valext").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    class_addmethod(c, M(value_get), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, M(value_set), "setvalueof", ATOM_CANT, 0);
    auto *x = static_cast<Probe *>(object_alloc(c));
    auto *other = static_cast<Probe *>(object_alloc(c));
    atom in, out;
    atom *outp = &out;
    qlong argc = 1;
    atom_setlong(&in, 3);
    ext_attr_calls = 0;
    // These first calls settle what the class answers for the _ext forms while it has none, so the
    // plain methods run. The steps after them fail if that kept answer outlives an added
    // attribute.
    EXPECT_EQ(object_setvalueof_ext(x, 1, &in, nullptr), 5);
    EXPECT_EQ(object_getvalueof_ext(x, &argc, &outp, nullptr), QERR_NONE);
    EXPECT_EQ(ext_attr_calls, 0);
    EXPECT_EQ(x->a, 3);

    // An attribute of x's own named "setvalueof_ext" answers for x alone.
    object_addattr(x, attribute_new(sym("setvalueof_ext"), sym("long"), 0, nullptr,
                                    M(ext_attr_set)));
    atom_setlong(&in, 4);
    // The attribute stores 4 + 1000 = 1004 in x. The same call on other still goes to value_set
    // and stores a plain 4.
    object_setvalueof_ext(x, 1, &in, nullptr);
    EXPECT_EQ(ext_attr_calls, 1);
    EXPECT_EQ(x->a, 1004);
    object_setvalueof_ext(other, 1, &in, nullptr);
    EXPECT_EQ(ext_attr_calls, 1) << "the other object has no such attribute";
    EXPECT_EQ(other->a, 4);

    // A class attribute "valueof_ext" answers "getvalueof_ext" for all.
    class_addattr(c, attribute_new(sym("valueof_ext"), sym("long"), 0, M(ext_attr_get), nullptr));
    argc = 1;
    outp = &out;
    // The attribute belongs to the class, so other is covered as well: its a is 4 and the getter
    // answers 5.
    EXPECT_EQ(object_getvalueof_ext(other, &argc, &outp, nullptr), QERR_NONE);
    EXPECT_EQ(ext_attr_calls, 2);
    EXPECT_EQ(atom_getlong(&out), 5);
    object_free(x);
    object_free(other);
    class_free(c);
}

// Methods of an object's own answer the value protocol for that object.
TEST(ObjectValue, AnObjectsOwnMethodsAnswerTheExtForms) {
    qorclass *c =
        class_new(unique_name("valown").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    auto *x = static_cast<Probe *>(object_alloc(c));
    auto *other = static_cast<Probe *>(object_alloc(c));
    // Only x gets the methods; the class has none of its own. The _ext calls must find them on the
    // object and still treat other as having no setter.
    ASSERT_EQ(object_addmethod(x, M(value_set), "setvalueof", ATOM_CANT, 0), QERR_NONE);
    ASSERT_EQ(object_addmethod(x, M(value_get), "getvalueof", ATOM_CANT, 0), QERR_NONE);
    atom in;
    atom_setlong(&in, 11);
    EXPECT_EQ(object_setvalueof_ext(x, 1, &in, nullptr), 5);
    EXPECT_EQ(x->a, 11);
    atom out;
    atom *outp = &out;
    qlong argc = 1;
    EXPECT_EQ(object_getvalueof_ext(x, &argc, &outp, nullptr), QERR_NONE);
    EXPECT_EQ(atom_getlong(&out), 11);
    // Setting a value that no method takes is not an error: the call returns QERR_NONE and leaves
    // the object as it was.
    EXPECT_EQ(object_setvalueof_ext(other, 1, &in, nullptr), QERR_NONE);
    EXPECT_EQ(other->a, 0) << "the other object has no such method";
    object_free(x);
    object_free(other);
    class_free(c);
}

// The value functions found for an object are the ones the protocol
// calls, and every change that makes it call others moves the attribute
// epoch: methods of the class, the "_ext" forms, an attribute of the
// object's own that answers them, methods of the object's own (for which
// nothing is found: the protocol dispatches them).
TEST(ObjectValue, TheValueFunctionsFoundAreTheProtocolsUntilTheEpochMoves) {
    qorclass *c =
        class_new(unique_name("valfns").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    class_addmethod(c, M(value_get), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, M(value_set), "setvalueof", ATOM_CANT, 0);
    class_obexoffset_set(c, offsetof(Probe, obex));
    auto *x = static_cast<Probe *>(object_alloc(c));
    // Brings functions with different parameter lists to the one type that object_value_functions
    // returns, so that they can be compared by address.
    const auto fn = [](auto *f) { return reinterpret_cast<object_value_fn>(M(f)); };
    // Asks anew at each call and keeps nothing, because functions found earlier hold only as long
    // as the attribute epoch has not moved.
    const auto found = [&](object_value_fn get, object_value_fn set, const char *label) {
        const ObjectValueFunctions now = object_value_functions(x);
        EXPECT_EQ(now.get, get) << label;
        EXPECT_EQ(now.set, set) << label;
    };
    found(fn(value_get), fn(value_set), "the class's methods");
    atom in;
    atom_setlong(&in, 6);
    // A found function takes and returns pointer-sized words: the count 1 goes in as a void *, and
    // the 5 of value_set comes back as one. The fourth word is the extra, which the plain setter
    // does not declare.
    EXPECT_EQ(object_value_functions(x).set(x, reinterpret_cast<void *>(qlong(1)), &in, nullptr),
              reinterpret_cast<void *>(qlong(5)));
    EXPECT_EQ(x->a, 6) << "called as the protocol calls it";

    // The steps work on the same class and object and add up, so their order matters and each row
    // expects the sum of the changes so far. After the second, the getter is null because an
    // attribute answers, while the _ext setter from the first remains. After the third, both are
    // null.
    struct Step {
        const char *label;
        void (*change)(qorclass *, Probe *);
        object_value_fn get, set;
    };
    const Step steps[] = {
        {"the _ext setter added",
         [](qorclass *k, Probe *) {
             class_addmethod(k, M(value_set_ext), "setvalueof_ext", ATOM_CANT, 0);
         },
         fn(value_get), fn(value_set_ext)},
        {"an own attribute answering getvalueof_ext",
         [](qorclass *, Probe *o) {
             object_addattr(o, attribute_new(sym("valueof_ext"), sym("long"), 0, M(ext_attr_get),
                                             nullptr));
         },
         nullptr, fn(value_set_ext)},
        {"a method of the object's own",
         [](qorclass *, Probe *o) {
             object_addmethod(o, M(value_set), "setvalueof", ATOM_CANT, 0);
         },
         nullptr, nullptr},
    };
    for (const Step &step : steps) {
        // Read just before the change, so that the inequality below is due to this step alone.
        // Code that keeps found functions depends on this move to know that it must look them up
        // again.
        const uint64_t before = qor::attribute_epoch();
        step.change(c, x);
        EXPECT_NE(qor::attribute_epoch(), before) << step.label;
        found(step.get, step.set, step.label);
    }
    EXPECT_EQ(object_value_functions(nullptr).get, nullptr);
    object_free(x);
    class_free(c);
}

TEST(ObjectValue, ObjectsWithoutGetvalueofAnswerTheirClassName) {
    std::string name = unique_name("noval");
    qorclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    void *x = object_alloc(c);
    const std::string expected = "object (" + name + ")";

    // The caller's atom is written into; with count 0 one is allocated.
    atom mine;
    atom *argv = &mine;
    // A count of 1 with a non-null array says that the caller has room for one atom, so argv must
    // still point at mine afterwards.
    qlong argc = 1;
    EXPECT_EQ(object_getvalueof_default(x, &argc, &argv), 0);
    EXPECT_EQ(argv, &mine);
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(atom_getsym(&mine), sym(expected.c_str()));

    argc = 0;
    argv = nullptr;
    EXPECT_EQ(object_getvalueof(x, &argc, &argv), 0) << "dispatch answers with the default";
    ASSERT_NE(argv, nullptr);
    EXPECT_EQ(atom_getsym(argv), sym(expected.c_str()));
    sysmem_freeptr(argv);
    argc = 0;
    argv = nullptr;
    EXPECT_EQ(object_getvalueof_ext(x, &argc, &argv, nullptr), 0) << "so does the _ext form";
    ASSERT_NE(argv, nullptr);
    EXPECT_EQ(atom_getsym(argv), sym(expected.c_str()));
    sysmem_freeptr(argv);

    argc = 0;
    argv = nullptr;
    // A null object is accepted here, whereas a null count gives -2. Its class name is the empty
    // symbol, so the text is "object ()", and the atom is allocated and owned by the caller as
    // before.
    EXPECT_EQ(object_getvalueof_default(nullptr, &argc, &argv), 0);
    EXPECT_EQ(atom_getsym(argv), sym("object ()"));
    sysmem_freeptr(argv);
    object_free(x);
    class_free(c);
}

// Allocates from the class of x, so the copy has the same layout, and copies only a. The other
// fields keep the zeros from object_alloc.
void *clone_probe(Probe *x) {
    auto *copy = static_cast<Probe *>(object_alloc(object_class(x)));
    copy->a = x->a;
    return copy;
}

TEST(ObjectClone, OnlyClassesThatAnswerCloneCanBeCloned) {
    qorclass *c = class_new(unique_name("cl").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    auto *x = static_cast<Probe *>(object_alloc(c));
    // Without an "object_clone" method the answer is null and not a bitwise copy. The method is
    // added afterwards, so this first failure must not be remembered for the class.
    EXPECT_EQ(object_clone(x), nullptr);
    class_addmethod(c, M(clone_probe), "object_clone", ATOM_CANT, 0);
    x->a = 17;
    auto *copy = static_cast<Probe *>(object_clone(x));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, x);
    EXPECT_EQ(copy->a, 17);
    object_free(copy);
    object_free(x);
    class_free(c);
}

// object_alloc stores what #P and #B are bound to in the new object when its class has the box
// flag. The patcher is stored in every box row, the box only if the fresh flag was set and the
// class is not a UI class.
TEST(ObjectAlloc, BoxClassesLearnThePatcherAndTheFreshBox) {
    qorclass *holder =
        class_new(unique_name("h").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
    // Instances of an ordinary class will do for both, as the test compares nothing but their
    // addresses.
    object *patcher = static_cast<object *>(object_alloc(holder));
    object *box = static_cast<object *>(object_alloc(holder));
    sym("#P")->thing = patcher;
    sym("#B")->thing = box;

    // The last two fields are the expected lookup results. An offset of 0 means that the class
    // names no slot for the extension, and the bindings must be found all the same.
    struct Case {
        const char *label;
        int64_t flags;
        int64_t offset;
        bool fresh;
        object *patcher, *box;
    } cases[] = {
        {"box class, fresh box", CLASS_FLAG_BOX, 32, true, patcher, box},
        {"box class, no fresh box", CLASS_FLAG_BOX, 32, false, patcher, nullptr},
        {"ui box class", CLASS_FLAG_BOX | CLASS_FLAG_UI, 32, true, patcher, nullptr},
        {"box class without slot", CLASS_FLAG_BOX, 0, true, patcher, box},
        {"not a box class", 0, 32, true, nullptr, nullptr},
    };
    for (const Case &k : cases) {
        qorclass *c =
            class_new(unique_name("bx").c_str(), nullptr, nullptr, sizeof(Probe), nullptr, 0);
        c->c_flags |= k.flags;
        class_obexoffset_set(c, k.offset);
        // Set right before the allocation that is to see it. A box class uses the flag up even
        // when it stores no box, as in the UI row.
        qor::freshbox_set(k.fresh);
        void *x = object_alloc(c);
        // Both start as null, so a lookup that finds nothing and writes nothing still compares
        // correctly with the expected null.
        void *p = nullptr, *b = nullptr;
        object_obex_lookup(x, sym("#P"), &p);
        object_obex_lookup(x, sym("#B"), &b);
        EXPECT_EQ(p, k.patcher) << k.label;
        EXPECT_EQ(b, k.box) << k.label;
        if (k.flags & CLASS_FLAG_BOX) {
            EXPECT_FALSE(qor::freshbox_take()) << k.label << ": the flag is cleared";
        }
        // The row that is not a box class may leave the flag set, so it is cleared here and can't
        // reach the next allocation.
        qor::freshbox_set(false);
        object_free(x);
        class_free(c);
    }
    // The symbols outlive the test, so they are unbound before the objects they point to are
    // freed. Otherwise a later box class would be given dangling pointers.
    sym("#P")->thing = nullptr;
    sym("#B")->thing = nullptr;
    object_free(patcher);
    object_free(box);
    class_free(holder);
}

} // namespace
