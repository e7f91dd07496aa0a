/*
** browser/results/tile_selection.h
** Which tiles of a photo grid are selected, and the last one selected
** (the anchor of a shift range): chosen by the modifier keys of a press,
** or set from outside, always within the tiles the grid has.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TileSelection {
public:
    explicit TileSelection(bool multiple = true) : multiple_(multiple) {}

    void setMultiple(bool multiple) { multiple_ = multiple; }
    bool isMultiple() const { return multiple_; }

    // A press on tile i of `tiles`: command toggles, shift selects the
    // range from the last selected, a press inside a multiple selection
    // keeps it, anything else selects i alone. True when it changed.
    bool selectByModifiers(int i, juce::ModifierKeys mods, int tiles);
    // i alone; an index outside the tiles clears the selection.
    bool selectAlone(int i, int tiles);
    bool add(int i, int tiles);
    // Every index from a to b, both clamped to the tiles; b becomes the
    // last selected.
    bool selectRange(int a, int b, int tiles);
    bool deselect(int i);
    // Replaces the selection, dropping indices beyond the tiles.
    void set(const juce::SparseSet<int> &indices, int tiles);
    void clear();

    bool contains(int i) const { return selected_.contains(i); }
    const juce::SparseSet<int> &indices() const { return selected_; }
    int getLastSelected() const { return last_; }
    int size() const { return selected_.size(); }

private:
    juce::SparseSet<int> selected_;
    int last_ = -1;
    bool multiple_;
};
