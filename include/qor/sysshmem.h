/*
** qor/sysshmem.h
** Named shared memory shared with other processes of this user, mapped
** whole.
*/
#ifndef QOR_SYSSHMEM_H
#define QOR_SYSSHMEM_H

#include "qor/types.h"

QOR_BEGIN_DECLS

typedef struct sysshmem_record sysshmem;

/* Flag bits of sysshmem_alloc and sysshmem_open. */
#define SYSSHMEM_FLAGS_READONLY 1

/* With a nonzero size: removes any object of the name and makes it anew
   with that size, for this user alone (mode 0600). With size 0: opens the
   existing one at its own size. Maps it shared, read-only with
   SYSSHMEM_FLAGS_READONLY. 0 and a new record, or -1. A name without a
   leading "/" gets one. */
QOR_API qerr sysshmem_alloc(sysshmem **record, const char *name, qlong size, qlong flags);
/* sysshmem_alloc with size 0. */
QOR_API qerr sysshmem_open(sysshmem **record, const char *name, qlong flags);
/* Unmaps, closes and frees the record (the object itself stays for the
   other processes): 0, or -1 when a step failed or for null. */
QOR_API qerr sysshmem_close(sysshmem *record);
/* The size in bytes and the mapping's address; 0 and null for null. */
QOR_API qlong sysshmem_getsize(sysshmem *record);
QOR_API void *sysshmem_getptr(sysshmem *record);

QOR_END_DECLS

#endif
