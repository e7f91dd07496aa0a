/*
** patcherview/view/patcherview_newobject.cpp
** Inserting a new box for typing: the box dictionary, the
** controller's flags and the edit that begins on the new box; and the
** box a palette asks for, centred in what the view shows.
*/
#include "patcherview/view/patcherview_newobject.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/jgraphics.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/scripting/patcher_scripting.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

patcherview *record(object *view) { return reinterpret_cast<patcherview *>(view); }

object *controller_of(object *view) {
    object *p = record(view)->v_patcher;
    return p ? jpatcher_get_controller(p) : nullptr;
}

// The box dictionary of a box class of the patcher's namespace; null for
// any other name.
dictionary *box_of_class(object *view, symbol *classname) {
    object *p = record(view)->v_patcher;
    symbol *ns = p ? object_attr_getsym(p, gensym("classnamespace")) : nullptr;
    if (!ns || !ns->name[0])
        ns = gensym("box");
    if (!class_findbyname_casefree(ns, classname))
        return nullptr;
    dictionary *d = dictionary_new();
    // Appended rather than printed: a class name is never read as text.
    if (d)
        dictionary_appendsym(d, gensym("qorclass"), classname);
    return d;
}

// "insertincenter" (class): a new box of the class whose middle is the
// middle of the visible canvas, however the view is scrolled or zoomed.
// The box's size is known only once it is made, so it is placed after;
// making and placing are one undo step. A locked view goes to editing
// first, as the box is there to be worked on; a box with text opens for
// typing, as a new box does.
void *insertincenter(object *view, symbol *classname) {
    patcherview *v = record(view);
    object *c = controller_of(view);
    PatcherComponent *canvas = v->v_component;
    if (!c || !canvas || !classname || !classname->name[0])
        return nullptr;
    dictionary *d = box_of_class(view, classname);
    if (!d) {
        object_error(view, "insertincenter: no box class \"%s\"", classname->name);
        return nullptr;
    }
    if (v->v_locked) {
        if (!patcherview_canedit(view)) {
            object_free(d);
            return nullptr;
        }
        object_attr_setchar(view, gensym("locked"), 0);
    }
    qrect shown{0, 0, 0, 0};
    qor::patcherview_getvisiblecanvasrect(v, &shown);
    const qpt middle{shown.x + shown.width / 2, shown.y + shown.height / 2};
    atom at[2];
    atom_setfloat(at, middle.x);
    atom_setfloat(at + 1, middle.y);
    dictionary_appendatoms(d, gensym("patching_position"), 2, at);
    dictionary_appendlong(d, gensym("orderfront"), 1);
    canvas->endEditBox();
    jpatchercontroller_begintransaction_localized(c, gensym("insertobject"));
    jpatchercontroller_setkeepnewobjects(c, 1);
    patcherview_doinsert(view, d);
    object_free(d);
    object *patcher = v->v_patcher;
    object *box = nullptr;
    qlong count = 0;
    atom *made = nullptr;
    if (jpatcher_getnewobjects(patcher, &count, &made) == 0 && count > 0) {
        auto *first = static_cast<object *>(atom_getobj(made));
        if (first && jbox_get_object(first))
            box = first;
    }
    if (made)
        sysmem_freeptr(made);
    jpatchercontroller_setkeepnewobjects(c, 0);
    jpatcher_endlognewobjects(patcher);
    if (box) {
        qrect r{};
        jbox_get_rect_for_view(box, view, &r);
        r.x = middle.x - r.width / 2;
        r.y = middle.y - r.height / 2;
        atom b;
        atom_setobj(&b, box);
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_setboxrect(c, SETBOXRECT_RECORDOLD, &b,
                                      gensym(v->v_presentation ? "presentation_rect" : "patching_rect"), &r);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    jpatchercontroller_endtransaction(c);
    if (box && jbox_get_textfield(box))
        canvas->beginEditBox(box, const_cast<char *>(""));
    return box;
}

} // namespace

void patcherview_newobject_initclass(qorclass *c) {
    class_addmethod(c, qor::as_method(insertincenter), "insertincenter", ATOM_SYM, 0);
}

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
