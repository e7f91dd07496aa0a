/*
** dataview/jdataview.cpp
** The data view in its least form: a "nobox" object keeping a table's
** columns, rows, enable flags, selection and settings, asking its client
** for cell texts and handing it cell edits through the column messages.
*/
#include "dataview/jdataview.h"

#include "core/utilities/c_edge.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// Stores a table's state behind a C interface, where the object holds a pointer to a separately
// allocated C++ block that view_of fetches with a null check. Rows are kept once each in the order
// added, and the enable marks and the selection refer to them by id, so deleting a row has to
// clean all of these together. Cell texts and selection changes go through messages to the client;
// without one, only the table's own state changes. Table setters just record values, which
// jdataview_settings hands back for reading. The class is registered once, on the first call of
// jdataview_new.
struct t_jcolumn {
    symbol *name;
    symbol *label;
    qlong width = 100, minwidth = 10, maxwidth = 1000;
    bool numeric = false, hideable = false;
    symbol *valuemsg = nullptr, *rowcomponentmsg = nullptr, *cellcluemsg = nullptr;
};

namespace {

struct DataView {
    object *client = nullptr;
    // Held by unique_ptr so that a t_jcolumn pointer given to a caller stays valid when the vector
    // grows or a column is inserted before it.
    std::vector<std::unique_ptr<t_jcolumn>> columns;
    std::vector<t_rowref> rows;
    std::set<t_rowref> disabled_rows;
    // Keyed by column name and row id, and independent of disabled_rows: enabling a row again
    // leaves its disabled cells disabled.
    std::set<std::pair<symbol *, t_rowref>> disabled_cells;
    // In the order of selection, and a subset of rows: selectrow refuses unknown rows and
    // deleterow erases from both lists. jdataview_getselectedrows sizes its block on that.
    std::vector<t_rowref> selected;
    object *patcherview = nullptr;
    object *box = nullptr;
    // A positional initialiser, so its values must follow the member order of DataViewSettings. A
    // new table allows dragging, selects one row at a time, and has row height 17 and font size
    // 12.
    qor::DataViewSettings settings{false, false, false, true, false, 17, nullptr, 12.0,
                                   {0.7, 0.8, 1.0, 1.0}, nullptr, 0};
};

} // namespace

// The object header comes first because the object calls treat the pointer as an object. The state
// sits behind a pointer since its containers need real construction and destruction, which casting
// the block from object_alloc does not give them.
struct t_jdataview {
    object ob;
    DataView *view;
};

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;

