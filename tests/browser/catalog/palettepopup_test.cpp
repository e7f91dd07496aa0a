/*
** tests/browser/catalog/palettepopup_test.cpp
** The object palette: its grid for one category and for several (the
** balancing of the last rows, the sizes, icon places, labels spread with
** equal gaps), and in a real window: opened by its toolbar command below
** the patcher's toolbar, switching categories and reopening on the last
** one, hovering naming a class, a release inserting it, hiding recording
** the time and freeing the patcher later, but not a patcher built again
** before the queue ran; the released class's box centred in what the
** document's view shows, scrolled and zoomed, as one undo step.
*/
#include "browser/catalog/objdata.h"
#include "browser/catalog/palette_layout.h"
#include "browser/catalog/palettepopup.h"

#include "runtime/startup/startup_internal.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_commands.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/wind/jwind.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jgraphics.h"
#include "qor/jbox.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/systime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" void internals_initclass(void);

namespace {

using namespace qor::test;
using qor::catalog::PaletteLayout;

symbol *sym(const char *text) { return gensym(text); }

TEST(PaletteLayout, GridsAndSizesForOneCategoryAndForSeveral) {
    const struct {
        int n, categories, largest;
        int rows, columns;
        double width, height;
    } cases[] = {
        {30, 1, 30, 2, 15, 496, 113}, // the last rows balanced: 15 and 15
        {20, 1, 20, 2, 17, 560, 113}, // 17 and 3: too few to balance
        {5, 1, 5, 1, 5, 240, 81},     {17, 1, 17, 1, 17, 560, 81},
        {34, 1, 34, 2, 17, 560, 113}, {29, 1, 29, 2, 15, 496, 113},
        {51, 1, 51, 3, 17, 560, 145}, {8, 1, 8, 1, 8, 272, 81},
        {4, 3, 9, 1, 9, 304, 114},    {2, 2, 5, 1, 5, 240, 114},
        {0, 0, 0, 0, 0, 240, 49}, // no categories: nothing, narrow
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " of " + std::to_string(c.categories));
        const PaletteLayout l = PaletteLayout::of(c.n, c.categories, c.largest);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_DOUBLE_EQ(l.width, c.width);
        EXPECT_DOUBLE_EQ(l.height, c.height);
    }
    const PaletteLayout one = PaletteLayout::of(30, 1, 30);
    EXPECT_DOUBLE_EQ(one.icon(16).x, 44);
    EXPECT_DOUBLE_EQ(one.icon(16).y, 44);
    EXPECT_DOUBLE_EQ(one.line_y, 81);
    const PaletteLayout tabs = PaletteLayout::of(4, 3, 9);
    EXPECT_DOUBLE_EQ(tabs.icon(0).y, 45);
    EXPECT_DOUBLE_EQ(tabs.line_y, 82);
    // Three labels over 304: the gaps are equal and the last ends near the edge.
    const auto labels = tabs.labels({40, 50, 60});
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_DOUBLE_EQ(labels[0].x, 8);
    EXPECT_DOUBLE_EQ(labels[1].x - (labels[0].x + labels[0].width), labels[2].x - (labels[1].x + labels[1].width));
    EXPECT_DOUBLE_EQ(labels[0].y, 5);
    EXPECT_DOUBLE_EQ(labels[2].width, 63);
    // (304 - 16 - 168) / 2 + 3: each label 3 wider than its name.
    EXPECT_DOUBLE_EQ(labels[1].x, 8 + 43 + 63);
    EXPECT_DOUBLE_EQ(labels[2].x, 114 + 53 + 63);
    // One category: its label sits on the caption line, 3 after the last.
    const auto single = one.labels({40});
    EXPECT_DOUBLE_EQ(single[0].y, one.line_y);
}

const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 640.0, 480.0 ], "boxes" : [ ], "lines" : [ ] } })";

class PaletteWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        internals_initclass();
        palettepopup_initclass();
    }
    void TearDown() override {
        harness.forget();
        if (popup)
            object_free(popup);
        if (palette)
            object_free(palette);
        if (document)
            object_free(document);
    }
    bool open() {
        folder.put("doc.qorpat", kDocument);
        const qlong before = jwind_getcount();
        qor::process_command_line({folder.full("doc.qorpat")});
        if (jwind_getcount() != before + 1)
            return false;
        object *window = jwind_getat(before);
        document = jwind_getpatcher(window);
        return harness.adopt(window);
    }
    // Three categories of 4, 9 and 6 classes.
    static dictionary *three() {
        const std::vector<std::vector<const char *>> names = {
            {"print", "pack", "unpack", "route"},
            {"int", "expr", "abs", "accum", "random", "change", "bangbang", "if", "trigger"},
            {"send", "receive", "value", "pvar", "grab", "select"}};
        const char *labels[] = {"Basic", "Math", "Messages"};
        std::vector<atom> categories;
        for (size_t i = 0; i < names.size(); i++) {
            dictionary *c = dictionary_new();
            dictionary_appendsym(c, sym("name"), sym(labels[i]));
            std::vector<atom> classes(names[i].size());
            for (size_t k = 0; k < names[i].size(); k++)
                atom_setsym(&classes[k], sym(names[i][k]));
            dictionary_appendatoms(c, sym("primary_classes"), qlong(classes.size()), classes.data());
            atom a;
            atom_setobj(&a, c);
            categories.push_back(a);
        }
        dictionary *d = dictionary_new();
        dictionary_appendatoms(d, sym("categories"), qlong(categories.size()), categories.data());
        return d;
    }
    // The catalogue of a file of the test's own: "comment" and "message"
    // on the palette, "print" not; the palette's dictionary made from it.
    void read_catalogue() {
        int16_t id = 0;
        folder.put("obj-qlookup.json", R"({"message": {"palette": {"category": ["Basic"]}, "digest": "Send any message"},
                                           "comment": {"palette": {"category": ["Basic"]}},
                                           "print": {"category": ["Basic"]}})");
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &id, nullptr), 0);
        ASSERT_EQ(objdata_readfrom("obj-qlookup.json", id), 0);
        dictionary *made = palettepopup_catalogue();
        qlong count = 0;
        atom *categories = nullptr;
        ASSERT_EQ(dictionary_getatoms(made, sym("categories"), &count, &categories), 0);
        ASSERT_EQ(count, 1);
        auto *basic = static_cast<dictionary *>(atom_getobj(categories));
        qlong n = 0;
        atom *classes = nullptr;
        ASSERT_EQ(dictionary_getatoms(basic, sym("primary_classes"), &n, &classes), 0);
        ASSERT_EQ(n, 2) << "palette entries only";
        EXPECT_EQ(atom_getsym(classes), sym("comment"));
        object_free(made);
    }
    static qrect rect_of(object *box) {
        qrect r{};
        jbox_get_patching_rect(box, &r);
        return r;
    }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_palette_window"};
    object *document = nullptr;
    dictionary *palette = nullptr;
    t_palettepopup *popup = nullptr;
};

