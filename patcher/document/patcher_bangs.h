/*
** patcher/document/patcher_bangs.h
** Load, close, save and free bangs of a patcher and its nested patchers, and
** the link of the load-bang queue each patcher carries.
*/
#pragma once

#include "qor/types.h"

struct qorclass;

extern "C" {

/* The patcher's "loadbang": at most once per event serial number, in
   passes: "preset" boxes, every other box, then "loadbang", "loadmess"
   and "patcherargs" boxes. */
void jpatcher_loadbang(object *p);
/* The load bang of one box when it belongs to the pass (0, 1 or 2). */
void jpatcher_loadbangfun(object *box, qlong pass);
void jpatcher_aftersnapshotrestorefun(object *box);
void jpatcher_getnextloadbang(object *p, object **next);
void jpatcher_setnextloadbang(object *p, object *next);

/* "closebang" to the objects of the patcher's own boxes only. */
void jpatcher_closebang(object *p);
void jpatcher_closebangfun(void *arg, object *o);
/* "freebang" to every object of the nesting, innermost patcher first;
   nothing when a patcher further out is being freed. */
void jpatcher_freebang(object *p);
void *jpatcher_freebang_traversefn(object *p, void *arg);
void jpatcher_freebang_iterfn(void *arg, object *o);

/* "savebang" to the objects of the patcher just saved and of the
   subpatchers written with it, innermost first; an abstraction's file is
   not written, and its objects are not told. */
void jpatcher_savebang(object *p);

/* Adds "loadbang" and "closebang" to the patcher class. */
void jpatcher_bangs_initclass(struct qorclass *c);

} // extern "C"
