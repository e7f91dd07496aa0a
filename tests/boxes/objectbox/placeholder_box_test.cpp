/*
** tests/boxes/objectbox/placeholder_box_test.cpp
** The box that stands for a missing box class: entries it does not know
** become saved attributes, the document's entries come back in their
** order and written form unless changed, it takes every message in
** silence, and it paints a grey frame, hatching and the missing name
** when a size fits.
*/
#include "boxes/objectbox/placeholder_box.h"
#include "boxes/base/box_view_fixture.h"
#include "patcher/editing/patcher_editing.h"
#include "styles/colors/jcolor.h"
#include "support/post_capture.h"

#include "qor/attrprops.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Gives the dictionary as JSON text, or an empty string if the writer has no output. The
// characters are copied into the string before the writer is freed.
std::string json_of(dictionary *d) {
    object *writer = jsonwriter_new();
    jsonwriter_writedictionary(writer, d);
    handle out = nullptr;
    std::string text;
    if (jsonwriter_getoutput(writer, &out) == QERR_NONE && out && *out)
        text = *out;
    object_free(writer);
    return text;
}

// The caller owns the dictionary and must free it. The atom is set to a number first, so that it
// holds a defined value even if the parse stores nothing.
dictionary *parse(const char *text) {
    object *reader = jsonreader_new();
    atom value;
    atom_setlong(&value, 0);
    jsonreader_parse_len(reader, text, qlong(std::strlen(text)), &value);
    object_free(reader);
    return reinterpret_cast<dictionary *>(atom_getobj(&value));
}

// As a document gives it: written forms a reader keeps (whole numbers in
// the rectangle, a string, a sub-dictionary, a list).
constexpr const char *kDocumentBox =
    R"({"id": "obj-3", "maxclass": "unused", "qorclass": "ph_missing_dial", )"
    R"("patching_rect": [10, 20, 120, 40], "mysetting": 3, "label": "a b", )"
    R"("range": [0, 127, 0.5], "nested": {"k": 1}, "numinlets": 1})";

class PlaceholderBox : public BoxTest {
protected:
    // The dictionary is freed as soon as the box is made, so whatever the box needs later, such as
    // the written forms and order of its entries, it must have taken for itself by then.
    juibogus *make(const char *json, symbol *classname) {
        dictionary *d = parse(json);
        auto *x = reinterpret_cast<juibogus *>(jpatcher_makejuibogus(p, classname, d));
        object_free(d);
        return x;
    }
    // Asks the box to save into an empty dictionary, so the text holds just what the box itself
    // appended, in the order it did so.
    std::string saved(juibogus *x) {
        dictionary *d = dictionary_new();
        object_method(x, gensym("appendtodictionary"), d);
        std::string text = json_of(d);
        object_free(d);
        return text;
    }
};

TEST_F(PlaceholderBox, UnknownEntriesBecomeSavedAttributesAndComeBackAsWritten) {
    // Must be open before the box is made, since the error naming the missing class is posted
    // during the making.
    PostCapture posts;
    juibogus *x = make(kDocumentBox, gensym("ph_missing_dial"));
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(posts.contains("ph_missing_dial: no such object", POST_KIND_ERROR));
    EXPECT_EQ(x->realclass, gensym("ph_missing_dial"));
    EXPECT_EQ(x->b.b_bogus, 1);
    // Even "maxclass" counts as unknown here: the document's own value for it is kept as a saved
    // attribute like the others.
    for (const char *key : {"mysetting", "label", "range", "nested", "maxclass"}) {
        EXPECT_NE(object_attr_get(x, gensym(key)), nullptr) << key;
        EXPECT_EQ(object_attr_attr_getlong(x, gensym(key), gensym("save")), 1) << key;
        EXPECT_EQ(object_attr_attr_getlong(x, gensym(key), gensym("bogus")), 1) << key;
    }
    EXPECT_EQ(object_attr_getlong(x, gensym("mysetting")), 3);
    // Entries the box knows stay its own attributes.
    for (const char *key : {"patching_rect", "numinlets", "qorclass"})
        EXPECT_EQ(object_attr_attr_getlong(x, gensym(key), gensym("bogus")), 0) << key;
    // The document goes through the same reader and writer as the saved box, so spacing cannot
    // make a difference, while the order and the form of values still can: a rectangle saved as
    // 10. instead of 10 would fail.
    dictionary *again = parse(kDocumentBox);
    EXPECT_EQ(saved(x), json_of(again));
    object_free(again);
}

