/*
** dataview/table/data_view_component_notify.cpp
** What the table component does with each notification of its data
** view: columns into the header, sorting, fonts, row heights, the cells
** to refresh. Every notification is then passed on to the objects
** attached to the data view.
*/
#include "dataview/table/data_view_component.h"
#include "dataview/table/cells/data_table_component.h"

#include "graphics/color/color_convert.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

auto *section_of(void *section) { return static_cast<t_jdataview_section *>(section); }

} // namespace

// Does nothing while table_ is null, so callers need not test for a table first.
void DataViewComponent::updateList() {
    if (table_)
        table_->updateContent();
}

// ---- columns ----

int DataViewComponent::determineColumnFlags(t_jcolumn *column) const {
    using H = juce::TableHeaderComponent;
    // The flags are built from zero, so the result depends on the column alone and not on what the
    // header shows at the moment.
    int flags = 0;
    if (!column->hidden)
        flags |= H::visible;
    // Equal limits, such as 80 and 80, leave nothing to drag, so the column is not marked
    // resizable.
    if (column->minwidth < column->maxwidth)
        flags |= H::resizable;
    if (column->hideable)
        flags |= H::appearsOnColumnMenu;
    if (column->sortable) {
        flags |= H::sortable;
        // Only a sortable column can start out sorted, and then forwards. resetColumnFlags takes
        // this bit off again, because the order may have changed since the column was first added.
        if (column->initiallysorted)
            flags |= H::sortedForwards;
    }
    if (column->draggable)
        flags |= H::draggable;
    return flags;
}

namespace {

// The width the header shows: within the column's limits (a maximum below
// the minimum is none), and never zero, which the header cannot lay out.
int header_width(const t_jcolumn *column, qlong width) {
    // With limits 20 and 100 a width of 150 becomes 100. With limits 20 and -1 there is no upper
    // limit, so 150 stays and 5 becomes 20.
    if (column->maxwidth >= column->minwidth)
        width = juce::jlimit(column->minwidth, column->maxwidth, width);
    else
        width = juce::jmax(column->minwidth, width);
    // A minimum of 0 and a width of 0 get this far as 0 and leave as 1.
    return int(juce::jmax<qlong>(1, width));
}

// The header takes -1 to mean no maximum. The test must stay the same as in header_width, or the
// width shown and the limit for dragging would follow different rules.
int header_maximum(const t_jcolumn *column) {
    return column->maxwidth >= column->minwidth ? int(column->maxwidth) : -1;
}

} // namespace

// An id the header already holds is left as it stands, width and flags included. The "update"
// notification relies on this when it offers every column again. table_ must not be null;
// handleNotification checks that before the call.
void DataViewComponent::addColumn(t_jcolumn *column) {
    auto &header = table_->getHeader();
    const int id = int(column->id);
    if (header.getIndexOfColumnId(id, false) >= 0)
        return;
    // An index of -1 appends. It stays -1 when no column is named or the name is not found, and
    // becomes -1 when the named column is not in the header yet. The index counts hidden columns
    // too, as the header's addColumn does.
    int at = -1;
    if (column->insertbefore)
        if (t_jcolumn *before = jdataview_getnamedcolumn(dataView(), column->insertbefore))
            at = header.getIndexOfColumnId(int(before->id), false);
    // The label is optional, and the column's name stands in for it. The same choice is made
    // wherever the header text is set.
    symbol *label = column->label ? column->label : column->name;
    header.addColumn(juce::String::fromUTF8(label->name), id, header_width(column, column->width),
                     int(column->minwidth), header_maximum(column), determineColumnFlags(column), at);
}

// Unlike addColumn, this looks up an index among the visible columns, because the header's
// moveColumn counts that way. A hidden target gives -1, the same as no target, and the header then
// puts the column last.
void DataViewComponent::moveColumn(t_jcolumn *column) {
    auto &header = table_->getHeader();
    int at = -1;
    if (column->insertbefore)
        if (t_jcolumn *before = jdataview_getnamedcolumn(dataView(), column->insertbefore))
            at = header.getIndexOfColumnId(int(before->id), true);
    header.moveColumn(int(column->id), at);
}

