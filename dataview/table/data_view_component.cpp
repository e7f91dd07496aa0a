/*
** dataview/table/data_view_component.cpp
** The table component's life in a view, its size inside the box, the
** data view's questions about what it shows and the value operations of
** cell components.
*/
#include "dataview/table/data_view_component.h"
#include "dataview/table/table_header_caption_tracker.h"

#include "dataview/table/cells/check_box_custom_component.h"
#include "dataview/table/cells/color_custom_component.h"
#include "dataview/table/cells/menu_custom_component.h"
#include "dataview/table/cells/data_table_flags.h"
#include "dataview/table/cells/data_view_click_screen_component.h"
#include "dataview/table/cells/label_custom_component.h"
#include "dataview/table/cells/slider_custom_component.h"
#include "dataview/table/cells/info_button_component.h"
#include "graphics/color/color_convert.h"
#include "graphics/lookandfeel/system_font.h"
#include "graphics/surface/image_surface.h"
#include "graphics/text/font_resolver.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/zoom_controller.h"
#include "patcherview/components/zoomable_component.h"

#include "qor/atom.h"
#include "qor/help.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>

namespace {

auto *section_of(void *section) { return static_cast<t_jdataview_section *>(section); }

// A component lives in its view's box, which deletes it: without a view
// nothing would.
qor::DataViewTarget *make_component(t_jdataview *dv, object *view, object *) {
    return view ? new DataViewComponent(dv) : nullptr;
}

} // namespace

// Registers the factory through which the data view makes its components, so that side needs no
// knowledge of this class.
void DataViewComponent::install() { qor::jdataview_setcomponentfactory(make_component); }

DataViewComponent::DataViewComponent(t_jdataview *dataview)
    : DragRecipient(this), qor::DataViewTarget(dataview), fontName_(systemfontsym()) {}

DataViewComponent::~DataViewComponent() {
    // Runs first because it needs table_ and the canvas to take this component off their listener
    // lists. It also closes an open colour pop-up while the click screen and the cells still
    // exist.
    patcherinvis(view_);
    // A view deleted before its data view heard of it leaves no stale
    // component behind.
    if (t_jdataview *dv = dataView())
        std::erase(*dv->components, static_cast<qor::DataViewTarget *>(this));
    infoButton_.reset();
    clickScreen_.reset();
    captionTracker_.reset();
    table_.reset();
}

// ---- life ----

void DataViewComponent::patchervis(object *view) {
    view_ = view;
    fontName_ = systemfontsym();
    makeFont();
    // Each call builds a new table, so scroll position, selection and cell components of an
    // earlier one do not carry over.
    table_ = std::make_unique<HierarchicalTableListBox>("", this);
    addAndMakeVisible(table_.get());
    table_->setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
    table_->setMouseClickGrabsKeyboardFocus(false);
    table_->setRowHeight(int(std::lround(rowHeight_)));
    // Cleared first because a plain assignment would build the new tracker before the old one is
    // destroyed, leaving two alive for a moment.
    captionTracker_.reset();
    captionTracker_ = std::make_unique<TableHeaderCaptionTracker>(this);
    if (t_jdataview *dv = dataView()) {
        auto &header = table_->getHeader();
        header.setSize(header.getWidth(), int(std::lround(jdataview_getcolumnheaderheight(dv))));
        table_->setHeaderHeight(int(std::lround(jdataview_getcolumnheaderheight(dv))));
        header.addListener(this);
        const bool stretch = jdataview_getautosizerightcolumn(dv) != 0;
        // The vertical bar is allowed in both cases. The horizontal one is dropped when the right
        // column stretches, since the columns then fit the width.
        table_->getViewport()->setScrollBarsShown(true, !stretch);
        table_->setOutlineThickness(int(jdataview_getborderthickness(dv)));
        table_->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        if (stretch)
            header.setStretchToFitActive(true);
        context_ = jdataview_getcontext(dv);
    }
    selectionIsCircular = false;
    topIsSelectable = false;
    if (view_) {
        // The canvas comes back from a message as an untyped pointer and may be null. It is held
        // in a pointer that clears itself, because the canvas can be deleted before this
        // component.
        auto *canvas = static_cast<juce::Component *>(object_method(view_, gensym("patchercomponent")));
        patcherComponent_ = canvas;
        if (canvas) {
            // Listening to the canvas keeps the size right later on; the direct call sets it once
            // now, since no resize may follow.
            canvas->addComponentListener(this);
            resizeToContainer(canvas->getWidth(), canvas->getHeight());
        }
    }
}

