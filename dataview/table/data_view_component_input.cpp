/*
** dataview/table/data_view_component_input.cpp
** What the user's actions on the table do: clicks on text cells and on
** cell components, the selection reports, Return, Delete, other keys
** with type-to-find, the pointer over cells with its information button,
** tooltips, keyboard focus and dragging rows out.
*/
#include "dataview/table/data_view_component.h"
#include "dataview/table/cells/data_table_component.h"

#include "dataview/table/cells/info_button_component.h"
#include "graphics/color/color_convert.h"
#include "patcherview/components/zoom_controller.h"

#include "qor/jdrag.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// Turns the table's mouse, key, focus and drag events into calls on the data view. Clicks arrive
// by two routes: for sectionCellClicked the handler only reads the table's selection, while the
// notify methods, used by cell components, change the selection themselves before reporting.
// Pointer handlers share the hover fields and the information button, and key handlers share the
// typed text and its time. Focus events all funnel into one comparison of old and new state. The
// last part builds the drag description and measures columns for automatic sizing.
auto *section_of(void *section) { return static_cast<t_jdataview_section *>(section); }

// After this long without a typed letter, type-to-find starts afresh.
constexpr juce::uint32 kTypingPause = 1000;
// The information button waits this long before it shows.
constexpr int kInfoButtonDelay = 200;

} // namespace

// ---- clicks ----

void DataViewComponent::sectionCellClicked(void *section, int row, int column, const juce::MouseEvent &e) {
    t_jdataview *dv = dataView();
    if (!dv)
        return;
    // The clicked row may be unselected at this point. The client then gets no selected message,
    // and a column with a click message receives a null row.
    const bool selected = table_->isRowSelectedInSection(section, row);
    // JUCE expects a component to be showing when it grabs the focus, hence the test.
    if (table_->isShowing())
        table_->grabKeyboardFocus();
    repaint();
    const Cell c = cellOf(section, row, column);
    if (selected)
        jdataview_selected(dv, c.column, c.row);
    t_jcolumn *col = columnOf(column);
    if (col && jcolumn_getcellclickmsg(col))
        jdataview_cellclick(dv, c.column, selected ? c.row : nullptr, e.x, e.y);
}

// Settles the selection from the modifier keys, then reports the cell. Modifiers count only when
// the data view allows several rows; otherwise each click selects the one row.
void DataViewComponent::notifySectionCellClicked(void *section, int row, int column) {
    t_jdataview *dv = dataView();
    if (!dv || !table_)
        return;
    const bool multiple = jdataview_getcanselectmultiple(dv) != 0;
    if (multiple && CmdKeyDown()) {
        table_->flipRowSelectionInSection(section, row);
        // The flip may have switched the row off, and a row that is no longer selected must not be
        // reported as selected.
        if (!table_->isRowSelectedInSection(section, row))
            return;
    } else {
        // The last argument drops the other rows. With several rows allowed and Shift down it is
        // false and they stay; with Shift up, or with single selection, it is true.
        table_->selectRowInSection(section, row, false, !(multiple && ShiftKeyDown()));
    }
    const Cell c = cellOf(section, row, column);
    jdataview_selected(dv, c.column, c.row);
}

// Makes the row the sole selection whatever keys are held, so the client's contextual menu acts on
// the row under the pointer. It sends the contextual click and no selected message of its own.
void DataViewComponent::notifySectionCellContextualClicked(void *section, int row, int column) {
    t_jdataview *dv = dataView();
    if (!dv || !table_)
        return;
    table_->selectRowInSection(section, row, false, true);
    const Cell c = cellOf(section, row, column);
    jdataview_contextualclick(dv, c.column, c.row);
}

void DataViewComponent::sectionCellDoubleClicked(void *section, int row, int column, const juce::MouseEvent &) {
    if (t_jdataview *dv = dataView()) {
        const Cell c = cellOf(section, row, column);
        jdataview_doubleclick(dv, c.column, c.row);
    }
}

void DataViewComponent::backgroundClicked(const juce::MouseEvent &) { deselect(); }

// A negative row stands for no row and is dropped before it can be used as an index.
void DataViewComponent::selectedRowsChangedInSection(void *section, int row) {
    if (t_jdataview *dv = dataView(); dv && row >= 0)
        jdataview_selectedrow(dv, jdataview_id2row(dv, section_of(section), row));
}

