/*
** patcher/windows/patcher_windows.h
** The patcher's side of its windows and views: the requests it forwards to
** its first view or keeps until it has one, its titles, the context menu it
** offers in a box, the inspector's answers, the toolbar item lists, the
** selection tinges its views share and the font of legacy boxes.
*/
#pragma once

#include "qor/patcher.h"

struct _linklist;
struct qorclass;

extern "C" {

/* Adds the window, view, toolbar, context-menu and inspector messages to
   the patcher class. */
void jpatcher_windows_initclass(struct qorclass *c);
void jpatcher_windowmessage_initclass(struct qorclass *c);
void jpatcher_viewrequests_initclass(struct qorclass *c);
void jpatcher_toolbaritems_initclass(struct qorclass *c);
void jpatcher_relatedpatchers_initclass(struct qorclass *c);
void jpatcher_inspector_initclass(struct qorclass *c);

/* jpatcher_forbidclose, jpatcher_get_windowtitle, jpatcher_windowalreadyopen
   and jpatcher_getboxfont are in qor/patcher.h. */

/* "defaultvaluechanged" from a defaults store: the patcher and each of
   its boxes follow the change (jpatcher_box_updatedefaultvalue), unless
   the patcher keeps its own defaults object, the sender is another, and
   its own defines that default. */
void jpatcher_defaultvaluechanged(object *p, object *sender, const t_defaultchange *change);
/* "defaultupdatetransaction": the patcher and its boxes' objects take
   the store's gathered changes; a patcher with a store of its own hears
   only that store's. */
void jpatcher_defaultupdatetransaction(object *p, object *sender);

/* Tints the other unlocked views of the other presentation mode with the
   changed view's selection; with wantlist, answers a list of each tinted
   view followed by what it answered (null otherwise or when none was). */
struct _linklist *jpatcher_checktinge(object *p, object *view, qlong viewcount, qlong viewindex,
                                      qlong wantlist);
/* Each view of the list fades the tinge it answered; the list is emptied
   and keeps no view. */
void jpatcher_fadetinges(struct _linklist *list);
/* The tinge bookkeeping of the patcher's notification handler: a notice
   from one of the patcher's views. */
void jpatcher_tinge_viewnotice(object *p, object *view, symbol *message, void *data);
/* Drops the kept tinges of a patcher being freed. */
void jpatcher_tinge_free(object *p);

/* The process-wide flag that keeps "pop" from showing legacy subpatchers. */
qlong jpatcher_dontshowsubpatcher(void);

} // extern "C"