TEST_F(PaletteWindow, OpensBelowItsButtonSwitchesCategoriesAndFreesItsPatcherAfterHiding) {
    ASSERT_TRUE(open()) << harness.failure();
    palette = three();
    popup = palettepopup_new(palette, harness.view());
    ASSERT_TRUE(popup);
    symbol *command = sym("objectpalette");
    palettepopup_createwindow(popup, command);
    PaletteState &s = *popup->state;
    ASSERT_TRUE(s.patcher && s.view);
    ASSERT_EQ(s.categories.size(), 3u);
    EXPECT_EQ(object_attr_getlong(s.view, sym("visible")), 1);
    // The pop-over and its patcher take their settings.
    object *holder = nullptr;
    object_method(s.view, sym("getwind"), &holder);
    ASSERT_TRUE(holder);
    EXPECT_EQ(object_attr_getlong(holder, sym("autodismiss")), 1);
    EXPECT_EQ(object_attr_getlong(holder, sym("drawarrow")), 1);
    EXPECT_EQ(object_attr_getsym(holder, sym("toolbarcmd")), command);
    EXPECT_EQ(object_attr_getsym(s.patcher, sym("title")), sym("Palette"));
    EXPECT_DOUBLE_EQ(s.layout.width, 304);
    EXPECT_DOUBLE_EQ(s.layout.height, 114);
    // The first category's icons in a row under the tabs, the others away.
    for (int i = 0; i < 4; i++) {
        const qrect r = rect_of(s.categories[0].icons[size_t(i)]);
        EXPECT_DOUBLE_EQ(r.x, i * 32 + 12);
        EXPECT_DOUBLE_EQ(r.y, 45);
    }
    EXPECT_DOUBLE_EQ(rect_of(s.categories[1].icons[0]).x, -100);
    EXPECT_EQ(object_attr_getsym(jbox_get_object(s.categories[1].icons[8]), sym("dataname")), sym("trigger"));
    // Hovering an icon: its captions have a line's room below the divider,
    // inside the palette.
    object_notify(s.categories[0].icons[0], sym("mouseenter"), nullptr);
    for (object *caption : {s.namecaption, s.desccaption}) {
        const qrect r = rect_of(caption);
        EXPECT_DOUBLE_EQ(r.y, s.layout.line_y);
        EXPECT_GE(r.height, 16) << "a line of the caption's font";
        EXPECT_LE(r.y + r.height, s.layout.height);
    }

    // A click on the third tab switches to it and is remembered.
    object_method(popup, sym("clickscreen_mousedown"), s.categories[2].click, s.view, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.current, 2);
    EXPECT_EQ(palettepopup_remembered(), 2);
    EXPECT_DOUBLE_EQ(rect_of(s.categories[0].icons[0]).x, -100);
    EXPECT_DOUBLE_EQ(rect_of(s.categories[2].icons[5]).x, 5 * 32 + 12);
    EXPECT_DOUBLE_EQ(rect_of(s.underline).x, s.categories[2].x + 2);

    // A release on an icon puts that object into the owner's patcher.
    const qlong before = jpatcher_get_count(document);
    object_notify(s.categories[2].icons[0], sym("mouseup"), nullptr);
    EXPECT_EQ(jpatcher_get_count(document), before + 1);

    // Hidden: the hide time is recorded, the patcher freed from the queue.
    const uint32_t start = systime_ms();
    object_attr_setlong(s.view, sym("visible"), 0);
    EXPECT_GE(popchecker_hidetime(command), start);
    EXPECT_TRUE(s.patcher) << "not freed at once";
    sched_dequeue();
    EXPECT_EQ(s.patcher, nullptr);
    EXPECT_EQ(s.view, nullptr);

    // Built again, it opens on the category last switched to.
    palettepopup_createwindow(popup, command);
    ASSERT_TRUE(s.patcher);
    EXPECT_EQ(s.current, 2);
    // Hidden and built again before the queue ran: the new patcher stays.
    object_attr_setlong(s.view, sym("visible"), 0);
    palettepopup_createwindow(popup, command);
    object *rebuilt = s.patcher;
    ASSERT_TRUE(rebuilt);
    sched_dequeue();
    EXPECT_EQ(s.patcher, rebuilt) << "only the hidden patcher is freed";
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
}

TEST_F(PaletteWindow, TheToolbarCommandOpensTheCataloguesPaletteAndClosesIt) {
    ASSERT_TRUE(open()) << harness.failure();
    read_catalogue();
    // The patcher view answers the command, as its toolbar button sends it:
    // the first press shows the palette, the second hides it.
    symbol *command = sym("objectpalette");
    const uint32_t start = systime_ms();
    const uint32_t hidden_before = popchecker_hidetime(command);
    atom rv{};
    object_method_typed(harness.view(), command, 0, nullptr, &rv);
    EXPECT_EQ(atom_getlong(&rv), 1) << "the view's window has a palette";
    EXPECT_EQ(popchecker_hidetime(command), hidden_before);
    object_method_typed(harness.view(), command, 0, nullptr, &rv);
    EXPECT_GE(popchecker_hidetime(command), start) << "the second press hides it";
    sched_dequeue();
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
    objdata_clear();
}

TEST_F(PaletteWindow, AClickOutsideHidesItAndTheNextPressShowsItAgain) {
    ASSERT_TRUE(open()) << harness.failure();
    read_catalogue();
    symbol *command = sym("objectpalette");
    atom rv{};
    object_method_typed(harness.view(), command, 0, nullptr, &rv);
    settle_windows();
    const uint32_t shown_at = popchecker_hidetime(command);
    // A press on the document's canvas, away from the palette.
    const uint32_t before = systime_ms();
    harness.click(harness.window_point(500, 400));
    settle_windows();
    const uint32_t hidden_at = popchecker_hidetime(command);
    EXPECT_GE(hidden_at, before) << "a click outside hides it";
    EXPECT_NE(hidden_at, shown_at);
    sched_dequeue();
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
    // The button's next press shows it again rather than hiding a palette
    // that is gone; the one after hides it.
    object_method_typed(harness.view(), command, 0, nullptr, &rv);
    settle_windows();
    EXPECT_EQ(popchecker_hidetime(command), hidden_at) << "the next press shows it";
    harness.wait(1000);
    object_method_typed(harness.view(), command, 0, nullptr, &rv);
    EXPECT_NE(popchecker_hidetime(command), hidden_at) << "and the press after hides it";
    sched_dequeue();
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
    objdata_clear();
}

