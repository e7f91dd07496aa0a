/*
** tests/boxes/objectbox/jnewobj_save_paint_test.cpp
** What an object box writes for its held object (creation messages,
** saved and frozen attributes without defaults, sorted; nothing for an
** abstraction) and reads back; the old text format's box line; and its
** paint: background, and bands of the margin heights in the border
** colour or the failure colour.
*/
#include "../base/box_view_fixture.h"
#include "objectbox_fixture.h"

#include "files/files_entries.h"
#include "files/formats/filekind_internal.h"
#include "core/legacy/legacy_creation.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patcher_entries.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/colors.h"
#include "qor/fileformat.h"
#include "qor/filekind.h"
#include "qor/fonttables.h"
#include "qor/jgraphics.h"
#include "qor/textfield.h"
#include "qor/loader.h"
#include "qor/patcher.h"
#include "qor/path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qor::test;

std::string text_of(dictionary *d, const char *key) {
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &v) != QERR_NONE)
        return "<none>";
    return oc_text(n, v);
}

// The result is borrowed from d and must not be freed. It starts as null, which keys_of takes as
// having no keys.
dictionary *sub(dictionary *d, const char *key) {
    object *o = nullptr;
    dictionary_getdictionary(d, gensym(key), &o);
    return reinterpret_cast<dictionary *>(o);
}

std::vector<std::string> keys_of(dictionary *d) {
    std::vector<std::string> out;
    qlong n = 0;
    symbol **keys = nullptr;
    // The keys are read in the dictionary's own order, so a comparison with this list also checks
    // the order of writing. The names are copied before the array is given back with the same
    // count.
    if (d && dictionary_getkeys_ordered(d, &n, &keys) == QERR_NONE) {
        for (qlong i = 0; i < n; i++)
            out.push_back(keys[i]->name);
        dictionary_freekeys(d, n, keys);
    }
    return out;
}

class ObjectBoxSave : public ObjectBoxTest {
protected:
    // Each call makes a new dictionary that the fixture keeps and frees, so callers must not free
    // it, and an earlier result stays valid after a later call.
    dictionary *written(object *box) {
        dictionary *d = dictionary_new();
        object_method(box, gensym("appendtodictionary"), d);
        dicts_.push_back(d);
        return d;
    }
    void TearDown() override {
        for (dictionary *d : dicts_)
            object_free(d);
        ObjectBoxTest::TearDown();
    }
    std::vector<dictionary *> dicts_;
};

