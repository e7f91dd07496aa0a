// Message buffers and atom buffers: the storage and its growth rule,
// inserting, editing and deleting, reading back, the text form both ways,
// and the atom-buffer operations of box text.
#include "core/text/binbuf_internal.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "tests/core/binbuf_fixtures.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::S;

using qor::test::PostCapture;

using qor::test::BinbufPtr;

BinbufPtr make_binbuf() { return BinbufPtr(binbuf_new()); }

// Builds an atom straight from a type code and a raw value word. The default word 0 suits the
// separators, which carry no value.
atom typed(int type, qlong w = 0) { return qor::test::W(static_cast<int16_t>(type), w); }
// The symbol text is given without its leading dollar sign: DS("1-foo") stands for $1-foo.
atom DS(const char *t) { return qor::test::TS(t, ATOM_DOLLSYM); }
const atom SEMI = typed(ATOM_SEMI);
const atom COMMA = typed(ATOM_COMMA);

// Atoms as short readable tokens: 1, 2.5f, sym, s:$sym, ;, ",", $1, $$1-x.
std::string token(const atom &a) {
    switch (a.a_type) {
    case ATOM_LONG:
        return std::to_string(a.a_w.w_long);
    case ATOM_FLOAT: {
        char t[64];
        // The trailing f keeps floats apart from longs, since %g drops the point: the float 2
        // prints as 2f and the long 2 as 2.
        snprintf(t, sizeof t, "%gf", a.a_w.w_float);
        return t;
    }
    case ATOM_SYM: // "s:" tells a symbol "$1" from the argument $1
        return std::string(a.a_w.w_sym->name[0] == '$' ? "s:" : "") + a.a_w.w_sym->name;
    case ATOM_SEMI:
        return ";";
    case ATOM_COMMA:
        return ",";
    case ATOM_DOLLAR:
        return "$" + std::to_string(a.a_w.w_long);
    case ATOM_DOLLSYM:
        // The stored name has no dollar sign of its own, so both are added here. The doubled sign
        // keeps $$1 (a symbol that begins with an argument) apart from $1 (the argument itself).
        return std::string("$$") + a.a_w.w_sym->name;
    case ATOM_OBJ:
        return "<obj>";
    default:
        // An unexpected type still yields a token, so a stray atom shows up in a failed comparison
        // instead of vanishing.
        return "?" + std::to_string(a.a_type);
    }
}

std::string tokens(const atom *atoms, qlong n) {
    std::string out;
    for (qlong i = 0; i < n; ++i)
        out += (i ? " " : "") + token(atoms[i]);
    return out;
}

// Reads from position (0, 0) until binbuf_getatom returns nonzero. The type index and the value
// offset have to travel together, because separators advance the first without the second.
std::vector<atom> contents(binbuf *b) {
    std::vector<atom> out;
    qlong ti = 0, vo = 0;
    atom a;
    while (binbuf_getatom(b, &ti, &vo, &a) == 0)
        out.push_back(a);
    return out;
}

std::string tokens(binbuf *b) {
    auto v = contents(b);
    return tokens(v.data(), qlong(v.size()));
}

// Text through a handle, as the text functions take it.
struct Text {
    // Owned by this object and sized to the exact byte count with no terminator, so the text
    // functions must rely on the length they are given.
    handle h;
    explicit Text(const std::string &s = "") : h(sysmem_newhandle(qlong(s.size()))) {
        if (!s.empty())
            memcpy(*h, s.data(), s.size());
    }
    ~Text() { sysmem_freehandle(h); }
    qlong size() const { return sysmem_handlesize(h); }
    // Built from the handle's size rather than up to a zero byte, so embedded zeros and a wrong
    // length both stay visible.
    std::string str() const { return std::string(*h, size_t(size())); }
};

std::string totext(binbuf *b) {
    Text out;
    // Starts at a value no text can have, so a call that fails to report its size is noticed. The
    // reported size must also equal the handle's, which means the call has to resize the handle to
    // fit.
    qlong size = -1;
    EXPECT_EQ(binbuf_totext(b, out.h, &size), 0);
    EXPECT_EQ(size, out.size());
    return out.str();
}

BinbufPtr from_text(const std::string &s) {
    BinbufPtr b = make_binbuf();
    // This handle is freed on return, before the caller reads any atom, so the buffer's contents
    // must not depend on it.
    Text t(s);
    EXPECT_EQ(binbuf_text(b.get(), t.h, t.size()), 0);
    return b;
}