// A release on an icon makes the class's box with its middle in the
// middle of the visible canvas, wherever the view is scrolled and however
// far it is zoomed; a locked view goes to editing; one undo takes it away.
TEST_F(PaletteWindow, AReleasedIconsBoxLandsInTheMiddleOfTheVisibleCanvas) {
    ASSERT_TRUE(open()) << harness.failure();
    dictionary *c = dictionary_new();
    dictionary_appendsym(c, sym("name"), sym("Basic"));
    atom classes[3];
    atom_setsym(classes, sym("message"));
    atom_setsym(classes + 1, sym("comment"));
    atom_setsym(classes + 2, sym("nosuchboxclass"));
    dictionary_appendatoms(c, sym("primary_classes"), 3, classes);
    atom category;
    atom_setobj(&category, c);
    palette = dictionary_new();
    dictionary_appendatoms(palette, sym("categories"), 1, &category);
    popup = palettepopup_new(palette, harness.view());
    ASSERT_TRUE(popup);
    palettepopup_createwindow(popup, sym("objectpalette"));
    PaletteState &s = *popup->state;
    ASSERT_EQ(s.categories.size(), 1u);
    ASSERT_EQ(s.categories[0].icons.size(), 3u);
    const qrect far{0, 0, 3000, 3000};
    object_attr_set_rect(harness.view(), sym("minimumviewspan"), &far);

    const struct {
        const char *why;
        size_t icon;
        qpt scroll;
        double zoom;
        bool locked;
        symbol *qorclass;
    } cases[] = {
        {"at the origin", 0, {0, 0}, 1.0, false, sym("message")},
        {"scrolled", 1, {700, 450}, 1.0, false, sym("comment")},
        {"zoomed in and scrolled", 0, {300, 200}, 2.0, false, sym("message")},
        {"zoomed out", 1, {0, 0}, 0.5, false, sym("comment")},
        {"a locked view", 0, {120, 80}, 1.5, true, sym("message")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        ASSERT_EQ(object_attr_setfloat(harness.view(), sym("zoomfactor"), k.zoom), QERR_NONE);
        harness.canvas()->scrollViewportTo(&k.scroll, false);
        object_attr_setchar(harness.view(), sym("locked"), k.locked ? 1 : 0);
        qrect visible{};
        object_method(harness.view(), sym("getvisiblecanvasrect"), &visible);
        // What the view answers is what its canvas shows.
        const qrect shown = harness.canvas()->getVisibleCanvasRect();
        EXPECT_NEAR(visible.x, shown.x, 1);
        EXPECT_NEAR(visible.y, shown.y, 1);
        EXPECT_NEAR(visible.width, shown.width, 1);
        EXPECT_NEAR(visible.height, shown.height, 1);
        EXPECT_NEAR(visible.x, k.scroll.x, 1) << "the scroll decides the corner";
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        const juce::Image before = harness.pixels();

        // A box that opened for typing took the focus, which puts the
        // palette away: it opens again as its button would.
        if (!s.patcher)
            palettepopup_createwindow(popup, sym("objectpalette"));
        ASSERT_TRUE(s.patcher);
        const qlong count = jpatcher_get_count(document);
        object_notify(s.categories[0].icons[k.icon], sym("mouseup"), nullptr);
        ASSERT_EQ(jpatcher_get_count(document), count + 1);
        object *box = jpatcher_get_lastobject(document);
        ASSERT_TRUE(box && jbox_get_object(box));
        EXPECT_EQ(jbox_get_qorclass(box), k.qorclass);
        EXPECT_EQ(object_attr_getchar(harness.view(), sym("locked")), 0) << "the view edits";
        const qrect r = rect_of(box);
        EXPECT_GT(r.width, 0);
        EXPECT_NEAR(r.x + r.width / 2, visible.x + visible.width / 2, 0.5);
        EXPECT_NEAR(r.y + r.height / 2, visible.y + visible.height / 2, 0.5);

        // On the screen too: a message box's frame is drawn around the
        // canvas's middle and nothing at the top-left corner (an empty
        // comment draws nothing once its edit ends).
        harness.canvas()->endEditBox();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        const juce::Image after = harness.pixels();
        auto changed = [&](juce::Point<float> at, int reach) {
            int n = 0;
            for (int dy = -reach; dy <= reach; dy++)
                for (int dx = -reach; dx <= reach; dx++) {
                    const int px = int(at.x) + dx, py = int(at.y) + dy;
                    if (px >= 0 && py >= 0 && px < after.getWidth() && py < after.getHeight() &&
                        after.getPixelAt(px, py) != before.getPixelAt(px, py))
                        n++;
                }
            return n;
        };
        const double left = visible.x + 4, top = visible.y + 4;
        if (k.qorclass == sym("message"))
            EXPECT_GT(changed(harness.window_point(r.x, r.y + r.height / 2), 3), 0) << "its left edge";
        EXPECT_EQ(changed(harness.window_point(left, top), 3), 0) << "nothing at the corner";

        // One undo step takes the box away.
        patcherview_command(harness.view(), sym("undo"), 0, nullptr);
        EXPECT_EQ(jpatcher_get_count(document), count);
    }
    // A name that is no box class makes nothing and leaves the view locked.
    object_attr_setchar(harness.view(), sym("locked"), 1);
    if (!s.patcher)
        palettepopup_createwindow(popup, sym("objectpalette"));
    ASSERT_TRUE(s.patcher);
    const qlong count = jpatcher_get_count(document);
    object_notify(s.categories[0].icons[2], sym("mouseup"), nullptr);
    EXPECT_EQ(jpatcher_get_count(document), count);
    EXPECT_EQ(object_attr_getchar(harness.view(), sym("locked")), 1);
    if (s.view)
        object_attr_setlong(s.view, sym("visible"), 0);
    sched_dequeue();
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
}

// Hovering shows the name in its 100-pixel column and the description
// beside it; a name too wide for the column widens it and pushes the
// description along, instead of wrapping onto a second line.
TEST_F(PaletteWindow, AHoveredNameTooWideForItsColumnPushesTheDescriptionAlong) {
    ASSERT_TRUE(open()) << harness.failure();
    const char *long_name = "averyveryverylongclassname";
    dictionary *c = dictionary_new();
    dictionary_appendsym(c, sym("name"), sym("Basic"));
    atom classes[2];
    atom_setsym(classes, sym("int"));
    atom_setsym(classes + 1, sym(long_name));
    dictionary_appendatoms(c, sym("primary_classes"), 2, classes);
    atom category;
    atom_setobj(&category, c);
    palette = dictionary_new();
    dictionary_appendatoms(palette, sym("categories"), 1, &category);
    popup = palettepopup_new(palette, harness.view());
    ASSERT_TRUE(popup);
    palettepopup_createwindow(popup, sym("objectpalette"));
    PaletteState &s = *popup->state;
    ASSERT_TRUE(s.patcher);
    ASSERT_EQ(s.categories.size(), 1u);
    ASSERT_EQ(s.categories[0].icons.size(), 2u);

    t_jfont *font = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 11.6);
    double text_width = 0, text_height = 0;
    jfont_text_measure(font, long_name, &text_width, &text_height);
    jfont_destroy(font);
    ASSERT_GT(text_width, 100) << "the name must be too wide for the column";

    struct Case {
        size_t icon;
        bool wide;
    } cases[] = {{0, false}, {1, true}, {0, false}};
    for (const Case &k : cases) {
        object_notify(s.categories[0].icons[k.icon], sym("mouseenter"), nullptr);
        const qrect name = rect_of(s.namecaption), desc = rect_of(s.desccaption);
        EXPECT_DOUBLE_EQ(name.x, 8);
        EXPECT_DOUBLE_EQ(desc.x, name.x + name.width) << "the description begins where the name ends";
        EXPECT_DOUBLE_EQ(desc.x + desc.width, s.layout.width);
        if (k.wide)
            EXPECT_GT(name.width, text_width) << "the whole name on one line";
        else
            EXPECT_DOUBLE_EQ(name.width, 100) << "a short name keeps the column";
        object_notify(s.categories[0].icons[k.icon], sym("mouseleave"), nullptr);
    }
    object_attr_setlong(s.view, sym("visible"), 0);
    sched_dequeue();
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
}

// The palette's pop-over goes with the view it inserts into: closing the
// document while the palette is open frees the pop-over's patcher and
// leaves the palette holding no view, so nothing later reaches the gone
// view (the program's quit closes documents before it frees the palette).
TEST_F(PaletteWindow, ClosingItsDocumentTakesThePopOverAlong) {
    ASSERT_TRUE(open()) << harness.failure();
    palette = three();
    popup = palettepopup_new(palette, harness.view());
    ASSERT_TRUE(popup);
    palettepopup_createwindow(popup, sym("objectpalette"));
    PaletteState &s = *popup->state;
    ASSERT_TRUE(s.patcher && s.view);
    harness.forget();
    object_free(document);
    document = nullptr;
    EXPECT_EQ(s.ownerview, nullptr);
    EXPECT_EQ(s.patcher, nullptr) << "the pop-over went with its view";
    EXPECT_EQ(s.view, nullptr);
    sched_dequeue();
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
}

} // namespace
