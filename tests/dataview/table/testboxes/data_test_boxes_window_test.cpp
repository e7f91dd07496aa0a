// The test boxes in a patcher window on the test's own X server: the
// "jdatatest" table with its sections and cell colours in the window's
// pixels, column "two"'s header sorting each section; the
// "fcb" grid selecting a clicked cell in grey; the "jdatatreetest" tree of
// the default folder, opened by a click on its root.
#include "dataview/dataview_entries.h"
#include "dataview/table/tree/data_tree_component.h"
#include "dataview/table/data_view_component.h"
#include "dataview/table/cells/color_custom_component.h"
#include "qor/message.h"
#include "styles/colorpopup/colorpopup.h"
#include "objects/widgets/colorwell.h"
#include "patcher/patchers/patcher_object.h"
#include "dataview/table/testboxes/jdatatest.h"
#include "dataview/table/tree/jdatatree.h"
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "tests/dataview/table/testboxes/section_rows.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/jdataview.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *text) { return gensym(text); }

// Collects matches in pre-order: a component comes before its children, and children come in child
// order. The root itself is tested too, and a match does not stop the descent, so nested
// components of class C are found as well.
template <class C> void all_in(juce::Component &root, std::vector<C *> &out) {
    if (auto *c = dynamic_cast<C *>(&root))
        out.push_back(c);
    for (juce::Component *child : root.getChildren())
        all_in(*child, out);
}

using qor::test::rows_of;

// A document with one box of the class at (x, y), w × h.
std::string document(const char *cls, int w, int h) {
    // The box sits at a fixed (10, 10) inside a 520 × 420 patcher, so w and h have to leave it
    // inside that area for clicks and pixel reads to hit it: 480 × 300 ends at (490, 310).
    return std::string(R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
        "rect" : [ 40.0, 40.0, 520.0, 420.0 ], "locked" : 1,
        "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : ")") +
           cls + R"(", "numinlets" : 1, "numoutlets" : 1,
        "patching_rect" : [ 10.0, 10.0, )" + std::to_string(w) + ", " + std::to_string(h) +
           R"( ] } } ], "lines" : [ ] } })";
}

// Scales each fraction to 0..255, rounds it, and compares channel by channel within the tolerance.
// For 0.67 that is int(170.85 + 0.5) = 171, so 168 to 174 pass by default. Alpha is not compared.
bool near(juce::Colour a, double r, double g, double b, int tolerance = 3) {
    return std::abs(int(a.getRed()) - int(r * 255 + 0.5)) <= tolerance &&
           std::abs(int(a.getGreen()) - int(g * 255 + 0.5)) <= tolerance &&
           std::abs(int(a.getBlue()) - int(b * 255 + 0.5)) <= tolerance;
}

class TestBoxWindow : public testing::Test {
protected:
    // The display check comes first so that a machine without one skips the test rather than
    // failing it at the ready() assertion. Either exit leaves SetUp before the classes are
    // initialised, and the test body does not run.
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        // These calls come before open(), because the document names its box by class and the
        // class has to exist when the box is made.
        jdatatest_initclass();
        jdatatree_initclass();
        colorwell_initclass();
        colorpopup_initclass();
    }
    // The file is named after the class, so opening "jdatatest" writes jdatatest.qorpat into the
    // test's folder first. That document is an entry of the folder like any other and counts in a
    // listing of it.
    bool open(const char *cls, int w, int h) {
        folder.put(std::string(cls) + ".qorpat", document(cls, w, h));
        return harness.open(folder.full(std::string(cls) + ".qorpat"));
    }
    // Walks the whole window anew on every call and returns the first match in pre-order, or
    // nullptr if there is none. The window's component tree keeps ownership, so the pointer must
    // not be deleted or used after its component goes.
    template <class C> C *shown() {
        std::vector<C *> found;
        all_in(*harness.window(), found);
        return found.empty() ? nullptr : found.front();
    }
    // A point of a component in the window's pixels.
    juce::Point<float> at(juce::Component &c, juce::Point<int> p) {
        // Clicks are given in the window's coordinates, so a point taken from a component's own
        // bounds has to pass through here first.
        return harness.window()->getLocalPoint(&c, p).toFloat();
    }

    qor::test::DocumentWindowHarness harness;
    qor::test::TempFolder folder{"qor_boxes"};
};

