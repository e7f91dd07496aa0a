// Dispatch: the word-argument and atom paths, typed conversion with its
// warnings, the signature call, gimme/cant/gimmeback entries, attribute
// messages, decorators, old-style objects, per-object methods and the
// function lookups.
#include "core/classes/class_record.h"
#include "core/legacy/legacy_creation.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "tests/core/class_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// What the last method call received, as text: "selector:arg,arg,...".
std::string g_got;

// Writes the type along with the value, so that an expected text also proves the conversion: the
// long 2 gives "2", the float 2.0 gives "2f" and a symbol stands in quotes. An atom of another
// type gives "?" and its type number instead of failing.
std::string text_of(const atom &a) {
    switch (a.a_type) {
    case ATOM_LONG:
        return std::to_string(a.a_w.w_long);
    case ATOM_FLOAT: {
        char buf[32];
        snprintf(buf, sizeof buf, "%g", a.a_w.w_float);
        return std::string(buf) + "f";
    }
    case ATOM_SYM:
        return std::string("'") + a.a_w.w_sym->name + "'";
    case ATOM_OBJ:
        return "obj";
    default:
        return "?" + std::to_string(a.a_type);
    }
}

// Reads exactly argc atoms, so argv may be null when argc is 0, and a conversion that stopped
// early can be printed up to its count.
std::string list_text(qlong argc, const atom *argv) {
    std::string out;
    for (qlong i = 0; i < argc; i++)
        out += (i ? "," : "") + text_of(argv[i]);
    return out;
}

// Takes any object-like pointer without checking it; the pointer must address something that
// starts with an object header.
atom O(void *x) {
    atom a{};
    a.a_type = ATOM_OBJ;
    a.a_w.w_obj = static_cast<object *>(x);
    return a;
}

// Methods of every shape the tests send to.
void *m_bang(Plain *) {
    g_got = "bang:";
    // Not an address, only a recognizable word: the tests compare it to see that a method's result
    // comes back through the dispatcher unchanged.
    return reinterpret_cast<void *>(7);
}
void *m_long_float(Plain *, qlong a, double b) {
    g_got = "lf:" + std::to_string(a) + "," + text_of(F(b));
    return nullptr;
}
void *m_long_long(Plain *, qlong a, qlong b) {
    g_got = "ll:" + std::to_string(a) + "," + std::to_string(b);
    return nullptr;
}
void *m_long(Plain *, qlong a) {
    g_got = "l:" + std::to_string(a);
    return reinterpret_cast<void *>(a);
}
void *m_float(Plain *, double a) {
    g_got = "f:" + text_of(F(a));
    return nullptr;
}
void *m_sym_sym(Plain *, symbol *a, symbol *b) {
    g_got = std::string("ss:'") + a->name + "','" + b->name + "'";
    return nullptr;
}
// Dereferences the object at once, so the typed path has to turn away unbound names and garbage
// objects before it calls this method.
void *m_obj(Plain *, object *o) {
    g_got = "o:" + std::string(object_classname(o)->name);
    return nullptr;
}
// Takes eight untyped words after the receiver and prints each as a number followed by a comma,
// the last one included. The expected texts therefore end in a comma.
void *m_words(Plain *x, void *a, void *b, void *c, void *d, void *e, void *f, void *g, void *h) {
    g_got = "w:";
    for (void *w : {a, b, c, d, e, f, g, h})
        g_got += std::to_string(reinterpret_cast<qlong>(w)) + ",";
    (void)x;
    return nullptr;
}
void *m_seven(Plain *, qlong a, qlong b, qlong c, qlong d, qlong e, qlong f, qlong g) {
    atom words[] = {L(a), L(b), L(c), L(d), L(e), L(f), L(g)};
    g_got = "w7:" + list_text(7, words);
    return nullptr;
}
// Alternates floats and integers. Where a platform passes the two in different registers, a call
// made with the wrong signature would deliver wrong values, and the text would show it.
void *m_mixed4(Plain *, double a, qlong b, double c, qlong d) {
    g_got = "m4:" + text_of(F(a)) + "," + std::to_string(b) + "," + text_of(F(c)) + "," +
            std::to_string(d);
    return nullptr;
}
// A mix of five types that the signature call has no case for. If it were called after all, "five"
// would appear in g_got, where the table expects nothing.
void *m_five(Plain *, qlong, qlong, double, qlong, qlong) {
    g_got = "five";
    return nullptr;
}
// Returns the count it was given, which lets a test see argc both in the text and in the result of
// typedmess.
void *m_gimme(Plain *, symbol *s, qlong argc, atom *argv) {
    g_got = std::string("g:") + s->name + ":" + list_text(argc, argv);
    return reinterpret_cast<void *>(argc);
}
// Answers in two ways: the square of the first argument goes to rv, and 5 is the error code
// returned. With the argument 3, rv holds 9. The first atom is read as a long without a check, so
// the tests send it a long.
qerr m_gimmeback(Plain *, symbol *s, qlong argc, atom *argv, atom *rv) {
    g_got = std::string("gb:") + s->name + ":" + list_text(argc, argv);
    *rv = L(argc ? argv[0].a_w.w_long * argv[0].a_w.w_long : -1);
    return 5;
}
// Leaves its mark in g_got, so that a typed send that should have been refused but got through
// would be noticed.
void *m_cant(Plain *, void *) {
    g_got = "cant";
    return nullptr;
}
// Receives the selector that was sent, not "anything", so a text such as "any:nothing:1,'two'"
// shows which message found no method of its own.
void *m_anything(Plain *, symbol *s, qlong argc, atom *argv) {
    g_got = std::string("any:") + s->name + ":" + list_text(argc, argv);
    return nullptr;
}

