/*
** patcher/dependencies/patcher_dependencies.h
** The files and folders a patcher declares it depends on, the cached list
** of every file it really uses, the "dependency" message that edits and
** prints them, and the pass that brings boxes up to date when files moved
** on the search path.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

struct _dictionary;
struct qorclass;

extern "C" {

/* Appends {"name", "type"}; -1 for a null patcher or name, for a name
   already declared with that type (or with any type when type is 0), or
   without memory. Tells the dependency editor. */
qerr jpatcher_adddependency(object *p, symbol *name, uint32_t type);
/* 1 when the entry has the key's name and the key's type is 0 or the
   entry's. Both are {"name", "type"} dictionaries. */
qlong jpatcher_finddependency(struct _dictionary *entry, struct _dictionary *key);
qlong jpatcher_getnumdependencies(object *p);
/* 0 with the entry's name and type; -1 (null and 0) without one. */
qerr jpatcher_getdependencyat(object *p, qlong index, symbol **name, uint32_t *type);
/* -1 when there is no entry at the index. */
qerr jpatcher_removedependencyat(object *p, qlong index);
qerr jpatcher_cleardependencies(object *p);
/* The index of the first entry of that name (any type), or -1. */
qlong jpatcher_dependencyindex(object *p, symbol *name);
void jpatcher_updatedependencies(object *p);
/* The cached dependency list, made on first request and refreshed while
   the patcher is dirty; null when the projects layer makes none. */
object *jpatcher_getdependencylist(object *p);
void jpatcher_cleardependencylist(object *p);

void jpatcher_dependency(object *p, symbol *s, qlong argc, atom *argv);

void jpatcher_updatepathids(object *p);
qlong jpatcher_updateobjectpaths(object *p);
qlong jpatcher_resolvepath(object *p, qlong oldpath);
qlong jpatcher_objbox_updatepath_iterfun(void *ignored, object *box);

/* Adds "dependency", "updatedependencies", "getdependencylist" and
   "updatepathids" to the patcher class. */
void jpatcher_dependencies_initclass(struct qorclass *c);

} // extern "C"