TEST_F(ObjectBoxSave, TheHeldObjectsStateIsWrittenWithoutDefaultsAndComesBack) {
    object *box = objectbox("oc_rec 1");
    object *o = jbox_get_object(box);
    // Beta is set before alpha, so the order alpha, beta, gamma expected below cannot come from
    // the order of setting.
    object_attr_setlong(o, gensym("beta"), 5);
    object_attr_setlong(o, gensym("alpha"), 3);
    object_attr_setlong(o, gensym("gamma"), 12);
    object_attr_freeze(o, gensym("gamma"), 1);
    dictionary *d = written(box);
    // The box text says 1 and the entry says 42, so the message comes from the held object's own
    // saving and not from the text.
    EXPECT_EQ(text_of(d, "save"), "#N oc_rec 42 ;");
    EXPECT_EQ(keys_of(sub(d, "saved_object_attributes")),
              (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(text_of(sub(d, "frozen_object_attributes"), "gamma"), "12");
    // Defaults are left out.
    object_attr_setlong(o, gensym("gamma"), 9);
    object_attr_freeze(o, gensym("gamma"), 0);
    // With gamma back at 9 and no longer frozen, its key disappears. This is a second dictionary;
    // d still has gamma at 12 for reading back below.
    EXPECT_EQ(keys_of(sub(written(box), "saved_object_attributes")),
              (std::vector<std::string>{"alpha", "beta"}));

    // Read back: the saved creation message makes the object.
    dictionary *again = dictionary_clone(d);
    // The first box is still in the patcher under this id, so the copy has to get one of its own.
    dictionary_deleteentry(again, gensym("id"));
    // With this entry gone too, the values 3, 5 and 12 checked below can come only from the
    // attribute dictionaries.
    dictionary_deleteentry(again, gensym("save"));
    oc_log().clear();
    object *copy = make_object_box(p, "oc_rec 1", again);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(rec(copy)->alpha, 3);
    EXPECT_EQ(rec(copy)->beta, 5);
    EXPECT_EQ(rec(copy)->gamma, 12);
}

TEST_F(ObjectBoxSave, AnAbstractionWritesNoStateASubpatcherWritesItsContents) {
    jpatcher_api_init(); // the patcher's document messages
    fileformat_init();   // abstractions are found by their file type
    TempFolder folder{"qor_objectbox_save"};
    folder.put("oc_abs.qorpat", "{ \"patcher\" : { \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], "
                                "\"boxes\" : [ ], \"lines\" : [ ] } }");
    int16_t path = 0;
    ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    // Makes the temporary folder the patcher's own, so that "oc_abs" is found there as a file
    // beside it.
    record(p)->vol = path;
    object *abs = objectbox("oc_abs 1");
    ASSERT_TRUE(jpatcher_is_patcher(jbox_get_object(abs)));
    dictionary *d = written(abs);
    // The abstraction's contents live in its own file, so the box must not repeat them in the
    // document that uses it.
    for (const char *key : {"save", "save2", "patcher", "saved_object_attributes"})
        EXPECT_FALSE(dictionary_hasentry(d, gensym(key))) << key;
    // A subpatcher has no file of its own, so its contents would be lost if the box did not write
    // them.
    EXPECT_TRUE(dictionary_hasentry(written(objectbox("p inner")), gensym("patcher")));
    fileformat_shutdown();
    filekind_shutdown();
}

TEST_F(ObjectBoxSave, AnOldFormatBoxLineBecomesDictionaryEntries) {
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    // The symbol's thing is shared by the whole process. It points at p for the calls below and is
    // put back after the loop, so nothing later finds this test's patcher there.
    pound_p->thing = p;
    struct Case {
        const char *selector;
        const char *line;
        const char *text; // null: no text
        bool donewobj;
    };
    // In "10 20 80 12 oc_rec 1 2.5" the first three numbers become x, y and width, the fourth
    // becomes the font size, and the rest is the text. The selector alone decides donewobj:
    // "newobj" sets it, "newex" does not.
    const Case cases[] = {
        {"newobj", "10 20 80 12 oc_rec 1 2.5", "oc_rec 1 2.5", true},
        {"newex", "10 20 80 12 oc_rec", "oc_rec", false},
        {"newex", "10 20 80 12", nullptr, false},
    };
    for (const Case &c : cases) {
        dictionary *d = dictionary_new();
        dicts_.push_back(d);
        qlong n = 0;
        atom *v = nullptr;
        atom_setparse(&n, &v, c.line);
        jnewobj_stdargs(d, gensym(c.selector), n, v);
        // Freed before the checks, so the dictionary must not depend on the parsed atoms.
        sysmem_freeptr(v);
        EXPECT_EQ(dictionary_hasentry(d, gensym("donewobj")) != 0, c.donewobj) << c.line;
        // The old line gives no height, so 0 is written in its place.
        EXPECT_EQ(text_of(d, "patching_rect"), "10. 20. 80. 0.") << c.line;
        double size = 0;
        dictionary_getfloat(d, gensym("fontsize"), &size);
        EXPECT_EQ(size, fontinfo_getsize(12)) << c.line;
        EXPECT_TRUE(dictionary_hasentry(d, gensym("linecount"))) << c.line;
        // Stays null for the row that ends after its fourth number, where no text entry is
        // expected.
        const char *text = nullptr;
        dictionary_getstring(d, gensym("text"), &text);
        if (c.text) {
            EXPECT_STREQ(text, c.text) << c.line;
        } else {
            EXPECT_EQ(text, nullptr) << c.line;
        }
    }
    pound_p->thing = loading;
    jnewobj_stdargs(nullptr, gensym("newobj"), 0, nullptr); // nothing, no fault
}

// The patcher reads an old-format line through the object box: "newex"
// evaluates its text, "newobj" holds what the line before it made.
TEST_F(ObjectBoxSave, OldFormatLinesMakeObjectBoxesThroughThePatcher) {
    // Gives back the count and the parsed atoms; the caller frees the atoms once the box has been
    // made.
    auto line = [](const char *text) {
        qlong n = 0;
        atom *v = nullptr;
        atom_setparse(&n, &v, text);
        return std::make_pair(n, v);
    };
    auto [n, v] = line("10 20 80 12 oc_rec 1");
    object *box = jpatcher_newinstance(p, gensym("newex"), n, v);
    sysmem_freeptr(v);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_classname(box), gensym("newobj"));
    // The argument shows that the text after the four numbers was evaluated to make the held
    // object.
    EXPECT_EQ(*rec(box)->args, "1");
    qrect r{};
    jbox_get_patching_rect(box, &r);
    // The height is left out, since the line carries none to compare with.
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width}), (std::vector<double>{10, 20, 80}));

    auto *made = static_cast<object *>(newload(gensym("oc_rec"), 0, nullptr));
    // Stands for the object an earlier line of the file would have made; "newobj" takes it from
    // this global.
    g_qor_newest = made;
    auto [m, w] = line("10 60 80 12 oc_rec 2");
    object *second = jpatcher_newinstance(p, gensym("newobj"), m, w);
    sysmem_freeptr(w);
    ASSERT_NE(second, nullptr);
    // Had the text been evaluated as well, the box would hold another object, made with the
    // argument 2.
    EXPECT_EQ(jbox_get_object(second), made);
}

class ObjectBoxPaint : public BoxTest {};

// The pixel at (x, y) after the box painted into a fresh surface.
struct Painted {
    // Borrowed: the test that creates the surface also destroys it, after its last pixel is read.
    t_jsurface *surface;
    jrgba at(int x, int y) const {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }
};

