/*
** dataview/table/cells/data_table_component.h
** The base of every cell component: a toolkit component that a table
** component places over one cell, showing the cell's value and sending
** each change back through the table as begin change, value, end change.
** The kinds (check box, label, slider, ...) override the virtual
** operations below; the table calls them in the order it documents:
** setSectionRowAndColumn, setRowRef, initialize, and edit when the cell it
** replaced was editing.
**
** Flags are the client's row-component option bits (kept as the low 32
** bits of the 64-bit value the table hands over); each kind reads only
** its own bits (data_table_flags.h). Main thread only.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataViewComponent;
class DataTableComponent;

// Forwards the pointer entering and leaving any child of a cell to the
// cell itself, so the table hears of it over a label or a button too.
class DataTableMouseListener : public juce::MouseListener {
public:
    explicit DataTableMouseListener(DataTableComponent *cell) : cell_(cell) {}
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

private:
    DataTableComponent *cell_;
};

class DataTableComponent : public juce::Component {
public:
    DataTableComponent(DataViewComponent &owner, qlong flags, symbol *name);
    ~DataTableComponent() override;

    virtual void initialize() {}
    // Reads the cell's value from the client and shows it.
    virtual void setState() = 0;
    virtual void notifyClicked();
    // A press held 200 ms.
    virtual void notifyDrag() {}
    virtual void notifyContextualClicked();
    // 1 when the kind acted on Return.
    virtual int returnKeyPressed() { return 0; }
    virtual void setRowRef(void *row) { rowRef_ = row; }
    virtual void *getRowRef() const { return rowRef_; }
    virtual void edit() {}
    virtual bool isEditing() const { return false; }
    virtual bool shouldNotPaint() const { return false; }
    // The table's view is obscured (closing when it goes for good).
    virtual void ownerClosing(bool) {}

    void setSectionRowAndColumn(void *section, int row, int column);
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    // The separator line; every kind calls it last in its painting.
    void paint(juce::Graphics &g) override;
    void resized() override {}

    void labelWentAway();
    // Fewer than 50 ms since a label editor of this cell went away.
    bool labelJustWentAway() const;
    // The up-and-down mark at x; hovered is not used.
    void drawArrows(juce::Graphics &g, int x, bool hovered);
    // The rectangle a pop-up menu is shown at so that its item
    // selectedIndex lies over the cell (rect unchanged for -1).
    static void calculateScreenRect(juce::Rectangle<int> &rect, int selectedIndex, int xOffset, int fontHeight,
                                    int extra);

    DataViewComponent &getOwner() const { return owner_; }
    void *getSection() const { return section_; }
    int getRow() const { return row_; }
    int getColumn() const { return column_; }
    juce::uint32 getFlags() const { return flags_; }
    symbol *getName() const { return name_; }
    // The table, while it still exists (a value change may free it).
    DataViewComponent *liveOwner() const;

protected:
    DataViewComponent &owner_;
    void *section_ = nullptr;
    int row_ = -1;
    int column_ = -1;
    void *rowRef_ = nullptr;
    juce::uint32 flags_;
    std::unique_ptr<DataTableMouseListener> mouseListener_;
    juce::uint32 labelGoneTime_;
    symbol *name_;

private:
    juce::Component::SafePointer<juce::Component> ownerAlive_;
};
