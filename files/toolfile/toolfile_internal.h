/*
** files/toolfile/toolfile_internal.h
** Flushing a buffered stream, freeing it, and closing it with the
** outcome of its writes.
*/
#pragma once

#include "qor/sysfile.h"

namespace qor {

/* Writes the bytes waiting in a writing stream's buffer (to its file, or
   after a memory stream's data) and empties the buffer; a failure sets
   the error state -1. */
void toolfile_flush(toolfile *f);

/* The class's free method: flushes a writing stream, then gives a
   caller's memory handle back with its old lock state (bytes the stream
   pulled in itself are freed) or closes the file unless the stream keeps
   it. */
void toolfile_free(toolfile *f);

/* Flushes, makes durable (a written stream) and closes the stream's file
   and frees the stream: 0 when every write, the sync and the close
   succeeded, else the first error (also left in
   g_qor_fileerror). */
qerr toolfile_close(toolfile *f);

} // namespace qor