// Undoes the listeners added by patchervis but leaves the table in place. The destructor calls it
// as well, so it has to work a second time: the canvas pointer is null by then, and removing an
// absent listener does nothing.
void DataViewComponent::patcherinvis(object *) {
    if (juce::Component *canvas = patcherComponent_.getComponent())
        canvas->removeComponentListener(this);
    patcherComponent_ = nullptr;
    if (table_)
        table_->getHeader().removeListener(this);
    obscuring(nullptr, true);
}

void DataViewComponent::obscuring() { obscuring(view_, false); }

// A colour pop-up does not outlive the sight of its cell.
void DataViewComponent::obscuring(object *, bool closing) {
    if (ColorCustomComponent *cell = colourPopupCell) {
        // Cleared before the call, so that closing the pop-up cannot lead back here for the same
        // cell.
        colourPopupCell = nullptr;
        cell->ownerClosing(closing);
    }
}

void DataViewComponent::resizeToContainer(double canvasWidth, double canvasHeight) {
    t_jdataview *dv = dataView();
    if (!dv)
        return;
    object *box = nullptr;
    if (auto *b = findParentComponentOfClass<BoxComponent>())
        box = b->getBox();
    // Width and height go in as the present size and come back as the wanted one. They are applied
    // only when jdataview_containersize answers true, rounded to whole pixels: 120.5 becomes 121.
    // The box stays null when no BoxComponent lies above.
    double w = getWidth(), h = getHeight();
    if (jdataview_containersize(dv, box, &w, &h, canvasWidth, canvasHeight))
        setSize(int(std::lround(w)), int(std::lround(h)));
}

void DataViewComponent::componentMovedOrResized(juce::Component &component, bool, bool wasResized) {
    // A canvas that only moves does not change the room for the table.
    if (wasResized)
        resizeToContainer(component.getWidth(), component.getHeight());
}

void DataViewComponent::resized() {
    if (!table_)
        return;
    // The inset is taken off every side: at 300 by 200 with an inset of 4 the table gets 292 by
    // 192.
    const qlong inset = dataView() ? jdataview_getinset(dataView()) : 0;
    table_->setBounds(getLocalBounds().reduced(int(inset)));
}

void DataViewComponent::makeFont() {
    // fontSize_ is read in two ways: as the font's full height when fontByHeight_ is set,
    // otherwise as a point height, which JUCE converts to a height of its own.
    if (fontByHeight_)
        font_ = qor::resolved_font(fontName_, fontSize_, false, false);
    else
        font_ = qor::resolved_font(fontName_, fontSize_, false, false).withPointHeight(fontSize_);
}

void DataViewComponent::lookAndFeelChanged() {
    t_jdataview *dv = dataView();
    // A view with a font of its own keeps it; only one that uses the system font follows the new
    // look.
    if (dv && jdataview_getusesystemfont(dv)) {
        fontName_ = systemfontsym();
        makeFont();
    }
}

ZoomController *DataViewComponent::getZoomController() const {
    juce::Component *canvas = patcherComponent_.getComponent();
    // The canvas may be of either class, so both are tried. Without a canvas both casts give null,
    // and so does this method.
    if (auto *p = dynamic_cast<PatcherComponent *>(canvas))
        return p->getZoomController();
    if (auto *z = dynamic_cast<ZoomableComponent *>(canvas))
        return z->getZoomController();
    return nullptr;
}

void DataViewComponent::addClickScreen(object *owner) {
    // An earlier click screen is replaced and deleted. The new one covers the whole component, so
    // that it receives the clicks meant for the cells below.
    clickScreen_ = std::make_unique<DataViewClickScreenComponent>(*this, owner);
    clickScreen_->setBounds(getLocalBounds());
    addAndMakeVisible(clickScreen_.get());
    setAlwaysOnTop(true);
}

