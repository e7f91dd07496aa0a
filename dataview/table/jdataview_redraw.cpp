/*
** dataview/table/jdataview_redraw.cpp
** Redraw requests and enabling. Whole redraws from any thread set the one
** queue element, so any number of them before a main-queue pass make one
** "cellschanged". Row and column redraws carry the row reference or the
** column name across to the main thread and find index and section there:
** the rows may change under a thread that looked them up itself.
*/
#include "dataview/table/jdataview_internal.h"

#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/symbol.h"

namespace {

// gensym gives the same pointer for the same text, so callers can find an empty column name by
// comparing pointers, without reading characters.
symbol *empty() { return gensym(""); }

void whole(t_jdataview *dv) { qelem_set(dv->redraw); }

void cells_changed(t_jdataview *dv) { qor::jdataview_notify(dv, gensym("cellschanged"), nullptr); }

// Main thread: (column, row, section) as a column name or id, a row
// reference or index, and a section (unused: found again here).
void deferred_redraw(void *owner, symbol *name, short argc, atom *argv) {
    auto *dv = static_cast<t_jdataview *>(owner);
    // Without all three atoms there is nothing to look up, so the whole table is redrawn instead
    // of dropping the request.
    if (argc < 3 || !argv) {
        cells_changed(dv);
        return;
    }
    // Both indexes start at -1, which is also how a failed lookup or an absent row or column is
    // marked further down.
    t_celldesc desc = {-1, -1, nullptr, 0};
    // The null row serves only to fetch the section that jdataview_row2id reports when it finds
    // nothing, so that a column redraw carries a section too.
    jdataview_row2id(dv, nullptr, &desc.section); // the first section
    // A symbol comes from jdataview_redrawcolumn; jdataview_redrawrow sends the number -1 here,
    // meaning no particular column.
    if (atom_gettype(argv) == ATOM_SYM)
        desc.column = jdataview_colname2id(dv, atom_getsym(argv));
    else
        desc.column = atom_getlong(argv);
    // The lookup happens now, not when the redraw was asked for, and replaces the section set
    // above. A row deleted in the meantime gives -1.
    if (atom_gettype(argv + 1) == ATOM_OBJ)
        desc.row = jdataview_row2id(dv, atom_getobj(argv + 1), &desc.section);
    else
        desc.row = atom_getlong(argv + 1);
    // Each message is judged only by the index it depends on. A "rowchanged" for row 4 goes out
    // with column -1, which is fine; if the row is gone, desc.row is -1 and the components get
    // "cellschanged" instead.
    const bool whole_row = name == gensym("rowchanged") && desc.row < 0;
    const bool whole_column = name == gensym("columnchanged") && desc.column < 0;
    const bool one_cell = name == gensym("1cellchanged") && (desc.row < 0 || desc.column < 0);
    if (whole_row || whole_column || one_cell)
        cells_changed(dv);
    else
        qor::jdataview_notify(dv, name, &desc);
}

void defer_redraw(t_jdataview *dv, const char *name, atom *column, atom *row) {
    atom argv[3] = {*column, *row, {}};
    // The zero only fills the section's place: deferred_redraw wants three atoms and finds the
    // section itself.
    atom_setlong(argv + 2, 0);
    defer(dv, deferred_redraw, gensym(name), 3, argv);
}

void notify_cell(t_jdataview *dv, const char *name, t_celldesc *desc) {
    qor::jdataview_notify(dv, gensym(name), desc);
}

} // namespace

