/*
** dataview/table/hierarchical_table_list_box.cpp
** The sectioned table: flat rows to sections, the toolkit's callbacks
** passed on with rows within sections, keys and selection moves, and the
** pointer's way over the cells.
*/
#include "dataview/table/hierarchical_table_list_box.h"

#include "dataview/table/hierarchical_table_header_component.h"
#include "dataview/table/htlb_section_header_component.h"

namespace sections = qor::sections;

// Reports the pointer entering, moving in and leaving rows; it listens to
// the table and every component inside it, whose events all arrive here.
class HierarchicalTableListBox::CellPointer : public juce::MouseListener {
public:
    // The table passed in owns this listener and is also the origin to which all positions are
    // converted.
    explicit CellPointer(HierarchicalTableListBox &table) : table_(table) {}

    void mouseEnter(const juce::MouseEvent &e) override { follow(e, false); }
    void mouseMove(const juce::MouseEvent &e) override { follow(e, false); }
    void mouseDrag(const juce::MouseEvent &e) override { follow(e, false); }
    void mouseExit(const juce::MouseEvent &e) override { follow(e, true); }

private:
    // Reduces a pointer event to a flat row, with -1 for no row, and compares it with row_ to
    // decide what to report. A changed row reports the exit of the old row before the entry of the
    // new; an unchanged one reports a move. Entering row 4 over column 2, drifting to column 3 and
    // going on to row 5 gives entered (4, 2), moved (4, 3), exited (4, 2), entered (5, 3).
    void follow(const juce::MouseEvent &event, bool exiting) {
        // An event from a child carries that child's coordinates, while the bounds test, the row
        // lookup and the column lookup below need the table's.
        const juce::MouseEvent e = event.getEventRelativeTo(&table_);
        int row = -1, column = 0;
        const juce::Point<int> p = e.getPosition();
        // An exit from one child is followed by the enter of the next:
        // only a pointer outside the table's rows has left.
        bool over = table_.getLocalBounds().contains(p);
        if (exiting && table_.isShowing())
            over = over && table_.isMouseOver(true);
        // The column header lies inside the table's bounds but holds no rows, so a pointer over it
        // counts as having left them.
        if (over && p.y >= table_.getHeaderHeight()) {
            row = table_.getRowContainingPosition(p.x, p.y);
            if (row >= table_.getNumRows())
                row = -1;
            column = table_.getHeader().getColumnIdAtX(p.x);
        }
        if (row != row_) {
            if (row_ >= 0)
                table_.mouseExitedCell(row_, column_, e);
            row_ = row;
            // Stored only when the row changes, so that the exit can name the column of entry
            // however far the pointer has moved along the row.
            column_ = column;
            if (row_ >= 0)
                table_.mouseEnteredCell(row_, column_, e);
        } else if (row_ >= 0) {
            table_.mouseMovedInCell(row_, column, e);
        }
    }

    HierarchicalTableListBox &table_;
    int row_ = -1, column_ = 0;
};

HierarchicalTableListBox::HierarchicalTableListBox(const juce::String &name,
                                                   HierarchicalTableListBoxModel *model)
    : juce::TableListBox(name, nullptr), model_(model) {
    // The table is its own toolkit model. The base class is built with a null model because the
    // model half of this object does not exist yet at that point. Setting it makes the list ask
    // for its row count, so model_ must already be initialised here.
    setModel(this);
    if (model_)
        setRowHeight(model_->getRowHeight());
    setHeader(std::make_unique<HierarchicalTableHeaderComponent>(*this));
    pointer_ = std::make_unique<CellPointer>(*this);
    // Passing true also brings in the events of nested components; without it the pointer would be
    // lost over cells that have a component of their own.
    addMouseListener(pointer_.get(), true);
}

HierarchicalTableListBox::~HierarchicalTableListBox() {
    // Members are destroyed before the base classes, so the listener must be taken off the table
    // before pointer_ frees it. The toolkit's model is cleared for the same reason: the table base
    // outlives the model base it points to.
    removeMouseListener(pointer_.get());
    setModel(nullptr);
}