TEST(Binbuf, ANewBufferIsEmptyWithItsInitialStorage) {
    BinbufPtr b = make_binbuf();
    ASSERT_TRUE(b);
    EXPECT_EQ(binbuf_countatoms(b.get()), 0);
    // The storage starts with a type area of 8 bytes, one per atom, closed by a zero byte. Value
    // words of 8 bytes follow it, and there are none yet, so b_used equals b_typearea.
    EXPECT_EQ(b->b_typearea, 8);
    EXPECT_EQ(b->b_used, 8);
    EXPECT_EQ(sysmem_handlesize(b->b_storage), 8);
    EXPECT_EQ((*b->b_storage)[0], 0);
    qlong ti = 0, vo = 0;
    // Preloaded with a long to show that reading at the end overwrites the atom with ATOM_NONE.
    // The position must stay where it was.
    atom a = L(5);
    EXPECT_EQ(binbuf_getatom(b.get(), &ti, &vo, &a), 1);
    EXPECT_EQ(a.a_type, ATOM_NONE);
    EXPECT_EQ(ti, 0);
    EXPECT_EQ(vo, 0);
    EXPECT_EQ(object_classname(b.get()), gensym("binbuf"));
}

// The area must hold one byte per atom plus the terminator, rounded up to a multiple of 8. With
// grow set, a quarter of that, rounded down to a multiple of 8, is added. For 24 atoms, 25 rounds
// up to 32, and the quarter of 8 makes 40; without grow it stays 32.
TEST(Binbuf, TheTypeAreaGrowsByTheRule) {
    struct Case {
        qlong atoms;
        qlong grow;
        qlong typearea;
    } cases[] = {
        {7, 1, 8},   // the terminator still fits
        {8, 1, 16},  // 16 / 4 rounds down to no headroom
        {8, 0, 16},  //
        {24, 1, 40}, // 32 plus a quarter
        {24, 0, 32}, //
        {40, 1, 56}, // 48 + 8
    };
    for (const Case &c : cases) {
        BinbufPtr b = make_binbuf();
        std::vector<atom> atoms;
        // Each fifth atom is a semicolon, which takes a type byte but no value word.
        for (qlong i = 0; i < c.atoms; ++i)
            atoms.push_back(i % 5 == 4 ? SEMI : L(i));
        ASSERT_EQ(binbuf_insq(b.get(), c.atoms, atoms.data(), c.grow, 0), 0);
        EXPECT_EQ(b->b_typearea, c.typearea) << c.atoms << " atoms, grow " << c.grow;
        // Leaves out the semicolons: 24 atoms include 24 / 5 = 4 of them, so 20 values take 160
        // bytes.
        const qlong values = 8 * (c.atoms - c.atoms / 5);
        EXPECT_EQ(b->b_used, c.typearea + values);
        EXPECT_EQ(sysmem_handlesize(b->b_storage), b->b_used);
        EXPECT_EQ(tokens(b.get()), tokens(atoms.data(), c.atoms));
    }
}

TEST(Binbuf, AppendsOneAtATimeMoveTheValuesAlongWithTheTypeArea) {
    BinbufPtr b = make_binbuf();
    std::vector<atom> all;
    for (qlong i = 0; i < 300; ++i) {
        // Mixes atoms with and without value words, so the type index and value offset drift
        // apart. When the type area grows, the values behind it must shift by the same amount or
        // later reads return the wrong words.
        atom a = i % 7 == 0 ? COMMA : i % 3 == 0 ? S("x") : i % 2 ? F(i + 0.5) : L(-i);
        all.push_back(a);
        ASSERT_EQ(binbuf_insq(b.get(), 1, &a, 1, 0), 0);
    }
    EXPECT_EQ(binbuf_countatoms(b.get()), 300);
    EXPECT_EQ(tokens(b.get()), tokens(all.data(), 300));
}

TEST(Binbuf, TheSizeCheckKeepsALargerHandle) {
    BinbufPtr b = make_binbuf();
    ASSERT_EQ(sysmem_resizehandle(b->b_storage, 4096), 0);
    atom a[3] = {L(1), L(2), SEMI};
    // The last argument is the size check: with 1, a handle that is already large enough keeps its
    // size, while the 0 used further down trims it to exactly b_used.
    ASSERT_EQ(binbuf_insq(b.get(), 3, a, 1, 1), 0);
    EXPECT_EQ(sysmem_handlesize(b->b_storage), 4096);
    // Three types and the terminator fit in 8 bytes, and the two longs take 16; the semicolon adds
    // nothing.
    EXPECT_EQ(b->b_used, 8 + 16);
    ASSERT_EQ(binbuf_insq(b.get(), 3, a, 1, 0), 0);
    EXPECT_EQ(sysmem_handlesize(b->b_storage), b->b_used);
    EXPECT_EQ(tokens(b.get()), "1 2 ; 1 2 ;");
}

TEST(Binbuf, AtomsOfTypesABufferCannotHoldAreLeftOut) {
    PostCapture cap;
    BinbufPtr b = make_binbuf();
    atom a[4] = {L(1), typed(ATOM_NONE), typed(ATOM_DEFLONG, 3), L(2)};
    // The call still reports success: the two unstorable atoms are skipped with one post each, and
    // the atoms around them are kept in order.
    EXPECT_EQ(binbuf_insq(b.get(), 4, a, 1, 0), 0);
    EXPECT_EQ(tokens(b.get()), "1 2");
    EXPECT_EQ(cap.count("can't be stored", POST_KIND_BUG), 2u);
}

