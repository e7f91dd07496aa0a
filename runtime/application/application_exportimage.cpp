/*
** runtime/application/application_exportimage.cpp
** "exportimage": a PNG image of a patcher bound to a name, drawn by its
** first view; and "clearqorwindow", which empties the console.
*/
#include "runtime/application/documents/document_hooks.h"
#include "runtime/application/documents/document_messages.h"
#include "qor/atom.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

// What follows the patcher's name: a file name, a resolution, a region;
// each optional, in that order.
struct ExportRequest {
    const char *filename = nullptr;
    qlong dpi = 0;
    double region[4] = {0, 0, 0, 0};
    bool has_region = false;
};

ExportRequest parse(qlong argc, atom *argv) {
    ExportRequest r;
    qlong i = 1;
    if (i < argc && atom_gettype(argv + i) == ATOM_SYM)
        r.filename = atom_getsym(argv + i++)->name;
    if (i < argc && atom_gettype(argv + i) == ATOM_LONG)
        r.dpi = atom_getlong(argv + i++);
    if (argc - i >= 4) {
        for (int k = 0; k < 4; ++k)
            r.region[k] = atom_getfloat(argv + i + k);
        r.has_region = true;
    }
    if (r.filename && !r.filename[0])
        r.filename = nullptr;
    return r;
}

} // namespace

namespace qor {

void qor_exportimage(object *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv) {
        object_error(x, "exportimage: missing arguments\n");
        return;
    }
    symbol *name = atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : gensym("");
    object *patcher = name->thing;
    if (!patcher || object_isnogood(patcher) || !jpatcher_is_patcher(patcher)) {
        object_error(x, "exportimage: no patcher associated with %s", name->name);
        return;
    }
    object *view = jpatcher_get_firstview(patcher);
    if (!view) {
        object_error(x, "exportimage: no patcherview for patcher");
        return;
    }
    const ExportRequest r = parse(argc, argv);
    if (auto write = document_hooks().patcherview_exportimage)
        write(view, r.filename, r.dpi, r.has_region ? r.region : nullptr);
}

void qor_clearqorwindow(object *) {
    if (auto clear = document_hooks().console_clear)
        clear();
}

} // namespace qor
