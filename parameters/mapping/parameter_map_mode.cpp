/*
** parameters/mapping/parameter_map_mode.cpp
** A patcher's mapping mode (the type being mapped, told to every view of
** the patcher and its subpatchers in that type's colour), the learning
** focus those views keep, and the refresh that the table's edits request:
** once per burst, on the main thread, the window's rows and the focus
** box's drawing.
*/
#include "parameters/mapping/mapping_hooks.h"
#include "parameters/mapping/parameter_map_record.h"

#include "parameters/api/parameter_api.h"
#include "patcher/patchers/patcher_object.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/jgraphics.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

namespace qor::mapping {

namespace {

// Carries one message through the single argument that the patcher traversal hands its callback.
// The argument array is borrowed from the caller and has to stay alive until the traversal
// returns.
struct ViewMessage {
    symbol *message;
    long argc;
    void **argv;
};

void *tell_patcher_views(object *patcher, void *arg) {
    auto *m = static_cast<ViewMessage *>(arg);
    void **a = m->argv;
    for (object *view = jpatcher_get_firstview(patcher); view; view = patcherview_get_nextview(view))
        switch (m->argc) {
        case 0:
            object_method(view, m->message);
            break;
        case 1:
            object_method(view, m->message, a[0]);
            break;
        // Every count other than 0 or 1 lands here and reads three entries, so the array behind
        // such a message must hold three; "mappingenabled" passes exactly that.
        default:
            object_method(view, m->message, a[0], a[1], a[2]);
        }
    return nullptr;
}

// Only the first view of a patcher is asked, and a patcher without a view answers null.
void *ask_learning_box(object *patcher, void *) {
    object *view = jpatcher_get_firstview(patcher);
    return view ? object_method(view, gensym("getlearningfocusbox")) : nullptr;
}

// Turning mapping on needs a registered type, or -1 comes back and nothing changes. Turning it off
// needs none and forgets the mapped type.
qerr enablemapping(parameter_map *x, symbol *srctype, bool on) {
    parameter_map_source *source = source_of(srctype);
    if (on && !source)
        return -1;
    x->mapping_enabled = on ? 1 : 0;
    x->mapping_srctype = on ? srctype : nullptr;
    if (on && srctype == syms().midi)
        if (auto open = mapping_hooks().openports)
            open();
    // Red stands in whenever mapping goes off, so the views get a usable colour either way.
    jrgb colour{1.0, 0.0, 0.0};
    if (on && source)
        colour = {source->red, source->green, source->blue};
    // The on flag travels as a number inside a pointer-sized slot, while the colour goes as the
    // address of a local, which views may read only during the call.
    void *args[3] = {reinterpret_cast<void *>(qlong(on ? 1 : 0)), srctype ? srctype : syms().empty,
                     &colour};
    tell_views(x->patcher, gensym("mappingenabled"), 3, args);
    if (on)
        object_notify(x, gensym("updatefilter"), srctype);
    return 0;
}

// Reached through the "updatewindow" message. A mappings window is refilled by window_refill, and
// the steps after it serve every other kind of window.
void *table_updatewindow(parameter_map *x, object *window) {
    if (!window || window_refill(window, x))
        return nullptr;
    object_method(window, gensym("clear"));
    // A table without mappings gives null here, so the window simply stays cleared.
    if (linklist *rows = parameter_map_getmaps(x, syms().all)) {
        systhread_rwlock_rdlock(x->lock);
        object_method(window, gensym("addsomerows"), rows);
        systhread_rwlock_rdunlock(x->lock);
        object_free(rows);
    }
    return nullptr;
}

} // namespace

void tell_views(object *patcher, symbol *message, long argc, void **argv) {
    if (!patcher)
        return;
    ViewMessage m{message, argc, argv};
    jpatcher_traverse_flags(patcher, tell_patcher_views, &m, nullptr, 0);
}

// Runs as the function of the queue element made in table_new, some time after request_refresh set
// it; the edit that asked for it does not wait for the drawing.
void qfn_refresh(parameter_map *x) {
    if (!x->patcher)
        return;
    object_notify(x, gensym("updatewindow"), nullptr);
    tell_views(x->patcher, gensym("repaintlearningfocusbox"), 0, nullptr);
}

void mode_addmethods(qorclass *c) {
    class_addmethod(c, qor::as_method(table_updatewindow), "updatewindow", ATOM_CANT, 0);
}

} // namespace qor::mapping

using namespace qor::mapping;

extern "C" {

// Asking never makes a table. Both outputs are optional, and with mapping off they receive the
// empty symbol and red.
qlong parameter_map_ismapping(object *patcher, symbol **srctype, jrgb *colour) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    const bool on = x && x->mapping_enabled && x->mapping_srctype;
    parameter_map_source *source = on ? source_of(x->mapping_srctype) : nullptr;
    if (srctype)
        *srctype = on ? x->mapping_srctype : syms().empty;
    if (colour)
        *colour = source ? jrgb{source->red, source->green, source->blue} : jrgb{1.0, 0.0, 0.0};
    return on ? 1 : 0;
}

qerr parameter_map_mappingenabled(object *patcher, symbol *srctype, qlong on) {
    // Checked before the lookup below, which creates a missing table: an unknown type fails
    // without leaving an empty table behind.
    if (on && !source_of(srctype))
        return -1;
    parameter_map *x = parameter_map_frompatcher(patcher, 1);
    return x ? enablemapping(x, srctype, on != 0) : -1;
}

void parameter_map_setlearning_forparameter(object *patcher, symbol *name) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    if (!x || !x->mapping_enabled)
        return;
    // A null name sends a null box, so the views hear about the lack of a focus box too.
    void *box = name ? parameter_api_box_fromparamname(x->patcher, name) : nullptr;
    tell_views(x->patcher, gensym("setlearningfocusbox"), 1, &box);
}

object *parameter_map_getlearningbox(object *patcher) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    void *found = nullptr;
    if (x && x->patcher)
        jpatcher_traverse_flags(x->patcher, ask_learning_box, nullptr, &found, 0);
    return static_cast<object *>(found);
}

} // extern "C"