// The toolkit's header takes a column's flags only when it is added.
void DataViewComponent::resetColumnFlags(t_jcolumn *column) {
    auto &header = table_->getHeader();
    const int id = int(column->id);
    const int at = header.getIndexOfColumnId(id, false);
    if (at < 0)
        return;
    // Width and sort state are held by the header and go when the column is removed, so they must
    // be read before removeColumn.
    const int width = header.getColumnWidth(id);
    const bool sorted = header.getSortColumnId() == id, forwards = header.isSortedForwards();
    header.removeColumn(id);
    symbol *label = column->label ? column->label : column->name;
    // The column may be initiallysorted while another one is now the sort column, and adding it
    // with sortedForwards would leave two columns marked. The bit would also make the
    // setSortColumnId call below see no change and do nothing.
    int flags = determineColumnFlags(column) & ~juce::TableHeaderComponent::sortedForwards;
    header.addColumn(juce::String::fromUTF8(label->name), id, header_width(column, width), int(column->minwidth),
                     header_maximum(column), flags, at);
    if (sorted)
        header.setSortColumnId(id, forwards);
}

// ---- sorting ----

void DataViewComponent::sortColumn(int id, bool forwards) {
    auto &header = table_->getHeader();
    // The header ignores setSortColumnId when column and direction are unchanged, so this is
    // worked out before the call, and reSortTable then forces the sort. If column 3 is already
    // sorted forwards, sortColumn(3, true) still sorts again, which changed data needs.
    const bool same = header.getSortColumnId() == id && header.isSortedForwards() == forwards;
    header.setSortColumnId(id, forwards);
    if (same)
        header.reSortTable();
}

// The result says whether a sort was asked for, so that the caller can leave out its own refill
// when none was.
bool DataViewComponent::resort() {
    auto &header = table_->getHeader();
    // With no sort column the order stays as it is, and resorting would
    // only refill every visible row.
    if (header.getSortColumnId() == 0)
        return false;
    // Passing the current state back makes sortColumn take its path for an unchanged order, so the
    // sort runs again and the header's marking stays.
    sortColumn(header.getSortColumnId(), header.isSortedForwards());
    return true;
}

void DataViewComponent::sortOrderChanged(int column, bool forwards) {
    t_jdataview *dv = dataView();
    if (!dv)
        return;
    // This is where a sort reaches the data. The header knows columns by id and the data view
    // sorts by name, hence the lookup. The refill has to follow, since a row may now stand for a
    // different item.
    jdataview_sort(dv, jdataview_id2colname(dv, column), forwards);
    updateList();
}

namespace {

// Calls f(column, id) for every column of the header, shown or not, that
// the data view has.
template <class F> void each_header_column(t_jdataview *dv, juce::TableHeaderComponent *header, F f) {
    if (!dv)
        return;
    // The count is read once, so f must not add or remove header columns. Ids the data view does
    // not know are passed over.
    for (int i = 0, n = header->getNumColumns(false); i < n; i++) {
        const int id = header->getColumnIdOfIndex(i, false);
        if (t_jcolumn *c = jdataview_id2column(dv, id))
            f(c, id);
    }
}

} // namespace

// The header is the source here: its visibility is written back to the data view. Hidden columns
// have to be visited too, or hiding one would not be recorded.
void DataViewComponent::tableColumnsChanged(juce::TableHeaderComponent *header) {
    each_header_column(dataView(), header,
                       [header](t_jcolumn *c, int id) { jcolumn_setvisible(c, header->isColumnVisible(id)); });
}

// Copies widths the opposite way from "columnwidthchanged", so that column->width holds what the
// header last showed.
void DataViewComponent::tableColumnsResized(juce::TableHeaderComponent *header) {
    each_header_column(dataView(), header, [header](t_jcolumn *c, int id) { c->width = header->getColumnWidth(id); });
}

// Nothing to do here, because sortOrderChanged does the sorting.
void DataViewComponent::tableSortOrderChanged(juce::TableHeaderComponent *) {}

// ---- cells to refresh ----

// Refreshes a cell that has a component; false when it has none.
bool DataViewComponent::refreshCell(t_celldesc *d, juce::Rectangle<int> *area) {
    if (!table_->getSectionCellComponent(d->section, int(d->column), int(d->row)))
        return false;
    // The components are refreshed for the whole row, although only this cell's rectangle is added
    // to the area.
    refreshCustomComponentsForRowInSection(d->section, int(d->row),
                                           table_->isRowSelectedInSection(d->section, int(d->row)));
    // The caller must start with an empty area. Cells of 50 by 20 at (0, 0) and (0, 20) add up to
    // one area of 50 by 40 at (0, 0).
    const juce::Rectangle<int> r = table_->getSectionCellPosition(d->section, int(d->column), int(d->row), true);
    *area = area->isEmpty() ? r : area->getUnion(r);
    return true;
}

