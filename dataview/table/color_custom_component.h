/*
** dataview/table/color_custom_component.h
** The colour cell of a table: the operations its colour-cell link drives
** while the colour pop-up edits the cell's colour or fill. Every edit
** reaches the client as begin change, set value, end change; a drag in
** the pop-up is one begin and end pair around all its values.
**
** Section, row and column are the table component's (section pointer,
** row within the section, column id), as every cell component keeps them.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataViewComponent;
struct _colorcomponentproxy;

class ColorCustomComponent : public juce::Component {
public:
    ColorCustomComponent(DataViewComponent *owner, void *section, int row, int column, bool isFill);
    ~ColorCustomComponent() override;

    // Sends begin change unless a change is open; true when it sent.
    bool notifyBegin();
    // Sends end change when a change is open.
    void notifyEnd();
    void handleColorChange(const jrgba *colour);
    void handleGradientColorChange(const t_fillspec *fill, bool inTransaction);
    // Frees the colour pop-up and takes the table's click screen away.
    void hidePopup();
    // The table goes away or is covered.
    void ownerClosing() { hidePopup(); }

    DataViewComponent *owner;
    void *section;
    int row;
    int column;
    bool changeOpen = false;
    bool popupOpen = false;
    bool isFill;
    t_fillspec fill{};
    object *colorPopup = nullptr;
    _colorcomponentproxy *link = nullptr;
};
