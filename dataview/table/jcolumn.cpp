/*
** dataview/table/jcolumn.cpp
** Columns: ids from one program-wide counter, the stored order, the name
** and id tables, and property setters that tell the components only when
** a value changes. A deleted column is freed, and the sort record stops
** pointing at it.
*/
#include "dataview/table/jdataview_internal.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Makes, stores, finds and frees the columns of a data view. A stored column sits in three places
// at once, the ordered list and the tables by name and by id, and adding and deleting must keep
// the three in step. Property changes that components have to hear of pass through set_notify and
// tell, which send a named message; the remaining setters just store a value. Questions about what
// is on screen go to the view's first component, so their answers depend on whether one exists.
qorclass *g_class = nullptr;
std::once_flag g_once;
std::atomic<int32_t> g_nextid{1};

// The class's free method, so it runs from object_free on a failed add, on deletion and on
// jcolumn_release. The sort record is fetched without naming a data view, hence the test that it
// holds this very column before it is cleared.
void column_free(t_jcolumn *c) {
    t_jdv_sortrec *rec = qor::jdataview_sortrecord();
    if (rec->column == c)
        rec->column = nullptr;
}

void make_class() {
    g_class =
        class_new("jcolumn", nullptr, qor::as_method(column_free), sizeof(t_jcolumn), nullptr, 0);
    if (g_class)
        class_register(gensym("nobox"), g_class);
}

// The key is the number itself in pointer form, so id 7 becomes the pointer value 7. Nothing lies
// at that address, and the key must not be dereferenced.
void *id_key(qlong id) { return reinterpret_cast<void *>(static_cast<intptr_t>(id)); }

// Components hear first, through jdataview_notify; a visibility change then also goes out through
// object_notify. The test compares text because name is a C string here, not a symbol. A column
// without a data view tells nobody.
void tell(t_jcolumn *c, const char *name) {
    if (!c->dataview)
        return;
    qor::jdataview_notify(c->dataview, gensym(name), c);
    // A client that keeps the column layout hears a column shown or
    // hidden, whoever did it.
    if (std::strcmp(name, "visibilitychanged") == 0)
        object_notify(c->dataview, gensym(name), c);
}

// The value is stored before the message goes out, so a component that reads the column while
// handling it gets the new value. Setting a width of 80 on a column already 80 wide returns early
// and sends nothing.
template <class T> void set_notify(t_jcolumn *c, T &field, T value, const char *name) {
    if (!c || field == value)
        return;
    field = value;
    tell(c, name);
}

t_jcolumn *add(t_jdataview *dv, symbol *name, symbol *before, bool hidden) {
    if (!dv || !name)
        return nullptr;
    auto *c = static_cast<t_jcolumn *>(object_alloc(g_class));
    if (!c)
        return nullptr;
    c->name = name;
    c->dataview = dv;
    // The counter is atomic, so adds on two threads draw different ids. It starts at 1, which
    // leaves 0 and the negative numbers free to mean "no column" in the look-ups below.
    c->id = g_nextid++;
    c->width = 50;
    c->maxwidth = 100;
    c->minwidth = 50;
    c->label = gensym("");
    c->sortable = 1;
    c->sortdirection = 1;
    c->draggable = 1;
    c->insertbefore = before;
    // When `before` names no column of this view, next is null and the new column goes to the end
    // of the list; insertbefore still keeps the name that was asked for.
    t_jcolumn *next = before ? jdataview_getnamedcolumn(dv, before) : nullptr;
    const bool placed = next ? linklist_insertbeforeobjptr(dv->columns, c, next) != nullptr
                             : linklist_append(dv->columns, c) >= 0;
    if (!placed || hashtab_store(dv->columnsbyname, name, c) != QERR_NONE ||
        hashtab_store(dv->columnsbyid, id_key(c->id), c) != QERR_NONE) {
        // The add may have failed at any of the three stores, so the undo covers all of them. The
        // chuck calls take the column out without freeing it, which leaves object_free as the one
        // release.
        linklist_chuckobject(dv->columns, c);
        hashtab_chuckkey(dv->columnsbyname, name);
        hashtab_chuckkey(dv->columnsbyid, id_key(c->id));
        object_free(c);
        return nullptr;
    }
    // The flag is set directly, before the message, so that a component building the column finds
    // it already hidden and no separate visibilitychanged is sent.
    if (hidden) {
        c->hidden = 1;
        tell(c, "columnadded_hidden");
    } else {
        tell(c, "columnadded");
    }
    dv->columncount++;
    return c;
}

} // namespace