TEST(Binbuf, InsertAddsASemicolonAndKeepsAtMost4096Atoms) {
    PostCapture cap;
    BinbufPtr b = make_binbuf();
    atom msg[2] = {S("foo"), L(1)};
    binbuf_insert(b.get(), nullptr, 2, msg);
    // Inserting no atoms must not leave a lone semicolon behind.
    binbuf_insert(b.get(), nullptr, 0, msg);
    EXPECT_EQ(tokens(b.get()), "foo 1 ;");
    EXPECT_FALSE(cap.contains("message too long"));

    std::vector<atom> big(5000, L(7));
    binbuf_insert(b.get(), nullptr, 5000, big.data());
    EXPECT_TRUE(cap.contains("message too long", POST_KIND_WARNING));
    auto all = contents(b.get());
    // The three atoms already present, the 4096 that are kept, and the closing semicolon, which
    // comes on top of the limit.
    ASSERT_EQ(all.size(), 3u + 4096u + 1u);
    EXPECT_EQ(all.back().a_type, ATOM_SEMI);
    EXPECT_EQ(all[all.size() - 2].a_w.w_long, 7);
}

// A # and one digit becomes an argument, and further text that does not start with a digit makes
// it a dollar symbol; #12 stays a symbol. The change is made in the caller's own atoms, so an
// array passed here cannot be assumed unchanged afterwards.
TEST(Binbuf, InsertRetypesPoundSymbolsInTheCallersArray) {
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"#1", "$1"}, {"#0", "$0"}, {"#1-foo", "$$1-foo"}, {"#9x", "$$9x"}, {"#12", "#12"},
        {"#a", "#a"}, {"#", "#"},   {"a\\;b", "a\\;b"},    {"$1", "s:$1"}, // the pound rule leaves
                                                                           // "$" alone
    };
    for (const Case &c : cases) {
        BinbufPtr b = make_binbuf();
        atom a = S(c.text);
        binbuf_insert(b.get(), nullptr, 1, &a);
        EXPECT_EQ(token(a), c.expected) << c.text;
        EXPECT_EQ(tokens(b.get()), std::string(c.expected) + " ;") << c.text;
    }
}

// Unlike insert, this rule works on $ and turns separator text into real separators, with anything
// after a leading semicolon dropped. It also removes backslash escapes. No closing semicolon is
// added.
TEST(Binbuf, SetAndAppendRetypeByTheEditingRule) {
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"$1", "$1"},       {"$12", "s:$12"}, {"$1x", "$$1x"}, {"$10", "$$10"}, {"$0", "s:$0"},
        {"$", "s:$"},       {";", ";"},       {";rest", ";"},  {",", ","},      {"a\\;b", "a;b"},
        {"a\\\\b", "a\\b"}, {"#1", "#1"}, // the editing rule leaves "#" alone
    };
    for (const Case &c : cases) {
        BinbufPtr b = make_binbuf();
        atom a = S(c.text);
        EXPECT_EQ(binbuf_set(b.get(), nullptr, 1, &a), 0);
        EXPECT_EQ(tokens(b.get()), c.expected) << c.text;
    }

    BinbufPtr b = make_binbuf();
    atom first[2] = {S("set"), L(1)};
    atom second[3] = {S(","), S("bang"), S(";")};
    binbuf_set(b.get(), nullptr, 2, first);
    binbuf_append(b.get(), nullptr, 3, second);
    EXPECT_EQ(tokens(b.get()), "set 1 , bang ;");
    // A second set replaces everything, including what append added.
    binbuf_set(b.get(), nullptr, 2, first);
    EXPECT_EQ(tokens(b.get()), "set 1");
}

TEST(Binbuf, SetAndAppendAreItsMessages) {
    BinbufPtr b = make_binbuf();
    atom args[2] = {S("foo"), L(3)};
    // Goes through message dispatch rather than a direct call, so it fails if the class does not
    // answer to these names. The append passes only the first argument, hence the single foo at
    // the end.
    typedmess(reinterpret_cast<object *>(b.get()), gensym("set"), 2, args);
    typedmess(reinterpret_cast<object *>(b.get()), gensym("append"), 1, args);
    EXPECT_EQ(tokens(b.get()), "foo 3 foo");
}

