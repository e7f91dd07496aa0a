/*
** dataview/table/data_view_component_paint.cpp
** How the table paints: row stripes (their parity counted over the flat
** rows, so they run on across sections and headers), per-cell colours,
** the selection, cell text, client-painted cells, grid lines, the stripes
** below the last row, and the colours of section headers.
*/
#include "dataview/table/data_view_component.h"

#include "dataview/table/cells/info_button_component.h"
#include "graphics/color/color_convert.h"
#include "graphics/context/context_create.h"
#include "patcherview/components/zoom_controller.h"

#include "qor/jgraphics.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// The table hands sections around as untyped pointers. The cast checks nothing, so the pointer
// must really be a section of the data view.
auto *section_of(void *section) { return static_cast<t_jdataview_section *>(section); }

// A null row asks for the stripe colour of the given parity instead of the colour of a certain
// row. The colour starts fully transparent, so if none is filled in, nothing shows.
juce::Colour row_colour(t_jdataview *dv, t_rowref row, qlong odd) {
    jrgba c = {0, 0, 0, 0};
    jdataview_getrowcolor(dv, row, odd, &c);
    return juce_color_from_jrgba(&c);
}

} // namespace

// Fills the band between the two insets and marks each inset that is not zero with a white line at
// the outer edge. With height 20, top 2 and bottom 3, the fill covers 15 pixels from y = 2 and the
// lines lie at y = 0 and y = 19.
void DataViewComponent::fillRow(juce::Graphics &g, const juce::FillType &fill, int x, int width, int height,
                                qlong top, qlong bottom) {
    g.setFillType(fill);
    g.fillRect(x, int(top), width, height - int(top) - int(bottom));
    // setColour replaces the fill, so the band has to be painted before this.
    g.setColour(juce::Colours::white);
    if (top)
        g.fillRect(x, 0, width, 1);
    if (bottom)
        g.fillRect(x, height - 1, width, 1);
}

// The first case that applies wins: selection, colours by cell, gradient, then the plain row
// colour.
void DataViewComponent::paintSectionRowBackground(juce::Graphics &g, void *section, int row, int width, int height,
                                                  bool selected) {
    t_jdataview *dv = dataView();
    if (!dv)
        return;
    qlong top = 0, bottom = 0;
    jdataview_getrowinset(dv, &top, &bottom);
    const t_rowref r = jdataview_id2row(dv, section_of(section), row);
    const qlong odd = parityOf(section, row);
    // With a custom selection colour a selected row is not treated specially here and gets the
    // same background as any other.
    if (selected && !jdataview_getcustomselectcolor(dv)) {
        jrgba c;
        jdataview_getselectcolor(dv, &c);
        juce::Colour colour = juce_color_from_jrgba(&c);
        // The selection fades to half its opacity when neither this component nor a child of it
        // has the keyboard focus.
        if (!hasKeyboardFocus(true))
            colour = colour.withMultipliedAlpha(0.5f);
        if (jdataview_getusegradient(dv))
            g.setGradientFill(juce::ColourGradient(colour.brighter(0.5f), 0, 0, colour, 0, float(height), false));
        else
            g.setColour(colour);
        // The insets are left out as in fillRow, but a selected row gets no white lines.
        g.fillRect(0, int(top), width, height - int(top) - int(bottom));
        return;
    }
    if (jdataview_colorbycell(dv)) {
        auto &header = table_->getHeader();
        // Tracks where the last visible column ends. It starts at 0, so with no visible columns
        // the whole width is painted in the row colour.
        int right = 0;
        for (int i = 0, n = header.getNumColumns(true); i < n; i++) {
            const int id = header.getColumnIdOfIndex(i, true);
            const juce::Rectangle<int> place = header.getColumnPosition(i);
            jrgba c = {0, 0, 0, 0};
            jdataview_getcellcolor(dv, jdataview_id2colname(dv, id), r, odd, &c);
            fillRow(g, juce::FillType(juce_color_from_jrgba(&c)), place.getX(), place.getWidth(), height, top,
                    bottom);
            right = place.getRight();
        }
        // Fills what is left beside the columns: if they end at 300 and the component is 420 wide,
        // a strip of 120 from x = 300.
        if (getWidth() > right)
            fillRow(g, juce::FillType(row_colour(dv, r, odd)), right, getWidth() - right, height, top, bottom);
        return;
    }
    if (jdataview_getusegradient(dv)) {
        // The gradient runs from the even stripe colour at the top to the odd one at the bottom.
        // It asks for no particular row, so each row looks the same.
        fillRow(g,
                juce::FillType(juce::ColourGradient(row_colour(dv, nullptr, 0), 0, 0, row_colour(dv, nullptr, 1), 0,
                                                    float(height), false)),
                0, width, height, top, bottom);
        return;
    }
    fillRow(g, juce::FillType(row_colour(dv, r, odd)), 0, width, height, top, bottom);
}