// A class with the methods above, and one without "anything".
qorclass *make_class(bool anything, int64_t flags = 0) {
    PostCapture quiet; // "w7" has seven types, which posts a bug line
    qorclass *c = plain_class(fresh_name("disp"));
    c->c_flags |= flags;
    class_addmethod(c, M(m_bang), "bang", 0);
    class_addmethod(c, M(m_long_float), "lf", ATOM_LONG, ATOM_FLOAT, 0);
    class_addmethod(c, M(m_long), "l", ATOM_LONG, 0);
    // The same function stands under "l" and "dl"; only the declared type differs. A difference
    // between the two in the tests therefore comes from the conversion and not from the method.
    // The other shared functions work alike.
    class_addmethod(c, M(m_long), "dl", ATOM_DEFLONG, 0);
    class_addmethod(c, M(m_long_long), "ldl", ATOM_LONG, ATOM_DEFLONG, 0);
    class_addmethod(c, M(m_long_long), "ll", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, M(m_float), "df", ATOM_DEFFLOAT, 0);
    class_addmethod(c, M(m_float), "f", ATOM_FLOAT, 0);
    class_addmethod(c, M(m_sym_sym), "sds", ATOM_SYM, ATOM_DEFSYM, 0);
    class_addmethod(c, M(m_obj), "o", ATOM_OBJ, 0);
    class_addmethod(c, M(m_gimme), "g", ATOM_GIMME, 0);
    class_addmethod(c, M(m_gimmeback), "gb", ATOM_GIMMEBACK, 0);
    class_addmethod(c, M(m_cant), "c", ATOM_CANT, 0);
    // 65 is a type the conversion does not know. typedmess reports it and calls nothing, while
    // object_method_typed hands the atoms over as for a gimme method, which is why m_gimme stands
    // behind it.
    class_addmethod(c, M(m_gimme), "t65", 65, 0);
    class_addmethod(c, M(m_words), "w8", 0);
    // Each type list ends with 0. The numbers have to match the parameters of the method in order,
    // since the function is called by this list and not by its C++ type.
    class_addmethod(c, M(m_seven), "w7", 1, 1, 1, 1, 1, 1, 1, 0);
    class_addmethod(c, M(m_mixed4), "m4", ATOM_FLOAT, ATOM_LONG, ATOM_FLOAT, ATOM_LONG, 0);
    class_addmethod(c, M(m_five), "five", 1, 1, 2, 1, 1, 0);
    if (anything)
        class_addmethod(c, M(m_anything), "anything", ATOM_GIMME, 0);
    EXPECT_EQ(class_register(nullptr, c), 0);
    return c;
}

// Registers a class of its own and holds one object of it for the length of a test. The object is
// freed in the destructor, so copying is deleted: two copies would free it twice. c is declared
// before x because x is allocated from it.
struct Receiver {
    qorclass *c;
    Plain *x;
    explicit Receiver(bool anything = false, int64_t flags = 0)
        : c(make_class(anything, flags)), x(static_cast<Plain *>(object_alloc(c))) {}
    ~Receiver() { object_free(x); }
    Receiver(const Receiver &) = delete;
    Receiver &operator=(const Receiver &) = delete;
};

TEST(DispatchWords, AMissingSelectorAnswersZeroSilentlyButTheAtomPathSaysSo) {
    Receiver r;
    PostCapture cap;
    g_got.clear();
    EXPECT_EQ(object_method(r.x, sym("nothing")), nullptr);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(typedmess(&r.x->ob, sym("nothing"), 0, nullptr), nullptr);
    EXPECT_TRUE(cap.contains("doesn't understand \"nothing\"", POST_KIND_ERROR));
    // The posted line carries the object that refused the message, not just its text.
    EXPECT_EQ(cap.lines().at(0).owner, &r.x->ob);

    Receiver withany(true);
    cap.clear();
    // The unknown selector ends up in "anything" with its atoms unconverted, and since that counts
    // as handled, nothing is posted.
    atom args[] = {L(1), S("two")};
    typedmess(&withany.x->ob, sym("nothing"), 2, args);
    EXPECT_EQ(g_got, "any:nothing:1,'two'");
    EXPECT_TRUE(cap.lines().empty());
}