void DataViewComponent::allRowsUnselected() {
    if (t_jdataview *dv = dataView())
        jdataview_unselected(dv);
}

// ---- keys ----

void DataViewComponent::returnKeyPressedInSection(void *section, int row) {
    t_jdataview *dv = dataView();
    if (!dv || !table_->isRowSelectedInSection(section, row))
        return;
    // A column named for the Return key takes it alone: when its cell is of another type or
    // declines the key, no other column is tried.
    if (t_jcolumn *col = jdataview_getreturnkeycolumn(dv)) {
        if (auto *cell = dynamic_cast<DataTableComponent *>(table_->getSectionCellComponent(section, int(col->id), row)))
            cell->returnKeyPressed();
        return;
    }
    auto &header = table_->getHeader();
    // Tries the visible columns in header order and stops at the first cell that accepts the key.
    // Count and lookup both pass true for visible only; mixing the two numberings would skip or
    // repeat columns.
    for (int i = 0, n = header.getNumColumns(true); i < n; i++)
        if (auto *cell = dynamic_cast<DataTableComponent *>(
                table_->getSectionCellComponent(section, header.getColumnIdOfIndex(i, true), row)))
            if (cell->returnKeyPressed())
                return;
}

// Acts on all selected rows, not on the row passed in, and only when the data view has its delete
// key enabled.
void DataViewComponent::deleteKeyPressedInSection(void *, int) {
    t_jdataview *dv = dataView();
    if (dv && jdataview_getenabledeletekey(dv))
        jdataview_deleteselectedrows(dv);
}

// Collects typed letters into a search text and hands the whole text to the client each time:
// typing b then a sends "b" and then "ba".
bool DataViewComponent::typeToFind(const juce::KeyPress &key, void *section) {
    t_jdataview *dv = dataView();
    if (!dv)
        return false;
    const juce::uint32 now = juce::Time::getApproximateMillisecondCounter();
    // The unsigned difference stays right when the millisecond counter wraps. With a last letter
    // at 5000, a key at 5900 continues the text and one at 6001 starts anew. Only letters move the
    // time on, so after a pause every other key sends the empty text again.
    if (now - lastKeyTime_ > kTypingPause) {
        typed_.clear();
        jdataview_keynavigate(dv, "");
    }
    // Space with a row selected, and Tab in any case, are reported as handled and add nothing to
    // the text.
    if ((key.getKeyCode() == juce::KeyPress::spaceKey && section) || key.getKeyCode() == juce::KeyPress::tabKey)
        return true;
    const juce::juce_wchar ch = key.getTextCharacter();
    // Keys without a character, such as arrows, give 0. They and white space are left for others
    // to handle.
    if (ch != 0 && !juce::CharacterFunctions::isWhitespace(ch)) {
        typed_ += juce::String::charToString(ch);
        lastKeyTime_ = now;
        jdataview_keynavigate(dv, typed_.toRawUTF8());
    }
    return false;
}

bool DataViewComponent::otherKeyPressedInSection(const juce::KeyPress &key, void *section, int) {
    return typeToFind(key, section);
}

bool DataViewComponent::keyPressedWhenNothingSelected(const juce::KeyPress &key) {
    // Return leaves before type-to-find runs, so it neither clears the typed text nor sends
    // anything to the client.
    if (key.getKeyCode() == juce::KeyPress::returnKey)
        return false;
    return typeToFind(key, nullptr);
}

// ---- the pointer ----

bool DataViewComponent::windowIsActive() const {
    const juce::Component *top = getTopLevelComponent();
    return top && top->isOnDesktop() && top->getPeer() && top->getPeer()->isFocused();
}

// Puts the button 7 pixels after the text, but keeps it 4 pixels inside the right edge. In a cell
// 100 by 20 with an indent of 4, text 40 wide gives x 51, y 4 and a side of 10; text 90 wide would
// give 101 and is held at 86, over the end of the text.
juce::Rectangle<int> DataViewComponent::getSectionCellInfoButtonRect(void *section, int row, int column, int width,
                                                                     int height) {
    const float tw = getSectionCellTextWidth(section, row, column);
    const double indent = getSectionCellIndent(section, row, column);
    const int s = int(0.5 * height);
    const int x = juce::jmin(int(width - (0.5 * height + 4)), int(tw + indent + 7));
    return {x, int(0.2 * height), s, s};
}

