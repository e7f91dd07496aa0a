/*
** dataview/table/data_view_component.h
** The on-screen table of a data view in one patcher view: it owns the
** sectioned table and is its model, turning (section, row, column id)
** into the client's (column name, row reference), applies every
** notification of the data view, and answers the data view's questions
** about what it shows.
**
** Widths and heights are ints of pixels as the toolkit's table takes
** them; the row height and font size are kept as doubles as the data
** view stores them. Text read from the client goes through fixed buffers
** (cell text 2,048 bytes) whose size the client is told.
*/
#pragma once

#include "dataview/table/hierarchical_table_list_box.h"
#include "dataview/table/jdataview_internal.h"
#include "qor/dictionary.h"
#include "patcherview/dragdrop/drag_recipient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>

// Carries calls in both directions between a sectioned JUCE table and a data view. The table
// reports user events and asks for content with an opaque section pointer, a row index and a
// column id; cellOf and columnOf turn those into what the data view's client understands. The data
// view in turn reaches the table through the target overrides and handleNotification. Cell
// components sit between the two and use the public getSectionCell, setSectionCell and notify
// methods. Hover, typing, focus and edited-cell state lives in members shared by the event
// handlers, so a change to one handler has to respect what the others expect to find there.
class ColorCustomComponent;
class InfoButtonComponent;
class DataViewClickScreenComponent;
class ZoomController;
class TableHeaderCaptionTracker;