juce::MouseListener &HierarchicalTableListBox::getCellPointer() { return *pointer_; }

// ---- rows ----

HierarchicalTableListBox::Place HierarchicalTableListBox::place(int flatRow) {
    // The callbacks below find their section and row through this lookup, and a null section in
    // the result means that the flat row belongs to none.
    return model_ ? sections::place_of(*model_, flatRow) : Place();
}

void HierarchicalTableListBox::rowToSectionAndRow(int flatRow, void **section, int &row, bool &isHeader) {
    const Place at = place(flatRow);
    *section = at.section;
    if (!at.section)
        return;
    row = at.row;
    isHeader = at.header;
}

int HierarchicalTableListBox::sectionRowCount(void *section) { return sections::row_count(*model_, section); }

int HierarchicalTableListBox::getNumRows() { return model_ ? sections::total_rows(*model_) : 0; }

// Adds the section's start, its header rows and the row within it: a section starting at flat row
// 10 with one header row puts its row 3 at 14. A closed section has no flat row for its items, so
// callers test for a negative result before acting on it.
void HierarchicalTableListBox::sectionAndRowToRow(void *section, int row, int &flatRow) {
    const int start = model_ ? sections::section_start(*model_, section) : -1;
    if (start < 0)
        flatRow = 0;
    else if (!model_->isSectionOpen(section))
        flatRow = -1;
    else
        flatRow = start + sections::header_rows(*model_, section) + row;
}

// Translates whole ranges by looking up only the first row of each, which is right only while each
// range lies within one section; keepSelectionIn keeps the selection that way. With several ranges
// the section reported is that of the last one, and an empty set gives a null section.
const juce::SparseSet<int> &HierarchicalTableListBox::transformRows(const juce::SparseSet<int> &flatRows,
                                                                     void **section) {
    translated_.clear();
    *section = nullptr;
    for (int i = 0; i < flatRows.getNumRanges(); i++) {
        const juce::Range<int> r = flatRows.getRange(i);
        const Place at = place(r.getStart());
        *section = at.section;
        // The length carries over unchanged: three flat rows whose first is row 2 of its section
        // become rows 2 to 4.
        translated_.addRange({at.row, at.row + r.getLength()});
    }
    return translated_;
}

void HierarchicalTableListBox::getSelectedRowsAndSection(juce::SparseSet<int> &rows, void **section) {
    // Assigning copies the shared set, so the caller's rows survive the next translation.
    rows = transformRows(getSelectedRows(), section);
}

juce::Component *HierarchicalTableListBox::getSectionCellComponent(void *section, int column, int row) const {
    int flat = 0;
    // The cast is needed because the translation is not declared const; it writes to its output
    // argument and to no member of the table.
    const_cast<HierarchicalTableListBox *>(this)->sectionAndRowToRow(section, row, flat);
    return flat < 0 ? nullptr : getCellComponent(column, flat);
}

juce::Rectangle<int> HierarchicalTableListBox::getSectionCellPosition(void *section, int column, int row,
                                                                      bool relativeToComponentTopLeft) const {
    int flat = 0;
    const_cast<HierarchicalTableListBox *>(this)->sectionAndRowToRow(section, row, flat);
    return getCellPosition(column, flat, relativeToComponentTopLeft);
}

juce::Component *HierarchicalTableListBox::getSectionRowComponent(void *section, int row) const {
    int flat = 0;
    const_cast<HierarchicalTableListBox *>(this)->sectionAndRowToRow(section, row, flat);
    return flat < 0 ? nullptr : getComponentForRowNumber(flat);
}

void HierarchicalTableListBox::scrollToEnsureSectionRowIsOnscreen(void *section, int row) {
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    if (flat >= 0)
        scrollToEnsureRowIsOnscreen(flat);
}

