/*
** projects/collectives/collective_writer.h
** Writing a collective file: a header whose directory offset is filled
** in at the end, the stored files' bytes back to back, then the
** directory of their entries. The collective being written lives in the
** registry with volume 0, so no search finds its files; the caller frees
** it after ending it.
*/
#pragma once

#include "qor/collective.h"
#include "qor/sysfile.h"
#include "qor/types.h"

extern "C" {

/* Begins the collective file name in the folder. The bytes go to a new
   file beside it, which takes the name's place only at xpcoll_endwrite
   and only when every write succeeded, so a failed build leaves the file
   built before. 0 with the collective, or -1 with "%s: can't create file
   error %d" posted. */
qerr xpcoll_beginwrite(const char *name, int16_t path, object **collective);
/* Begins writing into a handle the caller owns, truncated first. */
qerr xpcoll_beginwritetofilehandle(const char *name, int16_t path, filehandle fh,
                                   object **collective);
/* Appends the bytes of a memory handle as a stored file; a resource type
   makes the entry hidden. The entry, or null when the write failed. */
xpcentry *xpcoll_addhandle(object *collective, handle h, const char *name, uint32_t type,
                           uint32_t restype, qlong resid, qlong flags, uint64_t moddate);
/* Appends every byte of an open file as a stored file. */
xpcentry *xpcoll_addfilehandle(object *collective, const char *name, filehandle fh,
                               uint32_t type, uint64_t moddate, qlong flags);
/* Writes the directory and the header's offset and closes the file; the
   file takes its place when nothing failed. 0, or the write's error
   (posted). */
qerr xpcoll_endwrite(object *collective);

/* Chunk primitives on the collective's file at its current position. A
   chunk writer's function writes the payload; the header's length is
   filled in after it. */
typedef void (*xpcoll_chunkfn)(object *collective, void *data);
void xpcoll_writechunkheader(object *collective, uint32_t tag, uint32_t length);
void xpcoll_writechunk(object *collective, uint32_t tag, xpcoll_chunkfn fn, void *data);
void xpcoll_write32field(object *collective, uint32_t tag, uint32_t value);
void xpcoll_writestringfield(object *collective, uint32_t tag, const char *text);
void xpcoll_writeheader(object *collective, uint64_t directory);
void xpcoll_writedirectory(object *collective);

} // extern "C"