namespace qor {

void jcolumn_initclass() { std::call_once(g_once, make_class); }

// Frees the column and nothing more: it stays in whatever list or table still holds it, so the
// caller must have taken it out or be tearing those down.
void jcolumn_release(t_jcolumn *column) { object_free(column); }

// The vector is a copy of the stored order, so a caller can walk it while columns move. The
// pointers are not owned, and one goes stale if its column is deleted during the walk.
std::vector<t_jcolumn *> jdataview_columns(t_jdataview *dv) {
    std::vector<t_jcolumn *> out;
    for (qlong i = 0; i < linklist_getsize(dv->columns); ++i)
        out.push_back(static_cast<t_jcolumn *>(linklist_getindex(dv->columns, i)));
    return out;
}

} // namespace qor

extern "C" {

t_jcolumn *jdataview_addcolumn(t_jdataview *dv, symbol *name, symbol *before) {
    return add(dv, name, before, false);
}

t_jcolumn *jdataview_addcolumn_hidden(t_jdataview *dv, symbol *name, symbol *before) {
    return add(dv, name, before, true);
}

void jdataview_deletecolumn(t_jdataview *dv, t_jcolumn *column) {
    if (!dv || !column || column->dataview != dv || linklist_objptr2index(dv->columns, column) < 0)
        return;
    // Components are told while the column is still stored and alive, so they can look it up by
    // name or id as they drop it. After this call it leaves the list and both tables.
    qor::jdataview_notify(dv, gensym("columndeleted"), column);
    linklist_chuckobject(dv->columns, column);
    dv->columncount--;
    hashtab_chuckkey(dv->columnsbyname, column->name);
    hashtab_chuckkey(dv->columnsbyid, id_key(column->id));
    // The view keeps plain pointers to columns with special roles. Those that name this column are
    // cleared before it is freed; jdataview_patchervis, for one, would otherwise hand a freed
    // pending sort column to a new component.
    if (dv->searchcolumn == column)
        dv->searchcolumn = nullptr;
    if (dv->returnkeycolumn == column)
        dv->returnkeycolumn = nullptr;
    if (dv->pendingsortcolumn == column)
        dv->pendingsortcolumn = nullptr;
    object_free(column);
}

// Unlike jdataview_deletecolumn, which ignores a column it doesn't hold, this reports an unknown
// name as an error on the data view.
void jdataview_colname_delete(t_jdataview *dv, symbol *name) {
    if (!dv || !name)
        return;
    t_jcolumn *c = jdataview_getnamedcolumn(dv, name);
    if (!c) {
        object_error(&dv->ob, "jdataview: no column %s to delete", name->name);
        return;
    }
    jdataview_deletecolumn(dv, c);
}

void jdataview_movecolumn(t_jdataview *dv, t_jcolumn *column, qlong index) {
    if (!dv || !column || linklist_objptr2index(dv->columns, column) < 0)
        return;
    auto *at = static_cast<t_jcolumn *>(linklist_getindex(dv->columns, index));
    column->insertbefore = at ? at->name : nullptr;
    linklist_chuckobject(dv->columns, column);
    // The range is checked after the column has left the list, so the size is one less than
    // before. With A, B, C stored, moving A to 3 finds a size of 2 and puts it at 2, the end; a
    // negative index also means the end.
    if (index < 0 || index > linklist_getsize(dv->columns))
        index = linklist_getsize(dv->columns);
    linklist_insertindex(dv->columns, column, index);
    qor::jdataview_notify(dv, gensym("columnmoved"), column);
}

t_jcolumn *jdataview_getnamedcolumn(t_jdataview *dv, symbol *name) {
    void *c = nullptr;
    if (!dv || !name || hashtab_lookup(dv->columnsbyname, name, &c) != QERR_NONE)
        return nullptr;
    return static_cast<t_jcolumn *>(c);
}

// Ids of zero or less are turned away before the look-up, so a "none" answer from a header can be
// passed straight in.
t_jcolumn *jdataview_id2column(t_jdataview *dv, qlong id) {
    void *c = nullptr;
    if (!dv || id <= 0 || hashtab_lookup(dv->columnsbyid, id_key(id), &c) != QERR_NONE)
        return nullptr;
    return static_cast<t_jcolumn *>(c);
}

symbol *jdataview_id2colname(t_jdataview *dv, qlong id) {
    t_jcolumn *c = jdataview_id2column(dv, id);
    return c ? c->name : nullptr;
}

// An unknown name gives -1, while jcolumn_getid answers 0 for a null column; a caller testing for
// failure has to allow for both.
qlong jdataview_colname2id(t_jdataview *dv, symbol *name) {
    t_jcolumn *c = jdataview_getnamedcolumn(dv, name);
    return c ? c->id : -1;
}

qlong jdataview_colname2index(t_jdataview *dv, symbol *name) {
    t_jcolumn *c = jdataview_getnamedcolumn(dv, name);
    return c ? linklist_objptr2index(dv->columns, c) : -1;
}

// n counts columns as the first component's header has them, which may differ from the stored
// order. With no component, or when the header's id matches no column, n is taken as an index into
// the stored list.
t_jcolumn *jdataview_getnthcolumn(t_jdataview *dv, qlong n) {
    if (!dv)
        return nullptr;
    if (qor::DataViewTarget *first = qor::jdataview_firstcomponent(dv))
        if (t_jcolumn *c = jdataview_id2column(dv, first->headerColumnId(n)))
            return c;
    return n >= 0 ? static_cast<t_jcolumn *>(linklist_getindex(dv->columns, n)) : nullptr;
}

qlong jdataview_column2visibleindex(t_jdataview *dv, t_jcolumn *column) {
    qor::DataViewTarget *first = dv && column ? qor::jdataview_firstcomponent(dv) : nullptr;
    return first ? first->visibleIndexOf(column->id) : -1;
}

qlong jdataview_getnumcolumns(t_jdataview *dv) { return dv ? dv->columncount : 0; }

// Kept for plug-ins that call them: visibility goes through jcolumn_setvisible.
void jdataview_colname_setvisible(t_jdataview *, symbol *, qlong) {}
qlong jdataview_colname_getvisible(t_jdataview *, symbol *) { return 1; }

// A hidden column is written as 0, the value restore reads as "hide". Without a component the
// caller receives an empty dictionary; if none can be made, *out is left as it was.
void jdataview_savecolumnwidths(t_jdataview *dv, dictionary **out) {
    if (!dv || !out)
        return;
    dictionary *d = dictionary_new();
    if (!d)
        return;
    if (qor::DataViewTarget *first = qor::jdataview_firstcomponent(dv)) {
        for (qlong n = 0; n < first->headerColumnCount(); ++n)
            if (t_jcolumn *c = jdataview_id2column(dv, first->headerColumnId(n)))
                dictionary_appendlong(d, c->name, c->hidden ? 0 : first->shownWidth(c));
    }
    *out = d;
}

void jdataview_restorecolumnwidths(t_jdataview *dv, dictionary *widths) {
    if (!dv || !widths)
        return;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(widths, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; ++i) {
        t_jcolumn *c = jdataview_getnamedcolumn(dv, keys[i]);
        // Names saved for columns this view doesn't have are skipped, and columns absent from the
        // dictionary keep their state.
        if (!c)
            continue;
        qlong width = 0;
        dictionary_getlong(widths, keys[i], &width);
        // Hiding leaves the stored width alone, so the column still has its old width when shown
        // again. Other values show the column first and then set its width; the order of columns
        // is not restored.
        if (width == 0) {
            jcolumn_setvisible(c, 0);
        } else {
            jcolumn_setvisible(c, 1);
            jcolumn_setwidth(c, width);
        }
    }
    // The loop skips with continue and doesn't return, so the key array is released on each path
    // that obtained it.
    dictionary_freekeys(widths, count, keys);
}

symbol *jcolumn_getname(t_jcolumn *column) { return column ? column->name : nullptr; }
qlong jcolumn_getid(t_jcolumn *column) { return column ? column->id : 0; }

// Sends a message of the caller's choosing with the column as its data, whether or not a value
// changed. It can announce a change made with one of the silent setters below.
void jcolumn_update(t_jcolumn *column, symbol *name) {
    if (column && name && column->dataview)
        qor::jdataview_notify(column->dataview, name, column);
}

// Labels are compared as symbol pointers, not by their text.
void jcolumn_setlabel(t_jcolumn *c, symbol *label) {
    set_notify(c, c->label, label, "columnnamechanged");
}
symbol *jcolumn_getlabel(t_jcolumn *c) { return c ? c->label : nullptr; }
void jcolumn_setwidth(t_jcolumn *c, qlong w) { set_notify(c, c->width, w, "columnwidthchanged"); }
qlong jcolumn_getwidth(t_jcolumn *c) { return c ? static_cast<int32_t>(c->width) : 0; }
// Both width limits send the same message, so its receiver can't tell from the name which of the
// two changed.
void jcolumn_setmaxwidth(t_jcolumn *c, qlong w) {
    set_notify(c, c->maxwidth, w, "columnminmaxchanged");
}
qlong jcolumn_getmaxwidth(t_jcolumn *c) { return c ? c->maxwidth : 0; }
void jcolumn_setminwidth(t_jcolumn *c, qlong w) {
    set_notify(c, c->minwidth, w, "columnminmaxchanged");
}
qlong jcolumn_getminwidth(t_jcolumn *c) { return c ? c->minwidth : 0; }
// The field holds the opposite of the argument: visible 1 stores hidden 0. The explicit char is
// needed because the int from the conditional would clash with the char field when T is deduced.
void jcolumn_setvisible(t_jcolumn *c, qlong visible) {
    set_notify<char>(c, c->hidden, visible ? 0 : 1, "visibilitychanged");
}
qlong jcolumn_getvisible(t_jcolumn *c) { return c && !c->hidden; }
void jcolumn_setsortable(t_jcolumn *c, qlong f) {
    set_notify<char>(c, c->sortable, f ? 1 : 0, "sortablechanged");
}
char jcolumn_getsortable(t_jcolumn *c) { return c ? c->sortable : 0; }
void jcolumn_setdraggable(t_jcolumn *c, qlong f) {
    set_notify<char>(c, c->draggable, f ? 1 : 0, "draggablechanged");
}
char jcolumn_getdraggable(t_jcolumn *c) { return c ? c->draggable : 0; }
void jcolumn_sethideable(t_jcolumn *c, qlong f) {
    set_notify<char>(c, c->hideable, f ? 1 : 0, "hideablechanged");
}
char jcolumn_gethideable(t_jcolumn *c) { return c ? c->hideable : 0; }

// Makes setters that store without telling components. The convert expression is pasted into the
// body and refers to the setter's own parameter v, so that name can't change alone. The first use
// below becomes jcolumn_setautosize, where a v of 5 is stored as 1.
#define QOR_COLUMN_FIELD(setter, getter, type, field, convert)                                     \
    void jcolumn_##setter(t_jcolumn *c, type v) {                                                  \
        if (c)                                                                                     \
            c->field = convert;                                                                    \
    }