void HierarchicalTableListBox::scrollToSectionHeader(void *section) {
    // Whole rows that fit in the viewport: 200 pixels at a row height of 20 give 10. The test
    // avoids dividing by a zero row height.
    const int onScreen = getRowHeight() > 0 ? getViewport()->getMaximumVisibleHeight() / getRowHeight() : 0;
    int flat = 0;
    // Minus the header row count cancels the header rows that the translation adds, so an open
    // section yields its first flat row, which is the header when it has one.
    sectionAndRowToRow(section, -sections::header_rows(*model_, section), flat);
    // The list takes a proportion of its scroll range here and not a row number, hence the
    // conversion from the row, the total and the rows on screen.
    setVerticalPosition(sections::header_position(flat, getNumRows(), onScreen));
}

// Does nothing for a closed section. Even when deselectOthersFirst is false, rows selected in
// another section are dropped, because the change comes back through selectedRowsChanged, which
// trims the selection to the section of the last row.
void HierarchicalTableListBox::selectRowInSection(void *section, int row, bool dontScroll,
                                                  bool deselectOthersFirst) {
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    if (flat >= 0)
        selectRow(flat, dontScroll, deselectOthersFirst);
}

void HierarchicalTableListBox::flipRowSelectionInSection(void *section, int row) {
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    if (flat >= 0)
        flipRowSelection(flat);
}

bool HierarchicalTableListBox::isRowSelectedInSection(void *section, int row) {
    int flat = 0;
    sectionAndRowToRow(section, row, flat);
    return flat >= 0 && isRowSelected(flat);
}

void HierarchicalTableListBox::reportRowInSection(void *, int) {}

// ---- sections ----

void HierarchicalTableListBox::changed() {
    // Opening, closing or limiting a section changes the number of flat rows, so the list has to
    // count them again. The repaint covers what a new count alone may not redraw, such as a
    // header's triangle.
    updateContent();
    repaint();
}

// The model changes its state first, is then told of the change and only afterwards is asked for
// its rows again. Calling changed() earlier would lay the list out from the old state.
void HierarchicalTableListBox::toggleHeaderOpen(void *section) {
    model_->sectionSetOpen(section, !model_->isSectionOpen(section));
    model_->sectionOpeningChanged(section);
    changed();
}

// Keeps the same order as toggleHeaderOpen. The model's default sectionSetShowsAll does nothing,
// so a model has to override it for this to have an effect.
void HierarchicalTableListBox::toggleMoreOrLess(void *section) {
    model_->sectionSetShowsAll(section, !model_->sectionShowsAll(section));
    model_->sectionShowsAllChanged(section);
    changed();
}

// ---- keys and selection ----

bool HierarchicalTableListBox::keyPressed(const juce::KeyPress &key) {
    // Returning false leaves the key unconsumed, so it can still reach a parent component.
    if (ignoreAllKeyPresses())
        return false;
    // Up and down skip headers that take no selection: the list's own
    // moves would land on them.
    if (!key.isKeyCode(juce::KeyPress::upKey) && !key.isKeyCode(juce::KeyPress::downKey) &&
        juce::TableListBox::keyPressed(key))
        return true;
    return otherKeyPressed(key, getLastRowSelected());
}

// Receives the arrow keys and whatever the toolkit's list did not consume. With no section under
// lastRow even the arrows go to the model, which decides what a key does when nothing is selected.
// Otherwise the arrows count as consumed whether or not the selection could move.
bool HierarchicalTableListBox::otherKeyPressed(const juce::KeyPress &key, int lastRow) {
    if (!model_)
        return false;
    const Place at = place(lastRow);
    if (!at.section)
        return model_->keyPressedWhenNothingSelected(key);
    if (key.isKeyCode(juce::KeyPress::upKey)) {
        selectPrevious();
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::downKey)) {
        selectNext();
        return true;
    }
    return model_->otherKeyPressedInSection(key, at.section, at.row);
}