TEST_F(PlaceholderBox, ArgumentsAndThePatcherAreNoAttributes) {
    PostCapture quiet;
    // The arguments entry is in the dictionary and "#P" is not, yet neither may turn up as an
    // attribute, and "#P" must not reach the saved text either.
    juibogus *x = make(R"({"qorclass": "ph_gone", "arguments": [1, 2], "patching_rect": [0, 0, )"
                       R"(50, 20]})",
                       gensym("ph_gone"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_get(x, gensym("arguments")), nullptr);
    EXPECT_EQ(object_attr_get(x, gensym("#P")), nullptr);
    EXPECT_EQ(saved(x).find("#P"), std::string::npos);
}

TEST_F(PlaceholderBox, ChangedValuesAreSavedAndTheRestKeepTheirForm) {
    PostCapture quiet;
    juibogus *x = make(kDocumentBox, gensym("ph_missing_dial"));
    ASSERT_NE(x, nullptr);
    object_attr_setlong(x, gensym("mysetting"), 7);
    // Only the first number differs from the document's 10, 20, 120, 40. The entry must still come
    // back as four values, now starting with 30.
    object_attr_set_xywh(&x->b.b_ob, gensym("patching_rect"), 30, 20, 120, 40);
    // Saved by hand and not through saved(), because the entries are read as atoms as well as
    // text. The dictionary is kept until the end, as v points at atoms it holds.
    dictionary *d = dictionary_new();
    object_method(x, gensym("appendtodictionary"), d);
    qlong n = 0;
    atom *v = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("mysetting"), &n, &v), QERR_NONE);
    EXPECT_EQ(atom_getlong(v), 7);
    ASSERT_EQ(dictionary_getatoms(d, gensym("patching_rect"), &n, &v), QERR_NONE);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(v), 30);
    symbol *cls = nullptr;
    dictionary_getsym(d, gensym("qorclass"), &cls);
    EXPECT_EQ(cls, gensym("ph_missing_dial"));
    const std::string text = json_of(d);
    // Untouched entries beside the changed ones must keep their form: the string with its space,
    // and the nested dictionary with its whole number.
    EXPECT_NE(text.find("\"label\" : \"a b\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"k\" : 1"), std::string::npos) << text;
    object_free(d);
}

TEST_F(PlaceholderBox, TakesEveryMessageInSilenceAndNamesItsClass) {
    PostCapture quiet;
    juibogus *x = make(kDocumentBox, gensym("ph_missing_dial"));
    ASSERT_NE(x, nullptr);
    atom args[2];
    atom_setlong(args, 1);
    atom_setsym(args + 1, gensym("w"));
    // A second capture, opened after the box was made, so the expected error about the missing
    // class is not counted against the messages below.
    PostCapture posts;
    // The same number and symbol go with each selector, even "bang", which normally takes none, so
    // unsuitable arguments must pass in silence too.
    for (const char *s : {"int", "float", "bang", "list", "anything", "whatever"})
        typedmess(&x->b.b_ob, gensym(s), 2, args);
    object_method(x, gensym("mousedown"), nullptr, nullptr, nullptr);
    EXPECT_TRUE(posts.lines().empty());
    symbol *name = nullptr;
    juibogus_postname(x, &name);
    EXPECT_EQ(name, gensym("ph_missing_dial"));
    char help[256] = "";
    object_method(x, gensym("helpname"), help);
    EXPECT_STREQ(help, "ph_missing_dial");
}

// Pixels of the surface, unpremultiplied.
struct Painted {
    // Borrowed: PlaceholderPaint keeps the surface and destroys it in TearDown, so a Painted must
    // not be used after its test.
    t_jsurface *surface;
    jrgba at(int x, int y) const {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }
    // Opaque pixels of the text's grey in the rectangle.
    int grey_text(int x0, int y0, int x1, int y1) const {
        // The right and bottom edges are not included. The limits tell text from the rest:
        // hatching at alpha 0.6 fails the test for opacity, the blue theme colour fails the
        // comparison of red with blue, and the frame's grey of 0.8 is too light for the 0.55
        // limit.
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                jrgba c = at(x, y);
                if (c.alpha > 0.9 && std::abs(c.red - c.blue) < 0.05 && c.red < 0.55)
                    n++;
            }
        return n;
    }
};