QOR_COLUMN_FIELD(setautosize, , qlong, autosize, v ? 1 : 0)
QOR_COLUMN_FIELD(setnumeric, , qlong, numeric, v ? 1 : 0)
QOR_COLUMN_FIELD(setinitiallysorted, , qlong, initiallysorted, v)
QOR_COLUMN_FIELD(setcustomsort, , symbol *, customsort, v)
QOR_COLUMN_FIELD(setoverridesort, , char, overridesort, v)
QOR_COLUMN_FIELD(setcustompaint, , symbol *, custompaint, v)
QOR_COLUMN_FIELD(setrowcomponentmsg, , symbol *, rowcomponentmsg, v)
QOR_COLUMN_FIELD(setindentspacing, , double, indentspacing, v)
QOR_COLUMN_FIELD(setcellcluemsg, , symbol *, cellcluemsg, v)
QOR_COLUMN_FIELD(setcelltextcolormsg, , symbol *, textcolormsg, v)
QOR_COLUMN_FIELD(setcelltextstylemsg, , symbol *, textstylemsg, v)
QOR_COLUMN_FIELD(setcellclickmsg, , symbol *, clickmsg, v)
QOR_COLUMN_FIELD(setreference, , void *, reference, v)
QOR_COLUMN_FIELD(setshowinfobutton, , char, showinfobutton, v)
#undef QOR_COLUMN_FIELD

