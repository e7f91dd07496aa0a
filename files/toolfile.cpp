/*
** files/toolfile.cpp
** The buffered file stream: bytes read and written one at a time through
** a 512-byte buffer, or read from memory (a whole file loaded at once, or
** a handle given by the caller).
*/
#include "core/classes/class_record.h"
#include "files/paths/path_internal.h"
#include "files/handles/sysfile_internal.h"
#include "files/toolfile_internal.h"
#include "platform/file_calls.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

// Gives callers one byte-at-a-time stream over either a file or a block of memory, and t_file
// decides which: while it is set, bytes pass through t_buffer, and once it is null they come from
// t_data. A file stream goes one way only, fixed when it is made, so t_buffered and t_next serve
// the reader or the writer but not both. toolfile_burp turns a reading file stream into a memory
// one partway through. Write failures stay recorded in t_error, and toolfile_close reports them
// after flushing, syncing and closing, then frees the stream.
constexpr qlong kBufferSize = 512;

} // namespace

struct toolfile {
    object t_ob;
    filehandle t_file; /* null for a memory-based stream */
    bool t_writing;
    // Reading a file: set when a read fails or brings nothing, and keeps refill from trying again
    // until toolfile_seek clears it.
    bool t_eof;
    qlong t_error;  /* -1 once a write failed */
    qlong t_header; /* the word given to toolfile_check */
    unsigned char t_buffer[kBufferSize];
    qlong t_buffered; /* reading: bytes in the buffer; writing: bytes waiting */
    qlong t_next;     /* reading: the next byte of the buffer */
    handle t_data;    /* memory-based: the bytes */
    bool t_owndata;   /* loaded by the stream itself, not given to it */
    qlong t_datasize;
    // Memory-based: the next byte to read. Appending with toolfile_putc leaves it alone.
    qlong t_datapos;
};

