/*
** patcher/naming/patcher_naming.h
** Box names, global patcher names, walks over nested patchers and boxes,
** finding text in them, and the name texts that describe a patcher in
** lists, menus, help lookups and file listings.
*/
#pragma once

#include "qor/patcher.h"
#include "qor/types.h"

struct qorclass;
struct _hashtab;

/* Name texts longer than this are refused, never cut into another name. */
#define JPATCHER_NAME_MAX 511

extern "C" {

/* jpatcher_uniqueboxname: qor/patcher.h. */
/* The box holding the scripting name, or null. */
object *jpatcher_getnamedbox(object *p, symbol *name);
/* Every scripting name in a new array the caller frees; -1 for a null
   out argument. */
qerr jpatcher_getboxnames(object *p, qlong *count, symbol ***names);
/* The named-box listeners follow the name, or stop following it. */
void jpatcher_varname_set(object *p, symbol *name);
void jpatcher_varname_unset(object *p, symbol *name);
void jpatcher_addpvar(object *p, object *listener);
void jpatcher_deletepvar(object *p, object *listener);

/* The process-wide table of global patcher names ("__pattr_marker_tab"),
   null before the class is made. */
struct _hashtab *jpatcher_globalnametable(void);
/* The name unique among global names for this patcher: the requested
   text, else "%s[%d]" of it; null for a name over the limit. */
symbol *jpatcher_uniqueglobalpatchername(object *p, symbol *name);
/* The "globalpatchername" setter: drops the patcher's own entry and, for
   a non-empty name, enters the unique form of it. */
qerr jpatcher_setglobalpatchername(object *p, symbol *name);
/* The patcher's entry goes when it is freed. */
void jpatcher_dropglobalpatchername(object *p);

/* fn(patcher, arg) -> nonzero stops. Flags: 1 skip nested patchers that
   came from files, 2 post-order, 4 a nonzero pre-order answer prunes
   instead of stopping. result: the root's answer when it stopped the walk,
   1 when a nested call did, else 0. */
typedef qlong (*jpatcher_walkfn)(object *patcher, void *arg);
void jpatcher_traverse(object *p, jpatcher_walkfn fn, void *arg, qlong *result);
void jpatcher_traverse_walk(object *p, jpatcher_walkfn fn, void *arg, qlong flags,
                            struct _hashtab *visited, qlong *result);
void jpatcher_traverseunique(object *p, jpatcher_walkfn fn, void *arg, struct _hashtab *visited,
                             qlong *result);
void jpatcher_traverseclear(object *p);
qlong jpatcher_getvisited(object *p);

/* fn(arg, object or box) -> nonzero stops. Flags: 1 nested patchers, 2
   skip boxes without an object, 4 hand over boxes, 8 only patchers of the
   "box" class name space, 0x10 call fn on each patcher first. Answers the
   patcher whose own call stopped it, else null; *box: the box of this
   patcher at which it stopped, else null. */
typedef qlong (*jpatcher_iteratefn)(void *arg, object *x);
object *jpatcher_iterate(object *p, jpatcher_iteratefn fn, void *arg, qlong flags, object **box);

/* Box ids of matching boxes of p, and per nested patcher that holds
   matches (*patchercount of them) its "pat-" id and its count. Flags: 1 class name, 2 box text, 4
   scripting name, 0x10000 case kept, 0x20000 whole text. -1 for a null
   argument. */
qerr jpatcher_find(object *p, const char *pattern, qlong flags, qlong *boxcount, atom **boxes,
                   qlong *patchercount, atom **patchers);

/* How the patcher is held, cut to the capacity. */
void jpatcher_getdescription(object *p, char *text, qlong capacity);
/* The name, without a document suffix, else the title, else "patcher";
   text holds at least JPATCHER_NAME_MAX + 1 bytes. */
void jpatcher_namestring(object *p, char *text);
/* The name the patcher's help is looked up by (at least 512 bytes). */
void jpatcher_helpname(object *p, char *text);
/* Lists the abstractions and object files the patcher uses in a text
   window, which it answers; null without the text window class. */
object *jpatcher_listfiles(object *p);

/* Adds the messages of this topic, makes the global name table. */
void jpatcher_naming_initclass(struct qorclass *c);

} // extern "C"
