/*
 * Checks the atom calls in small groups: setting and reading typed values, converting between
 * types, clamping to a byte, reading arguments from a list, borrowing or allocating a list, and
 * copying overlapping runs. The helpers start from a zeroed atom and mostly go through the
 * setters, which the first test checks on their own. Tests with a table of cases name or print the
 * failing row. A PostCapture must be in scope before the call whose posted warnings are checked.
 */
#include "qor/atom.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using qor::test::PostCapture;

namespace {

atom make_long(qlong v) {
    atom a{};
    atom_setlong(&a, v);
    return a;
}
atom make_float(double v) {
    atom a{};
    atom_setfloat(&a, v);
    return a;
}
atom make_sym(const char *text) {
    atom a{};
    atom_setsym(&a, gensym(text));
    return a;
}
atom make_obj(void *o) {
    atom a{};
    atom_setobj(&a, o);
    return a;
}
// Writes the fields directly so that a test can build dollar and semicolon atoms, which none of
// the setters used here produces.
atom make_typed(int16_t type, qlong word) {
    atom a{};
    a.a_type = type;
    a.a_w.w_long = word;
    return a;
}

} // namespace

TEST(Atom, SettersWriteTypeAndValueAndRefuseNull) {
    atom a{};
    EXPECT_EQ(atom_setlong(&a, -9), 0);
    EXPECT_EQ(a.a_type, ATOM_LONG);
    EXPECT_EQ(a.a_w.w_long, -9);
    EXPECT_EQ(atom_setfloat(&a, 1.25), 0);
    EXPECT_EQ(a.a_type, ATOM_FLOAT);
    EXPECT_EQ(a.a_w.w_float, 1.25);
    symbol *s = gensym("x");
    EXPECT_EQ(atom_setsym(&a, s), 0);
    EXPECT_EQ(a.a_type, ATOM_SYM);
    EXPECT_EQ(a.a_w.w_sym, s);
    // Only the address is compared, so the atom's own address serves as the object pointer.
    EXPECT_EQ(atom_setobj(&a, &a), 0);
    EXPECT_EQ(a.a_type, ATOM_OBJ);
    EXPECT_EQ(a.a_w.w_obj, reinterpret_cast<object *>(&a));

    EXPECT_EQ(atom_setlong(nullptr, 1), QERR_BADARG);
    EXPECT_EQ(atom_setfloat(nullptr, 1), QERR_BADARG);
    EXPECT_EQ(atom_setsym(nullptr, s), QERR_BADARG);
    EXPECT_EQ(atom_setobj(nullptr, &a), QERR_BADARG);
}

// A reader that does not fit the atom's type falls back to 0, 0.0, the empty symbol or null.
// Floats drop their fraction toward zero, so -2.7 reads as -2, and a symbol yields the number its
// text starts with, so "12abc" reads as 12.
TEST(Atom, GettersConvertEveryTypeAsTheTableSays) {
    // Readers look inside an object atom (a string object reads as its
    // text), so the stand-in has an object's size; without the validity
    // magic it is no string.
    object dummy_object{};
    symbol *empty = gensym("");
    struct Case {
        const char *what;
        atom a;
        qlong as_long;
        double as_float;
        symbol *as_sym;
        void *as_obj;
        qlong type;
    } cases[] = {
        {"long", make_long(-7), -7, -7.0, empty, nullptr, ATOM_LONG},
        {"float -2.7", make_float(-2.7), -2, -2.7, empty, nullptr, ATOM_FLOAT},
        {"float 2.7", make_float(2.7), 2, 2.7, empty, nullptr, ATOM_FLOAT},
        {"symbol 12abc", make_sym("12abc"), 12, 12.0, gensym("12abc"), nullptr, ATOM_SYM},
        {"symbol -5", make_sym(" -5"), -5, -5.0, gensym(" -5"), nullptr, ATOM_SYM},
        {"symbol 0.1", make_sym("0.1"), 0, static_cast<double>(0.1f), gensym("0.1"), nullptr,
         ATOM_SYM},
        {"object", make_obj(&dummy_object), 0, 0.0, empty, &dummy_object, ATOM_OBJ},
        {"dollar", make_typed(ATOM_DOLLAR, 3), 0, 0.0, empty, nullptr, ATOM_DOLLAR},
        {"semicolon", make_typed(ATOM_SEMI, 0), 0, 0.0, empty, nullptr, ATOM_SEMI},
    };
    // One capture spans all the rows, so the check after the loop covers every conversion in the
    // table.
    PostCapture cap;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(atom_getlong(&c.a), c.as_long);
        EXPECT_EQ(atom_getfloat(&c.a), c.as_float);
        EXPECT_EQ(atom_getsym(&c.a), c.as_sym);
        EXPECT_EQ(atom_getobj(&c.a), c.as_obj);
        EXPECT_EQ(atom_gettype(&c.a), c.type);
    }
    // Text that starts with a number converts silently.
    EXPECT_TRUE(cap.lines().empty());

    EXPECT_EQ(atom_getlong(nullptr), 0);
    EXPECT_EQ(atom_getfloat(nullptr), 0.0);
    EXPECT_EQ(atom_getsym(nullptr), empty);
    EXPECT_EQ(atom_getobj(nullptr), nullptr);
    EXPECT_EQ(atom_gettype(nullptr), ATOM_NONE);
}

