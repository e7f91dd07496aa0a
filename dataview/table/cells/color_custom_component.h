/*
** dataview/table/cells/color_custom_component.h
** The colour cell of a table (kind 4): a swatch of the cell's colour or
** fill, the colour pop-up next to the cell on a click or Return, a colour
** drag of its own colour and drops of colours. Every edit reaches the
** client as begin change, set value, end change; a drag in the pop-up is
** one begin and end pair around all its values (the colour-cell link,
** colorcomponentproxy.h, drives the operations below while it edits).
**
** A colour is four reals from 0 to 1 (red, green, blue, alpha) as the
** client answers it; a fill is one dictionary atom (t_fillspec). The
** cell's name is the attribute name the pop-up's well and colour drags
** carry. Main thread only.
*/
#pragma once

#include "dataview/table/cells/data_table_component.h"

#include "qor/jgraphics.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct _colorcomponentproxy;

class ColorCustomComponent : public DataTableComponent, public juce::DragAndDropTarget {
public:
    ColorCustomComponent(DataViewComponent &owner, qlong flags, symbol *name);
    ~ColorCustomComponent() override;

    void setState() override;
    // Opens the pop-up; handled.
    int returnKeyPressed() override;
    void ownerClosing(bool) override { hidePopup(); }

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override {}

    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &) override {}
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

    // h x h of the colour inside a one-pixel black frame: the drag image.
    juce::Image createColorBox() const;
    // Nothing within 500 ms of a pop-up of this cell hiding.
    void popUpColourSelector();
    // The swatch's rectangle and fill as painted.
    juce::Rectangle<float> swatchBounds() const;

    // Sends begin change unless a change is open; true when it sent.
    bool notifyBegin();
    // Sends end change when a change is open.
    void notifyEnd();
    void handleColorChange(const jrgba *colour);
    void handleGradientColorChange(const t_fillspec *fill, bool inTransaction);
    // Frees the colour pop-up and takes the table's click screen away.
    void hidePopup();

    juce::Colour colour{0x00000000};
    bool changeOpen = false;
    bool popupOpen = false;
    bool dragOver = false;
    bool isFill = false;
    t_fillspec fill{};
    object *colorWell = nullptr; // the link's hidden well while a pop-up was opened
    object *colorPopup = nullptr;
    _colorcomponentproxy *link = nullptr;
    bool dragStarted = false;
};
