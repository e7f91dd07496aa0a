/*
** projects/collectives/collective.h
** Collectives: single files that carry the files of a work. Opening one
** reads its directory and gives it a volume, a positive path id under
** which the path layer finds, types and opens the files inside; its
** patchers then open. These are the calls the other folders reach
** through their hook tables, and that tests use.
*/
#pragma once

#include "qor/sysfile.h"
#include "qor/types.h"

extern "C" {

/* Opens the collective file name in folder path as type ("wq@c" or
   "qorc"); with load set, opens its patchers with the arguments. The
   collective, or null with the failure posted against the file. */
object *xpcoll_open(const char *name, int16_t path, uint32_t type, qlong load, qlong argc,
                    atom *argv);
/* The same over a handle already open (a device's bytes in memory),
   which the collective then owns; on failure the handle stays the
   caller's. */
object *xpcoll_opensysfile(const char *name, uint32_t type, filehandle fh, qlong load,
                           qlong argc, atom *argv);

/* The open collective of a volume, or null; its volume. */
object *xpcoll_fromvolid(int16_t volume);
int16_t xpcoll_getvol(object *collective);

/* References: a collective is freed when the last one ends. */
void xpcoll_reference(object *collective);
void xpcoll_dereference(object *collective);

/* The path layer's services for positive path ids: a search of the open
   collectives (volume 0: any) by name among types (count 0: any type); a
   stored file's type; a handle on a stored file (a null name: the main
   entry). Each 0 or nonzero. */
qerr xpcoll_filesearch(const char *name, int16_t volume, int16_t *path, uint32_t *type,
                       const uint32_t *typelist, int16_t count, qlong *provisional);
qerr xpcoll_gettype(const char *name, int16_t volume, uint32_t *type);
qerr xpcoll_openfile(const char *name, int16_t volume, filehandle *fh, qlong perm);

} // extern "C"
