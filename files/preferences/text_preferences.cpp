/*
** files/preferences/text_preferences.cpp
** Text preference files: a module's settings kept as messages to the
** application object, one per line, that run again when the file is read
** back. Written whole or not at all.
*/
#include "files/handles/sysfile_atomic.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdarg>

namespace qor {
namespace {

constexpr const char *kNoDefaults = "textprefernces_default: not longer supported";

// The receiver that every line of these files starts with.
void put_receiver(binbuf *b, const char *extra) {
    atom a[2];
    atom_setsym(&a[0], gensym("qor"));
    qlong n = 1;
    if (extra)
        atom_setsym(&a[n++], gensym(extra));
    binbuf_insq(b, n, a, 0, 0);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

binbuf *textpreferences_open() { return binbuf_new(); }

void textpreferences_add(binbuf *b, const char *types, ...) {
    if (!b || !types)
        return;
    put_receiver(b, nullptr);
    va_list args;
    va_start(args, types);
    binbuf_valistinsert(b, types, args);
    va_end(args);
}

void textpreferences_addoption(binbuf *b, const char *types, ...) {
    if (!b || !types)
        return;
    put_receiver(b, "setoption");
    va_list args;
    va_start(args, types);
    binbuf_valistinsert(b, types, args);
    va_end(args);
}

void textpreferences_addraw(binbuf *b, const char *types, ...) {
    if (!b || !types)
        return;
    va_list args;
    va_start(args, types);
    binbuf_valistinsert(b, types, args);
    va_end(args);
}

void textpreferences_addrect(binbuf *b, const char *name, qlong left, qlong top, qlong right,
                             qlong bottom) {
    if (!b || !name || !*name)
        return;
    put_receiver(b, nullptr);
    binbuf_vinsert(b, "sllll", gensym(name), left, top, right, bottom);
}

qerr textpreferences_close(binbuf *b, const char *filename, int16_t path) {
    if (!b)
        return QERR_BADARG;
    qerr err = QERR_GENERIC;
    handle text = sysmem_newhandle(0);
    qlong size = 0;
    // The text goes out byte for byte: its carriage returns are the format.
    if (text && filename && *filename && binbuf_totext(b, text, &size) == QERR_NONE)
        err = sysfile_writetext_atomic(filename, path, FOURCC('T', 'E', 'X', 'T'), text, 0);
    if (text)
        sysmem_freehandle(text);
    freeobject(reinterpret_cast<object *>(b));
    return err;
}

qerr textpreferences_read(const char *filename, int16_t folder, qlong flags) {
    if (folder != 0)
        return QERR_NONE;
    if (!filename || !*filename)
        return QERR_BADARG;
    int16_t path = 0;
    qerr err = preferences_path(nullptr, 1, &path);
    t_fileinfo info{};
    if (err == QERR_NONE)
        err = path_fileinfo(filename, path, &info);
    if (err != QERR_NONE) {
        if (!flags)
            return err;
        bug("%s", kNoDefaults);
        return QERR_GENERIC;
    }
    const int16_t was = path_getdefault();
    primload_type(filename, path, FOURCC('T', 'E', 'X', 'T'));
    path_setdefault(was, 0);
    return QERR_NONE;
}

qerr textpreferences_default(const char *, ...) {
    bug("%s", kNoDefaults);
    return QERR_GENERIC;
}

} // extern "C"
