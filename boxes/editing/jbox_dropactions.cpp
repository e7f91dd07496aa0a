/*
** boxes/editing/jbox_dropactions.cpp
** What a drop onto a box does, once the user's action is chosen: a new
** message or attribute box at the drop joined to the box (one
** "insertobject" edit however many steps it takes), the dragged names
** sent to the box's object, a prototype applied or a colour set (each an
** undoable edit of the box).
*/
#include "boxes/editing/jbox_editing.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <string>

namespace {

symbol *sym(const char *s) { return gensym(s); }

object *controller_of(object *box) {
    object *p = jbox_get_patcher(box);
    return p ? jpatcher_get_controller(p) : nullptr;
}

// One "insertobject" edit with the view set on the controller; the
// controller's view is given back afterwards.
template <typename F> void inserting(object *box, object *view, F &&body) {
    object *c = controller_of(box);
    if (!c)
        return;
    jpatchercontroller *x = qor::controller_record(c);
    object *previous = x ? x->c_view : nullptr;
    jpatchercontroller_setpatcherview(c, view);
    qor::EditTransaction t(c, sym("insertobject"));
    body(c);
    t.end();
    jpatchercontroller_setpatcherview(c, previous);
}

void join(object *c, object *made, object *box) {
    if (made)
        jpatchercontroller_connectobjects(c, made, 0, box, 0, nullptr);
}

// The patcher makes the box from the drag ("drag_attr_attrui",
// "drag_message") and answers it.
void *patcher_made(object *box, const char *message, _jdrag *drag, qlong index, object *view) {
    inserting(box, view, [&](object *c) {
        auto *made = static_cast<object *>(object_method(jbox_get_patcher(box), sym(message), drag,
                                                         reinterpret_cast<void *>(index), view,
                                                         nullptr));
        join(c, made, box);
    });
    return nullptr;
}

object *message_from_drag(_jdrag *drag, object *view, symbol *selector, qlong argc, atom *argv,
                          qlong index) {
    return selector ? jdrag_createmessage(drag, view, selector, argc, argv, index) : nullptr;
}

object *held(object *box) {
    object *o = jbox_get_object(box);
    return o ? o : box;
}

// The dragged item's file name without folders and document suffix.
std::string prototype_name(const char *item) {
    std::string name(item ? item : "");
    if (const size_t slash = name.find_last_of("/:\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

extern "C" {

void *jbox_drag_attr_connectmessage(object *box, _jdrag *drag, qlong index, object *view,
                                    void *) {
    return box && drag ? patcher_made(box, "drag_attr_attrui", drag, index, view) : nullptr;
}

void *jbox_drag_connectmessage(object *box, _jdrag *drag, qlong index, object *view, void *) {
    return box && drag ? patcher_made(box, "drag_message", drag, index, view) : nullptr;
}

void *jbox_drag_generic_connectmessage(object *box, _jdrag *drag, qlong index, object *view,
                                       void *argument) {
    if (!box || !drag)
        return nullptr;
    inserting(box, view, [&](object *c) {
        join(c, message_from_drag(drag, view, static_cast<symbol *>(argument), 0, nullptr, index),
             box);
    });
    return nullptr;
}

void *jbox_drag_jbox_connect(object *box, _jdrag *drag, qlong, object *view, void *argument) {
    if (!box || !drag)
        return nullptr;
    auto *selector = static_cast<symbol *>(argument);
    inserting(box, view, [&](object *c) {
        for (qlong i = 0; i < jdrag_itemcount(drag); i++) {
            atom item;
            atom_setsym(&item, gensym(jdrag_getitemstring(drag, i, 0, nullptr)));
            join(c, message_from_drag(drag, view, selector, 1, &item, i), box);
        }
    });
    return nullptr;
}

void *jbox_drag_jbox_message(object *box, _jdrag *drag, qlong, object *, void *argument) {
    auto *selector = static_cast<symbol *>(argument);
    if (!box || !drag || !selector)
        return nullptr;
    object *o = held(box);
    for (qlong i = 0; i < jdrag_itemcount(drag); i++) {
        atom item;
        atom_setsym(&item, gensym(jdrag_getitemstring(drag, i, 0, nullptr)));
        object_method_typed(o, selector, 1, &item, nullptr);
    }
    return nullptr;
}

void *jbox_drag_applyprototype(object *box, _jdrag *drag, qlong index, object *, void *) {
    object *c = box && drag ? controller_of(box) : nullptr;
    if (!c)
        return nullptr;
    const std::string name = prototype_name(jdrag_getitemstring(drag, index, 0, nullptr));
    if (!name.empty())
        jpatchercontroller_applyboxprototype(c, box, gensym(name.c_str()), 0);
    return nullptr;
}

void *jbox_drag_applycolor(object *box, _jdrag *drag, qlong, object *, void *argument) {
    auto *attr = static_cast<symbol *>(argument);
    object *c = box && drag && attr ? controller_of(box) : nullptr;
    object *colour = c ? jdrag_getobject(drag, 0) : nullptr;
    if (!colour)
        return nullptr;
    double rgba[4] = {0, 0, 0, 1};
    if (object_attr_getdouble_array(colour, sym("color"), 4, rgba) < 3)
        return nullptr;
    atom target;
    atom_setobj(&target, box);
    jpatchercontroller_setcolorattr(c, 1, &target, attr, 0, rgba);
    return nullptr;
}

} // extern "C"
