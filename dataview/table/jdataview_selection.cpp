/*
** dataview/table/jdataview_selection.cpp
** The selection, which the components keep: queries read the first
** component (or a view's), actions reach it or all of them. A selection
** never spans two sections.
*/
#include "dataview/table/jdataview_internal.h"

#include "core/utilities/c_edge.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>

namespace {

// A null component gives an empty selection, so callers needn't test what the component lookup
// returned.
std::vector<t_rowref> selection_of(qor::DataViewTarget *c) {
    std::vector<t_rowref> rows;
    if (c)
        qor::edge([&] { rows = c->selectedRows(); });
    return rows;
}

void delete_selected(t_jdataview *dv, qor::DataViewTarget *c) {
    // A copy is held because deleting notifies the components, which may then change their own
    // selection.
    const std::vector<t_rowref> rows = selection_of(c);
    if (rows.empty())
        return;
    t_jdataview_section *section = nullptr;
    // As a selection stays within one section, the first row's section serves for all the rows.
    // The loop below checks that in debug builds and lets rows pass that are no longer in the
    // table.
    jdataview_row2id(dv, rows.front(), &section);
#ifndef NDEBUG
    for (t_rowref row : rows) {
        t_jdataview_section *own = nullptr;
        assert(jdataview_row2id(dv, row, &own) < 0 || own == section);
    }
#endif
    jdataview_deleterowsfromsection(dv, section, static_cast<qlong>(rows.size()),
                                    const_cast<t_rowref *>(rows.data()));
    if (qor::DataViewTarget *first = qor::jdataview_firstcomponent(dv))
        first->deselectAll();
}

// The rows must end with a null entry, as no count is passed. With percell, two rows and three
// columns make six messages, row by row, each with the column name and the row; without it there
// are two, each with the row alone.
void apply(t_jdataview *dv, symbol *msg, qlong percell, const t_rowref *rows) {
    if (!dv->client || !msg || !rows)
        return;
    const qlong columns = jdataview_getnumcolumns(dv);
    for (const t_rowref *r = rows; *r; ++r) {
        if (!percell) {
            object_method(dv->client, msg, *r);
            continue;
        }
        // The column count was read once before the loops, so a column that has since gone comes
        // back null and is skipped.
        for (qlong i = 0; i < columns; ++i)
            if (t_jcolumn *col = jdataview_getnthcolumn(dv, i))
                object_method(dv->client, msg, col->name, *r);
    }
}

} // namespace