TEST_F(TestBoxWindow, JdatatestShowsItsSectionsInColourAndItsHeaderSortsEachSection) {
    ASSERT_TRUE(open("jdatatest", 480, 300)) << harness.failure();
    auto *table = shown<DataViewComponent>();
    ASSERT_NE(table, nullptr) << "the box shows its table";
    HierarchicalTableListBox *list = table->getTable();
    t_jdataview *dv = table->dataView();
    ASSERT_NE(dv, nullptr);
    EXPECT_GE(list->getNumRows(), 6) << "two section headers and four rows";

    // Column "two"'s cells in their colours: row 1 (odd) and row 2 (even).
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    // The header and the cell lookup both take this numeric column id, not the column's name or
    // its position.
    const int two = int(jdataview_colname2id(dv, sym("two")));
    // Samples 4 pixels in from the cell's right edge and 3 below its top, to read the ground
    // rather than the text. A cell whose right edge is 200 and top 40 is read at (196, 43) of the
    // list, then converted to the window.
    auto cell_pixel = [&](int flat) {
        const juce::Rectangle<int> r = list->getCellPosition(two, flat, true);
        const juce::Point<int> p = harness.window()->getLocalPoint(list, juce::Point<int>(r.getRight() - 4, r.getY() + 3));
        return image.getPixelAt(p.x, p.y);
    };
    // Counts matches over all flat rows, so the test need not know which of them are section
    // headers. The two colours cannot be confused: their reds are 193 and 215, much further apart
    // than the tolerance of 3.
    int odd = 0, even = 0;
    for (int i = 0; i < list->getNumRows(); i++) {
        const juce::Colour seen = cell_pixel(i);
        odd += near(seen, 0.7588, 0.8188, 0.4835);
        even += near(seen, 0.8431, 0.9098, 0.5373);
    }
    EXPECT_EQ(odd, 2) << "two rows of column two in the colour of odd rows";
    EXPECT_EQ(even, 2) << "and two in that of even rows";

    // Column two's header sorts the rows of each section.
    juce::TableHeaderComponent &header = list->getHeader();
    header.setSortColumnId(two, false); // the header tells its listeners on the loop
    EXPECT_TRUE(qor::test::pump_until([&] { return rows_of(dv, 1) == std::vector<intptr_t>{2, 1}; }));
    // Read without a further wait, so section 2 must be in order by the time section 1 is. Rows 3
    // and 4 also have to stay in their own section, which a sort across the whole table would not
    // ensure.
    EXPECT_EQ(rows_of(dv, 2), (std::vector<intptr_t>{4, 3})) << "each section on its own";
    const std::vector<intptr_t> second = {4, 3};
    header.setSortColumnId(two, true);
    EXPECT_TRUE(qor::test::pump_until([&] { return rows_of(dv, 1) == std::vector<intptr_t>{1, 2}; }));
    EXPECT_NE(rows_of(dv, 2), second);
}

