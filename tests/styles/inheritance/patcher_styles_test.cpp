// A style attribute of a patcher changed: boxes with a "fontchanged" of
// their own hear of font attributes only, and every box is redrawn.
#include "patcher/patcher_fixture.h"
#include "styles/inheritance/patcher_styles.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/sysmem.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/styles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// These tests drive a patcher's style attributes through its public calls and watch what reaches
// the boxes inside it. The fixture builds a new patcher for each test and empties g_heard, the
// list shared with the box handlers. Boxes from fontbox() push the name of the changed attribute
// there, so the first test can compare what was heard with a table. The later tests reuse the same
// fixture to check colours: their inspector properties, their saved form, and the order in which a
// box looks for a value it does not hold.
std::vector<std::string> g_heard;

// The jbox comes first, so the pointer from object_alloc, the FontBox pointer and the address of
// the box's b_ob are all the same and can be cast to one another.
struct FontBox {
    jbox b;
};

void fontbox_fontchanged(FontBox *, symbol *changed) { g_heard.push_back(changed->name); }
void fontbox_free(FontBox *x) { jbox_free(&x->b); }

qorclass *fontbox_class() {
    // The static is initialised on the first call, so the class is made once and later boxes share
    // it.
    static qorclass *c = [] {
        qorclass *k = class_new("style_test_fontbox", nullptr, M(fontbox_free), sizeof(FontBox),
                                nullptr, 0);
        jbox_initclass(k, 0);
        class_addmethod(k, M(fontbox_fontchanged), "fontchanged", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class PatcherStyleChange : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        g_heard.clear();
        p = patcher();
    }
    jbox *fontbox() {
        // The patcher is stored under "#P" before jbox_new runs, so the box already knows its
        // patcher while it is being set up.
        auto *x = static_cast<FontBox *>(object_alloc(fontbox_class()));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
        return &x->b;
    }
    object *p = nullptr;
};

TEST_F(PatcherStyleChange, FontAttributesReachOwnHandlersAndEveryBoxIsRedrawn) {
    // Plain boxes and boxes with their own handler alternate. Two of the four have the handler, so
    // a font attribute is expected to be heard exactly twice, and a colour not at all.
    std::vector<jbox *> boxes = {&box(p)->b, fontbox(), &box(p)->b, fontbox()};
    const struct {
        const char *attribute;
        std::vector<std::string> heard;
    } cases[] = {
        {"fontsize", {"fontsize", "fontsize"}},
        {"textjustification", {"textjustification", "textjustification"}},
        {"fontname", {"fontname", "fontname"}},
        {"bgcolor", {}},
        {"accentcolor", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attribute);
        // The list and the redraw states are reset for every case, or a full redraw left by the
        // previous attribute would satisfy the check for this one.
        g_heard.clear();
        for (jbox *b : boxes)
            b->b_redrawstate = JBOX_REDRAWSTATE_NONE;
        jpatcher_style_attrchanged(p, gensym(c.attribute));
        EXPECT_EQ(g_heard, c.heard);
        for (jbox *b : boxes)
            EXPECT_EQ(b->b_redrawstate, JBOX_REDRAWSTATE_FULL);
    }
    g_heard.clear();
    // A null patcher is accepted and no handler runs, even though the font boxes made above still
    // exist.
    jpatcher_style_attrchanged(nullptr, gensym("fontsize"));
    EXPECT_TRUE(g_heard.empty());
}

std::vector<double> colour(object *p, const char *attribute) {
    std::vector<double> out(4);
    // The vector shrinks to the count the attribute reports, so a short read yields fewer than
    // four values and cannot compare equal to a full colour.
    out.resize(size_t(object_attr_getdouble_array(p, gensym(attribute), 4, out.data())));
    return out;
}

// The count passed on is fixed at 4, so callers must give exactly four components.
void set(object *p, const char *attribute, std::vector<double> rgba) {
    object_attr_setdouble_array(p, gensym(attribute), 4, rgba.data());
}

// Keys are listed by index, so a comparison with the result checks their order as well as their
// names.
std::vector<std::string> keys_of(dictionary *d) {
    std::vector<std::string> out;
    for (qlong i = 0; i < dictionary_getentrycount(d); ++i)
        out.push_back(dictionary_getorderedkey(d, i)->name);
    return out;
}

using PatcherStyleColours = PatcherStyleChange;

TEST_F(PatcherStyleColours, ColourAttributesCarryTheirInspectorProperties) {
    // A missing property reads as an empty string, so the "" given as the preview of "color"
    // matches a property that is absent as well as one that is empty.
    auto prop = [&](const char *attr, const char *property) {
        symbol *s = object_attr_attr_getsym(p, gensym(attr), gensym(property));
        return std::string(s ? s->name : "");
    };
    const struct {
        const char *attr, *label, *preview;
    } cases[] = {
        {"bgfillcolor", "Object Background Gradient", "rect_fill"},
        {"color", "Object Color", ""},
        {"accentcolor", "Object Accent Color", "horizontal_lines"},
        {"textcolor_inverse", "Object Text Color", "text_letter"},
        {"patchlinecolor", "Patchline Color", "diagonal_line"},
        {"editing_bgcolor", "Unlocked Patcher Background Color", "rect_fill"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attr);
        EXPECT_EQ(prop(c.attr, "label"), c.label);
        EXPECT_EQ(prop(c.attr, "preview"), c.preview);
        EXPECT_EQ(prop(c.attr, "style"), "rgba");
        EXPECT_EQ(prop(c.attr, "category"), "Color");
        EXPECT_EQ(object_attr_attr_getlong(p, gensym(c.attr), gensym("paint")), 1);
    }
    // These two are kept out of the inspector and refused to the user, yet code can still set
    // them: the next test writes "lightcolor" and gets it back from a saved document.
    for (const char *hidden : {"darkcolor", "lightcolor"}) {
        SCOPED_TRACE(hidden);
        EXPECT_EQ(object_attr_attr_getlong(p, gensym(hidden), gensym("invisible")), 1);
        EXPECT_EQ(prop(hidden, "label"), "");
        EXPECT_EQ(object_attr_usercanset(p, gensym(hidden)), 0);
    }
    EXPECT_EQ(prop("textjustification", "style"), "enumindex");
    EXPECT_EQ(prop("textjustification", "category"), "Font");
    qlong n = 0;
    atom *values = nullptr;
    // Starting from a zero count and a null pointer makes the call allocate the array, which is
    // why it is freed below. The three entries are indexed from 0, so "right" is entry 2.
    object_attr_attr_getvalueof(p, gensym("textjustification"), gensym("enumvals"), &n, &values);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(atom_getsym(values + 2)->name, "right");
    sysmem_freeptr(values);
    set(p, "patchlinecolor", {0.25, 0.5, 0.75, 1});
    EXPECT_EQ(colour(p, "patchlinecolor"), (std::vector<double>{0.25, 0.5, 0.75, 1}));
}

TEST_F(PatcherStyleColours, OnlyOwnColoursAreWrittenUnderTheirKeysAndReadBack) {
    dictionary *none = dictionary_new();
    jpatcher_stylecolors_appendtodictionary(p, none);
    EXPECT_TRUE(keys_of(none).empty()) << "a new patcher holds no colour of its own";

    set(p, "lightcolor", {0.5, 0.5, 0.5, 1});
    set(p, "bgcolor", {1, 0, 0, 1});
    set(p, "locked_bgcolor", {0, 1, 0, 1});
    dictionary *doc = dictionary_new();
    jpatcher_stylecolors_appendtodictionary(p, doc);
    // Three colours were set, so three keys appear, but not in the order of the set calls. One of
    // them, "default_bgcolor", is not the name of an attribute set here, so reading back has to
    // map keys to attributes again.
    EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"default_bgcolor", "bgcolor", "lightcolor"}));

    object *q = patcher();
    jpatcher_stylecolors_fromdictionary(q, doc);
    EXPECT_EQ(colour(q, "bgcolor"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(colour(q, "lightcolor"), (std::vector<double>{0.5, 0.5, 0.5, 1}));
    // Neither patcher was given a "color", so the document does not carry it and both resolve it
    // by inheritance to the same value.
    EXPECT_EQ(colour(q, "color"), colour(p, "color"));

    // A document holding "locked_bgcolor" restores it as well.
    dictionary *named = dictionary_new();
    atom blue[4];
    // Components 2 and 3 become 1 and the first two 0, which gives the opaque blue (0, 0, 1, 1)
    // expected below.
    for (int i = 0; i < 4; ++i)
        atom_setfloat(blue + i, i >= 2 ? 1 : 0);
    dictionary_appendatoms(named, gensym("locked_bgcolor"), 4, blue);
    object *r = patcher();
    jpatcher_stylecolors_fromdictionary(r, named);
    EXPECT_EQ(colour(r, "locked_bgcolor"), (std::vector<double>{0, 0, 1, 1}));
    object_free(none);
    object_free(doc);
    object_free(named);
}

// A box's colour that no style sets comes from the patcher once the
// patcher holds it, and from the style the patcher names once it names
// one; until then from the global style.
qorclass *colourbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("style_test_colourbox", nullptr, M(fontbox_free), sizeof(FontBox),
                                nullptr, 0);
        jbox_initclass(k, JBOX_COLOR);
        // The "color" attribute comes from the JBOX_COLOR flag given to jbox_initclass, so it can
        // be marked as a style attribute only after that call.
        class_attr_setstyle(k, gensym("color"));
        return k;
    }();
    return c;
}

