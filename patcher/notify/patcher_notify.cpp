/*
** patcher/notify/patcher_notify.cpp
** Box, line and patcher notifications: posted through defer, so that a
** change made on the main thread reaches every view before the call
** returns and one made elsewhere follows later on the main thread, in
** posting order. A box or line can be freed while its notification
** waits; delivery first checks that the patcher still holds it.
*/
#include "patcher/notify/patcher_notify.h"

#include "patcher/naming/patcher_naming.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_symbols.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void post(object *p, deferfn fn, symbol *change, object *about) {
    atom argv[2];
    atom_setsym(argv, change);
    atom_setobj(argv + 1, about);
    defer(p, fn, nullptr, 2, argv);
}

// Every view, also one that unlinks itself while it is told.
void tell_views(jpatcher *x, symbol *selector, short argc, atom *argv) {
    if (!x->p_views)
        return;
    std::vector<object *> views;
    for (linklist_element *e = x->p_views->l_head; e; e = e->next)
        if (e->item)
            views.push_back(static_cast<object *>(e->item));
    jpatcher_typedcall call{selector, argc, argv};
    for (object *view : views)
        if (linklist_objptr2index(x->p_views, view) >= 0)
            jpatcher_call_object_method_typed(view, &call);
}

symbol *varname_of(object *box) {
    qor::PatchersHooks &h = qor::patchers_hooks();
    symbol *name = h.box_varname ? h.box_varname(box) : nullptr;
    return name && name->name[0] ? name : nullptr;
}

void drop_varname(jpatcher *x, object *box) {
    symbol *name = varname_of(box);
    void *held = nullptr;
    if (!name || !x->p_varnames || hashtab_lookup(x->p_varnames, name, &held) != QERR_NONE ||
        held != box)
        return;
    object_notify(x, ps_varname_unset, name);
    qor::varnames_drop(x, name);
    defer(x, [](void *p, symbol *s, short, atom *) { jpatcher_varname_unset(static_cast<object *>(p), s); },
          name, 0, nullptr);
}

// The lines at a box: freed with it, or re-laid when it moved.
void lines_at(jpatcher *x, object *box, symbol *change) {
    qor::PatchersHooks &h = qor::patchers_hooks();
    if (!x->p_lines || !h.line_ends)
        return;
    if (change == ps_patching_rect && x->p_deferredlineupdate) {
        if (h.box_mark)
            if (qlong *mark = h.box_mark(box))
                *mark |= x->p_tempmark;
        return;
    }
    std::vector<object *> lines;
    for (linklist_element *e = x->p_lines->l_head; e; e = e->next) {
        if (!e->item)
            continue;
        auto *line = static_cast<object *>(e->item);
        object *b1 = nullptr, *b2 = nullptr;
        qlong outlet = 0, inlet = 0;
        h.line_ends(line, &b1, &outlet, &b2, &inlet);
        if (b1 == box || b2 == box)
            lines.push_back(line);
    }
    for (object *line : lines) {
        if (!qor::patcher_holdsline(x, line))
            continue;
        if (change == ps_free)
            object_free(line);
        else if (h.line_update)
            h.line_update(line);
    }
}

// Remembers a connection told before its line was linked, and forgets it
// when the line is disconnected first.
void connecting_note(std::vector<object *> &waiting, object *line, symbol *change) {
    auto it = std::find(waiting.begin(), waiting.end(), line);
    if (change == gensym("lineconnected")) {
        if (it == waiting.end())
            waiting.push_back(line);
    } else if (change == gensym("linedisconnected") || change == ps_free) {
        if (it != waiting.end())
            waiting.erase(it);
    }
}

bool untitled(jpatcher *x) {
    return (!x->filename || !x->filename->name[0]) && x->name &&
           std::strncmp(x->name->name, "Untitled", 8) == 0;
}

} // namespace

extern "C" {

void jpatcher_boxnotify(object *p, object *box, symbol *change) {
    jpatcher *x = qor::patcher_record(p);
    // A box the patcher frees was announced before its free began.
    if (x && change == ps_free && x->p_extra && x->p_extra->announcedfree == box)
        return;
    if (x && box && change)
        post(p, reinterpret_cast<deferfn>(jpatcher_doboxnotify), change, box);
}

void jpatcher_linenotify(object *p, object *line, symbol *change) {
    if (qor::patcher_record(p) && line && change)
        post(p, reinterpret_cast<deferfn>(jpatcher_dolinenotify), change, line);
}

void jpatcher_call_object_method_typed(object *x, jpatcher_typedcall *call) {
    if (x && call && call->selector)
        object_method_typed(x, call->selector, call->argc, call->argv, nullptr);
}

void jpatcher_patchernotify(object *p, symbol *change) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !change)
        return;
    // Snapshots of a patcher that was never saved go with it.
    if (change == ps_free && x->p_extra && x->p_extra->snapshotlist && untitled(x) &&
        qor::patchers_hooks().snapshotlist_deleteall)
        qor::patchers_hooks().snapshotlist_deleteall(x->p_extra->snapshotlist);
    post(p, reinterpret_cast<deferfn>(jpatcher_dopatchernotify), change, p);
}

void jpatcher_doboxnotify(object *p, symbol *, short argc, atom *argv) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || argc < 2)
        return;
    symbol *change = atom_getsym(argv);
    auto *box = static_cast<object *>(atom_getobj(argv + 1));
    if (!qor::patcher_holdsbox(x, box))
        return;
    if (change == ps_free && x->p_newobjlog)
        linklist_chuckobject(x->p_newobjlog, box);
    if (change == ps_free || change == ps_varname_unset)
        drop_varname(x, box);
    if (change == ps_varname_set)
        if (symbol *name = varname_of(box))
            if (x->p_varnames) {
                qor::varnames_store(x, name, box);
                // Listeners of a patcher still being built find their boxes
                // when its load ends.
                if (!(x->p_construction & JPATCHER_UNDER_CONSTRUCTION))
                    defer(p,
                          [](void *q, symbol *s, short, atom *) {
                              jpatcher_varname_set(static_cast<object *>(q), s);
                          },
                          name, 0, nullptr);
            }
    tell_views(x, ps_boxnotify, argc, argv);
    if (change == ps_free || change == ps_patching_rect)
        lines_at(x, box, change);
}

void jpatcher_dolinenotify(object *p, symbol *, short argc, atom *argv) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || argc < 2)
        return;
    auto *line = static_cast<object *>(atom_getobj(argv + 1));
    if (!qor::patcher_holdsline(x, line)) {
        // A new line plugs in before the patcher links it; its connection
        // is told when it is linked (jpatcher_linkline). This delivery runs
        // at once on the main thread, so the line still lives.
        if (x->p_extra)
            connecting_note(x->p_extra->connecting, line, atom_getsym(argv));
        return;
    }
    tell_views(x, ps_linenotify, argc, argv);
}

void jpatcher_linkednotify(object *p, object *line) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra)
        return;
    auto &waiting = x->p_extra->connecting;
    auto it = std::find(waiting.begin(), waiting.end(), line);
    if (it == waiting.end())
        return;
    waiting.erase(it);
    jpatcher_linenotify(p, line, gensym("lineconnected"));
}

void jpatcher_dopatchernotify(object *p, symbol *, short argc, atom *argv) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || argc < 2)
        return;
    tell_views(x, ps_patchernotify, argc, argv);
}

void jpatcher_viewnotify(object *, object *, symbol *) {}

} // extern "C"
