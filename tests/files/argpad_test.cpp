/*
 * Checks the list argpad builds: a counter in front, then up to nine given atoms, then zeros to
 * fill ARGPAD_COUNT places. The counter goes up by one from call to call. The last test covers
 * crosshatch, which fills an array of the same length with the symbols #0 to #9.
 */
#include "qor/atom.h"
#include "qor/loadargs.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

TEST(Argpad, CounterThenGivenAtomsThenZeros) {
    atom given[2];
    atom_setsym(&given[0], gensym("foo"));
    atom_setfloat(&given[1], 2.5);
    atom out[ARGPAD_COUNT];
    qlong count = 0;
    argpad(2, given, &count, out);
    EXPECT_EQ(count, ARGPAD_COUNT);
    EXPECT_EQ(atom_gettype(&out[0]), ATOM_LONG);
    EXPECT_GE(atom_getlong(&out[0]), 1000);
    EXPECT_EQ(atom_getsym(&out[1]), gensym("foo"));
    EXPECT_EQ(atom_getfloat(&out[2]), 2.5);
    for (int i = 3; i < ARGPAD_COUNT; ++i) {
        EXPECT_EQ(atom_gettype(&out[i]), ATOM_LONG);
        EXPECT_EQ(atom_getlong(&out[i]), 0);
    }

    atom again[ARGPAD_COUNT];
    argpad(0, nullptr, &count, again);
    EXPECT_EQ(atom_getlong(&again[0]), atom_getlong(&out[0]) + 1);
}

TEST(Argpad, KeepsOnlyNineGivenAtoms) {
    atom given[12];
    for (int i = 0; i < 12; ++i)
        atom_setlong(&given[i], 100 + i);
    atom out[ARGPAD_COUNT];
    qlong count = 0;
    // The twelve values are 100 to 111; 100 to 108 land at places 1 to 9 and the last three are
    // dropped.
    argpad(12, given, &count, out);
    for (int i = 1; i < ARGPAD_COUNT; ++i)
        EXPECT_EQ(atom_getlong(&out[i]), 100 + i - 1);

    // Arguments already in the output array move up intact.
    atom inplace[ARGPAD_COUNT];
    for (int i = 0; i < 3; ++i)
        atom_setlong(&inplace[i], 7 + i);
    // Input and output are one array, so copying upwards from the front would overwrite 8 with 7
    // before it was read.
    argpad(3, inplace, &count, inplace);
    EXPECT_EQ(atom_getlong(&inplace[1]), 7);
    EXPECT_EQ(atom_getlong(&inplace[2]), 8);
    EXPECT_EQ(atom_getlong(&inplace[3]), 9);
    EXPECT_EQ(atom_getlong(&inplace[4]), 0);

    // A negative count acts as no atoms; place 1 held 100 before, so the 0 comes from this call.
    argpad(-4, given, nullptr, out);
    EXPECT_EQ(atom_getlong(&out[1]), 0);
    argpad(1, given, &count, nullptr);
}

TEST(Crosshatch, TheTenSymbolsOfAWindowsDocument) {
    atom out[ARGPAD_COUNT + 1];
    atom_setlong(&out[ARGPAD_COUNT], 77); // one past the ten stays untouched
    crosshatch(out);
    for (int i = 0; i < ARGPAD_COUNT; ++i) {
        const std::string want = "#" + std::to_string(i);
        ASSERT_EQ(atom_gettype(&out[i]), ATOM_SYM);
        EXPECT_EQ(atom_getsym(&out[i]), gensym(want.c_str()));
    }
    EXPECT_EQ(atom_getlong(&out[ARGPAD_COUNT]), 77);
    crosshatch(nullptr);
}
