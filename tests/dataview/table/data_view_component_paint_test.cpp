// What the table component paints, read back from snapshots pixel by
// pixel: stripes whose parity runs on across sections and headers, row
// insets, the selection without keyboard focus, per-cell colours, grid
// lines and the stripes below the last row.
#include "tests/dataview/table/table_client.h"

#include "graphics/color/color_convert.h"

#include <gtest/gtest.h>

namespace {

using qor::test::TableComponent;

const jrgba kOdd = {1, 0, 0, 1}, kEven = {0, 0, 1, 1}, kSelect = {0, 1, 0, 1};

class TablePainting : public TableComponent {
protected:
    void colours() {
        jdataview_setrowcolor1(dv, &kOdd);
        jdataview_setrowcolor2(dv, &kEven);
        jdataview_setselectcolor(dv, &kSelect);
        jdataview_setdrawgrid(dv, 0);
        jdataview_setheight(dv, 18);
        jdataview_setcolumnheaderheight(dv, 22);
    }
    static juce::Colour of(const jrgba &c) { return juce_color_from_jrgba(&c); }
    static juce::Image snapshot(DataViewComponent *c) {
        return c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f);
    }
};

TEST_F(TablePainting, StripesRunOnAcrossSectionsAndBelowTheLastRow) {
    colours();
    column("a", 200);
    jdataview_section_setheadervisible(dv, jdataview_getnthsection(dv, 0), 1);
    rows(3);
    rows(3, jdataview_newsection(dv, "second", nullptr, nullptr, 1, 1));
    DataViewComponent *c = qor::test::ShownTables::show(dv, 300, 300);
    const juce::Image image = snapshot(c);
    auto rowAt = [](int flat) { return 22 + flat * 18 + 9; };
    // Flat rows 1 to 3 under the first header, 5 to 7 under the second:
    // row 5, the second section's first, is odd.
    EXPECT_EQ(image.getPixelAt(50, rowAt(1)), of(kOdd));
    EXPECT_EQ(image.getPixelAt(50, rowAt(2)), of(kEven));
    EXPECT_EQ(image.getPixelAt(50, rowAt(5)), of(kOdd));
    EXPECT_EQ(image.getPixelAt(50, rowAt(6)), of(kEven));
    // Below the eight rows the stripes go on from row 8, even.
    EXPECT_EQ(image.getPixelAt(50, rowAt(8)), of(kEven));
    EXPECT_EQ(image.getPixelAt(50, rowAt(9)), of(kOdd));
}

TEST_F(TablePainting, BelowTwoRowsStripesStartUnderTheHeader) {
    colours();
    column("a", 200);
    rows(2);
    DataViewComponent *c = qor::test::ShownTables::show(dv, 300, 100);
    const juce::Image image = snapshot(c);
    // 2 rows of 18 under a header of 22: from y = 58, an even row first.
    EXPECT_EQ(image.getPixelAt(50, 57), of(kOdd)) << "the last row, odd";
    EXPECT_EQ(image.getPixelAt(50, 58), of(kEven));
    EXPECT_EQ(image.getPixelAt(50, 75), of(kEven));
    EXPECT_EQ(image.getPixelAt(50, 76), of(kOdd));
}

TEST_F(TablePainting, InsetsDrawWhiteLinesAndASelectionWithoutFocusIsHalfAlpha) {
    colours();
    column("a", 200);
    rows(3);
    DataViewComponent *c = qor::test::ShownTables::show(dv, 300, 200);
    juce::Image image = snapshot(c);
    EXPECT_EQ(image.getPixelAt(50, 22), of(kEven)) << "no insets: filled to the top";
    jdataview_setrowinset(dv, 1, 1);
    image = snapshot(c);
    EXPECT_EQ(image.getPixelAt(50, 22), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(50, 22 + 17), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(50, 22 + 9), of(kEven));

    jdataview_setrowinset(dv, 0, 0);
    c->getTable()->selectRow(1);
    image = snapshot(c);
    const juce::Colour selected = image.getPixelAt(50, 22 + 18 + 9);
    EXPECT_NEAR(selected.getGreen(), 255, 3);
    EXPECT_NEAR(selected.getAlpha(), 128, 2) << "the table does not have the keyboard focus";
}

TEST_F(TablePainting, CellColoursByColumnAndGridLines) {
    remake(true);
    colours();
    jdataview_setdrawgrid(dv, 1);
    column("a", 100);
    column("b", 100);
    rows(2);
    DataViewComponent *c = qor::test::ShownTables::show(dv, 300, 100);
    const juce::Image image = snapshot(c);
    const int y = 22 + 18 + 9; // flat row 1, odd
    const juce::Colour a = image.getPixelAt(50, y), b = image.getPixelAt(150, y);
    EXPECT_EQ(a.getRed(), 255);
    EXPECT_EQ(a.getGreen(), 255) << "the odd row's parity reaches the client";
    EXPECT_EQ(b.getBlue(), 255);
    EXPECT_EQ(b.getRed(), 0);
    // The grid: white at 0.2 over the cell's right edge.
    const juce::Colour edge = image.getPixelAt(99, y);
    EXPECT_GT(edge.getBlue(), 0);
    EXPECT_NE(edge, a);
}

TEST_F(TablePainting, TheInformationButtonSitsAfterTheTextAndShortensIt) {
    colours();
    t_jcolumn *a = column("a", 100);
    rows(2);
    state.texts[{"a", 1}] = "ab";
    state.texts[{"a", 2}] = std::string(40, 'w');
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    void *section = jdataview_getnthsection(dv, 0);
    const int id = int(jcolumn_getid(a));
    const juce::Rectangle<int> shortText = c->getSectionCellInfoButtonRect(section, 0, id, 100, 18);
    EXPECT_EQ(shortText.getWidth(), 9);
    EXPECT_EQ(shortText.getHeight(), 9);
    EXPECT_EQ(shortText.getY(), 3);
    EXPECT_EQ(shortText.getX(), int(c->getSectionCellTextWidth(section, 0, id) + 7)) << "just after the text";
    EXPECT_EQ(c->getSectionCellInfoButtonRect(section, 1, id, 100, 18).getX(), 87)
        << "never closer than 4 to the right edge";

    // Room left for the button cuts the text 0.5 h + 7 earlier.
    juce::Image image(juce::Image::ARGB, 100, 18, true);
    juce::Graphics g(image);
    const std::string text = std::string(40, 'w');
    c->drawTextInCell(g, juce::Colours::black, text.c_str(), 0, 100, 18, 0, true);
    bool inked = false;
    for (int x = 100 - 16 + 1; x < 100; x++)
        for (int y = 0; y < 18; y++)
            inked = inked || image.getPixelAt(x, y).getAlpha() > 0;
    EXPECT_FALSE(inked) << "nothing drawn where the button goes";
}

} // namespace
