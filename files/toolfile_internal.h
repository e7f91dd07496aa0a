/*
** files/toolfile_internal.h
** Closing a buffered file stream with the outcome of its writes.
*/
#pragma once

#include "qor/sysfile.h"

namespace qor {

/* Flushes, makes durable (a written stream) and closes the stream's file
   and frees the stream: 0 when every write, the sync and the close
   succeeded, else the first error (also left in
   g_qor_fileerror). */
qerr toolfile_close(toolfile *f);

} // namespace qor