TEST_F(TestBoxWindow, FcbShowsTheClickedCellSelectedInGrey) {
    ASSERT_TRUE(open("fcb", 480, 300)) << harness.failure();
    auto *table = shown<DataViewComponent>();
    ASSERT_NE(table, nullptr);
    HierarchicalTableListBox *list = table->getTable();
    t_jdataview *dv = table->dataView();
    EXPECT_EQ(list->getNumRows(), 10);
    EXPECT_EQ(list->getHeader().getNumColumns(true), 10);
    const int c2 = int(jdataview_colname2id(dv, sym("c 2")));
    // The row here is the flat, zero-based index in the list, not a row reference. The rectangle
    // is relative to the list's top left corner, as at() needs it.
    const juce::Rectangle<int> cell = list->getCellPosition(c2, 2, true);
    harness.click(at(*list, cell.getCentre()));
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image image = harness.pixels();
    // Read near the top right corner instead of the clicked centre, where a glyph of the cell's
    // text could be sampled in place of the selection colour.
    const juce::Point<int> p = harness.window()->getLocalPoint(list, juce::Point<int>(cell.getRight() - 3, cell.getY() + 3));
    EXPECT_TRUE(near(image.getPixelAt(p.x, p.y), 0.67, 0.67, 0.67)) << image.getPixelAt(p.x, p.y).toString();
    char text[64] = "";
    // A row reference in this box is a plain number carried in a pointer type, so 3 is cast to it
    // and must not be dereferenced.
    jdataview_getcelltext(dv, sym("c 2"), reinterpret_cast<t_rowref>(3), text, sizeof text);
    EXPECT_STREQ(text, "24.00");
}

TEST_F(TestBoxWindow, JdatatreetestShowsTheDefaultFolderAndOpensOnAClick) {
    // The document's folder is the default one while it loads.
    std::filesystem::create_directories(folder.full("inner"));
    folder.put("inner/leaf.txt", "x");
    folder.put("zeta.txt", "x");
    // Capturing starts before the document opens because the subitem messages are posted while the
    // box builds its tree.
    qor::test::PostCapture posts;
    ASSERT_TRUE(open("jdatatreetest", 300, 300)) << harness.failure();
    auto *tree = shown<DataTreeComponent>();
    ASSERT_NE(tree, nullptr) << "the box shows its tree";
    ASSERT_NE(tree->getRootItem(), nullptr);
    // Counts direct children: leaf.txt lies inside "inner" and adds nothing, while the document
    // that open() wrote is the third entry.
    EXPECT_EQ(tree->getRootItem()->getNumSubItems(), 3) << "inner, the document and zeta.txt";
    EXPECT_TRUE(posts.contains("jdatatreetest: subitem callback for"));

    // The root's row drawn: dark text pixels in its band.
    tree->setRootItemVisible(true);
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image image = harness.pixels();
    const juce::Rectangle<int> r = harness.window()->getLocalArea(tree, tree->getRootItem()->getItemPosition(true));
    int dark = 0;
    // Adds one for each pixel of the root's row darker than 0.3 in brightness. This shows that
    // text was drawn there, not which text.
    for (int y = r.getY(); y < r.getBottom(); y++)
        for (int x = r.getX(); x < r.getRight(); x++)
            dark += image.getPixelAt(x, y).getBrightness() < 0.3f;
    EXPECT_GT(dark, 10) << "the folder's name";

    // Messages from loading are dropped, so what is found below must come from the click.
    posts.clear();
    harness.click(at(*tree, tree->getRootItem()->getItemPosition(true).getCentre()));
    EXPECT_TRUE(posts.contains("jdatatreetest: click callback for") ||
                posts.contains("jdatatreetest: select callback for"));
}