void DataViewComponent::mouseEnteredSectionCell(void *section, int row, int column, const juce::MouseEvent &e) {
    t_jdataview *dv = dataView();
    if (!dv)
        return;
    const Cell c = cellOf(section, row, column);
    jdataview_cellenter(dv, c.column, c.row, e.x, e.y);
    hoverRow_ = row;
    hoverColumn_ = column;
    hoverSection_ = section;
    t_jcolumn *col = columnOf(column);
    if (!col || !jcolumn_getshowinfobutton(col) || !windowIsActive())
        return;
    // Coming back to the cell the button already belongs to keeps that button, so its wait does
    // not start again.
    if (infoButton_ && infoButton_->isForCell(section, row, column))
        return;
    infoButton_.reset();
    // The field was set above, so it is null here only if the section was null or the hover has
    // been cleared since.
    if (!hoverSection_)
        return;
    // Preset to transparent black so that the colour is defined even if nothing is written to it.
    jrgba rowColour = {0, 0, 0, 0};
    jdataview_getrowcolor(dv, c.row, parityOf(section, row), &rowColour);
    const juce::Colour letter = juce_color_from_jrgba(&rowColour);
    const juce::Colour fill = getSectionCellTextColour(section, row, column);
    const juce::Rectangle<int> cell = table_->getSectionCellPosition(section, column, row, true);
    const juce::Rectangle<int> b = getSectionCellInfoButtonRect(section, row, column, cell.getWidth(), cell.getHeight());
    const juce::Point<int> origin = table_->getScreenPosition();
    // The button is placed in screen coordinates: table origin, plus cell, plus place in the cell,
    // plus 2. With 200, 50 and 51 that gives an x of 303.
    const juce::Rectangle<int> bounds(origin.x + cell.getX() + b.getX() + 2, origin.y + cell.getY() + b.getY() + 2,
                                      b.getWidth(), b.getHeight());
    infoButton_ = std::make_unique<InfoButtonComponent>(*this, bounds, letter, fill);
    infoButton_->setCell(section, row, column);
    infoButton_->startWaiting(kInfoButtonDelay);
    repaint();
}

void DataViewComponent::mouseExitedSectionCell(void *section, int row, int column, const juce::MouseEvent &e) {
    t_jdataview *dv = dataView();
    if (!dv)
        return;
    const Cell c = cellOf(section, row, column);
    jdataview_cellexit(dv, c.column, c.row, e.x, e.y);
    hoverRow_ = hoverColumn_ = -1;
    hoverSection_ = nullptr;
    // Moving onto the button also counts as leaving the cell. The event is converted to the
    // button's own coordinates, and the button stays if the pointer is over it; otherwise it could
    // never be clicked.
    if (infoButton_ && !infoButton_->getLocalBounds().contains(e.getEventRelativeTo(infoButton_.get()).getPosition()))
        infoButton_.reset();
}

void DataViewComponent::mouseMovedInSectionCell(void *section, int row, int column, const juce::MouseEvent &e) {
    t_jdataview *dv = dataView();
    if (!dv)
        return;
    const Cell c = cellOf(section, row, column);
    // Covers a change of cell that came without an enter event, so the client hears of the cell
    // before it gets moves in it.
    if (row != hoverRow_ || column != hoverColumn_ || section != hoverSection_) {
        hoverRow_ = row;
        hoverColumn_ = column;
        hoverSection_ = section;
        jdataview_cellenter(dv, c.column, c.row, e.x, e.y);
    }
    jdataview_cellmove(dv, c.column, c.row, e.x, e.y);
}

