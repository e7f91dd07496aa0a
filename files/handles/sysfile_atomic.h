/*
** files/handles/sysfile_atomic.h
** Writing a whole file so that a reader sees either the old file or the
** new one, never a half-written one.
*/
#pragma once

#include "qor/sysfile.h"

namespace qor {

/* Writes the handle's text (sysfile_writetextfile with `flags`) to a
   temporary file beside `name`, makes it durable and puts it in the
   file's place in one step. 0, or the code of the step that failed; the
   file as it was and no temporary file are left then. */
qerr sysfile_writetext_atomic(const char *name, int16_t path, uint32_t type, handle text,
                              qlong flags);

/* The same for bytes, written in pieces of at most `piece` bytes (0: all
   at once); a short write fails. */
qerr sysfile_writebytes_atomic(const char *name, int16_t path, uint32_t type, const void *bytes,
                               size_t size, size_t piece);

} // namespace qor