void DataViewComponent::paintSectionCell(juce::Graphics &g, void *section, int row, int column, int width,
                                         int height, bool selected) {
    t_jdataview *dv = dataView();
    t_jcolumn *col = columnOf(column);
    if (!dv || !col)
        return;
    // A column with a paint message draws its own content in place of the text. The grid line and
    // separator come afterwards, on top of either.
    if (symbol *msg = jcolumn_getcustompaint(col)) {
        customPaint(msg, g, section, row, column, width, height, selected);
    } else {
        char text[2048];
        // Only a result of 0 leads to drawing. The buffer is not initialised, so it must not be
        // read otherwise.
        if (getSectionCellText(section, row, column, text, sizeof text) == 0) {
            const juce::Colour colour = getSectionCellTextColour(section, row, column);
            const long style = getSectionCellTextStyle(section, row, column);
            const double indent = getSectionCellIndent(section, row, column);
            const bool info = infoButton_ && infoButton_->isForCell(section, row, column);
            // The indent is taken off the width as well as added to the start, so the right edge
            // stays put: width 100 and indent 12 give 88 from x = 12.
            drawTextInCell(g, colour, text, indent, width - indent, height, style, info);
        }
    }
    if (jdataview_getdrawgrid(dv)) {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillRect(width - 1, 0, 1, height);
    }
    if (jdataview_getpaintcellseparator(dv)) {
        g.setColour(juce::Colours::black.withAlpha(0.2f));
        g.fillRect(0, height - 1, width, 1);
    }
}

// Returns the width of the whole text in the font used, even when less of it fits the cell.
float DataViewComponent::drawTextInCell(juce::Graphics &g, const juce::Colour &colour, const char *text, double x,
                                        double width, double height, long style, bool leaveRoomForInfoButton) {
    // Works on a copy, so a cell's style does not carry over into font_. A style of 0 keeps the
    // font as it is.
    juce::Font f = font_;
    if (style)
        f = f.withStyle(int(style));
    g.setColour(colour);
    g.setFont(f);
    double tw = width;
    // For a cell 100 wide and 20 high this takes off 10 + 7 and leaves 83. The text then starts 4
    // further in and is 79 wide at most.
    if (leaveRoomForInfoButton)
        tw -= 0.5 * height + 7;
    const juce::String s = juce::String::fromUTF8(text);
    // The last argument shortens text that does not fit with an ellipsis.
    g.drawText(s, int(std::lround(x)) + 4, 0, int(std::lround(tw - 4)), int(std::lround(height)),
               juce::Justification::centredLeft, true);
    return f.getStringWidthFloat(s);
}

// The context exists only while paint runs. If it cannot be created, paint is not called at all.
void DataViewComponent::withContext(const juce::AffineTransform &transform, juce::Graphics &g, double w, double h,
                                    const std::function<void()> &paint) {
    t_jgraphics *context = jgraphics_create_internal(&g, transform, w, h);
    if (!context)
        return;
    if (view_)
        patcherview_set_jgraphics(view_, context);
    paint();
    // The view must let go of the context before it is destroyed, or it would keep a dangling
    // pointer.
    if (view_)
        patcherview_set_jgraphics(view_, nullptr);
    jgraphics_destroy(context);
}

