/*
** runtime/background/asyncfile_internal.h
** What the asynchronous file files share: the file record, the internal
** quit request, and doing one request on the I/O thread.
*/
#pragma once

#include "qor/asyncfile.h"
#include "qor/sysfile.h"

struct asyncfile {
    filehandle fh; // null once closed
    uint32_t extra;
    uint32_t permission;
};

namespace qor {

constexpr int32_t asyncfile_kind_quit = 116;

/* Starts the I/O thread on first use. */
void asyncfile_start();
/* Queues the request, waiting when it is synchronous: 0, or -1 when it is
   refused (null, the queue full, shutting down). */
qerr asyncfile_makerequest(asyncfile_params *p);
/* Does the request's file call, on the I/O thread. */
void asyncfile_perform(asyncfile_params *p);

} // namespace qor