TEST(DispatchWords, MethodsGetTheWordsAndTheirResultComesBack) {
    Receiver r;
    EXPECT_EQ(object_method(r.x, sym("bang")), reinterpret_cast<void *>(7));
    EXPECT_EQ(g_got, "bang:");
    object_method(r.x, sym("w8"), 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(g_got, "w:1,2,3,4,5,6,7,8,");
    // The same method through the underlying call, with the words already cast to pointer size.
    // They come in reverse order, so text left over from the call before can't pass for a result.
    object_method_imp(r.x, sym("w8"), (void *)8, (void *)7, (void *)6, (void *)5, (void *)4,
                      (void *)3, (void *)2, (void *)1);
    EXPECT_EQ(g_got, "w:8,7,6,5,4,3,2,1,");
    EXPECT_EQ(object_method(r.x, sym("classname")), r.c->c_sym);
}

TEST(DispatchWords, InvalidReceiversAndNullSelectorsWarnAndAnswerZero) {
    Receiver r;
    // Both copies live on the stack and are spoiled there, one without its magic, one without its
    // message list. The original in r stays intact, so its destructor can still free it.
    Plain dead = *r.x;
    dead.ob.o_magic = 0;
    Plain nolist = *r.x;
    nolist.ob.o_messlist = nullptr;
    struct Case {
        void *x;
        symbol *s;
        const char *warning;
    } cases[] = {
        {r.x, nullptr, "trying to call NULL method"},
        {nullptr, sym("bang"), "method bang called on invalid object"},
        {&nolist, sym("bang"), "method bang called on invalid object"},
        {&dead, sym("bang"), "method bang called on invalid object"},
    };
    for (const Case &k : cases) {
        PostCapture cap;
        EXPECT_EQ(object_method(k.x, k.s), nullptr);
        EXPECT_TRUE(cap.contains(k.warning, POST_KIND_WARNING)) << k.warning;
    }
    PostCapture cap;
    // The three entry points treat a null receiver differently: object_method warns and answers
    // null, typedmess posts a bug line under its own name, and object_method_typed gives the same
    // warning as object_method but returns QERR_GENERIC.
    EXPECT_EQ(typedmess(nullptr, sym("bang"), 0, nullptr), nullptr);
    EXPECT_TRUE(cap.contains("typedmess: bang: corrupt object", POST_KIND_BUG));
    EXPECT_EQ(object_method_typed(nullptr, sym("bang"), 0, nullptr, nullptr), QERR_GENERIC);
    EXPECT_TRUE(cap.contains("method bang called on invalid object", POST_KIND_WARNING));
}

// One table for the conversion: declared types (by selector), the atoms,
// what the method received (empty when not called), and the line posted.
TEST(DispatchTyped, AtomsAreConvertedToTheDeclaredTypes) {
    Receiver r;
    Plain *bound = static_cast<Plain *>(object_alloc(r.c));
    // A copy with its magic cleared stands for a damaged object. It is bound to a symbol below, so
    // that the lookup by name finds something that is not null and still has to be refused.
    Plain garbage = *bound;
    garbage.ob.o_magic = 0;
    sym("disp_bound")->thing = &bound->ob;
    sym("disp_garbage")->thing = &garbage.ob;
    // Each row holds one expected line. A call that posts two, such as "t65" with one long, has
    // two rows with the same arguments. With posted null, the call must post nothing at all.
    struct Case {
        const char *selector;
        std::vector<atom> args;
        std::string got;
        const char *posted;
        int kind;
    } cases[] = {
        {"lf", {F(3.7), L(2)}, "lf:3,2f", nullptr, 0},
        {"lf", {F(-3.7), L(2)}, "lf:-3,2f", nullptr, 0},
        {"lf",
         {L(1), L(2), L(3)},
         "lf:1,2f",
         "extra arguments for message \"lf\"",
         POST_KIND_WARNING},
        {"lf", {S("abc")}, "", "bad arguments for message \"lf\"", POST_KIND_ERROR},
        {"lf", {L(1)}, "", "missing arguments for message \"lf\"", POST_KIND_ERROR},
        // One number of the declared type goes straight to the method; any
        // other single atom still takes the converting path.
        {"l", {L(-7)}, "l:-7", nullptr, 0},
        {"l", {F(-7.9)}, "l:-7", nullptr, 0},
        {"f", {F(0.25)}, "f:0.25f", nullptr, 0},
        {"f", {L(3)}, "f:3f", nullptr, 0},
        {"f", {S("x")}, "", "bad arguments for message \"f\"", POST_KIND_ERROR},
        {"l", {L(1), L(2)}, "l:1", "extra arguments for message \"l\"", POST_KIND_WARNING},
        {"l", {S("#1")}, "l:0", nullptr, 0},
        {"df", {S("#2")}, "f:0f", nullptr, 0},
        {"df", {}, "f:0f", nullptr, 0},
        {"dl", {}, "l:0", nullptr, 0},
        {"l", {F(1e300)}, "l:9223372036854775807", nullptr, 0},
        {"ldl", {F(2.5)}, "ll:2,0", nullptr, 0},
        {"ll", {F(2.5)}, "", "missing arguments for message \"ll\"", POST_KIND_ERROR},
        {"sds", {S("a")}, "ss:'a',''", nullptr, 0},
        {"sds", {L(1)}, "", "bad arguments for message \"sds\"", POST_KIND_ERROR},
        {"o", {S("disp_bound")}, "o:" + std::string(r.c->c_sym->name), nullptr, 0},
        {"o", {O(bound)}, "o:" + std::string(r.c->c_sym->name), nullptr, 0},
        {"o", {S("disp_unbound")}, "", "disp_unbound: no such object", POST_KIND_ERROR},
        {"o", {S("disp_garbage")}, "", "disp_garbage: garbage object", POST_KIND_BUG},
        {"o", {L(3)}, "", "bad arguments for message \"o\"", POST_KIND_ERROR},
        {"t65", {L(1)}, "", "unknown message argument type", POST_KIND_BUG},
        {"t65", {L(1)}, "", "bad arguments for message \"t65\"", POST_KIND_ERROR},
        {"t65", {}, "", "missing arguments for message \"t65\"", POST_KIND_ERROR},
        {"gb", {L(3)}, "", "unknown message argument type", POST_KIND_BUG},
        {"m4", {L(1), F(2.5), L(3), L(4)}, "m4:1f,2,3f,4", nullptr, 0},
        {"w7", {L(1), L(2), L(3), L(4), L(5), L(6), L(7)}, "w7:1,2,3,4,5,6,7", nullptr, 0},
        {"five",
         {L(1), L(2), F(3), L(4), L(5)},
         "",
         "five: 70161: unknown argument combination",
         POST_KIND_ERROR},
    };
    // Floats are cut toward zero for a long, so 3.7 gives 3 and -7.9 gives -7, and 1e300 stops at
    // the largest 64-bit value. Symbols such as "#1" count as 0 where a number is declared, while
    // "x" is a bad argument. Surplus atoms only bring a warning and the method still runs; missing
    // or bad ones prevent the call.
    for (Case &k : cases) {
        PostCapture cap;
        // Emptied before each send, or a method that was not called would seem to have left the
        // text of the row before.
        g_got.clear();
        typedmess(&r.x->ob, sym(k.selector), static_cast<int16_t>(k.args.size()), k.args.data());
        EXPECT_EQ(g_got, k.got) << k.selector;
        // The text streamed in the silent case uses at(0), which is evaluated only when the check
        // fails, and then there is at least one line.
        if (k.posted)
            EXPECT_TRUE(cap.contains(k.posted, k.kind)) << k.selector << ": " << k.posted;
        else
            EXPECT_TRUE(cap.lines().empty()) << k.selector << ": " << cap.lines().at(0).text;
    }
    // Symbols outlive the test, so their bindings are cleared before the objects behind them go:
    // one is freed on the next lines, the other lives on the stack.
    sym("disp_bound")->thing = nullptr;
    sym("disp_garbage")->thing = nullptr;
    object_free(bound);
}

TEST(DispatchTyped, ConversionResultCodesAndCounts) {
    struct Case {
        std::vector<int> declared;
        std::vector<atom> args;
        qerr result;
        qlong count;
        std::string converted;
    } cases[] = {
        {{ATOM_LONG, ATOM_FLOAT}, {F(3.7), L(2)}, TYPED_OK, 2, "3,2f"},
        {{ATOM_LONG}, {L(1), L(2)}, TYPED_EXTRAARGS, 1, "1"},
        {{}, {L(1)}, TYPED_EXTRAARGS, 0, ""},
        {{ATOM_LONG}, {S("x")}, TYPED_BADARGS, 0, ""},
        {{ATOM_FLOAT, ATOM_LONG}, {L(2)}, TYPED_MISSINGARGS, 1, "2f"},
        {{ATOM_DEFLONG, ATOM_DEFFLOAT, ATOM_DEFSYM}, {}, TYPED_OK, 3, "0,0f,''"},
        {{ATOM_SYM}, {S("#1")}, TYPED_OK, 1, "'#1'"},
        {{1, 1, 1, 1, 1, 1, 1},
         {L(1), L(2), L(3), L(4), L(5), L(6), L(7), L(8)},
         TYPED_EXTRAARGS,
         7,
         "1,2,3,4,5,6,7"},
    };
    for (Case &k : cases) {
        // The empty braces set all types to 0, so the list ends behind the last declared type
        // copied in below, or at once when none is declared.
        messlist m = {sym("conv"), M(m_bang), {}};
        for (size_t i = 0; i < k.declared.size(); i++)
            m.m_type[i] = static_cast<char>(k.declared[i]);
        atom out[TYPED_ARGS_MAX];
        // Starts at -1 so that a conversion that never sets the count is not mistaken for one that
        // converted nothing.
        qlong count = -1;
        EXPECT_EQ(typedmess_checkandconverttypes(&m, static_cast<qlong>(k.args.size()),
                                                 k.args.data(), &count, out),
                  k.result);
        // The count tells how many atoms were converted, also on failure: a float and a long
        // declared with only L(2) given yield TYPED_MISSINGARGS, a count of 1 and "2f". Eight
        // longs for seven declared ones yield 7 and TYPED_EXTRAARGS. Only that many entries of out
        // are filled and may be read.
        EXPECT_EQ(count, k.count);
        EXPECT_EQ(list_text(count, out), k.converted);
    }
}

TEST(DispatchTyped, NullSelectorsTakeTheFirstSymbolOrSendList) {
    Receiver r(true);
    atom numbers[] = {L(1), L(2)};
    atom named[] = {S("l"), L(4)};
    atom symbols[] = {S("g"), S("x"), F(1.5)};
    // The first atom is a number, so there is no selector to take and "list" is sent. The class
    // has no "list" method, hence the text from "anything".
    EXPECT_EQ(object_method_typed(r.x, nullptr, 2, numbers, nullptr), 0);
    EXPECT_EQ(g_got, "any:list:1,2");
    // The leading symbol becomes the selector and is dropped from the arguments: "l" and 4 call
    // the method "l" with 4 alone.
    EXPECT_EQ(object_method_typed(r.x, nullptr, 2, named, nullptr), 0);
    EXPECT_EQ(g_got, "l:4");
    EXPECT_EQ(object_method_typed(r.x, nullptr, 3, symbols, nullptr), 0);
    EXPECT_EQ(g_got, "g:g:'x',1.5f");
    g_got.clear();
    // Without atoms there is nothing to take a selector from. The call fails before any method is
    // reached, even though this class has "anything".
    EXPECT_EQ(object_method_typed(r.x, nullptr, 0, nullptr, nullptr), QERR_GENERIC);
    EXPECT_EQ(g_got, "");
}

TEST(DispatchTyped, EntryKindsOfTheTypedCall) {
    Receiver r;
    atom three[] = {L(3)};
    // with_result decides whether a place for the answer is passed or null. A gimmeback method
    // needs one and is refused without it, as the empty text in its second row shows.
    struct Case {
        const char *selector;
        bool with_result;
        qerr result;
        std::string got;
        qlong returned;
    } cases[] = {
        {"g", false, 0, "g:g:3", 0},
        {"t65", false, 0, "g:t65:3", 0},
        {"c", false, QERR_GENERIC, "", 0},
        {"gb", true, 5, "gb:gb:3", 9},
        {"gb", false, QERR_GENERIC, "", 0},
        {"l", true, 0, "l:3", 0},
        {"nothing", true, QERR_GENERIC, "", 0},
    };
    for (const Case &k : cases) {
        g_got.clear();
        // Starts at 99 so that an answer left untouched is noticed. "gb" stores 3 times 3, which
        // is 9, and its own code 5 becomes the result of the call. "l" returns 3, yet 0 is
        // expected, because the word a plain method returns does not reach rv.
        atom rv = L(99);
        PostCapture cap;
        EXPECT_EQ(
            object_method_typed(r.x, sym(k.selector), 1, three, k.with_result ? &rv : nullptr),
            k.result)
            << k.selector;
        EXPECT_EQ(g_got, k.got) << k.selector;
        if (k.with_result) {
            EXPECT_EQ(rv.a_type == ATOM_LONG ? rv.a_w.w_long : 0, k.returned) << k.selector;
        }
    }
    // The gimme path hands over the count as it came.
    atom many[] = {L(1), L(2), L(3)};
    // m_gimme returns argc, so the pointer 3 shows both that all three atoms arrived and that the
    // method's result is passed on.
    EXPECT_EQ(typedmess(&r.x->ob, sym("g"), 3, many), reinterpret_cast<void *>(3));
    // A cant method is not called with atoms.
    PostCapture cap;
    g_got.clear();
    typedmess(&r.x->ob, sym("c"), 1, three);
    EXPECT_EQ(g_got, "");
}

void *m_wrapper(Plain *, qlong a) {
    g_got = "wrapped:" + std::to_string(a);
    return nullptr;
}

TEST(DispatchTyped, TypedWrappersStandInForCantMethods) {
    qorclass *c = plain_class(fresh_name("wrap"));
    class_addmethod(c, M(m_cant), "c", ATOM_CANT, 0);
    class_addmethod(c, M(m_cant), "plain", ATOM_CANT, 0);
    // Both entries carry the name "c". A typed send takes the wrapper, whose declared long lets
    // the atom 5 be converted; "plain" has no wrapper, so the lookup below gives the cant entry
    // itself.
    class_addtypedwrapper(c, M(m_wrapper), "c", ATOM_LONG, 0);
    class_register(nullptr, c);
    auto x = static_cast<Plain *>(object_alloc(c));
    atom five[] = {L(5)};
    typedmess(&x->ob, sym("c"), 1, five);
    EXPECT_EQ(g_got, "wrapped:5");
    EXPECT_EQ(typedmess_lookup(&x->ob, sym("plain"), 0)->m_fun, M(m_cant));
    object_free(x);
}

// Attribute messages: "getcolor" reaches the getter entry, "color" the
// setter entry; the word path calls the attribute's own functions.
std::string g_attr_calls;
// Appends instead of assigning, so the text shows the order and the number of calls. A null
// receiver would add "?" and fail the comparison.
void *attr_get(Plain *x, FakeAttr *a, void *, void *) {
    g_attr_calls += "get:" + std::string(a->name->name) + (x ? "" : "?");
    return reinterpret_cast<void *>(11);
}
// The value arrives as a bare word, not as an atom, so the 5 sent with "color" can be printed as a
// number directly.
void *attr_set(Plain *, FakeAttr *a, void *value, void *) {
    g_attr_calls +=
        "set:" + std::string(a->name->name) + "=" + std::to_string(reinterpret_cast<qlong>(value));
    return reinterpret_cast<void *>(12);
}

TEST(DispatchAttributes, GetAndSetMessagesReachTheAttribute) {
    // The same class is built twice, with attribute messages allowed and switched off. In the
    // second round neither message may reach the attribute's functions, and the typed lookup
    // reports "color" as not understood.
    for (bool noattrmessages : {false, true}) {
        qorclass *c = plain_class(fresh_name("attrs"));
        if (noattrmessages)
            c->c_flags |= CLASS_FLAG_NO_ATTRIBUTE_MESSAGES;
        class_addattr(c, &fakeattr_new("color", M(attr_get), M(attr_set))->ob);
        class_addattr(c, &fakeattr_new("hidden", M(attr_get), M(attr_set), 0, 0)->ob);
        class_register(nullptr, c);
        auto x = static_cast<Plain *>(object_alloc(c));

        g_attr_calls.clear();
        void *got = object_method(x, sym("getcolor"));
        void *set = object_method(x, sym("color"), 5);
        if (noattrmessages) {
            EXPECT_EQ(g_attr_calls, "");
            PostCapture cap;
            EXPECT_EQ(typedmess_lookup(&x->ob, sym("color"), 0), nullptr);
            EXPECT_TRUE(cap.contains("doesn't understand \"color\"", POST_KIND_ERROR));
        } else {
            EXPECT_EQ(got, reinterpret_cast<void *>(11));
            EXPECT_EQ(set, reinterpret_cast<void *>(12));
            // The two calls add up without a separator: "get:color" from the first send and
            // "set:color=5" from the second. A second call of either would make the text longer.
            EXPECT_EQ(g_attr_calls, "get:colorset:color=5");
            messlist *getter = typedmess_lookup(&x->ob, sym("getcolor"), 0);
            messlist *setter = typedmess_lookup(&x->ob, sym("color"), 0);
            ASSERT_NE(getter, nullptr);
            ASSERT_NE(setter, nullptr);
            // The typed path does not give an entry named after the attribute. All it finds is a
            // general getter or setter entry that takes gimme arguments, so m_sym must not be
            // taken for the selector that was sent.
            EXPECT_EQ(getter->m_sym, sym("g_mess_attr_getdump"));
            EXPECT_EQ(setter->m_sym, sym("g_mess_attr_setvalueof"));
            EXPECT_EQ(getter->m_type[0], ATOM_GIMME);
            // A refusing attribute is not a message; with the no-fallback
            // flag cleared the lookup goes on to "anything".
            PostCapture cap;
            EXPECT_EQ(typedmess_lookup(&x->ob, sym("hidden"), 1), nullptr);
            EXPECT_TRUE(cap.contains("doesn't understand \"hidden\"", POST_KIND_ERROR));
            void *attr = nullptr;
            qlong isget = -1;
            // Gives the attribute's own function and, through the out-arguments, the attribute and
            // whether the selector asks for a get. The caller needs the attribute because the
            // function expects it as its second argument.
            EXPECT_EQ(object_attr_method(&x->ob, sym("getcolor"), &attr, &isget), M(attr_get));
            EXPECT_EQ(isget, 1);
            EXPECT_EQ(attr, class_attr_get(c, sym("color")));
            EXPECT_EQ(object_attr_method(&x->ob, sym("getnever_interned_name"), &attr, &isget),
                      nullptr);
        }
        object_free(x);
    }
}

// The header has to come first so that the dispatcher can treat a pointer to this struct as an
// object. target is only borrowed: freeing the decorated object leaves it alone.
struct Decorated {
    object ob;
    object *target;
};
// Gives the same target whatever message is being looked up; the second parameter is ignored.
void *decorator_answer(Decorated *x, symbol *) { return x->target; }

TEST(DispatchDecorator, MessagesTheObjectLacksGoToTheObjectItsDecoratorAnswers) {
    Receiver target;
    qorclass *c =
        class_new(fresh_name("deco").c_str(), nullptr, nullptr, sizeof(Decorated), nullptr, 0);
    class_addmethod(c, M(decorator_answer), "decorator", ATOM_CANT, 0);
    class_register(nullptr, c);
    auto x = static_cast<Decorated *>(object_alloc(c));
    x->target = &target.x->ob;
    g_got.clear();
    EXPECT_EQ(object_method(x, sym("bang")), reinterpret_cast<void *>(7));
    EXPECT_EQ(g_got, "bang:");
    // Tells who would receive the message: for "bang" the target, because x lacks it, and for
    // "decorator" x itself, because its class has that method. A message is passed on only when
    // the object's own lookup fails.
    EXPECT_EQ(object_method_direct_getobject(&x->ob, sym("bang")), target.x);
    EXPECT_EQ(object_method_direct_getobject(&x->ob, sym("decorator")), x);
    EXPECT_EQ(object_method_direct_getmethod(&x->ob, sym("bang")), M(m_bang));
    // A decorator answering nothing, or its own object, ends the message.
    for (object *answer : {static_cast<object *>(nullptr), &x->ob}) {
        // Passing the message on to the same object would start the same lookup again without end,
        // so an answer of x itself is treated like no answer and the send gives null.
        x->target = answer;
        EXPECT_EQ(object_method(x, sym("bang")), nullptr);
    }
    object_free(x);
}

TEST(DispatchWords, ObjectsWithoutGetvalueofAnswerWithTheirClassName) {
    Receiver r;
    qlong argc = 0;
    atom *argv = nullptr;
    // The receiver allocates the atoms and stores the address and the count through the two
    // pointers. They then belong to the caller, which is why argv is freed below with
    // sysmem_freeptr.
    object_method(r.x, sym("getvalueof"), &argc, &argv);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(text_of(argv[0]), "'object (" + std::string(r.c->c_sym->name) + ")'");
    sysmem_freeptr(argv);
    // With null out-arguments nothing answers. (They are passed: a word the
    // caller leaves out is whatever its register or stack slot holds.)
    EXPECT_EQ(object_method(r.x, sym("getvalueof"), nullptr, nullptr), nullptr);
}

// An old-style object: its first word points at a plain list whose entry
// in front carries no class mark.
TEST(DispatchOldStyle, PlainListsAreWalkedByBothPaths) {
    messlist list[] = {{},
                       {sym("bang"), M(m_bang), {}},
                       {sym("l"), M(m_long), {ATOM_LONG}},
                       {sym("anything"), M(m_anything), {ATOM_GIMME}},
                       {}};
    Plain x{};
    // Points at the first real entry. The empty one before it is needed because the dispatcher
    // looks there for a class mark, and the empty one at the end stops the walk.
    x.ob.o_messlist = &list[1];
    x.ob.o_magic = OBJECT_MAGIC;
    EXPECT_EQ(object_method(&x, sym("bang")), reinterpret_cast<void *>(7));
    EXPECT_EQ(object_method(&x, sym("missing")), nullptr);
    atom two[] = {L(2)};
    typedmess(&x.ob, sym("l"), 1, two);
    EXPECT_EQ(g_got, "l:2");
    typedmess(&x.ob, sym("other"), 1, two);
    // The typed path falls back to "anything" here too, as it does for objects with a class.
    EXPECT_EQ(g_got, "any:other:2");
    EXPECT_EQ(getml(&x.ob, sym("l")), &list[2]);
    // getml looks for the exact name only: the list has an "anything" entry, but it does not stand
    // in for a missing one.
    EXPECT_EQ(getml(&x.ob, sym("none")), nullptr);
    EXPECT_EQ(zgetfn(&x.ob, sym("bang")), M(m_bang));
    EXPECT_EQ(object_getmethod(&x, sym("bang")), M(m_bang));
    // "free" is not in the list. For such an object the lookup gives freeobject, whereas a class
    // record answers object_free, as the class_mess check in the next test shows.
    EXPECT_EQ(object_getmethod(&x, sym("free")), M(freeobject));
}

TEST(DispatchLookup, FunctionLookupsDifferOnlyInWhatTheySayAndGiveWhenMissing) {
    Receiver r;
    Plain dead = *r.x;
    dead.ob.o_magic = 0;
    struct Case {
        method (*lookup)(object *, symbol *);
        const char *name;
        method missing;
        const char *missing_line;
        int missing_kind;
    } cases[] = {
        {getfn, "getfn", M(nullfn), "doesn't understand \"none\"", POST_KIND_ERROR},
        {egetfn, "egetfn", M(nullfn), nullptr, 0},
        {zgetfn, "zgetfn", nullptr, nullptr, 0},
    };
    // For a missing method getfn posts an error and gives nullfn, egetfn gives nullfn silently,
    // and zgetfn gives null silently. The check for silence has to come before the lookup on the
    // dead object, which posts a line for all three.
    for (const Case &k : cases) {
        PostCapture cap;
        EXPECT_EQ(k.lookup(&r.x->ob, sym("bang")), M(m_bang));
        EXPECT_EQ(k.lookup(&r.x->ob, sym("none")), k.missing) << k.name;
        if (k.missing_line)
            EXPECT_TRUE(cap.contains(k.missing_line, k.missing_kind));
        else
            EXPECT_TRUE(cap.lines().empty()) << k.name;
        // A corrupt object gives nullfn from all three, even from zgetfn, so a null from zgetfn
        // means that the method is missing and not that the object is damaged.
        EXPECT_EQ(k.lookup(&dead.ob, sym("bang")), M(nullfn));
        EXPECT_TRUE(cap.contains(std::string(k.name) + " (bang): corrupt object", POST_KIND_BUG));
        // Attributes are never looked at.
        EXPECT_EQ(k.lookup(&r.x->ob, sym("getcolor")), k.missing);
    }
    // nullfn can be called like a method and answers null, so callers of getfn need not test what
    // they get before calling it.
    EXPECT_EQ(nullfn(nullptr), nullptr);
    EXPECT_EQ(object_getmethod(nullptr, sym("bang")), M(method_false));
    // object_getmethod gives method_false where my_object_getmethod gives null, so only the second
    // can be tested for a missing method by comparing with null.
    EXPECT_EQ(object_getmethod(r.x, sym("none")), M(method_false));
    EXPECT_EQ(my_object_getmethod(r.x, sym("none")), nullptr);
    EXPECT_EQ(my_object_getmethod(r.x, sym("bang")), M(m_bang));
    // Even without a class or an object an entry comes back, never null, and its fields can be
    // read without a check.
    EXPECT_EQ(class_mess(nullptr, sym("bang"))->m_fun, M(method_false));
    EXPECT_EQ(class_mess(r.c, sym("free"))->m_fun, M(object_free));
    EXPECT_EQ(object_mess(nullptr, sym("bang"))->m_sym, sym("nonmethod"));
}

TEST(DispatchLookup, DirectGetmethodRefusesAttributesAndGetvalueof) {
    qorclass *c = plain_class(fresh_name("direct"));
    class_addmethod(c, M(m_bang), "bang", 0);
    class_addattr(c, &fakeattr_new("color", M(attr_get), M(attr_set))->ob);
    class_register(nullptr, c);
    auto x = static_cast<Plain *>(object_alloc(c));
    // The warnings differ by cause, but each refusal gives nullfn. The row "other" is simply
    // missing and posts nothing. "color" exists but is refused: its functions expect the attribute
    // as second argument, which a caller holding just a function would not pass.
    struct Case {
        symbol *s;
        void *x;
        method got;
        const char *warning;
    } cases[] = {
        {sym("bang"), x, M(m_bang), nullptr},
        {sym("color"), x, M(nullfn), "not allowed to get attr method color with object_method_get"},
        {sym("getvalueof"), x, M(nullfn),
         "not allowed to get getvalueof method getvalueof with object_method_get"},
        {sym("other"), x, M(nullfn), nullptr},
        {nullptr, x, M(nullfn), "trying to call NULL method"},
        {sym("bang"), nullptr, M(nullfn), "method bang called on invalid object"},
    };
    for (const Case &k : cases) {
        PostCapture cap;
        EXPECT_EQ(object_method_direct_getmethod(static_cast<object *>(k.x), k.s), k.got);
        if (k.warning)
            EXPECT_TRUE(cap.contains(k.warning, POST_KIND_WARNING)) << k.warning;
        else
            EXPECT_TRUE(cap.lines().empty());
    }
    object_free(x);
}

void *own_bang(Plain *) {
    g_got = "own";
    return nullptr;
}

TEST(DispatchObjectMethods, AnObjectsOwnMethodsComeFirstForEveryInstanceOfItsClass) {
    Receiver r;
    Plain *other = static_cast<Plain *>(object_alloc(r.c));
    // The method goes to r.x alone, although its class is shared with other. The class only gets a
    // flag that tells the dispatcher to look at the objects' own methods first.
    ASSERT_EQ(object_addmethod(r.x, M(own_bang), "bang", 0), 0);
    EXPECT_TRUE(r.c->c_flags & CLASS_FLAG_OBJECT_METHODS);
    object_method(r.x, sym("bang"));
    EXPECT_EQ(g_got, "own");
    typedmess(&r.x->ob, sym("bang"), 0, nullptr);
    EXPECT_EQ(g_got, "own");
    // Instances without methods of their own dispatch through the class.
    object_method(other, sym("bang"));
    EXPECT_EQ(g_got, "bang:");
    atom two[] = {L(2)};
    typedmess(&other->ob, sym("l"), 1, two);
    EXPECT_EQ(g_got, "l:2");
    // The instance without methods of its own finds the very entry object of the class, not a
    // copy.
    EXPECT_EQ(object_getmethod_object(&other->ob, sym("l")), class_getmethod_object(r.c, sym("l")));
    object_free(other);
}

// Has no receiver parameter: the selector comes first. It returns the address of g_got, a pointer
// that the test can recognize although it is no object.
void *creator(symbol *s, qlong argc, atom *) {
    g_got = std::string("created:") + s->name + ":" + std::to_string(argc);
    return reinterpret_cast<void *>(&g_got);
}

TEST(DispatchTyped, TheCreationListCallsConstructorsWithoutReceiverAndKeepsTheNewest) {
    messlist gimme = {sym("maker"), M(creator), {ATOM_GIMME}};
    atom one[] = {L(1)};
    object *list = qor::legacy_creation_receiver();
    // The receiver here is only the creation list. It makes typedmess_fun leave the receiver out
    // of the call and remember the result in g_qor_newest.
    EXPECT_EQ(typedmess_fun(list, &gimme, sym("maker"), 1, one), &g_got);
    EXPECT_EQ(g_got, "created:maker:1");
    EXPECT_EQ(g_qor_newest, reinterpret_cast<object *>(&g_got));
    // The remembered pointer is really a string, so it is cleared before other code can take it
    // for an object.
    g_qor_newest = nullptr;
}

TEST(DispatchVideoModule, EntryPointsAreNotBoundWhileNothingIsBoundToPlivet) {
    EXPECT_EQ(obex_wug_init(), 0);
}

TEST(DispatchNotify, InvalidObjectsAnswerMinusOne) {
    Receiver r;
    // Nothing in this test is attached to r.x, and the notification still succeeds with 0; only
    // the null object is an error.
    EXPECT_EQ(object_notify(r.x, sym("anything"), nullptr), 0);
    EXPECT_EQ(object_notify(nullptr, sym("anything"), nullptr), QERR_GENERIC);
}

} // namespace