TEST(Binbuf, InshandleAppendsLongsFromAHandle) {
    BinbufPtr b = make_binbuf();
    handle h = sysmem_newhandle(300 * 8);
    for (qlong i = 0; i < 300; ++i)
        memcpy(*h + i * 8, &i, 8);
    // The count is in longs, not bytes: 300 for a handle of 2400 bytes.
    binbuf_inshandle(b.get(), h, 300);
    auto all = contents(b.get());
    ASSERT_EQ(all.size(), 300u);
    EXPECT_EQ(all[299].a_w.w_long, 299);
    // A count beyond the handle's words reads only what is there.
    binbuf_clear(b.get());
    binbuf_inshandle(b.get(), h, 1000);
    EXPECT_EQ(binbuf_countatoms(b.get()), 300);
    sysmem_freehandle(h);
}

// The read position after `n` atoms.
void position_after(binbuf *b, qlong n, qlong &ti, qlong &vo) {
    // Positions are found by reading, because the value offset depends on how many separators come
    // before it and cannot be computed from the atom count alone.
    ti = vo = 0;
    atom a;
    for (qlong i = 0; i < n; ++i)
        ASSERT_EQ(binbuf_getatom(b, &ti, &vo, &a), 0);
}

TEST(Binbuf, DeleteRemovesTheAtomsBetweenTwoPositions) {
    BinbufPtr b = make_binbuf();
    atom a[9] = {S("a"), L(1), SEMI, S("b"), F(2.5), COMMA, L(3), SEMI, S("c")};
    binbuf_insq(b.get(), 9, a, 1, 0);
    const qlong area = b->b_typearea;
    qlong t0, v0, t1, v1;
    position_after(b.get(), 2, t0, v0);
    position_after(b.get(), 7, t1, v1);
    // Removes atoms 2 to 6, the end position being exclusive. That is five type bytes but only
    // three value words, since the semicolon and the comma have none.
    binbuf_delete(b.get(), t0, t1, v0, v1);
    EXPECT_EQ(tokens(b.get()), "a 1 ; c");
    // Only an even number of type bytes is given back, so the area shrinks from 16 to 12 and the
    // values no longer start at a multiple of 8.
    EXPECT_EQ(b->b_typearea, area - 4); // five atoms rounded down to even
    EXPECT_EQ(b->b_used, sysmem_handlesize(b->b_storage));

    // One more: an odd count of one shrinks nothing.
    position_after(b.get(), 2, t0, v0);
    position_after(b.get(), 3, t1, v1);
    // Here the removed atom is a semicolon, so both value offsets are equal and no value bytes
    // move out.
    binbuf_delete(b.get(), t0, t1, v0, v1);
    EXPECT_EQ(tokens(b.get()), "a 1 c");
    EXPECT_EQ(b->b_typearea, area - 4);

    // Unaligned value words still read back and take appends.
    atom more[2] = {F(-1.25), S("d")};
    binbuf_insq(b.get(), 2, more, 1, 0);
    EXPECT_EQ(tokens(b.get()), "a 1 c -1.25f d");

    position_after(b.get(), 5, t1, v1);
    binbuf_delete(b.get(), 0, t1, 0, v1);
    EXPECT_EQ(binbuf_countatoms(b.get()), 0);
    // Deleting everything must leave the terminator at the front, or the next read would run into
    // stale types.
    EXPECT_EQ((*b->b_storage)[0], 0);
    EXPECT_GE(b->b_used, 8);
}

TEST(Binbuf, DeleteIgnoresPositionsOutsideTheBuffer) {
    BinbufPtr b = make_binbuf();
    atom a[2] = {L(1), L(2)};
    binbuf_insq(b.get(), 2, a, 1, 0);
    // The buffer holds two atoms and 16 bytes of values. The three calls try an end past the
    // atoms, a reversed range, and a valid type range whose value end lies too far out; each must
    // leave the contents alone.
    binbuf_delete(b.get(), 0, 5, 0, 40);
    binbuf_delete(b.get(), 1, 0, 8, 0);
    binbuf_delete(b.get(), 0, 1, 0, 100);
    EXPECT_EQ(tokens(b.get()), "1 2");
}

// The handle is far larger than its contents, so the end of the values has to come from b_used and
// not from the handle's size. The append after the delete shows whether the two still agree: 5
// must land directly behind 4.
TEST(Binbuf, DeleteAfterAPreSizedReadKeepsTheValuesInStep) {
    BinbufPtr b = make_binbuf();
    sysmem_resizehandle(b->b_storage, 4096);
    atom a[4] = {L(1), L(2), L(3), L(4)};
    binbuf_insq(b.get(), 4, a, 1, 1);
    qlong t0, v0, t1, v1;
    position_after(b.get(), 1, t0, v0);
    position_after(b.get(), 2, t1, v1);
    binbuf_delete(b.get(), t0, t1, v0, v1);
    atom five = L(5);
    binbuf_insq(b.get(), 1, &five, 1, 0);
    EXPECT_EQ(tokens(b.get()), "1 3 4 5");
}