class PlaceholderPaint : public PlaceholderBox {
protected:
    Painted paint(const char *classname, double w, double h) {
        // Sizes are cut to whole numbers here and for the surface below, so the box and the
        // surface have the same size.
        std::string json = std::string(R"({"qorclass": ")") + classname +
                           R"(", "patching_rect": [0, 0, )" + std::to_string(int(w)) + ", " +
                           std::to_string(int(h)) + "]}";
        PostCapture quiet;
        juibogus *x = make(json.c_str(), gensym(classname));
        // An EXPECT and not an ASSERT, because the function returns a value and a fatal assertion
        // needs a void one. That is why the paint message below checks x again.
        EXPECT_NE(x, nullptr);
        BoxView *v = boxview();
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, int(w), int(h));
        t_jgraphics *g = jgraphics_create(s);
        // The view offers this context only while the box paints. It is cleared before the context
        // is destroyed, so the view is not left with a dangling pointer.
        v->painting = g;
        if (x)
            object_method(x, gensym("paint"), &v->ob);
        v->painting = nullptr;
        jgraphics_destroy(g);
        // The test reads pixels after this function returns, so the surface is kept until
        // TearDown.
        surfaces_.push_back(s);
        return {s};
    }
    void SetUp() override {
        PlaceholderBox::SetUp();
        jrgba had{};
        known_ = jcolor_getcolor(gensym("object_bogus_color"), &had, nullptr) == QERR_NONE;
        saved_ = had;
        // Pure blue shares no look with the greys of frame and text, so a pixel's colour tells
        // which part painted it.
        const jrgba blue = {0, 0, 1, 1};
        if (known_)
            jcolor_setcolor(gensym("object_bogus_color"), &blue, nullptr);
        else
            jcolor_new(gensym("object_bogus_color"), &blue, &blue, 0, nullptr, nullptr);
    }
    void TearDown() override {
        jcolor_setcolor(gensym("object_bogus_color"), &saved_, nullptr);
        for (t_jsurface *s : surfaces_)
            jgraphics_surface_destroy(s);
        PlaceholderBox::TearDown();
    }

private:
    bool known_ = false;
    jrgba saved_{0.8, 0.2, 0.2, 1};
    std::vector<t_jsurface *> surfaces_;
};

TEST_F(PlaceholderPaint, FrameHatchingAndTheNameFromTheTopLeft) {
    Painted out = paint("ph_dial", 120, 40);
    // On the top edge between two hatch strokes (x + y + 1 two units past
    // a multiple of 5): the frame's grey, half covered.
    jrgba frame = out.at(11, 0);
    EXPECT_GT(frame.alpha, 0.3);
    EXPECT_NEAR(frame.red, 0.8, 0.06);
    EXPECT_NEAR(frame.blue, 0.8, 0.06);
    // On a stroke's centre line, away from the text: the theme colour at
    // alpha 0.6.
    jrgba hatch = out.at(109, 35);
    EXPECT_NEAR(hatch.alpha, 0.6, 0.1);
    EXPECT_LT(hatch.red, 0.1);
    EXPECT_GT(hatch.blue, 0.9);
    // Between strokes nothing is hatched.
    EXPECT_LT(out.at(111, 35).alpha, 0.05);
    // The text hangs from the top-left margin (a tenth of each side).
    EXPECT_GT(out.grey_text(12, 4, 120, 40), 20);
    EXPECT_EQ(out.grey_text(0, 0, 11, 40), 0);
}

TEST_F(PlaceholderPaint, ANameTooLongAtTenPointsIsNotDrawn) {
    // 59 characters in a box 120 wide leave about two units for each, too few at ten points. Frame
    // and hatching are checked as well, so a box that painted nothing at all would not pass.
    Painted out = paint("ph_a_class_name_much_too_long_to_fit_at_ten_points_anywhere", 120, 40);
    EXPECT_EQ(out.grey_text(0, 0, 120, 40), 0);
    EXPECT_GT(out.at(11, 0).alpha, 0.3);
    EXPECT_GT(out.at(109, 35).alpha, 0.4);
}

TEST_F(PlaceholderPaint, ANameThatFitsNowhereInATinyBoxIsNotDrawn) {
    // Here the name is short and the box is the limit: 12 units less a margin of about one on each
    // side. The whole surface is scanned for text.
    Painted out = paint("ph_x", 12, 12);
    EXPECT_EQ(out.grey_text(0, 0, 12, 12), 0);
}

} // namespace
