/*
** projects/dependencies/fileusage.cpp
** The messages an object appends to report the files, folders and
** packages it uses. Names are cut or looked up here, when the report is
** made, so the gatherer later sees where each file lay at that moment.
*/
#include "qor/fileusage.h"

#include "projects/projects_entries.h"

#include "qor/atom.h"
#include "qor/locatefile.h"
#include "qor/packages.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>

namespace {

symbol *cx() { return gensym("#CX"); }

// A nonzero path is taken as the folder already known, so only the part of the name after the last
// "/" is kept: "media/a.wav" becomes "a.wav". With path 0 the file is searched for, and the
// message carries the folder that search returns, or 0 when it fails.
void append_file(binbuf *b, symbol *selector, qlong flags, symbol *name, int16_t path) {
    if (!b || !name)
        return;
    char found[PATH_FILENAME_MAX] = "";
    if (path) {
        const char *last = std::strrchr(name->name, '/');
        // The copy stops one byte short of the zeroed buffer, so a name that is too long is cut
        // but still terminated.
        std::strncpy(found, last ? last + 1 : name->name, sizeof found - 1);
    } else {
        std::strncpy(found, name->name, sizeof found - 1);
        uint32_t type = 0;
        int16_t where = 0;
        // The search is handed the buffer itself and may rewrite it, so a failed search copies the
        // original name back in.
        if (locatefile_extended(found, &where, &type, nullptr, 0) == QERR_NONE)
            path = where;
        else
            std::strncpy(found, name->name, sizeof found - 1);
    }
    // The "l" arguments are read as qlong from a variable argument list, so the int16_t path must
    // be widened explicitly.
    binbuf_vinsert(b, "sslsl", cx(), selector, flags, gensym(found), qlong(path));
}

} // namespace

extern "C" {

void fileusage_addfile(binbuf *b, qlong flags, symbol *name, int16_t path) {
    append_file(b, gensym("addfile"), flags, name, path);
}

void fileusage_addfiletype(binbuf *b, qlong flags, symbol *name, int16_t path) {
    append_file(b, gensym("addfiletype"), flags, name, path);
}

void fileusage_addfilename(binbuf *b, qlong flags, symbol *name) {
    // The name goes in as given, with no cutting, search or folder id.
    if (b && name)
        binbuf_vinsert(b, "ssls", cx(), gensym("addfilename"), flags, name);
}

void fileusage_addpathname(binbuf *b, qlong flags, symbol *name) {
    if (b && name)
        binbuf_vinsert(b, "ssls", cx(), gensym("addpathname"), flags, name);
}

void fileusage_addfolder(binbuf *b, int16_t path, qlong flag) {
    // Here the folder id comes before the flag, and an id of 0 is still appended.
    if (b)
        binbuf_vinsert(b, "ssll", cx(), gensym("addfolder"), qlong(path), flag);
}

void fileusage_copyfolder(binbuf *b, symbol *name, qlong value) {
    if (b && name)
        binbuf_vinsert(b, "sssl", cx(), gensym("copyfolder"), name, value);
}

void fileusage_makefolder(binbuf *b, symbol *name) {
    if (b && name)
        binbuf_vinsert(b, "sss", cx(), gensym("makefolder"), name);
}

void fileusage_addpackage(binbuf *b, symbol *package, atomarray *names) {
    if (!b || !package)
        return;
    std::string parts;
    qlong n = 0;
    atom *v = nullptr;
    if (names && atomarray_getatoms(names, &n, &v) == QERR_NONE && n > 0) {
        // Package "foo" with names "a" and "b" gives "foo_a_b".
        parts = package->name;
        for (qlong i = 0; i < n; i++)
            parts += std::string("_") + atom_getsym(v + i)->name;
    }
    // A package without a folder is reported and adds nothing to the buffer.
    if (!packages_getpackagepath(package->name)) {
        object_error(nullptr, "unable to locate package '%s', could not add to standalone",
                     package->name);
        return;
    }
    binbuf_vinsert(b, "ssss", cx(), gensym("addpackage"), package, gensym(parts.c_str()));
}

} // extern "C"
