/*
** browser/catalog/palette_layout.h
** Where the object palette puts its icons, captions and category labels:
** a grid of 32-unit cells, at most 17 a row for one category (the last
** rows balanced), one row of the largest category for several.
*/
#pragma once

#include <vector>

namespace qor::catalog {

struct PaletteRect {
    double x, y, width, height;
};

struct PaletteLayout {
    int rows = 0, columns = 0;
    double width = 0, height = 0;
    double line_y = 0; // the captions' and divider's line
    bool tabs = false;  // two or more categories: labels at the top

    // The layout for n icons of the current category among `categories`,
    // the largest holding `largest`.
    static PaletteLayout of(int n, int categories, int largest);
    // The icon at a place of the current category's list.
    PaletteRect icon(int index) const;
    // The labels' rectangles from the names' widths, spread over the
    // width with equal gaps when there are tabs.
    std::vector<PaletteRect> labels(const std::vector<double> &namewidths) const;
};

} // namespace qor::catalog
