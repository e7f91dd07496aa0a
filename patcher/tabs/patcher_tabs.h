/*
** patcher/tabs/patcher_tabs.h
** Patchers shown as tabs of another patcher's window: the tab record of a
** patcher ("patchertabimpl", nobox), the sorted tab list of the patcher
** that hosts them, the host's own root tab, the forwarding of a box's
** progress to the views, and the tests that tell code-generating and
** patch-export patchers apart.
*/
#pragma once

#include "qor/patcher.h"

struct _linklist;

extern "C" {

/* ---- tab records ---- */

void patchertabimpl_initclass(void);
/* A record of the patcher shown on a tab, in no list yet; value is the
   patcher's "showontab" (0 none, 1 parent, 2 top-level). */
object *patchertabimpl_new(object *tabpatcher, qlong value);
/* Leaves the record's host, then joins host's list unless its value is 0;
   the box holding the patcher is watched from the first time on. */
void patchertabimpl_addtab(object *record, object *host);
/* A changed value moves the record out of its host's list and back in. */
void patchertabimpl_setshowontab(object *record, qlong value);
/* The box holding the tab patcher, else the box its owner answers to
   "parentbox", else null. */
object *patchertabimpl_getbox(object *record);
/* The class's free method: the record leaves its host's list and stops
   watching the box. */
void patchertabimpl_free(object *record);
/* The watched box moved ("attr_modified" of "patching_rect"): the host's
   tabs are sorted again. */
qerr patchertabimpl_notify(object *record, symbol *s, symbol *message, void *sender, void *data);
/* The getter of "tabname": the tab patcher's window title, "unnamed"
   without one, "%s (root)" for the host's own tab. */
qerr patchertabimpl_attrget_tabname(object *record, object *attr, qlong *argc, atom **argv);
/* Tells the host "tabschanged" while the record is in its list. */
void patchertabimpl_updatename(object *record);
/* The record's host (null while in no list) and its tab patcher. */
object *patchertabimpl_gethost(object *record);
object *patchertabimpl_gettabpatcher(object *record);

/* ---- the host's list ---- */

void jpatcher_addtab(object *host, object *record);
/* The last tab but the root tab takes the root tab and the list along. */
void jpatcher_removetab(object *host, object *record);
void jpatcher_resorttabs(object *host);
/* 1 when a stands before b: records without a box first (the root tab
   always), then by the box's x, then its y. */
qlong jpatcher_addtab_cmpfun(void *a, void *b);
/* 1 when the tab patcher's "title" is name. */
qlong jpatcher_matchtabname(object *record, symbol *name);
/* The records the host shows, in order; null when it shows none. */
struct _linklist *jpatcher_gettabs(object *host);
/* The patcher of the first tab whose title is name, or of the tab at
   index; null without tabs or match. */
object *jpatcher_gettabpatcherbyname(object *host, symbol *name);
object *jpatcher_gettabpatcherbyindex(object *host, qlong index);
/* Stores "showrootpatcherontab"; a host that shows tabs shows its own
   root tab first, or drops it. */
void jpatcher_set_showrootpatcherontab(object *p, char flag);
/* The "showontab" attribute: the tab record's value (0 without one), and
   the setter that makes the record and adds it to the parent (1) or the
   top-level patcher (2). */
qlong jpatcher_getshowontab(object *p);
qerr jpatcher_setshowontab(object *p, qlong mode);
/* A patcher now in a box: its record joins the enclosing patcher's tabs. */
void jpatcher_tabs_imbedded(object *p);
/* The host is going: its records leave, its root tab and list are freed. */
void jpatcher_tabs_free(object *p);

/* ---- box progress and patcher kinds ---- */

struct jpatcher_boxprogress {
    object *box;
    void *value;
};
void jpatcher_dostartprogress_forbox(object *view, struct jpatcher_boxprogress *progress);
void jpatcher_dostopprogress_forbox(object *view, object *box);
/* jpatcher_is_yez_patcher and jpatcher_is_welk_patcher: qor/patcher.h. */
/* 1 when the patcher's own list of toolbar commands added to (taken from)
   its toolbars names the command: an atom array of symbols stored in its
   object extension under "##toolbarinclude##" ("##toolbarexclude##"), or
   the list its "includetoolbaritem" ("excludetoolbaritem") keeps. */
qlong jpatcher_includetoolbaritem(object *p, symbol *command);
qlong jpatcher_excludetoolbaritem(object *p, symbol *command);
/* 1 when the patcher's device runs inside Rira ("isinlive"), else 0. */
qlong jpatcher_is_in_live(object *p);
/* 1 when it runs inside the audio-plug-in wrapper ("isinqortilde"). */
qlong jpatcher_is_in_qortilde(object *p);

} // extern "C"
