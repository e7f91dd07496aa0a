/*
** patcher/attributes/patcher_accessors.cpp
** The patcher accessors of the C API: each reads or sets one patcher
** attribute by name, so that the attribute's own getter and setter, with
** their checks and the "attr_modified" notice, stay the one road in.
*/
#include "patcher/attributes/value_internal.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <atomic>

namespace {

// Wraps patcher attributes in typed C functions. A typical wrapper turns a fixed name into a
// symbol and hands it to the object_attr calls, so callers need not know whether the value lives
// in a field, in a view or behind a getter. Two functions also go to the record directly: locking,
// which writes the flag to the record and its views, and the load-safe box lookup, which tries
// three sources in turn. A few small ones only compare symbols or count.
symbol *sym(const char *text) { return gensym(text); }

// Atomic, so that two threads asking at the same time get different numbers.
std::atomic<qlong> g_sendcontext{0};

} // namespace

extern "C" {

object *jpatcher_get_box(object *p) {
    return static_cast<object *>(object_attr_getobj(p, sym("box")));
}

char jpatcher_get_noedit(object *p) { return char(object_attr_getchar(p, sym("noedit"))); }

object *jpatcher_get_collective(object *p) {
    return static_cast<object *>(object_attr_getobj(p, sym("collective")));
}

qlong jpatcher_get_count(object *p) { return object_attr_getlong(p, sym("count")); }

// Answers the record's flag, which jpatcher_set_locked keeps; the views are not asked.
char jpatcher_get_locked(object *p) { return char(object_attr_getchar(p, sym("locked"))); }

// The attribute's setter stores nothing (its views own the locking), so
// the accessor is where locking changes: every view takes the flag, the
// record keeps it for the views to come, then the attribute is set for
// its notice.
qerr jpatcher_set_locked(object *p, char locked) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return QERR_GENERIC;
    // Reduced to 0 or 1 first, so that the record, the views and the attribute all receive the
    // same number.
    x->locked = locked ? 1 : 0;
    if (x->p_views)
        for (qlong i = 0, n = linklist_getsize(x->p_views); i < n; i++)
            object_attr_setchar(linklist_getindex(x->p_views, i), sym("locked"), x->locked);
    return object_attr_setchar(p, sym("locked"), x->locked);
}

// Test the result for non-zero: without a view the record holds -1 for on.
char jpatcher_get_presentation(object *p) {
    return char(object_attr_getchar(p, sym("presentation")));
}

// Ends in jpatcher_setpresentation, so it changes every view when there is one and the record
// otherwise.
qerr jpatcher_set_presentation(object *p, char presentation) {
    return object_attr_setchar(p, sym("presentation"), presentation);
}

object *jpatcher_get_firstobject(object *p) {
    return static_cast<object *>(object_attr_getobj(p, sym("firstobject")));
}

object *jpatcher_get_lastobject(object *p) {
    return static_cast<object *>(object_attr_getobj(p, sym("lastobject")));
}

object *jpatcher_get_firstline(object *p) {
    return static_cast<object *>(object_attr_getobj(p, sym("firstline")));
}

symbol *jpatcher_get_title(object *p) { return object_attr_getsym(p, sym("title")); }

qerr jpatcher_set_title(object *p, symbol *title) {
    return object_attr_setsym(p, sym("title"), title);
}

symbol *jpatcher_get_name(object *p) { return object_attr_getsym(p, sym("name")); }

symbol *jpatcher_get_filepath(object *p) { return object_attr_getsym(p, sym("filepath")); }

symbol *jpatcher_get_filename(object *p) { return object_attr_getsym(p, sym("filename")); }

char jpatcher_get_dirty(object *p) { return char(object_attr_getchar(p, sym("dirty"))); }

qerr jpatcher_set_dirty(object *p, char dirty) {
    return object_attr_setchar(p, sym("dirty"), dirty);
}

char jpatcher_get_bglocked(object *p) { return char(object_attr_getchar(p, sym("bglocked"))); }

// The patcher has two background colours; the plain name here stands for the locked one, and the
// editing colour has an accessor of its own.
qerr jpatcher_get_bgcolor(object *p, jrgba *color) {
    return object_attr_getcolor(p, sym("locked_bgcolor"), color);
}

qerr jpatcher_set_bgcolor(object *p, const jrgba *color) {
    return object_attr_setcolor(p, sym("locked_bgcolor"), color);
}

