/*
** patcher/document/patcher_vis.cpp
** Showing a patcher: a view is made when none owns a window, the messages
** queued for the showing run, the views may move back onto the display,
** and the patcher announces "vis". Before its first view, boxes made
** from legacy text are brought up to date; a window made for a patcher
** that names no toolbars shows the editor's.
*/
#include "patcher/document/patcher_vis.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/recovery/patcher_recovery.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <vector>

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

object *first_view(jpatcher *x) {
    return x->p_views && linklist_getsize(x->p_views) > 0
               ? static_cast<object *>(linklist_getindex(x->p_views, 0))
               : nullptr;
}

bool owns_window(object *view) {
    return object_attr_get(view, sym("viewownswindow")) &&
           object_attr_getlong(view, sym("viewownswindow")) != 0;
}

object *make_view(jpatcher *x, object *owner) {
    PatchersHooks &h = patchers_hooks();
    return h.view_new ? h.view_new(&x->p_ob, owner) : nullptr;
}

// A pending message: an invocation answers "invoke"; until invocations
// exist a message is kept as [selector, arguments...] for the patcher.
void run_pending(jpatcher *x, object *item) {
    if (object_classname(item) == sym("atomarray")) {
        qlong n = 0;
        atom *v = nullptr;
        atomarray_getatoms(reinterpret_cast<atomarray *>(item), &n, &v);
        if (n > 0 && v[0].a_type == ATOM_SYM)
            typedmess(&x->p_ob, v[0].a_w.w_sym, n - 1, v + 1);
    } else if (object_getmethod(item, sym("invoke"))) {
        object_method(item, sym("invoke"));
    }
}

// A document's window shows the editor's toolbars unless the patcher
// names others or none may edit it: a patcher the program generates for a
// window of its own names its toolbars, or has none and is not editable.
void choose_editor_toolbars(jpatcher *x) {
    if (x->p_noedit || (x->toolbarid && x->toolbarid->name[0]))
        return;
    object_attr_setsym(&x->p_ob, sym("toolbarid"), sym("patchereditor"));
}

bool has_frame(object *view) {
    if (!object_getmethod(view, sym("getframecomponent_nosearch")))
        return false;
    return object_method(view, sym("getframecomponent_nosearch")) != nullptr;
}

} // namespace

extern "C" {

object *jpatcher_vis_imp(object *p, qlong move) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return nullptr;
    bool windowed = false;
    for (object *view : qor::patcher_views(x))
        windowed = windowed || owns_window(view);
    if (!windowed) {
        if (!first_view(x))
            jpatcher_update_boxes_before_vis(p);
        choose_editor_toolbars(x);
        make_view(x, nullptr);
    }
    if (linklist *pending = x->p_pendingvis) {
        x->p_pendingvis = nullptr;
        for (linklist_element *e = pending->l_head; e; e = e->next)
            if (e->item)
                run_pending(x, static_cast<object *>(e->item));
        object_free(pending);
    }
    if (move)
        for (object *view : qor::patcher_views(x))
            if (object_getmethod(view, sym("moveifoffdisplay")))
                object_method(view, sym("moveifoffdisplay"));
    jpatcher_patchernotify(p, sym("vis"));
    qor::recovery_join_workspace(p);
    return first_view(x);
}

object *jpatcher_vis(object *p) { return jpatcher_vis_imp(p, 1); }

object *jpatcher_ownervis(object *p, object *owner) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return nullptr;
    if (object *view = first_view(x)) {
        atom a;
        atom_setobj(&a, owner);
        object_attr_setvalueof(view, sym("owner"), 1, &a);
    } else {
        make_view(x, owner);
    }
    return jpatcher_vis_imp(p, 1);
}

object *jpatcher_getview(object *p, qlong flags) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return nullptr;
    for (object *view : qor::patcher_views(x))
        if ((!(flags & 1) || object_attr_getlong(view, sym("visible"))) &&
            (!(flags & 2) || has_frame(view)))
            return view;
    object *parent = flags & 4 ? jpatcher_getparentpatcher(p) : nullptr;
    return parent ? jpatcher_getview(parent, flags) : nullptr;
}

qlong jpatcher_canbevisible(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return 0;
    object *view = first_view(x);
    if (!view || x->showrootpatcherontab)
        return view || jpatcher_getparentpatcher(p) ? 1 : 0;
    return view_is_root(view) ? 0 : 1;
}

void jpatcher_appendvismessage(object *p, symbol *s, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    if (!x || !s)
        return;
    if (!x->p_pendingvis && !(x->p_pendingvis = linklist_new()))
        return;
    atom head;
    atom_setsym(&head, s);
    atomarray *message = atomarray_new(1, &head);
    if (!message)
        return;
    if (argc > 0 && argv)
        atomarray_appendatoms(message, argc, argv);
    linklist_append(x->p_pendingvis, message);
}

void jpatcher_update_boxes_before_vis(object *p) {
    jpatcher *x = patcher_record(p);
    if (x)
        each_box(x, jpatcher_update_box_before_vis);
}

void jpatcher_update_box_before_vis(object *box) {
    if (auto update = patchers_hooks().box_update_before_vis; box && update)
        update(box);
}

void jpatcher_vis_initclass(qorclass *c) {
    auto as_method = [](auto *fn) {
        return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
    };
    class_addmethod(c, as_method(jpatcher_vis), "vis", 0);
    class_addmethod(c, as_method(jpatcher_ownervis), "ownervis", ATOM_CANT, 0);
}

} // extern "C"