bool HierarchicalTableListBox::ignoreAllKeyPresses() { return model_ && model_->ignoreAllKeyPresses(); }

void HierarchicalTableListBox::paintBackground(juce::Graphics &g, int x, int y, int width, int height) {
    if (model_)
        model_->paintBackground(g, x, y, width, height);
}

void HierarchicalTableListBox::selectNext() {
    // The two options are read from the model at each move, so changing them takes effect on the
    // next key press.
    if (model_)
        sections::select_next(*this, *model_, {model_->selectionIsCircular, model_->topIsSelectable});
}

void HierarchicalTableListBox::selectPrevious() {
    if (model_)
        sections::select_previous(*this, *model_, {model_->selectionIsCircular, model_->topIsSelectable});
}

void HierarchicalTableListBox::keepSelectionIn(int flatRow) {
    const Place at = place(flatRow);
    const juce::SparseSet<int> selected = getSelectedRows();
    if (!at.section || selected.isEmpty())
        return;
    // An unselectable header is no row to keep either.
    const int start = sections::section_start(*model_, at.section);
    const int header = sections::header_rows(*model_, at.section) && !model_->sectionHeaderIsSelectable(at.section);
    // Half-open range of flat rows that may stay selected. A start of 5, an unselectable header
    // and a row count of 4 give 6 up to but not including 9, so a selection of 3 to 7 shrinks to 6
    // and 7.
    const juce::Range<int> within(start + header, start + sectionRowCount(at.section));
    // The total range runs from the lowest to the highest selected row; if it fits, each range
    // within it fits and the selection can stay untouched.
    if (within.contains(selected.getTotalRange()))
        return;
    juce::SparseSet<int> kept;
    for (int i = 0; i < selected.getNumRanges(); i++) {
        const juce::Range<int> r = selected.getRange(i).getIntersectionWith(within);
        if (!r.isEmpty())
            kept.addRange(r);
    }
    // Sent without notification, since this runs inside selectedRowsChanged and would otherwise
    // call it again.
    setSelectedRows(kept, juce::dontSendNotification);
}

void HierarchicalTableListBox::selectedRowsChanged(int lastRow) {
    if (!model_)
        return;
    // Trimming comes first, so that a model asking for the selection from its callback sees rows
    // of one section only.
    keepSelectionIn(lastRow);
    const Place at = place(lastRow);
    // A selected header is reported like an empty selection, because it is not an item row of the
    // section.
    if (at.section && !at.header)
        model_->selectedRowsChangedInSection(at.section, at.row);
    else
        model_->allRowsUnselected();
}

// With no section under the row, Delete is handed to the model as an ordinary key press. Header
// rows are not filtered out here as they are for the cell callbacks.
void HierarchicalTableListBox::deleteKeyPressed(int lastRow) {
    const Place at = place(lastRow);
    if (at.section)
        model_->deleteKeyPressedInSection(at.section, at.row);
    else
        model_->keyPressedWhenNothingSelected(juce::KeyPress(juce::KeyPress::deleteKey));
}

// Return without a section under the row is dropped, unlike Delete.
void HierarchicalTableListBox::returnKeyPressed(int lastRow) {
    const Place at = place(lastRow);
    if (at.section)
        model_->returnKeyPressedInSection(at.section, at.row);
}

void HierarchicalTableListBox::backgroundClicked(const juce::MouseEvent &e) { model_->backgroundClicked(e); }

juce::var HierarchicalTableListBox::getDragSourceDescription(const juce::SparseSet<int> &rows) {
    void *section = nullptr;
    // A copy and not a reference, so that a model that translates rows again while building its
    // description does not change the set it was given.
    const juce::SparseSet<int> translated = transformRows(rows, &section);
    return model_->getSectionDragSourceDescription(section, translated);
}

// ---- cells ----

void HierarchicalTableListBox::paintRowBackground(juce::Graphics &g, int flatRow, int width, int height,
                                                  bool selected) {
    const Place at = place(flatRow);
    if (at.section && !at.header)
        model_->paintSectionRowBackground(g, at.section, at.row, width, height, selected);
}