void DataViewComponent::removeClickScreen() { clickScreen_.reset(); }

object *DataViewComponent::getDragReceiver() { return dataView() ? jdataview_getdragreceiver(dataView()) : nullptr; }

// ---- cells in the client's terms ----

DataViewComponent::Cell DataViewComponent::cellOf(void *section, int row, int column) const {
    // Turns the table's terms into the client's: the column id into a column name, and the row
    // index within its section into a row reference. The cell methods below go through here before
    // they ask the data view.
    Cell c;
    if (t_jdataview *dv = dataView()) {
        c.column = jdataview_id2colname(dv, column);
        c.row = jdataview_id2row(dv, section_of(section), row);
    }
    return c;
}

t_jcolumn *DataViewComponent::columnOf(int column) const {
    return dataView() ? jdataview_id2column(dataView(), column) : nullptr;
}

qlong DataViewComponent::parityOf(void *section, int row) {
    int flat = 0;
    // Counts the row over the whole list instead of within its section, so alternating stripes run
    // on from one section to the next. Flat row 7 gives 1, flat row 8 gives 0; without a table the
    // answer is 0.
    if (table_)
        table_->sectionAndRowToRow(section, row, flat);
    return flat & 1;
}

// ---- for the data view ----

std::vector<t_rowref> DataViewComponent::selectedRows() const {
    std::vector<t_rowref> rows;
    if (!table_ || !dataView())
        return rows;
    void *section = nullptr;
    juce::SparseSet<int> within;
    // The table reports its selection as one section and the rows within it.
    table_->getSelectedRowsAndSection(within, &section);
    if (!section)
        return rows;
    // Walks the selected row numbers, not the ranges of the set. A row the data view cannot name
    // is skipped, so the result can be shorter than the table's own count.
    for (int i = 0; i < within.size(); i++)
        if (t_rowref r = jdataview_id2row(dataView(), section_of(section), within[i]))
            rows.push_back(r);
    return rows;
}

bool DataViewComponent::placeOf(t_jdataview_section *section, t_rowref row, t_jdataview_section *&in,
                                int &index) const {
    if (!table_ || !dataView())
        return false;
    // Looks up the row's index and section; a section given by the caller takes precedence over
    // the one found. A negative index means that the row is unknown and gives false, and callers
    // must then ignore in and index.
    t_jdataview_section *found = nullptr;
    const qlong at = jdataview_row2id(dataView(), row, &found);
    in = section ? section : found;
    index = int(at);
    return at >= 0;
}

void DataViewComponent::selectRow(t_jdataview_section *section, t_rowref row, bool deselectOthers) {
    t_jdataview_section *in = nullptr;
    int index = 0;
    if (placeOf(section, row, in, index))
        table_->selectRowInSection(in, index, false, deselectOthers);
}

qlong DataViewComponent::headerColumnId(qlong n) const {
    // n counts hidden columns too, in header order. Anything outside that range gives -1.
    if (!table_ || n < 0 || n >= table_->getHeader().getNumColumns(false))
        return -1;
    return table_->getHeader().getColumnIdOfIndex(int(n), false);
}

qlong DataViewComponent::headerColumnCount() const { return table_ ? table_->getHeader().getNumColumns(false) : 0; }

qlong DataViewComponent::visibleIndexOf(qlong columnid) const {
    // Counts visible columns only. With A, B and C in the header and B hidden, C is at 1 and B
    // itself gives -1.
    if (!table_ || !table_->getHeader().isColumnVisible(int(columnid)))
        return -1;
    return table_->getHeader().getIndexOfColumnId(int(columnid), true);
}

qlong DataViewComponent::shownWidth(t_jcolumn *column) const {
    // A column missing from the header has no width there, so the base class answers for it.
    if (!table_ || table_->getHeader().getIndexOfColumnId(int(column->id), false) < 0)
        return DataViewTarget::shownWidth(column);
    return table_->getHeader().getColumnWidth(int(column->id));
}

int DataViewComponent::getVisibleIndexOfColumn(t_jcolumn *column) const {
    return column ? int(visibleIndexOf(column->id)) : -1;
}

