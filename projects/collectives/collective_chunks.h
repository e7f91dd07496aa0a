/*
** projects/collectives/collective_chunks.h
** A collective's file read chunk by chunk, as its directory is laid out:
** a chunk is a 4-byte tag, a 4-byte big-endian length that counts its
** 8-byte header, and a payload that may hold further chunks. For readers
** that walk a collective's chunks themselves; the directory reader walks
** its one payload in place.
*/
#pragma once

#include "qor/collective.h"
#include "qor/types.h"

#include <cstdint>

extern "C" {

/* A chunk read from the file (no parent: it owns its payload) or taken out
   of its parent's payload (it points into it). `pos` is the read position
   within the payload for the field readers. */
typedef struct _xpcoll_chunk {
    struct _xpcoll_chunk *parent;
    uint8_t *payload;
    uint32_t length; /* with the header */
    uint32_t tag;
    uint32_t pos;
} xpcoll_chunk;

/* The collective's directory read again into its entries: 0, else one of
   the directory reader's codes. */
qerr xpcoll_loaddirectory(object *collective);
/* Seeks to 0 and reads the header chunk's payload as the directory's
   offset (its tag is not checked): 0, or the read's error. */
qerr xpcoll_readheader(object *collective, uint64_t *offset);
/* The next chunk: without a parent, read whole at the file's position;
   with one, the next chunk of the parent's payload, the parent's read
   position moved past it. -1 when none is left or it cannot be read, or
   when its length runs past what holds it. Free with xpcoll_freechunk. */
qerr xpcoll_getchunk(object *collective, xpcoll_chunk *parent, xpcoll_chunk **chunk);
void xpcoll_freechunk(xpcoll_chunk *chunk);
/* The first entry not hidden whose lookup name is the name (folded);
   null asks for the first main entry. Null when there is none. */
xpcentry *xpcoll_getnamedentry(object *collective, const char *name);

} // extern "C"