// Each block has its own capture, so a count of 1 belongs to one reader: the long and the float
// conversion must both warn, once each.
TEST(Atom, SymbolWithoutANumberWarnsAndGivesZero) {
    atom a = make_sym("abc");
    {
        PostCapture cap;
        EXPECT_EQ(atom_getlong(&a), 0);
        EXPECT_EQ(cap.count("abc: bad number", POST_KIND_WARNING), 1u);
    }
    {
        PostCapture cap;
        EXPECT_EQ(atom_getfloat(&a), 0.0);
        EXPECT_EQ(cap.count("abc: bad number", POST_KIND_WARNING), 1u);
    }
    {
        // The text is data, never a format.
        PostCapture cap;
        // Used as a format, this text would make the printer fetch two arguments nobody passed,
        // and %n would write through one of them.
        atom f = make_sym("%s%n");
        EXPECT_EQ(atom_getlong(&f), 0);
        EXPECT_TRUE(cap.contains("%s%n: bad number", POST_KIND_WARNING));
    }
}

TEST(Atom, FloatSingleAndOutOfRangeConversionsStayDefined) {
    atom tenth = make_sym("0.1");
    // Symbol text is read at single precision and then widened: 0.1f becomes about 0.10000000149,
    // which differs from the double 0.1.
    EXPECT_EQ(atom_getfloat(&tenth), static_cast<double>(0.1f));
    EXPECT_NE(atom_getfloat(&tenth), 0.1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // C++ leaves the conversion of NaN or an out-of-range double to an integer undefined, so these
    // rows pin the results: the nearest end of the range, or 0 for NaN. The last value is 2 to the
    // power 62, which a double holds exactly and which must come back unchanged.
    struct Case {
        double value;
        qlong as_long;
    } cases[] = {
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
        {nan, 0},
        {-0.9, 0},
        {4611686018427387904.0, INT64_C(4611686018427387904)},
    };
    for (const Case &c : cases) {
        atom a = make_float(c.value);
        EXPECT_EQ(atom_getlong(&a), c.as_long) << c.value;
    }
    // About 1e20, beyond the 64-bit maximum of about 9.2e18, so text saturates just as floats do.
    atom huge = make_sym("99999999999999999999");
    EXPECT_EQ(atom_getlong(&huge), INT64_MAX);
}

// Floats count as fractions of 255: 0.5 gives 127.5, cut to 127, and 2.0 is held at 255. Longs are
// already byte values and are only clamped, so 128 stays 128. A symbol gives 0 even when its text
// is a number.
TEST(Atom, CharFixClampsToAByte) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        atom a;
        qlong want;
    } cases[] = {
        {make_float(0.5), 127}, {make_float(2.0), 255}, {make_long(-4), 0},
        {make_long(300), 255},  {make_long(128), 128},  {make_float(1.0), 255},
        {make_float(-0.1), 0},  {make_float(nan), 0},   {make_float(1e300), 255},
        {make_sym("200"), 0},   {make_obj(nullptr), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(atom_getcharfix(&c.a), c.want) << atom_string(&c.a);
    EXPECT_EQ(atom_getcharfix(nullptr), 0);
}

// A reader returns 0 and stores, or returns -1 and leaves the destination alone, so a caller can
// preset a default and read an optional argument over it.
TEST(Atom, ArgumentReadersStoreOnlyInsideTheList) {
    atom argv[2] = {make_long(5), make_sym("name")};
    qlong l = 99;
    float f = 9.5f;
    double d = 9.5;
    symbol *s = gensym("default");

    EXPECT_EQ(atom_arg_getlong(&l, 0, 2, argv), 0);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(atom_arg_getfloat(&f, 0, 2, argv), 0);
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(atom_arg_getdouble(&d, 0, 2, argv), 0);
    EXPECT_EQ(d, 5.0);
    EXPECT_EQ(atom_arg_getsym(&s, 1, 2, argv), 0);
    EXPECT_EQ(s, gensym("name"));

    // Valid indexes run from 0 to count - 1; index 2 of 2 is the first one past the end.
    struct Bad {
        const char *what;
        qlong index, count;
        const atom *list;
    } bad[] = {
        {"index equal to count", 2, 2, argv}, {"negative index", -1, 2, argv},
        {"zero count", 0, 0, argv},           {"negative count", 0, -3, argv},
        {"no atoms", 0, 2, nullptr},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        // Reset on every round, so a wrong store in one row cannot also fail the rows after it.
        l = 99, f = 9.5f, d = 9.5, s = gensym("default");
        EXPECT_EQ(atom_arg_getlong(&l, b.index, b.count, b.list), -1);
        EXPECT_EQ(atom_arg_getfloat(&f, b.index, b.count, b.list), -1);
        EXPECT_EQ(atom_arg_getdouble(&d, b.index, b.count, b.list), -1);
        EXPECT_EQ(atom_arg_getsym(&s, b.index, b.count, b.list), -1);
        EXPECT_EQ(l, 99);
        EXPECT_EQ(f, 9.5f);
        EXPECT_EQ(d, 9.5);
        EXPECT_EQ(s, gensym("default"));
    }
    EXPECT_EQ(atom_arg_getlong(nullptr, 0, 2, argv), -1);
    EXPECT_EQ(atom_arg_getsym(nullptr, 0, 2, argv), -1);

    // A float beyond the single range becomes infinity, not undefined.
    atom big = make_float(1e300);
    // Overflow is no refusal: the call still returns 0.
    EXPECT_EQ(atom_arg_getfloat(&f, 0, 1, &big), 0);
    EXPECT_TRUE(std::isinf(f));
}

// The second argument is the local buffer's capacity and the third the count wanted. Up to 16
// atoms, and for zero or negative counts, the local buffer comes back; 17 needs an allocated
// block. The end call gets both pointers and so can tell the two apart.
TEST(Atom, DynamicListUsesTheLocalBufferWhileItFits) {
    atom local[16];
    EXPECT_EQ(atom_dynamic_start(local, 16, 16), local);
    EXPECT_EQ(atom_dynamic_start(local, 16, 0), local);
    EXPECT_EQ(atom_dynamic_start(local, 16, -5), local);
    atom_dynamic_end(local, local); // nothing to release

    atom *list = atom_dynamic_start(local, 16, 17);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list, local);
    // 17 atoms of 16 bytes each, 272 in all; this 16 is the size of an atom, not the buffer's
    // capacity.
    EXPECT_EQ(sysmem_ptrsize(list), 17 * 16);
    list[16] = make_long(1); // the whole block is usable
    atom_dynamic_end(local, list);
    atom_dynamic_end(local, nullptr);

    // At 16 bytes an atom this count needs 2 to the 64 minus 16 bytes, more than a signed 64-bit
    // size can hold, so the result must be null and not a block of a wrapped size.
    EXPECT_EQ(atom_dynamic_start(local, 16, INT64_MAX / 8), nullptr);
}

TEST(Atom, CopyHandlesOverlapBothWays) {
    atom row[6];
    auto fill = [&] {
        for (int i = 0; i < 6; ++i)
            row[i] = make_long(i);
    };
    fill();
    // Arguments are count, source, destination. The row becomes 0 1 0 1 2 3; copying front to back
    // would overwrite 2 and 3 before reading them and leave 0 1 0 1 0 1.
    atom_copy(4, row, row + 2); // forward overlap
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row[i].a_w.w_long, i < 2 ? i : i - 2);
    fill();
    // The row becomes 2 3 4 5 4 5; here copying back to front would do the damage and leave 4 5 4
    // 5 4 5.
    atom_copy(4, row + 2, row); // backward overlap
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row[i].a_w.w_long, i < 4 ? i + 2 : i);

    fill();
    // A zero count, a negative count and a null source must all leave the row untouched.
    atom_copy(0, row, row + 1);
    atom_copy(-1, row, row + 1);
    atom_copy(3, nullptr, row);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row[i].a_w.w_long, i);
}
