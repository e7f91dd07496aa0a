/*
** qor/collective.h
** Collectives: single files that carry the files of a work. An open
** collective has a volume, a positive path id under which the path calls
** find, type and open the files inside it; it lives while something
** references it. External objects open collectives, load their patchers,
** take each loaded patcher themselves, and make collectives from named
** data held in memory.
*/
#ifndef QOR_COLLECTIVE_H
#define QOR_COLLECTIVE_H

#include "qor/sysfile.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* One stored file of a collective; the collective owns it. */
typedef struct _xpcentry xpcentry;

/* What takes each patcher a collective loads, instead of the patcher
   being brought to the front: the client data, the collective, and the
   patcher (null when the entry did not load). */
typedef void (*xpcoll_clientfn)(void *data, object *collective, object *patcher);

/* Opens the collective file name in folder path, of type "wq@c" (or
   "qorc"); with load nonzero, then opens its patchers with the flags and
   arguments. The collective, or null with the failure posted. */
QOR_API object *xpcoll_open(const char *name, int16_t path, uint32_t type, qlong load,
                            qlong flags, qlong argc, atom *argv);
/* The same over a handle already open (a device's bytes in memory),
   which the collective then owns; on failure the handle stays the
   caller's. A type other than a collective's makes a collective of one
   file, the whole handle. */
QOR_API object *xpcoll_opensysfile(const char *name, uint32_t type, filehandle fh, qlong load,
                                   qlong flags, qlong argc, atom *argv);
/* Copies the assets of an open collective and loads its patchers. */
QOR_API void xpcoll_load(object *collective, int16_t flags, qlong argc, atom *argv);
/* The open collective holding a file of that name; otherwise, given the
   data (size bytes), a new collective in memory holding it as that file,
   which ends a minute after its last reference goes. Null when the name
   is unknown and no data is given. */
QOR_API object *xpcoll_fromnameddata(handle data, qlong size, const char *name);
/* The collective's volume (0 for one being written). */
QOR_API int16_t xpcoll_getvol(object *collective);
/* A handle on a stored file of the collective of a volume (a null name:
   its main file), holding the collective until the handle closes. 0, or
   nonzero when nothing answers. */
QOR_API qerr xpcoll_openfile(const char *name, int16_t volume, filehandle *fh, qlong perm);
/* References: a collective ends when the last one goes. */
QOR_API void xpcoll_reference(object *collective);
QOR_API void xpcoll_dereference(object *collective);
/* Sets what takes the patchers the collective loads (null: none). */
QOR_API void xpcoll_setclientcallback(object *collective, xpcoll_clientfn fn, void *data);
/* Unfreezes a device: the collective's files go into the project's
   folder once no conflict with the files there is undecided, and the
   device patcher lets its collective go and may be saved. 0, or -1 with
   nothing written while conflicts stay unresolved. */
QOR_API qlong xpcoll_unfreezedevice(object *collective, object *device, object *project);

QOR_END_DECLS

#endif