// A press and release on column two's header, as the server hands them
// to the window, sorts each section; a second one reverses the order.
TEST_F(TestBoxWindow, AHeaderClickThroughThePeerSortsJdatatest) {
    ASSERT_TRUE(open("jdatatest", 480, 300)) << harness.failure();
    auto *table = shown<DataViewComponent>();
    ASSERT_NE(table, nullptr);
    t_jdataview *dv = table->dataView();
    juce::TableHeaderComponent &header = table->getTable()->getHeader();
    const int two = int(jdataview_colname2id(dv, sym("two")));
    // getColumnPosition takes an index among the visible columns, hence the conversion from the id
    // with true. A column that is not shown gives an empty rectangle, which the assertion below
    // catches before a click goes to a meaningless point.
    const juce::Rectangle<int> cap = header.getColumnPosition(header.getIndexOfColumnId(two, true));
    ASSERT_FALSE(cap.isEmpty()) << "column two shows its header";
    const juce::Point<float> p = at(header, cap.getCentre());
    const std::vector<std::vector<intptr_t>> orders = {{2, 1}, {1, 2}};
    // The order before the click is the reference, so the wait ends at the first change, whichever
    // direction the header sorts in first.
    std::vector<intptr_t> first = rows_of(dv, 1);
    harness.click(p);
    EXPECT_TRUE(qor::test::pump_until([&] { return rows_of(dv, 1) != first; })) << "the first click sorts";
    EXPECT_EQ(header.getSortColumnId(), two);
    first = rows_of(dv, 1);
    // Taken after the first sort, so the second click has to change section 2 as well as section
    // 1.
    const std::vector<intptr_t> second = rows_of(dv, 2);
    harness.wait(600); // not a double click
    harness.click(p);
    EXPECT_TRUE(qor::test::pump_until([&] { return rows_of(dv, 1) != first; })) << "the second click reverses";
    EXPECT_NE(rows_of(dv, 2), second) << "each section on its own";
}

