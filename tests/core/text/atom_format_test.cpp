/*
 * Checks how atoms are built from and stored through format strings, C arrays and text, and how
 * typed arguments reach a method as atoms. The tests turn atoms into short strings such as
 * "L:5|S:five" with describe, so one comparison covers type, value and order. Receiver is the live
 * object they need: its take method copies what arrives into a vector owned by ReceiverFixture and
 * answers through the result atom, and two more methods supply a value and a text. Arrays made by
 * the library are freed by the test, while an array the caller passes in is filled in place.
 */
#include "support/atom_builders.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Goes through a plain function pointer type to reach the generic method type. The cast drops the
// signature, so the type given at registration has to match the function's real parameters.
template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

// Null symbols and objects get marks of their own, so they can be described without being
// followed. Floats are printed with %g, to six significant digits, and a type without a case shows
// its number, as in "?12".
std::string describe(const atom &a) {
    char number[64];
    switch (a.a_type) {
    case ATOM_LONG:
        return "L:" + std::to_string(a.a_w.w_long);
    case ATOM_FLOAT:
        std::snprintf(number, sizeof number, "F:%g", a.a_w.w_float);
        return number;
    case ATOM_SYM:
        return std::string("S:") + (a.a_w.w_sym ? a.a_w.w_sym->name : "(null)");
    case ATOM_OBJ:
        return a.a_w.w_obj ? "O" : "O:null";
    case ATOM_SEMI:
        return ";";
    case ATOM_COMMA:
        return ",";
    default:
        return "?" + std::to_string(a.a_type);
    }
}

// Joins the descriptions with bars. A count of zero or less gives an empty string, and the array
// is not touched.
std::string describe(qlong n, const atom *atoms) {
    std::string out;
    for (qlong i = 0; i < n; i++)
        out += (i ? "|" : "") + describe(atoms[i]);
    return out;
}

using qor::test::F;
using qor::test::L;
using qor::test::TS;
using qor::test::W;

// A receiver that keeps what its typed method got and answers through the
// result atom; it also has a value and a text of its value.
struct Receiver {
    // Stands first so that a pointer to the receiver is also a pointer to its object header, which
    // the allocation and release by object pointer rely on.
    object ob;
    symbol *selector;
    // Points to a vector owned elsewhere. The object's memory comes from object_alloc, which is
    // told only a size and cannot run the constructor that a vector member would need.
    std::vector<atom> *got;
    qlong calls;
    // While this is null, receiver_getvaluetext refuses, and the caller has to fall back on
    // something else.
    const char *valuetext;
};

// The error code travels in the pointer return value. It is an error exactly when no arguments
// came, which gives the tests a way to see whether a method's own error is passed back.
void *receiver_take(Receiver *x, symbol *s, qlong argc, atom *argv, atom *rv) {
    x->selector = s;
    // Copies the atoms, because the argument array belongs to the caller and may be gone after the
    // call.
    x->got->assign(argv, argv + argc);
    x->calls++;
    atom_setlong(rv, argc);
    return reinterpret_cast<void *>(static_cast<intptr_t>(argc == 0 ? QERR_GENERIC : QERR_NONE));
}

// Gives the fixed value 7, seven. If the caller brings no array it makes one for two atoms, which
// the caller then owns.
qerr receiver_getvalueof(Receiver *, qlong *argc, atom **argv) {
    if (!*argc || !*argv)
        *argv = static_cast<atom *>(sysmem_newptr(2 * sizeof(atom)));
    *argc = 2;
    atom_setlong(&(*argv)[0], 7);
    atom_setsym(&(*argv)[1], gensym("seven"));
    return QERR_NONE;
}

// The size handed back counts the terminating null, so a text of 9 characters reports 10. The copy
// belongs to the caller.
qerr receiver_getvaluetext(Receiver *x, qlong *size, char **text) {
    if (!x->valuetext)
        return QERR_GENERIC;
    *size = static_cast<qlong>(std::strlen(x->valuetext)) + 1;
    *text = static_cast<char *>(sysmem_newptr(*size));
    std::memcpy(*text, x->valuetext, static_cast<size_t>(*size));
    return QERR_NONE;
}