// ---- notifications ----

void DataViewComponent::handleNotification(t_jdataview *dv, symbol *name, void *data) {
    if (!dv || !name)
        return;
    const std::string_view n = name->name;
    // What data is depends on the name: a column, a cell description, or for "showrow" the row
    // reference itself. Both casts are made up front, but a branch may use only the pointer that
    // fits its name.
    auto *column = static_cast<t_jcolumn *>(data);
    auto *cell = static_cast<t_celldesc *>(data);
    // The table is tested branch by branch and not once at the top, because members such as
    // rowHeight_, fontName_ and ignoreKeys_ must follow the data view even while there is no
    // table.
    const bool table = table_ != nullptr;
    auto update = [this] { updateList(); };
    auto update_repaint = [this] {
        if (table_) {
            table_->updateContent();
            table_->repaint();
        }
    };

    if (n == "update") {
        // This only adds what the header lacks. Columns leave the header through "columndeleted".
        if (table)
            for (qlong i = 0, count = jdataview_getnumcolumns(dv); i < count; i++)
                addColumn(jdataview_getnthcolumn(dv, i));
        update();
    } else if (n == "insetchanged") {
        resized();
        update();
    } else if (n == "numrowschanged" || n == "cellschanged" || n == "rowcolorchanged") {
        update_repaint();
    } else if (n == "columnadded") {
        if (table)
            addColumn(column);
        update();
    } else if (n == "columnadded_hidden") {
        // The same as "columnadded" but without the refill.
        if (table)
            addColumn(column);
    } else if (n == "columndeleted") {
        if (table)
            table_->getHeader().removeColumn(int(column->id));
        update();
    } else if (n == "columnmoved") {
        if (table)
            moveColumn(column);
        update();
    } else if (n == "columnnamechanged") {
        if (table) {
            symbol *label = column->label ? column->label : column->name;
            table_->getHeader().setColumnName(int(column->id), juce::String::fromUTF8(label->name));
        }
        update();
    } else if (n == "rowheightchanged") {
        // Kept outside the table test because paintBackground works from rowHeight_, not from the
        // table's own row height.
        rowHeight_ = double(jdataview_getheight(dv));
        if (table)
            table_->setRowHeight(int(rowHeight_));
        update();
    } else if (n == "columnwidthchanged") {
        if (table) {
            // The width from the data view goes through the same limits as in addColumn, so a
            // value outside them is not shown as it stands.
            table_->getHeader().setColumnWidth(int(column->id), header_width(column, jcolumn_getwidth(column)));
            table_->resized();
        }
        update();
    } else if (n == "columnminmaxchanged" || n == "draggablechanged" || n == "sortablechanged" ||
               n == "hideablechanged") {
        // The limits, like the flags, are given to the header only when a column is added, so a
        // change to either means removing the column and adding it again.
        if (table)
            resetColumnFlags(column);
    } else if (n == "visibilitychanged") {
        if (table)
            table_->getHeader().setColumnVisible(int(column->id), jcolumn_getvisible(column) != 0);
        update();
    } else if (n == "fontnamechanged") {
        fontName_ = jdataview_getfontname(dv);
        makeFont();
        update();
    } else if (n == "fontsizechanged") {
        fontSize_ = float(jdataview_getfontsize(dv));
        makeFont();
        update();
    } else if (n == "canselectchanged") {
        if (table)
            table_->setMultipleSelectionEnabled(jdataview_getcanselectmultiple(dv) != 0);
    } else if (n == "cancopychanged" || n == "canpastechanged") {
    } else if (n == "showrow") {
        t_jdataview_section *section = nullptr;
        // One call yields both the section and the index within it. An index of -1 means there is
        // no row to scroll to.
        const qlong index = jdataview_row2id(dv, static_cast<t_rowref>(data), &section);
        if (table && index != -1)
            table_->scrollToEnsureSectionRowIsOnscreen(section, int(index));
    } else if (n == "selectcell") {
        if (table)
            table_->selectRowInSection(cell->section, int(cell->row), false, true);
    } else if (n == "1cellchanged") {
        juce::Rectangle<int> area;
        // With no component for the cell there is nothing to repaint, and the return also skips
        // object_notify at the end.
        if (!table || !refreshCell(cell, &area))
            return;
        table_->repaint(area);
    } else if (n == "columnchanged") {
        juce::Rectangle<int> area;
        bool any = false;
        if (table)
            for (int i = 0, count = table_->getNumRows(); i < count; i++) {
                // A copy is changed, because the caller's description is passed on below and must
                // keep its own row.
                t_celldesc one = *cell;
                one.row = i;
                // refreshCell stands first so that it runs for each row; with any in front, the
                // first hit would stop the rest from being refreshed.
                any = refreshCell(&one, &area) || any;
            }
        if (!any)
            return;
        table_->repaint(area);
    } else if (n == "rowchanged") {
        if (table)
            if (juce::Component *row = table_->getSectionRowComponent(cell->section, int(cell->row))) {
                refreshCustomComponentsForRowInSection(
                    cell->section, int(cell->row), table_->isRowSelectedInSection(cell->section, int(cell->row)));
                row->repaint();
            }
    } else if (n == "sortcolumn") {
        // A direction of 1 sorts forwards, and any other value sorts backwards.
        if (table)
            sortColumn(int(column->id), jcolumn_getsortdirection(column) == 1);
        update();
    } else if (n == "resort") {
        // The order of the test matters: resort uses table_ and must not run when it is null.
        if (!table || resort())
            update();
    } else if (n == "rowenabled") {
        if (table) {
            // Only visible columns are asked for a component, and cells without one are passed
            // over.
            auto &header = table_->getHeader();
            for (int i = 0, count = header.getNumColumns(true); i < count; i++)
                if (juce::Component *c = table_->getSectionCellComponent(
                        cell->section, header.getColumnIdOfIndex(i, true), int(cell->row)))
                    c->setEnabled(cell->enabled != 0);
        }
    } else if (n == "cellenabled") {
        if (table)
            if (juce::Component *c = table_->getSectionCellComponent(cell->section, int(cell->column), int(cell->row)))
                c->setEnabled(cell->enabled != 0);
        update_repaint();
    } else if (n == "editcell") {
        // A null cell is allowed here and makes the branch do nothing.
        if (table && cell) {
            table_->selectRowInSection(cell->section, int(cell->row), false, true);
            juce::Component *c = table_->getSectionCellComponent(cell->section, int(cell->column), int(cell->row));
            // A row out of view may have no component yet, so it is scrolled into view and the
            // component is asked for once more.
            if (!c) {
                table_->scrollToEnsureSectionRowIsOnscreen(cell->section, int(cell->row));
                c = table_->getSectionCellComponent(cell->section, int(cell->column), int(cell->row));
            }
            // Inside this test cell names the component, not the description. The cast gives null
            // for a missing component or one of another kind, and then no edit starts.
            if (auto *cell = dynamic_cast<DataTableComponent *>(c))
                cell->edit();
        }
    } else if (n == "keyfocuschanged") {
        const bool focusable = jdataview_getkeyfocusable(dv) != 0;
        if (table)
            table_->setWantsKeyboardFocus(focusable);
        ignoreKeys_ = !focusable;
    } else if (n == "borderchanged") {
        if (table) {
            table_->setOutlineThickness(int(jdataview_getborderthickness(dv)));
            jrgba colour;
            // The outline colour is set only when the call reports one, since colour holds no
            // value before that.
            if (jdataview_getbordercolor(dv, &colour))
                table_->setColour(juce::ListBox::outlineColourId, juce_color_from_jrgba(&colour));
        }
    } else if (n == "wantfree") {
        // Only the mark is set here; nothing is released.
        beingFreed_ = 1;
    } else if (n == "showallcolumns") {
        if (table) {
            auto &header = table_->getHeader();
            for (int i = 0, count = header.getNumColumns(false); i < count; i++) {
                const int id = header.getColumnIdOfIndex(i, false);
                // Clearing hidden as well keeps determineColumnFlags in step, so a column added
                // again later still comes out visible.
                if (t_jcolumn *c = jdataview_id2column(dv, id))
                    c->hidden = 0;
                header.setColumnVisible(id, true);
            }
        }
    } else if (n == "usecharheight") {
        fontByHeight_ = false;
    } else if (n == "columnheaderheightchanged") {
        if (table)
            table_->setHeaderHeight(int(std::lround(jdataview_getcolumnheaderheight(dv))));
        resized();
        update();
    } else {
        // An unknown name is reported but still passed on. Known names that need no work, such as
        // "cancopychanged", have an empty branch so that they do not end up here.
        post("DataViewComponent::handleNotification: unknown notification [%s]", name->name);
    }
    // This comes last, so attached objects hear of a change after the table has dealt with it.
    object_notify(dv, name, data);
}
