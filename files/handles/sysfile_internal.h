/*
** files/handles/sysfile_internal.h
** What the file layer's own files share about file handles: the
** descriptor behind a handle, and the platform's errors as file error
** codes.
*/
#pragma once

#include "qor/sysfile.h"

namespace qor {

/* A handle owning the descriptor; null (the descriptor closed) when
   memory runs out. */
filehandle sysfile_adopt(int fd);
int sysfile_descriptor(filehandle fh);
/* Makes what was written to the handle's file durable. */
qerr sysfile_sync(filehandle fh);
/* The file error code for an errno value. */
qerr file_error_from_errno(int err);
/* Records a code as the layer's last error and returns it. */
qerr file_error_set(qerr code);

} // namespace qor