int DataViewComponent::getColumnIdOfIndex(int index, bool onlyVisible) const {
    // JUCE does not allow 0 as a column id, so 0 can stand for no such column.
    return table_ ? table_->getHeader().getColumnIdOfIndex(index, onlyVisible) : 0;
}

int DataViewComponent::getSortColumn() const { return table_ ? table_->getHeader().getSortColumnId() : 0; }

bool DataViewComponent::hasSelection() { return !selectedRows().empty(); }

t_rowref *DataViewComponent::getSelection() { return qor::jdataview_rowblock(selectedRows()); }

t_rowref *DataViewComponent::getRowsForSection(void *section, long *count) {
    t_jdataview *dv = dataView();
    const qlong n = dv ? jdataview_section_getnumrows(dv, section_of(section)) : 0;
    // One slot more than there are rows, for the closing null: three rows take four slots and
    // rows[3] is null. A section without rows still yields a block, holding just that null. The
    // block passes to the caller.
    auto *rows = static_cast<t_rowref *>(sysmem_newptr((n + 1) * qlong(sizeof(t_rowref))));
    if (!rows) {
        *count = 0;
        return nullptr;
    }
    for (qlong i = 0; i < n; i++)
        rows[i] = jdataview_id2row(dv, section_of(section), i);
    rows[n] = nullptr;
    *count = long(n);
    return rows;
}

int DataViewComponent::selectedRowCount() const { return table_ ? table_->getNumSelectedRows() : 0; }

void DataViewComponent::deselect() {
    if (table_)
        table_->deselectAllRows();
}

juce::ScrollBar *DataViewComponent::getHorizScrollBar() const {
    return table_ ? &table_->getViewport()->getHorizontalScrollBar() : nullptr;
}

juce::ScrollBar *DataViewComponent::getVertScrollBar() const {
    return table_ ? &table_->getViewport()->getVerticalScrollBar() : nullptr;
}

bool DataViewComponent::scrollValues(bool vertical, double values[4]) const {
    juce::ScrollBar *bar = vertical ? getVertScrollBar() : getHorizScrollBar();
    if (!bar)
        return false;
    // The order is lowest limit, highest limit, start of the visible part and its size, all in the
    // scroll bar's units.
    values[0] = bar->getMinimumRangeLimit();
    values[1] = bar->getMaximumRangeLimit();
    values[2] = bar->getCurrentRangeStart();
    values[3] = bar->getCurrentRangeSize();
    return true;
}

void DataViewComponent::setScrollValues(bool vertical, double start, double) {
    if (!table_)
        return;
    // Only the start is used, as a pixel position; the size argument has no effect. The other axis
    // is passed back unchanged so that it does not jump.
    juce::Viewport *v = table_->getViewport();
    if (vertical)
        v->setViewPosition(v->getViewPositionX(), int(std::lround(start)));
    else
        v->setViewPosition(int(std::lround(start)), v->getViewPositionY());
}

void DataViewComponent::setScrollBarsVisible(bool vertical, bool horizontal) {
    if (table_)
        table_->getViewport()->setScrollBarsShown(vertical, horizontal);
}

void DataViewComponent::scrollToSection(t_jdataview_section *section) {
    if (table_)
        table_->scrollToSectionHeader(section);
}

void DataViewComponent::forceCellVisible(t_jcolumn *column, t_jdataview_section *section, t_rowref row) {
    t_jdataview_section *in = nullptr;
    int index = 0;
    // placeOf answers false without a table too, so table_ needs no test of its own below. A null
    // column scrolls to the row alone.
    if (!placeOf(section, row, in, index))
        return;
    table_->scrollToEnsureSectionRowIsOnscreen(in, index);
    if (column)
        table_->scrollToEnsureColumnIsOnscreen(int(column->id));
}

void DataViewComponent::appendColumnInfo(dictionary *d) const {
    if (!table_ || !dataView())
        return;
    auto &header = table_->getHeader();
    for (int i = 0, n = header.getNumColumns(false); i < n; i++) {
        const int id = header.getColumnIdOfIndex(i, false);
        // A hidden column is entered with width 0, which keeps it in the dictionary and tells it
        // apart from a shown one. A column without a name is left out.
        if (symbol *name = jdataview_id2colname(dataView(), id))
            dictionary_appendlong(d, name, header.isColumnVisible(id) ? header.getColumnWidth(id) : 0);
    }
}

