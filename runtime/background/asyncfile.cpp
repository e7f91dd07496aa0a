/*
** runtime/background/asyncfile.cpp
** Asynchronous files: creating and closing them, the requests callers
** make, and what the I/O thread does for each kind.
*/
#include "runtime/background/asyncfile_internal.h"

#include "qor/path.h"
#include "qor/sysmem.h"

#include <new>

namespace qor {

namespace {

// Public calls fill in an asyncfile_params and pass it to asyncfile_makerequest; the I/O thread
// then runs asyncfile_perform, which leaves the outcome in the same record. Reads and writes seek
// first, so each works from its own position and not from where the previous one ended. Closing
// and the two end-of-file calls go through request_now and wait for their answer. Requests run in
// queue order, so a queued close follows the transfers queued before it.
void transfer(asyncfile_params *p, bool writing) {
    filehandle fh = p->file->fh;
    p->result = sysfile_setpos(fh, SYSFILE_FROMSTART, p->position);
    if (p->result) {
        p->count = p->transferred = 0;
        return;
    }
    // count is the size asked for going in and the size moved coming out: if 4096 are asked for
    // and 1000 moved, both fields read 1000. Set count again before reusing the record.
    qlong n = p->count;
    p->result = writing ? sysfile_write(fh, &n, p->buffer) : sysfile_read(fh, &n, p->buffer);
    p->count = p->transferred = n;
}

// A synchronous request of one kind about the file; the request itself
// when the queue refused it.
qerr request_now(asyncfile *file, int32_t kind, qlong *position) {
    // The record can live on the stack because a synchronous request returns only once it is done
    // or refused.
    asyncfile_params p{};
    p.file = file;
    p.kind = kind;
    p.flags = ASYNCFILE_SYNCHRONOUS;
    p.position = *position;
    if (asyncfile_makerequest(&p) != 0)
        return -1;
    *position = p.position;
    return p.result;
}

} // namespace

void asyncfile_perform(asyncfile_params *p) {
    // Tested before the file, since the quit request carries none.
    if (p->kind == asyncfile_kind_quit) {
        p->result = 0;
        return;
    }
    if (!p->file || !p->file->fh) {
        p->result = -1;
        return;
    }
    switch (p->kind) {
    case ASYNCFILE_READ:
    case ASYNCFILE_WRITE:
        transfer(p, p->kind == ASYNCFILE_WRITE);
        break;
    case ASYNCFILE_CLOSE:
        p->result = sysfile_close(p->file->fh);
        // With the handle null, a later request on this record gets -1 from the check above.
        if (!p->result)
            p->file->fh = nullptr;
        break;
    case ASYNCFILE_GETEOF:
        p->result = sysfile_geteof(p->file->fh, &p->position);
        break;
    case ASYNCFILE_SETEOF:
        p->result = sysfile_seteof(p->file->fh, p->position);
        break;
    default:
        p->result = -1;
    }
}

} // namespace qor

extern "C" {

int16_t asyncfile_create(const char *name, int16_t path, qlong permission, uint32_t type,
                         asyncfile **file, uint32_t extra) {
    if (file)
        *file = nullptr;
    if (!file || !name)
        return -1;
    qor::asyncfile_start();
    auto *f = static_cast<asyncfile *>(sysmem_newptrclear(sizeof(asyncfile)));
    if (!f)
        return -1;
    f->extra = extra;
    f->permission = static_cast<uint32_t>(permission);
    // Permissions 2 and 3 create the file, the only case that uses type; other values open it.
    const qerr err = permission == 2 || permission == 3
                         ? path_createsysfile(name, path, type, &f->fh)
                         : path_opensysfile(name, path, &f->fh, permission);
    if (err) {
        sysmem_freeptr(f);
        return static_cast<int16_t>(err);
    }
    *file = f;
    return 0;
}

qerr asyncfile_close(asyncfile *file) {
    if (!file)
        return 0;
    if (file->fh) {
        qlong unused = 0;
        // Shut down already: the file is still closed, here.
        if (qor::request_now(file, ASYNCFILE_CLOSE, &unused) == -1 && file->fh)
            sysfile_close(file->fh);
    }
    // The record is freed and 0 returned whatever the close gave, so the pointer is dead after
    // this call.
    sysmem_freeptr(file);
    return 0;
}

// The queue keeps the pointer, so params and its buffer must stay alive until the request is done.
// The return value tells only whether it was queued; the outcome is in params->result.
qerr asyncfile_read(asyncfile_params *params) {
    if (!params)
        return -1;
    params->kind = ASYNCFILE_READ;
    return qor::asyncfile_makerequest(params);
}

qerr asyncfile_write(asyncfile_params *params) {
    if (!params)
        return -1;
    params->kind = ASYNCFILE_WRITE;
    return qor::asyncfile_makerequest(params);
}

qerr asyncfile_geteof(asyncfile *file, qlong *length) {
    qlong position = 0;
    const qerr err = qor::request_now(file, ASYNCFILE_GETEOF, &position);
    if (length)
        *length = err ? 0 : position;
    return err;
}

qerr asyncfile_seteof(asyncfile *file, qlong length) {
    return qor::request_now(file, ASYNCFILE_SETEOF, &length);
}

asyncfile_params *asyncfile_params_new(void) {
    return static_cast<asyncfile_params *>(sysmem_newptrclear(sizeof(asyncfile_params)));
}

void asyncfile_params_default(asyncfile_params *params) {
    if (params)
        *params = asyncfile_params{};
}

// Frees the record alone; the buffer it points to stays the caller's.
void asyncfile_params_free(asyncfile_params *params) {
    if (params)
        sysmem_freeptr(params);
}

// The function itself serves as the callback, so nothing is allocated and the matching free has
// nothing to release.
asyncfile_callback asyncfile_callback_new(asyncfile_callback fn) { return fn; }

void asyncfile_callback_free(asyncfile_callback) {}

} // extern "C"
