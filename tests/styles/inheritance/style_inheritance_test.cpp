// Style attributes read through the object, its style and the style's
// parents, the holder above it and last the global style; writes that
// keep an inherited value inherited; parent loops; refused style names;
// and a style's saved form read back.
#include "styles/library/style_library.h"
#include "styles/inheritance/named_styles.h"
#include "styles/inheritance/style_record.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"
#include "tests/patcher/document/document_fixture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/styles.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// These tests check where a style attribute's value comes from when several places could supply
// it. A box is tied through "#P" to a holder whose class is named "jpatcher", and styles are
// stored either in that holder's table or in the library. Most tests set a red component in one or
// more of these places and read "bgcolor" from the box, so the number that comes back tells which
// place won. Other tests cover name tables, the saved form, notifications and the dump. Styles
// made through the fixture are recorded, so they can be taken out of their tables before they are
// freed.
struct Styled {
    object ob;
    void *obex;
    double bg[4];
    double fontsize;
    double mapped[4];
};

// "attr_modified" heard per attribute name.
std::map<std::string, int> g_modified;

void styled_notify(object *, symbol *, symbol *message, void *, void *data) {
    // For "attr_modified" the data pointer is the attribute that changed, and its name becomes the
    // key. Other messages and a null pointer are ignored.
    if (message == gensym("attr_modified") && data)
        ++g_modified[reinterpret_cast<qorattr *>(data)->a_name->name];
}

// The box-like class, and a holder that answers as a patcher does: its
// class is named "jpatcher" (in a namespace of its own) so the search
// treats it as the context of the boxes it holds.
qorclass *make_class(const char *name, const char *name_space) {
    qorclass *k = class_new(name, nullptr, nullptr, sizeof(Styled), nullptr, 0);
    class_obexoffset_set(k, offsetof(Styled, obex));
    class_addattr(k, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(Styled, bg)));
    class_addattr(k, attr_offset_new(gensym("fontsize"), gensym("float64"), 0, nullptr, nullptr,
                                     offsetof(Styled, fontsize)));
    class_addattr(k, attr_offset_array_new(gensym("mapped"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(Styled, mapped)));
    // This gives the class its "style" attribute. The marking calls below name attributes, so
    // these must have been added first.
    class_addstyleattr(k);
    class_attr_setstyle(k, gensym("bgcolor"));
    class_attr_setstyle(k, gensym("fontsize"));
    class_attr_setstyle(k, gensym("mapped"));
    // "mapped" looks itself up in a style under the name "bgcolor", so a style that sets only
    // "bgcolor" supplies both attributes.
    class_attr_stylemap(k, gensym("mapped"), gensym("bgcolor"));
    class_addmethod(k, M(styled_notify), "notify", ATOM_CANT, 0);
    class_register(gensym(name_space), k);
    return k;
}

qorclass *styled_class() {
    // The class is registered once and shared by all boxes, and unique_name keeps it apart from
    // classes of other tests.
    static qorclass *c = make_class(unique_name("sty_", "styled").c_str(), "nobox");
    return c;
}

qorclass *holder_class() {
    static qorclass *c = make_class("jpatcher", "styletest");
    return c;
}

// The red component of the global style's "bgcolor", about 0.29. No test style uses this value, so
// reading it shows that the search went all the way to the global style.
constexpr double kGlobalBg = 74 / 255.0;