char jcolumn_getautosize(t_jcolumn *c) { return c ? c->autosize : 0; }
char jcolumn_getnumeric(t_jcolumn *c) { return c ? c->numeric : 0; }
qlong jcolumn_getinitiallysorted(t_jcolumn *c) { return c ? c->initiallysorted : 0; }
// A null column answers 1, the same direction add gives a new column.
qlong jcolumn_getsortdirection(t_jcolumn *c) { return c ? c->sortdirection : 1; }
symbol *jcolumn_getcustompaint(t_jcolumn *c) { return c ? c->custompaint : nullptr; }
symbol *jcolumn_getrowcomponentmsg(t_jcolumn *c) { return c ? c->rowcomponentmsg : nullptr; }
symbol *jcolumn_getcellclickmsg(t_jcolumn *c) { return c ? c->clickmsg : nullptr; }
void *jcolumn_getreference(t_jcolumn *c) { return c ? c->reference : nullptr; }
char jcolumn_getshowinfobutton(t_jcolumn *c) { return c ? c->showinfobutton : 0; }
symbol *jcolumn_getinsertbefore(t_jcolumn *c) { return c ? c->insertbefore : nullptr; }
symbol *jcolumn_getcomponent(t_jcolumn *c) { return c ? c->valuemsg : nullptr; }

void jcolumn_setvaluemsg(t_jcolumn *c, symbol *msg, symbol *beginmsg, symbol *endmsg) {
    if (!c)
        return;
    c->valuemsg = msg;
    c->beginchangemsg = beginmsg;
    c->endchangemsg = endmsg;
}

// Shares valuemsg with jcolumn_setvaluemsg, so the later of the two calls wins. A null message
// undoes the checkbox and also clears numeric, even if jcolumn_setnumeric had set it.
void jcolumn_setcheckbox(t_jcolumn *c, symbol *msg) {
    if (!c)
        return;
    c->valuemsg = msg;
    c->componentkind = msg ? 1 : 0;
    c->numeric = msg ? 1 : 0;
}

} // extern "C"
