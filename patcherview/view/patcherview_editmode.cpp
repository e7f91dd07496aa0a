/*
** patcherview/view/patcherview_editmode.cpp
** The view command "edit": it locks an unlocked view and unlocks a locked
** one, and its check mark shows the view open for editing. A text being
** typed into a box is taken into the box before the view locks. A view
** that may not be edited (its patcher's "noedit", a view outside a
** document window such as the console's) stays as it is.
*/
#include "patcherview/view/patcherview_commands.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"

#include "runtime/application/interface/interface_hooks.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/symbol.h"

namespace {

symbol *sym(const char *name) { return gensym(name); }
patcherview *record(void *view) { return static_cast<patcherview *>(view); }

void show_state(symbol *name, bool editing) {
    if (auto set = qor::interface_hooks().jmenu_command_setstate)
        set(name, editing ? 1 : 0);
}

// The item's own argument (its id) says nothing of the lock wanted: the
// view's lock now decides.
qlong toggle(void *v, symbol *name, void *, void *, void *) {
    patcherview *x = record(v);
    if (!patcherview_canedit(&x->v_ob))
        return 0;
    const bool lock = !x->v_locked;
    if (lock && x->v_component)
        x->v_component->endEditBox();
    object_attr_setchar(&x->v_ob, sym("locked"), lock ? 1 : 0);
    show_state(name, !x->v_locked);
    return 0;
}

qlong enable(object *view, symbol *name) {
    show_state(name, !record(view)->v_locked);
    return patcherview_canedit(view);
}

} // namespace

namespace qor {

void patcherview_editmode_initclass(qorclass *c) {
    patcherview_addcommand(c, as_method(toggle), as_method(enable), "edit", 0);
}

} // namespace qor