extern "C" {

t_rowref *jdataview_getselectedrows(t_jdataview *dv) {
    return dv ? jdataview_getselectedrowsforview(dv, nullptr) : nullptr;
}

// The block belongs to the caller, who frees it with sysmem_freeptr as
// jdataview_applytoselectedrows does. A null view means no particular one, which is how
// jdataview_getselectedrows asks.
t_rowref *jdataview_getselectedrowsforview(t_jdataview *dv, object *view) {
    if (!dv)
        return nullptr;
    return qor::jdataview_rowblock(selection_of(qor::jdataview_componentforview(dv, view)));
}

qlong jdataview_selectedrowcountforview(t_jdataview *dv, object *view) {
    // The count comes straight from the component's list, so there is no block for the caller to
    // free.
    return dv ? static_cast<qlong>(selection_of(qor::jdataview_componentforview(dv, view)).size())
              : 0;
}

qlong jdataview_selectedrowcount(t_jdataview *dv) {
    return jdataview_selectedrowcountforview(dv, nullptr);
}

bool jdataview_has_selection(t_jdataview *dv) { return jdataview_selectedrowcount(dv) > 0; }

t_rowref *jdataview_section_getallrows(t_jdataview *dv, t_jdataview_section *section,
                                       qlong *count) {
    // Set first, so every early return leaves a count of 0 beside the null result.
    if (count)
        *count = 0;
    if (!dv || !section || linklist_objptr2index(dv->sections, section) < 0)
        return nullptr;
    qor::DataViewTarget *first = qor::jdataview_firstcomponent(dv);
    std::vector<t_rowref> rows;
    // Without a component the rows stand in the order they are kept.
    if (!qor::edge(
            [&] { rows = first ? first->shownRows(section) : qor::jdataview_storedrows(section); }))
        return nullptr;
    if (count)
        *count = static_cast<qlong>(rows.size());
    return qor::jdataview_rowblock(rows);
}

// Rows follow section by section, each in the component's order. Unlike
// jdataview_section_getallrows, this gives null when there is no component and doesn't fall back
// on the stored rows.
t_rowref *jdataview_getallrows(t_jdataview *dv) {
    qor::DataViewTarget *first = dv ? qor::jdataview_firstcomponent(dv) : nullptr;
    if (!first)
        return nullptr;
    std::vector<t_rowref> rows;
    // The list grows inside edge, and if that reports failure the part gathered so far is dropped,
    // so a caller doesn't mistake it for the whole.
    if (!qor::edge([&] {
            for (qlong i = 0; i < jdataview_numsections(dv); ++i)
                for (t_rowref row : first->shownRows(jdataview_getnthsection(dv, i)))
                    rows.push_back(row);
        }))
        return nullptr;
    return qor::jdataview_rowblock(rows);
}

void jdataview_selectnone(t_jdataview *dv) {
    if (qor::DataViewTarget *first = dv ? qor::jdataview_firstcomponent(dv) : nullptr)
        first->deselectAll();
}

void jdataview_selectrow(t_jdataview *dv, t_rowref row, char deselectothers) {
    qor::DataViewTarget *first = dv ? qor::jdataview_firstcomponent(dv) : nullptr;
    if (!first)
        return;
    // A null row is a request to select nothing.
    if (!row) {
        first->deselectAll();
        return;
    }
    t_jdataview_section *section = nullptr;
    // For an unknown row or one in a closed section the present selection stays, even with
    // deselectothers set. jdataview_section_setopen relies on this when it selects rows again.
    if (jdataview_row2id(dv, row, &section) < 0 || !section->open)
        return;
    first->selectRow(section, row, deselectothers != 0);
}

// The components hear of the cell first, then the client. Without a column name the column is -1;
// an unknown row is sent as -1 with the first section.
void jdataview_selectcell(t_jdataview *dv, symbol *colname, t_rowref row) {
    if (!dv)
        return;
    t_celldesc desc = {};
    desc.row = jdataview_row2id(dv, row, &desc.section);
    desc.column = colname ? jdataview_colname2id(dv, colname) : -1;
    qor::jdataview_notify(dv, gensym("selectcell"), &desc);
    // The client need not have a "selected" method, so it is looked up before the call.
    if (dv->client && zgetfn(dv->client, gensym("selected")))
        object_method(dv->client, gensym("selected"), colname, row);
}

// The row is selected in this view's component alone, replacing what was selected there. The call
// at the end then tells the other components and the client, also when the view has no component.
void jdataview_selectcellinview(t_jdataview *dv, object *view, symbol *colname, t_rowref row) {
    if (!dv)
        return;
    if (qor::DataViewTarget *c = qor::jdataview_componentforview(dv, view)) {
        t_jdataview_section *section = nullptr;
        if (jdataview_row2id(dv, row, &section) >= 0)
            c->selectRow(section, row, true);
    }
    jdataview_selectcell(dv, colname, row);
}

void jdataview_deleteselectedrows(t_jdataview *dv) {
    if (dv)
        delete_selected(dv, qor::jdataview_firstcomponent(dv));
}

void jdataview_deleteselectedrowsforview(t_jdataview *dv, object *view) {
    if (dv)
        delete_selected(dv, qor::jdataview_componentforview(dv, view));
}

void jdataview_applytorows(t_jdataview *dv, symbol *msg, qlong percell, t_rowref *rows) {
    if (dv)
        apply(dv, msg, percell, rows);
}

void jdataview_applytoselectedrows(t_jdataview *dv, symbol *msg, qlong percell) {
    if (!dv)
        return;
    // The rows are fetched before any message goes out, so a client that changes the selection in
    // its method doesn't alter which rows are visited. The block is ours to free once apply is
    // done.
    t_rowref *rows = jdataview_getselectedrows(dv);
    apply(dv, msg, percell, rows);
    sysmem_freeptr(rows);
}

} // extern "C"
