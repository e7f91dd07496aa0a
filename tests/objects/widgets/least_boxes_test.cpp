// The least boxes generated windows place: "comment" cutting a text to a
// width in front of a suffix, "panel" filling its rectangle, painted into
// an image through a headless view; and "svgcolor", which those windows
// place too, drawing its icon with colours replaced by state and by linked
// colours, painted from its component.
#include "objects/objects_entries.h"
#include "files/paths/path_internal.h"
#include "support/boot.h"
#include "support/headless_view.h"
#include "support/mouse_events.h"
#include "support/temp_folder.h"
#include "objects/widgets/svg_button_component.h"
#include "objects/widgets/svgcolor_record.h"
#include "objects/widgets/widget_fixture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

// Builds a small patcher and view for each test, places boxes from attribute text and judges them
// by what can be read back: a text attribute, a value, or single pixels. Painting goes through an
// image context lent to the view, which is released before the next painting and before the
// patcher is freed. The icon test differs: it draws a component directly into a snapshot, with the
// box's record pointing at it so that table changes reach it. Classes are registered before the
// patcher and its boxes are made.
extern "C" void jpatcher_api_init(void);

namespace qor::test {
namespace {

// White ground, a black square in the middle: the two colours the
// program's icons are drawn in.
const char *const kIcon = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" "
                          "viewBox=\"0 0 20 20\"><path d=\"M0 0h20v20H0z\" fill=\"#ffffff\"/>"
                          "<path d=\"M5 5h10v10H5z\" fill=\"#000000\"/></svg>";

class LeastBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jpatcher_api_init();
        comment_initclass();
        svgcolor_initclass();
        panel_initclass();
        radiogroup_initclass();
        dictionary *d = dictionary_new();
        atom rect[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(rect + i, i < 2 ? 0 : 400);
        dictionary_appendatoms(d, gensym("rect"), 4, rect);
        atom a;
        atom_setobj(&a, d);
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
        object_free(d);
        ASSERT_NE(patcher, nullptr);
        view = headless_view(patcher);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        release();
        object_free(patcher);
    }
    void release() {
        // Nothing is painted yet, or it is already released; TearDown also calls this for tests
        // that never paint.
        if (!surface)
            return;
        // Users go before what they use: the view gives up the context, and the context ends
        // before its surface. Clearing the pointers makes a second call do nothing.
        patcherview_set_jgraphics(view, nullptr);
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
        surface = nullptr;
        g = nullptr;
    }

    // Joins the attributes into one line of text, so a value with spaces, such as "0.2 0.4 0.6 1",
    // becomes several arguments of its attribute. The strings are copied into the line, so callers
    // may pass pointers into temporaries.
    object *box(const char *cls, double w, double h, std::initializer_list<std::pair<const char *, const char *>> attrs = {}) {
        std::string text = std::string("@qorclass ") + cls + " @patching_rect 0 0 " + std::to_string(w) + " " +
                           std::to_string(h);
        for (const auto &[name, value] : attrs)
            text += std::string(" @") + name + " " + value;
        return newobject_sprintf(patcher, "%s", text.c_str());
    }

    std::string text_of(object *b) {
        symbol *s = object_attr_getsym(b, gensym("text"));
        return s ? s->name : "";
    }

    // The box painted alone into a transparent image of its size.
    void paint(object *b, int w, int h) {
        // Each painting starts on a new image, so no pixel of an earlier one can be mistaken for
        // the new result.
        release();
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
        g = jgraphics_create(surface);
        patcherview_set_jgraphics(view, g);
        object_method(b, gensym("paint"), view);
    }
    jrgba pixel(int x, int y) {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }

    MessageThreadForTest gui;
    object *patcher = nullptr;
    object *view = nullptr;
    t_jsurface *surface = nullptr;
    t_jgraphics *g = nullptr;
};

void expect_rgba(const jrgba &c, double r, double gr, double b, double a, const char *where) {
    EXPECT_NEAR(c.red, r, 0.02) << where;
    EXPECT_NEAR(c.green, gr, 0.02) << where;
    EXPECT_NEAR(c.blue, b, 0.02) << where;
    EXPECT_NEAR(c.alpha, a, 0.02) << where;
}

void setwithtruncation(object *b, const std::string &text, long width, const char *suffix) {
    atom a[3];
    atom_setsym(a, gensym(text.c_str()));
    atom_setlong(a + 1, width);
    atom_setsym(a + 2, gensym(suffix));
    object_method_typed(b, gensym("setwithtruncation"), 3, a, nullptr);
}

// Measures with the box's own font name and size but a fixed bold weight, so the box under test
// must be bold too, hence its fontface 1.
double measured(object *b, const std::string &text) {
    t_jfont *font = jfont_create(jbox_get_fontname(b)->name, JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_BOLD, jbox_get_fontsize(b));
    double w = 0;
    jfont_text_measure(font, text.c_str(), &w, nullptr);
    jfont_destroy(font);
    return w;
}

TEST_F(LeastBoxes, CommentCutsItsTextToFitInFrontOfTheSuffix) {
    object *c = box("comment", 100, 20, {{"fontname", "Arial"}, {"fontsize", "12"}, {"fontface", "1"}});
    ASSERT_NE(c, nullptr);
    const std::string arrow = "  \xE2\x96\xBE";
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string long_name = "a_very_long_class_name_that_never_fits";
    const std::string accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    const std::string huge(3000, 'x');
    const struct {
        std::string text;
        long width;
        const char *why;
        bool cut;
    } cases[] = {
        {"Class", 96, "fits: shown whole", false},
        {"", 96, "empty: the suffix alone", false},
        {long_name, 96, "cut with an ellipsis", true},
        {accents, 60, "cut between characters, never inside one", true},
        {huge, 1000000, "a text past 512 bytes that fits stays whole", false},
        {long_name, 3, "nothing fits: the suffix alone", true},
    };
    for (const auto &k : cases) {
        setwithtruncation(c, k.text, k.width, arrow.c_str());
        const std::string shown = text_of(c);
        // Checked first and fatally, because the sizes are unsigned: a shorter text would make the
        // subtraction wrap and substr throw.
        ASSERT_GE(shown.size(), arrow.size()) << k.why;
        EXPECT_EQ(shown.substr(shown.size() - arrow.size()), arrow) << k.why;
        const std::string head = shown.substr(0, shown.size() - arrow.size());
        if (!k.cut) {
            EXPECT_EQ(head, k.text) << k.why;
            continue;
        }
        // Picks out the row of width 3, where not even the ellipsis remains. The suffix is kept
        // although it may be wider than the limit, so no width is measured here.
        if (k.width < 10) {
            EXPECT_EQ(head, "") << k.why;
            continue;
        }
        ASSERT_GE(head.size(), ellipsis.size()) << k.why;
        EXPECT_EQ(head.substr(head.size() - ellipsis.size()), ellipsis) << k.why;
        const std::string kept = head.substr(0, head.size() - ellipsis.size());
        EXPECT_EQ(k.text.compare(0, kept.size(), kept), 0) << k.why;
        // The accented letters take two bytes each; a cut after the first byte would leave an
        // invalid end.
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(kept.c_str(), int(kept.size()))) << k.why;
        EXPECT_FALSE(kept.empty()) << k.why;
        EXPECT_LE(measured(c, shown), double(k.width)) << k.why;
        // The longest start that fits: one character more would not.
        const size_t next = kept.size() + (static_cast<unsigned char>(k.text[kept.size()]) >= 0xC0 ? 2 : 1);
        // The next character counts as two bytes when its first byte is 0xC0 or more, as 0xC3 in
        // the accented row, and as one byte for plain letters; a row with longer characters would
        // need more cases. With that character added, the text must overflow, which catches a cut
        // made too early.
        EXPECT_GT(measured(c, k.text.substr(0, next) + ellipsis + arrow), double(k.width)) << k.why;
    }

    // Not a text and a width: said, and the text stays.
    setwithtruncation(c, "kept", 96, arrow.c_str());
    atom wrong[2];
    atom_setlong(wrong, 3);
    atom_setsym(wrong + 1, gensym("x"));
    // A number stands where the text belongs and a symbol where the width belongs; the earlier
    // text, suffix included, must survive.
    object_method_typed(c, gensym("setwithtruncation"), 2, wrong, nullptr);
    EXPECT_EQ(text_of(c), "kept" + arrow);
}