extern "C" {

void jdataview_redrawcell(t_jdataview *dv, symbol *colname, t_rowref row) {
    if (!dv)
        return;
    if (!colname || !row || colname == empty()) {
        whole(dv);
        return;
    }
    // Reading the rows is the main thread's: elsewhere redraw all.
    t_jdataview_section *section = nullptr;
    // The order of the tests matters. jdataview_row2id asserts the main thread, so the thread is
    // asked first, and section is read only once the row was found. A row found in a closed
    // section asks for no redraw.
    if (!qor::jdataview_onmainthread() || jdataview_row2id(dv, row, &section) < 0 || section->open)
        whole(dv);
}

// The row travels as an object atom, and that type is what makes deferred_redraw look it up rather
// than take it as an index.
void jdataview_redrawrow(t_jdataview *dv, t_rowref row) {
    if (!dv)
        return;
    if (!row) {
        whole(dv);
        return;
    }
    atom column, ref;
    atom_setlong(&column, -1);
    atom_setobj(&ref, row);
    defer_redraw(dv, "rowchanged", &column, &ref);
}

// The name is sent instead of a column index, so the column is resolved on the main thread. Row -1
// says that no single row is meant.
void jdataview_redrawcolumn(t_jdataview *dv, symbol *colname) {
    if (!dv)
        return;
    if (!colname || colname == empty()) {
        whole(dv);
        return;
    }
    atom column, row;
    atom_setsym(&column, colname);
    atom_setlong(&row, -1);
    defer_redraw(dv, "columnchanged", &column, &row);
}

// The components are told directly, not through defer_redraw, and jdataview_row2id asserts the
// main thread, so call this only there. Both messages share one description: the first carries the
// enabled flag, the second follows as the redraw.
void jdataview_enablerow(t_jdataview *dv, t_rowref row, qlong enabled) {
    if (!dv)
        return;
    t_celldesc desc = {};
    desc.row = jdataview_row2id(dv, row, &desc.section);
    desc.column = -1;
    desc.enabled = enabled;
    notify_cell(dv, "rowenabled", &desc);
    notify_cell(dv, "rowchanged", &desc);
}

// Main thread only, for the same reason as jdataview_enablerow. The change itself names the cell,
// but the redraw after it covers all cells.
void jdataview_enablecell(t_jdataview *dv, symbol *colname, t_rowref row, qlong enabled) {
    if (!dv)
        return;
    t_celldesc desc = {};
    desc.row = jdataview_row2id(dv, row, &desc.section);
    desc.column = jdataview_colname2id(dv, colname);
    desc.enabled = enabled;
    notify_cell(dv, "cellenabled", &desc);
    cells_changed(dv);
}

qlong jdataview_gethorizscrollvalues(t_jdataview *dv, double *rangestart, double *rangeend,
                                     double *visiblestart, double *visiblesize);
qlong jdataview_getvertscrollvalues(t_jdataview *dv, double *rangestart, double *rangeend,
                                    double *visiblestart, double *visiblesize);

} // extern "C"

namespace {

qlong scroll_values(t_jdataview *dv, bool vertical, double *rs, double *re, double *vs,
                    double *vz) {
    // Components may be scrolled differently; the first one answers for the data view. With no
    // component, or when it can't tell, the result is -1 and the caller's variables keep their
    // values.
    qor::DataViewTarget *first = dv ? qor::jdataview_firstcomponent(dv) : nullptr;
    double v[4];
    if (!first || !first->scrollValues(vertical, v))
        return -1;
    // The order must match what scrollValues writes: range start, range end, visible start,
    // visible size. A caller may pass null for a value it doesn't want.
    double *out[4] = {rs, re, vs, vz};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = v[i];
    return 0;
}

// Setters go through here to reach the components, whereas scroll_values reads only the first. A
// null data view is ignored.
template <class F> void each_component(t_jdataview *dv, F f) {
    if (dv)
        qor::jdataview_eachcomponent(dv, f);
}

} // namespace

extern "C" {

qlong jdataview_gethorizscrollvalues(t_jdataview *dv, double *rangestart, double *rangeend,
                                     double *visiblestart, double *visiblesize) {
    return scroll_values(dv, false, rangestart, rangeend, visiblestart, visiblesize);
}

qlong jdataview_getvertscrollvalues(t_jdataview *dv, double *rangestart, double *rangeend,
                                    double *visiblestart, double *visiblesize) {
    return scroll_values(dv, true, rangestart, rangeend, visiblestart, visiblesize);
}

void jdataview_sethorizscrollvalues(t_jdataview *dv, double start, double size) {
    each_component(dv, [&](qor::DataViewTarget *c) { c->setScrollValues(false, start, size); });
}

void jdataview_setvertscrollvalues(t_jdataview *dv, double start, double size) {
    each_component(dv, [&](qor::DataViewTarget *c) { c->setScrollValues(true, start, size); });
}

void jdataview_setscrollvisible(t_jdataview *dv, qlong vertical, qlong horizontal) {
    if (!dv)
        return;
    // The choice is kept in the data view besides being passed to the present components. Any
    // nonzero argument is stored as 1.
    dv->vertscrollshown = vertical ? 1 : 0;
    dv->horizscrollshown = horizontal ? 1 : 0;
    dv->scrollbarsset = 1;
    each_component(dv, [&](qor::DataViewTarget *c) {
        c->setScrollBarsVisible(vertical != 0, horizontal != 0);
    });
}

void jdataview_forcecellvisible(t_jdataview *dv, symbol *colname, t_rowref row) {
    if (!dv)
        return;
    t_jdataview_section *section = nullptr;
    // Only the section is wanted here, since the components take the row reference and not its
    // index. For an unknown row it is the first section.
    jdataview_row2id(dv, row, &section);
    t_jcolumn *column = jdataview_getnamedcolumn(dv, colname);
    each_component(dv, [&](qor::DataViewTarget *c) { c->forceCellVisible(column, section, row); });
}

} // extern "C"
