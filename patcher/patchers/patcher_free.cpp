/*
** patcher/patchers/patcher_free.cpp
** Freeing a patcher in the order the document code relies on: the
** announcement while everything still stands, then lines before boxes and
** boxes from the front, then the tables, the controller and the ids. A
** patcher whose construction failed half-way is freed by the same road.
*/
#include "patcher/patchers/patcher_object.h"

#include "patcher/document/patcher_bangs.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/filewatcher_client.h"
#include "patcher/naming/patcher_naming.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_symbols.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/tabs/patcher_tabs.h"
#include "patcher/windows/patcher_windows.h"
#include "patcher/recovery/patcher_recovery.h"

#include "qor/defer.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

namespace {

void free_list(linklist *&list) {
    if (list)
        object_free(list);
    list = nullptr;
}

void free_object(object *&x) {
    if (x)
        object_free(x);
    x = nullptr;
}

// Lines before boxes; boxes from the front, so a box that frees another
// finds it either gone from the list or still there, never half-freed.
void free_contents(jpatcher *x) {
    x->p_freeingboxes = 1;
    x->p_extra->linekeys.clear();
    x->p_extra->ioletlines.clear();
    if (x->p_lines) {
        while (linklist_getsize(x->p_lines) > 0) {
            auto *line = static_cast<object *>(linklist_getindex(x->p_lines, 0));
            linklist_chuckindex(x->p_lines, 0);
            x->p_extra->lines.erase(line);
            object_free(line);
        }
    }
    if (x->p_boxes) {
        while (linklist_getsize(x->p_boxes) > 0) {
            auto *box = static_cast<object *>(linklist_getindex(x->p_boxes, 0));
            linklist_chuckindex(x->p_boxes, 0);
            x->p_extra->boxes.erase(box);
            object_free(box);
        }
    }
    free_list(x->p_lines);
    free_list(x->p_boxes);
    qor::varnames_free(x);
    delete x->p_boxids;
    x->p_boxids = nullptr;
    x->p_freeingboxes = 0;
}

// Patchers nested here without a box stand alone from now on.
void unnest(jpatcher *x) {
    qor::patcher_nest(x, nullptr);
    if (!x->p_adopted)
        return;
    while (linklist_getsize(x->p_adopted) > 0) {
        jpatcher *child =
            qor::patcher_record(static_cast<object *>(linklist_getindex(x->p_adopted, 0)));
        if (child)
            qor::patcher_nest(child, nullptr);
        else
            linklist_chuckindex(x->p_adopted, 0);
    }
    free_list(x->p_adopted);
}

} // namespace

extern "C" void jpatcher_free(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra)
        return;
    qor::recovery_leave_workspace(p);
    // Objects hear of the end while everything still stands.
    jpatcher_freebang(p);
    qor::PatchersHooks &h = qor::patchers_hooks();
    if (h.loadbang_deleteobject)
        h.loadbang_deleteobject(p);
    x->p_beingfreed = 1;
    jpatcher_dropglobalpatchername(p);
    if (x->p_owner && object_getmethod(x->p_owner, gensym("pclose")))
        object_method(x->p_owner, gensym("pclose"), p);
    free_object(x->p_tab);
    if (x->p_views)
        jpatcher_patchernotify(p, ps_free);
    free_object(x->p_filewatcher);
    if (h.defaults_instance)
        if (object *defaults = h.defaults_instance())
            object_detach_byptr(x, defaults);
    if (h.defaults_patcher_freed)
        h.defaults_patcher_freed(p);
    if (x->p_views)
        linklist_clear(x->p_views);
    jpatcher_tinge_free(p);
    free_contents(x);
    jpatcher_tabs_free(p);
    free_object(x->controller);
    if (x->collective && x->p_extra->holds_collective)
        object_method(&x->p_ob, gensym("setcoll"), nullptr);
    x->collective = nullptr;
    free_object(x->p_redrawqelem);
    free_object(x->p_redrawqelem2);
    if (gensym("#P")->thing == p)
        gensym("#P")->thing = nullptr;
    delete x->p_legacy;
    x->p_legacy = nullptr;
    qor::patcherid_remove(x);
    free_list(x->p_pendingvis);
    free_object(x->p_obtrusiveerrors);
    free_list(x->p_newobjlog);
    if (x->project && x->p_projectowned)
        object_free(x->project);
    x->project = nullptr;
    x->p_projectowned = 0;
    free_list(x->p_dependencies);
    free_object(x->p_dependencycompanion);
    if (x->p_snippetinfo)
        object_free(x->p_snippetinfo);
    x->p_snippetinfo = nullptr;
    free_list(x->p_toolbaradditions);
    free_list(x->p_toolbarexclusions);
    jpatcher_free_snapshotlist(p);
    free_list(x->p_views);
    unnest(x);
    if (x->p_extra->owns_scheduler) {
        // Nothing freed after this may find the scheduler through "#S".
        object_obex_store(x, gensym("#S"), nullptr);
        object_free(x->p_extra->scheduler);
    }
    if (x->p_extra->counted)
        qor::patcher_count(-1);
    if (qor::patcher_newest() == p)
        qor::patcher_setnewest(nullptr);
    delete x->p_extra;
    x->p_extra = nullptr;
}

namespace {

void dispose_now(void *target, symbol *, short, atom *) { object_free(target); }

} // namespace

// Freed later, at low priority: the holding box takes its patcher along.
// The deferred call is withdrawn if the target is freed before it runs.
extern "C" void jpatcher_dispose(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    object *target = x->box ? x->box : p;
    defer_low(target, dispose_now, nullptr, 0, nullptr);
}
