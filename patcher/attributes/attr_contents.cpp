/*
** patcher/attributes/attr_contents.cpp
** The read-only attributes that report what a patcher holds and where it
** sits: box, view and line counts and ends, the enclosing patchers, class
** names, and the dirty state, which is derived and never stored.
*/
#include "patcher/attributes/attribute_internal.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"

using namespace qor;

namespace {

qlong list_size(linklist *list) { return list ? linklist_getsize(list) : 0; }

object *list_item(linklist *list, qlong index) {
    return list && index >= 0 ? static_cast<object *>(linklist_getindex(list, index)) : nullptr;
}

// Boxes whose background flag is on (background) or off.
qlong count_boxes(jpatcher *x, bool background) {
    qlong n = 0;
    symbol *flag = gensym("background");
    for (qlong i = 0, size = list_size(x->p_boxes); i < size; i++)
        if ((object_attr_getchar(list_item(x->p_boxes, i), flag) != 0) == background)
            n++;
    return n;
}

} // namespace

extern "C" {

qerr jpatcher_attrget_count(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    return attr_answer_long(argc, argv, x ? list_size(x->p_boxes) : 0);
}

qerr jpatcher_attrget_fgcount(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    return attr_answer_long(argc, argv, x ? count_boxes(x, false) : 0);
}

qerr jpatcher_attrget_bgcount(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    return attr_answer_long(argc, argv, x ? count_boxes(x, true) : 0);
}

qerr jpatcher_attrget_numviews(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    qlong n = 0;
    if (x)
        patcher_eachview(x, [&n](object *) { n++; });
    return attr_answer_long(argc, argv, n);
}

qerr jpatcher_attrget_numwindowviews(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    qlong n = 0;
    symbol *owns = gensym("viewownswindow");
    if (x)
        patcher_eachview(x, [&n, owns](object *view) {
            n += object_attr_getlong(view, owns) != 0;
        });
    return attr_answer_long(argc, argv, n);
}

qerr jpatcher_attrget_firstobject(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    return attr_answer_obj(argc, argv, x ? list_item(x->p_boxes, 0) : nullptr);
}

qerr jpatcher_attrget_lastobject(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    return attr_answer_obj(argc, argv, x ? list_item(x->p_boxes, list_size(x->p_boxes) - 1)
                                         : nullptr);
}

qerr jpatcher_attrget_firstline(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    return attr_answer_obj(argc, argv, x ? list_item(x->p_lines, 0) : nullptr);
}

qerr jpatcher_attrget_firstview(void *p, object *, qlong *argc, atom **argv) {
    return attr_answer_obj(argc, argv, jpatcher_get_firstview(static_cast<object *>(p)));
}

qerr jpatcher_attrget_parentpatcher(void *p, object *, qlong *argc, atom **argv) {
    return attr_answer_obj(argc, argv, jpatcher_getparentpatcher(static_cast<object *>(p)));
}

qerr jpatcher_attrget_toppatcher(void *p, object *, qlong *argc, atom **argv) {
    return attr_answer_obj(argc, argv, jpatcher_get_toppatcher(static_cast<object *>(p)));
}

qerr jpatcher_attrget_qorclass(void *p, object *, qlong *argc, atom **argv) {
    return attr_answer_sym(argc, argv, object_classname(p));
}

// The empty symbol at top level, so a caller never meets null.
qerr jpatcher_attrget_parentclass(void *p, object *, qlong *argc, atom **argv) {
    object *parent = jpatcher_getparentpatcher(static_cast<object *>(p));
    return attr_answer_sym(argc, argv, parent ? object_classname(parent) : gensym(""));
}

qerr jpatcher_attrget_dirty(void *p, object *, qlong *argc, atom **argv) {
    return attr_answer_long(argc, argv, jpatcher_getdirty(static_cast<object *>(p)));
}

// "locked" belongs to the views and "dirty" to the undo serials: a set
// reaches the attribute layer only for its "attr_modified" notice.
qerr jpatcher_attrset_storesnothing(void *, object *, qlong, atom *) { return QERR_NONE; }

} // extern "C"
