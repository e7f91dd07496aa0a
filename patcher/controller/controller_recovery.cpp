/*
** patcher/controller/controller_recovery.cpp
** The controller's part in crash recovery and saving: replaying a
** patcher's undo log after a crash, taking the undo history from a
** document, telling the user that unsaved changes came back, and making
** a saved document clean.
*/
#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

constexpr const char *kRestoredText = "Unsaved changes were restored! Revert or undo to rollback.";

// True when p belongs to the document of top: no patcher with a file of
// its own stands between them.
bool in_document(object *p, object *top) {
    for (int depth = 0; p && p != top && depth < 4096; depth++) {
        jpatcher *x = qor::patcher_record(p);
        if (!x || x->vol)
            return false;
        p = jpatcher_getparentpatcher(p);
    }
    return p == top;
}

void *take_top_serial(object *p, void *top) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !in_document(p, static_cast<object *>(top)))
        return nullptr;
    x->p_savedserial = jpatchercontroller_topserialnumber(x->controller);
    // The log now holds only what lies past the new saved state.
    undomanager_updatelogfile(jpatchercontroller_undomanager(x->controller));
    return nullptr;
}

void *show_restored(object *p, void *) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || jpatchercontroller_topserialnumber(x->controller) == x->p_savedserial)
        return nullptr;
    object *view = jpatcher_get_firstview(p);
    if (!view && object_getmethod(p, gensym("vis")))
        object_method(p, gensym("vis"));
    jpatcher_error_obtrusive(p, p, kRestoredText, nullptr, nullptr, gensym("unsaved_noshow"));
    return nullptr;
}

} // namespace

extern "C" {

void jpatchercontroller_restorependingchanges(object *c) {
    undomanager_loadfromlogfile(jpatchercontroller_undomanager(c));
}

qerr jpatchercontroller_restoreundofromdictionary(object *c, struct _dictionary *d) {
    return undomanager_fromdictionary(jpatchercontroller_undomanager(c), d);
}

void jpatchercontroller_notifyloadfinished(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    auto restoring = qor::controller_hooks().workspace_inside_restore;
    if (!x || !restoring || !restoring())
        return;
    void *result = nullptr;
    jpatcher_traverse_flags(x->c_patcher, show_restored, nullptr, &result, 0);
}

void jpatchercontroller_documentsaved(object *patcher) {
    if (!qor::patcher_record(patcher))
        return;
    void *result = nullptr;
    jpatcher_traverse_flags(patcher, take_top_serial, patcher, &result, 0);
    jpatcher_updatedirty(patcher);
}

} // extern "C"