TEST(Binbuf, TypedReadersConsumeOneAtom) {
    BinbufPtr b = make_binbuf();
    atom a[4] = {L(0x100000005LL), SEMI, S("x"), L(1)};
    binbuf_insq(b.get(), 4, a, 1, 0);
    qlong ti = 0, vo = 0;
    int32_t v = 0;
    EXPECT_EQ(binbuf_getint32(b.get(), &ti, &vo, &v), 0);
    // Only the low 32 bits are kept: 0x100000005 gives 5.
    EXPECT_EQ(v, 5);
    EXPECT_EQ(binbuf_getint32(b.get(), &ti, &vo, &v), 1); // the semicolon, consumed
    EXPECT_EQ(binbuf_getsemi(b.get(), &ti, &vo), 1);      // "x", consumed
    EXPECT_EQ(binbuf_getsemi(b.get(), &ti, &vo), 1);      // 1
    EXPECT_EQ(binbuf_getsemi(b.get(), &ti, &vo), 1);      // the end
    // Failed reads advance past the atom they reject, so four atoms leave the index at 4; the read
    // at the end does not move it further.
    EXPECT_EQ(ti, 4);
}

TEST(BinbufText, TextToAtomsReplacingOrAdding) {
    BinbufPtr b = from_text("a, b; c");
    EXPECT_EQ(tokens(b.get()), "a , b ; c");
    auto all = contents(b.get());
    EXPECT_EQ(all[1].a_type, ATOM_COMMA);
    EXPECT_EQ(all[3].a_type, ATOM_SEMI);

    Text t("a, b; c");
    EXPECT_EQ(binbuf_addtext(b.get(), t.h, t.size()), 0);
    all = contents(b.get());
    // Five atoms from the first text and five from the second. The types are checked one by one
    // because token() prints a comma symbol and a comma separator alike: binbuf_text makes
    // separators, binbuf_addtext makes plain symbols.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[6].a_type, ATOM_SYM);
    EXPECT_EQ(all[6].a_w.w_sym, gensym(","));
    EXPECT_EQ(all[8].a_w.w_sym, gensym(";"));

    // The length argument limits what is read, whatever the handle holds.
    EXPECT_EQ(binbuf_text(b.get(), t.h, 1), 0); // only "a"
    EXPECT_EQ(tokens(b.get()), "a");
    EXPECT_EQ(binbuf_text(b.get(), t.h, 0), 0);
    EXPECT_EQ(binbuf_countatoms(b.get()), 0);
}

TEST(BinbufText, AtomsToTextJoinPiecesByTheRule) {
    BinbufPtr b = make_binbuf();
    atom a[6] = {S("set"), L(1), SEMI, S("bang"), COMMA, L(2)};
    binbuf_insq(b.get(), 6, a, 1, 0);
    // No blank goes before a separator; a semicolon is followed by a carriage return and a comma
    // by a blank.
    EXPECT_EQ(totext(b.get()), "set 1;\rbang, 2");

    // Each text must read back as the same kind of atom where it can. A whole float keeps its
    // point (3.), the symbol 12 is quoted so it does not turn into a long, and a literal semicolon
    // or leading dollar sign is escaped.
    struct Case {
        atom a;
        const char *text;
    } cases[] = {
        {L(-12), "-12"},
        {F(2.999999), "3."},
        {F(0.5), "0.5"},
        {F(12.345679), "12.345679"},
        {S("x y"), "\"x y\""},
        {S("12"), "\"12\""},
        {S("a;b"), "a\\;b"},
        {S("$1"), "\\$1"},
        {typed(ATOM_DOLLAR, 3), "$3"},
        {DS("1-foo"), "$1-foo"},
        {DS("1;x"), "$1\\;x"},
        {typed(ATOM_OBJ), "()"},
    };
    for (const Case &c : cases) {
        binbuf_clear(b.get());
        binbuf_insq(b.get(), 1, &c.a, 1, 0);
        EXPECT_EQ(totext(b.get()), c.text);
    }
    atom self{};
    // An atom that points to an object is written as its class name in parentheses; the null
    // object in the table gives empty ones.
    atom_setobj(&self, b.get());
    binbuf_clear(b.get());
    binbuf_insq(b.get(), 1, &self, 1, 0);
    EXPECT_EQ(totext(b.get()), "(binbuf)");
}

TEST(BinbufText, TextSurvivesARoundTrip) {
    const char *texts[] = {
        "set 1;\rbang, 2",    "foo \"x y\" \"12\" a\\;b $1 $1-name 2.5 -3;\r",
        ";\rfoo bar 1, 2;\r", "\\$1 \\, 0.",
        "$1\\ x $2-a\\;b",
    };
    for (const char *text : texts) {
        BinbufPtr b = from_text(text);
        // The input need not be in the form the writer prefers, so the first output is the
        // reference: parsing it must give the same atoms, and writing those must give the same
        // text.
        const std::string once = totext(b.get());
        BinbufPtr again = from_text(once);
        EXPECT_EQ(tokens(again.get()), tokens(b.get())) << text;
        EXPECT_EQ(totext(again.get()), once) << text;
    }
    EXPECT_EQ(totext(from_text("set 1;\rbang, 2").get()), "set 1;\rbang, 2");
}