class StyleInheritance : public ::testing::Test {
protected:
    // The holder is made before the box, since the box must point to it before it looks up a style
    // or an inherited value.
    void SetUp() override {
        boot();
        style_initclass();
        holder = make(holder_class());
        box = make();
        object_obex_store(box, gensym("#P"), holder);
    }
    void TearDown() override {
        // Styles go first: some are stored in the holder's table, so the holder must still exist
        // when they are removed.
        drop_styles();
        object_free(box);
        object_free(holder);
    }
    object *make(qorclass *c = styled_class()) {
        auto *x = static_cast<Styled *>(object_alloc(c));
        // The stored doubles are set to -1, which no test expects. A read that returned the
        // object's raw storage instead of an inherited value would therefore stand out.
        for (double &v : x->bg)
            v = -1;
        object_style_init(&x->ob);
        return &x->ob;
    }
    // A style with a bgcolor red component, stored in the holder's table
    // (context) or the library (null).
    t_style *style(const char *name, double red, object *context, const char *parent = "") {
        // A negative red leaves "bgcolor" unset, so the style has to pass the question on to its
        // parent. The parent is set through the style's own "style" attribute, and by default it
        // is empty.
        t_style *s = style_new(gensym(name));
        if (red >= 0)
            set_bg(reinterpret_cast<object *>(s), red);
        object_attr_setsym(s, gensym("style"), gensym(parent));
        // EXPECT_EQ is needed here because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(style_store(context, gensym(name), s), QERR_NONE);
        // Only the pointer to the name is kept, so callers must pass a string that outlives the
        // record, such as a literal.
        made.push_back({name, context, s});
        return s;
    }
    // Tables do not own what is removed from them.
    void drop_styles() {
        // Each style is removed from its table before it is freed, so the table is not left with a
        // dead pointer. Clearing the list lets TearDown call this again after a test has already
        // done so, without freeing anything twice.
        for (const Made &m : made) {
            style_remove(m.context, gensym(m.name), 0);
            object_free(m.style);
        }
        made.clear();
    }
    static void set_bg(object *x, double red) {
        const double rgba[4] = {red, 0.5, 0.5, 1};
        object_attr_setdouble_array(x, gensym("bgcolor"), 4, rgba);
    }
    static double red(object *x) {
        // The buffer starts at -2 and a read without four values returns -2, so "no value found"
        // differs both from the -1 in raw storage and from every real colour.
        double rgba[4] = {-2, -2, -2, -2};
        if (object_attr_getdouble_array(x, gensym("bgcolor"), 4, rgba) != 4)
            return -2;
        return rgba[0];
    }

    object *holder = nullptr;
    object *box = nullptr;
    struct Made {
        const char *name;
        object *context;
        t_style *style;
    };
    std::vector<Made> made;
};

