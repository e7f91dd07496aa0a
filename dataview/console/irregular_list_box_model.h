/*
** dataview/console/irregular_list_box_model.h
** What an IrregularListBox asks of its user: the rows, how many lines each
** spans, how to paint them, and what to do with clicks, keys and drags.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class IrregularListBoxModel {
public:
    virtual ~IrregularListBoxModel() = default;
    virtual int getNumRows() = 0;
    virtual int getLinesForRow(int) { return 1; }
    virtual void paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                                  bool selected) = 0;
    /* Ownership of the existing component passes to the model. */
    virtual juce::Component *refreshComponentForRow(int, bool, juce::Component *existing) {
        delete existing;
        return nullptr;
    }
    virtual void listBoxItemClicked(int, const juce::MouseEvent &) {}
    virtual void listBoxItemDoubleClicked(int, const juce::MouseEvent &) {}
    virtual void listBoxItemMouseMoved(int, const juce::MouseEvent &) {}
    virtual void backgroundClicked(const juce::MouseEvent &) {}
    virtual void selectedRowsChanged(int) {}
    virtual void deleteKeyPressed(int) {}
    virtual void returnKeyPressed(int) {}
    virtual void listWasScrolled() {}
    virtual juce::var getDragSourceDescription(const juce::SparseSet<int> &) { return {}; }
    virtual juce::String getTooltipForRow(int) { return {}; }
    virtual juce::MouseCursor getMouseCursorForRow(int) { return juce::MouseCursor::NormalCursor; }
    virtual void paintBackground(juce::Graphics &, int, int, int, int) {}
};

} // namespace qor