// A channel of eight bits moves in steps of about 0.004, so 0.02 allows for rounding of some five
// steps. Alpha is not compared.
bool near(const jrgba &a, const jrgba &b) {
    return std::fabs(a.red - b.red) < 0.02 && std::fabs(a.green - b.green) < 0.02 &&
           std::fabs(a.blue - b.blue) < 0.02;
}

TEST_F(ObjectBoxPaint, BackgroundAndBandsOfTheMarginHeightsInBorderOrFailureColour) {
    oc_make_classes();
    BoxView *view = boxview();
    struct Case {
        const char *text;
        char tall;
        // The painted band is 5 high with tallnewobj on, while the text margin read in the next
        // test is 6 then, so the two numbers cannot be derived from one another.
        int band; // painted band height
    };
    const Case cases[] = {{"oc_rec", 0, 4}, {"oc_rec", 1, 5}, {"oc_nothing_at_all", 0, 4}};
    for (const Case &c : cases) {
        // Set before the box is made, so the box starts out with the right margins.
        object_attr_setlong(p, gensym("tallnewobj"), c.tall);
        PostCapture quiet;
        object *box = make_object_box(p, c.text);
        ASSERT_NE(box, nullptr);
        object_attr_set_xywh(box, gensym("patching_rect"), 0, 0, 60, 22);
        atom blue[4], red[4];
        for (int i = 0; i < 4; i++) {
            // Components are red, green, blue and alpha: blue becomes 0, 0, 1, 1 and red becomes
            // 1, 0, 0, 1.
            atom_setfloat(blue + i, i == 2 || i == 3 ? 1. : 0.);
            atom_setfloat(red + i, i == 0 || i == 3 ? 1. : 0.);
        }
        object_attr_setvalueof(box, gensym("bgcolor"), 4, blue);
        object_attr_setvalueof(box, gensym("color"), 4, red);
        qrect r{};
        jbox_get_rect_for_view(box, &view->ob, &r);
        const int h = int(r.height);
        // Leaves at least three rows of background between the bands. For a band of 5 the height
        // must be 13 or more, which keeps both background samples below clear of either band.
        ASSERT_GT(h, 2 * c.band + 2) << c.text;
        jrgba fill{0, 0, 1, 1}, bands{1, 0, 0, 1};
        // A box that failed ignores the two colours set above, so the expected pair is taken from
        // the named colour instead: its background for the fill, its foreground for the bands.
        if (jbox_get_bogus(box))
            jcolor_getcolor(gensym("object_bogus_color"), &fill, &bands);
        Painted out{jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, int(r.width), h)};
        t_jgraphics *g = jgraphics_create(out.surface);
        // The view has this context only while "paint" runs, and loses it before the context is
        // destroyed, so that it never keeps a dangling pointer.
        view->painting = g;
        object_method(box, gensym("paint"), &view->ob);
        view->painting = nullptr;
        jgraphics_destroy(g);
        // The samples lie in pairs on both sides of each edge, which fixes the band to the pixel.
        // With a height of 22 and a band of 4, rows 3 and 18 are band, rows 4 and 17 are fill.
        EXPECT_TRUE(near(out.at(30, c.band - 1), bands)) << c.text << " top band";
        EXPECT_TRUE(near(out.at(30, c.band), fill)) << c.text << " below the band";
        EXPECT_TRUE(near(out.at(30, h - c.band), bands)) << c.text << " bottom band";
        EXPECT_TRUE(near(out.at(30, h - c.band - 1), fill)) << c.text << " above the band";
        jgraphics_surface_destroy(out.surface);
    }
}

TEST_F(ObjectBoxPaint, MarginsFollowTallnewobjAndTheFieldTakesTypingAsAnObjectBoxWants) {
    oc_make_classes();
    for (char tall : {0, 1}) {
        object_attr_setlong(p, gensym("tallnewobj"), tall);
        object *box = make_object_box(p, "oc_rec");
        object *field = reinterpret_cast<jbox *>(box)->b_textfield;
        ASSERT_NE(field, nullptr);
        double m[4] = {};
        ASSERT_EQ(textfield_get_textmargins(field, m, m + 1, m + 2, m + 3), QERR_NONE);
        const double t = tall ? 6 : 4;
        // The tall setting changes the second and fourth margins only; the first and third stay at
        // 4.
        EXPECT_EQ(std::vector<double>(m, m + 4), (std::vector<double>{4, t, 4, t}));
        EXPECT_EQ(textfield_get_autofixwidth(field), 1);
        EXPECT_EQ(textfield_get_editonclick(field), 0);
        EXPECT_EQ(textfield_get_wantsreturn(field), 0);
        EXPECT_EQ(object_attr_getlong(field, gensym("editwhenunlocked")), 1);
        // Asked again after the patcher changed.
        object_attr_setlong(p, gensym("tallnewobj"), !tall);
        // Changing the attribute is followed by this message, after which the margin has the other
        // value: for tall at 1 it was 6 and becomes 4.
        object_method(box, gensym("updatetextmargins"), p);
        textfield_get_textmargins(field, m, m + 1, m + 2, m + 3);
        EXPECT_EQ(m[1], tall ? 4 : 6);
    }
}

} // namespace