TEST_F(StyleInheritance, ReadsTheFirstHolderInSearchOrder) {
    struct Case {
        const char *what;
        double own, style, parent_style, holder;
        double expect;
    };
    // A value of -1 means that this place holds nothing. In the fourth case "look" has no colour,
    // its parent "base" has 0.1 and the holder 0.3: the parent wins, because the whole chain of
    // styles is searched before the holder.
    const Case cases[] = {
        {"nothing set: the global style", -1, -1, -1, -1, kGlobalBg},
        {"the holder's own value", -1, -1, -1, 0.3, 0.3},
        {"the box's style over the holder", -1, 0.2, -1, 0.3, 0.2},
        {"the style's parent when the style lacks it", -1, -1, 0.1, 0.3, 0.1},
        {"the box's own value over all", 0.9, 0.2, 0.1, 0.3, 0.9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own box and holder, so a value set in one case cannot supply the
        // answer in the next.
        object *b = make(), *h = make(holder_class());
        object_obex_store(b, gensym("#P"), h);
        // "base" goes to the library and "look" to the holder's table, so the parent is found
        // although it is stored elsewhere than the style that names it.
        style("base", c.parent_style, nullptr);
        style("look", c.style, h, "base");
        // The style is named before the box gets its own value. The other way round, naming a
        // style that is found would make "bgcolor" inherited again and lose that value.
        object_attr_setsym(b, gensym("style"), gensym("look"));
        if (c.holder >= 0)
            set_bg(h, c.holder);
        if (c.own >= 0)
            set_bg(b, c.own);
        EXPECT_NEAR(red(b), c.expect, 1e-9);
        EXPECT_EQ(object_attr_getinherited(b, gensym("bgcolor")), c.own < 0 ? 1 : 0);
        drop_styles();
        object_free(b);
        object_free(h);
    }
}

TEST_F(StyleInheritance, WritingTheInheritedValueKeepsItInherited) {
    // This is the whole global colour, not just its red component. Writing exactly what the box
    // would inherit leaves the flag at 1, whereas the 0.7 written next turns it to 0.
    const double global[4] = {74 / 255.0, 79 / 255.0, 77 / 255.0, 1};
    object_attr_setdouble_array(box, gensym("bgcolor"), 4, global);
    EXPECT_EQ(object_attr_getinherited(box, gensym("bgcolor")), 1);
    set_bg(box, 0.7);
    EXPECT_EQ(object_attr_getinherited(box, gensym("bgcolor")), 0);
    EXPECT_NEAR(red(box), 0.7, 1e-9);
    // Setting the flag back to 1 gives up the 0.7. The box has no style and the holder no colour,
    // so the read returns to the global value.
    object_attr_setinherited(box, gensym("bgcolor"), 1, 1);
    EXPECT_EQ(object_attr_getinherited(box, gensym("bgcolor")), 1);
    EXPECT_NEAR(red(box), kGlobalBg, 1e-9);
}

TEST_F(StyleInheritance, NamingAFoundStyleMakesStyleAttributesInheritedAgain) {
    style("found", 0.25, holder);
    set_bg(box, 0.8);
    object_attr_setsym(box, gensym("style"), gensym("missing"));
    EXPECT_NEAR(red(box), 0.8, 1e-9) << "a name that finds nothing keeps local values";
    // The name is remembered even though no such style exists, so it is still there should a style
    // of that name turn up.
    EXPECT_EQ(object_attr_getsym(box, gensym("parentstyle")), gensym("missing"));
    object_attr_setsym(box, gensym("style"), gensym("found"));
    EXPECT_EQ(object_attr_getinherited(box, gensym("bgcolor")), 1);
    EXPECT_NEAR(red(box), 0.25, 1e-9);
    // The "style" attribute does not become inherited along with the others: the name was set on
    // the box and remains its own.
    EXPECT_EQ(object_attr_getinherited(box, gensym("style")), 0);
}

TEST_F(StyleInheritance, AStyleReadsItsParentsAndTheGlobalStyle) {
    // "mid" holds no colour and gets 0.4 from "top". A style with an empty parent stops there with
    // no value, unlike a box, which falls back to the global style by itself. A style reaches the
    // global values only by naming "global" as its parent.
    t_style *top = style("top", 0.4, nullptr);
    t_style *mid = style("mid", -1, nullptr, "top");
    t_style *alone = style("alone", -1, nullptr);
    t_style *under_global = style("underglobal", -1, nullptr, "global");
    EXPECT_NEAR(red(reinterpret_cast<object *>(top)), 0.4, 1e-9);
    EXPECT_NEAR(red(reinterpret_cast<object *>(mid)), 0.4, 1e-9);
    EXPECT_EQ(red(reinterpret_cast<object *>(alone)), -2) << "an empty parent gives no value";
    EXPECT_NEAR(red(reinterpret_cast<object *>(under_global)), kGlobalBg, 1e-9);
    qlong n = 0;
    atom *a = nullptr;
    EXPECT_NE(style_getvalueof(style_getglobal(), gensym("bordercolor"), nullptr, nullptr, &n, &a,
                               nullptr),
              QERR_NONE)
        << "the global style has no border colour";
}

TEST_F(StyleInheritance, ParentLoopsEndTheSearchAndArePostedOnce) {
    PostCapture posts;
    // Two loops are built: "loopa" and "loopb" name each other, and "self" names itself. "entry"
    // and "selfentry" lie outside the loops and lead into them, so the search must notice a repeat
    // that does not involve its starting point.
    style("loopa", -1, nullptr, "loopb");
    style("loopb", -1, nullptr, "loopa");
    style("self", -1, nullptr, "self");
    style("entry", -1, holder, "loopa");
    style("selfentry", -1, holder, "self");
    for (const char *name : {"entry", "selfentry"}) {
        SCOPED_TRACE(name);
        object_attr_setsym(box, gensym("style"), gensym(name));
        // A loop ends the search with no value at all, not with the global one. Each style is read
        // twice, yet two messages are expected in total rather than four, so a second read must
        // not post again.
        EXPECT_EQ(red(box), -2);
        EXPECT_EQ(red(box), -2);
    }
    EXPECT_EQ(posts.count("its parent styles form a loop"), 2u);
}

TEST_F(StyleInheritance, NamesThatCannotBeKeysAreRefused) {
    PostCapture posts;
    // One name contains "|||" and starts like an address, the other is 300 characters long.
    const std::string forged = std::string("0x1234|||x");
    const std::string too_long(300, 'n');
    for (const std::string &name : {forged, too_long}) {
        // The style itself is made with a harmless name, so the refusal concerns the name it would
        // be stored under. A refused style is not taken over, and the test still has to free it.
        t_style *s = style_new(gensym("ok"));
        EXPECT_EQ(style_store(nullptr, gensym(name.c_str()), s), QERR_BADARG);
        object_free(s);
        dictionary *d = parse_json("{ \"name\" : \"" + name + "\" }");
        EXPECT_EQ(style_fromdictionary(d), nullptr);
        object_free(d);
    }
    // Two names are each refused by two routes, storing and reading a dictionary, which makes at
    // least four messages.
    EXPECT_GE(posts.count("refused"), 4u);
}

TEST_F(StyleInheritance, TablesListSortedNamesAndMakeUniqueOnes) {
    style("zeta", 0.1, holder);
    style("alpha", 0.2, holder);
    qlong count = 0;
    symbol **names = nullptr;
    // The box is asked, but the names come from the holder's table. "zeta" was stored first, so
    // the order shows that the list is sorted. The caller frees the array, not the symbols in it.
    ASSERT_EQ(style_getnames(box, &count, &names), QERR_NONE);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0]->name, "alpha");
    EXPECT_STREQ(names[1]->name, "zeta");
    sysmem_freeptr(names);
    // The lowest free number is appended: "alpha" is taken, which gives "alpha-1", and once that
    // is stored too the answer is "alpha-2".
    EXPECT_STREQ(style_uniquename(box, gensym("alpha"))->name, "alpha-1");
    style("alpha-1", 0.3, holder);
    EXPECT_STREQ(style_uniquename(box, gensym("alpha"))->name, "alpha-2");
    object *context = nullptr;
    // The hash is made from the box, but unhashing gives the holder as context, because that is
    // where the style was found.
    EXPECT_EQ(style_unhash(style_hash(box, gensym("alpha")), &context), gensym("alpha"));
    EXPECT_EQ(context, holder);
}

