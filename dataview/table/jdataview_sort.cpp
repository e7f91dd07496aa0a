/*
** dataview/table/jdataview_sort.cpp
** Sorting a section's rows by a column (the client's comparison, the
** cell values or the cell texts), the pending sort column, deferred cell
** editing and the cell editor's commands.
**
** The sort record is one for the program: sorting is not reentrant.
*/
#include "dataview/table/jdataview_internal.h"

#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <strings.h>

namespace {

// Orders the rows of each section by one column and passes sort and cell editing requests on to
// the components. jdataview_sort fills this record and then sorts each section's index map; the
// comparisons receive just two rows, so they find the data view, column and direction here.
// jdataview_sortcolumn and jdataview_resort order no rows themselves but notify the components,
// while the cut, copy and paste commands go to the first component alone.
t_jdv_sortrec g_sort = {};

symbol *sym(const char *name) { return gensym(name); }

double value_of(t_rowref row) {
    atom value;
    // The atom is preset to 0, so a cell for which nothing is written counts as 0, as does one
    // whose argc comes back as 0.
    atom_setlong(&value, 0);
    qlong argc = 1;
    jdataview_getcellvalue(g_sort.dataview, g_sort.column->name, row, &argc, &value);
    return argc > 0 ? atom_getfloat(&value) : 0.0;
}

// Equal values answer "b first" ascending (the merge then swaps them) and
// "a first" descending.
qlong numeric(void *a, void *b) {
    const double va = value_of(a), vb = value_of(b);
    // With direction 1, a = 2 and b = 5 give 5 > 2, so the answer is 1 and a goes first; with
    // direction 0 the same pair answers 0.
    return g_sort.direction ? vb > va : vb <= va;
}

qlong text(void *a, void *b) {
    char ta[512], tb[512];
    jdataview_getcelltext(g_sort.dataview, g_sort.column->name, a, ta, sizeof ta);
    jdataview_getcelltext(g_sort.dataview, g_sort.column->name, b, tb, sizeof tb);
    const int order = strcasecmp(ta, tb);
    // Equal texts answer 1 in both directions, unlike equal numbers. Case is ignored, so "abc" and
    // "ABC" count as equal.
    return g_sort.direction ? order <= 0 : order >= 0;
}

void send_editcell(void *owner, symbol *, short argc, atom *argv) {
    auto *dv = static_cast<t_jdataview *>(owner);
    if (argc < 2)
        return;
    t_celldesc desc = {};
    // The name and row are turned into ids when the deferred call runs, not when the edit was
    // requested, so they match the table as it is then.
    desc.column = jdataview_colname2id(dv, atom_getsym(argv));
    desc.row = jdataview_row2id(dv, atom_getobj(argv + 1), &desc.section);
    qor::jdataview_notify(dv, sym("editcell"), &desc);
}

} // namespace

namespace qor {
t_jdv_sortrec *jdataview_sortrecord() { return &g_sort; }
} // namespace qor

extern "C" {

void jdataview_sort(t_jdataview *dv, symbol *colname, qlong direction) {
    t_jcolumn *c = dv ? jdataview_getnamedcolumn(dv, colname) : nullptr;
    if (!c || !c->sortable)
        return;
    // Must be complete before the loop, because value_of and text read it on every comparison. Any
    // non-zero direction becomes 1.
    g_sort = {c, static_cast<char>(direction ? 1 : 0), dv->client, dv};
    for (qlong i = 0; i < jdataview_numsections(dv); ++i) {
        t_jdataview_section *s = jdataview_getnthsection(dv, i);
        if (c->customsort) {
            method fn = dv->client ? my_object_getmethod(dv->client, c->customsort) : nullptr;
            if (!fn)
                continue;
            // Sent before the section is sorted, so the client can take the column and direction
            // from the record before its comparison is called. With overridesort set the message
            // is all that happens, and the order of the rows is left to the client.
            object_method(dv->client, sym("sortdata"), colname, &g_sort);
            if (!c->overridesort)
                indexmap_sort(s->rows,
                              reinterpret_cast<indexmap_cmp>(reinterpret_cast<void (*)()>(fn)));
        } else {
            indexmap_sort(s->rows, c->numeric ? numeric : text);
        }
    }
    c->sortdirection = direction ? 1 : 0;
}

void jdataview_sortcolumn(t_jdataview *dv, symbol *colname, qlong ascending) {
    t_jcolumn *c = dv ? jdataview_getnamedcolumn(dv, colname) : nullptr;
    if (!c)
        return;
    c->sortdirection = ascending ? 1 : 0;
    // With no component to hear the notice, the column is kept as pending instead.
    if (dv->components->empty())
        dv->pendingsortcolumn = c;
    else
        qor::jdataview_notify(dv, sym("sortcolumn"), c);
}

void jdataview_resort(t_jdataview *dv) {
    if (dv)
        qor::jdataview_notify(dv, sym("resort"), nullptr);
}

qlong jdataview_getsortcolumn(t_jdataview *dv) {
    qor::DataViewTarget *first = dv ? qor::jdataview_firstcomponent(dv) : nullptr;
    return first ? first->sortColumnId() : 0;
}

void jdataview_editcell(t_jdataview *dv, symbol *colname, t_rowref row) {
    if (!dv || !colname)
        return;
    atom argv[2];
    atom_setsym(argv, colname);
    atom_setobj(argv + 1, row);
    schedule_defer(dv, send_editcell, 300, sym("editcell"), 2, argv);
}

qlong jdataview_iscelltextselected(t_jdataview *dv, qlong editoronly) {
    qor::DataViewTarget *first = dv ? qor::jdataview_firstcomponent(dv) : nullptr;
    if (!first || !first->textEditorOpen())
        return 0;
    return editoronly ? 1 : first->editorHasSelectedText();
}

void jdataview_cellcut(t_jdataview *dv) {
    if (qor::DataViewTarget *first = dv ? qor::jdataview_firstcomponent(dv) : nullptr)
        first->cut();
}

void jdataview_cellcopy(t_jdataview *dv) {
    if (qor::DataViewTarget *first = dv ? qor::jdataview_firstcomponent(dv) : nullptr)
        first->copy();
}

void jdataview_cellpaste(t_jdataview *dv) {
    if (qor::DataViewTarget *first = dv ? qor::jdataview_firstcomponent(dv) : nullptr)
        first->paste();
}

} // extern "C"