void HierarchicalTableListBox::paintCell(juce::Graphics &g, int flatRow, int column, int width, int height,
                                         bool selected) {
    const Place at = place(flatRow);
    if (at.section && !at.header)
        model_->paintSectionCell(g, at.section, at.row, column, width, height, selected);
}

// The toolkit hands over ownership of existing: it has to be returned for reuse or deleted, and
// whatever is returned belongs to the toolkit. Each branch does one or the other, except the last,
// which passes the duty on to the model.
juce::Component *HierarchicalTableListBox::refreshComponentForCell(int flatRow, int column, bool selected,
                                                                   juce::Component *existing) {
    const Place at = place(flatRow);
    if (at.section && at.header) {
        // A header component is given its row, section and selected state when it is built, so it
        // is replaced at each refresh and not updated.
        delete existing;
        // Only the first visible column gets the component, which widens itself over the whole
        // table; one in each column would draw the header several times over.
        if (getHeader().getIndexOfColumnId(column, true) != 0)
            return nullptr;
        return new HTLBSectionHeaderComponent(flatRow, this, model_, at.section, selected);
    }
    // Cells are reused as rows move, so one that showed a header may now show an item. The model
    // must not receive a component that it did not create.
    if (dynamic_cast<HTLBSectionHeaderComponent *>(existing)) {
        delete existing;
        existing = nullptr;
    }
    if (!at.section) {
        delete existing;
        return nullptr;
    }
    return model_->refreshComponentForSectionCell(at.section, at.row, column, selected, existing);
}

void HierarchicalTableListBox::cellClicked(int flatRow, int column, const juce::MouseEvent &e) {
    const Place at = place(flatRow);
    if (at.section && !at.header)
        model_->sectionCellClicked(at.section, at.row, column, e);
}

void HierarchicalTableListBox::cellDoubleClicked(int flatRow, int column, const juce::MouseEvent &e) {
    const Place at = place(flatRow);
    if (at.section && !at.header)
        model_->sectionCellDoubleClicked(at.section, at.row, column, e);
}

void HierarchicalTableListBox::sortOrderChanged(int column, bool forwards) {
    model_->sortOrderChanged(column, forwards);
}

// Takes the largest width wanted by any section, closed ones included, so opening a section later
// needs no new fit: 80, 120 and 95 give 120. Without sections the result is 0, which leaves the
// column's width alone.
int HierarchicalTableListBox::getColumnAutoSizeWidth(int column) {
    int widest = 0;
    for (int i = 0, n = model_->getNumSections(); i < n; i++)
        widest = juce::jmax(widest, model_->getColumnAutoSizeWidthForSection(model_->getSectionAtIndex(i), column));
    return widest;
}

juce::String HierarchicalTableListBox::getCellTooltip(int flatRow, int column) {
    const Place at = place(flatRow);
    return at.section && !at.header ? model_->getSectionCellTooltip(at.section, at.row, column) : juce::String();
}

// Called by the pointer listener and not by the toolkit. Header rows stop here, so the model hears
// only of item rows.
void HierarchicalTableListBox::mouseEnteredCell(int flatRow, int column, const juce::MouseEvent &e) {
    const Place at = place(flatRow);
    if (at.section && !at.header)
        model_->mouseEnteredSectionCell(at.section, at.row, column, e);
}

void HierarchicalTableListBox::mouseExitedCell(int flatRow, int column, const juce::MouseEvent &e) {
    const Place at = place(flatRow);
    if (at.section && !at.header)
        model_->mouseExitedSectionCell(at.section, at.row, column, e);
}

void HierarchicalTableListBox::mouseMovedInCell(int flatRow, int column, const juce::MouseEvent &e) {
    const Place at = place(flatRow);
    if (at.section && !at.header)
        model_->mouseMovedInSectionCell(at.section, at.row, column, e);
}
