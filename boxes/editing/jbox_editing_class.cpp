/*
** boxes/editing/jbox_editing_class.cpp
** The context-menu, drag and drop messages every box class gets. A class
** that answers one of them itself before it becomes a box class keeps
** its own answer.
*/
#include "boxes/editing/jbox_editing.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/symbol.h"

namespace {

// The box component sends the context click as every mouse message:
// (view, point, modifiers).
qlong contextmenu_msg(object *box, object *view, qpt, qlong) {
    return jbox_boxcontextmenu(box, view) ? 1 : 0;
}

qlong acceptsdrag_msg(object *box, _jdrag *drag, object *view) {
    return jbox_acceptsdrag(box, drag, view);
}

// Drop points come as whole canvas units.
void dragdrop_msg(object *box, _jdrag *drag, object *view, void *source, qlong x, qlong y) {
    jbox_dragdrop(box, drag, view, source, double(x), double(y));
}

struct Row {
    const char *selector;
    method fn;
};

const Row g_rows[] = {
    {"boxcontextmenu", qor::as_method(contextmenu_msg)},
    {"acceptsdrag", qor::as_method(acceptsdrag_msg)},
    {"dragenter", qor::as_method(jbox_dragenter)},
    {"dragmove", qor::as_method(jbox_dragmove)},
    {"dragexit", qor::as_method(jbox_dragexit)},
    {"dragdrop", qor::as_method(dragdrop_msg)},
    {"drag_attr_connectmessage", qor::as_method(jbox_drag_attr_connectmessage)},
    {"drag_connectmessage", qor::as_method(jbox_drag_connectmessage)},
    {"drag_generic_connectmessage", qor::as_method(jbox_drag_generic_connectmessage)},
    {"drag_jbox_connect", qor::as_method(jbox_drag_jbox_connect)},
    {"drag_jbox_message", qor::as_method(jbox_drag_jbox_message)},
    {"drag_applyprototype", qor::as_method(jbox_drag_applyprototype)},
    {"drag_applycolor", qor::as_method(jbox_drag_applycolor)},
};

} // namespace

namespace qor {

void box_editing_methods(qorclass *c) {
    for (const Row &r : g_rows)
        if (class_method(c, gensym(r.selector)) == method_false)
            class_addmethod(c, r.fn, r.selector, ATOM_CANT, 0);
}

} // namespace qor