TEST(BinbufText, AnEmptyBufferGivesEmptyText) {
    BinbufPtr b = make_binbuf();
    Text out("junk");
    qlong size = -1;
    EXPECT_EQ(binbuf_totext(b.get(), out.h, &size), 0);
    EXPECT_EQ(size, 0);
}

// The literals are split because a hex escape takes in every hex digit that follows, so the 1
// after the quote byte would become part of it.
TEST(BinbufText, MacRomanTextIsConvertedAndItsCurlyQuotesQuote) {
    // Curly single quotes (0xD4, 0xD5) around words with a blank.
    BinbufPtr b = from_text("caf\x8E \xD4"
                            "1 2\xD5 x");
    auto all = contents(b.get());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_STREQ(all[0].a_w.w_sym->name, "caf\xC3\xA9");
    // The blank inside the quotes does not split the text, and the quoted digits stay a symbol.
    EXPECT_EQ(all[1].a_type, ATOM_SYM);
    EXPECT_STREQ(all[1].a_w.w_sym->name, "1 2");
    EXPECT_STREQ(all[2].a_w.w_sym->name, "x");

    // UTF-8 text is taken as it is, curly quotes included.
    BinbufPtr u = from_text("caf\xC3\xA9 \xE2\x80\x98x\xE2\x80\x99");
    all = contents(u.get());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[1].a_w.w_sym->name, "\xE2\x80\x98x\xE2\x80\x99");

    // A zero byte in UTF-8 text does not make it Mac Roman: nothing is
    // converted a second time.
    BinbufPtr z = from_text(std::string("caf\xC3\xA9 \0 y", 9));
    // The string was built with an explicit length of 9, so the bytes after the zero are really
    // passed on.
    all = contents(z.get());
    ASSERT_FALSE(all.empty());
    EXPECT_STREQ(all[0].a_w.w_sym->name, "caf\xC3\xA9");
}

// Each three-byte curly single quote shrinks to one byte and the rest moves down. Text that got
// shorter receives a terminator: 7 bytes become 3 plus a zero. In the broken case the first quote
// is already written when the scan stops, so its two old trailing bytes remain.
TEST(BinbufText, SmartQuotesBecomeDoubleQuotesInPlace) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"\xE2\x80\x98"
         "a\xE2\x80\x99",
         std::string("\"a\"\0", 4)},
        {"\xC3\xA9\xE2\x80\x9C", "\xC3\xA9\xE2\x80\x9C"}, // other quotes stay
        {"ab", "ab"},                                     // ends at len: no terminator
        // A broken sequence ends the scan, leaving the rest alone.
        {"\xE2\x80\x98"
         "\xE2X\x99"
         "\xE2\x80\x98",
         "\"\x80\x98\xE2X\x99\xE2\x80\x98"},
    };
    for (const Case &c : cases) {
        std::string buf = c.in;
        binbuf_smartquotestoquotes(buf.data(), qlong(buf.size()));
        // Compares only the expected part, because the string keeps its old length and leftover
        // bytes follow the terminator.
        EXPECT_EQ(buf.substr(0, c.out.size()), c.out);
    }
}

// Atom buffers

struct AtombufDeleter {
    void operator()(atombuf *ab) const { atombuf_free(ab); }
};

// Starts from a null pointer, so the call creates the buffer. The caller owns the result and must
// release it with atombuf_free.
atombuf *parse(const std::string &text, qlong flags = 0) {
    atombuf *ab = nullptr;
    Text t(text);
    EXPECT_EQ(atombuf_text_flags(&ab, t.h, t.size(), flags), 0);
    return ab;
}

std::string tokens(const atombuf *ab) { return tokens(ab->a_argv, ab->a_argc); }

std::string totext(atombuf *ab, qlong flags = 0) {
    Text out;
    qlong size = -1;
    EXPECT_EQ(atombuf_totext_flags(ab, out.h, &size, flags), 0);
    EXPECT_EQ(size, out.size());
    return out.str();
}

TEST(Atombuf, NewCopiesOrLeavesRoomAndAnEmptyOneHoldsOneAtom) {
    atom a[2] = {L(1), S("x")};
    std::unique_ptr<atombuf, AtombufDeleter> ab(atombuf_new(2, a));
    EXPECT_EQ(atombuf_count(ab.get()), 2);
    EXPECT_EQ(tokens(ab.get()), "1 x");
    // A negative count is treated as zero, and the atoms passed with it are ignored.
    std::unique_ptr<atombuf, AtombufDeleter> empty(atombuf_new(-3, a));
    EXPECT_EQ(atombuf_count(empty.get()), 0);
    EXPECT_EQ(sysmem_ptrsize(empty.get()), 24);
    atom first;
    EXPECT_EQ(atombuf_firstatom(empty.get(), &first), 1);
}

