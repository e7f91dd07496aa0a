/*
** patcherview/overlays/drag_list_components.h
** What a drag list needs of its tree list and thumbnail grid, which the
** folders above make (through the view hooks). On their own these show
** no items: a drag list still lays out and answers.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DragListTree : public juce::Component {
public:
    static constexpr double kDefaultRowSize = 30;

    // The root item the owner's items hang from (null: none).
    virtual void *getRoot() { return nullptr; }
    // Rebuilds the rows from the owner's items.
    virtual void regenerateTree() {}
    // The root item is told its tree changed, so rows are laid out anew.
    virtual void treeChanged() {}
    virtual void setRowSize(double size) { rowSize_ = size; }
    double getRowSize() const { return rowSize_; }
    void setBackground(const jrgba &colour) { background_ = colour; repaint(); }
    const jrgba &getBackground() const { return background_; }

private:
    double rowSize_ = kDefaultRowSize;
    jrgba background_ = {0, 0, 0, 0};
};

class DragListGrid : public juce::Component {
public:
    // Rebuilds the thumbnails from the owner's items.
    virtual void regenerateContent() {}
};