namespace qor {
namespace {

qorclass *g_toolfile_class = nullptr;
std::once_flag g_toolfile_once;

qerr flush_writer(toolfile *f) {
    if (!f->t_file || !f->t_writing || f->t_buffered == 0)
        return QERR_NONE;
    qlong count = f->t_buffered;
    qerr err = sysfile_write(f->t_file, &count, f->t_buffer);
    // Emptied even when the write failed: those bytes are dropped, not tried again, and t_error
    // keeps the failure for toolfile_close.
    f->t_buffered = 0;
    if (err != QERR_NONE)
        f->t_error = -1;
    return err;
}

// The flush comes first because it needs the open file. Clearing t_file makes a second call do
// nothing, which toolfile_free relies on after toolfile_close. The flush's error wins over the
// close's.
qerr close_file(toolfile *f) {
    if (!f->t_file)
        return QERR_NONE;
    qerr err = flush_writer(f);
    qerr closed = sysfile_close(f->t_file);
    f->t_file = nullptr;
    if (closed != QERR_NONE && f->t_writing)
        f->t_error = -1;
    return err != QERR_NONE ? err : closed;
}

void release_data(toolfile *f) {
    if (!f->t_data)
        return;
    sysmem_hunlock(f->t_data);
    sysmem_freehandle(f->t_data);
    f->t_data = nullptr;
    f->t_datasize = f->t_datapos = 0;
}

// A caller's handle outlives the stream unless given up with
// toolfile_freedata; memory the stream loaded itself goes with it.
void toolfile_free(toolfile *f) {
    close_file(f);
    if (f->t_owndata)
        release_data(f);
    else if (f->t_data)
        sysmem_hunlock(f->t_data);
}

void make_class() {
    qorclass *c = class_new("toolfile", nullptr, as_method(toolfile_free), sizeof(toolfile),
                            nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    g_toolfile_class = c;
}

// The callers set only the fields they need, so the rest must come zeroed from object_alloc. Null
// when the class could not be made or the allocation failed.
toolfile *make_stream() {
    toolfile_initclass();
    return g_toolfile_class ? static_cast<toolfile *>(object_alloc(g_toolfile_class)) : nullptr;
}

bool refill(toolfile *f) {
    if (!f->t_file || f->t_writing || f->t_eof)
        return false;
    qlong count = kBufferSize;
    const qerr err = sysfile_read(f->t_file, &count, f->t_buffer);
    // A short last read may come with the end-of-file error and still carry bytes, so only a zero
    // count or another error ends the stream.
    if ((err != QERR_NONE && err != SYSFILE_ERR_EOF) || count == 0) {
        f->t_eof = true;
        return false;
    }
    f->t_buffered = count;
    f->t_next = 0;
    return true;
}

} // namespace

qerr toolfile_close(toolfile *f) {
    if (!f)
        return file_error_set(SYSFILE_ERR_PARAM);
    // What was written must be on the disk before anyone renames it over
    // an older file.
    qerr err = flush_writer(f);
    if (err == QERR_NONE && f->t_file && f->t_writing)
        err = sysfile_sync(f->t_file);
    const qerr closed = close_file(f);
    if (err == QERR_NONE)
        err = closed;
    // An earlier write may have failed while the last flush went well; the recorded error still
    // makes the close fail.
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
    toolfile *f = make_stream();
    if (!f) {
        // No stream took the file over, so it has to be closed here.
        sysfile_close(fh);
        file_error_set(SYSFILE_ERR_IO);
        return nullptr;
    }
    f->t_file = fh;
    f->t_writing = type != 0;
    return f;
}

toolfile *toolfile_fromhandle(handle h, qlong size) {
    if (!h)
        return nullptr;
    toolfile *f = make_stream();
    if (!f)
        return nullptr;
    const qlong held = sysmem_handlesize(h);
    sysmem_hlock(h);
    f->t_data = h;
    // The size is held within the handle: 300 asked of a 100-byte handle gives 100, and a negative
    // size gives an empty stream.
    f->t_datasize = size < 0 ? 0 : (size < held ? size : held);
    return f;
}

qerr toolfile_burp(toolfile *f) {
    if (!f || !f->t_file || f->t_writing)
        return QERR_GENERIC;
    qlong size = 0, here = 0;
    filehandle fh = f->t_file;
    if (sysfile_geteof(fh, &size) != QERR_NONE)
        return QERR_GENERIC;
    const off_t pos = file_calls().lseek(sysfile_descriptor(fh), 0, SEEK_CUR);
    here = pos < 0 ? size : qlong(pos);
    // Bytes already buffered but not yet handed out must come first. With 10 bytes taken from a
    // 1000-byte file, the descriptor stands at 512, pending is 502 and rest is 502 + 488 = 990.
    const qlong pending = f->t_buffered - f->t_next;
    const qlong rest = pending + (size > here ? size - here : 0);
    handle data = sysmem_newhandle(rest);
    if (!data)
        return QERR_GENERIC;
    if (pending > 0)
        std::memcpy(*data, f->t_buffer + f->t_next, size_t(pending));
    qlong count = rest - pending;
    const qerr err = sysfile_read(fh, &count, *data + pending);
    if (err != QERR_NONE && err != SYSFILE_ERR_EOF) {
        sysmem_freehandle(data);
        return QERR_GENERIC;
    }
    // The old file and data go only after the read has succeeded. From here t_file is null, so
    // reads come from memory, where position 0 is the next unread byte of the file.
    close_file(f);
    release_data(f);
    sysmem_hlock(data);
    f->t_data = data;
    f->t_owndata = true;
    f->t_datasize = pending + count;
    f->t_datapos = 0;
    f->t_buffered = f->t_next = 0;
    f->t_eof = false;
    return QERR_NONE;
}

void toolfile_freedata(toolfile *f) {
    if (f)
        release_data(f);
}

qlong toolfile_getc(toolfile *f) {
    if (!f)
        return -1;
    if (!f->t_file) {
        if (!f->t_data || f->t_datapos >= f->t_datasize)
            return -1;
        // The cast keeps a byte of 0xFF at 255, apart from the -1 that means the end.
        return static_cast<unsigned char>((*f->t_data)[f->t_datapos++]);
    }
    if (f->t_next >= f->t_buffered && !refill(f))
        return -1;
    return f->t_buffer[f->t_next++];
}

qlong toolfile_putc(toolfile *f, qlong byte) {
    if (!f)
        return -1;
    if (!f->t_file) {
        // A memory-based stream grows its handle, which stays locked
        // between calls.
        if (!f->t_data)
            return -1;
        sysmem_hunlock(f->t_data);
        qerr err = sysmem_resizehandle(f->t_data, f->t_datasize + 1);
        sysmem_hlock(f->t_data);
        if (err != QERR_NONE) {
            f->t_error = -1;
            return -1;
        }
        (*f->t_data)[f->t_datasize++] = static_cast<char>(byte);
        return 0;
    }
    if (!f->t_writing) {
        f->t_error = -1;
        return -1;
    }
    f->t_buffer[f->t_buffered++] = static_cast<unsigned char>(byte);
    // Bytes are accepted before they are written, so a failure shows only at the 512th byte, or
    // later at a seek or close.
    if (f->t_buffered == kBufferSize && flush_writer(f) != QERR_NONE)
        return -1;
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
    // The count is of bytes accepted; for a file, some may still wait in the buffer.
    qlong done = 0;
    for (; done < n; ++done)
        if (toolfile_putc(f, static_cast<const unsigned char *>(bytes)[done]) != 0)
            break;
    return done;
}

qlong toolfile_error(toolfile *f) { return f ? f->t_error : -1; }

qlong toolfile_check(toolfile *f, qlong word) {
    if (f)
        f->t_header = word;
    return word == 2 ? 0 : 1;
}

qlong toolfile_length(toolfile *f) {
    if (!f)
        return 0;
    if (!f->t_file)
        return f->t_datasize;
    // Waiting bytes are not yet in the file's size: after 600 bytes put, 512 are written and 88
    // wait until this flush.
    flush_writer(f);
    qlong size = 0;
    sysfile_geteof(f->t_file, &size);
    return size;
}

void toolfile_seek(toolfile *f, qlong position) {
    if (!f)
        return;
    if (position < 0)
        position = 0;
    f->t_eof = false;
    if (!f->t_file) {
        f->t_datapos = position < f->t_datasize ? position : f->t_datasize;
        return;
    }
    // Waiting bytes belong at the old position, so they are written before the move. Emptying the
    // buffer then makes the next toolfile_getc read from the new place instead of serving old
    // bytes.
    flush_writer(f);
    f->t_buffered = f->t_next = 0;
    sysfile_setpos(f->t_file, SYSFILE_FROMSTART, position);
}

} // extern "C"
