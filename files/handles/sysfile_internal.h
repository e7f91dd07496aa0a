/*
** files/handles/sysfile_internal.h
** What the file layer's own files share about file handles: making a
** handle for an open descriptor, the operations the system alone uses
** (windows, raw positions, uncached transfers, the byte step of text
** reading), and the platform's errors as file error codes.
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

/* The handle sees only `length` bytes from `offset` on, from position 0.
   -1 when a window would reach past the memory behind it. */
qerr sysfile_subfile_64(filehandle fh, qlong offset, qlong length);
qerr sysfile_subfile(filehandle fh, qlong offset, qlong length);

/* The exported position and length calls are these. */
qerr sysfile_getpos_64(filehandle fh, qlong *position);
qerr sysfile_setpos_64(filehandle fh, qlong mode, qlong offset);
qerr sysfile_geteof_64(filehandle fh, qlong *length);
qerr sysfile_seteof_64(filehandle fh, qlong length);
qerr sysfile_spoolcopy_64(filehandle src, filehandle dst, qlong count);
/* The position from the start of the file or memory, window included. */
qerr sysfile_getrawpos(filehandle fh, qlong *position);

/* At the file's position, asking the system to keep none of it cached;
   *count is left as asked. Memory reads as sysfile_read; memory and
   windows refuse the write (-1). */
qerr sysfile_readnocache(filehandle fh, qlong *count, void *bytes);
qerr sysfile_writenocache(filehandle fh, qlong *count, const void *bytes);

/* Text reading's byte step: the rest of the handle into `h` with its line
   breaks converted, no character set touched. */
qerr sysfile_readtextfile_low(filehandle fh, handle h, qlong limit, qlong flags);

} // namespace qor
