/*
** browser/results/tile_selection.cpp
** Which tiles of a photo grid are selected.
*/
#include "browser/results/tile_selection.h"

#include <algorithm>

namespace {

juce::Range<int> one(int i) { return juce::Range<int>::withStartAndLength(i, 1); }

} // namespace

bool TileSelection::selectByModifiers(int i, juce::ModifierKeys mods, int tiles) {
    // Command is tested before shift, so it wins when both are held. In single mode the modifiers
    // are ignored and the press reaches selectAlone.
    if (multiple_ && mods.isCommandDown()) {
        if (contains(i))
            return deselect(i);
        return add(i, tiles);
    }
    if (multiple_ && mods.isShiftDown() && last_ >= 0)
        return selectRange(last_, i, tiles);
    if (multiple_ && contains(i))
        return false;
    return selectAlone(i, tiles);
}

bool TileSelection::selectAlone(int i, int tiles) {
    if (contains(i) && selected_.size() == 1)
        return false;
    if (i < 0 || i >= tiles) {
        // The result tells whether there was anything to clear, so a press outside an empty
        // selection reports no change.
        const bool had = !selected_.isEmpty();
        clear();
        return had;
    }
    selected_.clear();
    selected_.addRange(one(i));
    last_ = i;
    return true;
}

bool TileSelection::add(int i, int tiles) {
    if (contains(i) || i < 0 || i >= tiles)
        return false;
    selected_.addRange(one(i));
    last_ = i;
    return true;
}

bool TileSelection::selectRange(int a, int b, int tiles) {
    if (!multiple_ || a == b || tiles <= 0)
        return false;
    // The range joins what is already selected. From 7 to 2 with 6 tiles, a becomes 5, the
    // half-open range 2 to 6 adds tiles 2, 3, 4 and 5, and last_ becomes 2.
    a = std::clamp(a, 0, tiles - 1);
    b = std::clamp(b, 0, tiles - 1);
    selected_.addRange(juce::Range<int>(std::min(a, b), std::max(a, b) + 1));
    last_ = b;
    return true;
}

bool TileSelection::deselect(int i) {
    if (!contains(i))
        return false;
    selected_.removeRange(one(i));
    // Losing the anchor moves it to the lowest selected index: taking 5 out of 2, 5, 9 leaves it
    // at 2.
    if (last_ == i)
        last_ = selected_.isEmpty() ? -1 : selected_[0];
    return true;
}

void TileSelection::set(const juce::SparseSet<int> &indices, int tiles) {
    selected_.clear();
    for (int k = 0; k < indices.size(); ++k)
        if (indices[k] >= 0 && indices[k] < tiles)
            selected_.addRange(one(indices[k]));
    // The anchor survives if it is still selected. With last_ at 4 and 10 tiles, setting 1, 4, 12
    // keeps 4, while setting 1, 3, 12 moves it to 1.
    if (!contains(last_))
        last_ = selected_.isEmpty() ? -1 : selected_[0];
}

void TileSelection::clear() {
    selected_.clear();
    last_ = -1;
}