// ---- the edited cell ----

void DataViewComponent::setEditedCell(void *section, int column, int row) {
    // The order here is section, column, row, unlike the cell methods, which take the row first. A
    // column or row of -1 means that no cell is edited.
    editedSection_ = section;
    editedColumn_ = column;
    editedRow_ = row;
}

juce::TextEditor *DataViewComponent::getSectionCellTextEditor() const {
    if (!table_ || editedColumn_ == -1 || editedRow_ == -1)
        return nullptr;
    // The edited place may have scrolled away or been refreshed since it was noted, so its
    // component has to exist still. The editor itself is then found through the keyboard focus.
    if (!table_->getSectionCellComponent(editedSection_, editedColumn_, editedRow_))
        return nullptr;
    return dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
}

bool DataViewComponent::enableCellTextMenu(bool forPaste) const {
    juce::TextEditor *editor = getSectionCellTextEditor();
    // Paste needs only an editor, while cut and copy also need some highlighted text.
    return editor && (forPaste || !editor->getHighlightedRegion().isEmpty());
}

void DataViewComponent::cellCut() {
    if (juce::TextEditor *editor = getSectionCellTextEditor()) {
        // In JUCE, TextEditor::cut only deletes the selection and does not fill the clipboard, so
        // copy has to come first.
        editor->copy();
        editor->cut();
    }
}

void DataViewComponent::cellCopy() {
    if (juce::TextEditor *editor = getSectionCellTextEditor())
        editor->copy();
}

void DataViewComponent::cellPaste() {
    if (juce::TextEditor *editor = getSectionCellTextEditor())
        editor->paste();
}

// ---- values for cell components ----

int DataViewComponent::getSectionCellText(void *section, int row, int column, char *text, int maxlen) {
    const Cell c = cellOf(section, row, column);
    return int(jdataview_getcelltext(dataView(), c.column, c.row, text, maxlen));
}

juce::Colour DataViewComponent::getSectionCellTextColour(void *section, int row, int column) {
    const Cell c = cellOf(section, row, column);
    // Opaque black stands when there is no data view, or when the call leaves the colour as it
    // was.
    jrgba colour = {0, 0, 0, 1};
    if (dataView())
        jdataview_getcelltextcolor(dataView(), c.column, c.row, &colour);
    return juce_color_from_jrgba(&colour);
}

long DataViewComponent::getSectionCellTextStyle(void *section, int row, int column) {
    const Cell c = cellOf(section, row, column);
    // The data view gives style and alignment together; only the style is passed on.
    qlong style = 0, align = 0;
    if (dataView())
        jdataview_getcelltextstyle(dataView(), c.column, c.row, &style, &align);
    return long(style);
}

double DataViewComponent::getSectionCellIndent(void *section, int row, int column) {
    const Cell c = cellOf(section, row, column);
    return dataView() ? jdataview_getcellindent(dataView(), c.column, c.row) : 0;
}

float DataViewComponent::getSectionCellTextWidth(void *section, int row, int column) {
    char text[1024];
    // Any answer but 0 counts as no text and gives width 0. The text is measured in a buffer of
    // 1024 bytes, with the cell's style applied to the table's font.
    if (getSectionCellText(section, row, column, text, sizeof text) != 0)
        return 0;
    const long style = getSectionCellTextStyle(section, row, column);
    juce::Font f = font_;
    if (style)
        f = f.withStyle(int(style));
    return f.getStringWidthFloat(juce::String::fromUTF8(text));
}

int DataViewComponent::getSectionCellDescription(void *section, int row, int column, char *text, int size) {
    // Emptied first, so the caller finds a valid string even when nobody fills it in. The result
    // is 0 in either case.
    if (size > 0)
        text[0] = 0;
    const Cell c = cellOf(section, row, column);
    if (dataView())
        jdataview_getcelldescription(dataView(), c.column, c.row, text, size);
    return 0;
}