juce::String DataViewComponent::getSectionCellTooltip(void *section, int row, int column) {
    t_jdataview *dv = dataView();
    if (!dv)
        return {};
    const juce::Rectangle<int> r = table_->getSectionCellPosition(section, column, row, true);
    qrect rect = {double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
    char text[2048];
    // Makes the buffer a valid empty string should the call succeed without writing.
    text[0] = 0;
    const Cell c = cellOf(section, row, column);
    // Any answer other than 0 means no tooltip, whatever the buffer holds.
    if (jdataview_getcelltooltip(dv, c.column, c.row, &rect, text, sizeof text) != 0)
        return {};
    return juce::String::fromUTF8(text);
}

// ---- focus ----

// The list inside takes the focus, not this component: every change of
// focus within it counts.
void DataViewComponent::followFocus() {
    const bool now = hasKeyboardFocus(true);
    // Focus passing from one child to another leaves the answer unchanged and ends here, so the
    // client hears only of entering and leaving.
    if (now == focused_)
        return;
    // Stored before the client is called, so a focus change made by the client during the call is
    // compared with the new state. The state and the repaint do not depend on the data view taking
    // key focus; only the messages do.
    focused_ = now;
    repaint(); // the selection's colour follows the focus
    t_jdataview *dv = dataView();
    if (!dv || !jdataview_getkeyfocusable(dv))
        return;
    if (now)
        jdataview_focusgained(dv, view_);
    else
        jdataview_focuslost(dv, view_);
}

void DataViewComponent::focusGained(FocusChangeType) { followFocus(); }
void DataViewComponent::focusLost(FocusChangeType) { followFocus(); }
void DataViewComponent::focusOfChildComponentChanged(FocusChangeType) { followFocus(); }

// ---- dragging rows out ----

juce::var DataViewComponent::getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) {
    t_jdataview *dv = dataView();
    if (!dv || !jdataview_getdragenabled(dv) || rows.isEmpty())
        return juce::String();
    _jdrag *drag = nullptr;
    // The set holds row indices as ranges, and rows[i] is the i-th index in it: for rows 2, 3 and
    // 7, rows[2] is 7.
    for (int i = 0; i < rows.size(); i++) {
        const t_rowref r = jdataview_id2row(dv, section_of(section), rows[i]);
        if (!r)
            continue;
        object *o = jdataview_getrowobject(dv, r);
        if (!o)
            continue;
        // An object without a candrag method may be dragged; one that has it is left out when it
        // answers 0.
        if (object_getmethod(o, gensym("candrag")) && !object_method(o, gensym("candrag")))
            continue;
        // Made only once a row qualifies, so a selection with nothing to drag creates no drag
        // object and ends in the empty string.
        if (!drag)
            drag = jdrag_new();
        if (drag)
            jdrag_addsource(drag, o, nullptr);
    }
    return drag ? juce::String::fromUTF8(jdrag_tostring(drag)) : juce::String();
}

// ---- automatic column width ----

int DataViewComponent::getColumnAutoSizeWidthForSection(void *section, int column) {
    t_jdataview *dv = dataView();
    t_jcolumn *col = columnOf(column);
    if (!dv || !col || !table_)
        return 0;
    ZoomController *zoom = getZoomController();
    long count = 0;
    // Fetched for both branches below, and freed once after them. A return added in between would
    // leak the block.
    t_rowref *rows = getRowsForSection(section, &count);
    double w;
    if (jcolumn_getautosize(col)) {
        // The header's own text and a floor of 32 set the least width, even when the section has
        // no rows.
        w = juce::jmax(32.0f, font_.getStringWidthFloat(table_->getHeader().getColumnName(column)));
        for (long i = 0; rows && i < count; i++) {
            char text[2048];
            if (jdataview_getcelltext(dv, col->name, rows[i], text, sizeof text) != 0 || !*text)
                continue;
            // Cleared for each row, so a client that leaves kind alone adds no extra width.
            qlong kind = 0, options = 0;
            symbol *label = nullptr;
            if (col->rowcomponentmsg && jdataview_getclient(dv))
                object_method(jdataview_getclient(dv), col->rowcomponentmsg, col->name, rows[i], &kind, &options,
                              &label);
            // Cells of kind 5 get 20 pixels more than their text. With a header of 50 and such a
            // text of 120, the width is 140, then 148 with the margin, and 222 at a zoom of 1.5.
            w = juce::jmax(w, double(font_.getStringWidthFloat(juce::String::fromUTF8(text))) + (kind == 5 ? 20 : 0));
        }
        w += 8;
    } else {
        // Without automatic sizing the stored width is used, and a width of 0 counts as unset and
        // becomes 100.
        w = col->width ? double(col->width) : 100.0;
    }
    if (rows)
        sysmem_freeptr(rows);
    if (zoom)
        w = std::round(w * zoom->getZoomFactor());
    return int(w);
}
