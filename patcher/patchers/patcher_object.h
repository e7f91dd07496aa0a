/*
** patcher/patchers/patcher_object.h
** The patcher object inside the document code: creation and freeing, the
** patcher and box ids, the box, line and view lists, and the lookups and
** walks the rest of the document code relies on.
*/
#pragma once

#include "qor/patcher.h"
#include "qor/types.h"

struct jpatcher;
struct qorclass;

extern "C" {

/* Registers "jpatcher" (nobox) with the symbol table first; once. */
void jpatcher_initclass(void);

/* nothing, a "patcher" dictionary as one object atom, or the legacy
   numbers x, y, width, height, locked, visible. */
object *jpatcher_new(symbol *classname, qlong argc, atom *argv);
void jpatcher_free(object *p);
/* Frees the holding box, or the patcher without one, later on the main
   thread at low priority. */
void jpatcher_dispose(object *p);
/* Every field to its initial value, and a new patcher id. */
void jpatcher_initdefaults(object *p);

/* "pat-%ld" from a counter that starts at 1 and never repeats. */
symbol *jpatcher_newpatcherid(void);
object *jpatcher_frompatcherid(symbol *id);

/* The box list keeps the newest box first; lines likewise; views in the
   order they came. The unlinks do nothing while the boxes are freed. */
void jpatcher_linkbox(object *p, object *box);
void jpatcher_unlinkbox(object *p, object *box);
void jpatcher_linkline(object *p, object *line);
void jpatcher_unlinkline(object *p, object *line);
/* A linked line whose open end has been joined: found by its ends. */
void jpatcher_rekeyline(object *p, object *line);
void jpatcher_linkview(object *p, object *view);
void jpatcher_unlinkview(object *p, object *view);

/* "obj-%ld", skipping ids that name a box of the patcher. */
symbol *jpatcher_newobjid(object *p);
object *jpatcher_getboxfromid(object *p, symbol *id);
/* 1 when a linked box was given the id, by the id table alone: a new
   box's candidate id is checked without walking the boxes. */
qlong jpatcher_boxidinuse(object *p, symbol *id);
object *jpatcher_getpatchline(object *p, object *box1, qlong outlet, object *box2, qlong inlet);
/* data: (object1, object2, outlet number) as three pointers. */
qlong jpatcher_linefromobjects_cb(object *line, void **data);
/* Every box, newest first, as object atoms the caller frees; -1 when an
   out argument is null. */
qlong jpatcher_getboxes(object *p, qlong *count, atom **boxes);
object *jpatcher_getnthobject(object *p, qlong index);
object *jpatcher_boxfromatom(object *p, atom *a);

object *jpatcher_getparentpatcher(object *p);
/* fn(patcher, arg) on p and every nested patcher, depth first; flag 2
   visits a patcher after its subpatchers. The first non-null answer stops
   the walk and lands in *result. */
typedef void *(*jpatcher_traversefn)(object *patcher, void *arg);
void jpatcher_traverse_flags(object *p, jpatcher_traversefn fn, void *arg, void **result,
                             qlong flags);
/* jpatcher_get_hubholder: qor/patcher.h. */
qlong jpatcher_loading_eventcontext(void);
qlong jpatcher_is_tlp_loading(object *p);
object *jpatcher_get_snapshotlist(object *p);
void jpatcher_free_snapshotlist(object *p);
void jpatcher_setclassnamespace(object *p, symbol *name_space);

/* The "latency" attribute of a device's patcher: reads 0, takes nothing.
   The class's "defineattributes" adds it to a patcher that is its own
   attribute definer; "saveattributes" writes "latency" 0. */
qerr jpatcher_latency_get(object *p, object *attr, qlong *argc, atom **argv);
qerr jpatcher_latency_set(object *p, object *attr, qlong argc, atom *argv);
void jpatcher_latency_initclass(struct qorclass *c);

/* Restarts the loader's recursion check, then every live patcher reloads
   the instances it holds of the updated abstraction or class file. */
void jpatcher_dopupdate(symbol *name);

/* jpatcher_setnextobexprototype and jpatcher_getnextobexprototype:
   qor/patcher.h. */

} // extern "C"

extern "C" {

/* A linked box took another id: the patcher files it under the new one. */
void jpatcher_boxidchanged(object *p, object *box);

} // extern "C"