TEST_F(PatcherStyleColours, BoxesReadThePatchersOwnValueThenItsStyleThenTheGlobalStyle) {
    auto *x = static_cast<FontBox *>(object_alloc(colourbox_class()));
    object_obex_store(x, gensym("#P"), p);
    jbox_new(&x->b, 0, 0, nullptr);
    object *box = &x->b.b_ob;
    const std::vector<double> global = colour(reinterpret_cast<object *>(style_getglobal()), "color");
    ASSERT_EQ(global.size(), 4u);
    EXPECT_EQ(colour(box, "color"), global);
    EXPECT_EQ(colour(p, "color"), global);
    EXPECT_EQ(object_attr_getinherited(p, gensym("color")), 1);

    set(p, "color", global);
    EXPECT_EQ(object_attr_getinherited(p, gensym("color")), 1) << "the inherited value itself";
    set(p, "color", {0.1, 0.2, 0.3, 1});
    // Writing the value already inherited left the flag at 1. A value that differs makes the
    // colour the patcher's own, and the box picks it up while its own flag stays at 1.
    EXPECT_EQ(object_attr_getinherited(p, gensym("color")), 0);
    EXPECT_EQ(colour(box, "color"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(object_attr_getinherited(box, gensym("color")), 1);

    t_style *warm = style_new(gensym("warm"));
    atom rgba[4];
    // The first component is 0.9 and the other three are 0.5, alpha included, which is the colour
    // the box must show once the patcher names this style.
    for (int i = 0; i < 4; ++i)
        atom_setfloat(rgba + i, i == 0 ? 0.9 : 0.5);
    style_setvalueof(warm, gensym("color"), nullptr, 4, rgba);
    object_attr_setinherited(reinterpret_cast<object *>(warm), gensym("color"), 0, 0);
    // The style has to be in the patcher's table before its name is set, because only a name that
    // is found makes the patcher's own colours inherited again.
    ASSERT_EQ(style_store(p, gensym("warm"), warm), QERR_NONE);
    object_attr_setsym(p, gensym("style"), gensym("warm"));
    EXPECT_EQ(object_attr_getinherited(p, gensym("color")), 1)
        << "naming a found style gives up the patcher's own values";
    EXPECT_EQ(colour(box, "color"), (std::vector<double>{0.9, 0.5, 0.5, 0.5}));

    set(box, "color", {0, 0, 0, 1});
    EXPECT_EQ(object_attr_getinherited(box, gensym("color")), 0);
    EXPECT_EQ(colour(box, "color"), (std::vector<double>{0, 0, 0, 1}));
    // The name is cleared before the style leaves the table, and the style is freed last, since
    // removing it does not free it.
    object_attr_setsym(p, gensym("style"), gensym(""));
    style_remove(p, gensym("warm"), 0);
    object_free(warm);
    object_free(box);
}

} // namespace
} // namespace qor::test