qerr jpatcher_get_editing_bgcolor(object *p, jrgba *color) {
    return object_attr_getcolor(p, sym("editing_bgcolor"), color);
}

qerr jpatcher_get_gridsize(object *p, double *x, double *y) {
    if (!p)
        return QERR_GENERIC;
    // Read into a local pair, so that a failure leaves both of the caller's numbers unchanged.
    double grid[2];
    if (qor::attr_read_doubles(p, sym("gridsize"), 2, grid) != QERR_NONE)
        return QERR_GENERIC;
    // Either pointer may be null when the caller wants just one component.
    if (x)
        *x = grid[0];
    if (y)
        *y = grid[1];
    return QERR_NONE;
}

// Success does not mean that both numbers were stored: the attribute's setter ignores a component
// of 1 or less and keeps the old one.
qerr jpatcher_set_gridsize(object *p, double x, double y) {
    if (!p)
        return QERR_GENERIC;
    const double grid[2] = {x, y};
    return qor::attr_write_doubles(p, sym("gridsize"), 2, grid);
}

object *jpatcher_get_controller(object *p) {
    return static_cast<object *>(object_attr_getobj(p, sym("controller")));
}

symbol *jpatcher_get_qorclass(object *p) { return object_attr_getsym(p, sym("qorclass")); }

symbol *jpatcher_get_parentclass(object *p) { return object_attr_getsym(p, sym("parentclass")); }

// The first view's rectangle while there is a view, else the stored default one;
// jpatcher_get_defrect answers the stored one in both cases.
qerr jpatcher_get_rect(object *p, qrect *rect) {
    return object_attr_get_rect(p, sym("rect"), rect);
}

qerr jpatcher_set_rect(object *p, const qrect *rect) {
    return object_attr_set_rect(p, sym("rect"), rect);
}

qerr jpatcher_get_defrect(object *p, qrect *rect) {
    return object_attr_get_rect(p, sym("defrect"), rect);
}

// The defrect attribute has no setter of its own, only the record's field, so this does not itself
// move an open view.
qerr jpatcher_set_defrect(object *p, const qrect *rect) {
    return object_attr_set_rect(p, sym("defrect"), rect);
}

symbol *jpatcher_get_default_fontname(object *p) {
    return object_attr_getsym(p, sym("fontname"));
}

// The attribute is a float64, so the size is narrowed to float here.
float jpatcher_get_default_fontsize(object *p) {
    return float(object_attr_getfloat(p, sym("fontsize")));
}

qlong jpatcher_get_default_fontface(object *p) { return object_attr_getlong(p, sym("fontface")); }

char jpatcher_get_imprint(object *p) { return char(object_attr_getchar(p, sym("imprint"))); }

qlong jpatcher_get_fileversion(object *p) {
    return qlong(object_attr_getchar(p, sym("fileversion")));
}

object *jpatcher_get_parentpatcher(object *p) {
    return static_cast<object *>(object_attr_getobj(p, sym("parentpatcher")));
}

object *jpatcher_get_box_loadsafe(object *p) {
    // The attribute comes first; the two sources after it serve while it is still empty.
    if (object *box = jpatcher_get_box(p))
        return box;
    void *stored = nullptr;
    // The pointer is tested as well as the result, so an entry that holds null falls through to
    // the last source.
    if (p && object_obex_lookup(p, sym("###box###"), &stored) == QERR_NONE && stored)
        return static_cast<object *>(stored);
    jpatcher *x = qor::patcher_record(p);
    // The parent box is handed out only while a load parent is set too and the box is still a
    // valid object.
    if (x && x->p_loadparent && x->p_loadparentbox && !object_isnogood(x->p_loadparentbox))
        return x->p_loadparentbox;
    return nullptr;
}

// Symbols are interned, so comparing pointers compares names. The class name must match exactly,
// and null answers 0.
qlong jpatcher_is_patcher(void *x) { return x && object_classname(x) == sym("jpatcher"); }

qlong jpatcher_is_box_namespace(object *p) {
    symbol *space = object_attr_getsym(p, sym("classnamespace"));
    // A patcher without a namespace symbol counts as one in the box namespace.
    return !space || space == sym("") || space == sym("box");
}

qlong jpatcher_get_currentfileversion(void) { return 1; }

// Counts before answering: the first call gives 1, the second 2.
qlong jpatcher_inc_qorsendcontext(void) { return ++g_sendcontext; }

} // extern "C"