// The data view is reached through dataView(), which can answer null, so the input handlers fetch
// it on each event and test it before use. Section arguments are void pointers because the table
// knows nothing of the data view's types, and column arguments are column ids, not positions in
// the header.
class DataViewComponent : public juce::Component,
                          public HierarchicalTableListBoxModel,
                          public juce::ComponentListener,
                          public juce::TableHeaderComponent::Listener,
                          public DragRecipient,
                          public qor::DataViewTarget {
public:
    explicit DataViewComponent(t_jdataview *dataview);
    // Has to be defined where InfoButtonComponent, DataViewClickScreenComponent and
    // TableHeaderCaptionTracker are complete types. They are only declared above, and a unique_ptr
    // cannot delete an incomplete type, so this destructor cannot be defaulted here.
    ~DataViewComponent() override;

    // Installs the factory through which data views make these.
    static void install();

    // ---- life ----
    void patchervis(object *view) override;
    void patcherinvis(object *view) override;
    void obscuring() override;
    void obscuring(object *view, bool closing);
    void handleNotification(t_jdataview *dataview, symbol *name, void *data) override;
    object *patcherView() const override { return view_; }
    // Both the toolkit component and the data view's interface have a repaint, and this one
    // forwards the interface's call to the toolkit. It also hides the toolkit's overloads that
    // take an area, so a partial repaint from this class must be written with the juce::Component
    // qualifier.
    void repaint() override { juce::Component::repaint(); }

    // ---- for the data view ----
    std::vector<t_rowref> selectedRows() const override;
    void selectRow(t_jdataview_section *section, t_rowref row, bool deselectOthers) override;
    // Takes the same path as a click on the empty background, which calls deselect too.
    void deselectAll() override { deselect(); }
    qlong headerColumnId(qlong n) const override;
    qlong headerColumnCount() const override;
    qlong visibleIndexOf(qlong columnid) const override;
    qlong shownWidth(t_jcolumn *column) const override;
    qlong sortColumnId() const override { return getSortColumn(); }
    // The 4 is not enforced by the compiler, since an array parameter is a plain pointer. The
    // caller must pass room for four doubles.
    bool scrollValues(bool vertical, double values[4]) const override;
    void setScrollValues(bool vertical, double start, double size) override;
    void setScrollBarsVisible(bool vertical, bool horizontal) override;
    void scrollToSection(t_jdataview_section *section) override;
    void forceCellVisible(t_jcolumn *column, t_jdataview_section *section, t_rowref row) override;
    // One helper answers both menu questions. Passing true asks whether a text editor is open at
    // all, which is enough for a paste; passing false asks whether that editor has selected text,
    // which cut and copy need.
    bool textEditorOpen() const override { return enableCellTextMenu(true); }
    bool editorHasSelectedText() const override { return enableCellTextMenu(false); }
    void cut() override { cellCut(); }
    void copy() override { cellCopy(); }
    void paste() override { cellPaste(); }

    int getVisibleIndexOfColumn(t_jcolumn *column) const;
    int getColumnIdOfIndex(int index, bool onlyVisible) const;
    int getSortColumn() const;
    bool hasSelection();
    // A null-terminated block (sysmem) of the selected rows; null for none.
    t_rowref *getSelection();
    // The block belongs to the caller, who releases it with sysmem_freeptr. It can be null, so
    // test it before reading or freeing, as the automatic column width does.
    t_rowref *getRowsForSection(void *section, long *count);
    int selectedRowCount() const;
    void deselect();
    juce::ScrollBar *getHorizScrollBar() const;
    juce::ScrollBar *getVertScrollBar() const;
    void appendColumnInfo(dictionary *d) const;
    bool enableCellTextMenu(bool forPaste) const;
    void cellCut();
    void cellCopy();
    void cellPaste();
    void addClickScreen(object *owner);
    // Takes the click screen away, when one is up.
    void removeClickScreen();
    // Can be null; callers then work at the unzoomed size.
    ZoomController *getZoomController() const;

    // ---- for cell components ----
    int getSectionCellText(void *section, int row, int column, char *text, int maxlen);
    // Besides drawing text, this colour fills the information button, whose letter takes the row's
    // colour.
    juce::Colour getSectionCellTextColour(void *section, int row, int column);
    long getSectionCellTextStyle(void *section, int row, int column);
    // Added to the text width to find where the text ends, so it has to be in the same unzoomed or
    // zoomed pixels as getSectionCellTextWidth.
    double getSectionCellIndent(void *section, int row, int column);
    float getSectionCellTextWidth(void *section, int row, int column);
    // The rectangle is relative to the cell's top left corner. Width and height are those of the
    // cell, and the caller adds the cell's position and the table's place on the screen.
    juce::Rectangle<int> getSectionCellInfoButtonRect(void *section, int row, int column, int width, int height);
    int getSectionCellDescription(void *section, int row, int column, char *text, int size);
    int getSectionCellTextLength(void *section, int row, int column, int *length);
    int getSectionCellUnitSyms(void *section, int row, int column, long *count, atom **syms);
    int getSectionCellValues(void *section, int row, int column, long *argc, atom *argv);
    bool canEditSectionCell(void *section, int row, int column);
    int getSectionCellFileTypes(void *section, int row, int column, long *count, uint32_t **types, char *mustFree);
    juce::String getSectionCellFilterVal(void *section, int row, int column);
    int getSectionCellMenu(void *section, int row, int column, long *argc, atom *argv, char **enabled,
                           int *current);
    int getSectionCellIcon(void *section, int row, int column, t_jsurface **icon);
    int getCellClue(void *section, int row, int column, char **text);
    int getSectionCellIntegerValue(void *section, int row, int column);
    void setSectionCellIntegerValue(void *section, int row, int column, int value);
    double getSectionCellDoubleValue(void *section, int row, int column);
    void setSectionCellDoubleValue(void *section, int row, int column, double value);
    void setSectionCellTextValue(void *section, int row, int column, const char *text, int asSymbol,
                                 int asString);
    void setSectionCellValues(void *section, int row, int column, long argc, atom *argv);
    void notifyBeginChange(void *section, int row, int column);
    void notifyEndChange(void *section, int row, int column);
    juce::TextEditor *getSectionCellTextEditor() const;
    bool shouldDrawBottomLine();
    void customPaint(symbol *msg, juce::Graphics &g, void *section, int row, int column, int width, int height,
                     bool selected);
    float drawTextInCell(juce::Graphics &g, const juce::Colour &colour, const char *text, double x, double width,
                         double height, long style, bool leaveRoomForInfoButton);
    void notifySectionCellClicked(void *section, int row, int column);
    void notifySectionCellContextualClicked(void *section, int row, int column);

    // ---- the model of the table ----
    int getNumSections() override;
    // The pointer given out here stands for a t_jdataview_section. The input handlers cast it back
    // without a check, so a pointer to anything else would be undefined behaviour.
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    // A fixed answer for every section, as is the default item count of 0 below; neither asks the
    // data view.
    bool sectionShowsAll(void *) override { return true; }
    bool isSectionHeaderVisible(void *section) override;
    bool sectionHeaderDrawsGradient(void *section) override;
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    int getSectionDefaultShowingItemCount(void *) override { return 0; }
    juce::Image getSectionHeaderIcon(void *section) override;
    juce::Font getSectionHeaderFont(void *section) override;
    void paintSectionCell(juce::Graphics &g, void *section, int row, int column, int width, int height,
                          bool selected) override;
    void paintSectionRowBackground(juce::Graphics &g, void *section, int row, int width, int height,
                                   bool selected) override;
    juce::Component *refreshComponentForSectionCell(void *section, int row, int column, bool selected,
                                                    juce::Component *existing) override;
    void sectionCellClicked(void *section, int row, int column, const juce::MouseEvent &e) override;
    void sectionCellDoubleClicked(void *section, int row, int column, const juce::MouseEvent &e) override;
    void backgroundClicked(const juce::MouseEvent &e) override;
    void sortOrderChanged(int column, bool forwards) override;
    juce::String getSectionCellTooltip(void *section, int row, int column) override;
    // Answers a textual description of the drag holding the client objects behind the rows, or an
    // empty string when no row can be dragged.
    juce::var getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;
    void mouseEnteredSectionCell(void *section, int row, int column, const juce::MouseEvent &e) override;
    void mouseExitedSectionCell(void *section, int row, int column, const juce::MouseEvent &e) override;
    void mouseMovedInSectionCell(void *section, int row, int column, const juce::MouseEvent &e) override;
    void paintBackground(juce::Graphics &g, int x, int y, int width, int height) override;
    void returnKeyPressedInSection(void *section, int row) override;
    void deleteKeyPressedInSection(void *section, int row) override;
    // Shares type-to-find with keyPressedWhenNothingSelected; the difference is that a section is
    // passed here, which makes the space bar count as handled.
    bool otherKeyPressedInSection(const juce::KeyPress &key, void *section, int row) override;
    bool keyPressedWhenNothingSelected(const juce::KeyPress &key) override;
    // While ignoreKeys_ is true the table is told to leave every key alone, so whoever sets it
    // must also clear it.
    bool ignoreAllKeyPresses() override { return ignoreKeys_; }
    juce::Colour getSectionHeaderBackgroundColour(void *section, bool selected) override;
    juce::Colour getSectionHeaderTextColour(void *section, bool selected) override;
    juce::Colour getSectionItemBackgroundColour(void *section, int row, bool selected) override;
    void getSectionHeaderOutline(bool &top, bool &bottom) override;
    juce::Colour getSectionHeaderOutlineColour(void *section, bool selected) override;
    // Can be called with a negative row, which is not reported to the client.
    void selectedRowsChangedInSection(void *section, int row) override;
    void allRowsUnselected() override;
    // The answer is already multiplied by the zoom factor, while the column's stored width is not.
    // It is 0 when there is no data view, column or table.
    int getColumnAutoSizeWidthForSection(void *section, int column) override;

    // ---- toolkit ----
    void lookAndFeelChanged() override;
    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    // This and the two focus overrides below end in followFocus, which compares states and so
    // tolerates being called several times for one change.
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void resized() override;
    // A ComponentListener callback, so it tells of another component that this one listens to;
    // resized covers this component's own size.
    void componentMovedOrResized(juce::Component &component, bool wasMoved, bool wasResized) override;
    void tableColumnsChanged(juce::TableHeaderComponent *header) override;
    void tableColumnsResized(juce::TableHeaderComponent *header) override;
    void tableSortOrderChanged(juce::TableHeaderComponent *header) override;
    object *getDragReceiver() override;
    object *getDragReference() override { return view_; }

    // ---- read by tests and cells ----
    HierarchicalTableListBox *getTable() const { return table_.get(); }
    const juce::Font &getFont() const { return font_; }
    // Null while no button is up. The button is destroyed and made anew as the pointer goes from
    // cell to cell, so do not keep the pointer beyond the current call.
    InfoButtonComponent *getInfoButton() const { return infoButton_.get(); }
    DataViewClickScreenComponent *getClickScreen() const { return clickScreen_.get(); }
    TableHeaderCaptionTracker *getCaptionTracker() const { return captionTracker_.get(); }
    bool isBeingFreed() const { return beingFreed_ != 0; }
    // The cell whose label editor is open (written by the label cell).
    void setEditedCell(void *section, int column, int row);
    bool cellMenuOpen = false;
    // The colour cell whose colour pop-up is open, or null.
    ColorCustomComponent *colourPopupCell = nullptr;

private:
    // The count a client answered, cut to the room it was given with a
    // warning naming the column.
    qlong cutToRoom(symbol *column, const char *what, qlong count, qlong room);
    // The client's address of a cell, used in place of table indices. Both members start as null,
    // and sectionCellClicked also passes a null row on purpose when the clicked row is not
    // selected.
    struct Cell {
        symbol *column = nullptr;
        t_rowref row = nullptr;
    };
    // Worked out afresh for each event and not stored, since a row index may stand for another row
    // once the table is sorted or changed.
    Cell cellOf(void *section, int row, int column) const;
    // Where the data view keeps a row: its section (the one given, else
    // its own) and index; false when it has none.
    bool placeOf(t_jdataview_section *section, t_rowref row, t_jdataview_section *&in, int &index) const;
    // Looks up by column id. Null is a possible answer, which callers test before they read the
    // column.
    t_jcolumn *columnOf(int column) const;
    // Passed along when the client is asked for a row's colour, so rows can be coloured by their
    // place.
    qlong parityOf(void *section, int row);
    void makeFont();
    void resizeToContainer(double canvasWidth, double canvasHeight);
    void addColumn(t_jcolumn *column);
    void moveColumn(t_jcolumn *column);
    int determineColumnFlags(t_jcolumn *column) const;
    void resetColumnFlags(t_jcolumn *column);
    void sortColumn(int id, bool forwards);
    // False when there is no sort column, so nothing moved.
    bool resort();
    bool refreshCell(t_celldesc *d, juce::Rectangle<int> *area);
    void refreshCustomComponentsForRowInSection(void *section, int row, bool selected);
    juce::Component *newCustomComponent(qlong kind, qlong options, symbol *label);
    void fillRow(juce::Graphics &g, const juce::FillType &fill, int x, int width, int height, qlong top,
                 qlong bottom);
    void updateList();
    void withContext(const juce::AffineTransform &transform, juce::Graphics &g, double w, double h,
                     const std::function<void()> &paint);
    // The section is null when no row is selected. True means the key has been dealt with; typed
    // letters are used and still answer false.
    bool typeToFind(const juce::KeyPress &key, void *section);
    // Keeps the information button from appearing while the pointer merely passes over a window
    // without the focus.
    bool windowIsActive() const;
    // Tells the client when the focus comes into or leaves the table.
    void followFocus();

    // Names the patcher view in the focus messages sent to the client and serves as the reference
    // for drags.
    object *view_ = nullptr;
    // Members are destroyed in reverse order of declaration, so the information button, click
    // screen and caption tracker declared further down go before the table. Keep them below it.
    std::unique_ptr<HierarchicalTableListBox> table_;
    // Text is measured with this font first and scaled by the zoom factor afterwards, so column
    // widths round once, at the end.
    juce::Font font_;
    char beingFreed_ = 0;
    void *context_ = nullptr;
    void *editedSection_ = nullptr;
    // Minus one stands for no cell. The setter takes column before row, the reverse of the order
    // used by the cell methods.
    int editedColumn_ = -1, editedRow_ = -1;
    double rowHeight_ = 18;
    float fontSize_ = 14;
    symbol *fontName_;
    // Turns null by itself when the component is deleted, so test it at each use.
    juce::Component::SafePointer<juce::Component> patcherComponent_;
    // The last cell the pointer was reported in. Entering and moving set row, column and section
    // together, and leaving puts them back to -1 and null; a move that differs in just one of them
    // counts as a new cell.
    int hoverRow_ = -1, hoverColumn_ = -1;
    void *hoverSection_ = nullptr;
    // Time of the last typed letter, not of the last key: arrows and other keys without a
    // character leave it as it is.
    juce::uint32 lastKeyTime_ = 0;
    // Grows by one letter at a time and is sent to the client whole, until a pause empties it.
    juce::String typed_;
    bool ignoreKeys_ = false;
    bool fontByHeight_ = true;
    // The focus state last acted on, against which followFocus compares the present one so that
    // each change is handled once.
    bool focused_ = false;
    // Owned here and not by the cell, so it can outlive the pointer's exit from the cell when the
    // pointer has moved onto the button.
    std::unique_ptr<InfoButtonComponent> infoButton_;
    std::unique_ptr<DataViewClickScreenComponent> clickScreen_;
    std::set<symbol *> warnedColumns_;
    std::unique_ptr<TableHeaderCaptionTracker> captionTracker_;
};
