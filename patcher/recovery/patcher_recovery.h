/*
** patcher/recovery/patcher_recovery.h
** The workspace record of a top-level patcher (its file, project, undo
** logs, saved serial numbers and windows, nested patchers under their box
** paths) and the restore that reopens the document from such a record and
** replays its unsaved edits.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;
struct qorclass;

extern "C" {

/* The four workspace messages of the patcher class. */
void jpatcher_recovery_initclass(struct qorclass *c);

/* Writes p's record into d; nothing for a patcher without a view, with an
   owner object, or whose view's owner does not allow it. */
void jpatcher_getqorworkspacedata(object *p, struct _dictionary *d);
/* The entries of one patcher of the walk; arg is the walk's state. */
void *jpatcher_getqorworkspacedata_fun(object *p, void *arg);
/* Flag 0 deletes the record's undo logs; otherwise restores from it. */
void jpatcher_restorefromqorworkspace(object *p, struct _dictionary *record, qlong flag);
/* Reopens the document of the record; the patcher restored, or null. */
object *jpatcher_dorestorefromqorworkspace(struct _dictionary *record);
/* While a restore runs: the record's entries of sub, found by box path. */
void jpatcher_restorefromqorworkspace_initsubpatcher(object *p, object *sub);
/* Tells the workspace that p's top-level patcher changed. */
void jpatcher_notifyqorworkspacechange(object *p);
void jpatcher_restorefromqorworkspace_initpatcher(object *x, struct _dictionary *record);
void jpatcher_restorefromqorworkspace_initpatcher_withdictionary(object *p,
                                                                 struct _dictionary *entries);
void jpatcher_restoreviewsfromqorworkspace(object *p, struct _dictionary *entries);
/* search: [title symbol, found patcher]; 1 when the window's patcher has
   the title (stored in search[1]). */
qlong jpatcher_find_title_cb(object *window, void **search);
/* Deletes the undo logs a record names, through the log-name check. */
void jpatcher_cleanupoldworkspace(struct _dictionary *record);

} // extern "C"

namespace qor {

/* Creation: a prototype table holding "qorworkspace_restore_key" restores
   the new patcher from the workspace data under that key. */
void recovery_restore_on_creation(object *p);
/* A box made while a restore runs prepares the patchers it holds. */
void recovery_prepare_subpatchers(object *box);
/* A shown top-level patcher joins the workspace; a freed one leaves. */
void recovery_join_workspace(object *p);
void recovery_leave_workspace(object *p);
/* Start-up: after an unclean end every record is restored, after a clean
   one only its undo logs are deleted; the records are taken out first. */
void recovery_startup();

} // namespace qor