void *dataview_new() {
    auto *x = static_cast<t_jdataview *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The nothrow form turns a failed allocation into null, so the half-made object can be
    // released and null returned to the C caller. dataview_free may then meet a null view, and
    // deleting null does nothing.
    x->view = new (std::nothrow) DataView;
    if (!x->view) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void dataview_free(t_jdataview *x) { delete x->view; }

void make_class() {
    qorclass *c = class_new("jdataview", qor::as_method(dataview_new),
                            qor::as_method(dataview_free), sizeof(t_jdataview), nullptr, 0);
    // Returning here still completes the call_once, so the class is not tried again and later
    // calls of jdataview_new return null.
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

DataView *view_of(t_jdataview *dv) { return dv ? dv->view : nullptr; }

// A linear search, run for each row added, selected or queried, so the cost of these calls grows
// with the number of rows.
bool has_row(const DataView &v, t_rowref rr) {
    return std::find(v.rows.begin(), v.rows.end(), rr) != v.rows.end();
}

// Sends a row message with a null column name in front of the row id, since a selection belongs to
// no column.
void tell(const DataView &v, const char *message, t_rowref rr) {
    if (v.client)
        object_method(v.client, gensym(message), nullptr, rr);
}

} // namespace

extern "C" {

t_jdataview *jdataview_new() {
    // The class must exist before object_new looks it up by name, and dataview_new allocates from
    // g_class.
    std::call_once(g_once, make_class);
    if (!g_class)
        return nullptr;
    return static_cast<t_jdataview *>(object_new(gensym("nobox"), gensym("jdataview")));
}

void jdataview_setclient(t_jdataview *dv, object *client) {
    if (DataView *v = view_of(dv))
        v->client = client;
}

object *jdataview_getclient(t_jdataview *dv) {
    DataView *v = view_of(dv);
    return v ? v->client : nullptr;
}

t_jcolumn *jdataview_addcolumn(t_jdataview *dv, symbol *name, symbol *before, qlong) {
    DataView *v = view_of(dv);
    // Names are unique because every later lookup, by column or by cell, goes by name. A duplicate
    // gives null and leaves the existing column alone.
    if (!v || !name || jdataview_getnamedcolumn(dv, name))
        return nullptr;
    t_jcolumn *made = nullptr;
    qor::edge([&] {
        auto col = std::make_unique<t_jcolumn>();
        col->name = name;
        col->label = name;
        // A null or unknown `before` matches nothing, so the search ends at end() and the column
        // is appended. With columns slot and path, adding name before path gives slot, name, path.
        auto at = std::find_if(v->columns.begin(), v->columns.end(),
                               [&](const auto &c) { return before && c->name == before; });
        // Assigned only after the insert has succeeded, so `made` stays null if the lambda does
        // not get this far.
        made = v->columns.insert(at, std::move(col))->get();
    });
    return made;
}

t_jcolumn *jdataview_getnamedcolumn(t_jdataview *dv, symbol *name) {
    if (DataView *v = view_of(dv))
        for (const auto &c : v->columns)
            if (c->name == name)
                return c.get();
    return nullptr;
}

qlong jdataview_getnumcolumns(t_jdataview *dv) {
    DataView *v = view_of(dv);
    return v ? static_cast<qlong>(v->columns.size()) : 0;
}

symbol *jcolumn_getname(t_jcolumn *col) { return col ? col->name : nullptr; }
// A null label is ignored, so the label is never null: it starts as the column's name.
void jcolumn_setlabel(t_jcolumn *col, symbol *label) {
    if (col && label)
        col->label = label;
}
symbol *jcolumn_getlabel(t_jcolumn *col) { return col ? col->label : nullptr; }
// Stored as given, with no clamping against the minimum and maximum: width 5 is kept as 5 even
// when the minimum is 10.
void jcolumn_setwidth(t_jcolumn *col, qlong width) {
    if (col)
        col->width = width;
}
void jcolumn_setminwidth(t_jcolumn *col, qlong width) {
    if (col)
        col->minwidth = width;
}
void jcolumn_setmaxwidth(t_jcolumn *col, qlong width) {
    if (col)
        col->maxwidth = width;
}
qlong jcolumn_getwidth(t_jcolumn *col) { return col ? col->width : 0; }
qlong jcolumn_getminwidth(t_jcolumn *col) { return col ? col->minwidth : 0; }
qlong jcolumn_getmaxwidth(t_jcolumn *col) { return col ? col->maxwidth : 0; }
void jcolumn_setnumeric(t_jcolumn *col, qlong flag) {
    if (col)
        col->numeric = flag != 0;
}
void jcolumn_sethideable(t_jcolumn *col, qlong flag) {
    if (col)
        col->hideable = flag != 0;
}
qlong jcolumn_getnumeric(t_jcolumn *col) { return col && col->numeric; }
qlong jcolumn_gethideable(t_jcolumn *col) { return col && col->hideable; }
// Only the value message is kept; the begin and end messages are accepted and dropped. A null
// message makes the column take no edits in jdataview_setcellvalue.
void jcolumn_setvaluemsg(t_jcolumn *col, symbol *msg, symbol *, symbol *) {
    if (col)
        col->valuemsg = msg;
}
void jcolumn_setrowcomponentmsg(t_jcolumn *col, symbol *msg) {
    if (col)
        col->rowcomponentmsg = msg;
}
void jcolumn_setcellcluemsg(t_jcolumn *col, symbol *msg) {
    if (col)
        col->cellcluemsg = msg;
}
symbol *jcolumn_getvaluemsg(t_jcolumn *col) { return col ? col->valuemsg : nullptr; }
symbol *jcolumn_getrowcomponentmsg(t_jcolumn *col) { return col ? col->rowcomponentmsg : nullptr; }
symbol *jcolumn_getcellcluemsg(t_jcolumn *col) { return col ? col->cellcluemsg : nullptr; }

void jdataview_addrow(t_jdataview *dv, t_rowref rr) {
    DataView *v = view_of(dv);
    // Null is refused because it stands for "no row" elsewhere: the out-of-range answer of
    // getrowat, the clearing call of selectrow and the end of the selected-rows block. A row
    // already present keeps its place.
    if (v && rr && !has_row(*v, rr))
        qor::edge([&] { v->rows.push_back(rr); });
}

void jdataview_deleterow(t_jdataview *dv, t_rowref rr) {
    DataView *v = view_of(dv);
    if (!v)
        return;
    // All four containers are cleaned, so an id added again later starts enabled and unselected.
    // The client gets no message about the lost selection.
    std::erase(v->rows, rr);
    std::erase(v->selected, rr);
    v->disabled_rows.erase(rr);
    std::erase_if(v->disabled_cells, [&](const auto &cell) { return cell.second == rr; });
}

qlong jdataview_getnumrows(t_jdataview *dv) {
    DataView *v = view_of(dv);
    return v ? static_cast<qlong>(v->rows.size()) : 0;
}

t_rowref jdataview_getrowat(t_jdataview *dv, qlong index) {
    DataView *v = view_of(dv);
    // The index counts from zero; a negative or too large one gives null, which cannot be mistaken
    // for a row.
    return v && index >= 0 && index < static_cast<qlong>(v->rows.size()) ? v->rows[index]
                                                                          : nullptr;
}

// Nothing scrolls until the table is drawn.
void jdataview_showrow(t_jdataview *, t_rowref) {}

// The row is ignored: a request for one row or for all of them adds one to the count.
void jdataview_redrawrow(t_jdataview *dv, t_rowref) {
    if (DataView *v = view_of(dv))
        v->settings.redraws++;
}

void jdataview_enablerow(t_jdataview *dv, t_rowref rr, qlong enabled) {
    DataView *v = view_of(dv);
    if (!v || !rr)
        return;
    // The row need not be in the table yet, so a mark may be set before the row is added. Only
    // disabled rows are stored; a row without a mark counts as enabled.
    qor::edge([&] {
        if (enabled)
            v->disabled_rows.erase(rr);
        else
            v->disabled_rows.insert(rr);
    });
}

void jdataview_enablecell(t_jdataview *dv, symbol *colname, t_rowref rr, qlong enabled) {
    DataView *v = view_of(dv);
    if (!v || !colname || !rr)
        return;
    qor::edge([&] {
        if (enabled)
            v->disabled_cells.erase({colname, rr});
        else
            v->disabled_cells.insert({colname, rr});
    });
}

qlong jdataview_getrowenabled(t_jdataview *dv, t_rowref rr) {
    DataView *v = view_of(dv);
    return v && has_row(*v, rr) && !v->disabled_rows.count(rr);
}

qlong jdataview_getcellenabled(t_jdataview *dv, symbol *colname, t_rowref rr) {
    DataView *v = view_of(dv);
    // The row test comes first for two reasons: a disabled or unknown row disables its cells, and
    // a true answer proves that v is not null before it is used.
    return jdataview_getrowenabled(dv, rr) && !v->disabled_cells.count({colname, rr});
}

t_rowref *jdataview_getselectedrows(t_jdataview *dv) {
    DataView *v = view_of(dv);
    if (!v || v->selected.empty())
        return nullptr;
    // One entry more than the selection, for the closing null. Rows 1, 2, 3 with 3 and then 1
    // selected give a block of three entries: 1, 3, null.
    auto *out = static_cast<t_rowref *>(
        sysmem_newptr(static_cast<qlong>((v->selected.size() + 1) * sizeof(t_rowref))));
    if (!out)
        return nullptr;
    qlong n = 0;
    for (t_rowref rr : v->rows) // in table order
        if (std::find(v->selected.begin(), v->selected.end(), rr) != v->selected.end())
            out[n++] = rr;
    out[n] = nullptr;
    return out;
}

qlong jdataview_selectedrowcount(t_jdataview *dv) {
    DataView *v = view_of(dv);
    return v ? static_cast<qlong>(v->selected.size()) : 0;
}

void jdataview_selectrow(t_jdataview *dv, t_rowref rr, qlong extend) {
    DataView *v = view_of(dv);
    if (!v || (rr && !has_row(*v, rr)))
        return;
    // The old selection survives only when a real row is added with `extend` in a view that allows
    // several. Turning that setting off later leaves an existing selection as it is until the next
    // call here.
    const bool keep = rr && extend && v->settings.canselectmultiple;
    // Collected before the selection changes, as a copy of its own, so the messages below do not
    // walk v->selected while a client may be changing it. With 1 and 2 selected, choosing 2
    // without `extend` drops 1, adds nothing and sends only "unselected" for 1.
    std::vector<t_rowref> dropped;
    if (!keep)
        for (t_rowref old : v->selected)
            if (old != rr)
                dropped.push_back(old);
    const bool added = rr && std::find(v->selected.begin(), v->selected.end(), rr) ==
                                 v->selected.end();
    qor::edge([&] {
        if (!keep)
            std::erase_if(v->selected, [&](t_rowref old) { return old != rr; });
        if (added)
            v->selected.push_back(rr);
    });
    // Messages go out after the selection is updated, so a client that asks for the selected rows
    // while handling one sees the new state.
    for (t_rowref old : dropped)
        tell(*v, "unselected", old);
    if (added)
        tell(*v, "selected", rr);
}

void jdataview_setautosizeright(t_jdataview *dv, qlong flag) {
    if (DataView *v = view_of(dv))
        v->settings.autosizeright = flag != 0;
}
void jdataview_setautosizebottom(t_jdataview *dv, qlong flag) {
    if (DataView *v = view_of(dv))
        v->settings.autosizebottom = flag != 0;
}
void jdataview_setautosizerightcolumn(t_jdataview *dv, qlong flag) {
    if (DataView *v = view_of(dv))
        v->settings.autosizerightcolumn = flag != 0;
}
void jdataview_setdragenabled(t_jdataview *dv, qlong flag) {
    if (DataView *v = view_of(dv))
        v->settings.dragenabled = flag != 0;
}
void jdataview_setcanselectmultiple(t_jdataview *dv, qlong flag) {
    if (DataView *v = view_of(dv))
        v->settings.canselectmultiple = flag != 0;
}
void jdataview_setheight(t_jdataview *dv, qlong height) {
    if (DataView *v = view_of(dv))
        v->settings.rowheight = height;
}
void jdataview_setfontname(t_jdataview *dv, symbol *name) {
    if (DataView *v = view_of(dv))
        v->settings.fontname = name;
}
void jdataview_setfontsize(t_jdataview *dv, double size) {
    if (DataView *v = view_of(dv))
        v->settings.fontsize = size;
}
void jdataview_setselectcolor(t_jdataview *dv, const double *rgba) {
    // Reads four doubles from the caller's array; a null pointer keeps the present colour.
    if (DataView *v = view_of(dv); v && rgba)
        std::copy(rgba, rgba + 4, v->settings.selectcolor);
}
void jdataview_setcolumnheadercluemsg(t_jdataview *dv, symbol *msg) {
    if (DataView *v = view_of(dv))
        v->settings.columnheadercluemsg = msg;
}

void jdataview_patchervis(t_jdataview *dv, object *patcherview, object *box) {
    if (DataView *v = view_of(dv)) {
        v->patcherview = patcherview;
        v->box = box;
    }
}

void jdataview_patcherinvis(t_jdataview *dv, object *patcherview) {
    DataView *v = view_of(dv);
    // Only the view now recorded can clear the entry. If view B was shown after view A, a late
    // hide of A leaves B in place.
    if (v && v->patcherview == patcherview) {
        v->patcherview = nullptr;
        v->box = nullptr;
    }
}

object *jdataview_getpatcherview(t_jdataview *dv) {
    DataView *v = view_of(dv);
    return v ? v->patcherview : nullptr;
}

void jdataview_getcelltext(t_jdataview *dv, symbol *colname, t_rowref rr, char *text,
                           qlong size) {
    if (!text || size <= 0)
        return;
    // Emptied before the client is asked, so an unknown row, a missing client or a client that
    // writes nothing gives an empty string. The last byte is set again afterwards, which ends the
    // text even if the client filled the whole buffer.
    text[0] = 0;
    DataView *v = view_of(dv);
    if (v && v->client && has_row(*v, rr))
        object_method(v->client, gensym("getcelltext"), colname, rr, text,
                      reinterpret_cast<void *>(size));
    text[size - 1] = 0;
}

void jdataview_setcellvalue(t_jdataview *dv, symbol *colname, t_rowref rr, qlong argc,
                            atom *argv) {
    DataView *v = view_of(dv);
    t_jcolumn *col = jdataview_getnamedcolumn(dv, colname);
    // An edit is dropped when there is no client, the column is unknown or has no value message,
    // or the row or cell is disabled, so the client is not asked to change a cell the table shows
    // as locked.
    if (!v || !v->client || !col || !col->valuemsg || !jdataview_getcellenabled(dv, colname, rr))
        return;
    object_method(v->client, col->valuemsg, rr, reinterpret_cast<void *>(argc), argv);
}

} // extern "C"

namespace qor {

// Points into the view itself, so later setter calls show through it and it must not be used after
// the data view is freed.
const DataViewSettings *jdataview_settings(t_jdataview *dv) {
    DataView *v = view_of(dv);
    return v ? &v->settings : nullptr;
}

} // namespace qor