namespace {

// Has the same parameters as m_long but writes "other:", so the text tells which of the two
// functions ran, whatever the selector was.
void *m_long_other(Plain *, qlong a) {
    g_got = "other:" + std::to_string(a);
    return nullptr;
}

} // namespace

// A class remembers the entry it found last; every change to its methods
// must make it look again, on the list (few methods) and on the fast
// table (many), or a replaced method would still be called.
TEST(DispatchWords, MethodsAddedOrReplacedAfterASendAreTheOnesCalled) {
    for (int fillers : {2, 30}) {
        // A new name for each round gives a new class, so nothing found in the first round is
        // remembered in the second.
        qorclass *c = plain_class(fresh_name("disp_again"));
        for (int i = 0; i < fillers; i++)
            class_addmethod(c, M(m_bang), ("f" + std::to_string(i)).c_str(), 0);
        class_addmethod(c, M(m_long), "l", ATOM_LONG, 0);
        ASSERT_EQ(class_register(nullptr, c), 0);
        auto *x = static_cast<Plain *>(object_alloc(c));

        // This send makes the class remember the entry for "l". Without it, the replacement below
        // would have nothing out of date to trip over.
        object_method(x, sym("l"), 1);
        EXPECT_EQ(g_got, "l:1") << fillers;
        // A failed lookup has to be forgotten as well: "later" is added further down and must then
        // be found.
        EXPECT_EQ(object_method(x, sym("later")), nullptr);

        class_addmethod(c, M(m_long_other), "l", ATOM_LONG, 0);
        object_method(x, sym("l"), 2);
        EXPECT_EQ(g_got, "other:2") << fillers;

        // Enough new methods to move the message list.
        for (int i = 0; i < 40; i++)
            class_addmethod(c, M(m_bang), ("g" + std::to_string(i)).c_str(), 0);
        class_addmethod(c, M(m_long), "later", ATOM_LONG, 0);
        object_method(x, sym("l"), 3);
        EXPECT_EQ(g_got, "other:3") << fillers;
        // "later" runs m_long, whose text begins with "l:" whatever the selector, so "l:4" is
        // right here.
        object_method(x, sym("later"), 4);
        EXPECT_EQ(g_got, "l:4") << fillers;
        atom four = L(5);
        // The typed path must see the replaced method too, not only the word path.
        typedmess(&x->ob, sym("l"), 1, &four);
        EXPECT_EQ(g_got, "other:5") << fillers;

        // Selectors sent in turn are kept side by side; replacing one of
        // them still reaches the new function, and the other stays.
        for (int round = 0; round < 3; round++) {
            object_method(x, sym("l"), 6);
            object_method(x, sym("later"), 7);
        }
        class_addmethod(c, M(m_long_other), "later", ATOM_LONG, 0);
        object_method(x, sym("later"), 8);
        EXPECT_EQ(g_got, "other:8") << fillers;
        // Changing "later" must not bring back the old function of "l", which was replaced by
        // m_long_other earlier.
        object_method(x, sym("l"), 9);
        EXPECT_EQ(g_got, "other:9") << fillers;
        object_free(x);
    }
}
