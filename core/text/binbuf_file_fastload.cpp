/*
** core/text/binbuf_file_fastload.cpp
** The fast loader of legacy binary documents: the whole file (or a handle)
** read as atoms and evaluated as message-box contents, or handed to the
** table hook when it holds a table.
*/
#include "core/text/binbuf_file.h"
#include "core/text/text_hooks.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor {
namespace {

// Tries the atoms as a table first: a 0 from atombuf_gethandle means they became a handle of
// values, which goes to the hook. Otherwise they are evaluated as messages with argc and argv. The
// atoms stay the caller's to free.
void *evaluate_loaded(atom *atoms, qlong n, qlong argc, const atom *argv) {
    handle values = nullptr;
    qlong count = 0;
    void *made = nullptr;
    if (atombuf_gethandle(n, atoms, &values, &count, gensym("table")) == 0) {
        if (text_hooks().table_from_values)
            made = text_hooks().table_from_values(values, count);
        // Freed here as soon as the hook returns, or when no hook is set, so a hook must not keep
        // the handle.
        sysmem_freehandle(values);
    } else {
        made = aeval(n, atoms, argc, argv, nullptr);
    }
    return made;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void *bf_fastload(const char *name, int16_t path, qlong binary, qlong argc, const atom *argv) {
    if (!name)
        name = "";
    toolfile *f = toolfile_new(name, path, 0);
    if (!f) {
        error("%s: can't open, error %d", name, int(g_qor_fileerror));
        return nullptr;
    }
    if (toolfile_burp(f) != QERR_NONE) {
        error("%s: can't read, out of memory", name);
        freeobject(f);
        return nullptr;
    }
    if (bf_openfromtoolfile(f, binary) != QERR_NONE) {
        error("%s: can't open, bad header.", name);
        // The reader takes over the stream when the open succeeds; after a bad header it is still
        // ours to free.
        freeobject(f);
        return nullptr;
    }
    qlong n = 0;
    bool oom = false;
    atom *atoms = binbuf_read_all(&n, true, &oom);
    bf_closeread();
    binbuf_set_last_format(kFormatBinary);
    if (oom) {
        error("%s: can't read, out of memory", name);
        return nullptr;
    }
    void *made = atoms ? evaluate_loaded(atoms, n, argc, argv) : nullptr;
    sysmem_freeptr(atoms);
    return made;
}

// Past the null check the handle is used up: freed directly when no stream could be made, released
// through toolfile_freedata after that. Symbol texts are not converted from Mac Roman as in
// bf_fastload.
void *bf_singlefast(handle h, qlong size, qlong argc, const atom *argv) {
    if (!h)
        return nullptr;
    toolfile *f = toolfile_fromhandle(h, size);
    if (!f) {
        sysmem_freehandle(h);
        return nullptr;
    }
    if (bf_openfromtoolfile(f, 1) != QERR_NONE) {
        toolfile_freedata(f);
        freeobject(f);
        return nullptr;
    }
    qlong n = 0;
    bool oom = false;
    atom *atoms = binbuf_read_all(&n, false, &oom);
    // This has to come before bf_closeread, which frees the stream object needed here.
    toolfile_freedata(f);
    bf_closeread();
    binbuf_set_last_format(kFormatBinary);
    void *made = atoms ? evaluate_loaded(atoms, n, argc, argv) : nullptr;
    sysmem_freeptr(atoms);
    return made;
}

} // extern "C"
