/*
** qor/asyncfile.h
** Asynchronous file I/O: reads, writes, closes and length requests run in
** the order asked on one I/O thread, waited for or called back.
*/
#ifndef QOR_ASYNCFILE_H
#define QOR_ASYNCFILE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

typedef struct asyncfile asyncfile;
struct asyncfile_params;
/* Called on the I/O thread when the request is done, also on failure. */
typedef void (*asyncfile_callback)(struct asyncfile_params *params);

enum asyncfile_kind {
    ASYNCFILE_READ = 1,
    ASYNCFILE_WRITE = 2,
    ASYNCFILE_CLOSE = 3,
    ASYNCFILE_GETEOF = 4,
    ASYNCFILE_SETEOF = 5
};
/* flags: the caller waits until the request is done. */
#define ASYNCFILE_SYNCHRONOUS 1
/* Outstanding requests the queue holds. */
#define ASYNCFILE_QUEUE_SIZE 4096

typedef struct asyncfile_params {
    asyncfile *file;
    int32_t kind;
    int32_t flags;
    qlong count;       /* bytes asked for; then the bytes transferred */
    qlong transferred; /* the bytes transferred */
    void *buffer;
    qlong position; /* from the start of the file; the length for get and set length */
    asyncfile_callback callback;
    void *userdata; /* the caller's */
    qlong result;   /* the file call's result; -1 without an open file or for an unknown kind */
} asyncfile_params;

/* Permission 2 or 3 creates or truncates the file, any other opens it. The
   path layer's result (0 on success), -1 without memory. */
QOR_API int16_t asyncfile_create(const char *name, int16_t path, qlong permission, uint32_t type,
                                 asyncfile **file, uint32_t extra);
/* Closes the file when open (waiting), then frees the record. 0. */
QOR_API qerr asyncfile_close(asyncfile *file);
/* Queue the parameters as a read or a write: 0, or -1 when refused (no
   parameters, the queue full, or shut down). A synchronous request returns
   when done; the file call's result is in params->result. */
QOR_API qerr asyncfile_read(asyncfile_params *params);
QOR_API qerr asyncfile_write(asyncfile_params *params);
/* Synchronous; the file call's result. */
QOR_API qerr asyncfile_geteof(asyncfile *file, qlong *length);
QOR_API qerr asyncfile_seteof(asyncfile *file, qlong length);
QOR_API asyncfile_params *asyncfile_params_new(void);
QOR_API void asyncfile_params_default(asyncfile_params *params);
QOR_API void asyncfile_params_free(asyncfile_params *params);
QOR_API asyncfile_callback asyncfile_callback_new(asyncfile_callback fn);
QOR_API void asyncfile_callback_free(asyncfile_callback fn);
QOR_API void asyncfile_init(void);
/* Finishes what was queued before it, then stops the I/O thread. */
QOR_API void asyncfile_terminate(void);

QOR_END_DECLS

#endif
