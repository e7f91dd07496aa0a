// An object's own fill as a style attribute's value: the plain colour,
// dictionary and registered-name forms of writing, reading its colour or
// the dictionary, the missing fill, and readers on another thread while
// the main thread keeps replacing the fill. Also the alias attribute and
// the "dumpcolors" file name.
#include "styles/inheritance/inheritab.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictobj.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace qor::test {
namespace {

// Fill attributes are tested on a bare object with two style attributes: "bgfillcolor", whose
// value is a fill dictionary, and "bgcolor", four doubles stored in the object and also reachable
// through an alias. The fixture makes one such object per test. Its helpers write through the
// attribute interface and read back either the red component or the fill's type. One test runs a
// reader thread against a main thread that keeps replacing the fill, which works because the
// reader retains each dictionary while it looks at it.
struct Filled {
    object ob;
    void *obex;
    double bg[4];
};

qorclass *filled_class() {
    static qorclass *c = [] {
        qorclass *k = class_new(unique_name("sty_", "filled").c_str(), nullptr, nullptr,
                                sizeof(Filled), nullptr, 0);
        class_obexoffset_set(k, offsetof(Filled, obex));
        // This attribute has no offset and no accessors, and the struct has no field for it. The
        // "fill" property added next marks it as a fill before it becomes a style attribute.
        class_addattr(k, attribute_new(gensym("bgfillcolor"), gensym("atom"), 0, nullptr, nullptr));
        atom one;
        atom_setlong(&one, 1);
        class_attr_addattr_atoms(k, gensym("bgfillcolor"), gensym("fill"), gensym("long"), 0, 1,
                                 &one);
        class_attr_setstyle(k, gensym("bgfillcolor"));
        class_addattr(k, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0,
                                               nullptr, nullptr, 0, offsetof(Filled, bg)));
        class_attr_setstyle(k, gensym("bgcolor"));
        class_attr_style_alias(k, gensym("bgcolor"), gensym("brgba"), 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class StyleFills : public ::testing::Test {
protected:
    // The style class must be set up before the object's class is built, because filled_class()
    // already marks style attributes. object_style_init then prepares the new object itself.
    void SetUp() override {
        boot();
        style_initclass();
        x = static_cast<object *>(object_alloc(filled_class()));
        object_style_init(x);
    }
    void TearDown() override { object_free(x); }

    void write(qlong argc, atom *argv) {
        // ASSERT_EQ leaves only this helper when it fails; the test that called it records the
        // failure and goes on.
        ASSERT_EQ(object_attr_setvalueof(x, gensym("bgfillcolor"), argc, argv), QERR_NONE);
    }
    // Passing a buffer for four atoms asks for the fill as a colour. A failed read or another
    // count returns -2, which no colour in these tests can equal.
    double red() {
        atom rgba[4];
        atom *out = rgba;
        qlong n = 4;
        if (object_attr_getvalueof(x, gensym("bgfillcolor"), &n, &out) != QERR_NONE || n != 4)
            return -2;
        return atom_getfloat(rgba);
    }
    symbol *type() {
        // The fill comes back retained, so it has to be released here. The type symbol remains
        // valid afterwards because symbols are interned and do not belong to the dictionary.
        dictionary *fill = inheritab_fill_retain(x, gensym("bgfillcolor"));
        symbol *t = nullptr;
        if (fill)
            dictionary_getsym(fill, gensym("type"), &t);
        object_release(fill);
        return t;
    }
    // Only the first component varies: solid(0.6) holds (0.6, 1, 1, 1). The caller owns the
    // dictionary, and writing it to the object does not change that.
    static dictionary *solid(double r) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("type"), gensym("color"));
        atom c[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(c + i, i == 0 ? r : 1.0);
        dictionary_appendatoms(d, gensym("color"), 4, c);
        return d;
    }

    object *x = nullptr;
};

TEST_F(StyleFills, WritesInTheirThreeFormsAndReadsColourOrDictionary) {
    PostCapture posts;
    qlong n = 0;
    atom *none = nullptr;
    // Nothing has been written yet, so there is no fill to return: the call fails and posts a
    // message.
    EXPECT_NE(object_style_fill_getvalueof(x, gensym("bgfillcolor"), &n, &none), QERR_NONE);
    EXPECT_TRUE(posts.contains("no fill dictionary"));

    atom colour[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(colour + i, i == 0 ? 0.2 : 1.0);
    write(4, colour);
    EXPECT_EQ(type(), gensym("color")) << "a plain colour makes a solid fill";
    EXPECT_DOUBLE_EQ(red(), 0.2);
    EXPECT_EQ(object_attr_getinherited(x, gensym("bgfillcolor")), 0);

    dictionary *given = solid(0.6);
    atom d;
    atom_setobj(&d, given);
    write(1, &d);
    EXPECT_DOUBLE_EQ(red(), 0.6);
    // With a zero count and a null pointer the same attribute answers with one atom holding the
    // dictionary, in an array the caller must free. With room for four atoms it answers with the
    // colour, as in red().
    n = 0;
    atom *out = nullptr;
    ASSERT_EQ(object_attr_getvalueof(x, gensym("bgfillcolor"), &n, &out), QERR_NONE);
    ASSERT_EQ(n, 1);
    EXPECT_NE(atom_getobj(out), given) << "the object keeps a clone";
    sysmem_freeptr(out);
    object_free(given);

    symbol *name = gensym("style_fill_named");
    // The name is passed by address because registering may change it, so the atoms below are
    // filled from the variable afterwards.
    dictionary *named = dictobj_register(solid(0.8), &name);
    atom two[2];
    atom_setsym(two, gensym("dictionary"));
    atom_setsym(two + 1, name);
    write(2, two);
    EXPECT_DOUBLE_EQ(red(), 0.8);
    object_release(named);

    atom_setsym(two + 1, gensym("style_fill_nobody"));
    // The write itself still succeeds, as the helper asserts; the unknown name shows only in the
    // posted message and in the unchanged fill.
    write(2, two);
    EXPECT_TRUE(posts.contains("no dictionary named style_fill_nobody"));
    EXPECT_DOUBLE_EQ(red(), 0.8) << "an unknown name keeps the fill";
}

TEST_F(StyleFills, ReadersOnAnotherThreadSurviveReplacement) {
    atom d;
    dictionary *first = solid(0.1);
    atom_setobj(&d, first);
    write(1, &d);
    object_free(first);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            // The main thread may replace the fill at any moment. The reference taken here keeps
            // this dictionary alive until the release below, and the atoms are read before that
            // release because they belong to the dictionary.
            dictionary *fill = inheritab_fill_retain(x, gensym("bgfillcolor"));
            if (!fill)
                continue;
            qlong n = 0;
            atom *c = nullptr;
            if (dictionary_getatoms(fill, gensym("color"), &n, &c) == QERR_NONE && n == 4)
                reads.fetch_add(atom_getfloat(c) >= 0 ? 1 : 0);
            object_release(fill);
        }
    });
    // The first component runs from 0 to 299/300. Each dictionary can be freed straight after its
    // write, because the object keeps a clone.
    for (int i = 0; i < 300; ++i) {
        dictionary *next = solid(i / 300.0);
        atom_setobj(&d, next);
        write(1, &d);
        object_free(next);
    }
    // The 300 writes may finish before the reader has been scheduled, so the main thread waits for
    // one good read before ending the loop. The join comes before TearDown frees the object the
    // reader uses.
    while (reads.load() == 0)
        std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
}

