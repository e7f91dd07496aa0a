/*
** boxes/editing/jbox_drag.cpp
** A drag over a box: what the box offers by the drag's role, the
** highlight while the drag is over it, and the drop. In a locked view
** only the object may take a drag; unlocked, message and attribute names
** offer a message box joined to the box, a prototype name its prototype,
** a colour one action per colour attribute, and other roles ask the
** object.
*/
#include "boxes/editing/jbox_editing.h"

#include "boxes/base/box_record.h"
#include "core/objects/object_serial.h"
#include "patcher/prototypes/patcher_prototypes.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *s) { return gensym(s); }

using DragAnswer = qlong (*)(object *o, _jdrag *drag, object *view);

// The object that handles drops for the box: the held object, else the
// box itself.
object *drag_target(object *box) {
    object *o = jbox_get_object(box);
    return o ? o : box;
}

qlong ask(object *target, const char *message, _jdrag *drag, object *view) {
    method m = target ? zgetfn(target, sym(message)) : nullptr;
    if (!m)
        return 0;
    auto fn = reinterpret_cast<DragAnswer>(reinterpret_cast<void (*)()>(m));
    return fn(target, drag, view);
}

bool view_locked(object *box, object *view) {
    object *where = view ? view : jbox_get_patcher(box);
    return where && object_attr_getlong(where, sym("locked"));
}

bool has_attr(object *o, symbol *name) { return o && name && object_attr_get(o, name); }

// The label with its "%s" replaced by the text, never used as a format.
std::string labelled(const char *label, const char *text) {
    std::string out(str_tr(label));
    if (const size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, text ? text : "");
    if (out.size() > 2047)
        out.resize(2047);
    return out;
}

constexpr const char *kConnectLabel = "Connect a message box to this object";

qlong accept_names(object *box, object *target, _jdrag *drag) {
    qlong n = 0;
    atom *names = nullptr;
    jdrag_attribute_getnames(drag, &n, &names);
    std::vector<symbol *> list;
    for (qlong i = 0; i < n; i++)
        list.push_back(atom_getsym(names + i));
    if (names)
        sysmem_freeptr(names);
    if (list.empty())
        return 0;
    auto all_attrs_of = [&](object *o) {
        return std::all_of(list.begin(), list.end(), [&](symbol *s) { return has_attr(o, s); });
    };
    if (all_attrs_of(target) || (box != target && all_attrs_of(box))) {
        jdrag_add(drag, target, sym("drag_attr_connectmessage"), str_tr(kConnectLabel), nullptr);
        return 1;
    }
    // The first name neither holds as an attribute must be a method.
    for (symbol *s : list) {
        if (has_attr(target, s) || (box != target && has_attr(box, s)))
            continue;
        if (!zgetfn(target, s))
            return 0;
        jdrag_add(drag, target, sym("drag_connectmessage"), str_tr(kConnectLabel), nullptr);
        return 1;
    }
    return 0;
}

qlong accept_prototype(object *target, _jdrag *drag) {
    symbol *name = jdrag_getitemsymbol(drag, 0);
    if (!name || !prototype_getnamed(object_classname(target), name))
        return 0;
    jdrag_add(drag, target, sym("drag_applyprototype"),
              labelled("Apply the %s prototype to this object", name->name).c_str(), nullptr);
    return 1;
}

// The box's attribute names, the dragged colour's own label first.
std::vector<symbol *> colour_order(object *box, _jdrag *drag) {
    std::vector<symbol *> names;
    qlong n = 0;
    symbol **all = nullptr;
    if (object_attr_getnames(box, &n, &all) == 0 && all)
        names.assign(all, all + n);
    if (all)
        sysmem_freeptr(all);
    object *colour = jdrag_getobject(drag, 0);
    symbol *label = colour ? object_attr_getsym(colour, sym("label")) : nullptr;
    auto found = label && label->name[0] ? std::find(names.begin(), names.end(), label)
                                         : names.end();
    if (found != names.end())
        std::rotate(names.begin(), found, found + 1);
    else
        object_attr_setchar(drag, sym("forcemenu"), 1);
    return names;
}

qlong accept_colour(object *box, _jdrag *drag) {
    qlong added = 0;
    for (symbol *name : colour_order(box, drag)) {
        if (object_attr_attr_getsym(box, name, sym("style")) != sym("rgba") ||
            object_attr_attr_getlong(box, name, sym("invisible")) ||
            object_attr_attr_get(box, name, sym("alias")))
            continue;
        symbol *label = object_attr_attr_getsym(box, name, sym("label"));
        const char *shown = label && label->name[0] ? label->name : name->name;
        jdrag_add(drag, box, sym("drag_applycolor"), labelled("Set %s", str_tr(shown)).c_str(),
                  name);
        added++;
    }
    return added ? 1 : 0;
}

bool has_role(_jdrag *drag, const char *role) {
    return jdrag_matchdragrole(drag, sym(role), 0) != 0;
}

} // namespace

extern "C" {

qlong jbox_acceptsdrag(object *box, _jdrag *drag, object *view) {
    if (!box || !drag)
        return 0;
    object *target = drag_target(box);
    if (view_locked(box, view))
        return ask(target, "acceptsdrag_locked", drag, view);
    if (has_role(drag, "attribute") || has_role(drag, "message"))
        return accept_names(box, target, drag);
    if (has_role(drag, "prototype"))
        return accept_prototype(target, drag);
    if (has_role(drag, "color"))
        return accept_colour(box, drag);
    return ask(target, "acceptsdrag_unlocked", drag, view);
}

void jbox_dragenter(object *box, _jdrag *, object *) {
    if (!box)
        return;
    reinterpret_cast<jbox *>(box)->b_draghilite = 1;
    jbox_redraw(reinterpret_cast<jbox *>(box));
}

void jbox_dragexit(object *box, _jdrag *, object *) {
    if (!box)
        return;
    reinterpret_cast<jbox *>(box)->b_draghilite = 0;
    jbox_redraw(reinterpret_cast<jbox *>(box));
}

void jbox_dragmove(object *, _jdrag *, object *) {}

void jbox_dragdrop(object *box, _jdrag *drag, object *view, void *source, double x, double y) {
    if (!box || !drag)
        return;
    auto *b = reinterpret_cast<jbox *>(box);
    b->b_dropview = view;
    const uint64_t serial = qor::object_serial(box);
    jdrag_process_drop(drag, box, view, sym("dropaction"), source, x, y);
    // The action may have freed the box (a prototype replaces it).
    if (!serial || qor::object_byserial(serial) != box)
        return;
    b->b_draghilite = 0;
    jbox_redraw(b);
    b->b_dropview = nullptr;
}

} // extern "C"