int DataViewComponent::getSectionCellTextLength(void *section, int row, int column, int *length) {
    const Cell c = cellOf(section, row, column);
    qlong n = 0;
    const qlong r = dataView() ? jdataview_getcelltextlength(dataView(), c.column, c.row, &n) : -1;
    *length = int(n);
    return int(r);
}

int DataViewComponent::getSectionCellUnitSyms(void *section, int row, int column, long *count, atom **syms) {
    const Cell c = cellOf(section, row, column);
    qlong n = 0;
    const qlong r = dataView() ? jdataview_getcellunitsyms(dataView(), c.column, c.row, &n, syms) : -1;
    *count = long(n);
    return int(r);
}

int DataViewComponent::getSectionCellValues(void *section, int row, int column, long *argc, atom *argv) {
    const Cell c = cellOf(section, row, column);
    // argc works both ways: the caller puts in the room of argv and gets back the number of atoms
    // it may read. Room and answer are kept apart so that cutToRoom can compare them.
    const long room = *argc;
    qlong n = room;
    const qlong r = dataView() ? jdataview_getcellvalue(dataView(), c.column, c.row, &n, argv) : -1;
    *argc = long(cutToRoom(c.column, "value", n, room));
    return int(r);
}

// A client that answers more atoms than it was given room for: the
// cell uses what fits, and the column is named once per table.
qlong DataViewComponent::cutToRoom(symbol *column, const char *what, qlong count, qlong room) {
    // A negative count becomes 0. With room for 16, an answer of 20 gives 16 and a warning, while
    // 16 or fewer pass as they are.
    if (count <= room)
        return juce::jmax(count, qlong(0));
    // insert reports whether the name is new to the set, so the warning comes once per column
    // however often the cell is painted. Value and menu share the set, so a column warned about
    // one stays silent about the other.
    if (column && warnedColumns_.insert(column).second)
        object_warn(jdataview_getclient(dataView()), "column %s: %s of %ld atoms cut to the %ld there is room for",
                    column->name, what, long(count), long(room));
    return room;
}

int DataViewComponent::getSectionCellFileTypes(void *section, int row, int column, long *count, uint32_t **types,
                                               char *mustFree) {
    const Cell c = cellOf(section, row, column);
    qlong n = 0;
    const qlong r = dataView() ? jdataview_getcellfiletypes(dataView(), c.column, c.row, &n, types, mustFree) : -1;
    *count = long(n);
    return int(r);
}

juce::String DataViewComponent::getSectionCellFilterVal(void *section, int row, int column) {
    const Cell c = cellOf(section, row, column);
    symbol *value = dataView() ? jdataview_getcellfilterval(dataView(), c.column, c.row) : nullptr;
    return value ? juce::String::fromUTF8(value->name) : juce::String();
}

int DataViewComponent::getSectionCellMenu(void *section, int row, int column, long *argc, atom *argv,
                                          char **enabled, int *current) {
    const Cell c = cellOf(section, row, column);
    const long room = *argc;
    // The caller's current goes in as the starting choice, so a client that sets none leaves it as
    // it was, such as the menu cell's -1. The enabled array passes to the caller, which has to
    // free it.
    qlong n = room, chosen = *current;
    const qlong r =
        dataView() ? jdataview_getcellmenu(dataView(), c.column, c.row, &n, argv, enabled, &chosen) : -1;
    *argc = long(cutToRoom(c.column, "menu", n, room));
    *current = int(chosen);
    return int(r);
}

int DataViewComponent::getSectionCellIcon(void *section, int row, int column, t_jsurface **icon) {
    const Cell c = cellOf(section, row, column);
    return dataView() ? int(jdataview_getcellicon(dataView(), c.column, c.row, icon)) : -1;
}

int DataViewComponent::getCellClue(void *section, int row, int column, char **text) {
    const Cell c = cellOf(section, row, column);
    if (dataView())
        jdataview_getcellclue(dataView(), c.column, c.row, text);
    return 0;
}

bool DataViewComponent::canEditSectionCell(void *section, int row, int column) {
    const Cell c = cellOf(section, row, column);
    return dataView() && jdataview_getcelleditable(dataView(), c.column, c.row) != 0;
}