class SvgColorBoxes : public LeastBoxes {
protected:
    void SetUp() override {
        LeastBoxes::SetUp();
        drawings.open("square.svg", kIcon);
    }
    void TearDown() override {
        LeastBoxes::TearDown();
        drawings.close();
    }
    // Sends a pair as eight numbers: the colour to find, then the one to draw, each as red, green,
    // blue, alpha. The array has room for eight, so callers must not pass more.
    void remap(object *b, const char *message, std::initializer_list<double> v) {
        atom a[8];
        int n = 0;
        for (double d : v)
            atom_setfloat(a + n++, d);
        object_method_typed(b, gensym(message), n, a, nullptr);
    }
    widgets::DrawingFolder drawings{"qor_svgcolor"};
};

TEST_F(SvgColorBoxes, RecoloursTheIconByStateAndLinkedColour) {
    object *icon = box("svgcolor", 20, 20, {{"filename", "square.svg"}});
    ASSERT_NE(icon, nullptr);
    auto *record = reinterpret_cast<t_svgcolor *>(icon);
    SvgButtonComponent shown(record, view, gensym("square.svg"));
    record->component = &shown; // as a view's: told of every table change
    // The same size as the drawing, so pixels are drawing units: (2, 2) lies on the ground and
    // (10, 10) inside the square from 5 to 15.
    shown.setSize(20, 20);
    auto pixel_at = [&shown](int x, int y) {
        const juce::Colour c = shown.createComponentSnapshot(shown.getLocalBounds()).getPixelAt(x, y);
        return jrgba{c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
    };
    // Unmapped: the drawing as it is.
    expect_rgba(pixel_at(2, 2), 1, 1, 1, 1, "white ground");
    expect_rgba(pixel_at(10, 10), 0, 0, 0, 1, "black square");

    // White vanishes always; black is grey at rest and red under the pointer.
    remap(icon, "remap_global", {1, 1, 1, 1, 1, 1, 1, 0});
    remap(icon, "remap_off", {0, 0, 0, 1, 0.9, 0.9, 0.9, 1});
    remap(icon, "remap_mouseover", {0, 0, 0, 1, 1, 0, 0, 1});
    EXPECT_NEAR(pixel_at(2, 2).alpha, 0, 0.02) << "white made transparent";
    expect_rgba(pixel_at(10, 10), 0.9, 0.9, 0.9, 1, "at rest");
    shown.mouseEnter(pointer_at(shown, 10, 10));
    expect_rgba(pixel_at(10, 10), 1, 0, 0, 1, "under the pointer");
    EXPECT_NEAR(pixel_at(2, 2).alpha, 0, 0.02) << "the global pair holds under the pointer too";
    // Back to the rest state, whose table the next change is about.
    shown.mouseExit(pointer_at(shown, 30, 30));

    // A linked colour replaces the first target of its state's table.
    atom blue[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(blue + i, i == 2 || i == 3 ? 1 : 0);
    // Black remains the colour looked for; its target at rest changes from the 0.9 grey to blue.
    object_attr_setvalueof(icon, gensym("off_remap"), 4, blue);
    expect_rgba(pixel_at(10, 10), 0, 0, 1, 1, "off_remap");
    atom green[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(green + i, i == 1 || i == 3 ? 1 : 0);
    object_attr_setvalueof(icon, gensym("mouseover_remap"), 4, green);
    shown.mouseEnter(pointer_at(shown, 10, 10));
    expect_rgba(pixel_at(10, 10), 0, 1, 0, 1, "mouseover_remap");

    // Wrong pairs are refused and change nothing.
    atom few[2];
    atom_setfloat(few, 0);
    atom_setsym(few + 1, gensym("black"));
    object_method_typed(icon, gensym("remap_off"), 2, few, nullptr);
    expect_rgba(pixel_at(10, 10), 0, 1, 0, 1, "after a refused pair");
    // The component is a local and dies with this function, while the box lives on until TearDown;
    // the record must not keep its address.
    record->component = nullptr;
}

TEST_F(LeastBoxes, PanelFillsItsRectangleWithRoundedCorners) {
    object *square = box("panel", 40, 20, {{"rounded", "0"}, {"bgcolor", "0.2 0.4 0.6 1"}});
    ASSERT_NE(square, nullptr);
    paint(square, 40, 20);
    expect_rgba(pixel(0, 0), 0.2, 0.4, 0.6, 1, "square corner");
    expect_rgba(pixel(20, 10), 0.2, 0.4, 0.6, 1, "middle");
    // Taken as a radius, 8 puts the centre of the corner's arc at (8, 8), about 10.6 from the
    // middle of pixel (0, 0), which therefore stays unpainted.
    object_attr_setfloat(square, gensym("rounded"), 8);
    paint(square, 40, 20);
    EXPECT_NEAR(pixel(0, 0).alpha, 0, 0.05) << "rounded corner left open";
    expect_rgba(pixel(20, 10), 0.2, 0.4, 0.6, 1, "middle stays");
}

TEST_F(LeastBoxes, RadioGroupSetsQuietlyAndTellsOfWhatIsClicked) {
    struct Case {
        long itemtype;
        double click_y;
        long from, to; // the value before and after the click
    };
    const Case cases[] = {
        {1, 5, 0, 1},  // a check box: its bit set
        {1, 5, 1, 0},  //   and cleared again
        {1, 20, 1, 3}, // the second check box beside the first
        {0, 20, 0, 1}, // radio buttons: the item clicked
        {0, 40, 1, 1}, // below the last item: nothing
    };
    // The value is a set of bits for check boxes and an index for radio buttons: with the first
    // bit set, clicking the second check box gives 1 + 2 = 3, while clicking the second radio
    // button gives 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.itemtype) + " at " + std::to_string(c.click_y));
        object *b = box("radiogroup", 24, 40, {{"itemtype", std::to_string(c.itemtype).c_str()}, {"size", "2"}});
        ASSERT_NE(b, nullptr);
        auto *notes = static_cast<widgets::Notes *>(object_alloc(widgets::notes_class()));
        // Set before the listener is attached, so a notification finds its list.
        notes->heard = new std::vector<std::string>;
        object_attach_byptr_register(notes, b, gensym("nobox"));
        object_method(b, gensym("set"), c.from);
        EXPECT_TRUE(notes->heard->empty()) << "set is quiet";
        object_method(b, gensym("mousedown"), view, qpt{5, c.click_y}, 0L);
        qlong ac = 0;
        atom *av = nullptr;
        object_getvalueof(b, &ac, &av);
        ASSERT_EQ(ac, 1);
        EXPECT_EQ(atom_getlong(av), c.to);
        sysmem_freeptr(av);
        // Only the last row expects silence: its value stays 1, and 40 is past 32, taken as the
        // bottom of the two items. In the others the value changes, and one note is due.
        EXPECT_EQ(notes->heard->size(), c.from == c.to && c.click_y > 32 ? 0u : 1u);
        if (!notes->heard->empty())
            EXPECT_EQ(notes->heard->front(), "modified");
        object_free(notes);
        object_free(b);
    }
    // The ground is clear, so the mark is the only paint to find: (8, 10) lies on it, (20, 10)
    // beside it.
    object *check = box("radiogroup", 24, 20, {{"itemtype", "1"}, {"size", "1"}, {"bgcolor", "0 0 0 0"},
                                               {"activecolor", "1 0 0 1"}});
    object_method(check, gensym("set"), 1L);
    paint(check, 24, 20);
    expect_rgba(pixel(8, 10), 1, 0, 0, 1, "the check box's mark");
    EXPECT_NEAR(pixel(20, 10).alpha, 0, 0.05) << "a clear ground beside it";
    object_method(check, gensym("set"), 0L);
    paint(check, 24, 20);
    EXPECT_NEAR(pixel(8, 10).alpha, 0, 0.05) << "no mark when clear";
}

} // namespace
} // namespace qor::test