TEST(Atombuf, TextOfAnyLengthKeepsEveryAtom) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i) + (i % 100 == 99 ? ";" : " ");
    std::unique_ptr<atombuf, AtombufDeleter> ab(parse(text));
    // Each hundredth number is followed by a semicolon instead of a blank: 5000 numbers and 50
    // semicolons. The semicolon alone must separate 99 from 100.
    ASSERT_EQ(atombuf_count(ab.get()), 5050);
    EXPECT_EQ(ab->a_argv[0].a_w.w_long, 0);
    EXPECT_EQ(ab->a_argv[5049].a_type, ATOM_SEMI);

    std::unique_ptr<atombuf, AtombufDeleter> none(parse("   \n "));
    EXPECT_EQ(atombuf_count(none.get()), 0);
}

TEST(Atombuf, LexerFlagsAndTextBack) {
    // With this flag the semicolon is an ordinary character while the comma still separates.
    // Writing needs the same flag, or the semicolon comes out escaped.
    std::unique_ptr<atombuf, AtombufDeleter> plain(parse("a;b, c", ATOMTEXT_SEMI_PLAIN));
    EXPECT_EQ(tokens(plain.get()), "a;b , c");
    EXPECT_EQ(totext(plain.get(), ATOMTEXT_SEMI_PLAIN), "a;b, c");
    EXPECT_EQ(totext(plain.get()), "a\\;b, c");

    std::unique_ptr<atombuf, AtombufDeleter> ab(parse("set 1; bang, 2.5 \"x y\""));
    EXPECT_EQ(totext(ab.get()), "set 1;\rbang, 2.5 \"x y\"");

    std::unique_ptr<atombuf, AtombufDeleter> empty(atombuf_new(0, nullptr));
    Text out("junk");
    qlong size = -1;
    // The writer has to empty the handle although it is locked, then put the lock back. Locking
    // returns the previous state, which is how the last check sees it.
    sysmem_lockhandle(out.h, 1);
    EXPECT_EQ(atombuf_totext(empty.get(), out.h, &size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(out.size(), 0);
    EXPECT_EQ(sysmem_lockhandle(out.h, 0), SYSMEM_HANDLE_LOCKED); // locked again
}

// The bits add up: 1 for text that opens with p or patcher, 2 for a separator after other atoms.
// So "p 1, 2" gives 3, and a lone semicolon gives 0.
TEST(Atombuf, MiscBits) {
    struct Case {
        const char *text;
        qlong bits;
    } cases[] = {
        {"", 0}, {"p", 1}, {"patcher 1", 1}, {"p 1, 2", 3}, {"a ;", 2}, {";", 0}, {"x 1 2", 0},
    };
    for (const Case &c : cases) {
        std::unique_ptr<atombuf, AtombufDeleter> ab(parse(c.text));
        EXPECT_EQ(atombuf_misc(ab.get()), c.bits) << c.text;
    }
}

TEST(Atombuf, EditingKeepsOldAtomsAndRetypesNewOnes) {
    atombuf *ab = nullptr;
    atom set[3] = {S("$1"), S("$12"), S("$1x")};
    // The editing calls take the address of the pointer because they may put a different buffer
    // there. That is why this test holds a raw pointer and frees it by hand.
    atombuf_replace(&ab, nullptr, 3, set);
    EXPECT_EQ(tokens(ab), "$1 s:$12 $$1x");
    EXPECT_EQ(token(set[0]), "s:$1"); // the caller's atoms stay symbols

    atom before[2] = {S("a"), S(",")};
    atom after[2] = {S(";"), S("$2")};
    atombuf_prepend(&ab, nullptr, 2, before);
    atombuf_append(&ab, nullptr, 2, after);
    EXPECT_EQ(tokens(ab), "a , $1 s:$12 $$1x ; $2");

    atom unset = S("$3");
    // Substitution stores the atom as it is, without retyping, and an index past the end is
    // ignored. The atombuf_set call below then applies the retyping to that one atom.
    atombuf_subst(ab, &unset, 0);
    atombuf_subst(ab, &unset, 99);
    EXPECT_EQ(tokens(ab), "s:$3 , $1 s:$12 $$1x ; $2");
    atombuf_set(ab, 0, 1);
    EXPECT_EQ(tokens(ab), "$3 , $1 s:$12 $$1x ; $2");

    qlong index = 5;
    atom a;
    EXPECT_EQ(atombuf_next(ab, &index, &a), 0);
    EXPECT_EQ(token(a), ";");
    EXPECT_EQ(atombuf_next(ab, &index, &a), 0);
    EXPECT_EQ(atombuf_next(ab, &index, &a), 1);
    // There are seven atoms, so two reads from index 5 reach 7, and the failed third read leaves
    // it there.
    EXPECT_EQ(index, 7);
    atombuf_free(ab);
}

TEST(Atombuf, FromBinbufReadsToTheEnd) {
    BinbufPtr b = from_text("a b; c 1");
    qlong ti, vo;
    position_after(b.get(), 2, ti, vo);
    // Three atoms remain after the position and all of them arrive, although 2 is passed as the
    // last argument; it does not cap the result.
    std::unique_ptr<atombuf, AtombufDeleter> ab(atombuf_frombinbuf(b.get(), ti, vo, 2));
    EXPECT_EQ(tokens(ab.get()), "; c 1");
}

TEST(Atombuf, SaveGivesPlainAtoms) {
    atom a[7] = {L(3), F(1.5), S("a;b"), SEMI, COMMA, typed(ATOM_DOLLAR, 2), DS("1;x")};
    std::unique_ptr<atombuf, AtombufDeleter> ab(atombuf_new(7, a));
    // One slot more than the buffer has atoms: asked for 100, the call must stop after 7 and leave
    // the sentinel alone.
    atom out[8];
    out[7] = S("untouched");
    atombuf_save(ab.get(), out, 100);
    EXPECT_EQ(tokens(out, 8), "3 1.5f a\\;b ; , s:$2 s:$1\\;x untouched");
    // Everything but longs and floats becomes a symbol holding its text form. The types are
    // checked because separators and separator symbols print the same.
    for (int i = 2; i < 7; ++i)
        EXPECT_EQ(out[i].a_type, ATOM_SYM);
    atom few[2] = {S("keep"), S("keep")};
    atombuf_save(ab.get(), few, 1);
    EXPECT_EQ(tokens(few, 2), "3 keep");
}

// Collects longs until the first other atom, which draws the warning: "table 1 2 x 4" gives two
// longs and the 4 is not reached. The symbol alone is a success with a count of 0, while a
// different or missing symbol returns 1.
TEST(Atombuf, GethandleTakesTheLongsAfterTheSymbol) {
    PostCapture cap;
    struct Case {
        const char *text;
        qerr result;
        qlong n;
        bool baggage;
    } cases[] = {
        {"table 1 2 3", 0, 3, false}, {"table", 0, 0, false}, {"table 1 2 x 4", 0, 2, true},
        {"other 1 2", 1, -1, false},  {"", 1, -1, false},
    };
    for (const Case &c : cases) {
        // Drops posts from the previous case, including those from its binbuf call, which would
        // otherwise count towards this one.
        cap.clear();
        std::unique_ptr<atombuf, AtombufDeleter> ab(parse(c.text));
        handle h = nullptr;
        qlong n = -1;
        EXPECT_EQ(atombuf_gethandle(ab->a_argc, ab->a_argv, &h, &n, gensym("table")), c.result)
            << c.text;
        EXPECT_EQ(n, c.n) << c.text;
        EXPECT_EQ(cap.contains("extra baggage after table", POST_KIND_WARNING), c.baggage);
        if (c.n > 0) {
            qlong second;
            // Copies the second long from byte offset 8, as the handle holds packed 8-byte words.
            memcpy(&second, *h + 8, 8);
            EXPECT_EQ(second, 2);
        }
        if (h)
            sysmem_freehandle(h);

        BinbufPtr b = from_text(c.text);
        h = nullptr;
        n = -1;
        EXPECT_EQ(binbuf_gethandle(b.get(), &h, &n, gensym("table")), c.result) << c.text;
        EXPECT_EQ(n, c.n) << c.text;
        if (h)
            sysmem_freehandle(h);
    }
}

// The digit indexes the arguments from zero, so #1 takes foo and not 1001. A placeholder beyond
// the arguments becomes 0.
TEST(Atombuf, ReplaceArgsFillsPoundPlaceholders) {
    atom args[2] = {L(1001), S("foo")};
    std::unique_ptr<atombuf, AtombufDeleter> ab(parse("#1 #1-x #5 plain"));
    EXPECT_EQ(atombuf_replacepoundargs(ab.get(), 2, args), 1);
    EXPECT_EQ(tokens(ab.get()), "foo foo-x 0 plain");

    std::unique_ptr<atombuf, AtombufDeleter> kept(parse("#5"));
    // The final 1 keeps placeholders that have no argument. The result is still 1, so it reports
    // that a placeholder was found, not that one was filled.
    EXPECT_EQ(atombuf_replaceargs(kept.get(), 2, args, '#', 1), 1);
    EXPECT_EQ(tokens(kept.get()), "#5");

    std::unique_ptr<atombuf, AtombufDeleter> none(parse("a b"));
    EXPECT_EQ(atombuf_replacepoundargs(none.get(), 2, args), 0);
}

} // namespace