int DataViewComponent::getSectionCellIntegerValue(void *section, int row, int column) {
    // Room for a short list although only the first atom counts, so that a longer value does not
    // cause a warning. Failure and an empty value both give 0, which the caller cannot tell from a
    // real 0.
    atom values[16];
    long count = 16;
    if (getSectionCellValues(section, row, column, &count, values) != 0 || count < 1)
        return 0;
    return int(atom_getlong(values));
}

double DataViewComponent::getSectionCellDoubleValue(void *section, int row, int column) {
    atom values[16];
    long count = 16;
    if (getSectionCellValues(section, row, column, &count, values) != 0 || count < 1)
        return 0;
    return atom_getfloat(values);
}

void DataViewComponent::setSectionCellValues(void *section, int row, int column, long argc, atom *argv) {
    // The integer, double and text setters below all end here. Begin and end change are not sent,
    // so a cell that wants an edit bracketed has to call them around it.
    const Cell c = cellOf(section, row, column);
    if (dataView())
        jdataview_setcellvalue(dataView(), c.column, c.row, argc, argv);
}

void DataViewComponent::setSectionCellIntegerValue(void *section, int row, int column, int value) {
    atom a;
    atom_setlong(&a, value);
    setSectionCellValues(section, row, column, 1, &a);
}

void DataViewComponent::setSectionCellDoubleValue(void *section, int row, int column, double value) {
    atom a;
    atom_setfloat(&a, value);
    setSectionCellValues(section, row, column, 1, &a);
}

void DataViewComponent::setSectionCellTextValue(void *section, int row, int column, const char *text,
                                                int asSymbol, int asString) {
    atom a;
    // asString is tested before asSymbol and wins when both are set.
    if (asString) {
        // The client copies what it keeps while the value is set.
        stringobj *string = string_new(text);
        if (!string)
            return;
        atom_setobj(&a, string);
        setSectionCellValues(section, row, column, 1, &a);
        object_free(string);
    } else if (asSymbol) {
        atom_setsym(&a, gensym(text));
        setSectionCellValues(section, row, column, 1, &a);
    } else {
        // Plain text is parsed into as many atoms as it holds, so "1 2 x" is written as three
        // values. The parsed array is freed here after the client has been given it.
        qlong count = 0;
        atom *parsed = nullptr;
        atom_setparse(&count, &parsed, text);
        setSectionCellValues(section, row, column, long(count), parsed);
        if (parsed)
            sysmem_freeptr(parsed);
    }
}

void DataViewComponent::notifyBeginChange(void *section, int row, int column) {
    const Cell c = cellOf(section, row, column);
    if (dataView())
        jdataview_begincellchange(dataView(), c.column, c.row);
}

void DataViewComponent::notifyEndChange(void *section, int row, int column) {
    // The client may have removed the column between begin and end change, so it is looked up
    // again. While the component is being freed, no end change is sent.
    if (beingFreed_ || !dataView() || !columnOf(column))
        return;
    const Cell c = cellOf(section, row, column);
    jdataview_endcellchange(dataView(), c.column, c.row);
}

bool DataViewComponent::shouldDrawBottomLine() { return dataView() && jdataview_getpaintcellseparator(dataView()); }

// ---- the model: sections ----

int DataViewComponent::getNumSections() { return dataView() ? int(jdataview_numsections(dataView())) : 0; }

void *DataViewComponent::getSectionAtIndex(int index) {
    return dataView() ? jdataview_getnthsection(dataView(), index) : nullptr;
}

bool DataViewComponent::isSectionOpen(void *section) {
    return dataView() && jdataview_section_isopen(dataView(), section_of(section));
}

void DataViewComponent::sectionSetOpen(void *section, bool open) {
    if (dataView())
        jdataview_section_setopen(dataView(), section_of(section), open);
}

bool DataViewComponent::isSectionHeaderVisible(void *section) {
    return dataView() && jdataview_section_headervisible(dataView(), section_of(section));
}

int DataViewComponent::getNumRowsForSection(void *section) {
    return dataView() ? int(jdataview_section_getnumrows(dataView(), section_of(section))) : 0;
}

