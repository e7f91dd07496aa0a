/*
** projects/collectives/collective.h
** Collectives: single files that carry the files of a work. Beyond the
** exported calls (qor/collective.h), the look-ups, entry calls and path
** services that the other folders reach through their hook tables, and
** that tests use.
*/
#pragma once

#include "qor/collective.h"
#include "qor/sysfile.h"
#include "qor/types.h"

extern "C" {

/* The open collective of a volume, or null. */
object *xpcoll_fromvolid(int16_t volume);
/* The oldest open collective, not hidden, holding the name or knowing it
   in its temporary folder; null when none. */
object *xpcoll_fromname(const char *name);
/* The collective's own temporary folder (0 when none). */
int16_t xpcoll_gettemppath_forinstance(object *collective);
/* Every entry whose lookup name holds the text as given, in entry order,
   in an array (sysmem_newptr) the caller frees; a count of 0 leaves the
   array untouched. 0, or -1 for a bad argument. */
qlong xpcoll_getmatchingentries(object *collective, const char *text, xpcentry ***entries,
                                qlong *count);
/* On the entry of that name (for renaming, a null name is the main
   entry): its name (the lookup name follows), its flags (0 when not
   found), new flags. Nothing when not found. */
void xpcoll_renameentry(object *collective, const char *name, const char *newname);
qlong xpcoll_getentryflags(object *collective, const char *name);
void xpcoll_setentryflags(object *collective, const char *name, qlong flags);
/* The directory dump ("dumpxpcolls"). */
void xpcoll_setdebug(qlong on);
/* Nonzero for a volume of a resource-file collective: never here. */
qlong xpcoll_sourcetype(const char *name, int16_t volume);

/* The external loader's first call for a collective volume: the stored
   external of that file name rebuilt and loaded. The loader's answer, or
   -1 when the volume is no open collective's or holds no such external. */
qerr xpcoll_extload(const char *filename, const char *classname, int16_t volume);

/* The path layer's services for positive path ids: a search of the open
   collectives (volume 0: any) by name among types (count 0: any type); a
   stored file's type; each 0 or nonzero. */
qerr xpcoll_filesearch(const char *name, int16_t volume, int16_t *path, uint32_t *type,
                       const uint32_t *typelist, int16_t count, qlong *provisional);
qerr xpcoll_gettype(const char *name, int16_t volume, uint32_t *type);

} // extern "C"
