/*
** patcherview/view/patcherview_newobject.cpp
** Inserting a new box for typing: the box dictionary, the
** controller's flags and the edit that begins on the new box.
*/
#include "patcherview/view/patcherview_newobject.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/jgraphics.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/scripting/patcher_scripting.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

patcherview *record(object *view) { return reinterpret_cast<patcherview *>(view); }

object *controller_of(object *view) {
    object *p = record(view)->v_patcher;
    return p ? jpatcher_get_controller(p) : nullptr;
}

} // namespace

object *patcherview_newobjectbox(object *view, double x, double y) {
    if (!view)
        return nullptr;
    qpt point = {x, y};
    PatcherComponent *canvas = record(view)->v_component;
    if (x == 0 && y == 0 && canvas) {
        const qrect r = canvas->getVisibleCanvasRect();
        point = {r.x + r.width / 2, r.y + r.height / 2};
    }
    return patcherview_inserttextobj_autocomplete(view, 0, nullptr, point, 0);
}

object *patcherview_inserttextobj_autocomplete(object *view, qlong hastext, atom *text, qpt point,
                                               qlong autocomplete) {
    symbol *initial = hastext && text ? atom_getsym(text) : gensym("");
    return patcherview_insertboxfortyping(view, gensym("newobj"), initial, point, autocomplete);
}

object *patcherview_insertboxfortyping(object *view, symbol *classname, symbol *initial, qpt point,
                                       qlong autocomplete) {
    object *c = view ? controller_of(view) : nullptr;
    PatcherComponent *canvas = view ? record(view)->v_component : nullptr;
    if (!c || !canvas || !classname)
        return nullptr;
    if (!initial)
        initial = gensym("");
    canvas->endEditBox();
    dictionary *d = dictionary_sprintf("@patching_position %.2f %.2f @orderfront 1", point.x, point.y);
    if (!d)
        return nullptr;
    // Appended rather than printed: a class name is never read as text.
    dictionary_appendsym(d, gensym("qorclass"), classname);
    jpatchercontroller_setkeepnewobjects(c, 1);
    patcherview_doinsert(view, d);
    object_free(d);
    object *patcher = record(view)->v_patcher;
    object *box = nullptr;
    qlong count = 0;
    atom *made = nullptr;
    if (jpatcher_getnewobjects(patcher, &count, &made) == 0 && count > 0) {
        auto *first = static_cast<object *>(atom_getobj(made));
        if (first && jbox_get_object(first)) {
            box = first;
            // A box without text to type stays as the controller left it.
            if (jbox_get_textfield(box)) {
                canvas->beginEditBox(box, const_cast<char *>(initial->name));
                if (autocomplete)
                    if (BoxComponent *bc = canvas->boxComponentFromBox(box))
                        bc->showAutocompletion();
            }
        }
    }
    if (made)
        sysmem_freeptr(made);
    jpatchercontroller_setkeepnewobjects(c, 0);
    jpatcher_endlognewobjects(patcher);
    return box;
}

void patcherview_doinsert(object *view, dictionary *box) {
    object *c = view ? controller_of(view) : nullptr;
    if (!c || !box)
        return;
    dictionary *outer = dictionary_new();
    if (!outer)
        return;
    // The outer dictionary only lends the box dictionary its key.
    dictionary_appenddictionary(outer, gensym("box"), reinterpret_cast<object *>(box));
    const bool mechanics = preferences_getlong("patchingmechanics") != 0;
    const bool shift = (jkeyboard_getcurrentmodifiers() & 2) != 0;
    const qlong flags = mechanics && !record(view)->v_presentation && shift ? 3161 : 2137;
    jpatchercontroller_setautoeditnextbox(c);
    jpatchercontroller_setpatcherview(c, view);
    atom a;
    atom_setobj(&a, outer);
    jpatchercontroller_newobjects(c, flags, 1, &a);
    jpatchercontroller_setpatcherview(c, nullptr);
    dictionary_chuckentry(outer, gensym("box"));
    object_free(outer);
}