qorclass *receiver_class() {
    // The static initialiser runs once, so the class is made and registered a single time however
    // many fixtures are built.
    static qorclass *c = [] {
        qorclass *k =
            class_new("atomformat_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        // This type makes the method receive the selector, the argument array and a result atom.
        // The two registered below it keep their own C signatures and take pointers where this one
        // takes atoms.
        class_addmethod(k, M(receiver_take), "take", ATOM_GIMMEBACK, 0);
        class_addmethod(k, M(receiver_getvalueof), "getvalueof", ATOM_CANT, 0);
        class_addmethod(k, M(receiver_getvaluetext), "getvaluetext", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct ReceiverFixture {
    std::vector<atom> got;
    Receiver *x;
    ReceiverFixture() {
        x = static_cast<Receiver *>(object_alloc(receiver_class()));
        x->got = &got;
    }
    // The destructor body runs before the members are destroyed, so the object is released while
    // the vector it points to still exists.
    ~ReceiverFixture() { object_free(x); }
};

} // namespace

TEST(AtomFormat, SetformatLettersMakeTheirAtoms) {
    ReceiverFixture r;
    atom one = TS("one");
    atom pair[] = {L(5), TS("five")};
    const char chars[] = {'a', static_cast<char>(0xE9)};
    const qlong longs[] = {1LL << 40, -3};
    const long plongs[] = {11};
    const float floats[] = {0.5f};
    const double doubles[] = {0.25, -1.5};
    symbol *syms[] = {gensym("s1"), gensym("s2")};
    const char *texts[] = {"z1", nullptr};
    object *objs[] = {&r.x->ob};

    qor::test::PostCapture cap;
    atom *atoms = nullptr;
    qlong count = 0;
    // Each lower-case letter takes one argument, and blanks in the format are skipped. The
    // arguments are variadic, so nothing converts them to what the letter reads: x needs a full
    // qlong, and the null ones are cast to pointers of the right type.
    ASSERT_EQ(atom_setformat(&count, &atoms, "c l x d f s z z o a a", 'A', -2,
                             static_cast<qlong>(1) << 40, 1.5, 2.5, gensym("sym"), "text",
                             static_cast<const char *>(nullptr), &r.x->ob, &one,
                             static_cast<const atom *>(nullptr)),
              0);
    // A null text becomes the symbol <NULL>, and a null atom pointer becomes the long 0, so each
    // letter still yields its atom.
    EXPECT_EQ(describe(count, atoms), "L:65|L:-2|L:1099511627776|F:1.5|F:2.5|S:sym|S:text|"
                                      "S:<NULL>|O|S:one|L:0");
    EXPECT_EQ(atom_getobj(&atoms[8]), &r.x->ob);
    sysmem_freeptr(atoms);

    atoms = nullptr;
    count = 0;
    // An upper-case letter takes a count and then an array. The nine letters give
    // 2+2+2+1+1+2+2+2+1 = 15 atoms.
    ASSERT_EQ(atom_setformat(&count, &atoms, "ACXLFDSZO", 2, pair, 2, chars, 2, longs, 1, plongs, 1,
                             floats, 2, doubles, 2, syms, 2, texts, 1, objs),
              0);
    // The char 0xE9 comes out as 233, so chars are read as unsigned even where plain char is
    // signed.
    EXPECT_EQ(describe(count, atoms), "L:5|S:five|L:97|L:233|L:1099511627776|L:-3|L:11|F:0.5|"
                                      "F:0.25|F:-1.5|S:s1|S:s2|S:z1|S:<NULL>|O");
    sysmem_freeptr(atoms);
    // The letter L reads the C type long, whose width differs between platforms. The letter still
    // works, but it posts this warning.
    EXPECT_TRUE(cap.contains("atom_setformat: warning! 'L' is ambiguous!"));

    // Negative counts and null arrays give nothing; the letters after them
    // still take their own arguments.
    atoms = nullptr;
    count = 0;
    ASSERT_EQ(
        atom_setformat(&count, &atoms, "AAl", -4, pair, 3, static_cast<const atom *>(nullptr), 9),
        0);
    EXPECT_EQ(describe(count, atoms), "L:9");
    sysmem_freeptr(atoms);
}

TEST(AtomFormat, SetformatKeepsWithinTheCallersArrayAndItsLimits) {
    atom mine[2];
    atom *atoms = mine;
    qlong count = 2;
    // The count goes in as the room in the array and comes out as the number of atoms written. The
    // third letter finds no room and is dropped without an error.
    ASSERT_EQ(atom_setformat(&count, &atoms, "lfs", 1, 2.5, gensym("x")), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(atoms, mine);
    EXPECT_EQ(describe(2, mine), "L:1|F:2.5");

    // A multi-atom letter is cut to the room left.
    std::vector<atom> many(10, L(3));
    count = 2;
    ASSERT_EQ(atom_setformat(&count, &atoms, "A", 10, many.data()), 0);
    EXPECT_EQ(count, 2);

    // A negative count with an array present means no room, so nothing is written and the count
    // becomes 0.
    count = -1;
    ASSERT_EQ(atom_setformat(&count, &atoms, "l", 1), 0);
    EXPECT_EQ(count, 0);

    // 'l' reads a C int: a 64-bit argument keeps its low 32 bits there,
    // while 'x' keeps the whole value.
    atoms = nullptr;
    count = 0;
    // The value is 2 to the power 32 plus 1, so its low 32 bits are 1.
    ASSERT_EQ(atom_setformat(&count, &atoms, "l", static_cast<qlong>(4294967297LL)), 0);
    EXPECT_EQ(describe(count, atoms), "L:1");
    sysmem_freeptr(atoms);
    atoms = nullptr;
    count = 0;
    ASSERT_EQ(atom_setformat(&count, &atoms, "x", static_cast<qlong>(4294967297LL)), 0);
    EXPECT_EQ(describe(count, atoms), "L:4294967297");
    sysmem_freeptr(atoms);

    // Without a caller's array at most 2,048 atoms are made.
    std::vector<atom> lots(3000, L(1));
    // A null array and a count of zero ask the function to make the array, which the test then has
    // to free.
    atoms = nullptr;
    count = 0;
    // The 3,000 atoms are cut to 2,048, which leaves no place for the 5 that the last letter would
    // add.
    ASSERT_EQ(atom_setformat(&count, &atoms, "Al", 3000, lots.data(), 5), 0);
    EXPECT_EQ(count, 2048);
    EXPECT_GE(sysmem_ptrsize(atoms), static_cast<qlong>(2048 * sizeof(atom)));
    sysmem_freeptr(atoms);

    // Nothing made: no array.
    atoms = nullptr;
    count = 0;
    // Blanks and an unknown letter make no atoms, and neither is treated as an error.
    ASSERT_EQ(atom_setformat(&count, &atoms, "  ?", 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(atoms, nullptr);
    // Without a count there is nowhere to read the room or store the result, so the call is
    // refused.
    EXPECT_EQ(atom_setformat(nullptr, &atoms, "l", 1), QERR_BADARG);
}

TEST(AtomFormat, SetformatFetchesParsedTextValuesAndBuffers) {
    ReceiverFixture r;
    atom *atoms = nullptr;
    qlong count = 0;
    // One letter can yield several atoms: the parsed text gives four, the object's value two and
    // the last letter one. They keep the order of the format.
    ASSERT_EQ(atom_setformat(&count, &atoms, "p v l", "a 1 2.5;", &r.x->ob, 3), 0);
    EXPECT_EQ(describe(count, atoms), "S:a|L:1|F:2.5|;|L:7|S:seven|L:3");
    sysmem_freeptr(atoms);

    // Each fetched source gives at most 2,048 atoms.
    std::string text;
    for (int i = 0; i < 3000; i++)
        text += "1 ";
    atoms = nullptr;
    count = 0;
    ASSERT_EQ(atom_setformat(&count, &atoms, "p", text.c_str()), 0);
    EXPECT_EQ(count, 2048);
    sysmem_freeptr(atoms);

    binbuf *b = binbuf_new();
    ASSERT_NE(b, nullptr);
    std::vector<atom> lots(3000, L(4));
    // Puts 3,000 atoms into the buffer, more than one fetch may give.
    binbuf_insq(b, 3000, lots.data(), 1, 0);
    atoms = nullptr;
    count = 0;
    ASSERT_EQ(atom_setformat(&count, &atoms, "b", b), 0);
    EXPECT_EQ(count, 2048);
    EXPECT_EQ(describe(atoms[2047]), "L:4");
    sysmem_freeptr(atoms);

    atom mine[4];
    atoms = mine;
    count = 4;
    // Here the caller's four places are the limit, and cutting the contents to fit still counts as
    // success.
    EXPECT_EQ(atom_setbinbuf(&count, &atoms, b), 0);
    EXPECT_EQ(count, 4);
    freeobject(reinterpret_cast<object *>(b));
}

TEST(AtomFormat, GetformatStoresThroughPointers) {
    ReceiverFixture r;
    atom in[13] = {L(300), F(7.9), L(-4), F(2.5),  TS("s"), TS("text"), {},
                   F(1.5), L(1),   L(2),  TS("a"), TS("b"), L(9)};
    // Fills the place left empty in the initialiser, since the object exists only at run time.
    atom_setobj(&in[6], &r.x->ob);
    char c = 0;
    qlong l = 0, x = 0;
    double d = 0;
    float f = 0;
    symbol *s = nullptr;
    const char *z = nullptr;
    object *o = nullptr;
    atom a{};
    // Each letter uses up one atom and stores it through the matching pointer. The nine letters
    // take the first nine atoms, and the other four stay unread.
    ASSERT_EQ(atom_getformat(13, in, "c l x d s z o f a", &c, &l, &x, &d, &s, &z, &o, &f, &a), 0);
    // Storing 300 in a char keeps its low byte, 300 - 256 = 44.
    EXPECT_EQ(static_cast<unsigned char>(c), 300 % 256);
    // The float 7.9 is cut towards zero, not rounded. The letter l stores a qlong here, although
    // in atom_setformat it reads a C int.
    EXPECT_EQ(l, 7);
    EXPECT_EQ(x, -4);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(s, gensym("s"));
    EXPECT_STREQ(z, "text");
    EXPECT_EQ(o, &r.x->ob);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(describe(a), "L:1");

    // Arrays are cut to the atoms left; null pointers still use their atoms.
    qlong longs[4] = {0, 0, 0, 99};
    const char *texts[2] = {};
    qor::test::PostCapture cap;
    long plong = 0;
    // The first letter uses atoms 0 to 2, the null pointer uses up atom 3 without storing it, and
    // the texts then come from atoms 4 and 5.
    ASSERT_EQ(atom_getformat(13, in, "XlZ", 3, longs, static_cast<qlong *>(nullptr), 2, texts), 0);
    EXPECT_EQ(longs[0], 300);
    EXPECT_EQ(longs[1], 7);
    EXPECT_EQ(longs[2], -4);
    EXPECT_EQ(longs[3], 99);
    EXPECT_STREQ(texts[0], "s");
    EXPECT_STREQ(texts[1], "text");
    // Five texts are asked for but two atoms remain, so two are stored and nothing is left for the
    // second letter.
    ASSERT_EQ(atom_getformat(2, in + 10, "Zl", 5, texts, &l), 0);
    EXPECT_STREQ(texts[0], "a");
    EXPECT_STREQ(texts[1], "b");
    ASSERT_EQ(atom_getformat(1, in + 12, "L", 1, &plong), 0);
    EXPECT_EQ(plong, 9);
    EXPECT_TRUE(cap.contains("atom_getformat: warning! 'L' is ambiguous!"));

    // Processing stops when the atoms run out.
    l = 123;
    ASSERT_EQ(atom_getformat(1, in, "ll", &x, &l), 0);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(l, 123);
    // No atoms, or no atom array, counts as having run out: nothing is stored and the call
    // succeeds.
    EXPECT_EQ(atom_getformat(0, in, "l", &l), 0);
    EXPECT_EQ(atom_getformat(1, nullptr, "l", &l), 0);
}

TEST(AtomFormat, ArrayConversionsConvertWhatFits) {
    const qlong longs[] = {1, 2, 3};
    atom atoms[2];
    // The source has three values and the target two places, so two are converted and the error
    // reports the rest.
    EXPECT_EQ(atom_setlong_array(2, atoms, 3, longs), QERR_GENERIC);
    EXPECT_EQ(describe(2, atoms), "L:1|L:2");
    EXPECT_EQ(atom_setlong_array(2, atoms, 2, longs), 0);
    // A missing target or an empty source is not an error.
    EXPECT_EQ(atom_setlong_array(2, nullptr, 2, longs), 0);
    EXPECT_EQ(atom_setlong_array(2, atoms, 0, longs), 0);

    const char chars[] = {'\x01', '\xff'};
    EXPECT_EQ(atom_setchar_array(2, atoms, 2, chars), 0);
    // The char 0xff becomes 255 and not -1, whether or not plain char is signed.
    EXPECT_EQ(describe(2, atoms), "L:1|L:255");

    atom mixed[] = {F(2.75), L(-3), TS("s")};
    qlong outl[3] = {};
    double outd[3] = {};
    float outf[2] = {};
    symbol *outs[3] = {};
    char outc[3] = {};
    // Fewer atoms than places is fine: two are converted and the third place is left as it was.
    EXPECT_EQ(atom_getlong_array(2, mixed, 3, outl), 0);
    EXPECT_EQ(outl[0], 2);
    EXPECT_EQ(outl[1], -3);
    EXPECT_EQ(atom_getdouble_array(2, mixed, 3, outd), 0);
    EXPECT_EQ(outd[0], 2.75);
    EXPECT_EQ(outd[1], -3.0);
    // Here the atoms outnumber the places, which is the error case. The two that fit are still
    // converted.
    EXPECT_EQ(atom_getfloat_array(3, mixed, 2, outf), QERR_GENERIC);
    EXPECT_EQ(outf[1], -3.0f);
    EXPECT_EQ(atom_getsym_array(3, mixed, 3, outs), 0);
    EXPECT_EQ(outs[2], gensym("s"));
    // An atom that is not a symbol gives the empty symbol and not null.
    EXPECT_EQ(outs[0], gensym(""));
    EXPECT_EQ(atom_getchar_array(2, mixed, 3, outc), 0);
    EXPECT_EQ(outc[0], 2);

    atom huge = F(1e300);
    // The value is beyond the range of a float, and it comes out as infinity without an error.
    EXPECT_EQ(atom_getfloat_array(1, &huge, 1, outf), 0);
    EXPECT_TRUE(std::isinf(outf[0]));
}

TEST(AtomFormat, GettextCases) {
    ReceiverFixture r;
    atom obj{};
    atom_setobj(&obj, &r.x->ob);
    // A zeroed object that the class system did not make. It must be recognised and written as a
    // placeholder, not called.
    object bogus{};
    atom bad{};
    atom_setobj(&bad, &bogus);
    // A precision of -1 leaves the number of decimals to the flags, while zero or more overrides
    // them: with the low-precision flag, one third gives 0.33, but with precision 4 it gives
    // 0.3333. A null text marks the one case whose length alone is checked.
    struct Case {
        std::vector<atom> atoms;
        qlong flags;
        qlong precision;
        const char *text;
    } cases[] = {
        {{TS("a b"), L(3), W(ATOM_COMMA, 0), F(0.5)}, 0, -1, "\"a b\" 3, 0.5"},
        {{TS("a b"), L(3)}, GETTEXT_COMMA_SEP, -1, "\"a b\", 3"},
        {{F(100.0)}, 0, 0, "100"},
        {{F(100.0)}, 0, 2, "100."},
        {{F(100.0)}, GETTEXT_KEEP_ZEROS, 2, "100.00"},
        {{F(1.0 / 3)}, 0, -1, "0.333333"},
        {{F(1.0 / 3)}, GETTEXT_PRECISION_HI, -1, "0.333333333333"},
        {{F(1.0 / 3)}, GETTEXT_PRECISION_LO, -1, "0.33"},
        {{F(1.0 / 3)}, GETTEXT_PRECISION_LO, 4, "0.3333"},
        {{F(0.5)}, GETTEXT_KEEP_ZEROS, 100000, nullptr}, // 256 decimals at most
        {{TS("x;y")}, 0, -1, "x\\;y"},
        {{TS("x;y")}, GETTEXT_NO_QUOTES, -1, "x;y"},
        {{TS("$a,\"b\\")}, 0, -1, "\\$a\\,\\\"b\\\\"},
        {{TS("$a,\"b\\")}, GETTEXT_NO_BACKSLASHES, -1, "$a,\"b\\"},
        {{TS("q \"x\"")}, 0, -1, "\"q \\\"x\\\"\""},
        {{TS("q \"x\"")}, GETTEXT_NO_BACKSLASHES, -1, "\"q \"x\"\""},
        {{TS("plain")}, GETTEXT_ALWAYS_QUOTE, -1, "\"plain\""},
        {{TS("plain")}, GETTEXT_ALWAYS_QUOTE | GETTEXT_NO_QUOTES, -1, "plain"},
        {{TS("1-foo", ATOM_DOLLSYM)}, 0, -1, "$1-foo"},
        {{TS("1-foo", ATOM_DOLLSYM)}, GETTEXT_ALWAYS_QUOTE, -1, "\"$1-foo\""},
        {{W(ATOM_DOLLAR, 2), W(ATOM_SEMI, 0), L(-7)}, 0, -1, "$2 ; -7"},
        {{W(ATOM_SYM, 0)}, 0, -1, "<unknown>"},
        {{W(ATOM_GIMME, 0)}, 0, -1, "<unknown>"},
        {{obj}, 0, -1, "atomformat_receiver"},
        {{bad, W(ATOM_OBJ, 0)}, 0, -1, "<nogood_object> <nogood_object>"},
    };
    for (const Case &c : cases) {
        char *text = nullptr;
        qlong size = 0;
        ASSERT_EQ(atom_gettext_precision(static_cast<qlong>(c.atoms.size()), c.atoms.data(), &size,
                                         &text, c.flags, c.precision),
                  0);
        if (c.text) {
            EXPECT_STREQ(text, c.text);
            // The reported size includes the terminating null.
            EXPECT_EQ(size, static_cast<qlong>(std::strlen(c.text)) + 1);
        } else {
            // The text is "0." followed by 256 decimals, although 100,000 were asked for.
            EXPECT_EQ(std::strlen(text), 2u + 256u);
        }
        sysmem_freeptr(text);
    }

    // With a value text available the object is written as that text. In the cases above
    // getvaluetext refused, and the class name was written instead.
    r.x->valuetext = "its value";
    char *text = nullptr;
    qlong size = 0;
    ASSERT_EQ(atom_gettext(1, &obj, &size, &text, 0), 0);
    EXPECT_STREQ(text, "its value");
    sysmem_freeptr(text);
}

TEST(AtomFormat, GettextOutputRules) {
    atom atoms[] = {TS("abc"), L(12345)};
    // The full text "abc 12345" needs ten bytes. Six hold "abc 1" and the null, so the number is
    // cut in the middle.
    char buffer[6];
    char *text = buffer;
    qlong size = sizeof buffer;
    ASSERT_EQ(atom_gettext(2, atoms, &size, &text, 0), 0);
    EXPECT_EQ(text, buffer);
    EXPECT_STREQ(buffer, "abc 1");
    EXPECT_EQ(size, 6);

    text = nullptr;
    size = 0;
    // With no atoms an empty string is still allocated and must be freed, yet the size is 0 and
    // does not count the null.
    ASSERT_EQ(atom_gettext(0, atoms, &size, &text, 0), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(size, 0);
    sysmem_freeptr(text);

    EXPECT_EQ(atom_gettext(-1, atoms, &size, &text, 0), QERR_GENERIC);
    EXPECT_EQ(atom_gettext(1, nullptr, &size, &text, 0), QERR_GENERIC);
    EXPECT_EQ(atom_gettext(1, atoms, nullptr, &text, 0), QERR_GENERIC);
}

// Atoms written by atom_gettext and parsed again come back as they were
// for every symbol that does not look like a number.
TEST(AtomFormat, GettextAndSetparseRoundTrip) {
    // Most of these texts hold characters the parser would otherwise act on, such as a blank, a
    // semicolon, a comma, a quote or a backslash. The symbol "$1" must come back as a symbol and
    // not as the dollar argument that the last atom shows.
    atom atoms[] = {TS("set"),
                    L(-12),
                    F(0.25),
                    TS("a b"),
                    TS("x;y,z"),
                    TS("q\"uote"),
                    TS("$1"),
                    W(ATOM_SEMI, 0),
                    TS("back\\slash"),
                    W(ATOM_COMMA, 0),
                    TS("1-x", ATOM_DOLLSYM),
                    W(ATOM_DOLLAR, 3)};
    const qlong n = sizeof atoms / sizeof atoms[0];
    {
        char *text = nullptr;
        qlong size = 0;
        ASSERT_EQ(atom_gettext(n, atoms, &size, &text, 0), 0);
        atom *back = nullptr;
        qlong count = 0;
        ASSERT_EQ(atom_setparse(&count, &back, text), 0);
        EXPECT_EQ(describe(count, back), describe(n, atoms)) << text;
        // Compares the raw 64-bit values, because describe shows no value for dollar atoms and
        // rounds floats. Symbols are interned, so equal texts mean equal pointers. The second
        // bound keeps the loop inside the original array if the counts differ.
        for (qlong i = 0; i < count && i < n; i++)
            EXPECT_EQ(back[i].a_w.w_long, atoms[i].a_w.w_long) << text << " atom " << i;
        sysmem_freeptr(back);
        sysmem_freeptr(text);
    }
}

TEST(AtomFormat, SetparseArrays) {
    atom mine[2];
    atom *atoms = mine;
    qlong count = 2;
    // The third word has no place in the array of two, and it is dropped without an error.
    ASSERT_EQ(atom_setparse(&count, &atoms, "a b c"), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(describe(2, mine), "S:a|S:b");

    atoms = nullptr;
    count = 0;
    ASSERT_EQ(atom_setparse(&count, &atoms, "  "), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(atoms, nullptr);
    ASSERT_EQ(atom_setparse(&count, &atoms, nullptr), 0);
    EXPECT_EQ(count, 0);
    // A null count succeeds here, whereas atom_setformat refuses it.
    EXPECT_EQ(atom_setparse(nullptr, &atoms, "a"), 0);

    // The array pointer and count are still null and zero from the calls above, so a new array is
    // made. The comma splits off from the 1 as an atom of its own.
    ASSERT_EQ(atom_setparse(&count, &atoms, "1, \"x y\" $2"), 0);
    EXPECT_EQ(count, 4);
    // The new array is sized to the parsed atoms exactly.
    EXPECT_EQ(sysmem_ptrsize(atoms), static_cast<qlong>(4 * sizeof(atom)));
    EXPECT_EQ(describe(count, atoms), "L:1|,|S:x y|?12");
    sysmem_freeptr(atoms);
}

TEST(AtomFormat, TypedSendersAndDirectCalls) {
    ReceiverFixture r;
    symbol *take = gensym("take");
    atom rv{};

    // Pairs a call, kept as a closure so it runs later in the loop, with the atoms the receiver
    // should get.
    struct Send {
        const char *what;
        std::function<qerr()> send;
        const char *atoms;
    };
    const qlong longs[] = {4, 5};
    const float floats[] = {0.5f};
    const double doubles[] = {1.25, 2.5};
    symbol *syms[] = {gensym("s")};
    object *objs[] = {&r.x->ob};
    const char chars[] = {'a'};
    void *x = r.x;
    // The call_method functions take this function pointer directly, whereas the object_method
    // functions find the method by its selector.
    method fn = M(receiver_take);
    // The objval entries fetch the value of the object passed and send that value, so the receiver
    // gets 7 and seven and not the object. Here the same object plays both parts.
    Send sends[] = {
        {"char", [&] { return object_method_char(x, take, 'a', &rv); }, "L:97"},
        {"long", [&] { return object_method_long(x, take, 1LL << 40, &rv); }, "L:1099511627776"},
        {"float", [&] { return object_method_float(x, take, 0.5f, &rv); }, "F:0.5"},
        {"double", [&] { return object_method_double(x, take, 0.1, &rv); }, "F:0.1"},
        {"sym", [&] { return object_method_sym(x, take, gensym("s"), &rv); }, "S:s"},
        {"obj", [&] { return object_method_obj(x, take, &r.x->ob, &rv); }, "O"},
        {"char_array", [&] { return object_method_char_array(x, take, 1, chars, &rv); }, "L:97"},
        {"long_array", [&] { return object_method_long_array(x, take, 2, longs, &rv); }, "L:4|L:5"},
        {"float_array", [&] { return object_method_float_array(x, take, 1, floats, &rv); },
         "F:0.5"},
        {"double_array", [&] { return object_method_double_array(x, take, 2, doubles, &rv); },
         "F:1.25|F:2.5"},
        {"sym_array", [&] { return object_method_sym_array(x, take, 1, syms, &rv); }, "S:s"},
        {"obj_array", [&] { return object_method_obj_array(x, take, 1, objs, &rv); }, "O"},
        {"parse", [&] { return object_method_parse(x, take, "a 1", &rv); }, "S:a|L:1"},
        {"objval", [&] { return object_method_objval(x, take, &r.x->ob, &rv); }, "L:7|S:seven"},
        {"format", [&] { return object_method_format(x, take, &rv, "ls", 3, gensym("z")); },
         "L:3|S:z"},
        {"call long", [&] { return call_method_long(fn, x, take, 6, &rv); }, "L:6"},
        {"call double", [&] { return call_method_double(fn, x, take, 0.5, &rv); }, "F:0.5"},
        {"call sym", [&] { return call_method_sym(fn, x, take, gensym("s"), &rv); }, "S:s"},
        {"call long_array", [&] { return call_method_long_array(fn, x, take, 2, longs, &rv); },
         "L:4|L:5"},
        {"call parse", [&] { return call_method_parse(fn, x, take, "b;", &rv); }, "S:b|;"},
        {"call objval", [&] { return call_method_objval(fn, x, take, &r.x->ob, &rv); },
         "L:7|S:seven"},
        {"call format", [&] { return call_method_format(fn, x, take, &rv, "f", 2.0); }, "F:2"},
    };
    for (const Send &s : sends) {
        // Clears the results of the previous entry, so a call that delivered nothing cannot pass
        // on old data.
        r.got.clear();
        rv = atom{};
        EXPECT_EQ(s.send(), 0) << s.what;
        EXPECT_EQ(describe(static_cast<qlong>(r.got.size()), r.got.data()), s.atoms) << s.what;
        EXPECT_EQ(r.x->selector, take) << s.what;
        // The receiver answers with its argument count, so this shows that the result atom reaches
        // the caller through each kind of call.
        EXPECT_EQ(describe(rv), "L:" + std::to_string(r.got.size())) << s.what;
    }

    // Arrays longer than the stack scratch arrive whole.
    std::vector<qlong> many(5000);
    for (size_t i = 0; i < many.size(); i++)
        many[i] = static_cast<qlong>(i);
    ASSERT_EQ(object_method_long_array(x, take, 5000, many.data(), &rv), 0);
    ASSERT_EQ(r.got.size(), 5000u);
    EXPECT_EQ(describe(r.got[4999]), "L:4999");
    ASSERT_EQ(call_method_long_array(fn, x, take, 5000, many.data(), &rv), 0);
    EXPECT_EQ(r.got.size(), 5000u);

    // The method's own error comes back.
    EXPECT_EQ(object_method_parse(x, take, "", &rv), QERR_GENERIC);

    // A missing function: -2, nothing called.
    qlong calls = r.x->calls;
    EXPECT_EQ(call_method_long(nullptr, x, take, 1, &rv), QERR_BADARG);
    EXPECT_EQ(call_method_typed(nullptr, x, take, 0, nullptr, &rv), QERR_BADARG);
    EXPECT_EQ(call_method_parse(nullptr, x, take, "a b", &rv), QERR_BADARG);
    EXPECT_EQ(call_method_format(nullptr, x, take, &rv, "l", 1), QERR_BADARG);
    // The receiver counts its calls, so an unchanged count shows that none of the refused calls
    // reached it.
    EXPECT_EQ(r.x->calls, calls);
}
