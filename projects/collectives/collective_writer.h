/*
** projects/collectives/collective_writer.h
** Writing a collective file: a header whose directory offset is filled
** in at the end, the stored files' bytes back to back, then the
** directory of their entries. The least writer a patcher's "build"
** needs; it keeps its own small record rather than an open collective.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

namespace qor {

/* Creates the file (type "wq@c") in the folder and writes its header; the
   writer, or null with "%s: can't create file error %d" posted. */
object *collective_beginwrite(const char *name, int16_t path);
/* Appends the bytes as a stored file of that name, type, flags and
   modification date (seconds since 1904); QERR_GENERIC when the write
   fails or the collective would pass 4 GiB. */
qerr collective_addbytes(object *writer, const char *name, uint32_t type, const char *bytes,
                         qlong size, uint64_t flags, uint64_t moddate);
/* Writes the directory, puts its offset in the header and closes the
   file; frees the writer. */
void collective_endwrite(object *writer);

} // namespace qor
