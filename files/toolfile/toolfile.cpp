/*
** files/toolfile/toolfile.cpp
** The buffered byte stream: bytes read or written one at a time through a
** 512-byte buffer over a file, or read from memory (a whole file pulled in
** at once, or a handle given by the caller).
*/
#include "core/classes/class_record.h"
#include "files/paths/path_internal.h"
#include "files/handles/sysfile_internal.h"
#include "files/toolfile/toolfile_internal.h"
#include "platform/files/file_calls.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

constexpr qlong kBufferSize = 512;

} // namespace

/* Reading walks t_curr up to t_end over the bytes from t_start: the
   buffer of a file stream, or the memory of a memory stream. Bytes written
   wait in the buffer (t_pending) until it is full or flushed; a memory
   stream appends them after its data. */
struct toolfile {
    object t_ob;
    filehandle t_file; /* null for a memory stream */
    bool t_eof;        /* a read found no more bytes; cleared by a seek */
    bool t_writing;
    int16_t t_path;
    const unsigned char *t_start;
    const unsigned char *t_curr;
    const unsigned char *t_end;
    qlong t_pending;
    unsigned char t_buffer[kBufferSize];
    qlong t_error;       /* -1 once a write failed */
    qerr t_failure;      /* why the first write failed */
    bool t_readfailed;   /* a file read reported an error: no more reads */
    handle t_data;       /* a memory stream's bytes */
    qlong t_savedlock;   /* the handle's lock state before the stream */
    bool t_keepfile;     /* freeing the stream closes no file */
    bool t_owndata;      /* the stream pulled the bytes in itself */
    qlong t_version;     /* the format version given to toolfile_check */
};