TEST_F(StyleInheritance, TheSavedFormReadsBackTheSame) {
    // The key "ignored" is not part of a style and must be missing from the output. The parent
    // "top" exists nowhere in this test, and its name must survive all the same.
    dictionary *d = parse_json(
        "{ \"default\" : { \"bgcolor\" : [ 0.1, 0.2, 0.3, 1.0 ], \"fontsize\" : 14.0 },"
        " \"ignored\" : 5, \"parentstyle\" : \"top\", \"name\" : \"saved\", \"multi\" : 0 }");
    ASSERT_NE(d, nullptr);
    t_style *s = style_fromdictionary(d);
    ASSERT_NE(s, nullptr);
    dictionary *out = dictionary_new();
    style_appendtodictionary(s, out);
    dictionary *expected = parse_json(
        "{ \"default\" : { \"bgcolor\" : [ 0.1, 0.2, 0.3, 1.0 ], \"fontsize\" : 14.0 },"
        " \"parentstyle\" : \"top\", \"name\" : \"saved\", \"multi\" : 0 }");
    // The comparison is made on the JSON text, so the order of the keys counts as well as their
    // values.
    EXPECT_EQ(to_json(out), to_json(expected));
    object_free(expected);
    // Reading the written form and writing it once more must change nothing, which shows that the
    // first pass left a stable form.
    t_style *again = style_fromdictionary(out);
    dictionary *twice = dictionary_new();
    style_appendtodictionary(again, twice);
    EXPECT_EQ(to_json(twice), to_json(out));
    for (object *o : {reinterpret_cast<object *>(s), reinterpret_cast<object *>(again),
                      reinterpret_cast<object *>(d), reinterpret_cast<object *>(out),
                      reinterpret_cast<object *>(twice)})
        object_free(o);
}