void DataViewComponent::customPaint(symbol *msg, juce::Graphics &g, void *section, int row, int column, int width,
                                    int height, bool selected) {
    t_jdataview *dv = dataView();
    if (!dv)
        return;
    ZoomController *zoom = getZoomController();
    const juce::AffineTransform transform = zoom ? zoom->getZoomTransform() : juce::AffineTransform();
    // The client is given the data view's own column and row, and the table's row number as the
    // last argument.
    const Cell c = cellOf(section, row, column);
    // Capturing by reference works because withContext calls the function before it returns and
    // does not keep it.
    withContext(transform, g, width, height, [&] {
        jdataview_clientpaintcell(dv, msg, view_, c.column, c.row, width, height, selected, row);
    });
}

void DataViewComponent::paint(juce::Graphics &g) { paintBackground(g, 0, 0, getWidth(), getHeight()); }

void DataViewComponent::paintBackground(juce::Graphics &g, int, int, int width, int height) {
    t_jdataview *dv = dataView();
    if (!dv || !table_)
        return;
    const double rh = rowHeight_;
    const int n = table_->getNumRows();
    // The stripes start below the header and the last row: 5 rows of 20 under a header of 24 give
    // y = 124. If that is beyond the height, neither loop below paints anything.
    int y = int(std::lround(n * rh)) + int(jdataview_getcolumnheaderheight(dv));
    // The step is at least 1, since a row height of 0 would keep the loops from ever ending.
    const int step = juce::jmax(1, int(std::lround(rh)));
    g.reduceClipRegion(0, 0, width, height);
    if (jdataview_getusegradient(dv)) {
        g.setGradientFill(
            juce::ColourGradient(row_colour(dv, nullptr, 0), 0, 0, row_colour(dv, nullptr, 1), 0, float(rh), false));
        for (; y <= height; y += step)
            g.fillRect(0, y, width, int(rh));
        return;
    }
    // Counting goes on from the number of rows, so the stripes continue the pattern: after rows 0
    // to 4 the first empty stripe has k = 5 and is odd.
    for (int k = n; y <= height; y += step, k++) {
        g.setColour(row_colour(dv, nullptr, k & 1));
        g.fillRect(0, y, width, int(rh));
    }
}

void DataViewComponent::paintOverChildren(juce::Graphics &g) {
    t_jdataview *dv = dataView();
    if (!dv || !jdataview_getpaintoverchildren(dv))
        return;
    // The identity transform is used here, whereas customPaint applies the zoom.
    withContext(juce::AffineTransform(), g, getWidth(), getHeight(),
                [&] { jdataview_paintoverchildren(dv, view_); });
}

// ---- section headers ----

bool DataViewComponent::sectionHeaderDrawsGradient(void *) {
    // Without a data view the answer is true, the same as when no solid colour is asked for.
    return !(dataView() && jdataview_getheadersolidcolor(dataView()));
}

void DataViewComponent::getSectionHeaderOutline(bool &top, bool &bottom) {
    // Without a data view both arguments keep the values the caller gave them.
    if (t_jdataview *dv = dataView()) {
        top = jdataview_getdrawheadertopline(dv) != 0;
        bottom = jdataview_getdrawheaderbottomline(dv) != 0;
    }
}

juce::Colour DataViewComponent::getSectionHeaderBackgroundColour(void *, bool) {
    // The background falls back to fully transparent, while text and outline below fall back to
    // opaque black.
    jrgba c = {0, 0, 0, 0};
    if (dataView())
        jdataview_getheaderbgcolor(dataView(), &c);
    return juce_color_from_jrgba(&c);
}

juce::Colour DataViewComponent::getSectionHeaderTextColour(void *, bool) {
    jrgba c = {0, 0, 0, 1};
    if (dataView())
        jdataview_getheadertextcolor(dataView(), &c);
    return juce_color_from_jrgba(&c);
}

juce::Colour DataViewComponent::getSectionHeaderOutlineColour(void *, bool) {
    jrgba c = {0, 0, 0, 1};
    if (dataView())
        object_attr_getjrgba(dataView(), gensym("headerlinecolor"), &c);
    return juce_color_from_jrgba(&c);
}

juce::Colour DataViewComponent::getSectionItemBackgroundColour(void *section, int row, bool) {
    // Passing no row gives the plain stripe colour for the parity, leaving out any colour of the
    // row's own.
    return dataView() ? row_colour(dataView(), nullptr, parityOf(section, row)) : juce::Colours::transparentBlack;
}