namespace qor {
namespace {

qorclass *g_toolfile_class = nullptr;
std::once_flag g_toolfile_once;

void point_at(toolfile *f, const unsigned char *start, qlong next, qlong end) {
    f->t_start = start;
    f->t_curr = start + next;
    f->t_end = start + end;
}

qlong next_of(const toolfile *f) { return f->t_curr - f->t_start; }
qlong end_of(const toolfile *f) { return f->t_end - f->t_start; }

const unsigned char *memory_of(const toolfile *f) {
    return reinterpret_cast<const unsigned char *>(*f->t_data);
}

// Appends bytes after a memory stream's data; the handle stays locked
// except while it moves.
bool append_to_memory(toolfile *f, const unsigned char *bytes, qlong n) {
    if (!f->t_data)
        return false;
    const qlong next = next_of(f), end = end_of(f);
    sysmem_hunlock(f->t_data);
    const qerr err = sysmem_resizehandle(f->t_data, end + n);
    sysmem_hlock(f->t_data);
    point_at(f, memory_of(f), next, end); // the handle may have moved
    if (err != QERR_NONE)
        return false;
    std::memcpy(*f->t_data + end, bytes, size_t(n));
    f->t_end += n;
    f->t_eof = false; // there is more to read now
    return true;
}

// Writes the waiting bytes. A short write keeps what did not go out, so
// a later write carries on from there.
bool write_pending(toolfile *f) {
    if (f->t_pending == 0)
        return true;
    if (!f->t_file) {
        if (!append_to_memory(f, f->t_buffer, f->t_pending))
            return false;
        f->t_pending = 0;
        return true;
    }
    qlong count = f->t_pending;
    const qerr err = sysfile_write(f->t_file, &count, f->t_buffer);
    if (count > 0 && count < f->t_pending)
        std::memmove(f->t_buffer, f->t_buffer + count, size_t(f->t_pending - count));
    f->t_pending -= count > 0 ? count : 0;
    if (err != QERR_NONE && f->t_failure == QERR_NONE)
        f->t_failure = err;
    return err == QERR_NONE && f->t_pending == 0;
}

// Flushing empties the buffer whatever the outcome; a failure stays in
// the error state for whoever closes the stream.
void flush(toolfile *f) {
    if (!write_pending(f))
        f->t_error = -1;
    f->t_pending = 0;
}

bool close_file(toolfile *f) {
    if (!f->t_file)
        return true;
    const bool closed = sysfile_close(f->t_file) == QERR_NONE;
    f->t_file = nullptr;
    return closed;
}

void release_data(toolfile *f) {
    if (!f->t_data)
        return;
    sysmem_hunlock(f->t_data);
    sysmem_freehandle(f->t_data);
    f->t_data = nullptr;
    f->t_owndata = false;
    point_at(f, f->t_buffer, 0, 0);
}

void make_class() {
    qorclass *c = class_new("toolfile", nullptr, as_method(toolfile_free), sizeof(toolfile),
                            nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    g_toolfile_class = c;
}

toolfile *make_stream() {
    toolfile_initclass();
    auto *f = g_toolfile_class ? static_cast<toolfile *>(object_alloc(g_toolfile_class))
                               : nullptr;
    if (f)
        point_at(f, f->t_buffer, 0, 0);
    return f;
}

// Kept out of line so that toolfile_getc's path through the buffer needs
// no stack frame.
[[gnu::noinline]] qlong refill(toolfile *f) {
    if (f->t_pending > 0 && !f->t_file) {
        flush(f); // bytes appended to memory are there to be read
        if (f->t_curr < f->t_end)
            return *f->t_curr++;
    }
    if (f->t_eof)
        return -1;
    if (!f->t_file || f->t_writing || f->t_readfailed) {
        f->t_eof = true;
        return -1;
    }
    qlong count = kBufferSize;
    const qerr err = sysfile_read(f->t_file, &count, f->t_buffer);
    if (err != QERR_NONE && err != SYSFILE_ERR_EOF)
        f->t_readfailed = true;
    if (count <= 0) {
        f->t_eof = true;
        return -1;
    }
    point_at(f, f->t_buffer, 1, count);
    return f->t_buffer[0];
}

} // namespace

// A caller's handle outlives the stream with its lock state as before.
// Bytes the stream pulled in itself go with it when no one freed them
// first, so forgetting toolfile_freedata leaks nothing.
void toolfile_free(toolfile *f) {
    flush(f);
    if (f->t_data) {
        if (f->t_owndata)
            release_data(f);
        else
            sysmem_lockhandle(f->t_data, f->t_savedlock);
        return;
    }
    if (!f->t_keepfile)
        close_file(f);
}

void toolfile_flush(toolfile *f) {
    if (f)
        flush(f);
}

qerr toolfile_close(toolfile *f) {
    if (!f)
        return file_error_set(SYSFILE_ERR_PARAM);
    flush(f);
    // What was written must be on the disk before anyone renames it over
    // an older file.
    qerr err = f->t_failure;
    if (err == QERR_NONE && f->t_file && f->t_writing)
        err = sysfile_sync(f->t_file);
    if (!f->t_keepfile && !close_file(f) && f->t_writing && err == QERR_NONE)
        err = SYSFILE_ERR_IO;
    if (err == QERR_NONE && f->t_error)
        err = SYSFILE_ERR_IO;
    freeobject(f);
    return file_error_set(err);
}

} // namespace qor

using namespace qor;

extern "C" {

void toolfile_initclass(void) { std::call_once(g_toolfile_once, make_class); }

toolfile *toolfile_new(const char *name, int16_t path, uint32_t type) {
    filehandle fh = nullptr;
    qerr err = type ? path_createsysfile(name, path, type, &fh)
                    : path_opensysfile(name, path, &fh, PATH_READ_PERM);
    if (err != QERR_NONE)
        return nullptr;
    if (type && sysfile_seteof(fh, 0) != QERR_NONE) {
        sysfile_close(fh);
        file_error_set(SYSFILE_ERR_IO);
        return nullptr;
    }
    toolfile *f = make_stream();
    if (!f) {
        sysfile_close(fh);
        file_error_set(SYSFILE_ERR_IO);
        return nullptr;
    }
    f->t_file = fh;
    f->t_writing = type != 0;
    f->t_path = path;
    return f;
}

toolfile *toolfile_fromhandle(handle h, qlong size) {
    if (!h)
        return nullptr;
    toolfile *f = make_stream();
    if (!f)
        return nullptr;
    const qlong held = sysmem_handlesize(h);
    f->t_savedlock = sysmem_lockhandle(h, 1);
    f->t_data = h;
    f->t_keepfile = true;
    point_at(f, memory_of(f), 0, size < 0 ? 0 : (size < held ? size : held));
    return f;
}

// The bytes not yet read, the buffered ones included, become the stream's
// memory, so a burp in mid-file loses nothing already taken from the file.
qerr toolfile_burp(toolfile *f) {
    if (!f || !f->t_file || f->t_writing)
        return QERR_GENERIC;
    filehandle fh = f->t_file;
    qlong size = 0;
    if (sysfile_geteof(fh, &size) != QERR_NONE)
        return QERR_GENERIC;
    const off_t pos = file_calls().lseek(sysfile_descriptor(fh), 0, SEEK_CUR);
    const qlong here = pos < 0 ? size : qlong(pos);
    const qlong buffered = f->t_end - f->t_curr;
    const qlong rest = buffered + (size > here ? size - here : 0);
    handle data = sysmem_newhandle(rest > 0 ? rest : 1);
    if (!data)
        return QERR_GENERIC;
    if (buffered > 0)
        std::memcpy(*data, f->t_curr, size_t(buffered));
    qlong count = rest - buffered;
    const qerr err = count > 0 ? sysfile_read(fh, &count, *data + buffered) : qerr(QERR_NONE);
    if (err != QERR_NONE && err != SYSFILE_ERR_EOF) {
        sysmem_freehandle(data);
        return QERR_GENERIC;
    }
    close_file(f);
    sysmem_hlock(data);
    f->t_data = data;
    f->t_owndata = true;
    f->t_savedlock = 0;
    f->t_keepfile = true;
    point_at(f, memory_of(f), 0, buffered + count);
    f->t_eof = f->t_readfailed = false;
    f->t_error = 0;
    f->t_failure = QERR_NONE;
    return QERR_NONE;
}

void toolfile_freedata(toolfile *f) {
    if (f)
        release_data(f);
}

qlong toolfile_getc(toolfile *f) {
    if (!f)
        return -1;
    if (f->t_curr < f->t_end)
        return *f->t_curr++;
    return refill(f);
}

qlong toolfile_putc(toolfile *f, qlong byte) {
    if (!f)
        return -1;
    if (f->t_file && !f->t_writing) {
        f->t_error = -1; // a file opened for reading takes no bytes
        return -1;
    }
    if (!f->t_file && !f->t_data)
        return -1;
    if (f->t_pending == kBufferSize && !write_pending(f)) {
        f->t_error = -1;
        return -1;
    }
    f->t_buffer[f->t_pending++] = static_cast<unsigned char>(byte);
    return 0;
}

qlong toolfile_fread(toolfile *f, void *bytes, qlong n) {
    if (!bytes)
        return 0;
    qlong done = 0;
    for (; done < n; ++done) {
        qlong c = toolfile_getc(f);
        if (c < 0)
            break;
        static_cast<unsigned char *>(bytes)[done] = static_cast<unsigned char>(c);
    }
    return done;
}

qlong toolfile_fwrite(toolfile *f, const void *bytes, qlong n) {
    if (!bytes)
        return 0;
    qlong done = 0;
    for (; done < n; ++done)
        if (toolfile_putc(f, static_cast<const unsigned char *>(bytes)[done]) != 0)
            break;
    return done;
}

qlong toolfile_error(toolfile *f) { return f ? f->t_error : -1; }

qlong toolfile_check(toolfile *f, qlong version) {
    if (f)
        f->t_version = version;
    return version == 2 || version == 3 ? 0 : 1;
}

qlong toolfile_length(toolfile *f) {
    if (!f)
        return 0;
    flush(f);
    if (!f->t_file)
        return end_of(f);
    qlong size = 0;
    sysfile_geteof(f->t_file, &size);
    return size;
}

void toolfile_seek(toolfile *f, qlong position) {
    if (!f)
        return;
    if (position < 0)
        position = 0;
    flush(f);
    f->t_eof = f->t_readfailed = false;
    if (!f->t_file) {
        f->t_curr = f->t_start + (position < end_of(f) ? position : end_of(f));
        return;
    }
    if (!f->t_writing)
        point_at(f, f->t_buffer, 0, 0);
    sysfile_setpos(f->t_file, SYSFILE_FROMSTART, position);
}

} // extern "C"
