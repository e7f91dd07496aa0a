/*
** projects/dependencies/dependency_list.h
** The files a patcher really uses: its declared dependencies, the
** external objects its boxes are made of and the patcher files it
** embeds, each as a "dependency" record with where it lies, its disk date
** and size, how it was found and what led to it.
*/
#pragma once

#include "qor/types.h"

enum dependency_flag {
    DEPENDENCY_FLAG_EXPLICIT = 0x0001,
    DEPENDENCY_FLAG_FROMONLYFOLDER = 0x0002,
};

extern "C" {

/* A new list of the patcher, filled; null for a null patcher. */
object *dependencylist_new(object *patcher);
/* Walks the patcher again. */
void dependencylist_refresh(object *list);
/* The number of records (0 for a null list) and the record at an index
   (null past the end). */
qlong dependencylist_getsize(object *list);
object *dependencylist_getindex(object *list, qlong index);
/* Writes the list's patcher into the collective being written, as its
   main document opened with it; 0, or QERR_GENERIC. */
qerr dependencylist_buildcollective(object *list, object *writer, qlong flags);
/* The records a collective would carry: neither excluded (an external
   whose class says "q52excludefromcollectives", or with flags bit 0 one
   that says "q52factoryexternal") nor folders found on disk. */
qlong dependencylist_getfilteredsize(object *list, qlong flags);
/* The first record of the name, or of the name with a suffix of one of
   the types; null when none. */
object *dependencylist_getnamed(object *list, symbol *name, const uint32_t *types, qlong count);
/* Calls fn(record, arg) on every record in order. */
void dependencylist_funall(object *list, method fn, void *arg);
/* Not offered: answers -1. */
qerr dependencylist_buildtofile(object *list, symbol *name, int16_t path);

} // extern "C"

namespace qor {

/* Hands the list to the patcher's "dependency" message. */
void dependency_list_install_hooks();

} // namespace qor
