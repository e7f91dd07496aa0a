/*
** browser/catalog/palette_layout.cpp
** The object palette's grid, its size and its labels.
*/
#include "browser/catalog/palette_layout.h"

namespace qor::catalog {

namespace {

// Computes the palette's size and rectangles from counts and text widths alone, without touching a
// box. PaletteLayout::of must run first, as icon and labels read the columns, width, line and tabs
// it stores.
constexpr int kPerRow = 17;
constexpr double kCell = 32;

} // namespace

PaletteLayout PaletteLayout::of(int n, int categories, int largest) {
    PaletteLayout l;
    l.tabs = categories >= 2;
    double grid = 0;
    if (l.tabs) {
        l.rows = 1;
        l.columns = largest;
        grid = kCell;
    } else if (n > 0) {
        int r = n % kPerRow, q = n / kPerRow, per = kPerRow;
        // A short last row borrows from the full ones above it.
        if (r >= 12 && n >= kPerRow) {
            // For 29 icons, r is 12 and q is 1, so per becomes 17 - 5 / 2 = 15 and the rows hold
            // 15 and 14 instead of 17 and 12.
            per = kPerRow - (kPerRow - r) / (q + 1);
            q = n / per;
            r = n % per;
        }
        l.rows = q + (r > 0 ? 1 : 0);
        const bool one_row = (q == 0 && r > 0) || (q == 1 && r == 0);
        l.columns = one_row ? n : per;
        grid = one_row ? kCell : kCell * l.rows;
    }
    // No icons at all: an empty palette of the narrow width.
    l.width = l.columns < 8 ? 240 : l.columns * kCell + 16;
    l.height = grid + (l.tabs ? 82 : 49);
    l.line_y = l.rows * kCell + 17 + (l.tabs ? 33 : 0);
    return l;
}

PaletteRect PaletteLayout::icon(int index) const {
    const int column = columns > 0 ? index % columns : 0;
    const int row = columns > 0 ? index / columns : 0;
    return {column * kCell + 12, row * kCell + 12 + (tabs ? 33 : 0), 24, 24};
}

std::vector<PaletteRect> PaletteLayout::labels(const std::vector<double> &namewidths) const {
    std::vector<PaletteRect> out;
    const size_t k = namewidths.size();
    double gap = 3;
    if (tabs && k >= 2) {
        double taken = 0;
        for (double w : namewidths)
            taken += w + 6;
        // Shares out what the names leave free. Widths 50 and 60 in a palette of 240 take 122, so
        // the gap is 102 + 3 and the labels start at 8 and 166.
        gap = (width - 16 - taken) / double(k - 1) + 3;
    }
    const double y = tabs ? 5 : line_y;
    double x = 8;
    for (double w : namewidths) {
        out.push_back({x, y, w + 3, 30});
        x += w + 3 + gap;
    }
    return out;
}

} // namespace qor::catalog
