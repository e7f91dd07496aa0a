/*
** patcher/notify/patcher_notify.h
** Document notifications: every change of a box, a patch line or the
** patcher reaches each view on the main thread; the patcher's own
** "notify" method; the dirty state; redraw requests.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

extern "C" {

/* On the main thread each returns after every view has the notification;
   on another thread at once, and the delivery runs later on the main
   thread in posting order. */
void jpatcher_boxnotify(object *p, object *box, symbol *change);
void jpatcher_linenotify(object *p, object *line, symbol *change);
void jpatcher_patchernotify(object *p, symbol *change);

/* The deliveries: atoms (change name, object). */
void jpatcher_doboxnotify(object *p, symbol *s, short argc, atom *argv);
void jpatcher_dolinenotify(object *p, symbol *s, short argc, atom *argv);
/* After the patcher links a line: tells the views of a connection the line
   made before it was linked. */
void jpatcher_linkednotify(object *p, object *line);
void jpatcher_dopatchernotify(object *p, symbol *s, short argc, atom *argv);
/* One typed message for every item of a list (views, listeners): the
   per-item step sends it to x. */
struct jpatcher_typedcall {
    symbol *selector;
    qlong argc;
    atom *argv;
};
void jpatcher_call_object_method_typed(object *x, struct jpatcher_typedcall *call);
/* A view's presentation mode changed: nothing to do. */
void jpatcher_viewnotify(object *p, object *view, symbol *change);

/* The patcher's "notify" method. */
qerr jpatcher_notify(object *p, symbol *name_space, symbol *message, void *sender, void *data);

/* 1 when the patcher may be saved and it or a nested patcher changed
   since its last save. */
qlong jpatcher_getdirty(object *p);
/* 1 in *dirty (and the answer) when this one patcher changed. */
qlong jpatcher_getdirty_fun(object *p, qlong *dirty);
void jpatcher_dirty(object *p);
void jpatcher_clean(object *p);
/* "dirty" for the patcher and outwards up to the first with a file. */
void jpatcher_updatedirty(object *p);

/* A "redraw" notification, at once on the main thread. */
void jpatcher_redraw(object *p);
void jpatcher_doredraw(object *p, symbol *s, short argc, atom *argv);
/* Every box with a redraw waiting redraws; the redraw element's task. */
void jpatcher_redrawqfn(object *p, void *element);
void jpatcher_redrawpendingnow(object *p);
/* A box with a redraw waiting: its state is taken and cleared in one
   step, and the views hear "redrawcontents" for a contents redraw, else
   "redraw". */
void jbox_boxnotifyredrawifspooled(object *box);
/* 1 when a view shows the patcher: its own count of visible views, or,
   for a patcher shown inside an embedded-patcher box, that of the first
   enclosing patcher not so shown. A count that disagrees with the view
   list is posted as an error and answers 0. Any thread. */
qlong jpatcher_hasvisibleview(object *p);
/* A view of the patcher was shown (+1) or hidden (-1). */
void jpatcher_addvisibleview(object *p, qlong delta);

} // extern "C"

namespace qor {

/* Spools a redraw of the patcher's boxes from any thread: sets the redraw
   element only. */
void patcher_spoolredraw(object *p);
/* The same only while a view shows the patcher (jpatcher_hasvisibleview):
   a box's redraw request; any thread. */
void patcher_redrawrequest(object *p);
/* True while the patcher frees itself, or for no live patcher. */
bool patcher_beingfreed(object *p);

} // namespace qor