// A value of several atoms with an object among them (a dictionary in an
// array of a document's style) is refused with an error: keeping it would
// free the object with both the document and the style.
TEST_F(StyleInheritance, AnObjectAmongSeveralAtomsIsRefused) {
    PostCapture posts;
    dictionary *d = parse_json("{ \"default\" : { \"bgcolor\" : [ 1, {}, 1 ], \"fontsize\" : 9.0 },"
                               " \"name\" : \"mixed\" }");
    ASSERT_NE(d, nullptr);
    t_style *s = style_fromdictionary(d);
    ASSERT_NE(s, nullptr);
    // The document is freed before the style is written out, so the style must hold its own copy
    // of the values it kept.
    object_free(d);
    dictionary *out = dictionary_new();
    style_appendtodictionary(s, out);
    // Only the mixed value is dropped. The style is still created, and "fontsize" from the same
    // dictionary comes through.
    EXPECT_EQ(to_json(out).find("bgcolor"), std::string::npos);
    EXPECT_NE(to_json(out).find("fontsize"), std::string::npos);
    EXPECT_TRUE(posts.contains("with an object among 3 atoms is ignored"));
    object_free(out);
    object_free(s);
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

TEST_F(StyleInheritance, InheritedFlagsAndStyleNamesNotifyOncePerAttribute) {
    // The box hears of its own attribute changes only with this switched on, and styled_notify
    // counts them.
    object_obex_autostimulate_set(box, 1);
    g_modified.clear();
    // The attribute was inherited already, and setting the flag again still gives one
    // notification.
    object_attr_setinherited(box, gensym("bgcolor"), 1, 1);
    EXPECT_EQ(g_modified["bgcolor"], 1);
    g_modified.clear();
    object_attr_setsym(box, gensym("style"), gensym(""));
    EXPECT_EQ(g_modified["bgcolor"] + g_modified["fontsize"], 0)
        << "an empty name on a box without a style changes nothing";
    style("named", 0.5, holder);
    g_modified.clear();
    // Naming a style that is found notifies each of the three style attributes exactly once,
    // although this style holds only "bgcolor".
    object_attr_setsym(box, gensym("style"), gensym("named"));
    EXPECT_EQ(g_modified["bgcolor"], 1);
    EXPECT_EQ(g_modified["fontsize"], 1);
    EXPECT_EQ(g_modified["mapped"], 1);
    EXPECT_GE(g_modified["style"], 1);
}

TEST_F(StyleInheritance, AMappedAttributeReadsItsStyleNameUntilItHoldsItsOwn) {
    style("mapstyle", 0.35, holder);
    object_attr_setsym(box, gensym("style"), gensym("mapstyle"));
    double rgba[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(box, gensym("mapped"), 4, rgba), 4);
    EXPECT_DOUBLE_EQ(rgba[0], 0.35) << "read under the style's bgcolor";
    // The map also works backwards: asked for the style's "bgcolor", the box answers with the
    // attribute of its own that reads it.
    EXPECT_EQ(object_attr_attrname_forstylemap(box, gensym("bgcolor")), gensym("mapped"));
    const double own[4] = {0.9, 0.9, 0.9, 1};
    // A value of its own ends the mapping for reading, and the style's 0.35 no longer shows.
    object_attr_setdouble_array(box, gensym("mapped"), 4, own);
    ASSERT_EQ(object_attr_getdouble_array(box, gensym("mapped"), 4, rgba), 4);
    EXPECT_DOUBLE_EQ(rgba[0], 0.9);
}

TEST_F(StyleInheritance, StyleValuesPerClassAndFillsAsColours) {
    t_style *multi = style_new(gensym("perclass"));
    // With multi set, a value belongs to the class it was stored for, so a lookup for another
    // class finds nothing. Without it the value serves every class, and the class given when
    // storing is only recorded in classname.
    multi->multi = 1;
    atom one;
    atom_setfloat(&one, 12);
    style_setvalueof(multi, gensym("fontsize"), object_classname(box), 1, &one);
    object_attr_setinherited(reinterpret_cast<object *>(multi), gensym("fontsize"), 0, 0);
    t_style *single = style_new(gensym("single"));
    style_setvalueof(single, gensym("fontsize"), gensym("comment"), 1, &one);
    object_attr_setinherited(reinterpret_cast<object *>(single), gensym("fontsize"), 0, 0);
    struct Case {
        t_style *s;
        const char *classname;
        bool found;
    } cases[] = {{multi, object_classname(box)->name, true},
                 {multi, "otherclass", false},
                 {single, "anyclass", true}};
    for (const Case &c : cases) {
        // The count and pointer start empty, so a successful lookup allocates the atoms, and they
        // are freed after each case.
        qlong n = 0;
        atom *out = nullptr;
        const qerr r = style_getvalueof(c.s, gensym("fontsize"), nullptr, gensym(c.classname), &n,
                                        &out, nullptr);
        EXPECT_EQ(r == QERR_NONE, c.found) << c.classname;
        if (r == QERR_NONE) {
            EXPECT_EQ(atom_getfloat(out), 12);
        }
        sysmem_freeptr(out);
    }
    EXPECT_EQ(single->classname, gensym("comment"));
    // The global style's gradient read as four atoms gives its colour.
    atom rgba[4];
    // Here the caller supplies room for four atoms, which is what asks for a colour instead of the
    // fill dictionary. Nothing is allocated for the result, so nothing is freed.
    atom *out = rgba;
    qlong n = 4;
    ASSERT_EQ(style_getvalueof(style_getglobal(), gensym("bgfillcolor"), nullptr, nullptr, &n,
                               &out, nullptr),
              QERR_NONE);
    EXPECT_NEAR(atom_getfloat(rgba), kGlobalBg, 1e-9);
    object_free(multi);
    object_free(single);
}

TEST_F(StyleInheritance, DumpDescribesTheStyleAndTheObject) {
    PostCapture posts;
    // The parent "top" is not stored anywhere, and the dump still prints its name. The style holds
    // a "bgcolor" but no "fontsize", so one is shown as a style value and the other as inherited.
    t_style *s = style("dumped", 0.5, nullptr, "top");
    style_dump(reinterpret_cast<object *>(s));
    EXPECT_TRUE(posts.contains("style object dumped:"));
    EXPECT_TRUE(posts.contains(" parent style top"));
    EXPECT_TRUE(posts.contains("bgcolor: style value:"));
    EXPECT_TRUE(posts.contains(" fontsize: <inherited>"));
    posts.clear();
    style_dump(box);
    EXPECT_TRUE(posts.contains("(no style in use):"));
    EXPECT_TRUE(posts.contains(" bgcolor: <inherited>"));
    const double own[4] = {0.25, 0.5, 0.5, 1};
    object_attr_setdouble_array(box, gensym("bgcolor"), 4, own);
    // The earlier output is cleared, so the 0.25 can only come from this dump, where the box now
    // holds its own colour.
    posts.clear();
    style_dump(box);
    EXPECT_TRUE(posts.contains(" bgcolor: 0.25"));
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

// Styles a document defines become style objects of the patcher that the
// boxes in it read; a name that would forge a table key is refused.
TEST_F(StyleInheritance, DocumentStylesAreReadByTheBoxes) {
    dictionary *saved = parse_json(
        "{ \"name\" : \"doc\", \"default\" : { \"bgcolor\" : [ 0.15, 0.2, 0.2, 1.0 ] } }");
    // The saved dictionary can be freed right after the merge, and the box still reads 0.15, so
    // the patcher's style does not depend on it.
    ASSERT_EQ(style_mergetopatcher(holder, saved, nullptr), QERR_NONE);
    object_free(saved);
    object_attr_setsym(box, gensym("style"), gensym("doc"));
    EXPECT_NEAR(red(box), 0.15, 1e-9);
    EXPECT_NE(named_style_lookup(holder, gensym("doc")), nullptr);
    PostCapture posts;
    // This name contains the same "|||" as the one refused by style_store. The merge must turn it
    // down as well, with an error code and a message of its own.
    dictionary *forged = parse_json("{ \"name\" : \"0x1|||doc\" }");
    EXPECT_EQ(style_mergetopatcher(holder, forged, nullptr), QERR_BADARG);
    object_free(forged);
    EXPECT_TRUE(posts.contains("patcher styles: style name"));
}

} // namespace
} // namespace qor::test