TEST_F(StyleFills, AnAliasReadsAndWritesItsStyleAttribute) {
    const double rgba[4] = {0.3, 0.2, 0.1, 1};
    // The value goes in under the alias and is read under "bgcolor". The inherited flag of
    // "bgcolor" must drop to 0 as well, so a write through the alias counts as the object's own
    // value.
    ASSERT_EQ(object_attr_setdouble_array(x, gensym("brgba"), 4, rgba), QERR_NONE);
    double back[4] = {0, 0, 0, 0};
    EXPECT_EQ(object_attr_getdouble_array(x, gensym("bgcolor"), 4, back), 4);
    EXPECT_DOUBLE_EQ(back[0], 0.3);
    EXPECT_EQ(object_attr_getinherited(x, gensym("bgcolor")), 0);
}

TEST_F(StyleFills, DumpcolorsTakesOnlyAPlainFileName) {
    PostCapture posts;
    // The names cover a step to the parent directory, an absolute path, a subdirectory and a bare
    // "..". Each must be refused with a message that quotes it.
    for (const char *name : {"../outside.txt", "/tmp/abs.txt", "a/b.txt", ".."}) {
        atom a;
        atom_setsym(&a, gensym(name));
        object_method_typed(x, gensym("dumpcolors"), 1, &a, nullptr);
        EXPECT_TRUE(posts.contains(std::string("\"") + name + "\" is not a plain file name"))
            << name;
    }
}

} // namespace
} // namespace qor::test