// The colour cell of row 4: a click through the peer opens the colour
// pop-up beside the cell; a colour chosen in it reaches the client; the
// swatch's pixels on the server: flat for an opaque colour, a dark and a
// light half for one with alpha 0.5, two ends for a gradient fill.
TEST_F(TestBoxWindow, JdatatestsColourCellOpensItsPopupAndShowsItsSwatch) {
    ASSERT_TRUE(open("jdatatest", 480, 300)) << harness.failure();
    auto *table = shown<DataViewComponent>();
    ASSERT_NE(table, nullptr);
    ColorCustomComponent *cell = shown<ColorCustomComponent>();
    ASSERT_NE(cell, nullptr) << "row 4 of column five is a colour cell";

    qor::test::PostCapture posts;
    harness.click(at(*cell, cell->getLocalBounds().getCentre()));
    ASSERT_TRUE(qor::test::pump_until([&] { return cell->popupOpen; })) << "the click opens the pop-up";
    auto *popup = reinterpret_cast<t_colorpopup *>(cell->colorPopup);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(colorpopup_current(), popup);
    // The pop-up's viewrect is in screen coordinates, so it is compared with the cell's screen
    // bounds, not its local ones.
    EXPECT_EQ(popup->viewrect.y, cell->getScreenBounds().getBottom()) << "under the cell";
    // The click screen goes with the open pop-up: present here and after the reopening, gone after
    // each close.
    EXPECT_NE(table->getClickScreen(), nullptr);
    EXPECT_EQ(jpatcher_get_count(harness.patcher()), 1) << "the user's patcher holds no hidden well";

    const jrgba red{1, 0, 0, 1};
    colorpopup_updatecolor(popup, &red);
    ASSERT_TRUE(qor::test::pump_until([&] { return posts.contains("some other value row 4"); }))
        << "the chosen colour reaches the client";
    // Closes the pop-up by sending it the message directly; the real click on the click screen is
    // tried further down. popupOpen may fall later, so the loop is pumped until it does.
    object_method(cell->colorPopup, gensym("clickinscreen"));
    EXPECT_TRUE(qor::test::pump_until([&] { return !cell->popupOpen; }));
    EXPECT_EQ(table->getClickScreen(), nullptr);

    // Half a second on, a click opens it again; a click anywhere else on
    // the table lands on the click screen and closes it.
    const juce::int64 hid = juce::Time::currentTimeMillis();
    // The condition merely measures time, counted from after the pop-up was seen closed, while the
    // message loop keeps running. 550 ms lies beyond the half second in which a click would not
    // reopen it.
    qor::test::pump_until([&] { return juce::Time::currentTimeMillis() - hid > 550; });
    harness.wait(600);
    harness.click(at(*cell, cell->getLocalBounds().getCentre()));
    ASSERT_TRUE(qor::test::pump_until([&] { return cell->popupOpen; })) << "reopened after the guard";
    ASSERT_NE(table->getClickScreen(), nullptr);
    harness.wait(600);
    // A point in the table's bottom left corner, away from the colour cell: (4, 296) for a table
    // 300 pixels high.
    harness.click(at(*table, {4, table->getHeight() - 4}));
    EXPECT_TRUE(qor::test::pump_until([&] { return !cell->popupOpen; })) << "the click screen closed it";
    EXPECT_EQ(cell->colorPopup, nullptr);
    EXPECT_EQ(table->getClickScreen(), nullptr);

    struct Case {
        const char *what;
        juce::Colour colour;
        bool gradient;
    };
    // The gradient case leaves its colour at the default, which is transparent and so not opaque.
    // The checks below therefore test the gradient flag before they look at the colour.
    const Case cases[] = {
        {"opaque", juce::Colour::fromFloatRGBA(0, 0, 1, 1), false},
        {"alpha", juce::Colour::fromFloatRGBA(1, 0, 0, 0.5f), false},
        {"gradient", {}, true},
    };
    const juce::Rectangle<float> r = cell->swatchBounds();
    const int cx = int(r.getCentreX()), cy = int(r.getCentreY());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cell's fields are set directly, with no client involved, so nothing else asks for a
        // redraw; the repaint() below has to come before paint_now().
        cell->isFill = c.gradient;
        cell->colour = c.colour;
        if (c.gradient) {
            // Starts from a zeroed fill so nothing carries over from an earlier state. The points
            // are fractions of the swatch: (0, 0.5) to (1, 0.5) runs left to right at mid height,
            // from red to blue.
            cell->fill = t_fillspec{};
            cell->fill.gradient = 1;
            cell->fill.color1 = {1, 0, 0, 1};
            cell->fill.color2 = {0, 0, 1, 1};
            cell->fill.color = cell->fill.color1;
            cell->fill.pt1 = {0, 0.5};
            cell->fill.pt2 = {1, 0.5};
            cell->fill.proportion = 0.5;
        }
        cell->repaint();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        const juce::Image image = harness.pixels();
        auto pixel = [&](int x, int y) {
            const juce::Point<int> w = harness.window()->getLocalPoint(cell, juce::Point<int>(x, y));
            return image.getPixelAt(w.x, w.y);
        };
        if (!c.gradient && c.colour.isOpaque()) {
            EXPECT_TRUE(near(pixel(cx, cy), 0, 0, 1)) << pixel(cx, cy).toString();
            EXPECT_TRUE(near(pixel(int(r.getX()) + 6, cy), 0, 0, 1)) << "one flat swatch";
        } else if (!c.gradient) {
            // Red at alpha 0.5 gives (0.5, 0, 0) over black and (1, 0.5, 0.5) over white, the
            // values expected 3 pixels above and below the centre. The tolerance of 8 leaves room
            // for rounding in the blend: 0.5 becomes 128, so 120 to 136 pass.
            EXPECT_TRUE(near(pixel(cx, cy - 3), 0.5, 0, 0, 8)) << "dark half " << pixel(cx, cy - 3).toString();
            EXPECT_TRUE(near(pixel(cx, cy + 3), 1, 0.5, 0.5, 8)) << "light half " << pixel(cx, cy + 3).toString();
        } else {
            // Read 6 pixels in from each end, where the blend has already moved a little. In a
            // linear blend red minus blue is 255 × (1 − 2t) at fraction t, so the margin of 100
            // holds up to about t = 0.3.
            const juce::Colour left = pixel(int(r.getX()) + 6, cy), right = pixel(int(r.getRight()) - 6, cy);
            EXPECT_NE(left.getARGB(), right.getARGB()) << left.toString() << " " << right.toString();
            EXPECT_GT(int(left.getRed()) - int(left.getBlue()), 100) << "red at the start " << left.toString();
            EXPECT_GT(int(right.getBlue()) - int(right.getRed()), 100) << "blue at the end " << right.toString();
        }
    }
}

} // namespace

