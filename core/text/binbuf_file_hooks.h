/*
** core/text/binbuf_file_hooks.h
** What the message-buffer writers need of the file layer beyond its
** public calls: closing a written stream with the outcome of every write,
** and making a written file durable before it replaces the old one. The
** file layer fills the table when the library is loaded.
*/
#pragma once

#include "qor/sysfile.h"

namespace qor {

struct BinbufFileHooks {
    // Flushes, makes durable, closes and frees a written stream: 0 when
    // every step succeeded, else the first error. Null: the stream's own
    // error flag after a flush, and freeobject.
    qerr (*stream_close)(toolfile *f);
    // Makes the bytes written to a file handle durable. Null: nothing to do.
    qerr (*file_sync)(filehandle fh);
};

BinbufFileHooks &binbuf_file_hooks();

} // namespace qor