juce::String DataViewComponent::getSectionHeaderName(void *section) {
    symbol *name = dataView() ? jdataview_section_getname(dataView(), section_of(section)) : nullptr;
    return name ? juce::String::fromUTF8(name->name) : juce::String();
}

juce::Image DataViewComponent::getSectionHeaderIcon(void *section) {
    t_jsurface *icon = dataView() ? jdataview_section_geticon(dataView(), section_of(section)) : nullptr;
    // A section without an icon gives an invalid juce::Image.
    return icon ? jgraphics_image_from_surface(icon) : juce::Image();
}

juce::Font DataViewComponent::getSectionHeaderFont(void *) { return qor::system_font(15.0f, false); }

// ---- cell components ----

// Kinds 4 (colour) and 5 (menu) have no component yet: their cells are
// painted as text.
juce::Component *DataViewComponent::newCustomComponent(qlong kind, qlong options, symbol *label) {
    DataTableComponent *made = nullptr;
    switch (kind) {
    case 1:
        made = new CheckBoxCustomComponent(*this, options, label);
        break;
    case 2:
        made = new LabelCustomComponent(*this, options, label);
        break;
    case 3:
        made = new SliderCustomComponent(*this, options, label);
        break;
    case 4:
        made = new ColorCustomComponent(*this, options, label);
        break;
    case 5:
        made = new MenuCustomComponent(*this, options, label);
        break;
    // An unknown kind makes no component, and the table's own painting of the cell remains.
    default:
        return nullptr;
    }
    // Applied here for every kind alike. The menu cell, for one, asks isEnabled before it opens
    // and when it paints its text.
    if (options & qor::cellflags::disabled)
        made->setEnabled(false);
    return made;
}

juce::Component *DataViewComponent::refreshComponentForSectionCell(void *section, int row, int column, bool,
                                                                   juce::Component *existing) {
    t_jdataview *dv = dataView();
    t_jcolumn *col = columnOf(column);
    // The table hands over ownership of existing with this call: it has to be returned, or deleted
    // and replaced by a new component or null. Each early return here deletes it for that reason.
    if (!dv || !col) {
        delete existing;
        return nullptr;
    }
    const Cell c = cellOf(section, row, column);
    qlong options = 0;
    symbol *label = gensym("");
    // With rowcomponentmsg set the client decides for each cell and can give options and a label;
    // otherwise the whole column shares one kind. Kind 0 means no component.
    const qlong kind = col->rowcomponentmsg ? jdataview_getcellcomponent(dv, c.column, c.row, &options, &label)
                                            : col->componentkind;
    if (kind == 0) {
        delete existing;
        return nullptr;
    }
    auto *cell = dynamic_cast<DataTableComponent *>(existing);
    bool editing = false;
    // The table reuses components as rows scroll or move, so one is kept only while it still
    // belongs to the same client row. Otherwise it is replaced, and whether it was being edited is
    // read before the delete.
    if (existing && (!cell || cell->getRowRef() != c.row)) {
        editing = cell && cell->isEditing();
        delete existing;
        cell = nullptr;
    } else if (cell) {
        editing = cell->isEditing();
    }
    if (!cell)
        cell = dynamic_cast<DataTableComponent *>(newCustomComponent(kind, options, label));
    if (!cell)
        return nullptr;
    // Otherwise a click in the row would take keyboard focus from a cell that is being edited.
    if (juce::Component *rowComponent = table_->getSectionRowComponent(section, row))
        rowComponent->setMouseClickGrabsKeyboardFocus(false);
    // Place and row reference are set before initialize, because a cell reads its value through
    // its section, row and column.
    cell->setSectionRowAndColumn(section, row, column);
    cell->setRowRef(c.row);
    cell->initialize();
    // Reopens the editor after a refresh in the middle of an edit, last of all, when the cell
    // knows its place.
    if (editing)
        cell->edit();
    return cell;
}

// The list refreshes the row's cells itself, so that it holds what the
// refresh answers (a new component, or none) and never one deleted here.
void DataViewComponent::refreshCustomComponentsForRowInSection(void *section, int row, bool) {
    // A row that is off screen has no component and needs nothing now; its cells are refreshed
    // when it scrolls into view.
    if (table_ && table_->getSectionRowComponent(section, row))
        table_->updateContent();
}
